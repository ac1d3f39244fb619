/*
 * Casts rays into small scenes and checks what the picker reports: the node and face hit, the
 * point, distance, normal and frame. A table of cases covers the choice of the nearest front face,
 * and later tests cover the ray's own frame, nested transforms and the contour test used on its
 * own. The remaining tests follow the picker's link to the node it hit, which is registered with
 * that node as a watcher. That registration must be cleared when the node goes, dropped when the
 * picker goes, and kept separately by each copy and each thread.
 */
#include "model/RayPicker.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "model/SceneTree.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/ScopedModelGlobals.h"

using namespace vireon::test;

namespace {

void ExpectNear(const CVector3& a, const CVector3& b, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Names a scene in the case table, so each case builds a fresh one instead of sharing nodes.
enum class EScene { kSquare, kHoled, kTwins, kPictureWall };

// A small scene with its face sets labelled, built directly (not live).
struct CLabelledScene {
    std::unique_ptr<CRootNode> root = MakeRoot();
    // Keys are plain pointers into the tree owned by root and are used for lookup, never followed.
    std::map<const CSceneNode*, std::string> labels;

    template <class T>
    T* Add(CGroupNode* group, std::unique_ptr<T> node, const char* label)
    {
        // The raw pointer is taken from Link because the unique_ptr is empty once the node has
        // been handed to the tree.
        T* p = Link(group, std::move(node));
        labels[p] = label;
        return p;
    }
    std::string LabelOf(const CSceneNode* node) const
    {
        auto it = labels.find(node);
        // No hit gives an empty string, while a hit on a node without a label gives "?", so the
        // two cannot be confused in a failed comparison.
        return node == nullptr ? "" : it == labels.end() ? "?" : it->second;
    }
};

CLabelledScene BuildScene(EScene kind)
{
    CLabelledScene s;
    CGroupNode* root = s.root.get();
    switch (kind) {
    case EScene::kSquare:
        s.Add(root, MakeSquareFaceset(0), "square");
        break;
    case EScene::kHoled:
        // The opening spans 1 to 3 on both axes of a 4 by 4 face, so (2, 2) passes through and
        // (0.5, 3.5) hits the rim. The second face set lies one unit lower, to be found through
        // the hole.
        s.Add(root, BuildFaceset({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}}}),
              "holed");
        s.Add(root, BuildFaceset({{0, 0, -1}, {4, 0, -1}, {4, 4, -1}, {0, 4, -1}}), "behind");
        break;
    case EScene::kTwins: {
        CFacesetNode* first = s.Add(root, MakeSquareFaceset(0), "first");
        // A second, coincident face in the same set makes a tie within one node as well as between
        // two nodes. The list takes over the released face.
        first->GetFaces().AddTail(BuildFace({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}).release());
        s.Add(root, MakeSquareFaceset(0), "second");
        break;
    }
    case EScene::kPictureWall: {
        // The picture comes first in the walk and stands in front of the wall.
        CPictureNode* picture = Link(root, MakePicture());
        CreatePictureGeometry(picture);
        // The hit is reported on the generated face set below the picture, not on the picture
        // itself, so the label goes on that child.
        s.labels[picture->GetChildren().GetHead()] = "picture";
        s.Add(root, MakeSquareFaceset(0), "wall");
        break;
    }
    }
    return s;
}

struct PickCase {
    const char* label;
    EScene scene;
    CVector3 origin, direction;
    bool pictures;
    const char* hit;  // the label of the face set hit, "" for none
    // Read only when a hit is expected, as is the point below; the test returns before using them
    // for a miss.
    int face;
    CVector3 point;
};

class PickCases : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickCases, NearestFrontFaceUnderTheRay)
{
    const PickCase& c = GetParam();
    CLabelledScene s = BuildScene(c.scene);
    CRayPicker picker;
    const bool hit = picker.Pick(s.root.get(), c.origin, c.direction, c.pictures);
    EXPECT_EQ(s.LabelOf(picker.GetHitNode()), c.hit);
    EXPECT_EQ(hit, *c.hit != '\0');
    CVector3 point;
    // The getter must agree with the return value of Pick, so a miss cannot leave an old point
    // readable.
    EXPECT_EQ(picker.GetHitPoint(point), hit);
    if (!hit)
        return;
    EXPECT_EQ(picker.GetHitFace(), c.face);
    ExpectNear(point, c.point);
    // The distance is in scene units whatever the length of the direction: with (0, 0, -7) from z
    // = 5 it is 5, not 5/7.
    EXPECT_NEAR(picker.GetHitDistance(), Length(c.point - c.origin), 1e-12);
    CVector3 normal;
    ASSERT_TRUE(picker.GetHitNormal(normal));
    // Every face hit in the table looks along +z, so one expected normal serves each case.
    ExpectNear(normal, {0, 0, 1});
}

