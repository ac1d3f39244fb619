// The plan's modes and their check marks, the detaching rule of each mode command, the object
// context commands with their context, and Paste, in the real main frame.

#include "tests/plan/PlanFixture.h"
#include "tests/plan/PlanTestDoubles.h"

#include "doc/UpdateHint.h"
#include "model/Bounds.h"
#include "model/UndoManager.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtWidgets/QMenu>

namespace vireon::test {
namespace {

// Sends a fresh CCmdUI through the target's update routing and returns it by value, so a test can
// read m_nCheck and m_bEnabled without opening a menu.
CCmdUI Update(CCmdTarget* target, UINT nID)
{
    CCmdUI ui;
    ui.m_nID = nID;
    ui.DoUpdate(target, TRUE);
    return ui;
}

// This array and kModes run in parallel: the command at index i must select the mode at index i. A
// new mode needs an entry at the same position in both, or the check mark test compares the wrong
// pair.
constexpr UINT kModeCommands[] = {ID_PLAN_OBJECT_MODE,  ID_PLAN_BUILD_MODE, ID_PLAN_POLYGON_MODE,
                                  ID_PLAN_SPLINE_MODE,  ID_PLAN_ZOOM_MODE,  ID_PLAN_MOVE_PLAN_MODE};
constexpr int kModes[] = {kPlanModeObject, kPlanModeBuild, kPlanModePolygon,
                          kPlanModeSpline, kPlanModeZoom,  kPlanModeMovePlan};

// Adds a beep log to the window fixture. The recorder is installed after the base setup and put
// back before the base teardown, so m_beeps holds only what happens while a test has its window.
class PlanModesTest : public PlanWindowTest {
protected:
    void SetUp() override
    {
        PlanWindowTest::SetUp();
        // The lambda captures this, so it must not stay installed longer than the fixture lives.
        // The call returns the recorder it replaces, which TearDown needs.
        m_previousBeep = SetMessageBeepRecorder([this](UINT type) { m_beeps.push_back(type); });
    }
    void TearDown() override
    {
        SetMessageBeepRecorder(m_previousBeep);
        PlanWindowTest::TearDown();
    }
    // Beep types in order of arrival. Tests compare the whole vector, so one beep too many fails
    // just as a missing one does.
    std::vector<UINT> m_beeps;
    MessageBeepRecorder m_previousBeep;
};

TEST_F(PlanModesTest, TheCheckMarksFollowTheMode)
{
    Start();
    // Build is the mode right after the start, before any command has run.
    EXPECT_EQ(Plan().m_nMode, kPlanModeBuild);
    for (size_t i = 0; i < std::size(kModeCommands); ++i) {
        ASSERT_TRUE(Run(kModeCommands[i]));
        EXPECT_EQ(Plan().m_nMode, kModes[i]);
        // After each command all six are queried, which proves that exactly one mark is set. With
        // i = 2 only ID_PLAN_POLYGON_MODE may report 1, and the other five must report 0,
        // including the one checked in the previous round.
        for (size_t k = 0; k < std::size(kModeCommands); ++k)
            EXPECT_EQ(Update(&Frame(), kModeCommands[k]).m_nCheck, k == i ? 1 : 0) << kModeCommands[k];
    }
}

TEST_F(PlanModesTest, MovePlanAndZoomRememberThePreviousMode)
{
    Start();
    ASSERT_TRUE(Run(ID_PLAN_SPLINE_MODE));
    ASSERT_TRUE(Run(ID_PLAN_MOVE_PLAN_MODE));
    // The command stores the mode it leaves, here Spline, before it switches. The end of the drag
    // below depends on that stored value.
    EXPECT_EQ(Plan().m_nPrevMode, kPlanModeSpline);
    // One drag on empty plan, then Spline again.
    Pane().OnLButtonDown(MK_LBUTTON, {200, 200});
    Pane().OnMouseMove(MK_LBUTTON, {210, 205});
    // Releasing the button ends the single drag, and this is what brings the stored mode back. No
    // command is run in between.
    Pane().OnLButtonUp(0, {210, 205});
    EXPECT_EQ(Plan().m_nMode, kPlanModeSpline);
    ASSERT_TRUE(Run(ID_PLAN_ZOOM_MODE));
    // The second run finds Zoom already active and stores that as the previous mode. The Spline
    // stored by the first run is overwritten, so m_nPrevMode ends as Zoom.
    ASSERT_TRUE(Run(ID_PLAN_ZOOM_MODE));
    EXPECT_EQ(Plan().m_nPrevMode, kPlanModeZoom);
}

TEST_F(PlanModesTest, EachModeCommandDetachesItsKinds)
{
    Start();
    struct Case {
        UINT nCommand;
        // True means that an object of this kind survives the command. Zoom and Move Plan keep all
        // three kinds, Build removes all three, and the tool survives only those first two.
        bool toolStays, manipStays, polygonStays;
    };
    const Case cases[] = {
        {ID_PLAN_OBJECT_MODE, false, true, false},  {ID_PLAN_BUILD_MODE, false, false, false},
        {ID_PLAN_POLYGON_MODE, false, true, true},  {ID_PLAN_SPLINE_MODE, false, true, true},
        {ID_PLAN_ZOOM_MODE, true, true, true},      {ID_PLAN_MOVE_PLAN_MODE, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCommand);
        // The doubles keep pointers to these counters, which live for one round only. No double
        // may therefore outlast the round, and the sweep at its end sees to that.
        int tool = 0, manip = 0, polygon = 0;
        // The three boxes lie side by side, at x 0 to 1, 2 to 3 and 4 to 5, so they do not
        // overlap.
        AttachDouble(Plan(), kPlanTool, 0, 0, 1, 1)->m_pDetached = &tool;
        AttachDouble(Plan(), kPlanManip, 2, 0, 3, 1)->m_pDetached = &manip;
        AttachDouble(Plan(), kPlanPolygon, 4, 0, 5, 1)->m_pDetached = &polygon;
        ASSERT_TRUE(Run(c.nCommand));
        // The counters are read before the sweep below, so nothing the sweep does to the survivors
        // can change the result.
        EXPECT_EQ(tool, c.toolStays ? 0 : 1);
        EXPECT_EQ(manip, c.manipStays ? 0 : 1);
        EXPECT_EQ(polygon, c.polygonStays ? 0 : 1);
        // Removes the survivors of this round. Without it the next row would start with two
        // objects of a kind, one of them pointing at a dead counter. The search restarts after
        // each removal until the kind is gone.
        for (int kind : {kPlanTool, kPlanManip, kPlanPolygon})
            while (CPlanObj* left = Plan().m_root.FindFirstOfKind(kind))
                CPlanObjList::RemoveAndDelete(left, &Plan(), FALSE);
    }
}

TEST_F(PlanModesTest, HintNineWithAnyCodeSetsBuildMode)
{
    Start();
    for (int32_t code : {0, 1, 2, 3, 4}) {
        // Set anew for each code, because the hint handled in the previous round has already left
        // the plan in Build mode and would hide a code that does nothing.
        Plan().m_nMode = kPlanModeZoom;
        ShapeToolHintRecord record{code, nullptr};
        Pane().OnUpdate(nullptr, kHintShapeTool, &record);
        EXPECT_EQ(Plan().m_nMode, kPlanModeBuild) << code;
    }
}

TEST_F(PlanModesTest, AContextCommandReachesTheObjectUnderTheMenuOnce)
{
    Start();
    CScriptedPrompts prompts;
    // The box reaches from (-2, -2) to (2, 2), so the point (0.5, 0.5) used below falls inside it.
    CDoubleObj* object = AttachDouble(Plan(), kPlanTopGuide, -2, -2, 2, 2);
    object->m_nMenu = IDR_MENU_PLAN_CONTEXT;
    CPlanView& pane = Pane();
    const POINT at = pane.PlanToClient(0.5, 0.5);
    const QPoint screen = pane.mapToGlobal(QPoint(at.x, at.y));
    // The scripted menu answers with the fifth command of the object range. The callback looks at
    // the menu while it is open; an ASSERT in it leaves only the callback, not the test.
    prompts.ExpectPopupMenu(ID_PLAN_OBJECT_FIRST + 4, [&](const CPromptRequest& request) {
        ASSERT_NE(request.pMenu, nullptr);
        // The object's menu opens with its first item as the default.
        ASSERT_NE(request.pMenu->defaultAction(), nullptr);
        EXPECT_EQ(GetCommandId(request.pMenu->defaultAction()), ID_PLAN_SET_CAMERA_HERE);
    });
    pane.OnContextMenu({screen.x(), screen.y()});
    // The double records the command it receives, which shows that the id chosen in the menu
    // arrives unchanged.
    EXPECT_EQ(object->m_nCommand, ID_PLAN_OBJECT_FIRST + 4u);
    EXPECT_EQ(object->m_pCommandPane, &pane);
    // The click was rounded to a whole pixel, so the expected point is calculated back from that
    // pixel. Comparing with exactly (0.5, 0.5) could fail by a fraction of a pixel.
    const CPoint2D p = pane.ClientToPlan(at);
    EXPECT_DOUBLE_EQ(object->m_ptCommand.x, p.x);
    EXPECT_DOUBLE_EQ(object->m_ptCommand.y, p.y);
    // Object and pane are both cleared once the command has been delivered, so a later command
    // cannot reach the same object again.
    EXPECT_EQ(Plan().m_pContextObj.Get(), nullptr);
    EXPECT_EQ(Plan().m_pContextPane, nullptr);
    EXPECT_TRUE(m_beeps.empty());

    // Without a context: a beep and nothing else; the update disables.
    object->m_nCommand = 0;
    EXPECT_FALSE(Update(&Frame(), ID_PLAN_OBJECT_FIRST).m_bEnabled);
    // Calls the handler directly, since the update above has just reported the command as
    // disabled.
    Plan().OnObjectCommand(ID_PLAN_OBJECT_FIRST);
    EXPECT_EQ(object->m_nCommand, 0u);
    EXPECT_EQ(m_beeps, std::vector<UINT>{0xFFFFFFFFu});

    // With a context the update asks the object.
    Plan().m_pContextObj = object;
    // Object and pane together form the context, so the test sets both by hand in place of a menu.
    Plan().m_pContextPane = &pane;
    EXPECT_TRUE(Update(&Frame(), ID_PLAN_OBJECT_LAST).m_bEnabled);
    // Only a lower bound, because how often the routing asks for an update is not part of the
    // rule.
    EXPECT_GE(object->m_nUpdates, 1);
}

TEST_F(PlanModesTest, ARebuildAfterADismissedMenuClearsTheContext)
{
    Start();
    CScriptedPrompts prompts;
    CDoubleObj* object = AttachDouble(Plan(), kPlanManip, -2, -2, 2, 2);
    object->m_nMenu = IDR_MENU_PLAN_CONTEXT;
    const POINT at = Pane().PlanToClient(0, 0);
    const QPoint screen = Pane().mapToGlobal(QPoint(at.x, at.y));
    // The answer 0 stands for a menu closed without a choice.
    prompts.ExpectPopupMenu(0);
    Pane().OnContextMenu({screen.x(), screen.y()});
    // A dismissed menu leaves its object as the context, unlike a delivered command, which clears
    // it. This leftover is what the rebuild has to deal with.
    EXPECT_EQ(Plan().m_pContextObj.Get(), object);
    // Any hint 1 rebuilds and takes the manipulator away.
    Pane().OnUpdate(nullptr, kHintStructure, nullptr);
    // From here on the raw pointer object must not be used, since the rebuild has taken the
    // manipulator out of the plan. The context has to drop to null by itself.
    EXPECT_EQ(Plan().m_pContextObj.Get(), nullptr);
    EXPECT_FALSE(Update(&Frame(), ID_PLAN_OBJECT_FIRST + 1).m_bEnabled);
    // The command chosen from the dismissed menu's object finds no context.
    Plan().OnObjectCommand(ID_PLAN_OBJECT_FIRST + 1);
    EXPECT_EQ(m_beeps, std::vector<UINT>{0xFFFFFFFFu});
}

TEST_F(PlanModesTest, AnObjectWithoutAMenuShowsNone)
{
    Start();
    // An unscripted menu would fail the test.
    CDoubleObj* object = AttachDouble(Plan(), kPlanTopGuide, -2, -2, 2, 2);
    // The centre of the double's box, so an object really is under the pointer and only its unset
    // m_nMenu keeps the menu away.
    const POINT at = Pane().PlanToClient(0, 0);
    const QPoint screen = Pane().mapToGlobal(QPoint(at.x, at.y));
    Pane().OnContextMenu({screen.x(), screen.y()});
    // An object that shows no menu does not become the context either.
    EXPECT_EQ(Plan().m_pContextObj.Get(), nullptr);
    (void)object;
}

TEST_F(PlanModesTest, TheKeyboardMenuIsThePlansMenuAtTheCornerEvenOverAnObject)
{
    Start();
    CScriptedPrompts prompts;
    // A box 2000 units wide with a menu of its own. If the keyboard menu looked for an object as a
    // click does, it would find this one.
    CDoubleObj* object = AttachDouble(Plan(), kPlanTopGuide, -1000, -1000, 1000, 1000);
    object->m_nMenu = IDR_MENU_PLAN_CONTEXT;
    // Five pixels right of and below the pane's top left corner, in screen coordinates as the
    // request reports them.
    const QPoint corner = Pane().mapToGlobal(QPoint(0, 0)) + QPoint(5, 5);
    for (int mode : {kPlanModeBuild, kPlanModeZoom}) {
        Plan().m_nMode = mode;
        prompts.ExpectPopupMenu(0, [&](const CPromptRequest& request) {
            EXPECT_EQ(request.ptScreen, corner);
            ASSERT_NE(request.pMenu, nullptr);
            EXPECT_EQ(request.pMenu->title(), QStringLiteral("Plan"));
            // The default item depends on the mode: Fit Scene in Zoom mode, Set Camera Here in
            // Build mode.
            EXPECT_EQ(GetCommandId(request.pMenu->defaultAction()),
                      mode == kPlanModeZoom ? UINT(ID_PLAN_FIT_SCENE) : UINT(ID_PLAN_SET_CAMERA_HERE));
            // The flag holds only while the menu is open. It is checked here from inside the menu,
            // and again as cleared after the call returns.
            EXPECT_TRUE(Plan().m_bKeyboardMenu);
        });
        // The point (-1, -1) is how Windows reports a context menu asked for by keyboard, so it is
        // not a position to test for hits.
        Pane().OnContextMenu({-1, -1});
        EXPECT_FALSE(Plan().m_bKeyboardMenu);
        EXPECT_EQ(Plan().m_pContextObj.Get(), nullptr);
        // The pane is kept although no object is, because commands of the plan's menu such as
        // Paste need to know where they were called.
        EXPECT_EQ(Plan().m_pContextPane, &Pane());
    }
}

class PlanPasteTest : public PlanModesTest {
protected:
    // A clipboard object: a posit holding a 2 × 2 × 2 box centred at (0, 1, 0).
    CPositNode* SetClipboard()
    {
        auto clip = MakeNamedPosit("Chair");
        Link(clip.get(), MakeBoxFaceset({-1, 0, -1}, {1, 2, 1}));
        // The plain pointer is taken before the move, because clip is empty afterwards and the
        // document holds the node.
        CPositNode* raw = clip.get();
        m_doc->SetClipboardObject(std::move(clip));
        return raw;
    }
    // The positioned children of a group.
    static std::vector<CPositNode*> Posits(CGroupNode* group)
    {
        std::vector<CPositNode*> out;
        // Looks at direct children only; a posit inside another posit is not counted.
        for (CSceneNode* child : group->GetChildren())
            if (child->GetType() == kNodePosit)
                out.push_back(static_cast<CPositNode*>(child));
        return out;
    }
    static CVector3 BoxCentre(const CPositNode* posit)
    {
        CBox3 b;
        // The box is measured with the posit's world transform, so the centre is in scene
        // coordinates and can be compared with the context point directly.
        GetNodeBoundingBox(posit, b, GetWorldTransform(posit));
        return {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2};
    }
};

TEST_F(PlanPasteTest, PasteIsEnabledOnlyWithAClipboardObjectWithChildren)
{
    Start();
    EXPECT_FALSE(Update(&Frame(), ID_PLAN_PASTE).m_bEnabled);
    // A posit without children does not enable the command; there must be something in it to
    // place.
    m_doc->SetClipboardObject(MakeNamedPosit("Empty"));
    EXPECT_FALSE(Update(&Frame(), ID_PLAN_PASTE).m_bEnabled);
    SetClipboard();
    EXPECT_TRUE(Update(&Frame(), ID_PLAN_PASTE).m_bEnabled);
}

TEST_F(PlanPasteTest, TheCopyLandsAtTheContextPointAsOneUndoStep)
{
    Start();
    SetClipboard();
    CGroupNode* root = m_doc->GetWorkingRoot();
    // The copy goes under the current node, so the root is made current and its children are
    // counted before and after.
    m_doc->SetCurrentNode(root);
    const size_t before = Posits(root).size();
    CUndoManager* undo = GetCurrentUndoManager();
    const int32_t steps = undo->GetUndoCount();
    // The second value is z here, because the top pane looks down on the scene: (3, -2) means x =
    // 3 and z = -2.
    Plan().m_ptContext = {3, -2};
    Plan().m_pContextPane = &Pane();
    ASSERT_TRUE(Run(ID_PLAN_PASTE));
    const std::vector<CPositNode*> after = Posits(root);
    ASSERT_EQ(after.size(), before + 1);
    CPositNode* copy = nullptr;
    // Searches by the start of the name, so the copy may carry a suffix and may stand anywhere
    // among the children.
    for (CPositNode* p : after)
        if (p->GetName().value_or("").rfind("Chair", 0) == 0)
            copy = p;
    ASSERT_NE(copy, nullptr);
    const CBox3& v = Geometry().m_visible;
    const CVector3 c = BoxCentre(copy);
    EXPECT_NEAR(c.x, 3, 1e-9);
    // The top pane gives no height, so the centre goes to the middle of the visible range. With a
    // range of 0 to 3 that would be 1.5.
    EXPECT_NEAR(c.y, (v.minY + v.maxY) / 2, 1e-9);
    EXPECT_NEAR(c.z, -2, 1e-9);
    // Adding and placing the copy must count as a single step, so that one undo takes both back.
    EXPECT_EQ(undo->GetUndoCount(), steps + 1);
    EXPECT_EQ(undo->GetUndoList().GetNewest()->GetNameId(), UINT(IDS_UNDO_COPY_OBJECT));
}

TEST_F(PlanPasteTest, APlacementBeyondTheLimitsIsRefusedWithTheMessage)
{
    Start();
    SetClipboard();
    CScriptedPrompts prompts;
    prompts.ExpectMessageBox(LoadString(IDS_SCENE_TOO_LARGE), IDOK);
    CGroupNode* root = m_doc->GetWorkingRoot();
    m_doc->SetCurrentNode(root);
    const size_t before = Posits(root).size();
    // The box is 2 wide, so centred on 499.5 its sides would lie at 498.5 and 500.5.
    Plan().m_ptContext = {499.5, 0};
    Plan().m_pContextPane = &Pane();
    // Run still reports success, because the command was handled; the refusal shows only in the
    // message and in the unchanged count.
    ASSERT_TRUE(Run(ID_PLAN_PASTE));
    EXPECT_EQ(Posits(root).size(), before);
}

TEST_F(PlanPasteTest, InTheElevationPaneTheHeightComesFromTheContextPoint)
{
    Start();
    SetClipboard();
    // The test splits the row in half first, so that there is an elevation pane to paste in.
    ASSERT_TRUE(Plan().SplitRow(Plan().GetRowHeight(0) / 2));
    CGroupNode* root = m_doc->GetWorkingRoot();
    m_doc->SetCurrentNode(root);
    // In this pane the second value is the height, so (2, 5) means x = 2 and y = 5. The missing
    // depth comes from the middle of the visible range.
    Plan().m_ptContext = {2, 5};
    Plan().m_pContextPane = Plan().GetElevationPane();
    ASSERT_TRUE(Run(ID_PLAN_PASTE));
    const std::vector<CPositNode*> after = Posits(root);
    ASSERT_FALSE(after.empty());
    // Takes the last child as the copy, which relies on the paste appending to the group.
    const CVector3 c = BoxCentre(after.back());
    const CBox3& v = Geometry().m_visible;
    EXPECT_NEAR(c.x, 2, 1e-9);
    EXPECT_NEAR(c.y, 5, 1e-9);
    EXPECT_NEAR(c.z, (v.minZ + v.maxZ) / 2, 1e-9);
}

TEST_F(PlanPasteTest, AFaceSetMadeCurrentPastesIntoItsParent)
{
    Start();
    SetClipboard();
    CGroupNode* root = m_doc->GetWorkingRoot();
    CPositNode* room = Link(root, MakeNamedPosit("Room"));
    CSceneNode* faces = Link(room, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
    // A face set cannot take the copy, so the paste has to go up to the room that holds it.
    m_doc->SetCurrentNode(faces);
    Plan().m_ptContext = {1, 1};
    Plan().m_pContextPane = &Pane();
    ASSERT_TRUE(Run(ID_PLAN_PASTE));
    // The room held a face set but no posit before, so the one posit found now is the copy.
    EXPECT_EQ(Posits(room).size(), 1u);
}

} // namespace
} // namespace vireon::test
