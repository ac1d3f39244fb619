// Dragging toolbar buttons: where a drop puts a button, and the Alt-drag loop on the real frame.
#include "tests/app/ShellFixture.h"

#include "app/CustomToolBar.h"
#include "app/ToolBarImages.h"
#include "app/ToolbarDrag.h"
#include "res/resource.h"
#include "tests/support/gui/TestArtifacts.h"
#include "tests/support/gui/WaitFor.h"

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>

namespace vireon::test {
namespace {

// Checks toolbar button dragging at two levels. DropButton is called directly with computed
// rectangles to pin down where a button lands, and DragToolBarButton is run on the real frame to
// check moving, copying, cancelling and removing. The drag runs its own event loop until a release
// or a cancel, so a test first queues the mouse events and then makes the call, which consumes
// them and returns whether anything changed. A last test, without the frame, checks the pixels of
// the drag outline.
constexpr UINT kStandardBar = ID_BAR_FIRST + 14;
constexpr UINT kCameraBar = ID_BAR_FIRST + 15;

class ToolbarDragTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(Start({QStringLiteral("/NOLOGO")}));
        Frame().resize(1280, 800);
        Frame().show();
        // Lets the show and resize take effect first, because the tests read screen positions of
        // buttons and aim the mouse at them.
        QApplication::processEvents();
    }

    CShellFrame& Frame() { return *m_app->Frame(); }
    // Gives null both when the frame has no bar with this ID and when the bar is of another class.
    CCustomToolBar* Bar(UINT nID) { return dynamic_cast<CCustomToolBar*>(Frame().GetControlBar(nID)); }
    CCustomToolBar* MakeToolBar(const std::vector<UINT>& buttons, Qt::Orientation orientation, QPoint at)
    {
        // The images are loaded just for the creation of the bar, and the load is paired with
        // FreeToolBarImages right after it.
        LoadToolBarImages();
        CCustomToolBar* bar = CreateCustomToolBar(&Frame(), GetFreeToolBarID(&Frame()), FALSE, buttons,
                                                  QStringLiteral("Test %1").arg(at.x()));
        FreeToolBarImages();
        Frame().SetBarInViewMasks(bar, TRUE, TRUE);
        Frame().FloatControlBar(bar, at);
        bar->show();
        // The orientation changes the layout, so the size is adjusted and pending events are run
        // before returning; callers read item rectangles straight away.
        bar->GetToolBarCtrl()->setOrientation(orientation);
        bar->adjustSize();
        QApplication::processEvents();
        return bar;
    }

    // Queues the drag's mouse events for the grabbing toolbar: moves through the screen points,
    // then the release at the last.
    void QueueDrag(CCustomToolBar* source, const std::vector<QPoint>& points, Qt::KeyboardModifiers modifiers = {})
    {
        // The events go to the inner Qt toolbar, the widget that holds the mouse during the drag,
        // and not to the button under the cursor.
        QWidget* grabber = source->GetToolBarCtrl();
        // Posted events must be heap objects, since Qt takes ownership and deletes them after
        // delivery. A move names no changed button, only the left one as held down.
        for (const QPoint& point : points)
            QCoreApplication::postEvent(grabber, new QMouseEvent(QEvent::MouseMove, grabber->mapFromGlobal(QPointF(point)),
                                                                 QPointF(point), Qt::NoButton, Qt::LeftButton, modifiers));
        // The list of points must not be empty, as back() has no element to return then.
        const QPoint last = points.back();
        QCoreApplication::postEvent(grabber, new QMouseEvent(QEvent::MouseButtonRelease, grabber->mapFromGlobal(QPointF(last)),
                                                             QPointF(last), Qt::LeftButton, Qt::NoButton, modifiers));
    }
};