// In the slanted case the ray travels 3 along both x and z, from (3.5, 0.5, 3) to (0.5, 0.5, 0), a
// distance of about 4.24. The two picture cases use the same ray: with pictures off it carries on
// to the wall at z = 0, with them on it stops at z = 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickCases,
    ::testing::Values(
        PickCase{"FrontFace", EScene::kSquare, {0.5, 0.5, 5}, {0, 0, -1}, false, "square", 0, {0.5, 0.5, 0}},
        PickCase{"UnnormalisedDirection", EScene::kSquare, {0.25, 0.5, 5}, {0, 0, -7}, false, "square", 0, {0.25, 0.5, 0}},
        PickCase{"SlantedRay", EScene::kSquare, {3.5, 0.5, 3}, {-1, 0, -1}, false, "square", 0, {0.5, 0.5, 0}},
        PickCase{"BackFace", EScene::kSquare, {0.5, 0.5, -5}, {0, 0, 1}, false, "", 0, {}},
        PickCase{"BehindTheOrigin", EScene::kSquare, {0.5, 0.5, 5}, {0, 0, 1}, false, "", 0, {}},
        PickCase{"OutsideTheContour", EScene::kSquare, {1.5, 0.5, 5}, {0, 0, -1}, false, "", 0, {}},
        PickCase{"ZeroDirection", EScene::kSquare, {0.5, 0.5, 5}, {0, 0, 0}, false, "", 0, {}},
        PickCase{"ThroughTheHoleToTheFaceBehind", EScene::kHoled, {2, 2, 5}, {0, 0, -1}, false, "behind", 0, {2, 2, -1}},
        PickCase{"BesideTheHole", EScene::kHoled, {0.5, 3.5, 5}, {0, 0, -1}, false, "holed", 0, {0.5, 3.5, 0}},
        PickCase{"CoplanarTieKeepsTheFirstMet", EScene::kTwins, {0.5, 0.5, 5}, {0, 0, -1}, false, "first", 0, {0.5, 0.5, 0}},
        PickCase{"PicturesPassedThrough", EScene::kPictureWall, {0.5, 0.5, 5}, {0, 0, -1}, false, "wall", 0, {0.5, 0.5, 0}},
        PickCase{"PicturesPicked", EScene::kPictureWall, {0.5, 0.5, 5}, {0, 0, -1}, true, "picture", 0, {0.5, 0.5, 1}}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.label); });

TEST(RayPicker, TheRayFramesXAxisChoices)
{
    CRayPicker picker;
    // The ray's frame is set up even with no tree to search, which lets it be checked alone. Z
    // points back against the direction, so looking down -z gives the unit axes.
    picker.Pick(nullptr, {1, 2, 3}, {0, 0, -1}, false);
    EXPECT_EQ(picker.GetRayFrame().O, CVector3(1, 2, 3));
    EXPECT_EQ(picker.GetRayFrame().X, CVector3(1, 0, 0));
    EXPECT_EQ(picker.GetRayFrame().Y, CVector3(0, 1, 0));
    EXPECT_EQ(picker.GetRayFrame().Z, CVector3(0, 0, 1));

    // Straight along y the first choice vanishes: X = (-Z.y, Z.x, 0).
    picker.Pick(nullptr, {0, 0, 0}, {0, 3, 0}, false);
    EXPECT_EQ(picker.GetRayFrame().X, CVector3(1, 0, 0));
    EXPECT_EQ(picker.GetRayFrame().Z, CVector3(0, -1, 0));
    ExpectNear(picker.GetRayFrame().Y, CVector3(0, 0, 1));

    // Looking the other way along y turns Z over to (0, 1, 0), and X changes sign with it.
    picker.Pick(nullptr, {0, 0, 0}, {0, -1, 0}, false);
    EXPECT_EQ(picker.GetRayFrame().X, CVector3(-1, 0, 0));

    // Otherwise X = (Z.z, 0, -Z.x), normalised; the frame is right-handed.
    picker.Pick(nullptr, {0, 0, 0}, {1, 0.5, 0}, false);
    const CFrame& f = picker.GetRayFrame();
    ExpectNear(f.X, CVector3(0, 0, 1));
    // Y is not given by a formula above, so it is checked through the cross product and its
    // length.
    ExpectNear(Cross(f.X, f.Y), f.Z);
    EXPECT_NEAR(Length(f.Y), 1, 1e-12);
}

