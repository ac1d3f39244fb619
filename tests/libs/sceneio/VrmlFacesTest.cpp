/*
 * Turns small hand-made polygon meshes into model faces and checks the winding, splitting,
 * dropping, two-sided copies, colours and texture mapping of the result. The mesh tests pass a
 * CVrmlMesh through Build, which appends to the face list and counters held in a Built. Texture
 * tests then ask each face's mapping for the coordinates at its own vertices and compare them with
 * the input. The remaining tests call the colour, mask and texture-coordinate functions directly,
 * with expected values that can be worked out by hand.
 */
#include "libs/sceneio/VrmlFaces.h"

#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "libs/sceneio/VrmlGeometry.h"
#include "tests/support/FaceChecks.h"
#include "tests/support/ScopedModelGlobals.h"

namespace {

using vireon::test::FaceArea;
using vireon::test::FacePlaneDeviation;
using vireon::test::IsClosedAndConsistent;
using vireon::test::UnitNormal;

// A mesh of the given polygons over points, with optional per-corner texture coordinates.
CVrmlMesh MakeMesh(const std::vector<CVector3>& points, const std::vector<std::vector<int32_t>>& polygons,
                   const std::vector<std::vector<CVrmlTexPoint>>& uvs = {})
{
    CVrmlMesh mesh;
    // The points are stored before UseOwnPoints is called, and the polygons then refer to them by
    // index.
    mesh.ownPoints = points;
    mesh.UseOwnPoints();
    for (size_t f = 0; f < polygons.size(); ++f) {
        // Corners of all polygons share one array. The index of a polygon's first corner is taken
        // before its corners are pushed, so that ClosePolygon can tell where it begins.
        const uint32_t first = static_cast<uint32_t>(mesh.corners.size());
        for (size_t k = 0; k < polygons[f].size(); ++k)
            mesh.corners.push_back({polygons[f][k], uvs.empty() ? CVrmlTexPoint{} : uvs[f][k]});
        mesh.ClosePolygon(first);
    }
    // Texture coordinates are looked up by polygon and corner, not by point, so a non-empty uvs
    // needs the same shape as polygons.
    mesh.hasUv = !uvs.empty();
    return mesh;
}

// Receives the output of one Build call. The list owns its faces, so leaving the scope deletes
// them and gives up the texture references they hold.
struct Built {
    CSceneList<CFace> faces;
    CVrmlFaceStats stats;
    Built() { faces.SetOwnsItems(true); }
};

void Build(const CVrmlMesh& mesh, Built& out, const CFaceAppearance& look = {})
{
    AppendMeshFaces(mesh, look, out.faces, out.stats);
}

// Every vertex of every face maps to the texture coordinates the mesh gives its point.
void ExpectUvAtVertices(const CSceneList<CFace>& faces, const std::vector<CVector3>& points,
                        const std::vector<CVrmlTexPoint>& pointUv)
{
    for (const CFace* face : faces) {
        for (const CVector3& v : face->m_outer.m_vertices) {
            size_t i = 0;
            // Exact comparison is intended: a face has to carry the mesh's points unchanged, even
            // after it has been split. A vertex that matches no point ends the loop at
            // points.size(), and the assertion below stops the helper before pointUv is indexed.
            while (i < points.size() && !(points[i] == v))
                ++i;
            ASSERT_LT(i, points.size());
            float u = 0, w = 0;
            ASSERT_TRUE(FaceUvFromPoint(*face, v, u, w));
            EXPECT_NEAR(u, pointUv[i].s, 1e-6);
            EXPECT_NEAR(w, pointUv[i].t, 1e-6);
        }
    }
}

// Counter-clockwise seen from +Z, so its normal is +Z as long as the winding is kept.
const std::vector<CVector3> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

TEST(VrmlFacesTest, PlanarPolygonBecomesOneFaceWithTheFilesVertices)
{
    Built b;
    Build(MakeMesh(kSquare, {{0, 1, 2, 3}}), b);
    ASSERT_EQ(b.faces.GetCount(), 1);
    // Compares order and starting vertex too, not just the set of points.
    EXPECT_EQ(vireon::test::Vertices(*b.faces.GetHead()), kSquare);
    EXPECT_NEAR(UnitNormal(*b.faces.GetHead()).z, 1, 1e-15);
    EXPECT_EQ(b.faces.GetHead()->m_pMapping, nullptr);
}

TEST(VrmlFacesTest, ClockwiseMeshIsReversed)
{
    CVrmlMesh mesh = MakeMesh(kSquare, {{0, 1, 2, 3}});
    // The corner order stays 0, 1, 2, 3. Only the flag says that it is clockwise, so the normal
    // has to come out as -Z.
    mesh.ccw = false;
    Built b;
    Build(mesh, b);
    ASSERT_EQ(b.faces.GetCount(), 1);
    EXPECT_NEAR(UnitNormal(*b.faces.GetHead()).z, -1, 1e-15);
}

TEST(VrmlFacesTest, NonPlanarQuadIsSplitIntoTwoTriangles)
{
    Built b;
    Build(MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0.3}, {0, 1, 0}}, {{0, 1, 2, 3}}), b);
    ASSERT_EQ(b.faces.GetCount(), 2);
    // Counts the polygon that was split, not the two triangles it gave.
    EXPECT_EQ(b.stats.split, 1u);
    for (const CFace* face : b.faces) {
        EXPECT_EQ(face->m_outer.GetVertexCount(), 3);
        // The bound holds for either diagonal: the most tilted triangle has z of about 0.96 when
        // cut from corner 0 to 2, and about 0.92 when cut from 1 to 3.
        EXPECT_GT(UnitNormal(*face).z, 0.9);
    }
}