// Each case drops one button on a new five-item bar and compares the resulting button list and the
// returned index. The list holds command IDs, with 0 for a separator.
TEST_F(ToolbarDragTest, DropButtonFollowsTheRulesOnAHorizontalAndAnUprightToolBar)
{
    struct Case {
        const char* name;
        Qt::Orientation orientation;
        int over;          // the item the rectangle is centred on, -1 before the first
        int dx;            // the rectangle's offset from that item's left (or top) edge
        bool sameBar;
        int source;
        bool copy;
        std::vector<UINT> after;
        int index;
    };
    const std::vector<UINT> before = {ID_FILE_NEW, ID_FILE_OPEN, 0, ID_FILE_SAVE, ID_EDIT_CUT};
    // The returned index counts positions after the drop. A copy past the end of five items lands
    // at 5, but moving item 0 of the same bar to the end gives 4, because its removal shifts the
    // rest down. A drop on a separator replaces it, so the list keeps five entries.
    const Case cases[] = {
        {"onto a button's left half", Qt::Horizontal, 1, -4, false, 0, true, {ID_FILE_NEW, ID_EDIT_COPY, ID_FILE_OPEN, 0, ID_FILE_SAVE, ID_EDIT_CUT}, 1},
        {"onto a button's right half", Qt::Horizontal, 1, 4, false, 0, true, {ID_FILE_NEW, ID_FILE_OPEN, ID_EDIT_COPY, 0, ID_FILE_SAVE, ID_EDIT_CUT}, 2},
        {"onto a separator", Qt::Horizontal, 2, -2, false, 0, true, {ID_FILE_NEW, ID_FILE_OPEN, ID_EDIT_COPY, ID_FILE_SAVE, ID_EDIT_CUT}, 2},
        {"past the end", Qt::Horizontal, 4, 60, false, 0, true, {ID_FILE_NEW, ID_FILE_OPEN, 0, ID_FILE_SAVE, ID_EDIT_CUT, ID_EDIT_COPY}, 5},
        {"same place", Qt::Horizontal, 1, -4, true, 1, false, before, 1},
        {"half a button right opens a group", Qt::Horizontal, 1, 10, true, 1, false, {ID_FILE_NEW, 0, ID_FILE_OPEN, 0, ID_FILE_SAVE, ID_EDIT_CUT}, 2},
        {"moved to the end", Qt::Horizontal, 4, 60, true, 0, false, {ID_FILE_OPEN, 0, ID_FILE_SAVE, ID_EDIT_CUT, ID_FILE_NEW}, 4},
        {"upright onto a button", Qt::Vertical, 3, -4, false, 0, true, {ID_FILE_NEW, ID_FILE_OPEN, 0, ID_EDIT_COPY, ID_FILE_SAVE, ID_EDIT_CUT}, 3},
    };
    // Source for the cases that bring a button from elsewhere. They all copy, so its single button
    // at index 0 is still there for the next case.
    CCustomToolBar* other = MakeToolBar({ID_EDIT_COPY}, Qt::Horizontal, QPoint(600, 500));
    int x = 100;
    for (const Case& c : cases) {
        // The x position also goes into the bar's title, so stepping it by 10 gives the names Test
        // 100, Test 110 and so on, without repeats.
        CCustomToolBar* bar = MakeToolBar(before, c.orientation, QPoint(x, 400));
        x += 10;
        QRect item = bar->GetItemRect(c.over);
        ASSERT_TRUE(item.isValid()) << c.name;
        // With a width of 23 the rectangle's centre lies 11 pixels from its left edge, so dx is
        // the distance between the two centres. For an item centred at x = 50 and dx = -4 the
        // rectangle starts at 35 and its centre is at 46, in the item's left half.
        const QSize size(23, 22);
        QRect rect;
        if (c.orientation == Qt::Horizontal)
            rect = QRect(QPoint(item.center().x() - size.width() / 2 + c.dx, item.top()), size);
        else
            rect = QRect(QPoint(item.left(), item.center().y() - size.height() / 2 + c.dx), size);
        CCustomToolBar* source = c.sameBar ? bar : other;
        const int index = bar->DropButton(source, c.source, rect, c.copy ? TRUE : FALSE);
        EXPECT_EQ(bar->GetButtons(), c.after) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        // Confirms that the returned index really addresses the dropped button, also when a
        // separator was added in front of it or the source was removed.
        EXPECT_EQ(bar->GetItemID(index), c.sameBar ? before[c.source] : ID_EDIT_COPY) << c.name;
        // Deleted after each case, so the next one starts from an untouched button list.
        delete bar;
    }
    EXPECT_EQ(other->GetButtons(), (std::vector<UINT>{ID_EDIT_COPY}));
}