TEST(RayPicker, HitPointNormalAndFrameThroughNestedPositsAndAPicture)
{
    auto root = MakeRoot();
    // Each level adds its own turn and offset, and some stretch the axes unevenly, so the combined
    // transform is not a plain rotation.
    CPositNode* room = Link(root.get(), MakePosit(MakeFrame({10, 0, -4}, {0, 1, 0}, 0.8, kUnitScale)));
    CPositNode* object = Link(room, MakePosit(MakeFrame({1, 2, 0}, {1, 0, 1}, -0.4, {2, 0.5, 3})));
    CPictureNode* picture = Link(object, MakePicture(MakeFrame({0, 1, 1}, {0, 0, 1}, 0.3, {1.5, 1, 1})));
    CreatePictureGeometry(picture);
    auto* faces = static_cast<CFacesetNode*>(picture->GetChildren().GetHead());
    // A second face set in front of nothing, to be passed over.
    Link(room, MakeBoxFaceset({50, 50, 50}, {51, 51, 51}));

    // The exact frame the picker is expected to report for the hit, accumulated from the nodes
    // above the face set.
    const CFrame W = GetParentTransform(faces);
    const CVector3 centre = TransformPoint({0.5, 0.25, 1}, W);
    // Taken from the transformed x and y directions because, after uneven stretching, the
    // transformed z axis need not be perpendicular to the face.
    const CVector3 normal = Normalize(Cross(TransformVector(kUnitX, W), TransformVector(kUnitY, W)));
    // Starts three units in front of the face and shoots straight back at it, so the expected
    // distance is 3.
    const CVector3 origin = centre + normal * 3.0;

    CRayPicker picker;
    ASSERT_TRUE(picker.Pick(root.get(), origin, -normal, true));
    EXPECT_EQ(picker.GetHitNode(), faces);
    EXPECT_EQ(picker.GetHitFace(), 0);
    CVector3 point, n;
    ASSERT_TRUE(picker.GetHitPoint(point));
    ASSERT_TRUE(picker.GetHitNormal(n));
    ExpectNear(point, centre, 1e-11);
    ExpectNear(n, normal, 1e-11);
    EXPECT_NEAR(picker.GetHitDistance(), 3.0, 1e-11);
    CFrame frame;
    ASSERT_TRUE(picker.GetHitFrame(frame));
    EXPECT_EQ(frame, W);

    // Without pictures the same ray finds nothing.
    EXPECT_FALSE(picker.Pick(root.get(), origin, -normal, false));
    // On a miss the two getters differ: this one resets its output to the identity, while
    // GetHitNormal leaves the caller's value alone.
    EXPECT_FALSE(picker.GetHitFrame(frame));
    EXPECT_EQ(frame, kIdentityFrame);
    CVector3 untouched{7, 7, 7};
    EXPECT_FALSE(picker.GetHitNormal(untouched));
    EXPECT_EQ(untouched, CVector3(7, 7, 7));
}

TEST(RayPicker, ADeletedHitFacesetLeavesNoHit)
{
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    CFacesetNode* square = AddChild(root.get(), MakeSquareFaceset());
    CRayPicker picker;
    ASSERT_TRUE(picker.Pick(root.get(), {0.5, 0.5, 1}, {0, 0, -1}, false));
    // One registration for the hit, which is what lets the node clear the picker's pointer when it
    // is deleted.
    EXPECT_EQ(square->GetWatcherCount(), 1u);

    // An undoable removal hands the face set to the undo action, so it still exists until the
    // history is cleared.
    RemoveChild(root.get(), square, true);
    globals.Undo().Clear();  // the removal's action deletes the face set
    // The picker has not been called since the hit; its pointer was cleared from the node's side,
    // and the other results must then refuse too.
    EXPECT_EQ(picker.GetHitNode(), nullptr);
    CVector3 point;
    EXPECT_FALSE(picker.GetHitPoint(point));
}

TEST(RayPicker, ADestroyedPickerLeavesNoRegistrationBehind)
{
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    CFacesetNode* square = AddChild(root.get(), MakeSquareFaceset());
    {
        // As the collision test does: a picker on the stack.
        CRayPicker probe;
        ASSERT_TRUE(probe.Pick(root.get(), {0.5, 0.5, 1}, {0, 0, -1}, true));
        EXPECT_EQ(square->GetWatcherCount(), 1u);
    }
    // The inner scope has ended, and the picker's destructor must have taken its registration with
    // it.
    EXPECT_EQ(square->GetWatcherCount(), 0u);
    // Removing and dropping the face set writes to no dead picker (AddressSanitizer).
    RemoveChild(root.get(), square, true);
    globals.Undo().Clear();
}

