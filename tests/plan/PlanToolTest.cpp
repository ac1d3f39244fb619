// The shape tool in the real plan window, on a scene built in code: construction and outline,
// names, the hint 9 codes of every kind of drag (the ruler's Ctrl drags included), the node's
// coordinates in the world, reference counts, and hostile shapes.

#include "tests/plan/PlanFixture.h"

#include "doc/KvaDoc.h"
#include "model/GroupNode.h"
#include "platform/CmdTarget.h"
#include "platform/CmdUI.h"
#include "model/PositNode.h"
#include "model/ShapeDescription.h"
#include "model/UndoManager.h"
#include "plan/PlanObjManip.h"
#include "plan/PlanObjTool.h"
#include "plan/PlanSettings.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/gui/ScriptedPrompts.h"
#include "tests/support/gui/WaitFor.h"

#include <array>
#include <cmath>
#include <utility>
#include <limits>
#include <memory>

namespace vireon::test {
namespace {

// Drives the plan window's shape tool and its manipulator by direct calls and checks what they
// leave in the document, the hints and the undo manager. The fixture opens the window, builds a
// room with a flat slab, and last adds a recorder view that collects the codes of the tool's
// hints. A test makes a tool, sets the hit part by hand, then runs BeginDrag, DragStep and
// EndDrag, or applies or detaches the tool. The current tool and manipulator are static pointers,
// so another tool replaces the one they name, and the recorded codes must be cleared just before
// the steps to be counted.
const CVector3 kUp{0, 1, 0};
const CVector3 kX{1, 0, 0};

// A view of the document that keeps the codes of hint 9.
class CCodeRecorder : public CView {
public:
    void OnInitialUpdate() override {}
    void OnUpdate(CView*, LPARAM lHint, void* pHint) override
    {
        // The hint number is tested before the cast because pHint has no type of its own: other
        // hints carry a plain number or null, as SetUp's do.
        if (lHint == kHintShapeTool && pHint != nullptr)
            m_codes.push_back(static_cast<const ShapeToolHintRecord*>(pHint)->nCode);
    }
    // In order of arrival, one entry for each hint with a record; emptied by the tests, not by the
    // view.
    std::vector<int> m_codes;
};

// A description with the Cube's one part, the given name and default scale.
CShapeDescription* MakeBoxShape(const std::string& name, CVector3 scale = {4, 4, 4})
{
    // The new shape is returned with its creator's reference. MakeTool takes that reference over,
    // while a caller that hands the shape to SetGalleryShape or keeps it must Release it.
    auto* shape = new CShapeDescription;
    shape->m_name = name;
    shape->m_parts.resize(1);
    // A copy, so that a test may change the part without touching the Cube that all tests share.
    shape->m_parts[0].Copy(CShapeDescription::GetCube()->m_parts[0]);
    shape->m_defaultScale = scale;
    return shape;
}

// The window fixture plus an undo manager of its own, a room to work in and the hint recorder.
class PlanToolTest : public PlanWindowTest {
protected:
    void SetUp() override
    {
        PlanWindowTest::SetUp();
        m_pPrevious = GetCurrentUndoManager();
        // With a fresh manager each test starts at an undo count of 0, so the counts below are
        // absolute numbers.
        SetCurrentUndoManager(&m_undo);
        g_PlanSettings.bGridVisible = FALSE;
        g_PlanSettings.bGridActive = FALSE;
        Start();
        CRootNode* root = m_doc->GetSceneRoot();
        CFrame at = kIdentityFrame;
        at.O = {0, 0, 0};
        m_pRoom = Link(root, MakeNamedPosit("Room", at));
        // A slab of 20 by 1 by 20 with its top at y = 0. A tool of size 2 centred at y = 1 spans 0
        // to 2 and rests on it; one of size 1 centred at y = 0 spans −0.5 to 0.5 and cuts through
        // the top.
        Link(m_pRoom, MakeBoxFaceset({-10, -1, -10}, {10, 0, 10}));
        root->SetLive(1);
        // The structure hint goes out before the room becomes current, so the views know the new
        // nodes when the second hint names one of them.
        m_doc->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
        m_doc->SetCurrentNode(m_pRoom);
        m_doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
        Plan().Zoom(Plan().m_geometry.m_dZoom / 16);
        const CVector3 centre{0, 0, 0};
        // Moves the view only if the zoom has left the origin outside it; a point already inside
        // changes nothing.
        Pane().EnsureVisible(&centre);
        // Added last, so that the hints of the set-up are not recorded.
        m_doc->AddView(&m_recorder);
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture, so the document must let go of it while both
        // still exist.
        m_doc->RemoveView(&m_recorder);
        // m_undo dies with the fixture; the global pointer must not outlive it.
        SetCurrentUndoManager(m_pPrevious);
        PlanWindowTest::TearDown();
    }
    // The origin is where the centre of the mesh comes to lie, not its corner. Without a shape the
    // tests here get the Cube. The returned pointer is for use only until the tool is applied,
    // detached or replaced.
    CPlanObjTool* MakeTool(CVector3 origin, CVector3 size, CShapeDescription* shape = nullptr)
    {
        CFrame f = kIdentityFrame;
        f.O = origin;
        return CreateShapeTool(&Plan(), f, size, shape);
    }
    CPlanObjManip* Manip() { return CPlanObjManip::s_pCurrent; }

