// Cameras on the plan as a person uses them in the running program: an opened scene shows its
// cameras as discs, a camera inside a turned object is dragged with the mouse and becomes the
// active camera, deleted from its context menu and brought back by Undo. The pictures are kept
// in the test-artifacts folder.

#include "tests/app/ShellFixture.h"

#include "doc/KvaDoc.h"
#include "model/CameraNode.h"
#include "model/SceneTree.h"
#include "plan/Plan.h"
#include "plan/PlanObjCamera.h"
#include "plan/PlanPrint.h"
#include "plan/PlanView.h"
#include "platform/DC.h"
#include "res/resource.h"
#include "tests/support/gui/TestArtifacts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtPrintSupport/QPrinter>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <cmath>
#include <iostream>

namespace vireon::test {
namespace {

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

// The number of pixels of the colour in the 11 × 11 square of a disc centred on p.
int DiscPixels(const QImage& image, QPoint p, QRgb colour)
{
    int n = 0;
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (image.rect().contains(q) && (image.pixel(q) | 0xFF000000u) == (colour | 0xFF000000u))
                ++n;
        }
    return n;
}

QStringList Entries(const QMenu* menu)
{
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return entries;
}

CVector3 WorldPosition(const CCameraNode* camera)
{
    return ComposeFrames(camera->GetFrame(), GetParentTransform(camera)).O;
}

QPoint DiscPoint(CPlanView& pane, const CCameraNode* camera)
{
    const CVector3 w = WorldPosition(camera);
    const CVector3 p = InverseTransformPoint(w, pane.GetOrientation());
    const POINT c = pane.PlanToClient(p.x, p.z);
    return {c.x, c.y};
}

class PlanCameraEndToEndTest : public ShellTest {};

TEST_F(PlanCameraEndToEndTest, ACameraInATurnedObjectIsDraggedDeletedAndBroughtBack)
{
    ASSERT_TRUE(Start({QStringLiteral("-nologo")}));
    CShellFrame* frame = m_app->Frame();
    frame->resize(1280, 800);
    frame->show();
    QApplication::processEvents();
    CPlan& plan = frame->m_wndPlan;
    m_prompts.ExpectFileDialog(PromptKind::FileOpen, QStringLiteral(VIREON_FIXTURES "/plan/cameras.wrl"));
    ASSERT_TRUE(Run(ID_FILE_OPEN));
    QApplication::processEvents();
    CPlanView& pane = *plan.GetTopPane();
    CKvaDoc* doc = m_app->Doc();
    CCameraNode* rider = FindCameraByName(doc->GetSceneRoot(), nullptr, "Rider");
    ASSERT_NE(rider, nullptr);
    ASSERT_NE(doc->GetActiveCamera(), rider);
    CPlanObjCamera* riderObj = CPlanObjCamera::FindPlanCamera(&plan, rider);
    ASSERT_NE(riderObj, nullptr);
    EXPECT_FALSE(riderObj->m_bActive);
    EXPECT_FALSE(doc->IsModified());

    // The inactive disc: the white background XOR white, black.
    const QRgb background = pane.palette().color(QPalette::Base).rgb() | 0xFF000000u;
    const QRgb inactive = (background ^ 0x00FFFFFFu) | 0xFF000000u;
    const QRgb active = (background ^ 0x0000FFFFu) | 0xFF000000u;
    const QPoint at = DiscPoint(pane, rider);
    const QImage before = Grab(&pane);
    Keep(before, "plan-camera-before-drag.png");
    EXPECT_GE(DiscPixels(before, at, inactive), 60);
    EXPECT_EQ(DiscPixels(before, at, active), 0);

    // Dragged by (+20, 0): the camera moves along the plan's x by 20 pixels' worth, relative to
    // its parent inside the turned cart, and becomes the active camera.
    const CVector3 was = WorldPosition(rider);
    const double step = plan.PixelsToLength(20);
    SendMouse(&pane, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(pane.GetInputState(), CPlanView::InputState::ObjectDrag);
    EXPECT_EQ(doc->GetActiveCamera(), rider);
    SendMouse(&pane, QEvent::MouseMove, at + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
    SendMouse(&pane, QEvent::MouseMove, at + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
    SendMouse(&pane, QEvent::MouseButtonRelease, at + QPoint(20, 0), Qt::LeftButton, Qt::NoButton);
    const CVector3 now = WorldPosition(rider);
    EXPECT_NEAR(now.x - was.x, step, 1e-9);
    EXPECT_NEAR(now.y, was.y, 1e-9);
    EXPECT_NEAR(now.z, was.z, 1e-9);
    EXPECT_TRUE(riderObj->m_bActive);
    EXPECT_TRUE(doc->IsModified());
    const QImage after = Grab(&pane);
    Keep(after, "plan-camera-after-drag.png");
    const QPoint moved = DiscPoint(pane, rider);
    EXPECT_EQ(moved, at + QPoint(20, 0));
    EXPECT_GE(DiscPixels(after, moved, active), 60);
    EXPECT_EQ(DiscPixels(after, at, inactive), 0);

    // Deleted from its context menu: the free camera becomes active; Undo brings it back.
    m_prompts.ExpectPopupMenu(ID_PLAN_CAMERA_DELETE, [](const CPromptRequest& request) {
        ASSERT_NE(request.pMenu, nullptr);
        EXPECT_EQ(Entries(request.pMenu), (QStringList{"Duplicate", "Delete", "-", "Align horizontal", "Align vertical",
                                                       "-", "Default focus ", "Properties"}));
    });
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, moved, pane.mapToGlobal(moved));
        QCoreApplication::sendEvent(&pane, &event);
    }
    QApplication::processEvents();
    ASSERT_NE(doc->GetActiveCamera(), nullptr);
    EXPECT_TRUE(doc->GetActiveCamera()->IsFree());
    EXPECT_EQ(FindCameraByName(doc->GetSceneRoot(), nullptr, "Rider"), nullptr);
    EXPECT_EQ(CPlanObjCamera::FindPlanCamera(&plan, rider), nullptr);
    const QImage deleted = Grab(&pane);
    EXPECT_EQ(DiscPixels(deleted, moved, active), 0);
    Keep(deleted, "plan-camera-deleted.png");

    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    QApplication::processEvents();
    CCameraNode* back = FindCameraByName(doc->GetSceneRoot(), nullptr, "Rider");
    ASSERT_NE(back, nullptr);
    EXPECT_NE(CPlanObjCamera::FindPlanCamera(&plan, back), nullptr);
    const QImage restored = Grab(&pane);
    EXPECT_GE(DiscPixels(restored, DiscPoint(pane, back), inactive), 60);
    Keep(restored, "plan-camera-undone.png");

    // File > Print to a PDF file through the print dialog, and the page as a picture.
    const QString pdf = QString::fromStdString(Path("plan-cameras.pdf").string());
    SetPrintResponder([&pdf](QPrinter& printer, bool setup) {
        EXPECT_FALSE(setup);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return IDOK;
    });
    ASSERT_TRUE(Run(ID_PLAN_PRINT));
    SetPrintResponder({});
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_GT(QFileInfo(pdf).size(), 100);
    QImage page(2400, 3300, QImage::Format_RGB32);
    page.fill(0xFFFFFFFFu);
    CPlanPageLayout layout;
    {
        CDC dc(page, TRUE);
        PrintPlanPage(&plan, &dc, 2400, 3300, FALSE, &layout);
    }
    Keep(page, "plan-camera-printed-page.png");
    EXPECT_EQ(page.pixel(1000, static_cast<int>(layout.top)), 0xFF000000u);
    EXPECT_EQ(page.pixel(static_cast<int>(layout.left), 1000), 0xFF000000u);
    // Rider prints as an opaque black disc at its page point in the top frame.
    const CVector3 w = WorldPosition(back);
    const int px = static_cast<int>(layout.left) + static_cast<int>(std::lround((w.x - layout.page.minX) * layout.zoom));
    const int py = static_cast<int>(layout.top) + static_cast<int>(std::lround((w.z - layout.page.minZ) * layout.zoom));
    EXPECT_GE(DiscPixels(page, QPoint(px, py), 0xFF000000u), 80);
    EXPECT_EQ(Finish(), 0);
}

} // namespace
} // namespace vireon::test