TEST(RayPicker, ACopyOrAMoveRegistersItsOwnPointer)
{
    auto root = MakeRoot();
    CFacesetNode* square = Link(root.get(), MakeSquareFaceset());
    auto picker = std::make_unique<CRayPicker>();
    ASSERT_TRUE(picker->Pick(root.get(), {0.5, 0.5, 1}, {0, 0, -1}, false));

    CRayPicker copy(*picker);
    EXPECT_EQ(copy.GetHitNode(), square);
    EXPECT_EQ(square->GetWatcherCount(), 2u);
    // The count rises to 3, so moving leaves the source registered as well and acts here like a
    // copy.
    CRayPicker moved(std::move(*picker));
    EXPECT_EQ(moved.GetHitNode(), square);
    EXPECT_EQ(square->GetWatcherCount(), 3u);
    CRayPicker assigned;
    assigned = copy;
    // Assignment must register the target's own pointer too, giving four: the source, the copy,
    // the moved one and this one.
    EXPECT_EQ(square->GetWatcherCount(), 4u);

    // Destroying the original removes its own registration and must not disturb the results held
    // by the copy, read just below.
    picker.reset();
    EXPECT_EQ(square->GetWatcherCount(), 3u);
    CVector3 point;
    ASSERT_TRUE(copy.GetHitPoint(point));
    ExpectNear(point, {0.5, 0.5, 0});

    // A new pick of the copy replaces only the copy's registration.
    EXPECT_FALSE(copy.Pick(root.get(), {5, 5, 1}, {0, 0, -1}, false));
    EXPECT_EQ(square->GetWatcherCount(), 2u);
    // Detaching reaches each picker still registered, so both remaining pointers become null.
    square->Detach();
    EXPECT_EQ(moved.GetHitNode(), nullptr);
    EXPECT_EQ(assigned.GetHitNode(), nullptr);
}

TEST(RayPicker, PickersOnSeveralThreadsEachKeepTheirOwnHit)
{
    // Render threads pick the same tree while it stands still; each registers through the
    // watcher lock and reads its own results.
    auto root = MakeRoot();
    CFacesetNode* left = Link(root.get(), MakeSquareFaceset());
    auto right = BuildFaceset({{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}});
    CFacesetNode* rightNode = Link(root.get(), std::move(right));
    // One counter per thread. Distinct ints may be written at the same time without a lock, and
    // they are read after the joins.
    std::vector<int> good(4, 0);
    std::vector<std::thread> threads;
    // Even threads aim at the left square and odd ones at the right, so a hit shared between
    // pickers would show as the wrong node. The thread number is captured by value because the
    // loop variable keeps changing.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            CRayPicker picker;
            CFacesetNode* want = (t % 2) ? rightNode : left;
            const CVector3 origin = (t % 2) ? CVector3(2.5, 0.5, 1) : CVector3(0.5, 0.5, 1);
            for (int i = 0; i < 200; ++i)
                if (picker.Pick(root.get(), origin, {0, 0, -1}, false) && picker.GetHitNode() == want)
                    ++good[t];
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(good, std::vector<int>(4, 200));
    // The pickers are gone by now. A lost update among the many registrations and removals would
    // leave a count other than zero.
    EXPECT_EQ(left->GetWatcherCount(), 0u);
    EXPECT_EQ(rightNode->GetWatcherCount(), 0u);
}

TEST(PointInFace, CountsCrossingsOfThePositiveXHalfAxis)
{
    CContour square;
    const CVector3 v[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    square.SetVertices(4, v, false);
    // From the centre the half-axis crosses the contour once, at x = 1, and an odd count means
    // inside.
    EXPECT_TRUE(PointInFace(square, kIdentityFrame));
    CFrame shifted = kIdentityFrame;
    shifted.O = {2, 0, 0};
    // The frame's origin is at x = 2, beyond the square, so its half-axis meets no edge and the
    // count is zero.
    EXPECT_FALSE(PointInFace(square, shifted));
    square.SetVertices(4, v, true);  // either winding
    EXPECT_TRUE(PointInFace(square, kIdentityFrame));
    CContour line;
    // Two vertices enclose no area, so no point may be reported as inside.
    line.SetVertices(2, v, false);
    EXPECT_FALSE(PointInFace(line, kIdentityFrame));
}

} // namespace
