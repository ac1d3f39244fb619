// The plan window in the real main frame: its parts, its first view, the grid, resizing,
// scrolling, hints, its commands through the frame, the Plan Wheel's idle step and the angle
// pane.

#include "tests/plan/PlanFixture.h"

#include "platform/CmdUI.h"
#include "platform/DC.h"
#include "platform/IdleTask.h"
#include "platform/Messages.h"
#include "platform/StatusBar.h"
#include "platform/WinApp.h"
#include "platform/WndId.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>

#include <cmath>
#include <numbers>

namespace vireon::test {
namespace {

// What an update handler asks for a command, as a menu or a button would see it.
CCmdUI Update(CCmdTarget* target, UINT nID)
{
    CCmdUI ui;
    ui.m_nID = nID;
    // As in MFC, TRUE disables a command for which no handler is found, so an unhandled command
    // does not read as enabled.
    ui.DoUpdate(target, TRUE);
    return ui;
}

TEST_F(PlanWindowTest, TheWindowHasItsRowsBarsAndWheelSlot)
{
    Start();
    CPlan& plan = Plan();
    // Compared whole, so an extra style bit fails as much as a lacking one.
    EXPECT_EQ(plan.GetStyle(), WS_CHILD | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT);
    EXPECT_EQ(GetDlgCtrlID(&Pane()), static_cast<UINT>(AFX_IDW_PANE_FIRST));
    EXPECT_EQ(GetDlgCtrlID(&plan.m_wheel), static_cast<UINT>(ID_PLAN_WHEEL));
    QScrollBar* horz = plan.GetHorzScrollBar();
    QScrollBar* vert = plan.GetVertScrollBar(&Pane());
    ASSERT_NE(vert, nullptr);
    // Both rectangles are mapped to the plan's coordinates so that they can be compared.
    // QRect::right() is the last pixel inside, hence the + 1 wherever two parts touch.
    const QRect paneRect(Pane().mapTo(&plan, QPoint(0, 0)), Pane().size());
    const QRect vertRect(vert->mapTo(&plan, QPoint(0, 0)), vert->size());
    // The vertical bar at the pane's right, the horizontal one below, then the wheel's 128
    // pixels, then the corner under the vertical bar.
    EXPECT_EQ(vertRect.left(), paneRect.right() + 1);
    EXPECT_EQ(vertRect.right(), plan.width() - 1);
    EXPECT_EQ(horz->geometry().left(), 0);
    EXPECT_EQ(horz->geometry().top(), paneRect.bottom() + 1);
    EXPECT_EQ(plan.m_wheel.geometry(), QRect(horz->geometry().right() + 1, horz->geometry().top(), 128, horz->height()));
    EXPECT_EQ(plan.m_wheel.geometry().right() + 1, vertRect.left());
    EXPECT_TRUE(plan.m_wheel.isVisible());
}

TEST_F(PlanWindowTest, FirstViewOfAnEmptySceneCentresTheOrigin)
{
    Start();
    CPlanView& pane = Pane();
    const int w = pane.width();
    const int h = pane.height();
    ASSERT_GT(w, 100);
    EXPECT_EQ(Geometry().m_dZoom, 12.8);
    // Half the size, rounded to the nearest pixel with halves going up: 400 gives 200, and 401
    // gives 201.
    EXPECT_EQ(pane.PlanToClient(0, 0), (POINT{static_cast<int>(std::floor(w / 2.0 + 0.5)),
                                               static_cast<int>(std::floor(h / 2.0 + 0.5))}));
    EXPECT_EQ(pane.PlanToClient(1, 0).x - pane.PlanToClient(0, 0).x, 13);
    // One unit is 12.8 pixels at the first zoom and rounds to 13.
    EXPECT_EQ(pane.LengthToPixels(1.0), 13);
    EXPECT_EQ(Plan().m_pDoc, m_doc.get());
    const CBox3 d = Geometry().m_defaultBox;
    EXPECT_EQ(d.minX, -3);
    EXPECT_EQ(d.maxY, 3);
}

TEST_F(PlanWindowTest, GridDotsLieAtTheComputedPixelsOnTheBackground)
{
    struct Case {
        double gridSize;
        COLORREF colour;
        // False where the spacing does not exceed 8 pixels. At the first zoom a grid of 1.0 gives
        // 12.8 and one of 2.0 gives 25.6.
        bool drawn;
    };
    // 0.625 converts to exactly 8 pixels, 0.703125 to 9.
    const Case cases[] = {{1.0, RGB(0, 0, 0), true}, {0.625, RGB(0, 0, 0), false}, {0.703125, RGB(0, 0, 0), true},
                          {2.0, RGB(200, 30, 10) | 0x55000000u, true}};
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gridSize);
        g_PlanSettings.dGridSize = c.gridSize;
        g_PlanSettings.crGridColor = c.colour;
        // The settings are written directly, so the plan has to be told that its picture is out of
        // date.
        Plan().InvalidatePlan();
        const QImage image = Picture();
        // The last case sets the top byte of its colour, which RGB leaves at 0; the dots must
        // still appear in the converted colour.
        const QRgb dot = ColorRefToRgb(c.colour);
        const std::vector<QPoint> found = PixelsOf(image, dot);
        if (!c.drawn) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        const std::vector<QPoint> expected = ExpectedDots();
        // Keeps the comparison below from passing on two empty lists.
        ASSERT_FALSE(expected.empty());
        // Compares the order as well as the places, so both lists must be collected in the same
        // scan order.
        EXPECT_EQ(found, expected);
        // Everything else is the background.
        EXPECT_EQ(static_cast<int>(PixelsOf(image, Background()).size()) + static_cast<int>(found.size()),
                  image.width() * image.height());
    }
}

