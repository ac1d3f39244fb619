/*
 * Runs tool solids against scenes taken from a table of configurations and checks which tool faces
 * are cut, where the kept pieces land and that aborting the undo group gives back the earlier
 * scene. Each tool face carries its index in its colour, so a face found later in the scene can be
 * traced to the tool face it came from. The table-driven tests first run the row's earlier tools
 * to completion, take a snapshot, then run the last tool in an open undo group and abort it. A
 * second fixture throws at each edit in turn and also tries overlapping and open face sets.
 * Results must be read before the abort, since that takes the run's edits back out of the scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "model/FacesetNode.h"
#include "model/ModelStrings.h"
#include "model/ShapeMesh.h"
#include "model/ShapeApply.h"
#include "model/SolidOperation.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SceneDump.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/SolidConfigurations.h"
#include "tests/support/SolidMeasures.h"
#include "tests/support/SolidOracle.h"

using namespace vireon::test;

namespace {

constexpr uint8_t kToolMark = 7;  // green byte of every tool face in these tests

// Twice the vector area of a polygon.
CVector3 VectorArea(const std::vector<CVector3>& p)
{
    // The sum does not depend on where the polygon lies relative to the origin, and it points to
    // the side from which the outline runs counter-clockwise. The unit square (0,0), (1,0), (1,1),
    // (0,1) in z = 0 gives (0, 0, 2).
    CVector3 sum(0, 0, 0);
    for (size_t i = 0; i < p.size(); ++i)
        sum += Cross(p[i], p[(i + 1) % p.size()]);
    return sum;
}

// Takes lengths of the vector areas, so the winding of a hole does not matter: its area is
// subtracted either way.
double FaceArea(const CFace& face)
{
    double area = Length(VectorArea(face.m_outer.m_vertices)) / 2;
    for (const CHole* hole : face.m_holes)
        area -= Length(VectorArea(hole->m_contour.m_vertices)) / 2;
    return area;
}

// The outline without points lying on the line between their neighbours (split points).
std::vector<CVector3> Corners(std::vector<CVector3> p)
{
    // After an erase the index stays put, because the next point has moved into that slot and has
    // new neighbours. The size check keeps at least a triangle.
    for (size_t i = 0; p.size() > 3 && i < p.size();) {
        const CVector3& a = p[(i + p.size() - 1) % p.size()];
        const CVector3& b = p[(i + 1) % p.size()];
        const CVector3 d = b - a;
        // Position of the point's projection on the line a to b, as a fraction of its length. For
        // a = (0,0,0), b = (4,0,0) and the point (1,0,0) it is 4 / 16 = 0.25, so the point is
        // dropped. A spike that reaches past a or b falls outside 0..1 and stays.
        const double along = Dot(p[i] - a, d) / LengthSquared(d);
        if (along > 0 && along < 1 && Length(a + d * along - p[i]) <= 2e-5)
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    return p;
}

// Compares two outlines that may start at different corners: B, C, A matches A, B, C at shift 2.
// Reversed order is not tried, so a piece wound the wrong way fails, which is how the tests catch
// a flipped face. Two empty outlines compare as different, because the loop never runs.
bool SameCycle(const std::vector<CVector3>& actual, const std::vector<CVector3>& expected)
{
    if (actual.size() != expected.size())
        return false;
    for (size_t shift = 0; shift < actual.size(); ++shift) {
        bool same = true;
        for (size_t i = 0; i < actual.size() && same; ++i) {
            const CVector3 d = actual[(i + shift) % actual.size()] - expected[i];
            same = std::fabs(d.x) <= 2e-5 && std::fabs(d.y) <= 2e-5 && std::fabs(d.z) <= 2e-5;
        }
        if (same)
            return true;
    }
    return false;
}

// The expected corners turned to wind counter-clockwise about the outward normal.
std::vector<CVector3> Oriented(const ExpectedPiece& piece)
{
    std::vector<CVector3> p = piece.outline;
    if (Dot(VectorArea(p), piece.outward) < 0)
        std::reverse(p.begin(), p.end());
    return p;
}

// Builds the tool mesh at the tool's origin and colours face t with red firstRed + t and the mark
// in green and blue. Callers pass 50 for earlier tools and 100 for the one under test. An earlier
// tool may therefore have at most 50 faces before its colours run into the tested range, and the
// tested one at most 156 before the byte wraps.
std::unique_ptr<CShapeMesh> BuildTool(const SolidTool& tool, uint8_t firstRed)
{
    auto mesh = std::make_unique<CShapeMesh>();
    CFrame frame = kIdentityFrame;
    frame.O = tool.origin;
    EXPECT_TRUE(mesh->Build(tool.part, tool.scale, frame));
    for (size_t t = 0; t < mesh->GetFaces().size(); ++t)
        mesh->GetFaces()[t].color = CColorRGB{static_cast<uint8_t>(firstRed + t), kToolMark, kToolMark};
    return mesh;
}

// The tool face a scene face was cut from (by its colour), or -1.
int ToolFaceOf(const CFace& face)
{
    // Red 103 with both marks gives tool face 3. Red 52 comes from an earlier tool and gives -1,
    // like the scene's own faces without the marks.
    const CColorRGB& c = face.m_appearance.color;
    return c.g == kToolMark && c.b == kToolMark && c.r >= 100 ? c.r - 100 : -1;
}

// The face set holding the face, or null.
CFacesetNode* HolderOf(CSceneNode* root, const CFace* face)
{
    // Compares addresses only and does not read through the given pointer, so a marker that is no
    // longer in the scene simply yields null.
    for (CFacesetNode* faceset : CollectFacesets(root))
        for (const CFace* f : faceset->GetFaces())
            if (f == face)
                return faceset;
    return nullptr;
}

// Index of the first edge shared by faces a and b, given in either order, or -1 when they share
// none.
int EdgeBetween(const CShapeMesh& mesh, int a, int b)
{
    for (size_t e = 0; e < mesh.GetEdges().size(); ++e) {
        const MeshEdge& edge = mesh.GetEdges()[e];
        if ((edge.face0 == a && edge.face1 == b) || (edge.face0 == b && edge.face1 == a))
            return static_cast<int>(e);
    }
    return -1;
}

// Fixture whose parameter is an index into the configuration table. The tests use the last entry
// of a row's tools as the tool under test, so a row needs at least one.
class ToolSideConfigurationsTest : public ::testing::TestWithParam<size_t> {
protected:
    const SolidConfiguration& Row() const { return SolidConfigurations()[GetParam()]; }

    // Builds the row's scene and runs every tool but the last to its end.
    SolidScene Prepare()
    {
        SolidScene scene = Row().build();
        // Writing the bound as k + 1 keeps the unsigned arithmetic from wrapping, which size() - 1
        // would do on an empty list. Each earlier tool gets its own closed group, so aborting the
        // last tool's group leaves their results in place.
        for (size_t k = 0; k + 1 < Row().tools.size(); ++k) {
            auto earlier = BuildTool(Row().tools[k], 50);
            globals.Undo().BeginGroup(kStringAddingShape);
            EXPECT_EQ(earlier->ClipSceneBySolid(scene.root.get(), Row().mode), 1);
            globals.Undo().EndGroup();
        }
        return scene;
    }

    // Gives access to the undo stack. GoogleTest creates a new fixture object for each test, so
    // each row starts with its own.
    CScopedModelGlobals globals;
};

} // namespace

TEST_P(ToolSideConfigurationsTest, StepsSplitTheExpectedFacesAndSetTheEdgeStates)
{
    const SolidConfiguration& row = Row();
    SolidScene scene = Prepare();
    // Taken after the earlier tools have run, so the abort is measured against their result and
    // not against the scene as first built.
    const CSceneSnapshot before = TakeSnapshot(*scene.root);
    auto mesh = BuildTool(row.tools.back(), 100);

    globals.Undo().BeginGroup(kStringAddingShape);
    std::set<int> split;
    std::map<int, int> states;
    std::vector<int32_t> done;
    {
        // Drives the stages of a run by hand: collect targets, split, flood. The scope ends the
        // run and its state before the group is aborted, so whatever the checks need is copied out
        // inside it.
        CSolidOpState state;
        CSolidOpRun run(*mesh, state);
        state.mode = row.mode;
        mesh->CollectTargetFaces(scene.root.get());
        // Splitting is attempted only while the state has links. Without them no face enters the
        // set, and the flood below is skipped too.
        for (int t = 0; t < mesh->GetFaceCount(); ++t)
            if (state.GetLinks() && mesh->SplitToolFace(t, row.mode))
                split.insert(t);
        // Records the states that splitting alone produced, before the flood. They could not be
        // read after a whole ClipSceneBySolid call, since the last test expects them to be 0 by
        // then.
        for (size_t e = 0; e < mesh->GetEdges().size(); ++e)
            states[static_cast<int>(e)] = mesh->GetEdges()[e].state;
        if (!split.empty())
            mesh->FloodToolFaces(row.mode);
        for (const MeshFace& face : mesh->GetFaces())
            done.push_back(face.done);
    }
    globals.Undo().AbortGroup();
    EXPECT_EQ(TakeSnapshot(*scene.root), before);

    EXPECT_EQ(split, std::set<int>(row.splitFaces.begin(), row.splitFaces.end()));
    // Only the edges a row lists are checked. Rows may leave the others out.
    for (const ExpectedEdgeState& expected : row.edgeStates) {
        const int e = EdgeBetween(*mesh, expected.faceA, expected.faceB);
        // Stops here when the two faces share no edge, since looking up -1 in the map would
        // quietly insert a 0 and compare against that.
        ASSERT_GE(e, 0);
        EXPECT_EQ(states[e], expected.state) << "edge between faces " << expected.faceA << " and " << expected.faceB;
    }
    // After a flood every face is decided.
    if (!split.empty()) {
        for (size_t t = 0; t < done.size(); ++t)
            EXPECT_EQ(done[t], 1) << "tool face " << t;
    }
}

TEST_P(ToolSideConfigurationsTest, KeptPiecesLandOrientedInTheirFaceSetsAndAbortRestoresTheScene)
{
    const SolidConfiguration& row = Row();
    SolidScene scene = Prepare();
    const CSceneSnapshot before = TakeSnapshot(*scene.root);
    auto mesh = BuildTool(row.tools.back(), 100);

    globals.Undo().BeginGroup(kStringAddingShape);
    EXPECT_EQ(mesh->ClipSceneBySolid(scene.root.get(), row.mode), 1);

    // Entry k is the face set that holds marker k after the run, which may differ from the one it
    // was built in. Null means the marker has left the scene.
    std::vector<CFacesetNode*> holders;
    for (const CFace* marker : scene.markers)
        holders.push_back(HolderOf(scene.root.get(), marker));
    // Maps a face set to the first marker it holds, or -1 if it holds none. When markers 0 and 1
    // end up in one set the answer is 0, so a row must name the lowest index for pieces in a
    // merged set.
    auto rowIndexOf = [&](const CFacesetNode* faceset) {
        for (size_t k = 0; k < holders.size(); ++k)
            if (holders[k] == faceset)
                return static_cast<int>(k);
        return -1;
    };

    // Every kept piece with the face set it landed in.
    struct Actual {
        int toolFace;
        int faceset;
        std::vector<CVector3> corners;
        std::vector<std::vector<CVector3>> holes;
        // Set once an expected piece has claimed this one, so two equal expectations need two
        // actual pieces.
        bool matched = false;
    };
    std::vector<Actual> actual;
    // Tool area per marker. Markers sharing a face set each get its full area: a piece of area 4
    // in a set holding markers 0 and 1 gives {4, 4} and adds nothing to newArea, which counts only
    // sets without a marker.
    std::vector<double> area(holders.size(), 0.0);
    double newArea = 0;
    for (CFacesetNode* faceset : CollectFacesets(scene.root.get())) {
        for (const CFace* face : faceset->GetFaces()) {
            const int t = ToolFaceOf(*face);
            if (t < 0)
                continue;
            const int k = rowIndexOf(faceset);
            std::vector<std::vector<CVector3>> holes;
            for (const CHole* hole : face->m_holes)
                holes.push_back(Corners(hole->m_contour.m_vertices));
            actual.push_back({t, k, Corners(face->m_outer.m_vertices), holes});
            if (k < 0)
                newArea += FaceArea(*face);
            else
                for (size_t j = 0; j < holders.size(); ++j)
                    if (holders[j] == faceset)
                        area[j] += FaceArea(*face);
        }
    }

    {
        for (const ExpectedPiece& piece : row.pieces) {
            const std::vector<CVector3> expected = Oriented(piece);
            std::vector<std::vector<CVector3>> expectedHoles;
            // Holes are turned about the piece's own outward normal, so they are expected to wind
            // the same way as the outline, not against it.
            for (const std::vector<CVector3>& hole : piece.holes)
                expectedHoles.push_back(Oriented(ExpectedPiece{piece.toolFace, piece.faceset, hole, piece.outward, {}}));
            auto sameHoles = [&](const Actual& a) {
                if (a.holes.size() != expectedHoles.size())
                    return false;
                // Holes are compared position by position, so a row must list them in the order
                // the face stores them.
                for (size_t h = 0; h < a.holes.size(); ++h)
                    if (!SameCycle(a.holes[h], expectedHoles[h]))
                        return false;
                return true;
            };
            bool found = false;
            for (Actual& a : actual) {
                // A negative index in the row stands for any face set without a marker, whatever
                // its exact value.
                const bool sameSet = piece.faceset < 0 ? a.faceset < 0 : a.faceset == piece.faceset;
                if (!a.matched && a.toolFace == piece.toolFace && sameSet && SameCycle(a.corners, expected) &&
                    sameHoles(a)) {
                    a.matched = found = true;
                    break;
                }
            }
            EXPECT_TRUE(found) << "no piece of tool face " << piece.toolFace << " as expected in face set "
                               << piece.faceset;
        }
        for (const Actual& a : actual)
            EXPECT_TRUE(a.matched) << "an unexpected piece of tool face " << a.toolFace << " with "
                                   << a.corners.size() << " corners in face set " << a.faceset;
        // Uncut faces that the flood keeps are in the scene; the other uncut faces are not.
        for (int t = 0; t < mesh->GetFaceCount(); ++t) {
            // Split faces are covered by their pieces, and a row without split faces has no flood
            // to check. A face in floodKept also needs an entry in pieces, because the loop above
            // rejects any tool face that nothing matched.
            if (std::find(row.splitFaces.begin(), row.splitFaces.end(), t) != row.splitFaces.end() ||
                row.splitFaces.empty())
                continue;
            const bool kept = std::any_of(actual.begin(), actual.end(), [&](const Actual& a) { return a.toolFace == t; });
            const bool expected = std::find(row.floodKept.begin(), row.floodKept.end(), t) != row.floodKept.end();
            EXPECT_EQ(kept, expected) << "uncut tool face " << t;
        }
    }
    // Stops at the shorter list, so a row may give areas for only its first few face sets.
    for (size_t k = 0; k < row.toolArea.size() && k < area.size(); ++k)
        EXPECT_NEAR(area[k], row.toolArea[k], 1e-9) << "face set " << k;
    EXPECT_NEAR(newArea, row.newFacesetArea, 1e-9);
    // Face sets merged into a new one: the markers share a face set that is none of theirs.
    for (int k : row.mergedIntoNew) {
        // Must stop the test on null, as the parent is read through this pointer below.
        ASSERT_NE(holders[static_cast<size_t>(k)], nullptr);
        EXPECT_EQ(holders[static_cast<size_t>(k)], holders[static_cast<size_t>(row.mergedIntoNew.front())]);
        for (CFacesetNode* original : scene.facesets)
            EXPECT_NE(holders[static_cast<size_t>(k)], original);
        EXPECT_EQ(holders[static_cast<size_t>(k)]->GetParent(), scene.root.get());
    }

    // The pointers in holders refer to the scene as the run left it, so the checks through them
    // come before the abort.
    globals.Undo().AbortGroup();
    EXPECT_EQ(TakeSnapshot(*scene.root), before);
}

// Creates each table test once per row and names it after the row. GoogleTest needs these names to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ToolSideConfigurationsTest, ::testing::Range<size_t>(0, SolidConfigurations().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return SolidConfigurations()[info.param].name; });

namespace {

class ToolSideAbortTest : public ::testing::Test {
protected:
    // Runs the row's last tool directly in a group of its own, failing at edit k (0: never),
    // aborts the group and returns the number of edits the run made.
    int RunAndAbort(const SolidConfiguration& row, SolidScene& scene, int k)
    {
        auto mesh = BuildTool(row.tools.back(), 100);
        int seen = 0;
        // Counts from 1, so k = 0 never throws, while k = 3 lets two calls pass and throws at the
        // third. ClipSceneBySolid is expected to catch the exception and return 0.
        SetSolidOpEditHook([&] {
            if (++seen == k)
                throw std::runtime_error("injected");
        });
        globals.Undo().BeginGroup(kStringAddingShape);
        EXPECT_EQ(mesh->ClipSceneBySolid(scene.root.get(), row.mode), k == 0 ? 1 : 0);
        globals.Undo().AbortGroup();
        // The hook refers to the local counter and must be removed before this function returns.
        SetSolidOpEditHook(nullptr);
        return seen;
    }

    CScopedModelGlobals globals;
};

// Both face sets of the scene in one list, for a tool crossing them.
SolidScene SceneOf(std::vector<std::unique_ptr<CFacesetNode>> facesets)
{
    SolidScene scene;
    scene.root = MakeLiveRoot();
    for (auto& f : facesets) {
        // Ownership passes to the root; the returned plain pointer serves to list the face set.
        CFacesetNode* p = Link<CFacesetNode>(scene.root.get(), std::move(f));
        scene.facesets.push_back(p);
        // The first face of each set becomes its marker, so the sets passed in must not be empty.
        scene.markers.push_back(p->GetFaces().GetHead());
    }
    scene.root->SetLive(1);
    return scene;
}

} // namespace

TEST_F(ToolSideAbortTest, AbortAtEveryEditLeavesTheDumpIdentical)
{
    for (const char* name : {"HalfOverlapAdd", "HalfOverlapExtract", "WindowThroughWall"}) {
        SCOPED_TRACE(name);
        const SolidConfiguration* row = nullptr;
        for (const SolidConfiguration& r : SolidConfigurations())
            if (r.name == name)
                row = &r;
        ASSERT_NE(row, nullptr);
        SolidScene scene = row->build();
        const CSceneSnapshot before = TakeSnapshot(*scene.root);
        // A run without failure counts the edits, which gives the range of failure points for the
        // loop below. Only the row's last tool runs here; earlier ones are not applied.
        const int edits = RunAndAbort(*row, scene, 0);
        EXPECT_EQ(TakeSnapshot(*scene.root), before);
        // The pieces and the faces the flood keeps, then the target side's edits.
        EXPECT_GT(edits, static_cast<int>(row->pieces.size()));
        // All runs share one scene, which works because each abort must restore it. The first
        // mismatch reported is the one to look at, since later runs start from whatever it left.
        for (int k = 1; k <= edits; ++k) {
            SCOPED_TRACE(k);
            RunAndAbort(*row, scene, k);
            EXPECT_EQ(TakeSnapshot(*scene.root), before);
            // An aborted group must neither add an undo step nor stay open.
            EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
            EXPECT_FALSE(globals.Undo().IsGroupOpen());
        }
    }
}

TEST_F(ToolSideAbortTest, ApplyToNodeCompletesRunsThatCutTargetFaces)
{
    // Relies on the first table row building a solid of volume 64 that the tool half overlaps.
    // Moving another row to the front can break the volumes below.
    SolidScene scene = SolidConfigurations()[0].build();
    const CSceneSnapshot before = TakeSnapshot(*scene.root);
    CFrame frame = kIdentityFrame;
    frame.O = CVector3(3, 1, 1);
    ShapeApplyOptions options;
    for (int extract : {0, 1}) {
        EXPECT_EQ(CShapeDescription::GetCube()->ApplyToNode(scene.root.get(), CVector3(2, 2, 2), frame, options, extract), 1);
        EXPECT_TRUE(IsClosedSolid(*scene.facesets[0]));
        // The tool has volume 2 * 2 * 2 = 8, half of it inside the solid. Adding gains the outer 4
        // for 68, extracting removes the inner 4 for 60.
        EXPECT_NEAR(EnclosedVolume(*scene.facesets[0]), extract ? 64 - 4 : 64 + 4, 1e-9);
        EXPECT_EQ(globals.Undo().GetUndoCount(), 1);
        globals.Undo().Undo();
        EXPECT_EQ(TakeSnapshot(*scene.root), before);
        // Empties the history so that the second mode is again expected to leave exactly one step.
        globals.Undo().Clear();
    }
}

TEST_F(ToolSideAbortTest, UnjoinedOverlappingAndOpenFaceSetsNeverCorruptTheScene)
{
    // Two boxes overlapping in x 2..4 that were never joined, and a box without its top face;
    // tools cutting through them in both modes. Whatever the splitting decides, the run ends,
    // and its abort restores the scene.
    std::vector<std::pair<SolidScene, SolidTool>> cases;
    {
        std::vector<std::unique_ptr<CFacesetNode>> sets;
        sets.push_back(MakeBoxFaceset({0, 0, 0}, {4, 4, 4}));
        sets.push_back(MakeBoxFaceset({2, 0, 0}, {6, 4, 4}));
        SolidTool tool;
        tool.part.Copy(CShapeDescription::GetCube()->m_parts[0]);
        // Spans x 1..7, y 1..3, z 1..3: it starts inside the first box, runs through the overlap
        // and leaves the second box at x = 6.
        tool.scale = CVector3(6, 2, 2);
        tool.origin = CVector3(1, 1, 1);
        cases.emplace_back(SceneOf(std::move(sets)), tool);
        // The stored case has its own copy of the tool, so this one can be changed. It now spans x
        // 3..5 and y -1..5, passing right through both boxes in y, partly within the overlap.
        tool.scale = CVector3(2, 6, 2);
        tool.origin = CVector3(3, -1, 1);
        std::vector<std::unique_ptr<CFacesetNode>> again;
        again.push_back(MakeBoxFaceset({0, 0, 0}, {4, 4, 4}));
        again.push_back(MakeBoxFaceset({2, 0, 0}, {6, 4, 4}));
        cases.emplace_back(SceneOf(std::move(again)), tool);
    }
    {
        std::vector<std::unique_ptr<CFacesetNode>> sets;
        auto open = MakeBoxFaceset({0, 0, 0}, {4, 4, 4});
        // Depends on the order in which MakeBoxFaceset adds its faces. Once removed from the list,
        // the face is deleted here by hand.
        CFace* top = open->GetFaces().GetAt(3);
        open->GetFaces().Remove(top);
        delete top;
        sets.push_back(std::move(open));
        SolidTool tool;
        tool.part.Copy(CShapeDescription::GetCube()->m_parts[0]);
        tool.scale = CVector3(2, 2, 2);
        // Spans x 3..5, y 3..5, z 1..3, so it straddles the box edge at x = 4, y = 4.
        tool.origin = CVector3(3, 3, 1);
        cases.emplace_back(SceneOf(std::move(sets)), tool);
    }
    for (auto& [scene, tool] : cases) {
        const CSceneSnapshot before = TakeSnapshot(*scene.root);
        for (int mode : {0, 1}) {
            SCOPED_TRACE(mode);
            auto mesh = BuildTool(tool, 100);
            globals.Undo().BeginGroup(kStringAddingShape);
            // The result is ignored on purpose, as either outcome is accepted for such input.
            mesh->ClipSceneBySolid(scene.root.get(), mode);
            globals.Undo().AbortGroup();
            EXPECT_EQ(TakeSnapshot(*scene.root), before);
            // Whether the run completed or failed, the mesh must keep no edge state and no pointer
            // to a result.
            for (const MeshEdge& edge : mesh->GetEdges()) {
                EXPECT_EQ(edge.state, 0);
                EXPECT_EQ(edge.pResult, nullptr);
            }
            // Repeats the same cut through ApplyToNode, which handles its own undo group, so none
            // is opened here.
            CFrame frame = kIdentityFrame;
            frame.O = tool.origin;
            CShapeDescription* description = new CShapeDescription;
            std::unique_ptr<CShapeDescription, CShapeDescriptionDeleter> holder(description);
            description->m_parts.push_back(tool.part);
            // A run that completes is one undo step; one that fails leaves nothing.
            if (description->ApplyToNode(scene.root.get(), tool.scale, frame, ShapeApplyOptions{}, mode) == 1)
                globals.Undo().Undo();
            EXPECT_EQ(TakeSnapshot(*scene.root), before);
            globals.Undo().Clear();
        }
    }
}
