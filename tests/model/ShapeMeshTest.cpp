#include "model/ShapeMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

#include "model/SolidOperation.h"
#include "tests/model/ShapeSamples.h"
#include "tests/support/ScopedModelGlobals.h"

using namespace vireon::test;

namespace {

const CShapePart& CubePart()
{
    return CShapeDescription::GetCube()->m_parts[0];
}

// Meshes are not copyable (faces point at the mesh's mask): tests hold them by pointer.
std::unique_ptr<CShapeMesh> BuildCube(double size = 4, const CFrame& frame = kIdentityFrame)
{
    auto mesh = std::make_unique<CShapeMesh>();
    EXPECT_TRUE(mesh->Build(CubePart(), CVector3(size, size, size), frame));
    return mesh;
}

// A cube whose top face is replaced by four triangles meeting at a point inside: closed,
// planar faces, not convex.
CShapePart DentedCube()
{
    CShapePart part;
    part.m_vertices = CubePart().m_vertices;
    part.m_vertices.push_back(CVector3(0.5, 0.5, 0.5));
    AddFace(part, {0, 1, 5, 4});
    AddFace(part, {1, 2, 6, 5});
    AddFace(part, {3, 0, 4, 7});
    AddFace(part, {2, 3, 7, 6});
    AddFace(part, {4, 5, 8});
    AddFace(part, {5, 6, 8});
    AddFace(part, {6, 7, 8});
    AddFace(part, {7, 4, 8});
    AddFace(part, {3, 2, 1, 0});
    return part;
}

// A prism over a regular polygon of count corners.
CShapePart PolygonPrism(int count)
{
    std::vector<CPoint2D> outline;
    for (int i = 0; i < count; ++i) {
        const double a = -2 * M_PI * i / count;  // clockwise in the plan
        outline.push_back({std::cos(a), std::sin(a)});
    }
    CShapePart part;
    EXPECT_EQ(part.BuildPrism(outline.data(), count, 0, 1), 1);
    return part;
}

int Grey(const MeshFace& face)
{
    EXPECT_EQ(face.color.r, face.color.g);
    EXPECT_EQ(face.color.g, face.color.b);
    return face.color.r;
}

int Distance2(const CColorRGB& a, const CColorRGB& b)
{
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

CTexCoord Uv(const MeshFace& face, const CVector3& p)
{
    CTexCoord c;
    MappingUv(face.mapping, p, c.u, c.v);
    return c;
}

} // namespace

TEST(ShapeMeshTest, CubeAtScaleFour)
{
    auto meshOwner = BuildCube();
    CShapeMesh& mesh = *meshOwner;
    EXPECT_EQ(mesh.GetVertexCount(), 8);
    EXPECT_EQ(mesh.GetFaceCount(), 6);
    ASSERT_EQ(mesh.GetEdgeCount(), 12);
    std::set<std::pair<int, int>> undirected;
    for (const MeshEdge& edge : mesh.GetEdges()) {
        EXPECT_GE(edge.face0, 0);
        EXPECT_GE(edge.face1, 0);
        EXPECT_NE(edge.face0, edge.face1);
        EXPECT_EQ(edge.state, 0);
        EXPECT_EQ(edge.pResult, nullptr);
        undirected.insert({std::min(edge.v0, edge.v1), std::max(edge.v0, edge.v1)});
    }
    EXPECT_EQ(undirected.size(), 12u);
    // The table keeps the order of first appearance: face 0's edges come first, as wound.
    EXPECT_EQ(mesh.GetEdges()[0].v0, 0);
    EXPECT_EQ(mesh.GetEdges()[0].v1, 1);
    EXPECT_EQ(mesh.GetEdges()[3].v0, 4);
    EXPECT_EQ(mesh.GetEdges()[3].v1, 0);
    for (const CVector3* corner : {&mesh.GetBoxMin(), &mesh.GetBoxMax()}) {
        const double expected = corner == &mesh.GetBoxMin() ? -5e-6 : 4 + 5e-6;
        EXPECT_DOUBLE_EQ(corner->x, expected);
        EXPECT_DOUBLE_EQ(corner->y, expected);
        EXPECT_DOUBLE_EQ(corner->z, expected);
    }
    // Outward unit normals with their plane constants; colours from the part's COLORREFs.
    EXPECT_NEAR(mesh.GetFaces()[0].normal.y, -1, 1e-12);
    EXPECT_NEAR(mesh.GetFaces()[4].normal.z, 1, 1e-12);
    EXPECT_NEAR(mesh.GetFaces()[4].constant, 4, 1e-12);
    EXPECT_EQ(mesh.GetFaces()[0].color, (CColorRGB{255, 0, 0}));
    EXPECT_EQ(mesh.GetFaces()[2].color, (CColorRGB{0, 0, 255}));
    EXPECT_EQ(mesh.GetVertexDistances().size(), 8u);
    EXPECT_EQ(mesh.GetSectionPoints().size(), 12u);
}

TEST(ShapeMeshTest, PlacementScalesThenMoves)
{
    CFrame frame = kIdentityFrame;
    frame.O = CVector3(10, 20, 30);
    frame.X = CVector3(0, 0, -1);
    frame.Z = CVector3(1, 0, 0);
    CShapeMesh mesh;
    ASSERT_TRUE(mesh.Build(CubePart(), CVector3(2, 3, 4), frame));
    // Vertex 6 is (1, 1, 1): scaled (2, 3, 4), then x along -z and z along x.
    const CVector3& v = mesh.GetVertices()[6];
    EXPECT_DOUBLE_EQ(v.x, 14);
    EXPECT_DOUBLE_EQ(v.y, 23);
    EXPECT_DOUBLE_EQ(v.z, 28);
    EXPECT_DOUBLE_EQ(mesh.GetBoxMin().z, 28 - 5e-6);
}

TEST(ShapeMeshTest, BuildRefusesPartsTheOperationCannotTrust)
{
    CShapePart open;
    open.Copy(CubePart());
    open.m_faces.pop_back();
    open.CompactIndexPool();

    CShapePart doubled;
    doubled.Copy(CubePart());
    doubled.m_faces.push_back(doubled.m_faces[0]);

    CShapePart warped;
    warped.Copy(CubePart());
    warped.m_vertices[6] = CVector3(1, 1, 1.3);

    CShapePart badIndex;
    badIndex.Copy(CubePart());
    badIndex.m_indexPool[0] = 99;

    CShapePart mirrored;  // inside out: every face points inwards
    mirrored.Copy(CubePart());

    const struct {
        const char* name;
        const CShapePart* part;
        CVector3 scale;
    } cases[] = {
        {"open", &open, {1, 1, 1}},
        {"an edge used twice", &doubled, {1, 1, 1}},
        {"not convex", nullptr, {1, 1, 1}},
        {"warped", &warped, {1, 1, 1}},
        {"index out of range", &badIndex, {1, 1, 1}},
        {"mirrored by the scale", &mirrored, {-1, 1, 1}},
        {"squashed thinner than the tolerances", &mirrored, {1, 1, 1e-5}},
        {"beyond the coordinates doubles resolve", &mirrored, {1, 1, 2e8}},
    };
    const CShapePart dented = DentedCube();
    ASSERT_TRUE(dented.IsClosedAndOriented());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CShapeMesh mesh;
        EXPECT_FALSE(mesh.Build(c.part ? *c.part : dented, c.scale, kIdentityFrame));
        EXPECT_EQ(mesh.GetFaceCount(), 0);
        EXPECT_EQ(mesh.GetEdgeCount(), 0);
    }
    // A thin slab well above the tolerances is a tool.
    CShapeMesh slab;
    EXPECT_TRUE(slab.Build(CubePart(), CVector3(1, 1, 1e-4), kIdentityFrame));
}

