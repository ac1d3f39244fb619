// The reference vertices, the default mapping along a camera or the first edge, and the fitted
// mapping.

#include "model/FaceActions.h"
#include "model/UndoManager.h"
#include "texmap/DefaultMapping.h"
#include "texmap/TilingSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CContour Contour(std::vector<CVector3> vertices)
{
    CContour c;
    c.m_vertices = std::move(vertices);
    return c;
}

// In the square, vertex 2 is farthest from vertex 0 (about 1.41 against 1), and vertices 1 and 3
// lie equally far from that diagonal, so the earlier one comes third. In the collinear row no
// vertex lies off the line: the second index is still found, the third stays 0 and the answer is
// FALSE.
TEST(ChooseMappingVerticesTest, Table)
{
    struct Row {
        const char* name;
        std::vector<CVector3> vertices;
        BOOL ok;
        int idx[3];
    } rows[] = {
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, TRUE, {0, 2, 1}},
        // Vertices 1 and 3 are equally far: the earlier one stays.
        {"tie for the second", {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, 2, 0}}, TRUE, {0, 1, 3}},
        {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, FALSE, {0, 2, 0}},
        {"one point", {{1, 1, 1}}, FALSE, {0, 0, 0}},
        {"empty", {}, FALSE, {0, 0, 0}},
    };
    for (const Row& row : rows) {
        // -1 is no valid index, so an entry left unwritten shows up, also in the rows that answer
        // FALSE.
        int idx[3] = {-1, -1, -1};
        EXPECT_EQ(ChooseMappingVertices(Contour(row.vertices), idx), row.ok) << row.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(idx[i], row.idx[i]) << row.name << " " << i;
    }
}

class DefaultMappingTest : public testing::Test {
protected:
    // The settings are global and outlive a test, and the expected numbers rest on the default
    // tiling of 5.
    void SetUp() override { g_TilingSettings = TilingSettings{}; }
    std::unique_ptr<CFace> Face(std::vector<CVector3> vertices)
    {
        auto face = std::make_unique<CFace>();
        face->m_outer.m_vertices = std::move(vertices);
        return face;
    }
};

// The face measures 10 by 5, so a tiling of 5 gives 10 / 5 = 2 repeats across and 5 / 5 = 1 up.
// The mapping stores only three reference points, but two of them are opposite corners, so their
// extremes are those of the whole face.
TEST_F(DefaultMappingTest, ATenByFiveFaceHeadOnAtTilingFiveGoesFromZeroToTwoByOne)
{
    auto face = Face({{-5, -2.5, 0}, {5, -2.5, 0}, {5, 2.5, 0}, {-5, 2.5, 0}});
    const CFrame camera = kIdentityFrame;
    ASSERT_TRUE(MakeDefaultMapping(*face, &camera));
    ASSERT_TRUE(face->m_pMapping);
    float minU = 1e9f, maxU = -1e9f, minV = 1e9f, maxV = -1e9f;
    for (const TextureMapPoint& p : face->m_pMapping->points) {
        minU = std::min(minU, p.u), maxU = std::max(maxU, p.u);
        minV = std::min(minV, p.v), maxV = std::max(maxV, p.v);
    }
    EXPECT_EQ(minU, 0.0f);
    EXPECT_EQ(minV, 0.0f);
    EXPECT_EQ(maxU, 2.0f);
    EXPECT_EQ(maxV, 1.0f);
}

TEST_F(DefaultMappingTest, AFaceThatHasAMappingIsLeftAlone)
{
    auto face = Face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    face->m_pMapping = std::make_unique<TextureMapping>();
    face->m_pMapping->points[0] = {0, 0, 0, 7.0f, 8.0f};
    const TextureMapping before = *face->m_pMapping;
    // FALSE says that no mapping was made; the comparison with the copy shows that the existing
    // one was not touched.
    EXPECT_FALSE(MakeDefaultMapping(*face, nullptr));
    EXPECT_TRUE(*face->m_pMapping == before);
}

TEST_F(DefaultMappingTest, AlongTheFirstEdgeTheSmallestCoordinatesAreExactlyZero)
{
    // A tilted pentagon whose first vertex is not the corner of its bounds.
    auto face = Face({{1, 0, 0.5}, {4, 1, 0.5}, {5, 4, 2}, {2, 6, 3}, {-1, 3, 1}});
    ASSERT_TRUE(MakeDefaultMapping(*face, nullptr));
    // The expected values are worked out again in this frame: local position over the tiling of 5,
    // less the smallest such value over the whole outer contour, not just over the three reference
    // vertices.
    const CFrame frame = FirstEdgeFrame(face->m_outer);
    double minU = 1e9, minV = 1e9;
    for (const CVector3& p : face->m_outer.m_vertices) {
        const CVector3 local = InverseTransformPoint(p, frame);
        minU = std::min(minU, local.x / 5.0);
        minV = std::min(minV, local.y / 5.0);
    }
    int idx[3];
    ChooseMappingVertices(face->m_outer, idx);
    for (int i = 0; i < 3; ++i) {
        const CVector3 local = InverseTransformPoint(face->m_outer.m_vertices[idx[i]], frame);
        // The subtraction happens in double and is narrowed to float last; narrowing first could
        // change the last bit and break the exact comparison.
        EXPECT_EQ(face->m_pMapping->points[i].u, static_cast<float>(local.x / 5.0 - minU));
        EXPECT_EQ(face->m_pMapping->points[i].v, static_cast<float>(local.y / 5.0 - minV));
    }
    // The first edge runs along +u from the origin vertex P1.
    EXPECT_NEAR(InverseTransformPoint(face->m_outer.m_vertices[0], frame).y, 0.0, 1e-12);
}

TEST_F(DefaultMappingTest, AFittedMappingIsShiftedByWholeRepeatsOnly)
{
    auto face = Face({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
    TextureMapping shown;
    shown.points[0] = {0, 0, 0, 3.4f, 1.25f};
    shown.points[1] = {2, 0, 0, 5.4f, 1.25f};
    shown.points[2] = {2, 1, 0, 5.4f, 2.25f};
    auto fitted = BuildFittedMapping(shown, kIdentityFrame, *face, kIdentityFrame);
    ASSERT_TRUE(fitted);
    // Whole repeats are taken off: 3.4 - 3 = 0.4 and 1.25 - 1 = 0.25. A repeating texture looks
    // the same after such a shift.
    EXPECT_NEAR(fitted->points[0].u, 0.4f, 1e-5);
    EXPECT_NEAR(fitted->points[0].v, 0.25f, 1e-5);
}

// The faces are three coincident points, coordinates whose differences and squares overflow a
// double, and infinite or NaN positions.
TEST_F(DefaultMappingTest, DegenerateFacesGetOnlyFiniteCoordinates)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<CVector3>> faces = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {1e308, 0, 0}, {-1e308, 1e308, 0}},
        {{0, 0, 0}, {inf, 0, 0}, {0, std::nan(""), 0}},
    };
    for (const auto& vertices : faces) {
        auto face = Face(vertices);
        // The result is not checked, since what counts is that a mapping exists afterwards and
        // holds finite coordinates.
        MakeDefaultMapping(*face, nullptr);
        ASSERT_TRUE(face->m_pMapping);
        for (const TextureMapPoint& p : face->m_pMapping->points)
            EXPECT_TRUE(std::isfinite(p.u) && std::isfinite(p.v));
    }
    auto empty = Face({});
    EXPECT_FALSE(MakeDefaultMapping(*empty, nullptr));
}

} // namespace
