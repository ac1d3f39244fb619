// The projection of scenes built in code: highlight states, the list order, which edges become
// top and side segments, holes, cameras, a turned plan, the up-to-date flags, non-finite points
// and the start frames.

#include "plan/PlanObjCamera.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanProjector.h"
#include "tests/support/SceneBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace vireon::test {
namespace {

// Projects a subtree and keeps the list until the test ends.
class Projection {
public:
    // Projects at once, so List() and Of() can be used as soon as the object exists.
    Projection(CSceneNode* start, CSceneNode* target, const CFrame& orientation = kIdentityFrame)
        : m_projector(start, target, orientation, TRUE)
    {
        m_projector.BuildFromRoot();
    }
    ~Projection()
    {
        // The list's contents go before the list itself. Pointers taken from List() or Of() must
        // not outlive this object, and the tests declare it after the scene so that it is
        // destroyed before the nodes.
        m_projector.m_pList->DeleteAll(nullptr, FALSE);
        m_projector.DeleteList();
    }
    CPlanObjList& List() { return *m_projector.m_pList; }
    CPlanObjPosit* Of(CSceneNode* node)
    {
        // Null when the node has no plan object, and also when the object found is not a
        // CPlanObjPosit. The camera tests therefore call FindChildForNode directly.
        return dynamic_cast<CPlanObjPosit*>(CPlanObjPosit::FindChildForNode(&List(), node));
    }

private:
    CPlanProjector m_projector;
};

CFrame Moved(double x, double y, double z)
{
    CFrame f = kIdentityFrame;
    f.O = {x, y, z};
    return f;
}

TEST(PlanProjectorTest, HighlightStatesFollowTheTargetAndTheLevelsInsideIt)
{
    auto root = MakeRoot();
    CPositNode* room = Link(root.get(), MakePosit(Moved(0, 0, 0)));
    CPositNode* other = Link(root.get(), MakePosit(Moved(20, 0, 0)));
    CGroupNode* group = Link(room, std::make_unique<CGroupNode>());
    CPositNode* table = Link(group, MakePosit(Moved(1, 0, 1)));
    CPositNode* lamp = Link(table, MakePosit(Moved(0, 1, 0)));
    CPositNode* inOther = Link(other, MakePosit());

    Projection p(root.get(), room);
    // State 2 marks the target, 3 an object directly inside it and 4 one nested in that. The
    // target's parent, its sibling and the sibling's contents stay 0.
    const struct {
        CSceneNode* node;
        int state;
    } cases[] = {{root.get(), 0}, {room, 2}, {table, 3}, {lamp, 4}, {other, 0}, {inOther, 0}};
    for (const auto& c : cases) {
        ASSERT_NE(p.Of(c.node), nullptr);
        EXPECT_EQ(p.Of(c.node)->m_nHighlight, c.state);
    }
    // The group adds no level: the table is the room's child and moves with it.
    EXPECT_EQ(p.Of(table)->m_pOwner, p.Of(room));
    // Placements add up along the parents: the room's (0,0,0), the table's (1,0,1) and the lamp's
    // (0,1,0) give (1,1,1).
    EXPECT_EQ(p.Of(lamp)->m_placement.O, (CVector3{1, 1, 1}));

    // Start and target may be the same node; it is then highlighted as a target and still heads
    // the list.
    Projection self(room, room);
    EXPECT_EQ(self.Of(room)->m_nHighlight, 2);
    EXPECT_EQ(self.List().GetChildren().front(), self.Of(room));
}

TEST(PlanProjectorTest, TheListPutsTheStartFirstAndLaterSiblingsBeforeEarlierOnes)
{
    auto root = MakeRoot();
    CPositNode* a = Link(root.get(), MakePosit());
    CPositNode* b = Link(root.get(), MakePosit());
    CPositNode* inA = Link(a, MakePosit());
    Projection p(root.get(), nullptr);
    // The list is flat: inA stands in it directly after its owner a, not only among the children
    // of a. It is copied to a vector so that places can be checked by index.
    std::vector<CPlanObj*> order(p.List().GetChildren().begin(), p.List().GetChildren().end());
    ASSERT_EQ(order.size(), 5u);  // the root's free camera comes last: it was met first
    EXPECT_EQ(order[0], p.Of(root.get()));
    EXPECT_EQ(order[1], p.Of(b));
    EXPECT_EQ(order[2], p.Of(a));
    EXPECT_EQ(order[3], p.Of(inA));
    EXPECT_EQ(order[4]->GetType(), kPlanCamera);
}

TEST(PlanProjectorTest, FacesGiveTopAndSideSegmentsByTheirEdges)
{
    // A face lying flat gives no segments in either view, whichever way it is wound. The line of
    // three points also lies level but has no area, and it is not dropped: its three edges, the
    // closing one included, appear in both views.
    const struct {
        const char* what;
        std::initializer_list<CVector3> outer;
        size_t top;
        size_t side;
    } cases[] = {
        {"floor facing up", {{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}}, 0, 0},
        {"floor facing down", {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}}, 0, 0},
        // Along x: the two horizontal edges give top and side segments, the vertical ones side
        // segments only.
        {"wall across the plan", {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}, 2, 4},
        // Along z, the elevation's view direction: horizontal edges are top segments only.
        {"wall along the view", {{0, 0, 0}, {0, 0, 4}, {0, 3, 4}, {0, 3, 0}}, 2, 2},
        // Edges of 0.002 in x give nothing in either view.
        {"sliver wall", {{0, 0, 0}, {0.002, 0, 0}, {0.002, 3, 0}, {0, 3, 0}}, 0, 2},
        {"degenerate face in a line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 3, 3},
    };
    for (const auto& c : cases) {
        // A fresh scene for each case keeps the segments of one face from adding to the counts of
        // the next.
        auto root = MakeRoot();
        CPositNode* room = Link(root.get(), MakePosit());
        // The faceset has no plan object of its own here; its segments are collected on the room
        // that holds it.
        Link(room, BuildFaceset(c.outer));
        Projection p(root.get(), nullptr);
        EXPECT_EQ(p.Of(room)->m_topOutline.size(), c.top) << c.what;
        EXPECT_EQ(p.Of(room)->m_sideOutline.size(), c.side) << c.what;
    }
}

TEST(PlanProjectorTest, AHoleProjectsItsEdgesToo)
{
    auto root = MakeRoot();
    CPositNode* room = Link(root.get(), MakePosit());
    Link(room, BuildFaceset({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}, {{{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}}}));
    Projection p(root.get(), nullptr);
    // The wall and the hole each bring two horizontal edges to the top view, 2 + 2, and four edges
    // to the side view, 4 + 4.
    EXPECT_EQ(p.Of(room)->m_topOutline.size(), 4u);
    EXPECT_EQ(p.Of(room)->m_sideOutline.size(), 8u);
    // The segments run from the smaller x.
    for (const PlanSegment& s : p.Of(room)->m_sideOutline)
        EXPECT_LE(s.x1, s.x2);
}

TEST(PlanProjectorTest, AFaceWithANonFinitePointYieldsNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf}) {
        auto root = MakeRoot();
        CPositNode* room = Link(root.get(), MakePosit());
        Link(room, BuildFaceset({{0, 0, 0}, {4, 0, 0}, {4, bad, 0}, {0, 3, 0}}));
        // The outer loop is finite here and only a hole point is bad, yet the whole face must be
        // left out, not just the hole.
        Link(room, BuildFaceset({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}, {{{1, 1, 0}, {bad, 1, 0}, {2, 2, 0}}}));
        Projection p(root.get(), nullptr);
        EXPECT_TRUE(p.Of(room)->m_topOutline.empty());
        EXPECT_TRUE(p.Of(room)->m_sideOutline.empty());
        // The size stays zero, so the finite points of a dropped face do not enter it either.
        EXPECT_EQ(p.Of(room)->m_size, (CVector3{0, 0, 0}));
    }
}