TEST_F(PlanWindowTest, GridCommandTurnsTheDotsOffAndOnWithItsCheckMark)
{
    Start();
    EXPECT_EQ(Update(&Frame(), ID_PLAN_GRID).m_nCheck, 1);
    EXPECT_TRUE(Run(ID_PLAN_GRID));
    EXPECT_EQ(g_PlanSettings.bGridVisible, FALSE);
    EXPECT_EQ(Update(&Frame(), ID_PLAN_GRID).m_nCheck, 0);
    // Opaque black is the colour of the dots here, so none of it may be left in the picture.
    EXPECT_TRUE(PixelsOf(Picture(), 0xFF000000u).empty());
    EXPECT_TRUE(Run(ID_PLAN_GRID));
    EXPECT_EQ(Update(&Frame(), ID_PLAN_GRID).m_nCheck, 1);
    EXPECT_EQ(PixelsOf(Picture(), 0xFF000000u), ExpectedDots());
}

TEST_F(PlanWindowTest, ResizingKeepsTheCentreAndTheZoom)
{
    Start();
    CPlanView& pane = Pane();
    // Move away from the origin first, so that the centre kept is not a special point.
    Geometry().m_visible.minX += 3.5;
    // Both edges shift by the same amount, which keeps the width of the box in step with the zoom.
    Geometry().m_visible.maxX += 3.5;
    const CVector3 centre = Geometry().VisibleCentre();
    Frame().resize(1000, 650);
    // The new size reaches the pane through Qt's events, so they must run before anything is read.
    QApplication::processEvents();
    // Half a pixel of play, 0.5 / 12.8 or about 0.04 units, because the pane has whole pixels.
    EXPECT_NEAR(Geometry().VisibleCentre().x, centre.x, 0.5 / 12.8);
    EXPECT_NEAR(Geometry().VisibleCentre().z, centre.z, 0.5 / 12.8);
    EXPECT_EQ(Geometry().m_dZoom, 12.8);
    // The integer division is meant: the box spans twice the whole half width, so a pane of 401
    // pixels shows 400 pixels' worth.
    EXPECT_NEAR((Geometry().m_visible.maxX - Geometry().m_visible.minX) * 12.8, pane.width() / 2 * 2, 1e-6);

    // One pixel more changes the x range only when the half width in whole pixels changes.
    for (int step = 0; step < 2; ++step) {
        const int before = pane.width();
        const CBox3 visible = Geometry().m_visible;
        Frame().resize(Frame().width() + 1, Frame().height());
        QApplication::processEvents();
        ASSERT_EQ(pane.width(), before + 1);
        // From 400 to 401 the half stays 200 and the box must not move; from 401 to 402 it becomes
        // 201 and both edges move. Two steps meet both cases whatever the starting width.
        const bool halfChanged = (before + 1) / 2 != before / 2;
        EXPECT_EQ(Geometry().m_visible.minX != visible.minX, halfChanged) << before;
        EXPECT_EQ(Geometry().m_visible.maxX != visible.maxX, halfChanged) << before;
    }
}

