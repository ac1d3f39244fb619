// The panes' mouse and keyboard input and the drag protocol of plan objects, driven through the
// real main frame's plan with test-double objects: the move vectors, the cancels, the dropped
// keys, the read-outs, panning, the band, double click, cursors, help ids, the step loop and
// the feedback list.

#include "tests/plan/PlanFixture.h"
#include "tests/plan/PlanTestDoubles.h"

#include "model/UndoManager.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanRuler.h"
#include "plan/PlanRulerView.h"
#include "platform/Prompt.h"
#include "platform/ResourceImage.h"
#include "platform/StatusBar.h"
#include "platform/StringTable.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtWidgets/QMenu>

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>

#include <cmath>
#include <numbers>

namespace vireon::test {
namespace {

// Thirty degrees, where cosine (about 0.866) and sine (0.5) differ. At 45 degrees the two would be
// equal, and a swapped axis could pass the checks unseen.
constexpr double kTurn = std::numbers::pi / 6;

// A mouse event sent the way the window system delivers it, through the application's filters.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The widget position and its global counterpart are both filled in, since handlers may read
    // either. sendEvent delivers before it returns and takes no ownership, so the event can live
    // on the stack and a test can check the result on the next line.
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// With autoRepeat set the event counts as one of the keyboard's repeats, which is how the tests
// tell a held key from a fresh press or a true release.
void SendKey(QWidget* widget, QEvent::Type type, int key, bool autoRepeat = false,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(widget, &event);
}

// Adds to the plan window fixture a record of the message beeps, a way to turn the plan, and
// shortcuts that find client points and status texts. Tests call Start themselves before they use
// Pane or Plan.
class PlanInputTest : public PlanWindowTest {
protected:
    void SetUp() override
    {
        PlanWindowTest::SetUp();
        // The recorder captures this fixture, so the previous one is kept here and put back in
        // TearDown before the base class takes the window down.
        m_previousBeep = SetMessageBeepRecorder([this](UINT type) { m_beeps.push_back(type); });
    }
    void TearDown() override
    {
        SetMessageBeepRecorder(m_previousBeep);
        PlanWindowTest::TearDown();
    }
    // The plan turned about its vertical axis.
    void Turn(double angle)
    {
        // The turn starts from the identity frame, so the angle is absolute: a second call
        // replaces the first turn and does not add to it.
        CFrame f = kIdentityFrame;
        f.TurnAxesAboutY(angle);
        Geometry().m_orientation = f;
    }
    // Plan coordinates to whole client pixels of the given pane. The rounding means that
    // converting back need not give exactly u and v.
    QPoint ClientOf(CPlanView& pane, double u, double v)
    {
        const POINT p = pane.PlanToClient(u, v);
        return {p.x, p.y};
    }
    QString MessageText() { return Frame().GetMessageBar()->GetPaneText(0); }
    QString PaneText(UINT nID)
    {
        // The pane is looked up by its command id, so the tests do not depend on the order of the
        // indicators.
        CStatusBar* bar = Frame().GetMessageBar();
        return bar->GetPaneText(bar->CommandToIndex(nID));
    }
    // Presses on the double's centre (a top-pane double from (−2, −2) to (2, 2)).
    CDoubleObj* PressOnDouble(PlanObjKind kind = kPlanTopGuide)
    {
        // The box is centred on the origin, so the press at (0, 0) lands inside it. The button is
        // left down: the caller must release it or cancel, and may delete the object through
        // CPlanObjList::RemoveAndDelete.
        CDoubleObj* object = AttachDouble(Plan(), kind, -2, -2, 2, 2);
        SendMouse(&Pane(), QEvent::MouseButtonPress, ClientOf(Pane(), 0, 0), Qt::LeftButton, Qt::LeftButton);
        return object;
    }
    std::vector<UINT> m_beeps;
    MessageBeepRecorder m_previousBeep;
};

// Pixels become plan units by division by the zoom and then world vectors along the turned axes.
// The same mouse path of (8, 4) pixels is used in both panes, so du and dv serve both halves.
TEST_F(PlanInputTest, TheMoveVectorsFollowTheTurnedPlanInBothPanes)
{
    Start();
    Turn(kTurn);
    const CFrame& o = Geometry().m_orientation;
    CDoubleObj* object = PressOnDouble();
    ASSERT_EQ(Pane().GetInputState(), CPlanView::InputState::ObjectDrag);
    // The move is measured from the pixel that was pressed, so the offset added to it is exactly
    // the drag distance.
    const QPoint start = ClientOf(Pane(), 0, 0);
    SendMouse(&Pane(), QEvent::MouseMove, start + QPoint(8, 4), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(object->m_moves.size(), 1u);
    const double du = 8 / Geometry().m_dZoom;
    const double dv = 4 / Geometry().m_dZoom;
    // In the top pane, screen right runs along the turned X and screen down along the turned Z. At
    // a zoom of 20, for example, the move would be 0.4 along X and 0.2 along Z.
    const CVector3 expected = o.X * du + o.Z * dv;
    EXPECT_NEAR(object->m_moves[0].x, expected.x, 1e-12);
    EXPECT_NEAR(object->m_moves[0].y, expected.y, 1e-12);
    EXPECT_NEAR(object->m_moves[0].z, expected.z, 1e-12);
    // A turn about Y leaves Y itself alone, so the normal of the top pane stays (0, 1, 0) while
    // the X axis handed to the step is the turned one.
    EXPECT_NEAR(object->m_normals[0].y, 1, 1e-12);
    EXPECT_NEAR(object->m_axes[0].x, o.X.x, 1e-12);
    EXPECT_NEAR(object->m_axes[0].z, o.X.z, 1e-12);
    SendMouse(&Pane(), QEvent::MouseButtonRelease, start + QPoint(8, 4), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Pane().GetInputState(), CPlanView::InputState::Idle);
    EXPECT_EQ(object->m_nEnds, 1);

    // The elevation pane: (du, dv, 0), screen down is −y; the normal is the turned depth axis.
    ASSERT_TRUE(Plan().SplitRow(Plan().GetRowHeight(0) / 2));
    // The elevation pane is fetched after the split has given it a height, and the pending events
    // are run so that its layout is settled before points are taken from it.
    CPlanView* elevation = Plan().GetElevationPane();
    ASSERT_NE(elevation, nullptr);
    QApplication::processEvents();
    auto* side = new CDoubleObj(kPlanTopGuide, -2, -2, 2, 2, -1, 1);
    side->Attach(&Plan());
    const CPlanRect r = elevation->GetVisibleRect();
    // The height range of the box is centred on the middle of what the elevation shows, so the
    // press hits it however that pane is scrolled.
    const double y0 = (r.vMin + r.vMax) / 2;
    side->m_box.minY = y0 - 1;
    side->m_box.maxY = y0 + 1;
    // The elevation's horizontal coordinate is the plan's x, so the world origin is first
    // converted through the turned frame.
    const CVector3 plan = Geometry().WorldToPlan(CVector3{0, 0, 0});
    const QPoint at = ClientOf(*elevation, plan.x, y0);
    SendMouse(elevation, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(elevation->GetInputState(), CPlanView::InputState::ObjectDrag);
    SendMouse(elevation, QEvent::MouseMove, at + QPoint(8, 4), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(side->m_moves.size(), 1u);
    // Moving 4 pixels down lowers the object, hence the minus sign on dv. There is no part along
    // the depth axis, which is the normal here.
    const CVector3 up = o.X * du + o.Y * -dv;
    EXPECT_NEAR(side->m_moves[0].x, up.x, 1e-12);
    EXPECT_NEAR(side->m_moves[0].y, up.y, 1e-12);
    EXPECT_NEAR(side->m_moves[0].z, up.z, 1e-12);
    EXPECT_NEAR(side->m_normals[0].x, o.Z.x, 1e-12);
    EXPECT_NEAR(side->m_normals[0].z, o.Z.z, 1e-12);
    SendMouse(elevation, QEvent::MouseButtonRelease, at + QPoint(8, 4), Qt::LeftButton, Qt::NoButton);
}

// Each trigger is tried on a fresh drag that has already moved the object, and each must leave the
// same state: one cancel, the old placement, no capture, no feedback and the Ready text.
TEST_F(PlanInputTest, EveryCancelTriggerRestoresTheObjectAndShowsReady)
{
    Start();
    const std::vector<std::pair<const char*, std::function<void(CPlanView&)>>> triggers = {
        {"escape", [](CPlanView& p) { SendKey(&p, QEvent::KeyPress, Qt::Key_Escape); }},
        {"right button",
         [](CPlanView& p) { SendMouse(&p, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton); }},
        {"focus to another window",
         [](CPlanView& p) {
             // The focus events are sent by hand, so the case does not depend on the window system
             // really moving the focus.
             QFocusEvent e(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QCoreApplication::sendEvent(&p, &e);
         }},
        {"focus to a popup",
         [](CPlanView& p) {
             // A popup takes the focus with its own reason. It must cancel as well, although the
             // main window stays active while a popup is open.
             QFocusEvent e(QEvent::FocusOut, Qt::PopupFocusReason);
             QCoreApplication::sendEvent(&p, &e);
         }},
        {"main window deactivated",
         [](CPlanView&) {
             // This one goes to the main window, not to the pane, so the pane has to learn of it
             // without receiving the event directly.
             QEvent e(QEvent::WindowDeactivate);
             QCoreApplication::sendEvent(AfxGetMainWnd(), &e);
         }},
        {"a prompt opens",
         [](CPlanView&) {
             QEvent e(QEvent::WindowBlocked);
             QCoreApplication::sendEvent(AfxGetMainWnd(), &e);
         }},
        {"application inactive",
         [](CPlanView&) {
             // The state change is delivered to the application object, the widest of the three
             // places at which the triggers arrive.
             QApplicationStateChangeEvent e(Qt::ApplicationInactive);
             QCoreApplication::sendEvent(qApp, &e);
         }},
        {"pane hidden",
         [](CPlanView& p) {
             // The pane is shown again at once, so the checks after the trigger run on a visible
             // pane.
             p.hide();
             p.show();
         }},
    };
    for (const auto& [name, trigger] : triggers) {
        SCOPED_TRACE(name);
        // A new double for each trigger starts its counters at zero. The old one is deleted at the
        // end of the round, otherwise the next press at the same point could meet it instead.
        CDoubleObj* object = PressOnDouble();
        ASSERT_EQ(Pane().GetInputState(), CPlanView::InputState::ObjectDrag);
        SendMouse(&Pane(), QEvent::MouseMove, ClientOf(Pane(), 0, 0) + QPoint(20, 10), Qt::NoButton, Qt::LeftButton);
        // Without a real move first, finding the origin at 0 afterwards would prove nothing about
        // the restore.
        ASSERT_NE(object->m_placement.O.x, 0);
        trigger(Pane());
        // Exactly one: hiding a pane, for instance, can also bring a loss of focus, and the object
        // must not be cancelled a second time for it.
        EXPECT_EQ(object->m_nCancels, 1);
        EXPECT_EQ(object->m_placement.O.x, 0);
        EXPECT_EQ(object->m_placement.O.z, 0);
        EXPECT_EQ(object->m_hitOffset.x, 0);
        EXPECT_EQ(Pane().GetInputState(), CPlanView::InputState::Idle);
        EXPECT_FALSE(Pane().HasCapture());
        EXPECT_EQ(MessageText(), QStringLiteral("Ready"));
        EXPECT_EQ(Pane().GetFeedbackCount(), 0u);
        CPlanObjList::RemoveAndDelete(object, &Plan(), FALSE);
    }
}

// The undo count serves as the witness: it must stay the same while the drag runs and drop by one
// when the same key is pressed after it.
TEST_F(PlanInputTest, OtherKeysAndAcceleratorsDoNothingDuringADrag)
{
    Start();
    // One undoable change to take back.
    CUndoManager* undo = GetCurrentUndoManager();
    m_doc->SetCurrentNode(m_doc->GetWorkingRoot());
    // The insertion is wrapped in a group so that it is recorded as something Ctrl+Z can take
    // back.
    undo->BeginGroup(IDS_UNDO_COPY_OBJECT);
    m_doc->InsertObject(MakeNamedPosit("Box").release(), m_doc->GetWorkingRoot(), std::nullopt, nullptr, FALSE);
    undo->EndGroup();
    const int32_t steps = undo->GetUndoCount();
    ASSERT_GT(steps, 0);
    Pane().setFocus();
    CDoubleObj* object = PressOnDouble();
    // One accelerator, one arrow and Delete are tried. None may change the document, start a key
    // step or end the drag.
    QTest::keyClick(&Pane(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&Pane(), Qt::Key_Right);
    QTest::keyClick(&Pane(), Qt::Key_Delete);
    EXPECT_EQ(undo->GetUndoCount(), steps);
    EXPECT_EQ(Pane().GetInputState(), CPlanView::InputState::ObjectDrag);
    EXPECT_EQ(object->m_nCancels, 0);
    // An empty log shows that Delete was not even offered to the command routing, which is
    // stronger than finding nothing deleted.
    EXPECT_TRUE(m_log.Asked(ID_EDIT_CLEAR).empty());
    SendMouse(&Pane(), QEvent::MouseButtonRelease, ClientOf(Pane(), 0, 0), Qt::LeftButton, Qt::NoButton);
    // After the drag the same keys reach the accelerator again.
    QTest::keyClick(&Pane(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undo->GetUndoCount(), steps - 1);
}

// The object is asked once and says no. The pane must then stay idle without the mouse capture,
// while the texts the object supplied remain in the status bar.
TEST_F(PlanInputTest, ARefusedBeginLeavesNoCaptureAndShowsTheObjectsTexts)
{
    Start();
    CDoubleObj* object = AttachDouble(Plan(), kPlanTopGuide, -2, -2, 2, 2);
    object->m_bAccept = false;
    SendMouse(&Pane(), QEvent::MouseButtonPress, ClientOf(Pane(), 0, 0), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(object->m_nBegins, 1);
    EXPECT_FALSE(Pane().HasCapture());
    EXPECT_EQ(Pane().GetInputState(), CPlanView::InputState::Idle);
    // A refused object must not count as being dragged, since no release or cancel will follow to
    // clear the flag.
    EXPECT_FALSE(object->m_bDragStarted);
    EXPECT_EQ(PaneText(ID_INDICATOR_POSITION), QStringLiteral("at 0"));
    EXPECT_EQ(PaneText(ID_INDICATOR_SIZE), QStringLiteral("size"));
    EXPECT_EQ(MessageText(), LoadString(IDS_PLAN_CTRL_HINT));
}

// The cases cover rounding that carries into the whole part (1.996 gives 2.00, -0.996 gives -1.00)
// and a small negative that rounds to zero and loses its sign (-0.004 gives 0.00).
TEST(PlanReadOut, ValuesHaveTwoDecimalsWithTheCarryAndTheSign)
{
    const std::pair<double, const char*> cases[] = {
        {-0.004, "0.00"}, {-0.256, "-0.26"}, {12.346, "12.35"}, {-0.996, "-1.00"},
        {1.996, "2.00"},  {-0.25, "-0.25"},  {-3.25, "-3.25"},  {0.0, "0.00"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatPlanValue(value, true), QString::fromLatin1(text)) << value;
    // With false the signs are dropped, as a size needs: -1.5 reads 1.50. With true they stay, as
    // a position needs.
    EXPECT_EQ(FormatPlanPair(-1.5, 2.25, false), QStringLiteral("1.50 x 2.25"));
    EXPECT_EQ(FormatPlanPair(-1.5, 2.25, true), QStringLiteral("-1.50 x 2.25"));
}

// The handlers are called directly here, without events. The steps build on each other: hover, a
// finished band, a cancelled band, then object mode, where there is no band.
TEST_F(PlanInputTest, HoverWritesTheWorldPositionAndABandWritesItsSize)
{
    Start();
    const QPoint at = ClientOf(Pane(), 3.25, -1.5);
    Pane().OnMouseMove(0, {at.x(), at.y()});
    // The expected text is built from the pixel converted back, because 3.25 and -1.5 may fall
    // between pixels.
    const CPoint2D p = Pane().ClientToPlan(at.x(), at.y());
    EXPECT_EQ(Plan().m_szPosition, FormatPlanPair(p.x, p.y, true));
    // Build mode: a band from the snapped press to the snapped pointer, with its size.
    g_PlanSettings.bGridActive = TRUE;
    // With a grid of 1 and snapping on, the pixel rounding of both ends disappears: (0, 0) to (3,
    // 2) reads exactly 3.00 x 2.00.
    g_PlanSettings.dGridSize = 1.0;
    g_PlanSettings.nGridSnap = 1;
    const QPoint a = ClientOf(Pane(), 0, 0);
    const QPoint b = ClientOf(Pane(), 3, 2);
    Pane().OnLButtonDown(MK_LBUTTON, {a.x(), a.y()});
    Pane().OnMouseMove(MK_LBUTTON, {b.x(), b.y()});
    EXPECT_EQ(Plan().m_szSize, QStringLiteral("3.00 x 2.00"));
    // The band is one shape in the feedback list. It is replaced as the pointer moves, and the
    // release must take it out and clear both texts.
    EXPECT_EQ(Pane().GetFeedbackCount(), 1u);
    Pane().OnLButtonUp(0, {b.x(), b.y()});
    EXPECT_EQ(Pane().GetFeedbackCount(), 0u);
    EXPECT_TRUE(Plan().m_szSize.isEmpty());
    EXPECT_TRUE(Plan().m_szPosition.isEmpty());
    // Cancelled by the right button: the band goes too.
    Pane().OnLButtonDown(MK_LBUTTON, {a.x(), a.y()});
    Pane().OnMouseMove(MK_LBUTTON, {b.x(), b.y()});
    ASSERT_EQ(Pane().GetFeedbackCount(), 1u);
    Pane().OnRButtonDown(MK_RBUTTON, {b.x(), b.y()});
    EXPECT_EQ(Pane().GetFeedbackCount(), 0u);
    // The right button also has to give the capture back, or later mouse input would still go to
    // this pane.
    EXPECT_FALSE(Pane().HasCapture());
    // Object mode: no band, no size text.
    ASSERT_TRUE(Run(ID_PLAN_OBJECT_MODE));
    // Emptied by hand first, so that the check after the move sees only what object mode itself
    // writes.
    Plan().m_szSize.clear();
    Pane().OnLButtonDown(MK_LBUTTON, {a.x(), a.y()});
    Pane().OnMouseMove(MK_LBUTTON, {b.x(), b.y()});
    EXPECT_EQ(Pane().GetFeedbackCount(), 0u);
    EXPECT_TRUE(Plan().m_szSize.isEmpty());
    Pane().OnLButtonUp(0, {b.x(), b.y()});
}

// The scroll position moves opposite to the mouse, which makes the drawing follow it.
TEST_F(PlanInputTest, MovePlanScrollsAgainstTheMouse)
{
    Start();
    // Room to scroll: an object far from the view on every side.
    CDoubleObj* far = AttachDouble(Plan(), kPlanTool, -300, -300, 300, 300);
    // The extent and the scroll range are computed while the large object exists. It is then
    // deleted, and only the range it left behind is needed.
    Geometry().m_extent = Plan().GetExtentBox();
    Plan().UpdateScrollBars();
    CPlanObjList::RemoveAndDelete(far, &Plan(), FALSE);
    ASSERT_TRUE(Run(ID_PLAN_MOVE_PLAN_MODE));
    const POINT before = Pane().GetScrollPosition();
    const double uMin = Pane().GetVisibleRect().uMin;
    Pane().OnLButtonDown(MK_LBUTTON, {600, 300});
    Pane().OnMouseMove(MK_LBUTTON, {610, 305});
    const POINT after = Pane().GetScrollPosition();
    // The mouse goes right by 10 and down by 5, so the scroll position falls by 10 and 5, and the
    // left edge of the view falls by 10 divided by the zoom.
    EXPECT_EQ(after.x - before.x, -10);
    EXPECT_EQ(after.y - before.y, -5);
    EXPECT_NEAR(Pane().GetVisibleRect().uMin, uMin - 10 / Geometry().m_dZoom, 1e-9);
    Pane().OnLButtonUp(0, {610, 305});
}

// The part number that the object's hit test reports must arrive unchanged in its double click
// handler, together with the pane that was clicked.
TEST_F(PlanInputTest, ADoubleClickReachesTheObjectWithItsPartAndPane)
{
    Start();
    CDoubleObj* object = AttachDouble(Plan(), kPlanTopGuide, -2, -2, 2, 2);
    object->m_nPart = 3;
    const QPoint at = ClientOf(Pane(), 0, 0);
    Pane().OnLButtonDblClk(MK_LBUTTON, {at.x(), at.y()});
    EXPECT_EQ(object->m_nDblClkPart, 3);
    EXPECT_EQ(object->m_pDblClkPane, &Pane());
}

// The cursor is decided on a mouse move, so each mode change is followed by one. Id 0 stands for
// object mode, which has no cursor of its own.
TEST_F(PlanInputTest, TheCursorFollowsTheModeAndTheHoveredObject)
{
    Start();
    const std::pair<UINT, UINT> cases[] = {
        {ID_PLAN_OBJECT_MODE, 0},           {ID_PLAN_BUILD_MODE, IDC_PLAN_BUILD},
        {ID_PLAN_POLYGON_MODE, IDC_PLAN_POLYGON}, {ID_PLAN_SPLINE_MODE, IDC_PLAN_SPLINE},
        {ID_PLAN_ZOOM_MODE, IDC_PLAN_ZOOM_IN},     {ID_PLAN_MOVE_PLAN_MODE, IDC_PLAN_MOVE_PLAN},
    };
    for (const auto& [command, cursor] : cases) {
        ASSERT_TRUE(Run(command));
        Pane().OnMouseMove(0, {50, 50});
        EXPECT_EQ(Pane().GetCursorId(), cursor) << command;
    }
    CDoubleObj* object = AttachDouble(Plan(), kPlanTopGuide, -2, -2, 2, 2);
    object->m_nCursor = IDC_PLAN_MOVE_OBJECT;
    const QPoint at = ClientOf(Pane(), 0, 0);
    // The table ends in move-plan mode, so this also shows that the cursor of the object under the
    // pointer comes before that of the mode.
    Pane().OnMouseMove(0, {at.x(), at.y()});
    EXPECT_EQ(Pane().GetCursorId(), UINT(IDC_PLAN_MOVE_OBJECT));
    EXPECT_EQ(Pane().m_pHoverObj.Get(), object);
    // Every cursor resource exists.
    for (UINT id : {155u, 156u, 157u, 158u, 173u, 200u, 242u, 243u, 314u})
        EXPECT_FALSE(LoadCursorResource(id, Qt::BlankCursor).pixmap().isNull()) << id;
}

TEST_F(PlanInputTest, TheHelpIdsOfObjectsAndPanes)
{
    Start();
    AttachDouble(Plan(), kPlanTopGuide, -2, -2, 2, 2);
    const QPoint at = ClientOf(Pane(), 0, 0);
    // The point is packed with y in the high word and x in the low word. Over an object the answer
    // is the object's help id with 0x10000 added.
    EXPECT_EQ(Pane().OnHelpHitTest(0, (static_cast<LPARAM>(at.y()) << 16) | at.x()), 0x10000 + kHelpPlanPosit);
    // The point (2, 2) lies in the pane's corner, away from the double, so the pane answers with
    // its own id.
    EXPECT_EQ(Pane().OnHelpHitTest(0, (2 << 16) | 2), 0x1802B);
}

// ---- keys ----------------------------------------------------------------------------------

TEST_F(PlanInputTest, ATapOfAnArrowBeginsAndEndsWithoutAStep)
{
    Start();
    CDoubleObj* manip = AttachDouble(Plan(), kPlanManip, -2, -2, 2, 2);
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_Right);
    EXPECT_EQ(Pane().GetInputState(), CPlanView::InputState::KeyStep);
    EXPECT_EQ(manip->m_nHitPart, 1);
    EXPECT_EQ(manip->m_nBeginFlags, 0u);
    SendKey(&Pane(), QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(manip->m_nBegins, 1);
    EXPECT_EQ(manip->m_nEnds, 1);
    EXPECT_TRUE(manip->m_moves.empty());
    EXPECT_EQ(Pane().GetInputState(), CPlanView::InputState::Idle);
}

// Repeats move the object and a true release ends the loop. In between, repeat releases and mouse
// input have to leave the loop running.
TEST_F(PlanInputTest, HeldArrowsStepAlongTheTurnedAxesAndRepeatPairsDoNotEndTheLoop)
{
    Start();
    Turn(kTurn);
    const CFrame& o = Geometry().m_orientation;
    CDoubleObj* manip = AttachDouble(Plan(), kPlanManip, -2, -2, 2, 2);
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_Right);
    for (int i = 0; i < 10; ++i) {
        // X11: an auto-repeat release before every repeated press.
        SendKey(&Pane(), QEvent::KeyRelease, Qt::Key_Right, true);
        // Each repeated press is one step, so ten rounds give ten moves. The repeat release before
        // it must be ignored, or the loop would end in the first round.
        SendKey(&Pane(), QEvent::KeyPress, Qt::Key_Right, true);
    }
    ASSERT_EQ(Pane().GetInputState(), CPlanView::InputState::KeyStep);
    // Mouse input is dropped while the loop runs.
    SendMouse(&Pane(), QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton, Qt::LeftButton);
    SendMouse(&Pane(), QEvent::MouseMove, QPoint(30, 3), Qt::NoButton, Qt::LeftButton);
    // The button release matters most of the three: it would end a mouse drag, but must not end
    // the key loop.
    SendMouse(&Pane(), QEvent::MouseButtonRelease, QPoint(30, 3), Qt::LeftButton, Qt::NoButton);
    SendKey(&Pane(), QEvent::KeyRelease, Qt::Key_Right);
    ASSERT_EQ(manip->m_moves.size(), 10u);
    const CVector3 moved = manip->m_placement.O;
    // Ten steps add up to 3.125, that is 0.3125 each, along the turned X axis.
    EXPECT_NEAR(Length(moved), 3.125, 1e-12);
    EXPECT_NEAR(moved.x, o.X.x * 3.125, 1e-12);
    EXPECT_NEAR(moved.z, o.X.z * 3.125, 1e-12);
    for (size_t i = 0; i < manip->m_moves.size(); ++i) {
        // Unlike a mouse drag, the key step hands over the fixed axes (0, 1, 0) and (1, 0, 0),
        // even though the move itself follows the turned plan.
        EXPECT_EQ(manip->m_normals[i].y, 1);
        EXPECT_EQ(manip->m_axes[i].x, 1);
        EXPECT_EQ(manip->m_axes[i].z, 0);
    }
    EXPECT_EQ(manip->m_nEnds, 1);
}

// The first press of Home only starts the loop, so six presses give five angles. Home and keypad 7
// turn one way, PageUp and keypad 9 the other.
TEST_F(PlanInputTest, RotationKeysTurnByAPieceOfSixtyFourAboutTheTurnedVertical)
{
    Start();
    Turn(kTurn);
    CDoubleObj* manip = AttachDouble(Plan(), kPlanManip, -2, -2, 2, 2);
    // Needed because a rotate step on an object that does not rotate has no effect.
    manip->m_bRotates = true;
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_Home);
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_Home, true);
    // A different key while Home's loop runs does not restart it; it steps in its own direction.
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_PageUp, true);
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_7, true, Qt::KeypadModifier);
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_9, true, Qt::KeypadModifier);
    // The same keypad key arrives as 9 or as PageUp depending on Num Lock, and both must turn by
    // the negative angle.
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_PageUp, true, Qt::KeypadModifier);
    SendKey(&Pane(), QEvent::KeyRelease, Qt::Key_Home);
    // Half a turn divided by 64, which is 2.8125 degrees. The angles are compared exactly, so the
    // handler must hand over this very value.
    const double a = std::numbers::pi / 64;
    EXPECT_EQ(manip->m_angles, (std::vector<double>{a, -a, a, -a, -a}));
    for (const CVector3& axis : manip->m_rotationAxes)
        EXPECT_NEAR(axis.y, 1, 1e-12);
}

// The step loop is cancelled like a mouse drag: one cancel, the object back at its start and the
// pane idle.
TEST_F(PlanInputTest, EscapeCancelsTheStepLoop)
{
    Start();
    CDoubleObj* manip = AttachDouble(Plan(), kPlanManip, -2, -2, 2, 2);
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_Down);
    // The second press is the first step; the press before it only began the loop, so there would
    // be nothing to restore without this one.
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_Down, true);
    ASSERT_NE(manip->m_placement.O.z, 0);
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_EQ(manip->m_nCancels, 1);
    EXPECT_EQ(manip->m_placement.O.z, 0);
    EXPECT_EQ(Pane().GetInputState(), CPlanView::InputState::Idle);
    // Escape with nothing active does nothing.
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_Escape);
    // The count stays at one and no beep is recorded, so an idle Escape is silently ignored.
    EXPECT_EQ(manip->m_nCancels, 1);
    EXPECT_TRUE(m_beeps.empty());
}

