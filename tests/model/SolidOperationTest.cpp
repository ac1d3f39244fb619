/*
 * Exercises the solid operation stage by stage with a cube as the tool: plane tests and sections,
 * classification of contours, collection of target faces, the reset after a run, and the merging
 * of face sets. TestPlane leaves signed vertex distances in the mesh and ComputeSection works from
 * them, so the section tests call the two in that order. Tests that look at links keep a
 * CSolidOpRun alive over a CSolidOpState, because the links go away with the run. Polygons are
 * judged by signed area, turning direction and cyclic equality, so no check depends on the vertex
 * a section starts with.
 */
#include "model/SolidOperation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/ModelStrings.h"
#include "model/SceneTree.h"
#include "model/ShapeMesh.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SceneDump.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/SolidOracle.h"

using namespace vireon::test;

namespace {

// The corner of the cube sits at the given origin, not its centre: BuildCube(4) spans 0 to 4 on
// each axis, and the planes and contours in the tests count on that.
std::unique_ptr<CShapeMesh> BuildCube(double size, const CVector3& at = CVector3(0, 0, 0))
{
    CFrame frame = kIdentityFrame;
    frame.O = at;
    auto mesh = std::make_unique<CShapeMesh>();
    EXPECT_TRUE(mesh->Build(CShapeDescription::GetCube()->m_parts[0], CVector3(size, size, size), frame));
    return mesh;
}

// ComputeSection gets no constant, so the plane's position reaches it through the distances
// TestPlane has just stored. The first count points are copied out, which keeps a returned polygon
// unchanged when the same mesh is cut again.
std::vector<CVector3> Section(CShapeMesh& mesh, const CVector3& normal, double constant)
{
    EXPECT_TRUE(mesh.TestPlane(normal, constant));
    const int count = mesh.ComputeSection(normal);
    return std::vector<CVector3>(mesh.GetSectionPoints().begin(), mesh.GetSectionPoints().begin() + count);
}

// The polygon's vector area along n: positive when it turns counter-clockwise about n.
double TurnAbout(const std::vector<CVector3>& polygon, const CVector3& n)
{
    // The cross products of neighbouring points add up to twice the vector area, wherever the
    // origin lies, because the polygon is closed. A 4 x 4 square sums to length 32 and gives 16.
    // An empty polygon skips the loop, so the modulo by zero is not reached, and yields 0.
    CVector3 sum(0, 0, 0);
    for (size_t i = 0; i < polygon.size(); ++i)
        sum += Cross(polygon[i], polygon[(i + 1) % polygon.size()]);
    return Dot(sum, n) / 2;
}

// Every turn of the polygon goes the same way about n (a convex polygon in order).
bool TurnsOneWay(const std::vector<CVector3>& p, const CVector3& n)
{
    // Turns within 1e-9 of zero count for neither side, so collinear points are tolerated.
    // Polygons with fewer than three points pass as well, which is why callers assert the size
    // first.
    int positive = 0, negative = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const CVector3 e1 = p[(i + 1) % p.size()] - p[i];
        const CVector3 e2 = p[(i + 2) % p.size()] - p[(i + 1) % p.size()];
        const double s = Dot(Cross(e1, e2), n);
        positive += s > 1e-9;
        negative += s < -1e-9;
    }
    return positive == 0 || negative == 0;
}

// The polygon equals the expected points as a cyclic sequence.
::testing::AssertionResult SameCycle(const std::vector<CVector3>& actual, const std::vector<CVector3>& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " points, expected " << expected.size();
    // Tries each rotation of the actual points: A, B, C matches an expected B, C, A at shift 1.
    // Direction still matters, so a reversed polygon fails. Two empty lists fail too, since no
    // shift is tried.
    for (size_t shift = 0; shift < actual.size(); ++shift) {
        bool same = true;
        for (size_t i = 0; i < actual.size() && same; ++i)
            same = Length(actual[(i + shift) % actual.size()] - expected[i]) < 1e-9;
        if (same)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "not the expected cycle";
}

} // namespace

TEST(SolidOperationTest, SectionThroughTheMiddleIsCounterClockwise)
{
    auto mesh = BuildCube(4);
    const CVector3 n(0, 1, 0);
    // The plane y = 2 crosses the four vertical edges, giving a 4 x 4 square of area 16, positive
    // about +y. Vertex 0 lies at y = 0, so its stored distance is 0 - 2 = -2.
    const std::vector<CVector3> p = Section(*mesh, n, 2);
    ASSERT_EQ(p.size(), 4u);
    for (const CVector3& v : p)
        EXPECT_DOUBLE_EQ(v.y, 2);
    EXPECT_NEAR(TurnAbout(p, n), 16, 1e-9);
    EXPECT_TRUE(TurnsOneWay(p, n));
    // The distances of the last plane tested stay in the mesh's scratch.
    EXPECT_DOUBLE_EQ(mesh->GetVertexDistances()[0], -2);
}

