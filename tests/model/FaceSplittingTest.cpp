#include "model/FaceSplitting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/FacesetNode.h"
#include "model/ModelStrings.h"
#include "model/ShapeApply.h"
#include "model/ShapeDescription.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SceneDump.h"
#include "tests/support/SolidMeasures.h"
#include "tests/support/SolidOracle.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/ShapeMeshTestAccess.h"
#include "tests/support/SolidConfigurations.h"

using namespace vireon::test;

namespace {

CFacesetNode* const kOwner = reinterpret_cast<CFacesetNode*>(0x40);

std::unique_ptr<CShapeMesh> BuildCube(double size, const CVector3& at = CVector3(0, 0, 0))
{
    CFrame frame = kIdentityFrame;
    frame.O = at;
    auto mesh = std::make_unique<CShapeMesh>();
    EXPECT_TRUE(mesh->Build(CShapeDescription::GetCube()->m_parts[0], CVector3(size, size, size), frame));
    return mesh;
}

// A chord from a to b in the state, as PlaneCutSegment leaves it.
void SetChord(CSolidOpState& state, const CVector3& a, const CVector3& b)
{
    state.chordStart = a;
    state.chordEnd = b;
    state.chordLengthSquared = LengthSquared(b - a);
    state.chordTolerance = std::sqrt(state.chordLengthSquared) * kChordToleranceFactor;
}

CutInterval Positioned(double t0, double t1)
{
    CutInterval piece;
    piece.value0 = t0;
    piece.value1 = t1;
    piece.pOwner = kOwner;
    return piece;
}

CContour ContourOf(const std::vector<CVector3>& points)
{
    CContour contour;
    contour.m_vertices = points;
    return contour;
}

// A U-shaped plate in the y = 0 plane, as two faces (under and over) sharing every edge: its
// outline crosses the line z = 4 four times.
void MakeNotchedPlate(CShapeMesh& mesh)
{
    const std::vector<CVector3> vertices = {{0, 0, 0}, {6, 0, 0}, {6, 0, 6}, {4, 0, 6},
                                            {4, 0, 2}, {2, 0, 2}, {2, 0, 6}, {0, 0, 6}};
    CShapeMeshTestAccess::SetGeometry(mesh, vertices, {{0, 1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1, 0}});
}

} // namespace

TEST(FaceSplittingTest, ChordRunsFromWhereTheBoundaryPassesBehindThePlane)
{
    auto mesh = BuildCube(4);
    CSolidOpState state;
    // The top face (3) against x = 1: its boundary, counter-clockwise about +y, passes from
    // x > 1 to x < 1 on its z = 0 edge.
    ASSERT_TRUE(PlaneCutSegment(*mesh, state, 3, CVector3(1, 0, 0), 1));
    EXPECT_TRUE(state.chordStart.IsNear(CVector3(1, 4, 0)));
    EXPECT_TRUE(state.chordEnd.IsNear(CVector3(1, 4, 4)));
    EXPECT_DOUBLE_EQ(state.chordLengthSquared, 16);
    EXPECT_DOUBLE_EQ(state.chordTolerance, 4 * 5e-6);
    EXPECT_GE(state.entryEdge, 0);
    EXPECT_GE(state.exitEdge, 0);
    EXPECT_EQ(state.onPlaneEdge, -1);

    // A plane through two opposite corners of the face counts each crossing once.
    const CVector3 d = Normalize(CVector3(1, 0, -1));
    ASSERT_TRUE(PlaneCutSegment(*mesh, state, 3, d, 0));
    EXPECT_NEAR(state.chordLengthSquared, 32, 1e-9);

    // A plane holding one of the face's edges: that edge is the on-plane edge.
    ASSERT_TRUE(PlaneCutSegment(*mesh, state, 3, CVector3(-1, 0, 0), 0));
    EXPECT_GE(state.onPlaneEdge, 0);
    // Planes missing the face, or holding it, give no chord.
    EXPECT_FALSE(PlaneCutSegment(*mesh, state, 3, CVector3(1, 0, 0), 5));
    EXPECT_FALSE(PlaneCutSegment(*mesh, state, 3, CVector3(0, 1, 0), 4));
}