TEST(ShapeMeshTest, ShadeFacesGreys)
{
    auto meshOwner = BuildCube();
    CShapeMesh& mesh = *meshOwner;
    mesh.ShadeFaces(CVector3(0, -1, 0.5), 128, 128);
    for (const MeshFace& face : mesh.GetFaces())
        EXPECT_EQ(Grey(face), 128);

    // Light straight up, unnormalised: the top face takes the high grey, the bottom the low
    // one, the sides the middle (truncated).
    mesh.ShadeFaces(CVector3(0, 3, 0), 40, 200);
    EXPECT_EQ(Grey(mesh.GetFaces()[3]), 200);  // normal +y
    EXPECT_EQ(Grey(mesh.GetFaces()[0]), 40);   // normal -y
    EXPECT_EQ(Grey(mesh.GetFaces()[1]), 120);  // a side
}

TEST(ShapeMeshTest, RandomColoursKeepTheirRules)
{
    const CColorRGB black{0, 0, 0};
    const CColorRGB white{255, 255, 255};
    for (uint32_t seed : {1u, 2u, 12345u, 0xDEADBEEFu}) {
        auto meshOwner = BuildCube();
        CShapeMesh& mesh = *meshOwner;
        mesh.RandomFaceColors(seed);
        for (const MeshFace& face : mesh.GetFaces()) {
            EXPECT_GT(Distance2(face.color, black), 4096);
            EXPECT_GT(Distance2(face.color, white), 4096);
        }
        for (const MeshEdge& edge : mesh.GetEdges())
            EXPECT_GT(Distance2(mesh.GetFaces()[edge.face0].color, mesh.GetFaces()[edge.face1].color), 4096);
    }
    // The same seed gives the same colours.
    auto aOwner = BuildCube();
    CShapeMesh& a = *aOwner;
    auto bOwner = BuildCube();
    CShapeMesh& b = *bOwner;
    a.RandomFaceColors(7);
    b.RandomFaceColors(7);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(a.GetFaces()[f].color, b.GetFaces()[f].color);
}