TEST(VrmlFacesTest, DegeneratePolygonsAreDroppedAndCounted)
{
    Built b;
    // Two distinct points; three collinear points; a repeated point that leaves a triangle.
    Build(MakeMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}, {{0, 1, 1, 0}, {0, 1, 2}, {0, 1, 1, 3}}), b);
    // The first two polygons enclose no area and are dropped. The third, 0 1 1 3, loses its
    // repeated corner and survives as the triangle 0 1 3.
    EXPECT_EQ(b.stats.dropped, 2u);
    ASSERT_EQ(b.faces.GetCount(), 1);
    EXPECT_EQ(b.faces.GetHead()->m_outer.GetVertexCount(), 3);
}

TEST(VrmlFacesTest, AffineTexturedFaceStaysWholeAndMapsEveryVertex)
{
    // These follow s = 0.5 + 2x and t = 0.25 + y at all four corners, so one mapping fits and no
    // split is needed.
    const std::vector<CVrmlTexPoint> uv = {{0.5, 0.25}, {2.5, 0.25}, {2.5, 1.25}, {0.5, 1.25}};
    Built b;
    Build(MakeMesh(kSquare, {{0, 1, 2, 3}}, {uv}), b);
    ASSERT_EQ(b.faces.GetCount(), 1);
    ExpectUvAtVertices(b.faces, kSquare, uv);
}

TEST(VrmlFacesTest, NonAffineTexturedFaceIsSplitSoEveryTriangleMapsExactly)
{
    // A trapezoid with the whole texture square: no single affine map fits.
    const std::vector<CVector3> trapezoid = {{0, 0, 0}, {4, 0, 0}, {3, 1, 0}, {1, 1, 0}};
    // The corners at (0, 0), (4, 0) and (1, 1) force s = (x - y) / 4, which gives 0.5 at (3, 1)
    // where the mesh asks for 1. Each triangle has just three corners and can therefore be mapped
    // exactly.
    const std::vector<CVrmlTexPoint> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Built b;
    Build(MakeMesh(trapezoid, {{0, 1, 2, 3}}, {uv}), b);
    EXPECT_EQ(b.faces.GetCount(), 2);
    ExpectUvAtVertices(b.faces, trapezoid, uv);
}