TEST(FaceSplittingTest, ChordOfTenMicronsOrLessIsNone)
{
    // A sliver face 1e-4 wide at x = 10, narrowing to a point at the origin: the chord at x
    // is 1e-5 * x long.
    CShapeMesh mesh;
    CShapeMeshTestAccess::SetGeometry(mesh, {{0, 0, 0}, {10, 0, 0}, {10, 1e-4, 0}, {5, 0, 1}},
                                      {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}});
    CSolidOpState state;
    EXPECT_FALSE(PlaneCutSegment(mesh, state, 0, CVector3(1, 0, 0), 0.5));
    EXPECT_TRUE(PlaneCutSegment(mesh, state, 0, CVector3(1, 0, 0), 2));
    EXPECT_NEAR(std::sqrt(state.chordLengthSquared), 2e-5, 1e-12);
}

TEST(FaceSplittingTest, NonConvexToolFaceRaisesInsteadOfGivingAWrongChord)
{
    CShapeMesh mesh;
    MakeNotchedPlate(mesh);
    CSolidOpState state;
    // z = 4 crosses both arms of the U: the boundary passes behind the plane twice.
    EXPECT_THROW(PlaneCutSegment(mesh, state, 0, CVector3(0, 0, 1), 4), CSolidOpError);
    // z = 1 crosses below the notch, as a convex face would be crossed.
    EXPECT_TRUE(PlaneCutSegment(mesh, state, 0, CVector3(0, 0, 1), 1));
    EXPECT_NEAR(state.chordLengthSquared, 36, 1e-9);
}

TEST(FaceSplittingTest, ConcaveTargetOutlineReversedPieceIsRepaired)
{
    // The top face of a 10-cube (y = 10) and a target plane z = 5 give the chord from
    // (10, 10, 5) to (0, 10, 5), positions t = (10 - x) * 10. The target outline is an arch
    // whose legs stand at x 1..3 and 7..9 across the line y = 10.
    auto mesh = BuildCube(10);
    CSolidOpState state;
    SetChord(state, CVector3(10, 10, 5), CVector3(0, 10, 5));
    const CContour arch = ContourOf(
        {{1, 5, 5}, {3, 5, 5}, {3, 12, 5}, {7, 12, 5}, {7, 5, 5}, {9, 5, 5}, {9, 15, 5}, {1, 15, 5}});
    ASSERT_EQ(ClipSegmentByContour(*mesh, state, 3, arch, kOwner), 2);
    // Traced around the outline the pieces come out as 10..90 and the reversed 70..30; the
    // repair exchanges their ends, which leaves exactly the legs.
    const CutInterval& a = state.intervals[0];
    const CutInterval& b = state.intervals[1];
    EXPECT_DOUBLE_EQ(a.value0, 10);
    EXPECT_DOUBLE_EQ(a.value1, 30);
    EXPECT_TRUE(a.end.IsNear(CVector3(7, 10, 5)));
    EXPECT_DOUBLE_EQ(b.value0, 70);
    EXPECT_DOUBLE_EQ(b.value1, 90);
    EXPECT_TRUE(b.end.IsNear(CVector3(1, 10, 5)));
    EXPECT_EQ(a.pOwner, kOwner);
    EXPECT_EQ(b.pOwner, kOwner);
}

TEST(FaceSplittingTest, PiecesBeyondTheChordOrTooShortAreDropped)
{
    auto mesh = BuildCube(10);
    CSolidOpState state;
    SetChord(state, CVector3(10, 10, 5), CVector3(0, 10, 5));
    struct Case {
        double x0, x1;  // the target rectangle's extent along x, across y = 10
        int pieces;
    } cases[] = {
        {2, 8, 1},
        {11, 14, 0},             // beyond the chord's start
        {-4, -1, 0},             // beyond its end
        {5, 5 + 1e-6, 0},        // 1e-6 long: 1e-5 in positions, within 2 eps = 1e-4
        {-3, 0 + 1e-7, 0},       // reaches the chord by less than eps
    };
    for (const Case& c : cases) {
        state.intervals.clear();
        const CContour rectangle = ContourOf({{c.x0, 5, 5}, {c.x1, 5, 5}, {c.x1, 15, 5}, {c.x0, 15, 5}});
        EXPECT_EQ(ClipSegmentByContour(*mesh, state, 3, rectangle, kOwner), c.pieces) << c.x0 << ".." << c.x1;
    }
}