TEST(ShapeMeshTest, RandomColoursEndOnTheCapOfALongPrism)
{
    // The caps have 200 earlier neighbours each: the draws are capped, and the cap takes the
    // best colour drawn, which still keeps away from black and white.
    CShapeMesh mesh;
    ASSERT_TRUE(mesh.Build(PolygonPrism(200), CVector3(1, 1, 1), kIdentityFrame));
    ASSERT_EQ(mesh.GetFaceCount(), 202);
    mesh.RandomFaceColors(99);
    for (const MeshFace& face : mesh.GetFaces()) {
        EXPECT_GT(Distance2(face.color, CColorRGB{0, 0, 0}), 0);
        EXPECT_GT(Distance2(face.color, CColorRGB{255, 255, 255}), 0);
    }
}

TEST(ShapeMeshTest, SetMaskPointsEveryFaceAtTheMeshCopy)
{
    auto meshOwner = BuildCube();
    CShapeMesh& mesh = *meshOwner;
    const CFaceMask mask = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    mesh.SetMask(mask);
    EXPECT_EQ(mesh.GetMask(), mask);
    for (const MeshFace& face : mesh.GetFaces())
        EXPECT_EQ(face.pMask, &mesh.GetMask());
}

class ShapeMeshTextureTest : public ::testing::Test {
protected:
    CScopedModelGlobals globals;
};

TEST_F(ShapeMeshTextureTest, DefaultSpreadMapsOneRepeatOntoFourUnits)
{
    auto owner = std::make_unique<CShapeMesh>();
    ASSERT_TRUE(owner->Build(CubePart(), CVector3(4, 4, 4), kIdentityFrame));
    CShapeMesh& mesh = *owner;
    ASSERT_EQ(mesh.SpreadTexture("brick", nullptr, nullptr, nullptr), 1);
    ASSERT_NE(mesh.GetTexture(), nullptr);
    EXPECT_EQ(globals.Cache().GetCount(mesh.GetTexture()), 1);
    const MeshFace& f = mesh.GetFaces()[0];
    EXPECT_EQ(f.texture, mesh.GetTexture());
    // Face 0 runs (0,0,0) -> (4,0,0) -> (4,0,4) -> (0,0,4): u along the first edge, v across.
    const CTexCoord origin = Uv(f, CVector3(0, 0, 0));
    const CTexCoord alongU = Uv(f, CVector3(4, 0, 0));
    const CTexCoord alongV = Uv(f, CVector3(0, 0, 4));
    EXPECT_NEAR(origin.u, 0, 1e-6);
    EXPECT_NEAR(origin.v, 0, 1e-6);
    EXPECT_NEAR(alongU.u, 1, 1e-6);
    EXPECT_NEAR(alongU.v, 0, 1e-6);
    EXPECT_NEAR(alongV.u, 0, 1e-6);
    EXPECT_NEAR(alongV.v, 1, 1e-6);
    // No operation ran to release the reference: the mesh gives it back itself.
    owner.reset();
    EXPECT_EQ(globals.Cache().GetLiveEntryCount(), 0u);
}

