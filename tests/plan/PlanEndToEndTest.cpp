// The plan as a person sees it after starting the program with a new scene: a white pane with a
// dotted metre grid around the origin at its centre, its scroll bars and the Plan Wheel's slot,
// the angle in the status bar; then Zoom In and Grid as a button runs them. The pictures are
// kept in the test-artifacts folder.

#include "tests/app/ShellFixture.h"

#include "plan/Plan.h"
#include "plan/PlanView.h"
#include "platform/DC.h"
#include "platform/Messages.h"
#include "platform/StatusBar.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "tests/support/gui/TestArtifacts.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>


namespace vireon::test {
namespace {

QImage Grab(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class PlanEndToEndTest : public ShellTest {};

TEST_F(PlanEndToEndTest, ANewSceneShowsTheDottedMetreGridAroundTheOrigin)
{
    ASSERT_TRUE(Start({QStringLiteral("-nologo")}));
    CShellFrame* frame = m_app->Frame();
    frame->resize(1280, 800);
    frame->show();
    QApplication::processEvents();
    CPlan& plan = frame->m_wndPlan;
    CPlanView& pane = *plan.GetTopPane();
    ASSERT_TRUE(pane.isVisible());

    const QRgb grid = ColorRefToRgb(g_PlanSettings.crGridColor);
    const QRgb base = pane.palette().color(QPalette::Base).rgb() | 0xFF000000u;
    ASSERT_NE(grid, base);

    // The origin at the pane's centre, 12.8 pixels per metre.
    const int w = pane.width();
    const int h = pane.height();
    const POINT origin = pane.PlanToClient(0, 0);
    EXPECT_LE(std::abs(origin.x - w / 2), 1);
    EXPECT_LE(std::abs(origin.y - h / 2), 1);
    EXPECT_EQ(pane.LengthToPixels(1.0), 13);

    QImage image = Grab(&pane);
    // The free camera's disc stands at the origin: the dots are checked beside it.
    for (const CPoint2D p : {CPoint2D{2, 2}, CPoint2D{1, 0}, CPoint2D{0, 1}, CPoint2D{-1, -1}}) {
        const POINT c = pane.PlanToClient(p);
        EXPECT_EQ(image.pixel(c.x, c.y), grid) << p.x << "," << p.y;
    }
    // Half-way between dots lies the background.
    const POINT half = pane.PlanToClient(0.5, 0.5);
    EXPECT_EQ(image.pixel(half.x, half.y), base);
    EXPECT_EQ(image.pixel(half.x, origin.y), base);

    // The scroll bars, and the Plan Wheel's 128 pixels at the horizontal bar's right end.
    QScrollBar* horz = plan.GetHorzScrollBar();
    QScrollBar* vert = plan.GetVertScrollBar(&pane);
    EXPECT_TRUE(horz->isVisible());
    EXPECT_TRUE(vert->isVisible());
    EXPECT_EQ(plan.m_wheel.width(), 128);
    EXPECT_EQ(plan.m_wheel.x(), horz->x() + horz->width());
    EXPECT_EQ(plan.m_wheel.x() + 128 + vert->width(), plan.width());
    const QImage window = Grab(frame);
    // The drum's raised border: its outer top edge in the button face, the pointer's red under
    // the centre.
    const QPoint wheelEdge = plan.m_wheel.mapTo(frame, QPoint(plan.m_wheel.width() / 4, 0));
    EXPECT_EQ(window.pixel(wheelEdge), plan.m_wheel.palette().color(QPalette::Button).rgb() | 0xFF000000u);
    const QPoint wheelPointer = plan.m_wheel.mapTo(frame, QPoint(64, plan.m_wheel.height() - 3));
    EXPECT_EQ(window.pixel(wheelPointer), 0xFFFF0000u);

    // The angle pane.
    SendMessage(frame, GetIdleUpdateMessage(), TRUE, 0);
    CStatusBar& bar = frame->m_wndStatusBar;
    EXPECT_EQ(bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_ANGLE)), QString::fromUtf8("0.00\xC2\xB0"));
    EXPECT_FALSE(WriteTestArtifact(Grab(frame), QStringLiteral("plan-grid.png")).isEmpty());

    // Zoom In, as its button runs it: the metre is now R(15.36) = 15 pixels.
    EXPECT_TRUE(Run(ID_PLAN_ZOOM_IN));
    EXPECT_EQ(pane.LengthToPixels(1.0), 15);
    image = Grab(&pane);
    const POINT o = pane.PlanToClient(2, 0);
    EXPECT_EQ(image.pixel(o.x, o.y), grid);
    const POINT one = pane.PlanToClient(3, 0);
    EXPECT_EQ(one.x - o.x, 15);
    EXPECT_EQ(image.pixel(one.x, one.y), grid);
    EXPECT_EQ(image.pixel(o.x + 7, o.y), base);
    EXPECT_FALSE(WriteTestArtifact(Grab(frame), QStringLiteral("plan-grid-zoomed.png")).isEmpty());

    // Grid: no dot anywhere (the free camera's disc and aim line at the origin aside).
    EXPECT_TRUE(Run(ID_PLAN_GRID));
    image = Grab(&pane);
    const POINT camera = pane.PlanToClient(0, 0);
    int dots = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (std::abs(x - camera.x) > 20 || std::abs(y - camera.y) > 20)
                dots += image.pixel(x, y) == grid ? 1 : 0;
    EXPECT_EQ(dots, 0);
    EXPECT_TRUE(Run(ID_PLAN_GRID));
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanEndToEndTest, ThePlanSettingsComeBackAtTheNextStart)
{
    ASSERT_TRUE(Start({QStringLiteral("-nologo")}));
    ASSERT_EQ(m_app->m_nCmdShow, -1);  // a shown run saves its settings at exit
    EXPECT_TRUE(Run(ID_PLAN_GRID));
    g_PlanSettings.dGridSize = 2.5;
    EXPECT_EQ(Finish(), 0);
    g_PlanSettings = PlanSettings();
    ASSERT_TRUE(Start({QStringLiteral("-nologo")}));
    EXPECT_EQ(g_PlanSettings.bGridVisible, FALSE);
    EXPECT_EQ(g_PlanSettings.dGridSize, 2.5);
    EXPECT_EQ(Finish(), 0);
    g_PlanSettings = PlanSettings();
}

} // namespace
} // namespace vireon::test
