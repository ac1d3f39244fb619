/*
 * Builds meshes from VRML's primitives, face sets, elevation grids and extrusions, and checks them
 * mostly through the faces they turn into. A builder fills a CVrmlMesh, Build converts it into the
 * faces and counters of a Built, and the tests look at closure, volume, colours, normals and
 * mapping. UvAt reads a face's mapping at a point, and ExpectMappingsMatchMesh compares such
 * readings with the mesh corners. A texture transform has to be applied to the mesh before Build,
 * because the mappings are derived from the corners.
 */
#include "libs/sceneio/VrmlGeometry.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "libs/sceneio/VrmlFaces.h"
#include "tests/support/FaceChecks.h"

namespace {

using vireon::test::EnclosedVolume;
using vireon::test::FaceArea;
using vireon::test::FacePlaneDeviation;
using vireon::test::IsClosedAndConsistent;
using vireon::test::UnitNormal;

constexpr double kPi = 3.14159265358979323846;

// Owns the faces of one conversion and deletes them at the end of the scope.
struct Built {
    CSceneList<CFace> faces;
    CVrmlFaceStats stats;
    Built() { faces.SetOwnsItems(true); }
};

void Build(const CVrmlMesh& mesh, Built& out)
{
    AppendMeshFaces(mesh, CFaceAppearance{}, out.faces, out.stats);
}

// The texture coordinates the face's mapping gives a point.
CVrmlTexPoint UvAt(const CFace& face, const CVector3& p)
{
    // A failed lookup is recorded with EXPECT because ASSERT cannot be used in a function that
    // returns a value. The mapping works in float, hence the 1e-6 tolerances on texture
    // coordinates in this file.
    float u = -1, v = -1;
    EXPECT_TRUE(FaceUvFromPoint(face, p, u, v));
    return {u, v};
}

// Every vertex of every face maps to the coordinates its mesh corner has.
void ExpectMappingsMatchMesh(const CVrmlMesh& mesh, const CSceneList<CFace>& faces)
{
    for (const CFace* face : faces) {
        for (const CVector3& v : face->m_outer.m_vertices) {
            bool found = false;
            const CVrmlTexPoint got = UvAt(*face, v);
            for (const CVrmlCorner& c : mesh.corners) {
                // Point and coordinates have to match in the same corner. One point can belong to
                // several corners with different coordinates, as where three sides of a box meet,
                // so the search goes on until some corner fits both.
                if (mesh.points[c.point] == v && std::fabs(c.uv.s - got.s) < 1e-6 && std::fabs(c.uv.t - got.t) < 1e-6)
                    found = true;
            }
            EXPECT_TRUE(found) << "vertex " << v.x << ' ' << v.y << ' ' << v.z;
        }
    }
}

struct PrimitiveCase {
    const char* name;
    // Wraps the builder with its arguments, so that primitives with different parameters can share
    // one loop.
    std::function<void(CVrmlMesh&)> build;
    double volume;     // of the true solid
    double tolerance;  // relative, for the segmented ones
};

TEST(VrmlGeometryTest, PrimitivesAreClosedOutwardSolidsWithMappedVertices)
{
    // Box volume is 2 * 3 * 4, and the others follow the usual formulas. Flat faces only
    // approximate a round solid, so those get 2 to 5 percent of slack, while the box has to be
    // exact up to rounding.
    const PrimitiveCase cases[] = {
        {"Box", [](CVrmlMesh& m) { BuildBoxMesh({2, 3, 4}, true, m); }, 24, 1e-12},
        {"Cone", [](CVrmlMesh& m) { BuildConeMesh(1, 2, true, true, true, m); }, kPi * 2 / 3, 0.02},
        {"Cylinder", [](CVrmlMesh& m) { BuildCylinderMesh(1, 2, true, true, true, true, m); }, kPi * 2, 0.02},
        {"Sphere", [](CVrmlMesh& m) { BuildSphereMesh(1.5, true, m); }, kPi * 4 / 3 * 1.5 * 1.5 * 1.5, 0.05},
    };
    for (const PrimitiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVrmlMesh mesh;
        c.build(mesh);
        Built b;
        Build(mesh, b);
        // Nothing may be dropped, so the cone's tip and the sphere's poles must not produce
        // polygons that collapse to a line.
        EXPECT_EQ(b.stats.dropped, 0u);
        EXPECT_TRUE(IsClosedAndConsistent(b.faces));
        const double volume = EnclosedVolume(b.faces);
        // The sign carries the orientation: a shell wound inward would enclose a negative volume.
        EXPECT_GT(volume, 0);
        EXPECT_NEAR(volume, c.volume, c.volume * c.tolerance);
        for (const CFace* face : b.faces)
            EXPECT_LT(FacePlaneDeviation(*face), 1e-12);
        ExpectMappingsMatchMesh(mesh, b.faces);
    }
}

TEST(VrmlGeometryTest, BoxTextureLiesUprightOnEachSide)
{
    CVrmlMesh mesh;
    BuildBoxMesh({2, 2, 2}, true, mesh);
    Built b;
    Build(mesh, b);
    ASSERT_EQ(b.faces.GetCount(), 6);
    // The normal selects the side, and the point is a corner on it whose texture coordinates are
    // known. On the back, for instance, the lower left corner as seen from outside lies at +X.
    struct Case {
        CVector3 normal;
        CVector3 point;  // a corner of that side
        CVrmlTexPoint uv;
    };
    // Front, back, right, left upright with +Y up; top with -Z up; bottom with +Z up.
    const Case cases[] = {
        {{0, 0, 1}, {-1, -1, 1}, {0, 0}},  {{0, 0, -1}, {1, -1, -1}, {0, 0}}, {{1, 0, 0}, {1, -1, 1}, {0, 0}},
        {{-1, 0, 0}, {-1, -1, -1}, {0, 0}}, {{0, 1, 0}, {-1, 1, 1}, {0, 0}},   {{0, -1, 0}, {-1, -1, -1}, {0, 0}},
        {{0, 1, 0}, {1, 1, -1}, {1, 1}},
    };
    for (const Case& c : cases) {
        // The six normals are perpendicular or opposite to one another, so at most one face passes
        // the 0.99 test.
        const CFace* side = nullptr;
        for (const CFace* face : b.faces)
            if (Dot(UnitNormal(*face), c.normal) > 0.99)
                side = face;
        ASSERT_NE(side, nullptr);
        const CVrmlTexPoint uv = UvAt(*side, c.point);
        EXPECT_NEAR(uv.s, c.uv.s, 1e-6) << c.normal.x << c.normal.y << c.normal.z;
        EXPECT_NEAR(uv.t, c.uv.t, 1e-6) << c.normal.x << c.normal.y << c.normal.z;
    }
}

TEST(VrmlGeometryTest, RoundSidesStartAtTheBackAndRunCounterClockwiseFromAbove)
{
    CVrmlMesh mesh;
    // Only the side is built, giving one face per segment. Height 2 is centred on the origin,
    // which puts the lower rim at y = -1.
    BuildCylinderMesh(1, 2, true, false, false, true, mesh);
    Built b;
    Build(mesh, b);
    ASSERT_EQ(b.faces.GetCount(), kRoundSegments);
    // The front (+Z) is half way round, the left (-X) a quarter.
    for (const auto& [point, s] : {std::pair{CVector3{0, -1, 1}, 0.5}, std::pair{CVector3{-1, -1, 0}, 0.25}}) {
        bool seen = false;
        for (const CFace* face : b.faces) {
            for (const CVector3& v : face->m_outer.m_vertices) {
                // Rim points come from sines and cosines and may be off by rounding, so they are
                // matched within a distance of 1e-10 instead of exactly.
                if (LengthSquared(v - point) < 1e-20) {
                    EXPECT_NEAR(UvAt(*face, v).s, s, 1e-6);
                    seen = true;
                }
            }
        }
        // Without this the test would pass if no vertex lay at the point.
        EXPECT_TRUE(seen);
    }
}

TEST(VrmlGeometryTest, OpenPrimitivesLeaveOutTheirParts)
{
    struct Case {
        const char* name;
        std::function<void(CVrmlMesh&)> build;
        int faces;
    };
    // A side contributes one face per segment, while a cap stays a single polygon however many
    // corners it has.
    const Case cases[] = {
        {"cone without bottom", [](CVrmlMesh& m) { BuildConeMesh(1, 1, true, false, false, m); }, kRoundSegments},
        {"cone bottom only", [](CVrmlMesh& m) { BuildConeMesh(1, 1, false, true, false, m); }, 1},
        {"cylinder without caps", [](CVrmlMesh& m) { BuildCylinderMesh(1, 1, true, false, false, false, m); },
         kRoundSegments},
        {"cylinder caps only", [](CVrmlMesh& m) { BuildCylinderMesh(1, 1, false, true, true, false, m); }, 2},
    };
    for (const Case& c : cases) {
        CVrmlMesh mesh;
        c.build(mesh);
        Built b;
        Build(mesh, b);
        EXPECT_EQ(b.faces.GetCount(), c.faces) << c.name;
    }
}

// ---- IndexedFaceSet ----

const CVector3 kQuadPoints[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};

TEST(VrmlGeometryTest, FaceSetReadsIndicesWithOrWithoutTheLastSeparator)
{
    // The second face ends with the array instead of a -1 and still has to be closed.
    const int32_t index[] = {0, 1, 2, 3, -1, 1, 4, 5, 2};
    CVrmlFaceSetFields f;
    f.coord = kQuadPoints;
    f.coordIndex = index;
    CVrmlMesh mesh;
    BuildFaceSetMesh(f, false, mesh);
    ASSERT_EQ(mesh.polygons.size(), 2u);
    EXPECT_EQ(mesh.polygons[1].count, 4u);
    // Separators are not stored: the corners are 0 1 2 3 1 4 5 2, so the sixth one refers to point
    // 4.
    EXPECT_EQ(mesh.corners[5].point, 4);
}

TEST(VrmlGeometryTest, FaceSetSkipsFacesWithAnIndexOutOfRange)
{
    // There are six points, so 9 is too large. -7 is a bad index and not a separator, since only
    // -1 ends a face. The good faces before and after the bad ones must survive.
    const int32_t index[] = {0, 1, 2, -1, 0, 9, 2, -1, 0, -7, 2, -1, 2, 3, 0};
    CVrmlFaceSetFields f;
    f.coord = kQuadPoints;
    f.coordIndex = index;
    CVrmlMesh mesh;
    BuildFaceSetMesh(f, false, mesh);
    EXPECT_EQ(mesh.polygons.size(), 2u);
    EXPECT_EQ(mesh.rejected, 2u);
}

TEST(VrmlGeometryTest, FaceSetColours)
{
    const int32_t index[] = {0, 1, 2, 3, -1, 1, 4, 5, 2, -1};
    const CVrmlColor colors[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0, 0, 0}, {1, 1, 0}};
    struct Case {
        const char* name;
        bool perVertex;
        std::vector<int32_t> colorIndex;
        CColorRGB first, second;
    };
    // An empty colorIndex selects the fallback: face order for colours per face, coordIndex for
    // colours per vertex. In the third case the second face averages green, black, yellow and blue
    // to (0.25, 0.5, 0.25), which rounds to 64, 128, 64.
    const Case cases[] = {
        {"per face in order", false, {}, {255, 0, 0}, {0, 255, 0}},
        {"per face through colorIndex", false, {5, 2}, {255, 255, 0}, {0, 0, 255}},
        // Means of the vertices' colours: (r+g+b+w)/4 and (g+black+yellow+b)/4.
        {"per vertex through coordIndex", true, {}, {128, 128, 128}, {64, 128, 64}},
        {"per vertex through colorIndex", true, {3, 3, 3, 3, -1, 4, 4, 4, 4, -1}, {255, 255, 255}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        CVrmlFaceSetFields f;
        f.coord = kQuadPoints;
        f.coordIndex = index;
        f.hasColor = true;
        f.color = colors;
        f.colorIndex = c.colorIndex;
        f.colorPerVertex = c.perVertex;
        CVrmlMesh mesh;
        BuildFaceSetMesh(f, false, mesh);
        ASSERT_EQ(mesh.polygons.size(), 2u) << c.name;
        // A face has one colour in the model, so colours per vertex are already averaged in the
        // mesh polygon.
        EXPECT_EQ(ToColorRGB(mesh.polygons[0].color), c.first) << c.name;
        EXPECT_EQ(ToColorRGB(mesh.polygons[1].color), c.second) << c.name;
    }
}

TEST(VrmlGeometryTest, FaceSetTextureCoordinatesThroughEitherIndex)
{
    const int32_t index[] = {0, 1, 2, 3, -1};
    const CVrmlTexPoint tex[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {5, 5}};
    // Shifts the coordinates by one corner, so the two ways of indexing give different results at
    // point 1.
    const int32_t texIndex[] = {3, 0, 1, 2, -1};
    for (bool withIndex : {false, true}) {
        CVrmlFaceSetFields f;
        f.coord = kQuadPoints;
        f.coordIndex = index;
        f.hasTexCoord = true;
        f.texCoord = tex;
        if (withIndex)
            f.texCoordIndex = texIndex;
        CVrmlMesh mesh;
        BuildFaceSetMesh(f, true, mesh);
        // Halves the coordinates. This has to happen before Build, or the faces would map the
        // unscaled values.
        ApplyTextureTransform(mesh, CVrmlTextureTransform{{0, 0}, 0, {0.5, 0.5}, {0, 0}});
        Built b;
        Build(mesh, b);
        ASSERT_EQ(b.faces.GetCount(), 1);
        const CVrmlTexPoint at1 = UvAt(*b.faces.GetHead(), kQuadPoints[1]);
        // Without an index, point 1 takes (2, 0), halved to (1, 0). With the index it takes entry
        // 0, which is (0, 0).
        EXPECT_NEAR(at1.s, withIndex ? 0 : 1, 1e-6);
        EXPECT_NEAR(at1.t, 0, 1e-6);
        ExpectMappingsMatchMesh(mesh, b.faces);
    }
}

TEST(VrmlGeometryTest, FaceSetWithoutTexCoordTakesTheDefaultMapping)
{
    // Outlines a rectangle of 2 by 1. Both coordinates are divided by the larger extent, so the
    // far corner gets s = 2 / 2 and t = 1 / 2.
    const int32_t index[] = {0, 4, 5, 3, -1};
    CVrmlFaceSetFields f;
    f.coord = kQuadPoints;
    f.coordIndex = index;
    CVrmlMesh mesh;
    BuildFaceSetMesh(f, true, mesh);
    Built b;
    Build(mesh, b);
    ASSERT_EQ(b.faces.GetCount(), 1);
    const CVrmlTexPoint far = UvAt(*b.faces.GetHead(), {2, 1, 0});
    EXPECT_NEAR(far.s, 1, 1e-6);
    EXPECT_NEAR(far.t, 0.5, 1e-6);
}

// ---- ElevationGrid ----

TEST(VrmlGeometryTest, ElevationGridFacesUpWithItsColoursAndTexture)
{
    // Heights run along X first and then row by row along Z, so the 1 lifts the corner at x = 4, z
    // = 0.5.
    const double heights[] = {0, 0, 0, 0, 0, 1};  // 3 x 2: the second quad is bent
    const CVrmlColor quadColors[] = {{1, 0, 0}, {0, 0, 1}};
    CVrmlElevationGridFields f;
    f.xDimension = 3;
    f.zDimension = 2;
    f.xSpacing = 2;
    f.zSpacing = 0.5;
    f.height = heights;
    f.hasColor = true;
    f.color = quadColors;
    // Colours now belong to the quads, of which there are (3 - 1) * (2 - 1) = 2.
    f.colorPerVertex = false;
    CVrmlMesh mesh;
    ASSERT_TRUE(BuildElevationGridMesh(f, true, mesh));
    Built b;
    Build(mesh, b);
    ASSERT_EQ(b.faces.GetCount(), 3);  // one flat quad, two triangles
    EXPECT_EQ(b.faces.GetHead()->m_outer.GetVertexCount(), 4);
    EXPECT_EQ(b.faces.GetHead()->m_appearance.color, (CColorRGB{255, 0, 0}));
    // The last face is one half of the bent quad. Splitting must hand the quad's colour on to the
    // triangles.
    EXPECT_EQ(b.faces.GetTail()->m_appearance.color, (CColorRGB{0, 0, 255}));
    for (const CFace* face : b.faces)
        EXPECT_GT(UnitNormal(*face).y, 0.4);
    // Default texture: (0, 0) at the first point, (1, 1) at the last.
    const CVrmlTexPoint mid = UvAt(*b.faces.GetHead(), {2, 0, 0.5});
    // The grid measures 4 by 0.5, so the point (2, 0, 0.5) lies at s = 2 / 4 and t = 0.5 / 0.5.
    // Unlike the default of a face set, each direction is divided by its own length.
    EXPECT_NEAR(mid.s, 0.5, 1e-6);
    EXPECT_NEAR(mid.t, 1, 1e-6);
    ExpectMappingsMatchMesh(mesh, b.faces);
}

TEST(VrmlGeometryTest, ElevationGridClockwiseFacesDownAndShortHeightsAreRefused)
{
    const double heights[] = {0, 0, 0, 0};
    CVrmlElevationGridFields f;
    f.xDimension = 2;
    f.zDimension = 2;
    f.height = heights;
    // The same grid counter-clockwise would face +Y.
    f.ccw = false;
    CVrmlMesh mesh;
    ASSERT_TRUE(BuildElevationGridMesh(f, false, mesh));
    Built b;
    Build(mesh, b);
    ASSERT_EQ(b.faces.GetCount(), 1);
    EXPECT_NEAR(UnitNormal(*b.faces.GetHead()).y, -1, 1e-15);

    // Now 2 * 3 = 6 heights are needed and only 4 are there.
    f.zDimension = 3;
    CVrmlMesh tooFew;
    EXPECT_FALSE(BuildElevationGridMesh(f, false, tooFew));
    // The product of these dimensions is 2 to the power 60, which wraps to 0 in 32 bits and would
    // then seem to be covered by the four heights.
    f.xDimension = 0x40000000;
    f.zDimension = 0x40000000;
    EXPECT_FALSE(BuildElevationGridMesh(f, false, tooFew));
}

// ---- Extrusion ----

const CVrmlTexPoint kSquareSection[] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};

