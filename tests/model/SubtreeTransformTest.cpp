/*
 * Exercises TransformSubtree and CenterObjectAt on small scene trees built in memory. Most tests
 * flatten a tree to a list of points in the coordinates of its top node, call the function,
 * flatten it again and compare the lists index by index with points mapped directly. This works
 * because the walk order depends on the structure of the tree and not on its frames. The "before"
 * lists and frames must therefore be taken ahead of the call, which changes the tree in place.
 */
#include "model/SubtreeTransform.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/Bounds.h"
#include "model/SceneTree.h"
#include "tests/support/SceneBuilders.h"

using namespace vireon::test;

namespace {

void ExpectNear(const CVector3& a, const CVector3& b, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Every outer, hole and mapping point of the face sets below node, in the coordinates of the
// top of node's tree, in walk order.
void CollectPoints(const CSceneNode* node, std::vector<CVector3>& out)
{
    // Face set points are stored in the coordinates of the parent, so the parent's accumulated
    // frame takes them to the top.
    if (node->GetType() == kNodeFaceset) {
        const CFrame f = GetParentTransform(node);
        for (const CFace* face : static_cast<const CFacesetNode*>(node)->GetFaces()) {
            for (const CVector3& v : face->m_outer.m_vertices)
                out.push_back(TransformPoint(v, f));
            for (const CHole* hole : face->m_holes)
                for (const CVector3& v : hole->m_contour.m_vertices)
                    out.push_back(TransformPoint(v, f));
            if (face->m_pMapping)
                for (const TextureMapPoint& m : face->m_pMapping->points)
                    out.push_back(TransformPoint({m.x, m.y, m.z}, f));
        }
    }
    if (node->IsGroup())
        for (const CSceneNode* child : static_cast<const CGroupNode*>(node)->GetChildren())
            CollectPoints(child, out);
}

std::vector<CVector3> PointsOf(const CSceneNode* node)
{
    std::vector<CVector3> out;
    CollectPoints(node, out);
    return out;
}

// top (group) → object (rotated, scaled, moved) → [box face set, part (posit) → [holed and
// mapped face, camera], picture → square]
struct Nested {
    // Owns the whole tree; the raw pointers below point into it and stay valid just as long as it
    // lives. Returning a Nested by value moves the owner but not the nodes.
    std::unique_ptr<CGroupNode> top = std::make_unique<CGroupNode>();
    CPositNode* object = nullptr;
    CPositNode* part = nullptr;
    CPictureNode* picture = nullptr;
    CCameraNode* camera = nullptr;
};

Nested MakeNested()
{
    Nested n;
    // Object and part both have a rotation and an uneven scale. Their product shears, so frames
    // composed in the wrong order give clearly different points.
    n.object = Link(n.top.get(), MakePosit(MakeFrame({1, 2, 3}, {0, 1, 1}, 0.6, {2, 1, 0.5})));
    Link(n.object, MakeBoxFaceset({0, 0, 0}, {1, 2, 3}));
    n.part = Link(n.object, MakePosit(MakeFrame({-1, 0, 2}, {1, 0, 0}, -0.3, {1, 3, 1})));
    auto holed = BuildFaceset({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{{1, 1, 0}, {2, 1, 0}, {2, 2, 0}}});
    // The three mapping points lie on corners of the outline, so they have to travel with the
    // face. The last two numbers of a point are its u and v.
    auto mapping = std::make_unique<TextureMapping>();
    *mapping = {{{0, 0, 0, 0, 0}, {4, 0, 0, 1, 0}, {4, 4, 0, 1, 1}}};
    holed->GetFaces().GetHead()->m_pMapping = std::move(mapping);
    Link(n.part, std::move(holed));
    n.camera = Link(n.part, MakeCamera("Eye", MakeFrame({0, 1, 0}, {0, 1, 0}, 0.2, kUnitScale)));
    n.picture = Link(n.object, MakePicture(MakeFrame({0, 0, 4}, {0, 0, 1}, 0.1, {2, 2, 1})));
    Link(n.picture, MakeSquareFaceset(1));
    return n;
}

// Shift, rotation and uneven scale together, so that dropping or swapping one of these parts
// changes the result.
const CFrame kMove = MakeFrame({4, -1, 2}, {1, 2, 3}, 1.2, {1.5, 0.5, 2});

TEST(TransformSubtree, KeepingAxesGivesTheSameWorldPlacement)
{
    // Two equal trees, one per mode, because a call changes its tree. One "before" list serves
    // both.
    Nested plain = MakeNested();
    Nested kept = MakeNested();
    const std::vector<CVector3> before = PointsOf(plain.top.get());
    const CFrame objectFrame = kept.object->GetTransform();

    TransformSubtree(plain.object, kMove, false);
    TransformSubtree(kept.object, kMove, true);

    // Without keep axes the frame absorbs F and the content is untouched.
    EXPECT_EQ(plain.object->GetTransform(), ComposeFrames(objectFrame, kMove));
    // With it only the origin moves.
    EXPECT_EQ(kept.object->GetTransform().X, objectFrame.X);
    EXPECT_EQ(kept.object->GetTransform().Y, objectFrame.Y);
    EXPECT_EQ(kept.object->GetTransform().Z, objectFrame.Z);
    // With the axes held, the origin still goes where the move takes it. The rest of the move has
    // to be pushed down into the content, which the point comparison below confirms.
    ExpectNear(kept.object->GetTransform().O, TransformPoint(objectFrame.O, kMove));

    const std::vector<CVector3> a = PointsOf(plain.top.get());
    const std::vector<CVector3> b = PointsOf(kept.top.get());
    // The sizes are asserted, not just expected, since the loop indexes all three lists with the
    // same i.
    ASSERT_EQ(a.size(), before.size());
    ASSERT_EQ(b.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // The object hangs directly below a plain group, so the move acts in the same coordinates
        // as the collected points.
        ExpectNear(a[i], TransformPoint(before[i], kMove));
        ExpectNear(b[i], a[i]);
    }
    // The nested posit kept its axes too; the picture took its difference in its frame.
    EXPECT_EQ(kept.part->GetTransform().X, plain.part->GetTransform().X);
}

TEST(TransformSubtree, FacesetVerticesHolesAndMappingPointsMove)
{
    auto faces = BuildFaceset({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0.1, 0.1, 0}, {0.2, 0.1, 0}, {0.1, 0.2, 0}}});
    CFace* face = faces->GetFaces().GetHead();
    face->m_pMapping = std::make_unique<TextureMapping>(TextureMapping{{{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}}});
    TransformSubtree(faces.get(), kMove, false);
    ExpectNear(face->m_outer.m_vertices[1], TransformPoint({1, 0, 0}, kMove));
    ExpectNear(face->m_holes.GetHead()->m_contour.m_vertices[2], TransformPoint({0.1, 0.2, 0}, kMove));
    const TextureMapPoint& m = face->m_pMapping->points[2];
    ExpectNear({m.x, m.y, m.z}, TransformPoint({0, 1, 0}, kMove));
    // Texture coordinates are compared exactly: a move touches x, y and z and leaves u and v
    // alone.
    EXPECT_EQ(m.u, 0.0f);
    EXPECT_EQ(m.v, 1.0f);
}

