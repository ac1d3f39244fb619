#include "model/Bounds.h"

#include <gtest/gtest.h>

#include "model/SceneTree.h"
#include "tests/support/SceneBuilders.h"

using namespace vireon::test;

namespace {

void ExpectBox(const CBox3& box, const CVector3& min, const CVector3& max)
{
    EXPECT_DOUBLE_EQ(box.minX, min.x);
    EXPECT_DOUBLE_EQ(box.minY, min.y);
    EXPECT_DOUBLE_EQ(box.minZ, min.z);
    EXPECT_DOUBLE_EQ(box.maxX, max.x);
    EXPECT_DOUBLE_EQ(box.maxY, max.y);
    EXPECT_DOUBLE_EQ(box.maxZ, max.z);
}

void ExpectEmptyBox(const CBox3& box)
{
    ExpectBox(box, {kEmptyBox.minX, kEmptyBox.minY, kEmptyBox.minZ}, {kEmptyBox.maxX, kEmptyBox.maxY, kEmptyBox.maxZ});
}

CFrame Translation(const CVector3& o)
{
    CFrame f = kIdentityFrame;
    f.O = o;
    return f;
}

TEST(NodeBoundingBox, AFacesetAwayFromTheOriginBoxesToItsOwnExtent)
{
    // Every vertex lies above 1 on x and below -1 on z: the box must not reach back to ±1.
    auto group = std::make_unique<CGroupNode>();
    Link(group.get(), MakeBoxFaceset({5, 0.25, -9}, {7, 0.5, -3}));
    CBox3 box;
    GetNodeBoundingBox(group.get(), box, kIdentityFrame);
    ExpectBox(box, {5, 0.25, -9}, {7, 0.5, -3});

    // The same through a posit's frame, and through the frame given.
    auto object = MakePosit(Translation({5, 0, 0}));
    Link(object.get(), MakeBoxFaceset({0, 2, 2}, {2, 3, 4}));
    auto outer = std::make_unique<CGroupNode>();
    Link(outer.get(), std::move(object));
    GetNodeBoundingBox(outer.get(), box, kIdentityFrame);
    ExpectBox(box, {5, 2, 2}, {7, 3, 4});
    GetNodeBoundingBox(outer.get(), box, Translation({0, 10, 0}));
    ExpectBox(box, {5, 12, 2}, {7, 13, 4});
}

TEST(NodeBoundingBox, TheNodesOwnFrameAndAFacesetGivenAloneAreNotMeasured)
{
    auto object = MakePosit(Translation({100, 0, 0}));
    Link(object.get(), MakeBoxFaceset({0, 0, 0}, {1, 2, 3}));
    CBox3 box;
    GetNodeBoundingBox(object.get(), box, kIdentityFrame);
    ExpectBox(box, {0, 0, 0}, {1, 2, 3});

    auto faces = MakeBoxFaceset({0, 0, 0}, {1, 1, 1});
    GetNodeBoundingBox(faces.get(), box, kIdentityFrame);
    ExpectEmptyBox(box);
}

TEST(NodeBoundingBox, PicturesCamerasAndCallNodesAddNothing)
{
    auto group = std::make_unique<CGroupNode>();
    CPictureNode* picture = Link(group.get(), MakePicture());
    Link(picture, MakeSquareFaceset());
    Link(group.get(), MakeCamera("Eye", Translation({3, 3, 3})));
    Link(group.get(), std::make_unique<CCallNode>());
    CBox3 box;
    GetNodeBoundingBox(group.get(), box, kIdentityFrame);
    ExpectEmptyBox(box);

    // GetBounds of the same group measures the picture's face set.
    CVector3 min, max;
    EXPECT_FALSE(GetBounds(group.get(), min, max, nullptr));  // a flat square
    EXPECT_EQ(min, CVector3(0, 0, 0));
    EXPECT_EQ(max, CVector3(1, 1, 0));
}

TEST(NodeBoundingBox, RotatedContentBoxesItsTransformedVertices)
{
    auto group = std::make_unique<CGroupNode>();
    CPositNode* object = Link(group.get(), MakePosit(MakeFrame({0, 0, 0}, kUnitY, M_PI / 2, {2, 1, 1})));
    Link(object, MakeBoxFaceset({1, 0, 0}, {2, 1, 1}));
    CBox3 box;
    GetNodeBoundingBox(group.get(), box, kIdentityFrame);
    // x in [1, 2] scaled by 2 and turned a quarter about y lands on z in [-4, -2].
    EXPECT_NEAR(box.minZ, -4, 1e-12);
    EXPECT_NEAR(box.maxZ, -2, 1e-12);
    EXPECT_NEAR(box.minX, 0, 1e-12);
    EXPECT_NEAR(box.maxX, 1, 1e-12);
}

struct BoundsCase {
    const char* label;
    CVector3 a, b;  // the corners of a box face set; equal coordinates make it flat
    bool expected;
};

class BoundsExtent : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(BoundsExtent, TrueOnlyForStrictlyPositiveExtents)
{
    const BoundsCase& c = GetParam();
    auto group = std::make_unique<CGroupNode>();
    Link(group.get(), MakeBoxFaceset(c.a, c.b));
    CVector3 min, max;
    EXPECT_EQ(GetBounds(group.get(), min, max, nullptr), c.expected);
    EXPECT_EQ(min, c.a);
    EXPECT_EQ(max, c.b);
    EXPECT_TRUE(HasBounds(min, max));
}

INSTANTIATE_TEST_SUITE_P(Cases, BoundsExtent,
                         ::testing::Values(BoundsCase{"Solid", {0, 0, 0}, {1, 2, 3}, true},
                                           BoundsCase{"FlatInY", {0, 1, 0}, {1, 1, 3}, false},
                                           BoundsCase{"FlatInX", {2, 0, 0}, {2, 1, 1}, false},
                                           BoundsCase{"Line", {0, 0, 0}, {0, 0, 5}, false},
                                           BoundsCase{"Point", {4, 4, 4}, {4, 4, 4}, false}),
                         [](const ::testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.label); });