// One extrusion and its expected volume. Empty scale or orientation lists leave those fields
// unset.
struct ExtrusionCase {
    const char* name;
    std::vector<CVrmlTexPoint> section;
    std::vector<CVector3> spine;
    std::vector<CVrmlTexPoint> scale;
    std::vector<CVrmlRotation> orientation;
    double volume;  // 0: closed but not checked
};

TEST(VrmlGeometryTest, ExtrusionsAreClosedAndOutward)
{
    const std::vector<CVrmlTexPoint> square(std::begin(kSquareSection), std::end(kSquareSection));
    // For a straight, unscaled spine the volume is section area times length: the square has area
    // 4, so lengths 1, 3 and 2 give 4, 12 and 8. The L has area 3 and the triangle 2. Each section
    // repeats its first point at the end, which closes the outline.
    const ExtrusionCase cases[] = {
        {"default", square, {{0, 0, 0}, {0, 1, 0}}, {}, {}, 4},
        {"collinear spine along +X", square, {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, {}, {}, 12},
        {"collinear spine along -Y", square, {{0, 0, 0}, {0, -2, 0}}, {}, {}, 8},
        {"bent spine", square, {{0, 0, 0}, {0, 2, 0}, {2, 4, 0}}, {}, {}, 0},
        {"scaled and turned", square, {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, {{1, 1}, {0.5, 0.5}, {0.25, 2}},
         {{0, 1, 0, 0}, {0, 1, 0, 0.3}, {0, 1, 0, 0.6}}, 0},
        {"concave L section", {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}, {{0, 0, 0}, {0, 1, 0}}, {}, {},
         3},
        {"triangle section", {{0, 0}, {0, 2}, {2, 0}, {0, 0}}, {{0, 0, 0}, {0, 1, 0}}, {}, {}, 2},
    };
    for (const ExtrusionCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVrmlExtrusionFields f;
        f.crossSection = c.section;
        f.spine = c.spine;
        f.scale = c.scale;
        f.orientation = c.orientation;
        CVrmlMesh mesh;
        // Starts as true so that the check below proves a successful build clears it.
        bool tooLarge = true;
        ASSERT_TRUE(BuildExtrusionMesh(f, true, 1000, tooLarge, mesh));
        EXPECT_FALSE(tooLarge);
        Built b;
        Build(mesh, b);
        EXPECT_TRUE(IsClosedAndConsistent(b.faces));
        const double volume = EnclosedVolume(b.faces);
        EXPECT_GT(volume, 0);
        // The bent and the scaled cases have no simple formula, so they are held only to closure
        // and a positive volume.
        if (c.volume > 0) {
            EXPECT_NEAR(volume, c.volume, 1e-9);
        }
        ExpectMappingsMatchMesh(mesh, b.faces);
    }
}

TEST(VrmlGeometryTest, ExtrusionTextureRunsAlongSectionAndSpine)
{
    CVrmlExtrusionFields f;
    f.crossSection = kSquareSection;
    const CVector3 spine[] = {{0, 0, 0}, {0, 1, 0}, {0, 4, 0}};
    f.spine = spine;
    // With the caps left out, four sides over two spine steps make eight faces.
    f.beginCap = f.endCap = false;
    CVrmlMesh mesh;
    bool tooLarge = false;
    ASSERT_TRUE(BuildExtrusionMesh(f, true, 1000, tooLarge, mesh));
    Built b;
    Build(mesh, b);
    ASSERT_EQ(b.faces.GetCount(), 8);
    // The first side starts at section point (1, 1); s reaches 0.25 at (1, -1); t is 0.25 at
    // the second spine point.
    const CFace& first = *b.faces.GetHead();
    // The section's second coordinate runs along Z here, so section point (1, -1) at spine height
    // 1 is (1, 1, -1). Both values are shares of a length: 2 of the outline's 8 and 1 of the
    // spine's 4.
    const CVrmlTexPoint a = UvAt(first, {1, 1, -1});
    EXPECT_NEAR(a.s, 0.25, 1e-6);
    EXPECT_NEAR(a.t, 0.25, 1e-6);
}

TEST(VrmlGeometryTest, ClosedSpineMakesARingWithoutCaps)
{
    CVrmlExtrusionFields f;
    const CVrmlTexPoint section[] = {{0.2, 0.2}, {0.2, -0.2}, {-0.2, -0.2}, {-0.2, 0.2}, {0.2, 0.2}};
    // The last point repeats the first, which makes the spine a loop of four steps.
    const CVector3 spine[] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {0, 0, 0}};
    f.crossSection = section;
    f.spine = spine;
    CVrmlMesh mesh;
    bool tooLarge = false;
    ASSERT_TRUE(BuildExtrusionMesh(f, false, 1000, tooLarge, mesh));
    Built b;
    Build(mesh, b);
    // Four sides times four steps, and no caps although the cap fields keep their defaults. The
    // ring is closed without them.
    EXPECT_EQ(b.faces.GetCount(), 16);
    EXPECT_TRUE(IsClosedAndConsistent(b.faces));
    EXPECT_GT(std::fabs(EnclosedVolume(b.faces)), 0);
}

TEST(VrmlGeometryTest, ExtrusionRefusesTooFewPointsAndTooManyInAll)
{
    CVrmlExtrusionFields f;
    f.crossSection = kSquareSection;
    const CVector3 one[] = {{0, 0, 0}};
    f.spine = one;
    CVrmlMesh mesh;
    bool tooLarge = false;
    EXPECT_FALSE(BuildExtrusionMesh(f, false, 1000, tooLarge, mesh));
    // A spine too short to extrude is refused without raising the flag, so a caller can tell it
    // apart from exceeding the limit.
    EXPECT_FALSE(tooLarge);

    const CVector3 two[] = {{0, 0, 0}, {0, 1, 0}};
    f.spine = two;
    // Two spine points times five section points make 10, one more than the limit of 9.
    EXPECT_FALSE(BuildExtrusionMesh(f, false, 9, tooLarge, mesh));
    EXPECT_TRUE(tooLarge);
    // The refusal comes before any points are stored.
    EXPECT_TRUE(mesh.ownPoints.empty());
}

TEST(VrmlGeometryTest, TwoSidedOpenExtrusionGetsTwins)
{
    CVrmlExtrusionFields f;
    f.crossSection = kSquareSection;
    const CVector3 spine[] = {{0, 0, 0}, {0, 1, 0}};
    f.spine = spine;
    // The missing cap opens the shell, so being two-sided has to be met with twins instead of by
    // orientation.
    f.beginCap = false;
    f.solid = false;
    CVrmlMesh mesh;
    bool tooLarge = false;
    ASSERT_TRUE(BuildExtrusionMesh(f, false, 1000, tooLarge, mesh));
    Built b;
    Build(mesh, b);
    // Four sides and the remaining cap make five faces, and each gets a reversed twin.
    EXPECT_EQ(b.faces.GetCount(), 10);
    EXPECT_EQ(b.stats.twins, 5u);
    (void)FaceArea;
}

} // namespace