TEST_F(ShapeMeshTextureTest, ThumbnailPointsAndStart)
{
    auto meshOwner = BuildCube();
    CShapeMesh& mesh = *meshOwner;
    const CTexCoord first{20, 0};
    const CTexCoord second{0, 20};
    const CTexCoord start{1, 2};
    ASSERT_EQ(mesh.SpreadTexture("brick", nullptr, &first, &second), 1);
    EXPECT_NEAR(Uv(mesh.GetFaces()[0], CVector3(4, 0, 0)).u, 0.2, 1e-6);
    EXPECT_NEAR(Uv(mesh.GetFaces()[0], CVector3(0, 0, 4)).v, 0.2, 1e-6);
    ASSERT_EQ(mesh.SpreadTexture("brick", &start, nullptr, nullptr), 1);
    // The origin sits 1 along the first edge and 2 across it; one repeat per 4 units.
    const CTexCoord atStart = Uv(mesh.GetFaces()[0], CVector3(1, 0, 2));
    EXPECT_NEAR(atStart.u, 0, 1e-6);
    EXPECT_NEAR(atStart.v, 0, 1e-6);
    EXPECT_NEAR(Uv(mesh.GetFaces()[0], CVector3(5, 0, 2)).u, 1, 1e-6);
    EXPECT_EQ(globals.Cache().GetCount(mesh.GetTexture()), 1);  // a second spread reused the reference
}

TEST_F(ShapeMeshTextureTest, SpreadIsSeamlessAndKeepsScale)
{
    // On the cube, on a slanted pyramid and on a prism with oblique sides, every face is
    // textured; every face keeps the first face's scale (an isometry of 4 units per repeat),
    // and each face reached agrees with a textured neighbour at both ends of their edge.
    CShapePart pyramid;
    const std::vector<CPoint2D> square = {{0, 0}, {0, 3}, {3, 3}, {3, 0}};
    ASSERT_EQ(pyramid.BuildPyramid(square.data(), 4, 2), 1);
    const CShapePart parts[] = {CubePart(), pyramid, PolygonPrism(5)};
    for (const CShapePart& part : parts) {
        CShapeMesh mesh;
        ASSERT_TRUE(mesh.Build(part, CVector3(4, 4, 4), kIdentityFrame));
        ASSERT_EQ(mesh.SpreadTexture("brick", nullptr, nullptr, nullptr), 1);
        const auto& faces = mesh.GetFaces();
        const auto& vs = mesh.GetVertices();
        for (const MeshFace& face : faces) {
            ASSERT_NE(face.texture, nullptr);
            for (int32_t i : face.vertices)
                for (int32_t j : face.vertices) {
                    const CTexCoord a = Uv(face, vs[i]);
                    const CTexCoord b = Uv(face, vs[j]);
                    const double uvLength = std::hypot(a.u - b.u, a.v - b.v);
                    EXPECT_NEAR(uvLength * 4, Length(vs[i] - vs[j]), 1e-4);
                }
        }
        for (size_t g = 1; g < faces.size(); ++g) {
            bool joined = false;
            for (const MeshEdge& edge : mesh.GetEdges()) {
                if (edge.face0 != static_cast<int>(g) && edge.face1 != static_cast<int>(g))
                    continue;
                const MeshFace& h = faces[edge.OtherFace(static_cast<int>(g))];
                bool agree = true;
                for (int32_t v : {edge.v0, edge.v1}) {
                    const CTexCoord a = Uv(faces[g], vs[v]);
                    const CTexCoord b = Uv(h, vs[v]);
                    agree = agree && std::fabs(a.u - b.u) < 1e-4 && std::fabs(a.v - b.v) < 1e-4;
                }
                joined = joined || agree;
            }
            EXPECT_TRUE(joined) << "face " << g;
        }
    }
}

TEST_F(ShapeMeshTextureTest, ZeroLengthFirstEdgeStillGetsAMapping)
{
    // The cube with vertex 8 doubling vertex 0 in face 0 and in the bottom face.
    CShapePart part;
    part.m_vertices = CubePart().m_vertices;
    part.m_vertices.push_back(CVector3(0, 0, 0));
    AddFace(part, {0, 8, 1, 5, 4});
    AddFace(part, {1, 2, 6, 5});
    AddFace(part, {3, 0, 4, 7});
    AddFace(part, {2, 3, 7, 6});
    AddFace(part, {4, 5, 6, 7});
    AddFace(part, {3, 2, 1, 8, 0});
    CShapeMesh mesh;
    ASSERT_TRUE(mesh.Build(part, CVector3(4, 4, 4), kIdentityFrame));
    ASSERT_EQ(mesh.SpreadTexture("brick", nullptr, nullptr, nullptr), 1);
    for (const MeshFace& face : mesh.GetFaces()) {
        EXPECT_NE(face.texture, nullptr);
        for (int32_t v : face.vertices) {
            const CTexCoord c = Uv(face, mesh.GetVertices()[v]);
            EXPECT_TRUE(std::isfinite(c.u) && std::isfinite(c.v));
        }
    }
}

