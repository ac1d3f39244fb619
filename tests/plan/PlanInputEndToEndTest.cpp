// The interactive plan as a person uses it in the running program: the plan's menu from the
// keyboard, the ruler swapped for the elevation pane, panning with the space bar, and an object
// dragged with its XOR feedback and put back with Escape. The pictures are kept in the
// test-artifacts folder.

#include "tests/app/ShellFixture.h"
#include "tests/plan/PlanPaneEvents.h"
#include "tests/plan/PlanTestDoubles.h"

#include "plan/PlanRuler.h"
#include "platform/StatusBar.h"
#include "res/resource.h"
#include "tests/support/gui/TestArtifacts.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <iostream>

namespace vireon::test {
namespace {

constexpr QRgb kMagenta = 0xFFFF00FFu;

void OpenKeyboardMenu(QWidget* pane)
{
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), pane->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::sendEvent(pane, &event);
}

// The texts of a menu's entries in order, separators as "-", submenus by their title.
QStringList Entries(const QMenu* menu)
{
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return entries;
}

// Whether a pixel of the colour lies within one pixel of the client point.

class PlanInputEndToEndTest : public ShellTest {};

TEST_F(PlanInputEndToEndTest, TheMenuTheElevationPanePanningAndADragWithItsFeedback)
{
    ASSERT_TRUE(Start({QStringLiteral("-nologo")}));
    CShellFrame* frame = m_app->Frame();
    frame->resize(1280, 800);
    frame->show();
    QApplication::processEvents();
    CPlan& plan = frame->m_wndPlan;
    m_prompts.ExpectFileDialog(PromptKind::FileOpen, QStringLiteral(VIREON_FIXTURES "/plan/two-rooms.wrl"));
    ASSERT_TRUE(Run(ID_FILE_OPEN));
    QApplication::processEvents();
    CPlanView& pane = *plan.GetTopPane();

    // The plan's menu from the keyboard: menu 110 in order, Set camera here as its default;
    // Fit Scene chosen fits the zoomed-in scene again.
    ASSERT_TRUE(Run(ID_PLAN_ZOOM_IN));
    ASSERT_TRUE(Run(ID_PLAN_ZOOM_IN));
    ASSERT_TRUE(Run(ID_PLAN_ZOOM_IN));
    const double zoomedIn = plan.m_geometry.m_dZoom;
    m_prompts.ExpectPopupMenu(ID_PLAN_FIT_SCENE, [](const CPromptRequest& request) {
        ASSERT_NE(request.pMenu, nullptr);
        EXPECT_EQ(Entries(request.pMenu),
                  (QStringList{"Set camera here", "-", "Paste", "-", "Fit Object", "Fit Scene", "-", "Guides", "Grid",
                               "Ruler", "-", "Texture Mapper", "Painter", "-", "New", "-", "Properties"}));
        ASSERT_NE(request.pMenu->defaultAction(), nullptr);
        EXPECT_EQ(GetCommandId(request.pMenu->defaultAction()), UINT(ID_PLAN_SET_CAMERA_HERE));
        const QMenu* created = request.pMenu->actions()[14]->menu();
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(Entries(created), (QStringList{"Camera", "Shape", "Object"}));
    });
    OpenKeyboardMenu(&pane);
    EXPECT_LT(plan.m_geometry.m_dZoom, zoomedIn);
    const CPlanRect fitted = pane.GetVisibleRect();
    EXPECT_LT(fitted.uMin, -5);
    EXPECT_GT(fitted.uMax, 24);

    // Ruler: hidden at the start, shown by the menu.
    CPlanRuler* ruler = plan.GetHeightRuler();
    ASSERT_NE(ruler, nullptr);
    EXPECT_FALSE(ruler->IsVisible());
    m_prompts.ExpectPopupMenu(ID_BAR_HEIGHT_RULER);
    OpenKeyboardMenu(&pane);
    QApplication::processEvents();
    EXPECT_TRUE(ruler->IsVisible());

    // Ruler once more: it hides and the elevation pane shows the rooms from the side.
    m_prompts.ExpectPopupMenu(ID_BAR_HEIGHT_RULER);
    OpenKeyboardMenu(&pane);
    QApplication::processEvents();
    EXPECT_FALSE(ruler->IsVisible());
    CPlanView* elevation = plan.GetElevationPane();
    ASSERT_NE(elevation, nullptr);
    EXPECT_GT(elevation->height(), 50);
    const QImage side = GrabWidget(elevation);
    // Room A's side outline: its west and east walls from 0 to 3, its top at 3.
    EXPECT_TRUE(ColourNear(side, ClientPoint(*elevation, 5, 1.5), kMagenta));
    EXPECT_TRUE(ColourNear(side, ClientPoint(*elevation, 3, 3), kMagenta));
    EXPECT_TRUE(ColourNear(side, ClientPoint(*elevation, 3, 0), kMagenta));
    EXPECT_FALSE(ColourNear(side, ClientPoint(*elevation, 3, 2.2), kMagenta));
    EXPECT_TRUE(ColourNear(side, ClientPoint(*elevation, 16, 1.5), kMagenta));
    KeepPicture(GrabWidget(&plan), "plan-input-split.png");

    // Space held and a drag by (+10, +5): the plan follows the mouse.
    const QImage before = GrabWidget(&pane);
    const QPoint wall = ClientPoint(pane, 5, 0);
    ASSERT_TRUE(ColourNear(before, wall, kMagenta));
    pane.setFocus();
    SendKeyTo(&pane, QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(plan.m_nMode, kPlanModeMovePlan);
    const QPoint from = ClientPoint(pane, 10, 3);
    SendMouseTo(&pane, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouseTo(&pane, QEvent::MouseMove, from + QPoint(10, 5), Qt::NoButton, Qt::LeftButton);
    SendMouseTo(&pane, QEvent::MouseButtonRelease, from + QPoint(10, 5), Qt::LeftButton, Qt::NoButton);
    SendKeyTo(&pane, QEvent::KeyRelease, Qt::Key_Space);
    const QImage panned = GrabWidget(&pane);
    EXPECT_TRUE(ColourNear(panned, wall + QPoint(10, 5), kMagenta));
    EXPECT_EQ(plan.m_nMode, kPlanModeBuild);

    // A double on the plan, dragged: its feedback at the new place, nothing at the old place.
    CDoubleObj* object = AttachDouble(plan, kPlanTopGuide, 9, -2, 12, 1);
    QApplication::processEvents();
    const QImage drawn = GrabWidget(&pane);
    const QPoint oldEdge = ClientPoint(pane, 9, -0.5);
    ASSERT_EQ(drawn.pixel(oldEdge), 0xFF000000u);
    const QPoint press = ClientPoint(pane, 10.5, -0.5);
    SendMouseTo(&pane, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(pane.GetInputState(), CPlanView::InputState::ObjectDrag);
    SendMouseTo(&pane, QEvent::MouseMove, press + QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    const QImage midDrag = GrabWidget(&pane);
    KeepPicture(midDrag, "plan-input-mid-drag.png");
    const QRgb background = pane.palette().color(QPalette::Base).rgb() | 0xFF000000u;
    EXPECT_EQ(midDrag.pixel(oldEdge), background);
    EXPECT_EQ(midDrag.pixel(oldEdge + QPoint(40, 30)), ~background | 0xFF000000u);
    SendKeyTo(&pane, QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_EQ(object->m_placement.O.x, 0);
    EXPECT_EQ(object->m_placement.O.z, 0);
    EXPECT_EQ(frame->GetMessageBar()->GetPaneText(0), QStringLiteral("Ready"));
    const QImage back = GrabWidget(&pane);
    KeepPicture(back, "plan-input-put-back.png");
    // The frame may have laid the pane out anew meanwhile: the points are taken again.
    const QPoint edge = ClientPoint(pane, 9, -0.5);
    EXPECT_EQ(back.pixel(edge), 0xFF000000u);
    EXPECT_EQ(back.pixel(edge + QPoint(40, 30)), background);
    EXPECT_EQ(Finish(), 0);
}

} // namespace
} // namespace vireon::test