// Q holds zoom mode for as long as it is down, while Space switches to moving the plan and leaves
// the remembered mode as it was.
TEST_F(PlanInputTest, QIsASpringLoadedZoomAndSpaceEntersMovePlan)
{
    Start();
    ASSERT_TRUE(Run(ID_PLAN_SPLINE_MODE));
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_Q);
    EXPECT_EQ(Plan().m_nMode, kPlanModeZoom);
    // Zoom by Q has its own cursor, different from the zoom-in cursor that the zoom command
    // brings.
    EXPECT_EQ(Pane().GetCursorId(), UINT(IDC_PLAN_ZOOM));
    // A repeat release arrives while the key is still held, so zoom mode must survive it.
    SendKey(&Pane(), QEvent::KeyRelease, Qt::Key_Q, true);
    EXPECT_EQ(Plan().m_nMode, kPlanModeZoom);
    SendKey(&Pane(), QEvent::KeyRelease, Qt::Key_Q);
    // The release leads to object mode, although spline mode was active when Q went down.
    EXPECT_EQ(Plan().m_nMode, kPlanModeObject);
    EXPECT_EQ(Pane().GetCursorId(), 0u);
    // Set by hand to a value that differs from the current mode, so an overwrite by the Space
    // handler would show.
    Plan().m_nPrevMode = kPlanModeSpline;
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(Plan().m_nMode, kPlanModeMovePlan);
    EXPECT_EQ(Plan().m_nPrevMode, kPlanModeSpline);
    EXPECT_EQ(Pane().GetCursorId(), UINT(IDC_PLAN_MOVE_PLAN));
}