    CUndoManager m_undo;
    // The manager that was current before the test, put back in TearDown.
    CUndoManager* m_pPrevious = nullptr;
    CPositNode* m_pRoom = nullptr;
    CCodeRecorder m_recorder;
};

TEST_F(PlanToolTest, ATurnedToolHasItsMeshCentreOnTheGivenOriginAndItsOutlineCentredThere)
{
    // Turned a quarter about the height: X along −z, Z along x.
    const CFrame f{{1, 2, 3}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
    // Three different sizes, so that a mix-up of axes shows. Half of them, (1, 2, 3), is the mesh
    // centre in the tool's own axes.
    const CVector3 size{2, 4, 6};
    CPlanObjTool* tool = CreateShapeTool(&Plan(), f, size, nullptr);
    ASSERT_NE(tool, nullptr);
    const CVector3 c{1, 2, 3};
    EXPECT_EQ(tool->m_centre, c);
    // The placement is the origin less the turned centre: X·1 + Y·2 + Z·3 is (3, 2, −1), so O is
    // (1, 2, 3) − (3, 2, −1) = (−2, 0, 4).
    EXPECT_EQ(tool->m_placement.O, f.O - (f.X * c.x + f.Y * c.y + f.Z * c.z));
    const CBox3& e = tool->m_extents;
    EXPECT_NEAR((e.minX + e.maxX) / 2, 1, 1e-12);
    EXPECT_NEAR((e.minY + e.maxY) / 2, 2, 1e-12);
    EXPECT_NEAR((e.minZ + e.maxZ) / 2, 3, 1e-12);
    // The quarter turn swaps the two level sizes: the tool's z size of 6 lies along the world's x,
    // and its x size of 2 along the world's z.
    EXPECT_NEAR(e.maxX - e.minX, 6, 1e-12);
    EXPECT_NEAR(e.maxZ - e.minZ, 2, 1e-12);
    // The Cube's 24 loop edges: the 8 upright ones add no top segment, and the 8 along z none
    // to the side.
    EXPECT_EQ(tool->m_topOutline.size(), 16u);
    // Six faces of four edges visit each of the twelve edges twice, so the four edges that point
    // along a view cost 4 × 2 = 8 segments, and 24 − 8 = 16 remain.
    EXPECT_EQ(tool->m_sideOutline.size(), 16u);
    // Segments are stored with the smaller x first; equal values are allowed for those that run
    // straight across.
    for (const PlanSegment& s : tool->m_topOutline)
        EXPECT_LE(s.x1, s.x2);
}

TEST_F(PlanToolTest, AnUprightEdgeGivesOnlyASideSegmentAndATinyOneNeither)
{
    auto* shape = new CShapeDescription;
    shape->m_name = "Sliver";
    shape->m_parts.resize(1);
    CShapePart& part = shape->m_parts[0];
    part.m_vertices = {{0, 0, 0}, {0, 1, 0}, {0.001, 0, 0}};
    const uint16_t loop[] = {0, 1, 2};
    part.AddFace(loop);
    CPlanObjTool* tool = MakeTool({0, 0, 0}, {1, 1, 1}, shape);
    ASSERT_NE(tool, nullptr);
    // 2 → 1 and 1 → 0 run upright (seen from above they are at most 0.001 long); 0 → 2 is
    // 0.001 long both ways.
    EXPECT_TRUE(tool->m_topOutline.empty());
    // The two long edges of the triangle, 2 → 1 and 1 → 0, each give one segment.
    ASSERT_EQ(tool->m_sideOutline.size(), 2u);
    // The order of the segments is not assumed. The edge 1 → 0 is the one with equal x at both
    // ends; the other long edge leans by 0.001.
    bool upright = false;
    for (const PlanSegment& s : tool->m_sideOutline)
        upright = upright || (s.x1 == s.x2 && std::abs(s.y2 - s.y1) > 0.9);
    EXPECT_TRUE(upright);
}

TEST_F(PlanToolTest, TheNameIsWholeUpTo79CharactersAndCutTo60WithPointsBeyond)
{
    struct Row {
        size_t length;
        std::string expected;
    };
    // The prefix "Shape " has 6 characters, so a name of 73 gives 79 and stays whole, while 74
    // gives 80 and is cut to 60 plus three points, 63 in all.
    const std::string n73(73, 'a');
    const std::string n74(74, 'b');
    for (const Row& row : {Row{73, "Shape " + n73}, Row{74, ("Shape " + n74).substr(0, 60) + "..."}}) {
        // The two rows use different letters, so a name left over from the first tool cannot pass
        // for the second.
        CShapeDescription* shape = MakeBoxShape(std::string(row.length, row.length == 73 ? 'a' : 'b'));
        CPlanObjTool* tool = MakeTool({0, 0, 0}, {1, 1, 1}, shape);
        std::string text;
        tool->GetName(0, text);
        EXPECT_EQ(text, row.expected) << row.length;
        EXPECT_EQ(tool->GetMenuId(0, &Pane()), 169u);
        EXPECT_EQ(tool->GetType(), kPlanTool);
    }
}

TEST_F(PlanToolTest, EveryDragSendsTheCodeOfItsKindAtEveryStep)
{
    MakeTool({0, 1, 0}, {2, 2, 2});
    CPlanObjTool* first = CPlanObjTool::s_pCurrent;
    // Drops the hint of the first tool's creation, leaving just those of the replacement.
    m_recorder.m_codes.clear();
    // A new tool over an existing one: 3, then 2.
    CPlanObjTool* tool = MakeTool({1, 1, 1}, {2, 2, 2});
    EXPECT_NE(tool, nullptr);
    (void)first;
    // The order counts: views hear that the old tool has gone before they hear of the new one.
    EXPECT_EQ(m_recorder.m_codes, (std::vector<int>{kShapeToolRemoved, kShapeToolCreated}));

    // One drag: the part seized, the keys held, the movement given to each step and the code each
    // effective step must send. The part numbers are the manipulator's in the first table and the
    // ruler's in the second.
    struct Row {
        int part;
        UINT keys;
        CVector3 move;
        int code;
    };
    // Gives the hit offset that a mouse press would have left. Jacks and rods are taken half the
    // tool's size plus 16 pixels out along its X axis, the pixels converted at the current zoom;
    // the move point has no offset.
    const auto offset = [&](int part) {
        const double l = Plan().PixelsToLength(16);
        const CFrame& p = Manip()->m_placement;
        if (part >= kManipFirstRod)
            return p.X * (Manip()->m_size.x / 2 + l);
        if (part >= kManipFirstJack)
            return p.X * (Manip()->m_size.x / 2 + l);
        return CVector3{0, 0, 0};
    };
    // Shift turns a drag of the move point into a resize, while Ctrl leaves every kind with its
    // code.
    const Row rows[] = {
        {kManipMovePoint, 0, {0.5, 0, 0}, kShapeToolMoved},
        {kManipMovePoint, MK_CONTROL, {0.3, 0, 0.2}, kShapeToolMoved},
        {kManipMovePoint, MK_SHIFT, {0.3, 0, 0}, kShapeToolResized},
        {kManipFirstJack, 0, {0.5, 0, 0}, kShapeToolResized},
        {kManipFirstJack, MK_SHIFT, {0.5, 0, 0}, kShapeToolResized},
        {kManipFirstRod, 0, {0, 0, 1.5}, kShapeToolMoved},
        {kManipFirstRod, MK_CONTROL, {0, 0, 0.7}, kShapeToolMoved},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.part * 100 + static_cast<int>(row.keys));
        // Stands in for the mouse's hit test; part and offset must be set before BeginDrag.
        Manip()->m_nHitPart = row.part;
        Manip()->m_hitOffset = offset(row.part);
        ASSERT_TRUE(Manip()->BeginDrag(&Plan(), kPlanModeBuild, row.keys, FALSE, FALSE));
        // Cleared after BeginDrag, so the list holds what the steps and EndDrag send.
        m_recorder.m_codes.clear();
        // Counts the steps that report a change. A step may change nothing, so the test does not
        // insist on three.
        int steps = 0;
        for (int i = 0; i < 3; ++i)
            steps += Manip()->DragStep(&Plan(), row.move, kUp, kX) ? 1 : 0;
        EXPECT_TRUE(Manip()->EndDrag(&Plan()));
        // Without this a drag that did nothing would pass, as two empty lists compare equal.
        EXPECT_GT(steps, 0);
        // Exactly one hint for each effective step. EndDrag has already run, so a hint of its own
        // would make the list too long.
        EXPECT_EQ(m_recorder.m_codes, std::vector<int>(static_cast<size_t>(steps), row.code));
        // Dragging the tool leaves the scene alone, so there is nothing to undo until it is
        // applied.
        EXPECT_EQ(m_undo.GetUndoCount(), 0);
    }

    // The ruler's drags, with and without Ctrl: the bar moves (0), the ends resize (1). A part
    // left on the manipulator by an earlier drag is not read.
    const Row ruler[] = {
        {2, 0, {0, 0.5, 0}, kShapeToolMoved},
        {2, MK_CONTROL, {0, 0.3, 0}, kShapeToolMoved},
        {4, 0, {0, 0.5, 0}, kShapeToolResized},
        {4, MK_CONTROL, {0, 0.3, 0}, kShapeToolResized},
        {6, 0, {0, 0.5, 0}, kShapeToolResized},
        {6, MK_CONTROL, {0, 0.3, 0}, kShapeToolResized},
    };
    for (const Row& row : ruler) {
        // Names the failing row in one number: part 4 with MK_CONTROL, which is 8, reads 408.
        SCOPED_TRACE(row.part * 100 + static_cast<int>(row.keys));
        Manip()->m_nHitPart = kManipFirstRod;
        tool->m_nHitPart = row.part;
        tool->m_hitOffset = {0, 0, 0};
        // The ruler's drags begin on the tool itself with the last argument TRUE, where the
        // manipulator's pass FALSE.
        ASSERT_TRUE(tool->BeginDrag(&Plan(), kPlanModeBuild, row.keys, FALSE, TRUE));
        m_recorder.m_codes.clear();
        int steps = 0;
        for (int i = 0; i < 2; ++i)
            steps += tool->DragStep(&Plan(), row.move, kUp, kX) ? 1 : 0;
        EXPECT_TRUE(tool->EndDrag(&Plan()));
        EXPECT_GT(steps, 0);
        EXPECT_EQ(m_recorder.m_codes, std::vector<int>(static_cast<size_t>(steps), row.code));
    }
    EXPECT_EQ(m_undo.GetUndoCount(), 0);
}

TEST_F(PlanToolTest, TheNodesWorldFrameIsTheIdentityForRootsAndTheParentsForPlainNodes)
{
    CFrame roomFrame = kIdentityFrame;
    roomFrame.O = {5, 1, 0};
    // A quarter turn and a doubling in the level plane. With both in the parent, composing the
    // frames in the wrong order gives another result.
    roomFrame.X = {0, 0, -2};
    roomFrame.Z = {2, 0, 0};
    m_pRoom->SetFrame(roomFrame);
    CFrame boxFrame = kIdentityFrame;
    boxFrame.O = {1, 0, 1};
    CPositNode* box = Link(m_pRoom, MakeNamedPosit("Box", boxFrame));
    auto group = std::make_unique<CGroupNode>();
    // Kept before the move below, which leaves the unique_ptr empty.
    CGroupNode* g = group.get();
    AppendChildUnrecorded(*box, std::move(group));
    // A root outside the document counts as a root too and gives the identity.
    CRootNode editingRoot;

    EXPECT_EQ(GetNodeWorldFrame(m_doc->GetSceneRoot()).O, kIdentityFrame.O);
    EXPECT_EQ(GetNodeWorldFrame(&editingRoot).X, kIdentityFrame.X);
    const CFrame w = GetNodeWorldFrame(box);
    // The box's origin (1, 0, 1) goes through the room's axes: (5, 1, 0) + (0, 0, −2) + (2, 0, 0)
    // = (7, 1, −2).
    const CFrame expected = ComposeFrames(boxFrame, roomFrame);
    EXPECT_EQ(w.O, expected.O);
    EXPECT_EQ(w.X, expected.X);
    EXPECT_EQ(w.Z, expected.Z);
    // The group has no frame of its own, so it reports that of the box it hangs under.
    const CFrame gw = GetNodeWorldFrame(g);
    EXPECT_EQ(gw.O, expected.O);
    EXPECT_EQ(gw.Z, expected.Z);
    EXPECT_EQ(GetNodeWorldFrame(m_pRoom).O, roomFrame.O);
}

TEST_F(PlanToolTest, TheDocumentHoldsTheToolsShapeUntilTheToolGoes)
{
    CShapeDescription* made = MakeBoxShape("Made");
    made->AddRef();  // the test's own, to watch the count
    // The tool takes over the reference that came with new; the one added above stays with the
    // test.
    CPlanObjTool* tool = MakeTool({0, 1, 0}, {2, 2, 2}, made);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(m_doc->GetToolShape(), made);
    // A lower bound, since the number of other holders is not part of the rule.
    EXPECT_GE(made->GetRefCount(), 2);
    // Add: the tool goes and the document lets go of the shape.
    ApplyShape(&Plan(), 0);
    EXPECT_EQ(CPlanObjTool::s_pCurrent, nullptr);
    EXPECT_EQ(m_doc->GetToolShape(), nullptr);
    // Waits because the last references may be dropped only after ApplyShape has returned. The one
    // left is the test's.
    EXPECT_TRUE(WaitFor([&] { return made->GetRefCount() == 1; }));
    EXPECT_EQ(m_undo.GetUndoCount(), 1);
    m_undo.Undo();
    // Neither the undo step nor its undoing holds on to the shape.
    EXPECT_EQ(made->GetRefCount(), 1);
    made->Release();

    // The Cube is never freed: New Shape with the document's current shape takes a reference
    // and Escape gives it back.
    CShapeDescription* cube = CShapeDescription::GetCube();
    // The Cube is shared, so its count is compared with the value before the tool, not with a
    // fixed number.
    const int count = cube->GetRefCount();
    MakeTool({0, 1, 0}, {1, 1, 1});
    EXPECT_EQ(m_doc->GetToolShape(), cube);
    CPlanObjTool::s_pCurrent->Detach(&Plan(), TRUE);
    EXPECT_TRUE(WaitFor([&] { return cube->GetRefCount() == count; }));
}

TEST_F(PlanToolTest, HostileDefaultScalesGiveFiniteToolsAndAShapeWithoutPartsIsRefused)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, negative, not a number and both infinities, alone and together; each must fall back to
    // 4, 4, 4.
    const CVector3 scales[] = {{0, 4, 4}, {4, -1, 4}, {4, 4, nan}, {inf, 4, 4}, {-inf, nan, 0}};
    for (const CVector3& scale : scales) {
        CShapeDescription* shape = MakeBoxShape("Hostile", scale);
        shape->m_keep = 1;
        EXPECT_EQ(GetShapeProportions(shape), (CVector3{4, 4, 4}));
        m_doc->SetGalleryShape(shape);
        // The gallery now holds its own reference, which keeps the pointer good for InsertShapeAt
        // below.
        shape->Release();
        // InsertShapeAt takes client pixels, so the plan point is converted first.
        const POINT p = Pane().PlanToClient(2.0, 2.0);
        Pane().InsertShapeAt(shape, p);
        CPlanObjTool* tool = CPlanObjTool::s_pCurrent;
        ASSERT_NE(tool, nullptr);
        for (double v : {tool->m_size.x, tool->m_size.y, tool->m_size.z, tool->m_placement.O.x,
                         tool->m_placement.O.y, tool->m_placement.O.z})
            EXPECT_TRUE(std::isfinite(v));
        // Positive as well as finite: a size of 0 would pass the loop above.
        EXPECT_GT(tool->m_size.x, 0);
        EXPECT_EQ(tool->m_size.x, tool->m_size.z);
        EXPECT_EQ(tool->m_size.x, tool->m_size.y);  // the keep flag: all proportions kept
        tool->Detach(&Plan(), TRUE);
    }
    EXPECT_EQ(GetShapeProportions(nullptr), (CVector3{4, 4, 4}));
    // Unequal but valid values must come back unchanged.
    const CVector3 fine{2, 3, 5};
    CShapeDescription* good = MakeBoxShape("Good", fine);
    EXPECT_EQ(GetShapeProportions(good), fine);
    good->Release();
    m_doc->SetGalleryShape(nullptr);