// A posit hands the move down when axes are kept, but a picture takes it into its own frame either
// way. The square below it must keep its stored corner (1, 1, 0) in both passes.
TEST(TransformSubtree, APicturesFrameIsComposedInBothModes)
{
    for (bool keepAxes : {false, true}) {
        auto picture = MakePicture(MakeFrame({1, 0, 0}, kUnitY, 0.5, {2, 1, 1}));
        CFacesetNode* square = Link(picture.get(), MakeSquareFaceset());
        const CFrame frame = picture->GetTransform();
        TransformSubtree(picture.get(), kMove, keepAxes);
        EXPECT_EQ(picture->GetTransform(), ComposeFrames(frame, kMove));
        EXPECT_EQ(square->GetFaces().GetHead()->m_outer.m_vertices[2], CVector3(1, 1, 0));
    }
}

TEST(TransformSubtree, ACameraComesOutOrthonormal)
{
    // Scaled on every axis and sheared: X leans into Y.
    CFrame shear = MakeFrame({0, 0, 0}, kUnitX, 0.0, {2, 3, 0.5});
    // X becomes (2, 1.5, 0.25) while Y is (0, 3, 0). Their dot product is 4.5, so rescaling the
    // axes alone could not make them perpendicular.
    shear.X = shear.X + CVector3(0, 1.5, 0.25);
    shear.O = {3, 4, 5};
    auto group = std::make_unique<CGroupNode>();
    CCameraNode* camera = Link(group.get(), MakeCamera("Eye", MakeFrame({1, 1, 1}, {1, 1, 0}, 0.4, kUnitScale)));
    // A copy, because the reference taken from GetFrame() after the call shows the changed frame.
    const CFrame before = camera->GetFrame();
    TransformSubtree(group.get(), shear, false);

    const CFrame& f = camera->GetFrame();
    EXPECT_NEAR(Length(f.X), 1, 1e-12);
    EXPECT_NEAR(Length(f.Y), 1, 1e-12);
    EXPECT_NEAR(Length(f.Z), 1, 1e-12);
    EXPECT_NEAR(Dot(f.X, f.Y), 0, 1e-12);
    EXPECT_NEAR(Dot(f.Y, f.Z), 0, 1e-12);
    EXPECT_NEAR(Dot(f.Z, f.X), 0, 1e-12);
    // Rules out a mirrored frame, which would pass the length and dot product checks above.
    ExpectNear(Cross(f.X, f.Y), f.Z);
    // Its position and viewing direction follow the frame.
    ExpectNear(f.O, TransformPoint(before.O, shear));
    // Z keeps the direction the shear gives it, so X and Y have to absorb the correction.
    ExpectNear(f.Z, Normalize(TransformVector(before.Z, shear)));
}