TEST(VrmlFacesTest, ConcaveNonAffineFaceSplitsInsideItsOutline)
{
    // An L shape whose texture coordinates are not affine: the triangles must cover it exactly.
    const std::vector<CVector3> l = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    // Five corners fit s = x / 2 and t = y / 2. The inner corner (1, 1) has s 0.7 instead of 0.5
    // and so forces the split.
    const std::vector<CVrmlTexPoint> uv = {{0, 0}, {1, 0}, {1, 0.5}, {0.7, 0.5}, {0.5, 1}, {0, 1}};
    Built b;
    Build(MakeMesh(l, {{0, 1, 2, 3, 4, 5}}, {uv}), b);
    // A simple outline of six corners gives 6 - 2 = 4 triangles.
    ASSERT_EQ(b.faces.GetCount(), 4);
    double area = 0;
    for (const CFace* face : b.faces) {
        area += FaceArea(*face);
        EXPECT_GT(UnitNormal(*face).z, 0.99);
    }
    // The L is a 2 x 1 and a 1 x 1 rectangle, 3 in all. Together with the upward normals this
    // shows that no triangle covers the notch or overlaps another.
    EXPECT_NEAR(area, 3, 1e-12);
    ExpectUvAtVertices(b.faces, l, uv);
}

TEST(VrmlFacesTest, TwoSidedOpenFacesGetReversedTwins)
{
    CVrmlMesh mesh = MakeMesh(kSquare, {{0, 1, 2, 3}});
    // Not solid means visible from both sides. An open mesh then needs a second face with reversed
    // winding, which is placed after the original here.
    mesh.solid = false;
    Built b;
    Build(mesh, b);
    ASSERT_EQ(b.faces.GetCount(), 2);
    EXPECT_EQ(b.stats.twins, 1u);
    EXPECT_NEAR(UnitNormal(*b.faces.GetAt(0)).z, 1, 1e-15);
    EXPECT_NEAR(UnitNormal(*b.faces.GetAt(1)).z, -1, 1e-15);
}

TEST(VrmlFacesTest, TwoSidedClosedShellIsOrientedOutwardWithoutTwins)
{
    // A box wound inward (as a clockwise file gives it) and marked two-sided.
    CVrmlMesh mesh;
    BuildBoxMesh({2, 2, 2}, false, mesh);
    mesh.ccw = false;
    mesh.solid = false;
    Built b;
    Build(mesh, b);
    // Six faces rather than twelve: the inside of a closed shell cannot be seen, so it gets no
    // twins.
    EXPECT_EQ(b.faces.GetCount(), 6);
    EXPECT_TRUE(b.stats.closedShell);
    EXPECT_TRUE(IsClosedAndConsistent(b.faces));
    // A positive volume of 2 x 2 x 2 shows that the shell was turned outward in spite of its
    // clockwise flag.
    EXPECT_NEAR(vireon::test::EnclosedVolume(b.faces), 8, 1e-12);
}

TEST(VrmlFacesTest, FacesCarryTheLookAndTheirOwnColour)
{
    // Declared first so that it is destroyed last: look still holds a texture from this cache when
    // the test ends.
    vireon::test::CScopedModelGlobals globals;
    CFaceAppearance look;
    look.color = {10, 20, 30};
    TextureHandle handle = globals.Cache().Acquire("wood.jpg", "/worlds");
    look.ExchangeTexture(handle);
    ApplyTransparency(look, 0.5);

    CVrmlMesh mesh = MakeMesh(kSquare, {{0, 1, 2}, {0, 2, 3}});
    // Only the second triangle has a colour of its own. The first has to fall back to the colour
    // in look.
    mesh.polygons[1].hasColor = true;
    mesh.polygons[1].color = {1, 0.5, 0};
    {
        Built b;
        Build(mesh, b, look);
        ASSERT_EQ(b.faces.GetCount(), 2);
        EXPECT_EQ(b.faces.GetAt(0)->m_appearance.color, (CColorRGB{10, 20, 30}));
        EXPECT_EQ(b.faces.GetAt(1)->m_appearance.color, (CColorRGB{255, 128, 0}));
        for (const CFace* face : b.faces) {
            EXPECT_EQ(face->m_appearance.GetTexture(), look.GetTexture());
            EXPECT_EQ(face->m_appearance.maskOn, 1);
        }
        // One reference belongs to look and one to each of the two faces. When the inner scope
        // ends, the faces go and the count falls back to 1.
        EXPECT_EQ(globals.Cache().GetCount(look.GetTexture()), 3);
    }
    EXPECT_EQ(globals.Cache().GetCount(look.GetTexture()), 1);
}

