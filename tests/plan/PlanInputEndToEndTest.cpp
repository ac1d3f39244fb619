// The interactive plan as a person uses it in the running program: the plan's menu from the
// keyboard, the ruler swapped for the elevation pane, panning with the space bar, and an object
// dragged with its XOR feedback and put back with Escape. The pictures are kept in the
// test-artifacts folder.

#include "tests/app/ShellFixture.h"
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

QImage Grab(QWidget* widget)
{
    QApplication::processEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void Keep(const QImage& image, const char* name)
{
    const QString path = WriteTestArtifact(image, QString::fromLatin1(name));
    EXPECT_FALSE(path.isEmpty());
    std::cout << "picture: " << path.toStdString() << std::endl;
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void SendKey(QWidget* widget, QEvent::Type type, int key)
{
    QKeyEvent event(type, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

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
bool ColourNear(const QImage& image, QPoint p, QRgb colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (image.rect().contains(q) && image.pixel(q) == colour)
                return true;
        }
    return false;
}

QPoint ClientOf(CPlanView& pane, double u, double v)
{
    const POINT p = pane.PlanToClient(u, v);
    return {p.x, p.y};
}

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
    const QImage side = Grab(elevation);
    // Room A's side outline: its west and east walls from 0 to 3, its top at 3.
    EXPECT_TRUE(ColourNear(side, ClientOf(*elevation, 5, 1.5), kMagenta));
    EXPECT_TRUE(ColourNear(side, ClientOf(*elevation, 3, 3), kMagenta));
    EXPECT_TRUE(ColourNear(side, ClientOf(*elevation, 3, 0), kMagenta));
    EXPECT_FALSE(ColourNear(side, ClientOf(*elevation, 3, 2.2), kMagenta));
    EXPECT_TRUE(ColourNear(side, ClientOf(*elevation, 16, 1.5), kMagenta));
    Keep(Grab(&plan), "plan-input-split.png");

    // Space held and a drag by (+10, +5): the plan follows the mouse.
    const QImage before = Grab(&pane);
    const QPoint wall = ClientOf(pane, 5, 0);
    ASSERT_TRUE(ColourNear(before, wall, kMagenta));
    pane.setFocus();
    SendKey(&pane, QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(plan.m_nMode, kPlanModeMovePlan);
    const QPoint from = ClientOf(pane, 10, 3);
    SendMouse(&pane, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(&pane, QEvent::MouseMove, from + QPoint(10, 5), Qt::NoButton, Qt::LeftButton);
    SendMouse(&pane, QEvent::MouseButtonRelease, from + QPoint(10, 5), Qt::LeftButton, Qt::NoButton);
    SendKey(&pane, QEvent::KeyRelease, Qt::Key_Space);
    const QImage panned = Grab(&pane);
    EXPECT_TRUE(ColourNear(panned, wall + QPoint(10, 5), kMagenta));
    EXPECT_EQ(plan.m_nMode, kPlanModeBuild);

    // A double on the plan, dragged: its feedback at the new place, nothing at the old place.
    CDoubleObj* object = AttachDouble(plan, kPlanTopGuide, 9, -2, 12, 1);
    QApplication::processEvents();
    const QImage drawn = Grab(&pane);
    const QPoint oldEdge = ClientOf(pane, 9, -0.5);
    ASSERT_EQ(drawn.pixel(oldEdge), 0xFF000000u);
    const QPoint press = ClientOf(pane, 10.5, -0.5);
    SendMouse(&pane, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(pane.GetInputState(), CPlanView::InputState::ObjectDrag);
    SendMouse(&pane, QEvent::MouseMove, press + QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    const QImage midDrag = Grab(&pane);
    Keep(midDrag, "plan-input-mid-drag.png");
    const QRgb background = pane.palette().color(QPalette::Base).rgb() | 0xFF000000u;
    EXPECT_EQ(midDrag.pixel(oldEdge), background);
    EXPECT_EQ(midDrag.pixel(oldEdge + QPoint(40, 30)), ~background | 0xFF000000u);
    SendKey(&pane, QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_EQ(object->m_placement.O.x, 0);
    EXPECT_EQ(object->m_placement.O.z, 0);
    EXPECT_EQ(frame->GetMessageBar()->GetPaneText(0), QStringLiteral("Ready"));
    const QImage back = Grab(&pane);
    Keep(back, "plan-input-put-back.png");
    // The frame may have laid the pane out anew meanwhile: the points are taken again.
    const QPoint edge = ClientOf(pane, 9, -0.5);
    EXPECT_EQ(back.pixel(edge), 0xFF000000u);
    EXPECT_EQ(back.pixel(edge + QPoint(40, 30)), background);
    EXPECT_EQ(Finish(), 0);
}

} // namespace
} // namespace vireon::test