TEST_F(PlanWindowTest, ScrollBarsFollowTheBoxesAndMoveThePlan)
{
    Start();
    CPlanView& pane = Pane();
    QScrollBar* horz = Plan().GetHorzScrollBar();
    QScrollBar* vert = Plan().GetVertScrollBar(&pane);
    const CRect e = pane.RectToClient(pane.GetExtentRect());
    const CRect v = pane.RectToClient(pane.GetVisibleRect());
    // The bars count in client pixels: the range is what the visible box leaves of the extent, the
    // value is how far its left or top edge lies inside it, and the page is the visible width.
    EXPECT_EQ(horz->maximum(), e.Width() - v.Width());
    EXPECT_EQ(vert->maximum(), e.Height() - v.Height());
    EXPECT_EQ(horz->value(), v.left - e.left);
    EXPECT_EQ(vert->value(), v.top - e.top);
    EXPECT_EQ(horz->pageStep(), v.Width());
    EXPECT_EQ(horz->singleStep(), 4);
    // Makes sure that there is room to scroll; with a bar at its end the moves below would do
    // nothing.
    ASSERT_GT(horz->maximum(), 40);

    const QImage before = Picture();
    const double minX = Geometry().m_visible.minX;
    const double minZ = Geometry().m_visible.minZ;
    const int k = 17;
    horz->setValue(horz->value() - k);  // as a drag of the bar does
    // 17 pixels at 12.8 to the unit are about 1.33 units. The view goes left, so the picture goes
    // right.
    EXPECT_NEAR(Geometry().m_visible.minX, minX - k / 12.8, 1e-9);
    vert->setValue(vert->value() + 5);
    EXPECT_NEAR(Geometry().m_visible.minZ, minZ + 5 / 12.8, 1e-9);
    const QImage after = Picture();
    // The picture moved with the plan: what was at (x, y) is now at (x + k, y − 5).
    int compared = 0;
    // The margins keep both lookups inside the images: y − 5 is at least 5 and x − k at least 0. A
    // sample of the pixels is enough and keeps the test quick.
    for (int y = 10; y < after.height() - 10; y += 7)
        for (int x = k; x < after.width(); x += 3) {
            ASSERT_EQ(after.pixel(x, y - 5), before.pixel(x - k, y)) << x << "," << y;
            ++compared;
        }
    // Guards against a pane so small that the loops compare next to nothing.
    EXPECT_GT(compared, 1000);
    // And it is what a fresh drawing of the moved plan gives.
    Plan().InvalidatePlan();
    // Pixels kept from before the scroll must match a full redraw, edges included.
    EXPECT_EQ(Picture(), after);
}

TEST_F(PlanWindowTest, EnsureVisibleMovesOnlyWhatLiesOutside)
{
    Start();
    CPlanView& pane = Pane();
    const CBox3 before = Geometry().m_visible;
    // A corner of the visible box; a point on the edge counts as inside.
    const CVector3 edge{before.maxX, 0, before.minZ};
    pane.EnsureVisible(&edge);
    EXPECT_EQ(Geometry().m_visible.minX, before.minX);
    EXPECT_EQ(Geometry().m_visible.minZ, before.minZ);
    const CVector3 outside{before.maxX + 20, 0, 0};
    // Outside in x alone, so x is centred on the point while the z range stays exactly as it was.
    pane.EnsureVisible(&outside);
    EXPECT_NEAR(Geometry().VisibleCentre().x, before.maxX + 20, 0.5 / 12.8);
    EXPECT_EQ(Geometry().m_visible.minZ, before.minZ);
    EXPECT_EQ(Geometry().m_visible.maxZ, before.maxZ);
    // Read again after the move, to check that the scroll bar has followed.
    const CRect e = pane.RectToClient(pane.GetExtentRect());
    const CRect v = pane.RectToClient(pane.GetVisibleRect());
    EXPECT_EQ(Plan().GetHorzScrollBar()->value(), v.left - e.left);
}