TEST_F(ShapeMeshTextureTest, RecordedCoordinatesReplayTheMapping)
{
    const CShapePart parts[] = {CubePart(), PolygonPrism(6)};
    for (const CShapePart& part : parts) {
        CShapeMesh recorder;
        ASSERT_TRUE(recorder.Build(part, CVector3(3, 2, 5), kIdentityFrame));
        std::vector<CTexCoord> recorded(part.m_faces.size() + 2);
        const CTexCoord first{7, 1};
        ASSERT_EQ(recorder.SpreadTexture("brick", nullptr, &first, nullptr, recorded), 1);

        CShapeMesh replay;
        ASSERT_TRUE(replay.Build(part, CVector3(3, 2, 5), kIdentityFrame));
        ASSERT_EQ(replay.SpreadPartTexture("brick", recorded), 1);
        for (int f = 0; f < replay.GetFaceCount(); ++f)
            for (int32_t v : replay.GetFaces()[f].vertices) {
                const CVector3& p = replay.GetVertices()[v];
                const CTexCoord a = Uv(recorder.GetFaces()[f], p);
                const CTexCoord b = Uv(replay.GetFaces()[f], p);
                EXPECT_NEAR(a.u, b.u, 1e-4) << "face " << f;
                EXPECT_NEAR(a.v, b.v, 1e-4) << "face " << f;
            }
    }
}