TEST(VrmlFacesTest, ColorBytesRoundAndClamp)
{
    struct Case {
        double in;
        uint8_t out;
    };
    // Values are scaled by 255, rounded and limited to a byte: 0.5 gives 127.5 and so 128, 0.2
    // gives 51. NaN needs its own handling because converting it to an integer is undefined in
    // C++.
    for (const Case& c : {Case{0, 0}, Case{1, 255}, Case{0.5, 128}, Case{0.2, 51}, Case{-0.3, 0}, Case{7, 255},
                          Case{std::nan(""), 0}})
        EXPECT_EQ(ColorByte(c.in), c.out) << c.in;
}

TEST(VrmlFacesTest, MaterialColourChoice)
{
    const CVrmlColor black{0, 0, 0}, grey{0.8, 0.8, 0.8}, red{1, 0, 0};
    // Without a material the face is white, whatever the two colours are. With one, the first
    // colour wins unless it is black, in which case the second is used.
    EXPECT_EQ(MaterialFaceColor(false, grey, red), (CColorRGB{255, 255, 255}));
    EXPECT_EQ(MaterialFaceColor(true, grey, red), (CColorRGB{204, 204, 204}));
    EXPECT_EQ(MaterialFaceColor(true, black, red), (CColorRGB{255, 0, 0}));
    EXPECT_EQ(MaterialFaceColor(true, black, black), (CColorRGB{0, 0, 0}));
}

// A set bit is a drawn pixel, so an opaque 8 x 8 mask would count 64.
int DrawnBits(const CFaceMask& mask)
{
    int n = 0;
    for (uint8_t row : mask)
        n += std::popcount(row);
    return n;
}

TEST(VrmlFacesTest, TransparencyGivesEvenlySpreadDrawnBits)
{
    struct Case {
        double t;
        int drawn;
    };
    // The expected count is 64 * (1 - t) rounded: 0.01 gives 63.36 and so 63. Values above 1 count
    // as fully transparent.
    for (const Case& c : {Case{0.25, 48}, Case{0.5, 32}, Case{0.75, 16}, Case{1, 0}, Case{0.01, 63}, Case{2, 0}})
        EXPECT_EQ(DrawnBits(TransparencyMask(c.t)), c.drawn) << c.t;

    // Evenly: at 0.25 every row and every column holds six drawn bits.
    const CFaceMask m = TransparencyMask(0.25);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(std::popcount(m[i]), 6) << "row " << i;
        int column = 0;
        // The high bit of a row is column 0, so column i is found by shifting right by 7 - i.
        for (uint8_t row : m)
            column += (row >> (7 - i)) & 1;
        EXPECT_EQ(column, 6) << "column " << i;
    }

    CFaceAppearance opaque;
    ApplyTransparency(opaque, 0);
    // Full opacity leaves the mask switched off instead of storing one with every bit set.
    EXPECT_EQ(opaque.maskOn, 0);
    CFaceAppearance glass;
    ApplyTransparency(glass, 0.25);
    EXPECT_EQ(glass.maskOn, 1);
    EXPECT_EQ(DrawnBits(glass.mask), 48);
}

TEST(VrmlFacesTest, TextureTransformTranslatesThenTurnsAndScalesAboutTheCenter)
{
    CVrmlTextureTransform t;
    t.translation = {0.25, 0};
    EXPECT_NEAR(t.Apply({0, 0}).s, 0.25, 1e-15);

    CVrmlTextureTransform s;
    s.center = {0.5, 0.5};
    s.scale = {2, 3};
    EXPECT_NEAR(s.Apply({0.5, 0.5}).s, 0.5, 1e-15);  // the center stays
    // Scaling works on the offset from the center: 0.5 + 2 * 0.5 = 1.5 for s and 0.5 + 3 * 0.5 = 2
    // for t.
    EXPECT_NEAR(s.Apply({1, 1}).s, 1.5, 1e-15);
    EXPECT_NEAR(s.Apply({1, 1}).t, 2, 1e-15);

    CVrmlTextureTransform r;
    r.center = {1, 0};
    r.rotation = 3.14159265358979323846 / 2;
    // The offset from the center is (1, 0). A quarter turn makes it (0, 1), and adding the center
    // back gives (1, 1).
    const CVrmlTexPoint p = r.Apply({2, 0});
    EXPECT_NEAR(p.s, 1, 1e-15);
    EXPECT_NEAR(p.t, 1, 1e-15);
}