TEST_F(PlanWindowTest, HintsFromOtherViewsReachThePlanOnceAndNeverFromThePlanPane)
{
    Start();
    Geometry().m_dAngle = 1.0;
    Geometry().m_orientation.X = {0.5, 0, 0};
    // Hint 0 with record 2 saves the view it finds: a second delivery would save the reset one.
    m_doc->UpdateAllViewsEx(nullptr, kHintNewRoot, HintNumber(kNewRootEnterObject));
    EXPECT_EQ(Geometry().m_dSavedAngle, 1.0);
    // The reset comes after the save, so the saved angle is 1 and the current one 0.
    EXPECT_EQ(Geometry().m_dAngle, 0.0);

    Geometry().m_dAngle = 1.0;
    // The hint before has reset the angle, hence the 1.0 set again. With the pane as sender the
    // hint does not come back to the plan.
    m_doc->UpdateAllViewsEx(&Pane(), kHintNewRoot, HintNumber(kNewRootEnterObject));
    EXPECT_EQ(Geometry().m_dAngle, 1.0);
    // A pane that is not the registered top pane passes nothing either.
    CPlanView other;
    // This view knows the plan but is not the pane the plan has registered, so its call must have
    // no effect.
    other.SetPlan(&Plan());
    other.OnUpdate(nullptr, kHintNewRoot, HintNumber(kNewRootEnterObject));
    EXPECT_EQ(Geometry().m_dAngle, 1.0);
}