TEST_F(ShapeMeshTextureTest, NoTextureFromTheDoNothingCache)
{
    CScopedTextureCache none(&CNullTextureCache::Instance());
    auto meshOwner = BuildCube();
    CShapeMesh& mesh = *meshOwner;
    EXPECT_EQ(mesh.SpreadTexture("brick", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(mesh.SpreadPartTexture("brick", {}), 0);
    for (const MeshFace& face : mesh.GetFaces())
        EXPECT_EQ(face.texture, nullptr);
}

// ---- the edge tables against the plain map-based ones ----

namespace {

// The closure check as a map of directed edges: each once, and its reverse present.
bool ReferenceClosedAndOriented(const CShapePart& part)
{
    if (part.m_faces.empty())
        return false;
    std::unordered_map<uint32_t, int> edges;
    for (const CShapeFace& face : part.m_faces) {
        const auto run = part.GetFaceIndices(face);
        for (size_t i = 0; i < run.size(); ++i) {
            const uint32_t a = run[i];
            const uint32_t b = run[(i + 1) % run.size()];
            if (a == b || ++edges[(a << 16) | b] > 1)
                return false;
        }
    }
    for (const auto& [key, count] : edges)
        if (!edges.count(((key & 0xFFFFu) << 16) | (key >> 16)))
            return false;
    return true;
}

// The edge table as the open edges in a map: a record at an edge's first appearance, whose
// second face is set when its reverse comes.
std::vector<MeshEdge> ReferenceEdges(const CShapePart& part)
{
    std::vector<MeshEdge> edges;
    std::unordered_map<uint64_t, int32_t> open;
    auto key = [](int32_t a, int32_t b) { return (static_cast<uint64_t>(a) << 32) | static_cast<uint32_t>(b); };
    for (size_t f = 0; f < part.m_faces.size(); ++f) {
        const auto run = part.GetFaceIndices(static_cast<int>(f));
        for (size_t i = 0; i < run.size(); ++i) {
            const int32_t a = run[i];
            const int32_t b = run[(i + 1) % run.size()];
            const auto it = open.find(key(b, a));
            if (it != open.end()) {
                edges[static_cast<size_t>(it->second)].face1 = static_cast<int32_t>(f);
                open.erase(it);
            } else {
                MeshEdge edge;
                edge.v0 = a;
                edge.v1 = b;
                edge.face0 = static_cast<int32_t>(f);
                open.emplace(key(a, b), static_cast<int32_t>(edges.size()));
                edges.push_back(edge);
            }
        }
    }
    return edges;
}

// A convex prism of n sides about the y axis, its faces in random order, each face's cycle
// starting at a random corner, every face wound outwards.
CShapePart RandomPrism(int n, std::mt19937& random)
{
    CShapePart part;
    for (int level = 0; level < 2; ++level)
        for (int k = 0; k < n; ++k) {
            const double angle = 2 * std::numbers::pi * k / n;
            part.m_vertices.emplace_back(std::cos(angle), level ? 1.0 : -1.0, std::sin(angle));
        }
    std::vector<std::vector<uint16_t>> faces;
    std::vector<uint16_t> bottom, top;
    for (int k = 0; k < n; ++k) {
        bottom.push_back(static_cast<uint16_t>(k));
        top.push_back(static_cast<uint16_t>(n + k));
        const uint16_t k1 = static_cast<uint16_t>((k + 1) % n);
        faces.push_back({static_cast<uint16_t>(k), k1, static_cast<uint16_t>(n + k1), static_cast<uint16_t>(n + k)});
    }
    faces.push_back(bottom);
    faces.push_back(top);
    std::shuffle(faces.begin(), faces.end(), random);
    for (std::vector<uint16_t>& face : faces) {
        // Outwards: the right-handed normal points away from the centre (the origin).
        const CVector3& p0 = part.m_vertices[face[0]];
        const CVector3 normal = Cross(part.m_vertices[face[1]] - p0, part.m_vertices[face[2]] - p0);
        CVector3 middle(0, 0, 0);
        for (uint16_t index : face)
            middle += part.m_vertices[index];
        if (Dot(normal, middle) < 0)
            std::reverse(face.begin(), face.end());
        std::rotate(face.begin(), face.begin() + std::uniform_int_distribution<size_t>(0, face.size() - 1)(random),
                    face.end());
        CShapeFace record;
        record.m_firstIndex = static_cast<uint32_t>(part.m_indexPool.size());
        record.m_indexCount = static_cast<int32_t>(face.size());
        part.m_indexPool.insert(part.m_indexPool.end(), face.begin(), face.end());
        part.m_faces.push_back(record);
    }
    return part;
}

} // namespace

TEST(ShapeMeshTest, EdgeTableAndClosureMatchTheMapBasedOnesOnRandomParts)
{
    std::mt19937 random(20261219);
    int built = 0, rejected = 0;
    for (int round = 0; round < 300; ++round) {
        CShapePart part = RandomPrism(3 + round % 40, random);
        // Every third part is spoilt: a face dropped, flipped or repeated, or a corner doubled.
        if (round % 3 == 2) {
            const size_t f = std::uniform_int_distribution<size_t>(0, part.m_faces.size() - 1)(random);
            const CShapeFace face = part.m_faces[f];
            uint16_t* first = part.m_indexPool.data() + face.m_firstIndex;
            switch (round / 3 % 4) {
            case 0: part.m_faces.erase(part.m_faces.begin() + static_cast<ptrdiff_t>(f)); break;
            case 1: std::reverse(first, first + face.m_indexCount); break;
            case 2: part.m_faces.push_back(face); break;
            case 3: first[1] = first[0]; break;
            }
        }
        ASSERT_TRUE(part.HasValidIndices()) << round;
        const bool closed = part.IsClosedAndOriented();
        EXPECT_EQ(closed, ReferenceClosedAndOriented(part)) << round;
        CShapeMesh mesh;
        const double scale = 0.5 + round % 7;
        if (!mesh.Build(part, CVector3(scale, scale, scale), kIdentityFrame)) {
            ++rejected;
            continue;
        }
        ++built;
        ASSERT_TRUE(closed) << round;
        const std::vector<MeshEdge> expected = ReferenceEdges(part);
        ASSERT_EQ(mesh.GetEdges().size(), expected.size()) << round;
        for (size_t e = 0; e < expected.size(); ++e) {
            const MeshEdge& edge = mesh.GetEdges()[e];
            EXPECT_EQ(edge.v0, expected[e].v0) << round << " edge " << e;
            EXPECT_EQ(edge.v1, expected[e].v1) << round << " edge " << e;
            EXPECT_EQ(edge.face0, expected[e].face0) << round << " edge " << e;
            EXPECT_EQ(edge.face1, expected[e].face1) << round << " edge " << e;
        }
    }
    // Both kinds occur: the spoilt parts are refused and the others built.
    EXPECT_EQ(built, 200);
    EXPECT_EQ(rejected, 100);
}