namespace {

TEST(VrmlGeometryTest, ElevationGridPerVertexColourAndFileTextureCoordinates)
{
    const double heights[] = {0, 0, 0, 0};
    // One colour per grid point, with colorPerVertex left at its default. Two red and two blue
    // points average to (0.5, 0, 0.5), which becomes (128, 0, 128).
    const CVrmlColor colors[] = {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}};
    const CVrmlTexPoint tex[] = {{0, 0}, {2, 0}, {0, 3}, {2, 3}};
    CVrmlElevationGridFields f;
    f.xDimension = 2;
    f.zDimension = 2;
    f.height = heights;
    f.hasColor = true;
    f.color = colors;
    f.hasTexCoord = true;
    f.texCoord = tex;
    CVrmlMesh mesh;
    ASSERT_TRUE(BuildElevationGridMesh(f, true, mesh));
    Built b;
    Build(mesh, b);
    ASSERT_EQ(b.faces.GetCount(), 1);
    EXPECT_EQ(b.faces.GetHead()->m_appearance.color, (CColorRGB{128, 0, 128}));
    // The opposite corner is the last grid point, so it takes the last entry of tex, (2, 3).
    // Coordinates from the file replace the default 0 to 1 mapping.
    const CVrmlTexPoint far = UvAt(*b.faces.GetHead(), {1, 0, 1});
    EXPECT_NEAR(far.s, 2, 1e-6);
    EXPECT_NEAR(far.t, 3, 1e-6);
}

} // namespace