TEST(VrmlFacesTest, DefaultTextureCoordinatesFollowTheTwoLargestExtents)
{
    // Extents: X 4, Y 1, Z 2: S along X, T along Z, both divided by 4.
    CVrmlMesh mesh = MakeMesh({{1, 0, 0}, {5, 1, 0}, {5, 1, 2}, {1, 0, 2}}, {{0, 1, 2, 3}});
    SetDefaultTextureCoordinates(mesh);
    EXPECT_TRUE(mesh.hasUv);
    // Coordinates are measured from the smallest X, which is 1 here, not from the origin.
    EXPECT_NEAR(mesh.corners[0].uv.s, 0, 1e-15);
    EXPECT_NEAR(mesh.corners[1].uv.s, 1, 1e-15);
    // T is divided by the larger extent as well, 2 / 4 = 0.5, which keeps the texture undistorted.
    EXPECT_NEAR(mesh.corners[2].uv.t, 0.5, 1e-15);
    EXPECT_NEAR(mesh.corners[1].uv.t, 0, 1e-15);

    // Equal extents choose X before Y before Z.
    CVrmlMesh cube = MakeMesh({{0, 0, 0}, {1, 1, 1}}, {{0, 1}});
    // A polygon of two corners is enough, since no faces are built from this mesh.
    SetDefaultTextureCoordinates(cube);
    EXPECT_NEAR(cube.corners[1].uv.s, 1, 1e-15);
    EXPECT_NEAR(cube.corners[1].uv.t, 1, 1e-15);
}

TEST(VrmlFacesTest, PixelTextureGivesItsMeanColour)
{
    CColorRGB out;
    const uint32_t rgb[] = {0xFF0000, 0x0000FF};
    ASSERT_TRUE(MeanPixelColor(2, 1, 3, rgb, {}, out));
    // Red and blue average to 127.5 in their channels, which rounds up to 128.
    EXPECT_EQ(out, (CColorRGB{128, 0, 128}));

    const uint32_t grey[] = {0x80};
    ASSERT_TRUE(MeanPixelColor(1, 1, 1, grey, {200, 100, 0}, out));
    // A one-component pixel scales the given colour: 200 * 128 / 255 is about 100, and 100 * 128 /
    // 255 about 50.
    EXPECT_EQ(out, (CColorRGB{100, 50, 0}));

    EXPECT_FALSE(MeanPixelColor(2, 2, 3, rgb, {}, out));  // fewer pixels than the size
    EXPECT_FALSE(MeanPixelColor(1, 1, 5, rgb, {}, out));
    EXPECT_FALSE(MeanPixelColor(0, 1, 3, rgb, {}, out));
}

} // namespace

namespace {

TEST(VrmlFacesTest, EveryTransparencyKeepsRowsAndColumnsWithinOneBit)
{
    // Each possible count of drawn bits is tried. Division by 64 is exact in binary, so the count
    // put in has to come back unchanged.
    for (int drawn = 0; drawn <= 64; ++drawn) {
        const CFaceMask m = TransparencyMask(1 - drawn / 64.0);
        // The minimums start at the highest possible count and the maximums at the lowest, so the
        // first row and column replace them.
        int rowMin = 8, rowMax = 0, colMin = 8, colMax = 0, total = 0;
        for (int i = 0; i < 8; ++i) {
            const int row = std::popcount(m[i]);
            int column = 0;
            for (uint8_t r : m)
                column += (r >> (7 - i)) & 1;
            rowMin = std::min(rowMin, row), rowMax = std::max(rowMax, row);
            colMin = std::min(colMin, column), colMax = std::max(colMax, column);
            total += row;
        }
        EXPECT_EQ(total, drawn);
        // With 9 bits drawn, for example, this allows only seven rows of one bit and one row of
        // two.
        EXPECT_LE(rowMax - rowMin, 1) << drawn;
        EXPECT_LE(colMax - colMin, 1) << drawn;
    }
}

} // namespace