    // A shape without parts: message 211 and the tool stays.
    CScriptedPrompts prompts;
    auto* empty = new CShapeDescription;
    CPlanObjTool* tool = MakeTool({0, 1, 0}, {1, 1, 1}, empty);
    ASSERT_NE(tool, nullptr);
    // With no vertices to measure, the centre is zero.
    EXPECT_EQ(tool->m_centre, (CVector3{0, 0, 0}));
    // Announced before the call, because the box opens and must be answered inside ApplyShape.
    prompts.ExpectMessageBox(LoadString(IDS_SHAPE_FAILED), IDOK);
    ApplyShape(&Plan(), 0);
    EXPECT_EQ(CPlanObjTool::s_pCurrent, tool);
    prompts.ExpectMessageBox(LoadString(IDS_SHAPE_FAILED), IDOK);
    CutCopyWithShape(&Plan(), FALSE);
    EXPECT_EQ(CPlanObjTool::s_pCurrent, tool);
    // The refused call leaves the clipboard and the undo list as they were.
    EXPECT_EQ(m_doc->GetClipboardObject(), nullptr);
    EXPECT_EQ(m_undo.GetUndoCount(), 0);
}

TEST_F(PlanToolTest, TheCommandsFollowTheToolAndItsPartsAndBeginnerModeEndsWithAnApplication)
{
    // Asks the plan alone, without the frame's routing. The first value tells whether it answered
    // for the command and did not pass it on, the second whether the command is enabled.
    const auto update = [&](UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        const BOOL answered = Plan().OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return std::pair<bool, bool>{answered && !ui.m_bContinueRouting, ui.m_bEnabled != FALSE};
    };
    // Without a tool: Add and Extract disabled, Cut, Copy and Delete left to later targets.
    EXPECT_EQ(update(ID_PLAN_ADD_SHAPE), (std::pair<bool, bool>{true, false}));
    EXPECT_EQ(update(ID_PLAN_EXTRACT_SHAPE), (std::pair<bool, bool>{true, false}));
    for (UINT id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_CLEAR}) {
        EXPECT_FALSE(update(id).first) << id;
        EXPECT_FALSE(Plan().OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)) << id;
    }
    EXPECT_EQ(update(ID_PLAN_NEW_SHAPE), (std::pair<bool, bool>{true, true}));

    // A tool of two parts: Add only.
    CShapeDescription* two = MakeBoxShape("Two");
    two->m_parts.resize(2);
    // Copied after the resize, which may move the parts in memory.
    two->m_parts[1].Copy(two->m_parts[0]);
    MakeTool({0, 1, 0}, {1, 1, 1}, two);
    EXPECT_EQ(update(ID_PLAN_ADD_SHAPE), (std::pair<bool, bool>{true, true}));
    // Answered but disabled: unlike the case without a tool, these commands do not go on to later
    // targets.
    for (UINT id : {ID_PLAN_EXTRACT_SHAPE, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_CLEAR})
        EXPECT_EQ(update(id), (std::pair<bool, bool>{true, false})) << id;
    // One part, across the slab's top: all five.
    MakeTool({0, 0, 0}, {1, 1, 1});
    for (UINT id : {ID_PLAN_ADD_SHAPE, ID_PLAN_EXTRACT_SHAPE, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_CLEAR})
        EXPECT_EQ(update(id), (std::pair<bool, bool>{true, true})) << id;

    // Delete with a tool is Extract Shape; the first application ends beginner mode.
    const int novice = CKvaDoc::s_nNoviceUser;
    // Both flags are static and outlive the test, so they are saved here and put back at the end.
    const int32_t blink = CKvaDoc::s_nBlinkFlag;
    CKvaDoc::s_nNoviceUser = 1;
    CKvaDoc::s_nBlinkFlag = 1;
    ASSERT_TRUE(Plan().OnCmdMsg(ID_EDIT_CLEAR, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(CPlanObjTool::s_pCurrent, nullptr);
    ASSERT_EQ(m_undo.GetUndoCount(), 1);
    EXPECT_EQ(m_undo.GetUndoNameId(0), UINT(IDS_UNDO_EXTRACTING_SHAPE));
    EXPECT_EQ(CKvaDoc::s_nNoviceUser, 0);
    EXPECT_EQ(CKvaDoc::s_nBlinkFlag, 0);
    CKvaDoc::s_nNoviceUser = novice;
    CKvaDoc::s_nBlinkFlag = blink;
}

TEST_F(PlanToolTest, TheGallerysNewShapeBecomesTheToolsShapeOnHintNine)
{
    CPlanObjTool* tool = MakeTool({0, 1, 0}, {2, 2, 2});
    ASSERT_NE(tool, nullptr);
    // A number, not a reference, since the tool's outline is rebuilt below.
    const size_t cubeSegments = tool->m_sideOutline.size();
    // A wedge: the Cube's part with the top face's far edge pulled down.
    CShapeDescription* wedge = new CShapeDescription;
    wedge->m_name = "Wedge";
    wedge->m_parts.resize(1);
    CShapePart& part = wedge->m_parts[0];
    // Four corner points and four triangles make 12 loop edges, so the side outline cannot reach
    // the Cube's 16 segments.
    part.m_vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto& face : {std::array<uint16_t, 3>{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}})
        part.AddFace(face);
    m_doc->SetToolShape(wedge);
    // The document holds its own reference by now, so the pointer can still be compared below.
    wedge->Release();
    // Any mode but Build would do; it makes the switch back visible.
    Plan().m_nMode = kPlanModeObject;
    ShapeToolHintRecord record{kShapeToolShapeChosen, nullptr};
    // Setting the shape in the document is only half of it: the tool takes it up on this hint. The
    // record lives on the stack and need last only for the call.
    m_doc->UpdateAllViewsEx(nullptr, kHintShapeTool, &record);
    EXPECT_EQ(Plan().m_nMode, kPlanModeBuild);
    EXPECT_EQ(tool->GetShape(), wedge);
    EXPECT_NE(tool->m_sideOutline.size(), cubeSegments);
    std::string name;
    tool->GetName(0, name);
    EXPECT_EQ(name, "Shape Wedge");
    tool->Detach(&Plan(), TRUE);
    EXPECT_EQ(m_doc->GetToolShape(), nullptr);
}

} // namespace
} // namespace vireon::test