TEST_F(PlanWindowTest, NewRootHintFlagsSaveRestoreAndFit)
{
    Start();
    struct Case {
        intptr_t flags;
        bool saves, resets, restores, fits;
    };
    // 1 brings back the saved view and 2 saves the current one, resets and fits. With both set, as
    // in 3, the save and reset win and nothing is restored. Everything but 1 fits the scene.
    const Case cases[] = {
        {0, false, false, false, true},
        {1, false, false, true, false},
        {2, true, true, false, true},
        {3, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CPlanGeometry& g = Geometry();
        // A saved view to come back to, then another one on screen.
        g.m_dZoom = 20;
        // The visible box does not follow a zoom that is written directly, so it is worked out
        // again for each new value.
        g.m_visible = g.VisibleBoxAt(20, {5, 0, 6});
        g.m_dAngle = 0.25;
        g.SaveView();
        g.m_dZoom = 15;
        g.m_visible = g.VisibleBoxAt(15, {-7, 0, 2});
        g.m_dAngle = 0.5;
        Plan().m_wheel.m_dAngle = 0.5;
        // A text the plan would not write itself, so a reset that forgets the angle's text is
        // noticed.
        Plan().m_szAngle = "x";
        m_doc->UpdateAllViewsEx(nullptr, kHintNewRoot, HintNumber(c.flags));
        const CVector3 centre = g.VisibleCentre();
        if (c.saves) {
            EXPECT_EQ(g.m_savedCentre.x, -7);
            EXPECT_EQ(g.m_dSavedZoom, 15);
        } else {
            // The zoom of the first view, 20, is still the saved one, not the 15 on screen.
            EXPECT_EQ(g.m_dSavedZoom, 20);
        }
        if (c.resets) {
            EXPECT_EQ(g.m_orientation, kIdentityFrame);
            EXPECT_EQ(Plan().m_wheel.m_dAngle, 0.0);
            // The two bytes are the degree sign in UTF-8.
            EXPECT_EQ(Plan().m_szAngle, "0.00\xC2\xB0");
        }
        if (c.restores) {
            EXPECT_EQ(g.m_dZoom, 20);
            EXPECT_EQ(g.m_dAngle, 0.25);
            // The wheel must turn back with the view, or its next step would start from a wrong
            // angle.
            EXPECT_EQ(Plan().m_wheel.m_dAngle, 0.25);
            EXPECT_NEAR(centre.x, 5, 1e-9);
            EXPECT_NEAR(centre.z, 6, 1e-9);
        }
        if (c.fits) {
            // An empty plan: the origin in the centre, the zoom kept.
            EXPECT_EQ(g.m_dZoom, 15);
            EXPECT_NEAR(centre.x, 0, 1e-9);
            EXPECT_NEAR(centre.z, 0, 1e-9);
        }
    }
}

TEST_F(PlanWindowTest, ZoomCommandsScaleAboutTheCentreAndStopAtTheirLimits)
{
    Start();
    CPlanGeometry& g = Geometry();
    g.m_visible = g.VisibleBoxAt(12.8, {4, 0, -2});
    EXPECT_TRUE(Run(ID_PLAN_ZOOM_IN));
    // One step is a factor of 1.2, here 12.8 to 15.36; zooming out divides by the same factor.
    EXPECT_DOUBLE_EQ(g.m_dZoom, 12.8 * 1.2);
    EXPECT_NEAR(g.VisibleCentre().x, 4, 1e-9);
    EXPECT_NEAR(g.VisibleCentre().z, -2, 1e-9);
    EXPECT_TRUE(Run(ID_PLAN_ZOOM_OUT));
    // Multiplying and then dividing may leave a rounding error, so this is not an exact
    // comparison.
    EXPECT_NEAR(g.m_dZoom, 12.8, 1e-12);

    // One more step would give 833.4 × 1.2 = 1000.08. The command must be disabled and, when run
    // all the same, leave the zoom alone.
    g.m_dZoom = 833.4;
    g.m_visible = g.VisibleBoxAt(833.4, kZeroVector);
    EXPECT_FALSE(Update(&Frame(), ID_PLAN_ZOOM_IN).m_bEnabled);
    EXPECT_FALSE(Run(ID_PLAN_ZOOM_IN));
    EXPECT_EQ(g.m_dZoom, 833.4);
    // The lower end: 0.12 / 1.2 would give 0.1. Zooming in stays possible from here.
    g.m_dZoom = 0.12;
    g.m_visible = g.VisibleBoxAt(0.12, kZeroVector);
    EXPECT_FALSE(Update(&Frame(), ID_PLAN_ZOOM_OUT).m_bEnabled);
    EXPECT_FALSE(Run(ID_PLAN_ZOOM_OUT));
    EXPECT_EQ(g.m_dZoom, 0.12);
    EXPECT_TRUE(Update(&Frame(), ID_PLAN_ZOOM_IN).m_bEnabled);
}

TEST_F(PlanWindowTest, FitSceneOnAnEmptyPlanCentresTheOriginAndKeepsTheZoom)
{
    Start();
    CPlanGeometry& g = Geometry();
    // A zoom and a centre unlike those of the first view, so that both the refusal and the fit can
    // be seen.
    g.m_dZoom = 30;
    g.m_visible = g.VisibleBoxAt(30, {12, 0, 9});
    // Its command is enabled only for a scene with extents; the hint of a new scene runs it.
    EXPECT_FALSE(Update(&Frame(), ID_PLAN_FIT_SCENE).m_bEnabled);
    EXPECT_FALSE(Run(ID_PLAN_FIT_SCENE));
    EXPECT_NEAR(g.VisibleCentre().x, 12, 1e-9);
    m_doc->UpdateAllViewsEx(nullptr, kHintNewRoot, HintNumber(kNewRootScene));
    // An empty scene has no extents from which to work out a zoom, so just the centre changes.
    EXPECT_EQ(g.m_dZoom, 30);
    EXPECT_NEAR(g.VisibleCentre().x, 0, 1e-9);
    EXPECT_NEAR(g.VisibleCentre().z, 0, 1e-9);
    EXPECT_EQ(Pane().PlanToClient(0, 0).x, Pane().width() / 2);
}

TEST_F(PlanWindowTest, WheelNotificationsBeforeAnIdlePassGiveOneTurn)
{
    Start();
    CPlan& plan = Plan();
    // The world point in the middle of the view. The plan turns about it, so it must still be
    // there afterwards.
    const CVector3 world = Geometry().PlanToWorld(Geometry().VisibleCentre());
    for (double angle : {0.3, -0.7, std::numbers::pi / 2}) {
        plan.m_wheel.m_dAngle = angle;
        // Posted, not sent, so that all three wait in the queue and the wheel's last angle is the
        // one that counts.
        ASSERT_TRUE(PostCommand(&plan, ID_PLAN_WHEEL));
    }
    QCoreApplication::sendPostedEvents();
    // Either the task is still waiting for an idle pass, or one has already run while the events
    // were delivered.
    EXPECT_TRUE(IsIdleTaskRegistered(&plan.m_wheelTask) || Geometry().m_dAngle == std::numbers::pi / 2);
    // The task removes itself once its work is done, which ends the loop.
    while (IsIdleTaskRegistered(&plan.m_wheelTask))
        RunIdleTasks();
    EXPECT_EQ(Geometry().m_dAngle, std::numbers::pi / 2);
    EXPECT_EQ(plan.m_szAngle, "90.00\xC2\xB0");
    // One turn by π/2 from the identity: X became (0, 0, −1).
    EXPECT_NEAR(Geometry().m_orientation.X.z, -1, 1e-12);
    const CVector3 after = Geometry().PlanToWorld(Geometry().VisibleCentre());
    EXPECT_NEAR(after.x, world.x, 1e-6);
    EXPECT_NEAR(after.z, world.z, 1e-6);

    // A change of no more than 0.001 changes nothing, and the task still leaves.
    const CFrame turned = Geometry().m_orientation;
    plan.m_wheel.m_dAngle += 0.001;
    // Dispatched at once instead of posted, so the task must be registered when the call returns.
    AfxDispatchCommand(&Frame(), ID_PLAN_WHEEL);
    ASSERT_TRUE(IsIdleTaskRegistered(&plan.m_wheelTask));
    while (IsIdleTaskRegistered(&plan.m_wheelTask))
        RunIdleTasks();
    // An exact comparison: the small change must not touch the orientation at all.
    EXPECT_EQ(Geometry().m_orientation, turned);
}

TEST_F(PlanWindowTest, AnglePaneShowsThePlansAngleWhileThePlanIsTheMainView)
{
    Start();
    CMainFrame& frame = Frame();
    auto paneText = [&] {
        // The pane's text is refreshed by the idle update, so without this message the test would
        // read the old one.
        SendMessage(&frame, GetIdleUpdateMessage(), TRUE, 0);
        CStatusBar& bar = frame.m_wndStatusBar;
        return bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_ANGLE));
    };
    EXPECT_EQ(paneText(), QString::fromUtf8("0.00\xC2\xB0"));
    Plan().m_wheel.m_dAngle = std::numbers::pi / 2;
    // Called directly in place of the idle task, which would do this after a notification.
    Plan().WheelStep();
    EXPECT_EQ(paneText(), QString::fromUtf8("90.00\xC2\xB0"));
    frame.SwitchView(2);
    // The angle belongs to the plan, so the pane is emptied when another view takes over.
    EXPECT_EQ(paneText(), QString());
    // The painter fills the size pane with its image's size; the message pane keeps its text.
    EXPECT_EQ(frame.m_wndStatusBar.GetPaneText(frame.m_wndStatusBar.CommandToIndex(ID_INDICATOR_SIZE)),
              QStringLiteral("256 x 256"));
    EXPECT_EQ(frame.m_wndStatusBar.GetPaneText(0), QStringLiteral("Ready"));
}

TEST_F(PlanWindowTest, APlanWheelThatCannotBeCreatedFailsThePlanAndTheFrame)
{
    // From here on the creation of a window with this id fails; the setting holds until it is set
    // back to 0 below.
    SetFailingCreateId(ID_PLAN_WHEEL);
    EXPECT_FALSE(MakeFrame());
    EXPECT_EQ(m_frame->GetCurrentView(), -1);
    // The failed frame still exists and has to go before another is made.
    m_frame.reset();
    SetFailingCreateId(0);
    // A second attempt succeeds, so the failure has left nothing behind that stands in its way.
    EXPECT_TRUE(MakeFrame());
}

} // namespace
} // namespace vireon::test