// Shift turns the zoom cursor to zooming out. Its release turns it back if there is still room to
// zoom in, and beeps if there is none.
TEST_F(PlanInputTest, ShiftInZoomModeShowsZoomOutAndItsReleaseZoomInOrABeep)
{
    Start();
    ASSERT_TRUE(Run(ID_PLAN_ZOOM_MODE));
    // The real pointer is placed over the pane because key events carry no position of their own.
    QCursor::setPos(Pane().mapToGlobal(Pane().rect().center()));
    ASSERT_TRUE(Plan().ZoomOut());
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_Shift);
    EXPECT_EQ(Pane().GetCursorId(), UINT(IDC_PLAN_ZOOM_OUT));
    // Confirms that there is room to zoom in, which the silent release after it depends on.
    ASSERT_TRUE(Plan().ZoomIn());
    SendKey(&Pane(), QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_EQ(Pane().GetCursorId(), UINT(IDC_PLAN_ZOOM_IN));
    EXPECT_TRUE(m_beeps.empty());
    // Zoomed in as far as it goes: the release beeps.
    Geometry().m_dZoom = kMaxZoom / 1.1;
    // At the maximum divided by 1.1 one more step would pass the limit, so ZoomIn refuses. That is
    // the state in which the release has to beep.
    ASSERT_FALSE(Plan().ZoomIn());
    SendKey(&Pane(), QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_EQ(m_beeps, std::vector<UINT>{MB_OK});
}

// No event processing stands between the key and the check, so a command that was merely posted
// would not be in the log yet.
TEST_F(PlanInputTest, DeleteReachesTheFrameBeforeTheKeyHandlerReturns)
{
    Start();
    // Requests logged while the window started would otherwise be mistaken for those of this key.
    m_log.Clear();
    SendKey(&Pane(), QEvent::KeyPress, Qt::Key_Delete);
    // Dispatched through the frame's routing at once: its update reached the document.
    const std::vector<std::string> asked = m_log.Asked(ID_EDIT_CLEAR, CN_UPDATE_COMMAND_UI);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "document"), asked.end());
}