TEST_F(ToolbarDragTest, AnAltDragMovesAButtonOntoAnotherToolBar)
{
    CCustomToolBar* standard = Bar(kStandardBar);
    CCustomToolBar* camera = Bar(kCameraBar);
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(camera, nullptr);
    const int count = standard->GetButtonCount();
    const QPoint start = standard->GetItemScreenRect(0).center();
    const QRect target = camera->GetItemScreenRect(0);
    // Four pixels left of the centre is the left half of the first button, so the dropped one goes
    // in front of it and becomes item 0.
    const QPoint drop = target.center() - QPoint(4, 0);
    // The first move, 5 pixels to the side, is enough to start the drag; the (2, -2) used in the
    // no-movement test is not.
    QueueDrag(standard, {start + QPoint(5, 0), drop});
    EXPECT_TRUE(DragToolBarButton(start.x(), start.y(), standard, 0));
    EXPECT_EQ(standard->GetButtonCount(), count - 1);
    EXPECT_NE(standard->GetItemID(0), ID_FILE_NEW);
    EXPECT_EQ(camera->GetItemID(0), ID_FILE_NEW);
    QImage expected;
    LoadToolBarImages();
    ASSERT_TRUE(FindToolBarImage(ID_FILE_NEW, &expected));
    FreeToolBarImages();
    // The image must travel with the button: the first 16 by 15 cell of the target's image well
    // has to show it. Both sides need the same pixel format, since QImage comparison also looks at
    // the format.
    EXPECT_EQ(camera->GetImageWell().copy(0, 0, 16, 15), expected.convertToFormat(QImage::Format_RGB32));

    // The picture: New's page (white, the highlight colour) inside its light grey face.
    QApplication::processEvents();
    QToolBar* inner = camera->GetToolBarCtrl();
    QWidget* button = inner->widgetForAction(camera->GetButtonAction(0));
    ASSERT_NE(button, nullptr);
    const QImage picture = camera->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("toolbar-camera-dropped.png")).isEmpty());
    // The icon is assumed centred in the button. The button's geometry is relative to the inner
    // toolbar, so the origin is mapped to the outer bar before it is used in the grabbed picture.
    const QRect icon = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(16, 15), button->geometry());
    const QPoint origin = inner->mapTo(camera, icon.topLeft());
    EXPECT_EQ(picture.pixel(origin + QPoint(6, 6)), expected.pixel(6, 6));
    EXPECT_EQ(picture.pixel(origin + QPoint(1, 14)), expected.pixel(1, 14));
    // Guards the two checks above: if both sample pixels had one colour, a flat fill could pass
    // them.
    EXPECT_NE(expected.pixel(6, 6), expected.pixel(1, 14));
}