TEST(SolidOperationTest, PlaneOnTheTopFaceGivesTheOrderedOnPlaneSection)
{
    auto mesh = BuildCube(4);
    const CVector3 n(0, 1, 0);
    // At y = 4 no edge is crossed; the section consists of the four top vertices lying on the
    // plane and has to be put in order. The direction is left open here, hence the absolute value
    // of the area below.
    const std::vector<CVector3> p = Section(*mesh, n, 4);
    ASSERT_EQ(p.size(), 4u);
    for (const CVector3& v : p)
        EXPECT_DOUBLE_EQ(v.y, 4);
    EXPECT_TRUE(TurnsOneWay(p, n));
    EXPECT_NEAR(std::fabs(TurnAbout(p, n)), 16, 1e-9);

    // A diagonal plane through two vertical edges: four vertices on it, ordered.
    const CVector3 d = Normalize(CVector3(1, 0, 1));
    // The constant is the distance of edge x = 4, z = 0 along d, 4 / sqrt(2). The opposite edge x
    // = 0, z = 4 has the same distance, so the section is a rectangle 4 high and 4 * sqrt(2) wide.
    const std::vector<CVector3> q = Section(*mesh, d, Dot(d, CVector3(4, 0, 0)));
    ASSERT_EQ(q.size(), 4u);
    EXPECT_TRUE(TurnsOneWay(q, d));
    EXPECT_NEAR(std::fabs(TurnAbout(q, d)), 4 * 4 * std::sqrt(2.0), 1e-9);
}

TEST(SolidOperationTest, TiltedPlaneThroughOneVertex)
{
    // 3x + y + z = 12 meets the cube at vertex (4, 0, 0) and crosses three edges along x.
    auto mesh = BuildCube(4);
    const CVector3 n = Normalize(CVector3(3, 1, 1));
    // The normal was divided by sqrt(11), so the constant 12 must be divided by the same length to
    // describe the same plane.
    const std::vector<CVector3> p = Section(*mesh, n, 12 / Length(CVector3(3, 1, 1)));
    ASSERT_EQ(p.size(), 4u);
    EXPECT_GT(TurnAbout(p, n), 0);
    // Each point solves 3x = 12 - y - z at a corner of the y, z square: y = 4, z = 0 gives 8/3,
    // and y = z = 4 gives 4/3.
    const std::vector<CVector3> expected = {{4, 0, 0}, {8.0 / 3, 4, 0}, {4.0 / 3, 4, 4}, {8.0 / 3, 0, 4}};
    std::vector<CVector3> ccw = expected;
    // SameCycle is sensitive to direction, so the expected list is turned round if it does not
    // already run counter-clockwise about n.
    if (TurnAbout(ccw, n) < 0)
        std::reverse(ccw.begin(), ccw.end());
    EXPECT_TRUE(SameCycle(p, ccw));
}

TEST(SolidOperationTest, PlaneMissingOrTouchingFromOneSide)
{
    // Vertices fall below, on or above the plane. The test is false when a single class holds them
    // all, even the class on the plane, and true as soon as two classes occur, so a plane through
    // a face counts as met.
    auto mesh = BuildCube(4);
    EXPECT_FALSE(mesh->TestPlane(CVector3(0, 1, 0), 10));   // all below
    EXPECT_FALSE(mesh->TestPlane(CVector3(0, 1, 0), -10));  // all above
    EXPECT_FALSE(mesh->TestPlane(CVector3(0, 0, 0), 0));    // a degenerate plane: all on
    EXPECT_TRUE(mesh->TestPlane(CVector3(0, 1, 0), 0));     // on and above
}