#ifndef NDEBUG
TEST(TransformSubtreeDeathTest, NodesOfTheDocumentAreRefused)
{
    // The threadsafe style runs the death statement in a fresh run of the test binary, not in a
    // bare fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto root = MakeLiveRoot();
    EXPECT_DEATH(TransformSubtree(root.get(), kMove, false), "not recorded");
    auto object = MakePosit();
    object->SetLive(1);
    EXPECT_DEATH(CenterObjectAt(object.get(), {1, 2, 3}), "not recorded");
}
#endif

// ---- CenterObjectAt ----

CVector3 BoundsCentre(const CSceneNode* node)
{
    // An inverted box, so that the first point replaces both corners. The result of GetBounds is
    // not checked because it is false for flat content even when the box is filled.
    CVector3 min = {1e30, 1e30, 1e30}, max = {-1e30, -1e30, -1e30};
    GetBounds(node, min, max, &kIdentityFrame);
    return (min + max) / 2.0;
}

TEST(CenterObjectAt, FoldsTheFrameAndCentresTheContentOnP)
{
    Nested n = MakeNested();
    const std::vector<CVector3> before = PointsOf(n.top.get());
    const CVector3 c = BoundsCentre(n.object);
    // Taken before the call, which folds the object's frame into the content and so changes both
    // factors.
    const CFrame cameraWorld = ComposeFrames(n.camera->GetFrame(), GetParentTransform(n.camera));
    const CVector3 P = {-7, 0.5, 12};

    CenterObjectAt(n.object, P);
    EXPECT_EQ(n.object->GetTransform(), kIdentityFrame);
    const std::vector<CVector3> after = PointsOf(n.top.get());
    ASSERT_EQ(after.size(), before.size());
    // One common shift P - c for all points shows that folding the frame away neither turned nor
    // stretched the content.
    for (size_t i = 0; i < before.size(); ++i)
        ExpectNear(after[i], before[i] + (P - c), 1e-11);
    ExpectNear(BoundsCentre(n.object), P, 1e-11);
    ExpectNear(ComposeFrames(n.camera->GetFrame(), GetParentTransform(n.camera)).O, cameraWorld.O + (P - c), 1e-11);
}

TEST(CenterObjectAt, AFlatObjectIsCentredLikeAnyOther)
{
    // A single square has no thickness: GetBounds answers false, but its bounds are not empty,
    // so its centre lands on P.
    auto top = std::make_unique<CGroupNode>();
    CPositNode* object = Link(top.get(), MakePosit(MakeFrame({3, 0, 0}, kUnitY, 0.5, {2, 2, 2})));
    Link(object, MakeSquareFaceset(0.5));
    CVector3 min, max;
    // Confirms the premise of the test. Code that read this false as "empty" would shift by P
    // instead of P - c and miss the last check.
    ASSERT_FALSE(GetBounds(object, min, max, nullptr));

    const CVector3 P = {1, 2, 3};
    CenterObjectAt(object, P);
    EXPECT_EQ(object->GetTransform(), kIdentityFrame);
    ExpectNear(BoundsCentre(object), P);
}

// Without faces there is no centre to subtract, so the shift is P itself.
TEST(CenterObjectAt, AnObjectWithoutFacesIsMovedByP)
{
    auto top = std::make_unique<CGroupNode>();
    CPositNode* object = Link(top.get(), MakePosit(MakeFrame({3, 0, 0}, kUnitY, 0.5, kUnitScale)));
    CCameraNode* camera = Link(object, MakeCamera("Eye", MakeFrame({0, 1, 0}, kUnitX, 0.3, kUnitScale)));
    const CFrame world = ComposeFrames(camera->GetFrame(), GetParentTransform(camera));
    const CVector3 P = {1, 2, 3};
    CenterObjectAt(object, P);
    EXPECT_EQ(object->GetTransform(), kIdentityFrame);
    // The object's frame is now the identity and its parent is a plain group, so the camera's own
    // frame can be compared with the world frame directly.
    ExpectNear(camera->GetFrame().O, world.O + P);
    ExpectNear(camera->GetFrame().Z, world.Z);
}

} // namespace