TEST_F(ToolbarDragTest, NoMovementOrACancelChangesNothing)
{
    CCustomToolBar* standard = Bar(kStandardBar);
    const std::vector<UINT> buttons = standard->GetButtons();
    const QPoint start = standard->GetItemScreenRect(0).center();
    // The release is queued too, but after so small a movement the call reports FALSE and leaves
    // the buttons alone.
    QueueDrag(standard, {start + QPoint(2, -2)});
    EXPECT_FALSE(DragToolBarButton(start.x(), start.y(), standard, 0));
    EXPECT_EQ(standard->GetButtons(), buttons);

    QWidget* grabber = standard->GetToolBarCtrl();
    QCoreApplication::postEvent(grabber, new QMouseEvent(QEvent::MouseMove, QPointF(80, 80), grabber->mapToGlobal(QPointF(80, 80)),
                                                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
    // No release is queued here, so Escape alone has to end the drag loop.
    QCoreApplication::postEvent(grabber, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(DragToolBarButton(start.x(), start.y(), standard, 0));
    EXPECT_EQ(standard->GetButtons(), buttons);

    QCoreApplication::postEvent(grabber, new QMouseEvent(QEvent::MouseMove, QPointF(80, 80), grabber->mapToGlobal(QPointF(80, 80)),
                                                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
    // A press of the right button cancels in the same way, again without a release in the queue.
    QCoreApplication::postEvent(grabber, new QMouseEvent(QEvent::MouseButtonPress, QPointF(80, 80), grabber->mapToGlobal(QPointF(80, 80)),
                                                         Qt::RightButton, Qt::RightButton, Qt::NoModifier));
    EXPECT_FALSE(DragToolBarButton(start.x(), start.y(), standard, 0));
    EXPECT_EQ(standard->GetButtons(), buttons);
}

TEST_F(ToolbarDragTest, DraggingTheOnlyButtonAwayRemovesAnUnlockedToolBarAndACopyFloatsANewOne)
{
    CCustomToolBar* lone = MakeToolBar({ID_FILE_SAVE}, Qt::Horizontal, QPoint(700, 600));
    // Becomes null when the toolbar object is destroyed, which lets the end of the test see the
    // deletion without touching the raw pointer. The bar ID is saved for the same reason.
    QPointer<CCustomToolBar> watched = lone;
    const UINT id = lone->GetBarID();
    const QPoint start = lone->GetItemScreenRect(0).center();
    const QPoint away(300, 300);
    // With Ctrl: a copy into a new floating "Toolbar1".
    QueueDrag(lone, {start + QPoint(10, 10), away}, Qt::ControlModifier);
    EXPECT_TRUE(DragToolBarButton(start.x(), start.y(), lone, 0));
    CCustomToolBar* made = nullptr;
    // The drag does not return the bar it creates, so it is looked up by its title.
    for (CControlBar* bar : Frame().GetControlBars())
        if (bar->GetWindowText() == QStringLiteral("Toolbar1"))
            made = dynamic_cast<CCustomToolBar*>(bar);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetButtons(), (std::vector<UINT>{ID_FILE_SAVE}));
    EXPECT_TRUE(made->IsFloating());
    // Each bar owns one bit in a view's mask, counted from ID_BAR_FIRST: a bar at ID_BAR_FIRST +
    // 14 has bit 14, or 0x4000. The new bar may be allowed in the current view only.
    const uint32_t bit = uint32_t{1} << (made->GetBarID() - ID_BAR_FIRST);
    for (int view = 0; view < Frame().GetViewCount(); ++view)
        EXPECT_EQ((Frame().GetViewEntry(view).dwAllowedBars & bit) != 0, view == Frame().GetCurrentView()) << view;
    EXPECT_EQ(lone->GetButtons(), (std::vector<UINT>{ID_FILE_SAVE}));

    // Without Ctrl, dropped on nothing: the button goes, and the emptied toolbar with it.
    QueueDrag(lone, {start + QPoint(10, 10), QPoint(1200, 20)});
    EXPECT_TRUE(DragToolBarButton(start.x(), start.y(), lone, 0));
    EXPECT_EQ(Frame().GetControlBar(id), nullptr);
    // The frame forgets the bar at once, but the object dies through a deferred delete. Qt does
    // not deliver such events in plain processEvents calls, so they are sent explicitly while
    // waiting.
    ASSERT_TRUE(WaitFor([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    }));
}

TEST_F(ToolbarDragTest, AnAltPressOnAButtonStartsTheDrag)
{
    CCustomToolBar* standard = Bar(kStandardBar);
    QToolBar* inner = standard->GetToolBarCtrl();
    QWidget* button = inner->widgetForAction(standard->GetButtonAction(0));
    ASSERT_NE(button, nullptr);
    const QPoint start = button->mapToGlobal(button->rect().center());
    // Released at once: no drag and nothing runs.
    QueueDrag(standard, {start});
    // The press enters the drag loop from inside its handler, so the release had to be in the
    // queue beforehand or the loop would have nothing to end it.
    QTest::mousePress(button, Qt::LeftButton, Qt::AltModifier, button->rect().center());
    QApplication::processEvents();
    // The drag took the queued release; the window system hears of it too.
    QTest::mouseRelease(button, Qt::LeftButton, Qt::AltModifier, button->rect().center());
    EXPECT_EQ(standard->GetItemID(0), ID_FILE_NEW);
    // A grab left behind would keep sending mouse input to this toolbar after the drag.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(DragFrameTest, TheFrameIsA3PixelCheckerboardBand)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block destroys the painter, which finishes the drawing before pixels are read.
        QPainter painter(&image);
        DrawDragFrame(painter, QRect(2, 2, 16, 16));
    }
    const QRgb dark = QApplication::palette().color(QPalette::Dark).rgb();
    const QRgb light = QApplication::palette().color(QPalette::Light).rgb();
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    // The rectangle covers 2 to 17 in both directions, so a 3-pixel band takes 2 to 4 and 15 to
    // 17. These samples lie on its corners, left side and bottom; (5, 10) below is the first pixel
    // inside the left side and must stay white.
    for (const QPoint& p : {QPoint(2, 2), QPoint(4, 10), QPoint(17, 17), QPoint(10, 16)})
        EXPECT_TRUE(image.pixel(p) == dark || image.pixel(p) == light) << p.x() << "," << p.y();
    // Direct neighbours differ, so the pattern alternates pixel by pixel.
    EXPECT_NE(image.pixel(2, 2), image.pixel(3, 2));
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(5, 10), qRgb(255, 255, 255));
}

} // namespace
} // namespace vireon::test