// ---- the drag protocol and the feedback list -------------------------------------------------

TEST_F(PlanInputTest, AStepThatComputesNothingDrawsAndChangesNothing)
{
    Start();
    CDoubleObj* object = PressOnDouble();
    object->m_bCompute = false;
    const size_t shapes = Pane().GetFeedbackCount();
    SendMouse(&Pane(), QEvent::MouseMove, ClientOf(Pane(), 0, 0) + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(object->m_moves.size(), 1u);
    EXPECT_EQ(object->m_placement.O.x, 0);
    EXPECT_EQ(Pane().GetFeedbackCount(), shapes);
    // The button is still down at this point, so the drag is ended here and does not reach the
    // tear-down.
    Pane().CancelInput();
}

// The limit itself is already too far: 500 is refused with a message and put back to 0, while
// 499.99 is accepted and kept.
TEST_F(PlanInputTest, AnOriginOnTheLimitIsRefusedAtTheEnd)
{
    Start();
    // Answers the message box from the script, so the refusal does not wait for a user.
    CScriptedPrompts prompts;
    for (double x : {500.0, 499.99}) {
        SCOPED_TRACE(x);
        CDoubleObj* object = AttachDouble(Plan(), kPlanTopGuide, -2, -2, 2, 2);
        // The last two arguments choose where feedback is drawn: TRUE, FALSE for the panes and
        // FALSE, TRUE for the ruler.
        ASSERT_TRUE(object->BeginDrag(&Plan(), kPlanModeObject, 0, TRUE, FALSE));
        object->m_placement.O.x = x;
        if (x >= 500)
            prompts.ExpectMessageBox(LoadString(IDS_SCENE_TOO_LARGE), IDOK);
        // A refusal returns FALSE and goes through the object's cancel, so no CancelDrag is needed
        // afterwards in either case.
        const BOOL ended = object->EndDrag(&Plan());
        EXPECT_EQ(ended, x < 500 ? TRUE : FALSE);
        EXPECT_EQ(object->m_placement.O.x, x < 500 ? x : 0.0);
        EXPECT_EQ(object->m_nCancels, x < 500 ? 0 : 1);
        CPlanObjList::RemoveAndDelete(object, &Plan(), FALSE);
    }
}

// Both the number of shapes and the number of draw calls are compared: feedback removed and drawn
// again would leave the first unchanged but not the second.
TEST_F(PlanInputTest, RotateStepOnAnObjectThatDoesNotRotateDoesNothing)
{
    Start();
    CDoubleObj* object = AttachDouble(Plan(), kPlanTopGuide, -2, -2, 2, 2);
    ASSERT_TRUE(object->BeginDrag(&Plan(), kPlanModeObject, 0, TRUE, FALSE));
    const size_t shapes = Pane().GetFeedbackCount();
    const int draws = object->m_nDraws;
    object->RotateStep(&Plan(), CVector3{0, 1, 0}, 0.1);
    EXPECT_EQ(Pane().GetFeedbackCount(), shapes);
    EXPECT_EQ(object->m_nDraws, draws);
    object->CancelDrag(&Plan());
}

// A drag from the ruler must neither add feedback to the top pane nor make its finished picture
// stale, at the begin or at a step.
TEST_F(PlanInputTest, ADragBegunOnTheRulerDrawsOnlyOnTheRuler)
{
    Start();
    ASSERT_TRUE(Run(ID_BAR_HEIGHT_RULER));
    QApplication::processEvents();
    CPlanRulerView* ruler = Plan().GetRulerView();
    ASSERT_NE(ruler, nullptr);
    ASSERT_TRUE(ruler->isVisible());
    Pane().repaint();
    ruler->repaint();
    CDoubleObj* object = AttachDouble(Plan(), kPlanTopGuide, -2, -2, 2, 2);
    // Attaching an object can make the picture stale, so the pane is painted again. The check
    // after BeginDrag then sees only what the drag did.
    Pane().repaint();
    ASSERT_FALSE(Pane().GetPicture().IsStale());
    ASSERT_TRUE(object->BeginDrag(&Plan(), kPlanModeObject, 0, FALSE, TRUE));
    EXPECT_FALSE(Pane().GetPicture().IsStale());
    EXPECT_EQ(Pane().GetFeedbackCount(), 0u);
    object->DragStep(&Plan(), CVector3{1, 0, 0}, CVector3{0, 1, 0}, CVector3{1, 0, 0});
    EXPECT_EQ(Pane().GetFeedbackCount(), 0u);
    object->CancelDrag(&Plan());
}

// Two drags of one object. The first ends normally and must leave both panes wholly stale with no
// feedback; the second is cancelled and must restore what it began with.
TEST_F(PlanInputTest, EndDragInvalidatesEveryPaneAndCancelRestoresEverything)
{
    Start();
    ASSERT_TRUE(Plan().SplitRow(Plan().GetRowHeight(0) / 2));
    QApplication::processEvents();
    CPlanView* elevation = Plan().GetElevationPane();
    ASSERT_NE(elevation, nullptr);
    CDoubleObj* object = AttachDouble(Plan(), kPlanTopGuide, -2, -2, 2, 2);
    ASSERT_TRUE(object->BeginDrag(&Plan(), kPlanModeObject, 0, TRUE, FALSE));
    // The begin alone already puts one shape in each pane, before any step.
    EXPECT_EQ(Pane().GetFeedbackCount(), 1u);
    EXPECT_EQ(elevation->GetFeedbackCount(), 1u);
    object->DragStep(&Plan(), CVector3{1, 0, 0}, CVector3{0, 1, 0}, CVector3{1, 0, 0});
    // Both pictures are brought up to date first, so the stale region found afterwards comes from
    // EndDrag.
    Pane().repaint();
    elevation->repaint();
    ASSERT_TRUE(object->EndDrag(&Plan()));
    EXPECT_EQ(Pane().GetFeedbackCount(), 0u);
    EXPECT_EQ(elevation->GetFeedbackCount(), 0u);
    EXPECT_EQ(Pane().GetPicture().StaleRegion().boundingRect(), QRect(0, 0, Pane().width(), Pane().height()));
    EXPECT_EQ(elevation->GetPicture().StaleRegion().boundingRect(),
              QRect(0, 0, elevation->width(), elevation->height()));

    // A cancel: hit offset 0, the placement and size of the start.
    object->m_hitOffset = CVector3{1, 2, 3};
    ASSERT_TRUE(object->BeginDrag(&Plan(), kPlanModeObject, 0, TRUE, FALSE));
    // The first drag moved the object by 1 along x, so this start is not the original place. A
    // cancel has to return here and not to zero.
    const CFrame start = object->m_placement;
    object->DragStep(&Plan(), CVector3{1, 0, 0}, CVector3{0, 1, 0}, CVector3{1, 0, 0});
    // The size is changed directly, to show that a cancel restores it along with the placement: 4
    // is the width from -2 to 2.
    object->m_size = CVector3{9, 9, 9};
    object->CancelDrag(&Plan());
    EXPECT_TRUE(object->m_placement == start);
    EXPECT_EQ(object->m_size.x, 4);
    EXPECT_EQ(object->m_hitOffset.x, 0);
    EXPECT_EQ(object->m_hitOffset.y, 0);
    EXPECT_EQ(Pane().GetFeedbackCount(), 0u);
}

// Redraw must mark just the object's surroundings. Both widgets are painted beforehand, so their
// stale regions start out empty.
TEST_F(PlanInputTest, RedrawInvalidatesTheExtentsWithTheirMarginAndTheRulerBand)
{
    Start();
    ASSERT_TRUE(Run(ID_BAR_HEIGHT_RULER));
    QApplication::processEvents();
    CPlanRulerView* ruler = Plan().GetRulerView();
    ASSERT_NE(ruler, nullptr);
    CDoubleObj* object = AttachDouble(Plan(), kPlanTopGuide, -2, -2, 2, 2);
    Pane().repaint();
    ruler->repaint();
    object->Redraw(&Plan(), TRUE);
    CRect r = CPlanObj::ExtentsToClient(&Pane(), object->m_extents);
    // The margin is added on every side, so the expected rectangle grows by twice the margin in
    // width and in height.
    r.InflateRect(kRedrawMargin, kRedrawMargin);
    EXPECT_EQ(Pane().GetPicture().StaleRegion().boundingRect(), QRect(r.left, r.top, r.Width(), r.Height()));
    // The highest point of the object gives the upper edge of the band, because client y grows
    // downwards while heights grow upwards.
    const int a = RulerY(ruler->m_dTop, object->m_extents.maxY);
    const int b = RulerY(ruler->m_dTop, object->m_extents.minY);
    // The band is made wider than needed and then cut to the ruler's own area, as a stale region
    // cannot reach outside the widget.
    const QRect band = QRect(0, a - kRulerBandAbove, 2000, b + kRulerBandBelow - (a - kRulerBandAbove)) & ruler->rect();
    EXPECT_EQ(ruler->GetPicture().StaleRegion().boundingRect(), band);
}

// The limit is inclusive: 500 by 500 pixels still counts as small, 501 by 500 does not.
TEST_F(PlanInputTest, FiveHundredPixelsSquareIsSmallOnScreenAndOneMoreIsNot)
{
    Start();
    CDoubleObj* object = AttachDouble(Plan(), kPlanTopGuide, -2, -2, 2, 2);
    const double z = Geometry().m_dZoom;
    const CPlanRect v = Pane().GetVisibleRect();
    for (int w : {500, 501}) {
        // Pixel sizes are divided by the zoom to give plan units, and the box starts at the corner
        // of the visible area.
        object->m_extents = CBox3{v.uMin, 1, v.vMin + 500 / z, v.uMin + w / z, 0, v.vMin};
        const CRect r = CPlanObj::ExtentsToClient(&Pane(), object->m_extents);
        // Guards the setup: if rounding made the box one pixel larger or smaller, the boundary
        // would not be tested at all.
        ASSERT_EQ(r.Width(), w);
        ASSERT_EQ(r.Height(), 500);
        EXPECT_EQ(object->IsSmallOnScreen(&Plan()), w == 500 ? TRUE : FALSE) << w;
    }
}

// Feedback is an inverting overlay on a finished picture. Toggling a shape once shows it and
// toggling the same shape again removes it, leaving every pixel as before.
TEST_F(PlanInputTest, TheFeedbackListKeepsThePictureAndSurvivesARepaint)
{
    Start();
    Pane().repaint();
    const QImage finished = Picture();
    const auto band = [](CDC& dc) {
        dc.SetViewportOrg(0, 0);
        dc.SelectPen(RGB(0, 0, 0));
        dc.SelectNullBrush();
        dc.Rectangle(10, 10, 60, 40);
    };
    Pane().ToggleFeedback(band);
    QImage shown = Picture();
    // The point (10, 20) lies on the left edge of the rectangle. Inverting the value also flips
    // the alpha byte, so the opaque alpha is put back: white 0xFFFFFFFF becomes 0xFF000000.
    EXPECT_EQ(shown.pixel(10, 20), ~finished.pixel(10, 20) | 0xFF000000u);
    // A forced repaint in mid-drag keeps it.
    Pane().Invalidate();
    // The picture is drawn afresh here, and the shapes in the list have to be laid over it again.
    Pane().repaint();
    EXPECT_EQ(Picture().pixel(10, 20), shown.pixel(10, 20));
    Pane().ToggleFeedback(band);
    EXPECT_EQ(Pane().GetFeedbackCount(), 0u);
    EXPECT_EQ(Picture(), finished);
}

// Checks the mask pixel by pixel against the picture without feedback. The object is prepared by
// hand, step by step, instead of through BeginDrag.
TEST_F(PlanInputTest, APositionedObjectsMaskFeedbackInvertsItsOutlineAtItsPlace)
{
    Start();
    Pane().repaint();
    const QImage finished = Picture();
    auto* posit = new CPlanObjPosit;
    // Each entry is a line from one point to another: here one horizontal and one vertical edge
    // that meet at (-2, -1).
    posit->m_topOutline = {{-2, -1, 2, -1}, {-2, -1, -2, 1}};
    posit->m_sideOutline = posit->m_topOutline;
    posit->m_nHighlight = kHighlightCurrent;
    Plan().m_root.AddHead(posit);
    // The extents come before the mask, and the same extents give the top left corner at which the
    // mask is expected on screen.
    posit->GetExtents(&Plan(), &posit->m_extents, kAllKinds, TRUE);
    posit->BuildMask(&Pane(), FALSE);
    ASSERT_FALSE(posit->m_pMasks[0]->isNull());
    // Stands in for BeginDrag, and is cleared again at the end so that the object is not left in a
    // drag.
    posit->m_bDragStarted = TRUE;
    posit->DrawFeedback(&Plan());
    ASSERT_EQ(Pane().GetFeedbackCount(), 1u);
    const QImage shown = Picture();
    const CRect r = CPlanObj::ExtentsToClient(&Pane(), posit->m_extents);
    const QImage& mask = *posit->m_pMasks[0];
    int inverted = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            const QPoint at(r.left + x, r.top + y);
            // XOR with a white mask pixel inverts the picture and XOR with a black one leaves it;
            // the alpha is then made opaque again.
            const QRgb expected = (finished.pixel(at) ^ mask.pixel(x, y)) | 0xFF000000u;
            ASSERT_EQ(shown.pixel(at), expected) << x << "," << y;
            // Counts the white mask pixels. A wholly black mask would pass the comparison above
            // without any outline having been drawn.
            inverted += mask.pixel(x, y) == 0xFFFFFFFFu ? 1 : 0;
        }
    EXPECT_GT(inverted, 0);
    // The same feedback again takes it away.
    posit->DrawFeedback(&Plan());
    EXPECT_EQ(Pane().GetFeedbackCount(), 0u);
    posit->m_bDragStarted = FALSE;
}

} // namespace
} // namespace vireon::test