TEST(SolidOperationTest, SectionWalkThatCannotCloseRaisesTheError)
{
    // Corrupted edge tables: the walk either finds no next edge, or cycles between two edges
    // without meeting its start edge. Both end in the operation's error, within the edge count.
    for (bool cycle : {false, true}) {
        SCOPED_TRACE(cycle);
        auto mesh = BuildCube(4);
        std::vector<MeshEdge>& edges = mesh->GetEdges();
        // This must come before the edges are sorted out: the distances it stores decide which
        // edges cross, and ComputeSection reads the same ones at the end. The edge tables are
        // altered afterwards, while the vertices stay as they were.
        ASSERT_TRUE(mesh->TestPlane(CVector3(0, 1, 0), 2));
        std::vector<size_t> crossing;
        for (size_t e = 0; e < edges.size(); ++e)
            if ((mesh->GetVertexDistances()[edges[e].v0] > 0) != (mesh->GetVertexDistances()[edges[e].v1] > 0))
                crossing.push_back(e);
        ASSERT_EQ(crossing.size(), 4u);
        const MeshEdge& start = edges[crossing[0]];
        // current is the face through which the walk is taken to leave the first crossing edge,
        // chosen by the side on which v0 lies.
        const int current = mesh->GetVertexDistances()[start.v0] > 0 ? start.face0 : start.face1;
        // Finds the lowest face number that is not next to the start edge: with faces 0 and 1
        // there, z becomes 2. An edge carrying z on both sides therefore cannot lead back to the
        // start.
        int z = 0;
        while (z == start.face0 || z == start.face1)
            ++z;
        if (cycle) {
            // Edge 3 leads from current into z, where edges 1 and 2 have z on both sides. The walk
            // can pass between those two for ever, so it has to be stopped by a bound on its
            // steps.
            edges[crossing[1]].face0 = edges[crossing[1]].face1 = z;
            edges[crossing[2]].face0 = edges[crossing[2]].face1 = z;
            edges[crossing[3]].face0 = current;
            edges[crossing[3]].face1 = z;
        } else {
            // The other three crossing edges now touch neither face of the start edge, so the
            // first step already finds no continuation.
            for (size_t k = 1; k < 4; ++k)
                edges[crossing[k]].face0 = edges[crossing[k]].face1 = z;
        }
        EXPECT_THROW(mesh->ComputeSection(CVector3(0, 1, 0)), CSolidOpError);
    }
}