TEST(PlanProjectorTest, ACameraInAGroupInsideAnObjectIsThatObjectsChild)
{
    auto root = MakeRoot();
    CPositNode* room = Link(root.get(), MakePosit(Moved(5, 0, 0)));
    CGroupNode* group = Link(room, std::make_unique<CGroupNode>());
    CCameraNode* camera = Link(group, MakeCamera("Door", Moved(1, 2, 3)));
    Projection p(root.get(), nullptr);
    CPlanObj* object = CPlanObjPosit::FindChildForNode(&p.List(), camera);
    ASSERT_NE(object, nullptr);
    auto* cam = dynamic_cast<CPlanObjCamera*>(object);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->m_pOwner, p.Of(room));
    // The camera is also entered among the room's own children, so the link holds in both
    // directions.
    EXPECT_EQ(p.Of(room)->m_children.GetChildren().front(), cam);
    EXPECT_EQ(cam->m_name, "Door");
    // The room's x of 5 and the camera's (1,2,3) give (6,2,3); the group between them adds no
    // offset.
    EXPECT_EQ(cam->m_placement.O, (CVector3{6, 2, 3}));
    CBox3 box = kEmptyBox;
    // A camera reports no extent even when all kinds are asked for.
    EXPECT_FALSE(cam->GetExtents(nullptr, &box, kAllKinds, TRUE));
}