TEST(FaceSplittingTest, HolePiecesAreCutOutOfTheOuterPieces)
{
    CSolidOpState state;
    SetChord(state, CVector3(0, 0, 0), CVector3(10, 0, 0));  // positions 0..100, eps 5e-5
    auto run = [&](std::vector<CutInterval> outer, std::vector<CutInterval> holes) {
        state.intervals = outer;
        state.intervals.insert(state.intervals.end(), holes.begin(), holes.end());
        SubtractHoleIntervals(state, 0, static_cast<int>(outer.size()));
        std::vector<std::pair<double, double>> result;
        for (const CutInterval& p : state.intervals)
            result.emplace_back(p.value0, p.value1);
        return result;
    };
    using R = std::vector<std::pair<double, double>>;
    // A hole inside: the part after it stays in place, the part before follows it.
    EXPECT_EQ(run({Positioned(0, 100)}, {Positioned(30, 60)}), (R{{60, 100}, {0, 30}}));
    // Over the start, over the end, over everything, beside.
    EXPECT_EQ(run({Positioned(10, 90)}, {Positioned(0, 40)}), (R{{40, 90}}));
    EXPECT_EQ(run({Positioned(10, 90)}, {Positioned(50, 100)}), (R{{10, 50}}));
    EXPECT_EQ(run({Positioned(10, 90)}, {Positioned(5, 95)}), (R{}));
    EXPECT_EQ(run({Positioned(10, 40)}, {Positioned(50, 95)}), (R{{10, 40}}));
    // Two holes in one piece, the last one first.
    EXPECT_EQ(run({Positioned(0, 100)}, {Positioned(20, 30), Positioned(60, 70)}),
              (R{{70, 100}, {30, 60}, {0, 20}}));
}

TEST(FaceSplittingTest, ClampMovesEndsOntoTheChordUnlessAnEdgeLiesInThePlane)
{
    CSolidOpState state;
    SetChord(state, CVector3(0, 0, 0), CVector3(10, 0, 0));  // eps 5e-5
    state.entryEdge = 4;
    state.exitEdge = 7;
    auto clamp = [&](double t0, double t1, int onPlane) {
        state.onPlaneEdge = onPlane;
        CutInterval piece = Positioned(t0, t1);
        piece.start = CVector3(t0 / 10, 0, 0);
        piece.end = CVector3(t1 / 10, 0, 0);
        state.intervals = {piece};
        ClampIntervalsToChord(state, 0);
        return state.intervals[0];
    };
    CutInterval p = clamp(2e-5, 100 - 2e-5, -1);
    EXPECT_EQ(p.startEdge, 4);
    EXPECT_EQ(p.endEdge, 7);
    EXPECT_TRUE(p.start.IsNear(CVector3(0, 0, 0)));
    EXPECT_TRUE(p.end.IsNear(CVector3(10, 0, 0)));
    EXPECT_EQ(p.onEdge, -1);
    // Inside the face: no edges.
    p = clamp(10, 90, -1);
    EXPECT_EQ(p.startEdge, -1);
    EXPECT_EQ(p.endEdge, -1);
    // With an edge in the plane, ends near the chord's ends stay where they are, and those
    // reaching beyond them are moved.
    p = clamp(2e-5, 100 - 2e-5, 2);
    EXPECT_EQ(p.startEdge, -1);
    EXPECT_EQ(p.endEdge, -1);
    EXPECT_EQ(p.onEdge, 2);
    p = clamp(-1, 101, 2);
    EXPECT_EQ(p.startEdge, 4);
    EXPECT_EQ(p.endEdge, 7);
}