TEST(SolidOperationTest, ClassificationAgainstTheTool)
{
    auto mesh = BuildCube(4);
    // Expected values are -1 for inside, 1 for outside and 0 for crossing. The two contours on x =
    // 4 are the same and differ in the sign of the tolerance: a positive one keeps a contour on
    // the face inside, a negative one puts it outside. In the last case the corners lie beyond x =
    // 4, y = 4 and z = 4 in turn, so no single plane has the whole contour outside and the answer
    // is 0.
    const struct {
        const char* name;
        std::vector<CVector3> contour;
        double tolerance;
        int expected;
    } cases[] = {
        {"inside", {{1, 1, 1}, {3, 1, 1}, {3, 3, 1}}, 5e-6, -1},
        {"beyond the box", {{10, 1, 1}, {13, 1, 1}, {13, 3, 1}}, 5e-6, 1},
        {"in front of one plane, inside the box", {{4, 1, 1}, {4, 3, 1}, {4, 3, 3}}, 5e-6, -1},
        {"on a tool face, collecting", {{4, 1, 1}, {4, 3, 1}, {4, 3, 3}}, -5e-6, 1},
        {"crossing", {{2, 2, 2}, {6, 2, 2}, {6, 3, 2}}, 5e-6, 0},
        {"each corner beyond another plane", {{6, 2, 2}, {2, 6, 2}, {2, 2, 6}}, 5e-6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CContour contour;
        contour.m_vertices = c.contour;
        EXPECT_EQ(mesh->ClassifyContour(contour, c.tolerance), c.expected);
    }
}

TEST(SolidOperationTest, LinksCarryPlaneHoleAndOwner)
{
    // A large floor face crossed by the cube, and a wall face the cube only touches at a
    // corner line; one face inside the tool is removed by the walk.
    CScopedModelGlobals globals;
    auto root = MakeRoot();
    // Wound so that its normal is +y: the edge along +z crossed with the edge along +x. That is
    // what the normal.y of 1 and the constant of 2 in the link rest on.
    CFacesetNode* floor = Link(root.get(), BuildFaceset({{-10, 2, -10}, {-10, 2, 10}, {10, 2, 10}, {10, 2, -10}}));
    // This pointer is not read after the walk, which removes the face set. The removal shows in
    // the child count instead: the camera and three face sets make 4 before and 3 after.
    CFacesetNode* inner = Link(root.get(), BuildFaceset({{1, 1, 1}, {3, 1, 1}, {3, 3, 1}}));
    CFacesetNode* slanted = Link(root.get(), BuildFaceset({{-1, -1, 2}, {6, -1, 2}, {6, 6, 5}}));
    (void)inner;

    auto mesh = BuildCube(4);
    CSolidOpState state;
    {
        // The run ties the state to the mesh for its lifetime. CollectTargetFaces is given the
        // root alone, yet its links arrive in state. The inner block ends the run early so that
        // the cleared links can be checked.
        CSolidOpRun run(*mesh, state);
        mesh->CollectTargetFaces(root.get());
        ASSERT_EQ(state.GetLinkCount(), 2);
        // Newest first: the slanted face, then the floor.
        const TargetFaceLink* first = state.GetLinks();
        // Both pointers lead into the list that the end of the run empties, so they may be used
        // just within this block.
        const TargetFaceLink* second = first->pNext;
        EXPECT_EQ(first->pOwner, slanted);
        EXPECT_EQ(first->pFace, slanted->GetFaces().GetHead());
        EXPECT_EQ(second->pOwner, floor);
        EXPECT_EQ(second->pFace, floor->GetFaces().GetHead());
        EXPECT_NEAR(second->normal.y, 1, 1e-12);
        EXPECT_NEAR(second->constant, 2, 1e-12);
        ASSERT_TRUE(second->pHole);
        const std::vector<CVector3>& hole = second->pHole->m_contour.m_vertices;
        ASSERT_EQ(hole.size(), 4u);
        EXPECT_GT(TurnAbout(hole, second->normal), 0);  // the face's own winding
        EXPECT_EQ(second->pHole->m_contour.m_live, 0);
        for (const CVector3& v : hole)
            EXPECT_DOUBLE_EQ(v.y, 2);
        EXPECT_EQ(first->touched, 0);
        ASSERT_TRUE(first->pHole);
        EXPECT_GT(TurnAbout(first->pHole->m_contour.m_vertices, first->normal), 0);
    }
    // The face inside the tool went with its face set; the links are gone with the run.
    EXPECT_EQ(root->GetChildren().GetCount(), 3);  // free camera, floor, slanted
    EXPECT_EQ(state.GetLinks(), nullptr);
}

TEST(SolidOperationTest, RunResetsTheMeshOnEveryExit)
{
    CScopedModelGlobals globals;
    auto mesh = BuildCube(4);
    ASSERT_EQ(mesh->SpreadTexture("brick", nullptr, nullptr, nullptr), 1);
    // The handle is kept here because the mesh's own is null after the run, and the cache still
    // has to be asked whether it was released.
    TextureHandle texture = mesh->GetTexture();
    // Serves as a non-null address to put into the edges; it belongs to no scene.
    CFacesetNode marker;
    for (MeshEdge& edge : mesh->GetEdges()) {
        edge.state = MeshEdgeState::kConflict;
        edge.pResult = &marker;
    }
    for (MeshFace& face : mesh->GetFaces())
        face.done = 1;
    // A crossed floor makes the run fail in this build.
    auto root = MakeRoot();
    Link(root.get(), BuildFaceset({{-10, 2, -10}, {-10, 2, 10}, {10, 2, 10}, {10, 2, -10}}));
    // The return value 0 marks the failed run, so the checks that follow cover the reset on the
    // error path: edge state, result pointers, face flags, textures and the mesh's link to its
    // state.
    EXPECT_EQ(mesh->ClipSceneBySolid(root.get(), 0), 0);
    for (const MeshEdge& edge : mesh->GetEdges()) {
        EXPECT_EQ(edge.state, 0);
        EXPECT_EQ(edge.pResult, nullptr);
    }
    for (const MeshFace& face : mesh->GetFaces()) {
        EXPECT_EQ(face.done, 0);
        EXPECT_EQ(face.texture, nullptr);
    }
    EXPECT_EQ(mesh->GetTexture(), nullptr);
    EXPECT_TRUE(globals.Cache().IsReleased(texture));
    EXPECT_EQ(mesh->GetState(), nullptr);
}

// ---- merging face sets ----

namespace {

// The root owns the tree; the four raw pointers merely refer into it. Returning the struct by
// value moves the root pointer and leaves the nodes in place, so they stay valid.
struct MergeScene {
    std::unique_ptr<CRootNode> root;
    CGroupNode* groupA = nullptr;
    CGroupNode* groupB = nullptr;
    CFacesetNode* a = nullptr;
    CFacesetNode* b = nullptr;
};

// where: 0 both in groups of their own, 1 a directly under the root, 2 b directly under it.
MergeScene BuildMergeScene(int where)
{
    // The boxes span 0 to 1 and 5 to 6 along x and do not touch, so a merge just pools their
    // faces: 6 + 6 = 12, still closed.
    MergeScene s;
    s.root = MakeRoot();
    s.groupA = Link(s.root.get(), std::make_unique<CGroupNode>());
    s.groupB = Link(s.root.get(), std::make_unique<CGroupNode>());
    s.a = Link(where == 1 ? static_cast<CGroupNode*>(s.root.get()) : s.groupA,
               MakeBoxFaceset(CVector3(0, 0, 0), CVector3(1, 1, 1)));
    s.b = Link(where == 2 ? static_cast<CGroupNode*>(s.root.get()) : s.groupB,
               MakeBoxFaceset(CVector3(5, 0, 0), CVector3(6, 1, 1)));
    s.root->SetLive(1);
    return s;
}

} // namespace

TEST(SolidOperationTest, MergeAtTheLowestCommonAncestor)
{
    for (int where : {0, 1, 2}) {
        SCOPED_TRACE(where);
        CScopedModelGlobals globals;
        MergeScene s = BuildMergeScene(where);
        const CSceneSnapshot before = TakeSnapshot(*s.root);

        auto mesh = BuildCube(4);
        CSolidOpState state;
        CFacesetNode* survivor = nullptr;
        {
            CSolidOpRun run(*mesh, state);
            // Plants a reference to one of the two face sets in each place the test covers: edges,
            // links, intervals and loops. Whichever set is given up, the merge has to redirect
            // these to the survivor, or they would keep naming a node that has left the tree.
            mesh->GetEdges()[0].pResult = s.a;
            mesh->GetEdges()[1].pResult = s.b;
            auto link = std::make_unique<TargetFaceLink>();
            link->pOwner = s.b;
            state.PushLink(std::move(link));
            state.intervals.push_back(CutInterval{});
            state.intervals.back().pOwner = s.a;
            state.loops.push_back(CutLoop{});
            state.loops.back().pOwner = s.b;

            // The group makes the whole merge one undo step, so the single Undo below has to bring
            // back the exact earlier scene.
            globals.Undo().BeginGroup(kStringAddingShape);
            survivor = MergeFacesets(*mesh, s.a, s.b, true);
            globals.Undo().EndGroup();

            EXPECT_EQ(mesh->GetEdges()[0].pResult, survivor);
            EXPECT_EQ(mesh->GetEdges()[1].pResult, survivor);
            EXPECT_EQ(state.GetLinks()->pOwner, survivor);
            EXPECT_EQ(state.intervals[0].pOwner, survivor);
            EXPECT_EQ(state.loops[0].pOwner, survivor);
        }
        ASSERT_NE(survivor, nullptr);
        EXPECT_EQ(survivor->GetFaces().GetCount(), 12);
        EXPECT_TRUE(IsClosedSolid(*survivor));
        // The root is the lowest common ancestor in all three layouts. With both sets in groups
        // the survivor ends directly under the root; a set that is already there survives and
        // takes in the other's faces.
        switch (where) {
        case 0:
            EXPECT_EQ(survivor->GetParent(), s.root.get());
            EXPECT_TRUE(s.groupA->GetChildren().IsEmpty());
            EXPECT_TRUE(s.groupB->GetChildren().IsEmpty());
            break;
        case 1:
            EXPECT_EQ(survivor, s.a);
            EXPECT_TRUE(s.groupB->GetChildren().IsEmpty());
            break;
        case 2:
            EXPECT_EQ(survivor, s.b);
            EXPECT_TRUE(s.groupA->GetChildren().IsEmpty());
            break;
        }
        globals.Undo().Undo();
        EXPECT_EQ(TakeSnapshot(*s.root), before);
        // survivor is read again after undo and redo, so this relies on redo bringing back the
        // same node object.
        globals.Undo().Redo();
        EXPECT_EQ(survivor->GetFaces().GetCount(), 12);
    }
}

TEST(SolidOperationTest, MergeWithoutACommonAncestorDoesNothing)
{
    CScopedModelGlobals globals;
    auto a = MakeBoxFaceset(CVector3(0, 0, 0), CVector3(1, 1, 1));
    auto b = MakeBoxFaceset(CVector3(2, 0, 0), CVector3(3, 1, 1));
    auto mesh = BuildCube(4);
    CSolidOpState state;
    CSolidOpRun run(*mesh, state);
    // Neither face set has a parent, so there is no place to merge: the first argument comes back
    // and both keep their 6 faces.
    EXPECT_EQ(MergeFacesets(*mesh, a.get(), b.get(), false), a.get());
    EXPECT_EQ(a->GetFaces().GetCount(), 6);
    EXPECT_EQ(b->GetFaces().GetCount(), 6);
}
