// The checks of tests/support/SolidOracle on solids whose answers are known, so that the tests
// of the solid operation can lean on them.
#include "tests/support/SolidOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/support/SceneBuilders.h"
#include "tests/support/SolidMeasures.h"

using namespace vireon::test;

namespace {

// Removes and returns the face whose outline lies wholly at height y.
std::unique_ptr<CFace> TakeFaceAtHeight(CFacesetNode& faceset, double y)
{
    for (CFace* face : faceset.GetFaces()) {
        const auto& v = face->m_outer.m_vertices;
        if (std::all_of(v.begin(), v.end(), [y](const CVector3& p) { return p.y == y; })) {
            faceset.GetFaces().Remove(face);
            return std::unique_ptr<CFace>(face);
        }
    }
    return nullptr;
}

} // namespace

TEST(SolidOracleTest, BoxIsClosedWithItsVolume)
{
    auto box = MakeBoxFaceset(CVector3(0, 0, 0), CVector3(2, 3, 4));
    EXPECT_TRUE(IsClosedSolid(*box));
    EXPECT_NEAR(EnclosedVolume(*box), 24, 1e-12);
    for (CFace* face : box->GetFaces())
        std::reverse(face->m_outer.m_vertices.begin(), face->m_outer.m_vertices.end());
    EXPECT_TRUE(IsClosedSolid(*box));
    EXPECT_NEAR(EnclosedVolume(*box), -24, 1e-12);
}

TEST(SolidOracleTest, BlindHoleThroughAFaceWithAHole)
{
    // A 4-cube with a 2 x 2 well sunk 2 deep into its top: the top face carries the well's
    // mouth as a hole wound like its outline, the well's faces point into the well.
    auto solid = MakeBoxFaceset(CVector3(0, 0, 0), CVector3(4, 4, 4));
    ASSERT_NE(TakeFaceAtHeight(*solid, 4), nullptr);
    auto top = BuildFace({{0, 4, 0}, {0, 4, 4}, {4, 4, 4}, {4, 4, 0}}, {{{1, 4, 1}, {1, 4, 3}, {3, 4, 3}, {3, 4, 1}}});
    solid->GetFaces().AddTail(top.release());
    auto well = MakeBoxFaceset(CVector3(1, 2, 1), CVector3(3, 4, 3));
    ASSERT_NE(TakeFaceAtHeight(*well, 4), nullptr);
    while (CFace* face = well->GetFaces().RemoveHead()) {
        std::reverse(face->m_outer.m_vertices.begin(), face->m_outer.m_vertices.end());
        solid->GetFaces().AddTail(face);
    }
    EXPECT_TRUE(IsClosedSolid(*solid));
    EXPECT_NEAR(EnclosedVolume(*solid), 64 - 8, 1e-12);

    // Without the well's floor it leaks.
    std::unique_ptr<CFace> floor = TakeFaceAtHeight(*solid, 2);
    ASSERT_NE(floor, nullptr);
    EXPECT_FALSE(IsClosedSolid(*solid));
}

TEST(SolidOracleTest, TJunctionsCountWhenCoveredExactly)
{
    // The x = 4 side split in two along y = 2: its neighbours' long edges meet two pieces.
    auto box = MakeBoxFaceset(CVector3(0, 0, 0), CVector3(4, 4, 4));
    CFace* side = nullptr;
    for (CFace* face : box->GetFaces())
        if (std::all_of(face->m_outer.m_vertices.begin(), face->m_outer.m_vertices.end(),
                        [](const CVector3& p) { return p.x == 4; }))
            side = face;
    ASSERT_NE(side, nullptr);
    box->GetFaces().Remove(side);
    delete side;
    auto low = BuildFace({{4, 0, 0}, {4, 2, 0}, {4, 2, 4}, {4, 0, 4}});
    auto high = BuildFace({{4, 2, 0}, {4, 4, 0}, {4, 4, 4}, {4, 2, 4}});
    box->GetFaces().AddTail(low.release());
    box->GetFaces().AddTail(high.release());
    EXPECT_TRUE(IsClosedSolid(*box));
    EXPECT_NEAR(EnclosedVolume(*box), 64, 1e-12);

    // A duplicated face covers its edges twice in one direction.
    box->GetFaces().AddTail(BuildFace({{4, 2, 0}, {4, 4, 0}, {4, 4, 4}, {4, 2, 4}}).release());
    EXPECT_FALSE(IsClosedSolid(*box));
}

TEST(SolidOracleTest, OpenBoxAndToleranceOfTheMatch)
{
    auto box = MakeBoxFaceset(CVector3(0, 0, 0), CVector3(1, 1, 1));
    EXPECT_TRUE(IsClosedSolid(*box));
    // A corner moved by 1e-5 still matches within 2e-5; by 1e-3 it does not.
    CFace* first = box->GetFaces().GetHead();
    const CVector3 corner = first->m_outer.m_vertices[0];
    first->m_outer.m_vertices[0] = corner + CVector3(1e-5, 0, 0);
    EXPECT_TRUE(IsClosedSolid(*box));
    first->m_outer.m_vertices[0] = corner + CVector3(1e-3, 0, 0);
    EXPECT_FALSE(IsClosedSolid(*box));
    first->m_outer.m_vertices[0] = corner;
    delete box->GetFaces().RemoveHead();
    EXPECT_FALSE(IsClosedSolid(*box));
}