TEST(FaceSplittingTest, LoopTreeMustAlternateWithAtMostOneBoundaryLoopSkipped)
{
    auto loop = [](int clockwise, int parent, int first) {
        CutLoop l;
        l.first = first;
        l.count = 1;
        l.clockwise = clockwise;
        l.flat = 0;
        l.parent = parent;
        return l;
    };
    CutInterval owned;
    owned.pOwner = kOwner;
    CutInterval boundary;
    {
        // An outline with a hole: valid, nothing skipped.
        CSolidOpState state;
        state.intervals = {owned, owned};
        state.loops = {loop(0, -1, 0), loop(1, 0, 1)};
        EXPECT_TRUE(ValidateLoopTree(state));
        EXPECT_EQ(state.skippedLoop, -1);
    }
    {
        // The tool face's own outline around a counter-clockwise cut: the outline is skipped.
        CSolidOpState state;
        state.intervals = {boundary, owned};
        state.loops = {loop(0, -1, 0), loop(0, 0, 1)};
        EXPECT_TRUE(ValidateLoopTree(state));
        EXPECT_EQ(state.skippedLoop, 0);
    }
    {
        // A clockwise root made of cut pieces, two clockwise roots, two same-wound pairs.
        CSolidOpState state;
        state.intervals = {owned};
        state.loops = {loop(1, -1, 0)};
        EXPECT_FALSE(ValidateLoopTree(state));
        state.intervals = {boundary, boundary};
        state.loops = {loop(1, -1, 0), loop(1, -1, 1)};
        EXPECT_FALSE(ValidateLoopTree(state));
        state.intervals = {boundary, owned, boundary, owned};
        state.loops = {loop(0, -1, 0), loop(0, 0, 1), loop(1, -1, 2), loop(1, 2, 3)};
        EXPECT_FALSE(ValidateLoopTree(state));
    }
}

TEST(FaceSplittingTest, OnePlaneThroughTheMiddleGivesOneLoopWithOneCutPiece)
{
    CScopedModelGlobals globals;
    SolidScene scene = SolidConfigurations()[0].build();
    CFacesetNode* box = scene.facesets[0];
    CFrame frame = kIdentityFrame;
    frame.O = CVector3(3, 1, 1);
    CShapeMesh mesh;
    ASSERT_TRUE(mesh.Build(CShapeDescription::GetCube()->m_parts[0], CVector3(2, 2, 2), frame));
    globals.Undo().BeginGroup(kStringAddingShape);
    {
        CSolidOpState state;
        CSolidOpRun run(mesh, state);
        mesh.CollectTargetFaces(scene.root.get());
        ASSERT_EQ(state.GetLinkCount(), 1);
        ASSERT_EQ(mesh.SplitToolFace(3, 0), 1);
        ASSERT_EQ(state.loops.size(), 1u);
        const CutLoop& loop = state.loops[0];
        int cut = 0;
        for (int k = loop.first; k < loop.first + loop.count; ++k)
            cut += state.intervals[static_cast<size_t>(k)].pOwner != nullptr;
        EXPECT_EQ(cut, 1);
        EXPECT_EQ(loop.count, 4);
        EXPECT_EQ(loop.pOwner, box);
        EXPECT_EQ(state.GetLinks()->touched, 1);
        EXPECT_EQ(mesh.GetFaces()[3].done, 1);
        // Only the piece beyond x = 4 became a scene face, in the box's face set.
        EXPECT_EQ(box->GetFaces().GetCount(), 7);
        // The edge on the far side, x = 3, is not reached by the kept region.
        for (const MeshEdge& edge : mesh.GetEdges()) {
            if ((edge.face0 == 3 && edge.face1 == 2) || (edge.face0 == 2 && edge.face1 == 3)) {
                EXPECT_EQ(edge.state, MeshEdgeState::kDrop);
            }
        }
    }
    globals.Undo().AbortGroup();
}