TEST(PlanProjectorTest, ATurnedPlanProjectsIntoTurnedPlanCoordinates)
{
    // At 60 degrees the wall's 4-long bottom edge covers 4 cos 60 = 2 along plan x and about 3.46
    // along plan z.
    const CFrame turned = RotateAboutAxis(kUnitY, std::numbers::pi / 3);
    auto root = MakeRoot();
    CPositNode* room = Link(root.get(), MakePosit());
    Link(room, BuildFaceset({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}));
    Projection p(root.get(), nullptr, turned);
    // Plan coordinates are the scene's points taken through the inverse of the orientation, so the
    // expected ends are computed that way.
    const CVector3 a = InverseTransformPoint({0, 0, 0}, turned);
    const CVector3 b = InverseTransformPoint({4, 0, 0}, turned);
    bool found = false;
    for (const PlanSegment& s : p.Of(room)->m_topOutline) {
        const bool ab = std::fabs(s.x1 - std::min(a.x, b.x)) < 1e-9 && std::fabs(s.x2 - std::max(a.x, b.x)) < 1e-9;
        // Segments run from the smaller x, so y1 must be the plan z of whichever end has it.
        const double z1 = a.x < b.x ? a.z : b.z;
        found = found || (ab && std::fabs(s.y1 - z1) < 1e-9);
    }
    EXPECT_TRUE(found);
    // Guards the check itself: with an unturned frame b.z would be 0 and the search could succeed
    // without proving a turn.
    EXPECT_GT(std::fabs(b.z), 1.0);  // the edge is no longer along plan x
}

TEST(PlanProjectorTest, UpToDateFlagsAreZeroForChangedNodesAndWhatTheyEnclose)
{
    auto root = MakeRoot();
    CPositNode* a = Link(root.get(), MakePosit());
    CPositNode* inA = Link(a, MakePosit());
    CCameraNode* camera = Link(a, MakeCamera("c"));
    CPositNode* b = Link(root.get(), MakePosit());
    // The mark has to be set before projecting, because the flags are read from objects built by
    // the projection. It spreads to what a encloses but not up to the root or across to b.
    MarkChanged(a);
    Projection p(root.get(), nullptr);
    EXPECT_EQ(p.Of(root.get())->m_nUpToDate, 1);
    EXPECT_EQ(p.Of(a)->m_nUpToDate, 0);
    EXPECT_EQ(p.Of(inA)->m_nUpToDate, 0);
    EXPECT_EQ(static_cast<CPlanObjNode*>(CPlanObjPosit::FindChildForNode(&p.List(), camera))->m_nUpToDate, 0);
    EXPECT_EQ(p.Of(b)->m_nUpToDate, 1);
}

TEST(PlanProjectorTest, StartFramesForAnEditingRootAndForAPositionedStart)
{
    // An editing root: a group with no parent holding the edited object.
    CGroupNode editing;
    CPositNode* object = Link(&editing, MakePosit(Moved(3, 0, 0)));
    Link(object, MakeBoxFaceset({0, 0, 0}, {1, 2, 1}));
    {
        Projection p(&editing, object);
        EXPECT_EQ(p.Of(&editing)->m_placement, kIdentityFrame);
        EXPECT_EQ(p.Of(object)->m_nHighlight, 2);
        CBox3 box = kEmptyBox;
        EXPECT_TRUE(p.Of(object)->GetExtents(nullptr, &box, kAllKinds, TRUE));
        // The box is in placed coordinates, so the unit-wide object moved by 3 spans 3 to 4. The
        // size and centre below are in the object's own coordinates: the centre's x is 0.5, not
        // 3.5.
        EXPECT_EQ(box.minX, 3);
        EXPECT_EQ(box.maxX, 4);
        EXPECT_EQ(p.Of(object)->m_size, (CVector3{1, 2, 1}));
        EXPECT_EQ(p.Of(object)->m_centre, (CVector3{0.5, 1, 0.5}));
    }
    // A positioned start inside a moved parent takes its world frame.
    auto root = MakeRoot();
    CPositNode* parent = Link(root.get(), MakePosit(Moved(10, 0, 0)));
    CPositNode* child = Link(parent, MakePosit(Moved(1, 0, 0)));
    Projection p(child, child);
    // The parent lies outside the projected subtree, but its offset still counts: 10 + 1 = 11.
    EXPECT_EQ(p.Of(child)->m_placement.O, (CVector3{11, 0, 0}));
    EXPECT_EQ(p.Of(child)->m_nHighlight, 2);
}

TEST(PlanProjectorTest, OrthonormalizingACameraFrameKeepsItsViewingDirection)
{
    // The axes are stretched, and X and Y are not perpendicular: their dot product is 0.2. Z
    // points opposite to X cross Y, so rebuilding it from that product would turn the camera
    // round; the check for -1 guards against this.
    CFrame f{{1, 2, 3}, {2, 0, 0}, {0.1, 3, 0}, {0, 0, -5}};
    OrthonormalizeCameraFrame(f);
    EXPECT_EQ(f.O, (CVector3{1, 2, 3}));
    EXPECT_NEAR(f.Z.z, -1, 1e-12);
    EXPECT_NEAR(Dot(f.X, f.Y), 0, 1e-12);
    EXPECT_NEAR(Length(f.X), 1, 1e-12);
    EXPECT_NEAR(Length(f.Y), 1, 1e-12);
}

} // namespace
} // namespace vireon::test