TEST(Bounds, WithoutFacesTheCornersStayAtTheirStart)
{
    auto group = std::make_unique<CGroupNode>();
    Link(group.get(), MakeCamera());
    CVector3 min, max;
    EXPECT_FALSE(GetBounds(group.get(), min, max, nullptr));
    EXPECT_EQ(min, CVector3(1e30, 1e30, 1e30));
    EXPECT_EQ(max, CVector3(-1e30, -1e30, -1e30));
    EXPECT_FALSE(HasBounds(min, max));
}

TEST(Bounds, ANullFrameMeasuresInTheNodesOwnCoordinatesAFrameIncludesItsFrame)
{
    auto object = MakePosit(MakeFrame({10, 0, 0}, kUnitZ, 0, {2, 2, 2}));
    CPositNode* part = Link(object.get(), MakePosit(Translation({1, 0, 0})));
    Link(part, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
    CVector3 min, max;
    EXPECT_TRUE(GetBounds(object.get(), min, max, nullptr));
    EXPECT_EQ(min, CVector3(1, 0, 0));
    EXPECT_EQ(max, CVector3(2, 1, 1));

    min = {1e30, 1e30, 1e30};
    max = {-1e30, -1e30, -1e30};
    EXPECT_TRUE(GetBounds(object.get(), min, max, &kIdentityFrame));
    EXPECT_EQ(min, CVector3(12, 0, 0));
    EXPECT_EQ(max, CVector3(14, 2, 2));

    // With a frame the corners are extended as they stand.
    min = {-5, 0, 0};
    max = {0, 0, 0};
    EXPECT_TRUE(GetBounds(object.get(), min, max, &kIdentityFrame));
    EXPECT_EQ(min, CVector3(-5, 0, 0));
    EXPECT_EQ(max, CVector3(14, 2, 2));
}

TEST(Bounds, TheFacesetPartOnItsOwn)
{
    auto faces = MakeBoxFaceset({1, 2, 3}, {4, 5, 6});
    CVector3 min, max;
    EXPECT_TRUE(GetFacesetBounds(faces.get(), min, max, nullptr));
    EXPECT_EQ(min, CVector3(1, 2, 3));
    EXPECT_EQ(max, CVector3(4, 5, 6));
    const CFrame shift = Translation({1, 1, 1});
    EXPECT_TRUE(GetFacesetBounds(faces.get(), min, max, &shift));
    EXPECT_EQ(min, CVector3(1, 2, 3));
    EXPECT_EQ(max, CVector3(5, 6, 7));
}

} // namespace