TEST(FaceSplittingTest, ConflictingEdgeStateRaisesAndTheAbortedRunLeavesTheSceneAsItWas)
{
    CScopedModelGlobals globals;
    SolidScene scene = SolidConfigurations()[0].build();
    const CSceneSnapshot before = TakeSnapshot(*scene.root);
    CFrame frame = kIdentityFrame;
    frame.O = CVector3(3, 1, 1);
    CShapeMesh mesh;
    ASSERT_TRUE(mesh.Build(CShapeDescription::GetCube()->m_parts[0], CVector3(2, 2, 2), frame));
    // The top face's x = 5 edge is kept when the top is split; marked dropped beforehand, the
    // two decisions conflict.
    for (MeshEdge& edge : mesh.GetEdges())
        if ((edge.face0 == 3 && edge.face1 == 1) || (edge.face0 == 1 && edge.face1 == 3))
            edge.state = MeshEdgeState::kDrop;
    {
        CSolidOpState state;
        CSolidOpRun run(mesh, state);
        globals.Undo().BeginGroup(kStringAddingShape);
        mesh.CollectTargetFaces(scene.root.get());
        EXPECT_EQ(mesh.SplitToolFace(0, 0), 1);
        EXPECT_THROW(mesh.SplitToolFace(3, 0), CSolidOpError);
        globals.Undo().AbortGroup();
    }
    EXPECT_EQ(TakeSnapshot(*scene.root), before);
    // The run ended: every edge state is clear again, so mark it anew for the whole
    // operation.
    for (MeshEdge& edge : mesh.GetEdges())
        if ((edge.face0 == 3 && edge.face1 == 1) || (edge.face0 == 1 && edge.face1 == 3))
            edge.state = MeshEdgeState::kDrop;
    globals.Undo().BeginGroup(kStringAddingShape);
    EXPECT_EQ(mesh.ClipSceneBySolid(scene.root.get(), 0), 0);
    globals.Undo().AbortGroup();
    EXPECT_EQ(TakeSnapshot(*scene.root), before);
    for (const MeshEdge& edge : mesh.GetEdges())
        EXPECT_EQ(edge.state, 0);
}

TEST(FaceSplittingTest, NonConvexToolCutAlongItsCapsPlaneStaysClosedAndAborts)
{
    CScopedModelGlobals globals;
    // A U-shaped prism from y = 0 to 1, built without the convexity refusal, under a large
    // box whose bottom face (y = 0.5) crosses it.
    auto root = MakeLiveRoot();
    Link<CFacesetNode>(root.get(), MakeBoxFaceset({-10, 0.5, -10}, {10, 20, 10}));
    root->SetLive(1);
    const CSceneSnapshot before = TakeSnapshot(*root);
    const std::vector<CVector3> outline = {{0, 0, 0}, {6, 0, 0}, {6, 0, 6}, {4, 0, 6},
                                           {4, 0, 2}, {2, 0, 2}, {2, 0, 6}, {0, 0, 6}};
    std::vector<CVector3> vertices = outline;
    for (CVector3 p : outline) {
        p.y = 1;
        vertices.push_back(p);
    }
    std::vector<std::vector<int32_t>> faces = {{0, 1, 2, 3, 4, 5, 6, 7}, {15, 14, 13, 12, 11, 10, 9, 8}};
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t j = (i + 1) % 8;
        faces.push_back({j, i, i + 8, j + 8});
    }
    CShapeMesh mesh;
    CShapeMeshTestAccess::SetGeometry(mesh, vertices, faces);
    globals.Undo().BeginGroup(kStringAddingShape);
    // Only the U's side faces, which are convex, cross the plane, and the section walk goes
    // round the U: the target side makes one closed solid, the box with the U's lower half.
    EXPECT_EQ(mesh.ClipSceneBySolid(root.get(), 0), 1);
    const std::vector<CFacesetNode*> facesets = CollectFacesets(root.get());
    ASSERT_EQ(facesets.size(), 1u);
    EXPECT_TRUE(IsClosedSolid(*facesets[0]));
    EXPECT_NEAR(EnclosedVolume(*facesets[0]), 20 * 19.5 * 20 + 28 * 0.5, 1e-6);
    globals.Undo().AbortGroup();
    EXPECT_EQ(TakeSnapshot(*root), before);
}

TEST(FaceSplittingTest, NotchedShapeFileGivesZeroAndLeavesTheSceneUnchanged)
{
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    Link<CFacesetNode>(root.get(), MakeBoxFaceset({-10, 0.5, -10}, {10, 20, 10}));
    root->SetLive(1);
    const CSceneSnapshot before = TakeSnapshot(*root);
    CShapeDescription* shape = new CShapeDescription;
    std::unique_ptr<CShapeDescription, CShapeDescriptionDeleter> holder(shape);
    ASSERT_EQ(shape->Read(std::string(VIREON_FIXTURES) + "/shapes/notched.ctd"), 1);
    ASSERT_EQ(shape->GetPartCount(), 1);
    ShapeApplyOptions options;
    for (int extract : {0, 1}) {
        EXPECT_EQ(shape->ApplyToNode(root.get(), shape->m_defaultScale, kIdentityFrame, options, extract), 0);
        EXPECT_EQ(TakeSnapshot(*root), before);
        EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
    }
}
