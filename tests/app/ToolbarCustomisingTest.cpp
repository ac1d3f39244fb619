// Customising toolbars across a restart, the customise-mode input filter as a table of receivers
// against events, and the drag loop's quit request, Ctrl switching and tie between bars.
#include "tests/app/ShellFixture.h"

#include "app/CustomToolBar.h"
#include "app/CustomizeToolbarsDialog.h"
#include "app/ToolBarImages.h"
#include "app/ToolbarDrag.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "tests/support/gui/TestArtifacts.h"
#include "tests/support/gui/WaitFor.h"
#include "view3d/WorldView.h"
#include "view3d/WorldViewBar.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>

#include <functional>
#include <memory>

namespace vireon::test {
namespace {

// The offset from ID_BAR_FIRST is also the bar's bit number in a view's dwAllowedBars, as the
// restart test computes it: here bit 14. The tie test takes the next id, offset 15, as the second
// bar.
constexpr UINT kStandardBar = ID_BAR_FIRST + 14;

// Takes every event of the kinds the input filter judges and counts those of one kind (every
// kind while none is set); nothing goes further.
class CEventSink : public QObject {
public:
    int m_nCount = 0;
    // None stands for no choice here, so a sink left at its default counts the six listed kinds
    // together.
    QEvent::Type m_type = QEvent::None;

protected:
    // Installed on the receiver itself, so a count shows that the event got as far as that
    // widget's own filters. Qt runs filters set on the application before these.
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        switch (pEvent->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::NonClientAreaMouseButtonPress:
            if (m_type == QEvent::None || pEvent->type() == m_type)
                ++m_nCount;
            // Stopping the event here keeps the receiver from acting on it: a key that passes
            // types nothing into the field, and a press starts nothing in a list.
            return true;
        default:
            return false;
        }
    }
};

// Counts the queued calls delivered to the application.
class CMetaCallCounter : public QObject {
public:
    int m_nCount = 0;

protected:
    // A filter on the application object sees events for other objects too, so the receiver has to
    // be compared as well as the type.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pWatched == qApp && pEvent->type() == QEvent::MetaCall)
            ++m_nCount;
        // The call still goes on to the application; this filter observes and stops nothing.
        return false;
    }
};

// Notes, at each user event, whether the override cursor is the arrow (a move) or not (a copy).
class CCursorNote : public QObject {
public:
    // The vector is borrowed, not owned: it has to outlive this filter, so the test declares it
    // first.
    explicit CCursorNote(std::vector<bool>* pNotes) : m_pNotes(pNotes) {}

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() != QEvent::User)
            return false;
        // With no override cursor set the pointer is null and the note is false, the same as for
        // the arrow. A true note therefore needs an override cursor of another shape.
        const QCursor* cursor = QApplication::overrideCursor();
        m_pNotes->push_back(cursor != nullptr && cursor->shape() != Qt::ArrowCursor);
        return true;
    }

private:
    std::vector<bool>* m_pNotes;
};

// Runs a real shell with its frame on screen, because the tests work with screen rectangles, mouse
// grabs and drops between windows. The drag helpers rest on one idea: the drag runs its own event
// loop inside the press or the direct call, so its input has to be posted before it starts.
class ToolbarCustomisingTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        StartShown();
    }
    void TearDown() override
    {
        CloseDialog();
        ShellTest::TearDown();
    }
    // Also called in the middle of the restart test, after Finish(), to bring up a second run
    // under the same conditions. A failed ASSERT in here leaves this helper but not the test that
    // called it.
    void StartShown()
    {
        ASSERT_TRUE(Start({QStringLiteral("/NOLOGO")}));
        Frame().resize(1280, 800);
        Frame().show();
        // Lets the pending show, resize and layout work run before a test measures button
        // positions on the screen.
        QApplication::processEvents();
    }
    // The dialog holds the image records until it is deleted: it goes before the frame.
    void CloseDialog()
    {
        // The QPointer turns null when the dialog is deleted, which gives the wait below something
        // to check. With no dialog open it is null from the start and the wait ends at once, so
        // TearDown can call this after a test has already closed the dialog.
        QPointer<CCustomizeToolbarsDialog> dialog = g_pCustomizeDialog;
        if (dialog != nullptr)
            dialog->OnCommand(IDCANCEL);
        EXPECT_TRUE(WaitFor([&] {
            // Deferred deletes posted outside a running event loop are not carried out by plain
            // event processing, so they are asked for by type.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return dialog.isNull();
        }));
    }

    // Read through m_app at each call, so after a restart it gives the new frame. Pointers to bars
    // taken before the restart do not follow and have to be looked up again.
    CShellFrame& Frame() { return *m_app->Frame(); }
    // Null both when the id has no bar and when the bar is not a custom toolbar; tests assert on
    // the result where that matters.
    CCustomToolBar* Bar(UINT nID) { return dynamic_cast<CCustomToolBar*>(Frame().GetControlBar(nID)); }
    CCustomToolBar* Named(const QString& name)
    {
        // The first bar with this title decides. If it is not a custom toolbar the cast gives null
        // and the search does not go on.
        for (CControlBar* bar : Frame().GetControlBars())
            if (bar->GetWindowText() == name)
                return dynamic_cast<CCustomToolBar*>(bar);
        return nullptr;
    }
    CCustomizeToolbarsDialog* Open()
    {
        // Going through the command tests the same path as the menu. The returned pointer can be
        // null, so callers assert on it before using it.
        EXPECT_TRUE(Run(ID_TOOLS_CUSTOMIZE));
        QApplication::processEvents();
        return g_pCustomizeDialog;
    }
    // Works for both the dialog's button bar and a toolbar, as both are button sources. It gives
    // the first match, and -1 if there is none; the id 0 would match separators.
    static int IndexOf(IToolBarButtonSource* source, int count, UINT nID)
    {
        for (int i = 0; i < count; ++i)
            if (source->GetItemID(i) == nID)
                return i;
        return -1;
    }
    // Queues a drag for the window that will grab the mouse: moves, then the release at the last.
    static void QueueDrag(QWidget* grabber, const std::vector<QPoint>& points, Qt::KeyboardModifiers modifiers = {})
    {
        // postEvent takes ownership of the events, hence the bare new. A move carries no button of
        // its own but reports the left one as held.
        for (const QPoint& point : points)
            QCoreApplication::postEvent(grabber, new QMouseEvent(QEvent::MouseMove, grabber->mapFromGlobal(QPointF(point)),
                                                                 QPointF(point), Qt::NoButton, Qt::LeftButton, modifiers));
        // The list must hold at least one point, since back() on an empty vector is undefined.
        const QPoint last = points.back();
        // In a Qt release event the released button is named as the cause and is already missing
        // from the held buttons.
        QCoreApplication::postEvent(grabber, new QMouseEvent(QEvent::MouseButtonRelease, grabber->mapFromGlobal(QPointF(last)),
                                                             QPointF(last), Qt::LeftButton, Qt::NoButton, modifiers));
    }
    // A press at a screen point of the widget, the drag's events queued before; the window
    // system hears of the release the drag took.
    static void PressAt(QWidget* widget, const QPoint& global)
    {
        // The drag runs to its end inside mousePress and may remove the button that was pressed,
        // so the widget is tracked and the release is sent only if it still exists.
        QPointer<QWidget> pressed = widget;
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, widget->mapFromGlobal(global));
        if (pressed != nullptr)
            QTest::mouseRelease(pressed, Qt::LeftButton, Qt::NoModifier, pressed->mapFromGlobal(global));
    }
    CCustomToolBar* MakeToolBar(const std::vector<UINT>& buttons, QPoint at)
    {
        // The image records are loaded just around the creation and freed straight after, the same
        // pairing the other tests use.
        LoadToolBarImages();
        // The x position makes the title, so a bar made at (600, 500) is called "Test 600". Bars
        // made at different x positions can be told apart by name.
        CCustomToolBar* bar = CreateCustomToolBar(&Frame(), GetFreeToolBarID(&Frame()), FALSE, buttons,
                                                  QStringLiteral("Test %1").arg(at.x()));
        FreeToolBarImages();
        Frame().SetBarInViewMasks(bar, TRUE, TRUE);
        Frame().FloatControlBar(bar, at);
        bar->show();
        // The floating bar takes its final size before events are processed, so item rectangles
        // read by the caller match what is on the screen.
        bar->adjustSize();
        QApplication::processEvents();
        return bar;
    }
};

TEST_F(ToolbarCustomisingTest, CustomisedToolBarsComeBackAfterARestart)
{
    CCustomizeToolbarsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->GetCategories()->setCurrentRow(1);
    CCustomizeButtonBar* buttons = dialog->GetButtonBar();
    CCustomToolBar* standard = Bar(kStandardBar);
    ASSERT_NE(standard, nullptr);

    // Cut from the dialog onto Standard just right of Copy.
    const int cut = IndexOf(buttons, buttons->GetButtonCount(), ID_EDIT_CUT);
    // Looked up by id rather than fixed, as the drop point and the expected place, copy + 1, both
    // follow from it.
    const int copy = IndexOf(standard, standard->GetButtonCount(), ID_EDIT_COPY);
    ASSERT_GE(cut, 0);
    ASSERT_GE(copy, 0);
    const QPoint cutCentre = buttons->GetItemScreenRect(cut).center();
    // Four pixels right of the centre puts the drop in Copy's right half, so Cut goes in after
    // Copy and not before it.
    QueueDrag(buttons, {cutCentre + QPoint(5, 0), standard->GetItemScreenRect(copy).center() + QPoint(4, 0)});
    PressAt(buttons, cutCentre);
    ASSERT_EQ(standard->GetItemID(copy + 1), ID_EDIT_CUT);

    // Save off every toolbar.
    QWidget* inner = standard->GetToolBarCtrl();
    // Looked up only now, because inserting Cut may have shifted the index.
    const int save = IndexOf(standard, standard->GetButtonCount(), ID_FILE_SAVE);
    ASSERT_GE(save, 0);
    const QPoint saveCentre = standard->GetItemScreenRect(save).center();
    // The events go to the inner toolbar, which grabs the mouse during the drag, while the press
    // below goes to the child widget under the point.
    QueueDrag(inner, {saveCentre + QPoint(0, 10), QPoint(640, 500)});
    PressAt(inner->childAt(inner->mapFromGlobal(saveCentre)), saveCentre);
    ASSERT_EQ(IndexOf(standard, standard->GetButtonCount(), ID_FILE_SAVE), -1);

    // Paste onto empty space: Toolbar1.
    const int paste = IndexOf(buttons, buttons->GetButtonCount(), ID_EDIT_PASTE);
    ASSERT_GE(paste, 0);
    const QPoint pasteCentre = buttons->GetItemScreenRect(paste).center();
    QueueDrag(buttons, {pasteCentre + QPoint(5, 5), QPoint(700, 650)});
    PressAt(buttons, pasteCentre);
    CCustomToolBar* made = Named(QStringLiteral("Toolbar1"));
    ASSERT_NE(made, nullptr);
    CloseDialog();

    // Without the dialog, Alt + Ctrl + drag copies Standard's New onto the end of Toolbar1.
    const QPoint newCentre = standard->GetItemScreenRect(0).center();
    ASSERT_EQ(standard->GetItemID(0), ID_FILE_NEW);
    // Ten pixels right of the centre of Toolbar1's sole button means after it, so New becomes the
    // second button.
    QueueDrag(inner, {newCentre + QPoint(6, 6), made->GetItemScreenRect(0).center() + QPoint(10, 0)}, Qt::ControlModifier);
    // Calls the drag directly with the press position and button index. The queued Ctrl moves and
    // release are consumed before it returns, so the result can be checked on the next line.
    ASSERT_TRUE(DragToolBarButton(newCentre.x(), newCentre.y(), standard, 0));
    ASSERT_EQ(made->GetButtons(), (std::vector<UINT>{ID_EDIT_PASTE, ID_FILE_NEW}));

    // Plain values are kept for the comparison after the restart, since the bars themselves belong
    // to the frame that is about to close.
    const std::vector<UINT> standardButtons = standard->GetButtons();
    const UINT madeID = made->GetBarID();
    // The view that was current when Toolbar1 was made. After the restart it has to be the one
    // view that allows the bar.
    const int plan = Frame().GetCurrentView();
    const int cutIndex = IndexOf(standard, standard->GetButtonCount(), ID_EDIT_CUT);

    // Exit, start again.
    Frame().close();
    Finish();
    StartShown();
    // The old pointers belong to the first run's frame, so both bars are fetched again from the
    // new one.
    standard = Bar(kStandardBar);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->GetButtons(), standardButtons);
    made = Named(QStringLiteral("Toolbar1"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetBarID(), madeID);
    EXPECT_EQ(made->GetButtons(), (std::vector<UINT>{ID_EDIT_PASTE, ID_FILE_NEW}));
    EXPECT_TRUE(made->IsFloating());
    EXPECT_FALSE(made->m_bLocked);
    // One bit per bar, counted from ID_BAR_FIRST: a bar at offset 14 has the mask 1 << 14, or
    // 0x4000.
    const uint32_t bit = uint32_t{1} << (madeID - ID_BAR_FIRST);
    for (int view = 0; view < Frame().GetViewCount(); ++view)
        EXPECT_EQ((Frame().GetViewEntry(view).dwAllowedBars & bit) != 0, view == plan) << view;
    EXPECT_TRUE(made->isVisible());

    // The picture, while customising (every button shows enabled): Cut's image at Cut's place.
    ASSERT_NE(Open(), nullptr);
    // Sends the idle update by hand, so the buttons take their customise-mode enabled state before
    // the picture is grabbed. A greyed Cut would not match the image pixel for pixel.
    QEvent idle(static_cast<QEvent::Type>(GetIdleUpdateMessage()));
    QApplication::sendEvent(&Frame(), &idle);
    QApplication::processEvents();
    ASSERT_EQ(standard->GetItemID(cutIndex), ID_EDIT_CUT);
    QImage expected;
    LoadToolBarImages();
    ASSERT_TRUE(FindToolBarImage(ID_EDIT_CUT, &expected));
    FreeToolBarImages();
    // Both pictures are brought to the same format, so that their pixel values can be compared
    // directly.
    expected = expected.convertToFormat(QImage::Format_RGB32);
    QToolBar* toolBar = standard->GetToolBarCtrl();
    QWidget* button = toolBar->widgetForAction(standard->GetButtonAction(cutIndex));
    ASSERT_NE(button, nullptr);
    const QImage picture = standard->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("toolbar-standard-customised.png")).isEmpty());
    // The image is 16 by 15 and is drawn centred in the button. The button's geometry is in
    // toolbar coordinates, so the corner is mapped to the grabbed bar below.
    const QRect icon = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(16, 15), button->geometry());
    const QPoint origin = toolBar->mapTo(standard, icon.topLeft());
    // Every pixel of the picture that is not the button face is shown as it is.
    const QRgb face = expected.pixel(0, 0);
    int drawn = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 16; ++x)
            if (expected.pixel(x, y) != face) {
                // Counting the compared pixels guards against an empty pass: an image of one plain
                // colour would skip each comparison and still look like a match.
                ++drawn;
                EXPECT_EQ(picture.pixel(origin + QPoint(x, y)), expected.pixel(x, y)) << x << "," << y;
            }
    EXPECT_GE(drawn, 12);
    EXPECT_EQ(IndexOf(standard, standard->GetButtonCount(), ID_FILE_SAVE), -1);
}

TEST_F(ToolbarCustomisingTest, TheInputFilterLetsThroughOnlyTheDialogTheBarsAndAModalWindow)
{
    // A floating view bar, and a modal window with a field.
    CWorldViewBar& worldBar = Frame().m_wndWorldViewBar;
    Frame().FloatControlBar(&Frame().m_wndTextureBar, QPoint(900, 500));
    Frame().ShowControlBar(&Frame().m_wndTextureBar, TRUE, FALSE);
    QApplication::processEvents();
    CCustomizeToolbarsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    auto* standardDock = qobject_cast<QDockWidget*>(Bar(kStandardBar)->GetBarWindow());
    ASSERT_NE(standardDock, nullptr);
    ASSERT_NE(standardDock->titleBarWidget(), nullptr);
    // Stays hidden until its own row, the last in the table. The rows before it are therefore
    // judged with this window not active.
    QDialog modal(&Frame());
    modal.setModal(true);
    auto* field = new QLineEdit(&modal);

    struct Receiver {
        const char* name;
        QWidget* widget;
        // Whether the event should reach the widget while customising; the expected count is 1 or
        // 0 accordingly.
        bool passes;
        bool modal;
    };
    const Receiver receivers[] = {
        {"the dialog", dialog, true, false},
        {"a child of the dialog", dialog->GetCategories(), true, false},
        {"a bar's title", standardDock->titleBarWidget(), true, false},
        {"a floating bar's window", Frame().m_wndTextureBar.GetBarWindow(), true, false},
        {"a child of a custom toolbar", Bar(kStandardBar)->GetToolBarCtrl(), true, false},
        {"the plan pane", Frame().GetActiveView(), false, false},
        {"the 3D view inside its bar", worldBar.GetWorldView(), false, false},
        {"a widget inside a modal window", field, true, true},
    };
    using Make = std::function<std::unique_ptr<QEvent>()>;
    const QPointF at(4, 4);
    // Factories rather than ready events, because sending changes an event's accepted state and
    // each receiver needs a fresh one.
    const std::pair<const char*, Make> events[] = {
        {"key", [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")); }},
        {"shortcut", [] { return std::make_unique<QKeyEvent>(QEvent::ShortcutOverride, Qt::Key_N, Qt::ControlModifier); }},
        {"press", [&] { return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier); }},
        {"move", [&] { return std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier); }},
        {"wheel", [&] { return std::make_unique<QWheelEvent>(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false); }},
        {"non-client press", [&] { return std::make_unique<QMouseEvent>(QEvent::NonClientAreaMouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier); }},
    };
    for (const Receiver& r : receivers) {
        ASSERT_NE(r.widget, nullptr) << r.name;
        if (r.modal) {
            modal.show();
            QApplication::processEvents();
            ASSERT_EQ(QApplication::activeModalWidget(), &modal);
        }
        for (const auto& [kind, make] : events) {
            CEventSink sink;
            std::unique_ptr<QEvent> event = make();
            // Narrows the sink to the kind being sent, so that other input arriving during the
            // send does not spoil the expected count of one.
            sink.m_type = event->type();
            r.widget->installEventFilter(&sink);
            // Cleared first, so that an accepted shortcut event further down shows that the filter
            // accepted it and not that it started out that way.
            event->ignore();
            QApplication::sendEvent(r.widget, event.get());
            r.widget->removeEventFilter(&sink);
            // A bar's window that took a press starts moving the bar: the release ends that.
            if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::NonClientAreaMouseButtonPress) {
                // The release matches the kind of press, client or non-client. It is sent after
                // the sink is removed, so the widget itself receives it.
                QMouseEvent release(event->type() == QEvent::MouseButtonPress ? QEvent::MouseButtonRelease
                                                                              : QEvent::NonClientAreaMouseButtonRelease,
                                    at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(r.widget, &release);
            }
            EXPECT_EQ(sink.m_nCount, r.passes ? 1 : 0) << r.name << ", " << kind;
            // A dropped key takes its shortcut with it.
            if (!r.passes && event->type() == QEvent::ShortcutOverride) {
                // In Qt an accepted ShortcutOverride means the key is not tried as a shortcut.
                // Dropping the event without accepting it would still let Ctrl+N run its command.
                EXPECT_TRUE(event->isAccepted()) << r.name;
            }
        }
        if (r.modal) {
            modal.hide();
            QApplication::processEvents();
        }
    }

    // Ctrl+N runs nothing while customising; after Close the filter is gone.
    QWidget* plan = Frame().GetActiveView();
    CEventSink sink;
    sink.m_type = QEvent::KeyPress;
    plan->installEventFilter(&sink);
    // The sink sits on the plan pane and counts key presses, so zero shows that the key did not
    // get that far.
    QTest::keyClick(plan, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(sink.m_nCount, 0);
    CloseDialog();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // The same widget and sink as before, so the count going from 0 to 1 comes down to the dialog
    // having closed.
    QApplication::sendEvent(plan, &key);
    EXPECT_EQ(sink.m_nCount, 1);
    plan->removeEventFilter(&sink);
}

TEST_F(ToolbarCustomisingTest, AQuitRequestCancelsTheDragAndIsIssuedAgain)
{
    CCustomToolBar* standard = Bar(kStandardBar);
    const std::vector<UINT> buttons = standard->GetButtons();
    const QPoint start = standard->GetItemScreenRect(0).center();
    QWidget* grabber = standard->GetToolBarCtrl();
    // One move and no release: the drag has no ordinary way to end, so its return must come from
    // the quit request.
    QCoreApplication::postEvent(grabber, new QMouseEvent(QEvent::MouseMove, grabber->mapFromGlobal(QPointF(start + QPoint(30, 30))),
                                                         QPointF(start + QPoint(30, 30)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
    // The request as the running program sees it: quit() is exit(0) once the application's
    // loop runs, which a test has not started.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    // False means the drag was cancelled. The buttons and the mouse grab checked next must then be
    // as they were before it.
    EXPECT_FALSE(DragToolBarButton(start.x(), start.y(), standard, 0));
    EXPECT_EQ(standard->GetButtons(), buttons);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // The request stands: it is queued on the application again.
    CMetaCallCounter calls;
    qApp->installEventFilter(&calls);
    // Delivers the queued calls for the application alone. A count of exactly one means the
    // request was put back once, neither lost nor doubled.
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    qApp->removeEventFilter(&calls);
    EXPECT_EQ(calls.m_nCount, 1);
}

TEST_F(ToolbarCustomisingTest, CtrlDuringADragSwitchesCopyAndMoveWithTheCursor)
{
    CCustomToolBar* standard = Bar(kStandardBar);
    // Holds a single button, so a drop right of its centre lands at index 1 in both passes.
    CCustomToolBar* target = MakeToolBar({ID_EDIT_COPY}, QPoint(600, 500));
    QWidget* grabber = standard->GetToolBarCtrl();
    const QPoint start = standard->GetItemScreenRect(0).center();
    const QPoint drop = target->GetItemScreenRect(0).center() + QPoint(8, 0);
    // Pressed then released: a move. Released then pressed: a copy.
    for (const bool endsWithCtrl : {false, true}) {
        const std::vector<UINT> before = standard->GetButtons();
        // Read anew in each pass: the first pass moves the leading button away, so the second
        // starts with a different one.
        const UINT moved = before[0];
        auto postKey = [&](QEvent::Type type) {
            QCoreApplication::postEvent(grabber, new QKeyEvent(type, Qt::Key_Control,
                                                               type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier));
        };
        // The cursor as the loop leaves it after each Ctrl change: a check queued behind each.
        std::vector<bool> cursorIsCopy;
        auto noteCursor = [&] {
            // Events posted to one receiver at equal priority arrive in posting order, so this one
            // is handled after the key before it and before the next.
            QCoreApplication::postEvent(grabber, new QEvent(QEvent::User));
        };
        CCursorNote note(&cursorIsCopy);
        grabber->installEventFilter(&note);
        QCoreApplication::postEvent(grabber, new QMouseEvent(QEvent::MouseMove, grabber->mapFromGlobal(QPointF(start + QPoint(6, 6))),
                                                             QPointF(start + QPoint(6, 6)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
        // In the second pass a release comes first, with no Ctrl held, and must leave the drag a
        // move.
        postKey(endsWithCtrl ? QEvent::KeyRelease : QEvent::KeyPress);
        noteCursor();
        postKey(endsWithCtrl ? QEvent::KeyPress : QEvent::KeyRelease);
        noteCursor();
        // The last move and the release carry the modifier state the keys ended in, so the event
        // flags and the key events tell the drag the same thing.
        const Qt::KeyboardModifiers last = endsWithCtrl ? Qt::ControlModifier : Qt::NoModifier;
        QCoreApplication::postEvent(grabber, new QMouseEvent(QEvent::MouseMove, grabber->mapFromGlobal(QPointF(drop)),
                                                             QPointF(drop), Qt::NoButton, Qt::LeftButton, last));
        QCoreApplication::postEvent(grabber, new QMouseEvent(QEvent::MouseButtonRelease, grabber->mapFromGlobal(QPointF(drop)),
                                                             QPointF(drop), Qt::LeftButton, Qt::NoButton, last));
        EXPECT_TRUE(DragToolBarButton(start.x(), start.y(), standard, 0));
        grabber->removeEventFilter(&note);
        // Ending without Ctrl gives {true, false}: copy on the press, move on the release. Ending
        // with Ctrl gives {false, true}.
        EXPECT_EQ(cursorIsCopy, (std::vector<bool>{!endsWithCtrl, endsWithCtrl})) << endsWithCtrl;
        // The drag must take back the cursor it set; one left on the override stack would stay
        // over the whole application.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(target->GetItemID(1), moved) << endsWithCtrl;
        if (endsWithCtrl) {
            EXPECT_EQ(standard->GetButtons(), before);
        } else {
            EXPECT_NE(standard->GetItemID(0), moved);
        }
        // Takes the target back to one button, so the next pass finds index 1 free again.
        target->RemoveButton(1);
    }
    delete target;
}

TEST_F(ToolbarCustomisingTest, WithEqualOverlapInOneWindowTheLaterBarWins)
{
    // Two floating bars in one window are not possible here; two bars docked in the main
    // window side by side, a rectangle across the border meeting both equally.
    CCustomToolBar* first = Bar(kStandardBar);
    CCustomToolBar* second = Bar(ID_BAR_FIRST + 15);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->window(), second->window());
    const QRect a(first->mapToGlobal(QPoint(0, 0)), first->size());
    const QRect b(second->mapToGlobal(QPoint(0, 0)), second->size());
    // The rectangle below starts at the first bar's top and is as high as the lower of the two, so
    // both overlaps have full height only if the tops are level.
    ASSERT_EQ(a.top(), b.top());
    ASSERT_LE(a.right(), b.left());
    const int height = std::min(a.height(), b.height());
    // A rectangle 10 wide on each bar and no wider in the gap between them.
    const int gap = b.left() - a.right() - 1;
    // Continuing those numbers, the rectangle starts at 90 and is 23 wide, covering 90 to 112: ten
    // pixels on the first bar, three in the gap and ten on the second.
    const QRect tie(a.right() - 9, a.top(), 20 + gap, height);
    const QRect overA = tie.intersected(a);
    const QRect overB = tie.intersected(b);
    ASSERT_EQ(overA.width() * overA.height(), overB.width() * overB.height());
    // The later in the frame's bar list wins.
    int indexA = -1, indexB = -1, i = 0;
    // The order is read from the frame rather than assumed from the ids, so the test holds
    // whichever bar comes first in the list.
    for (CControlBar* bar : Frame().GetControlBars()) {
        if (bar == first)
            indexA = i;
        if (bar == second)
            indexB = i;
        ++i;
    }
    ASSERT_GE(indexA, 0);
    ASSERT_GE(indexB, 0);
    EXPECT_EQ(FindDropTarget(&Frame(), tie), indexB > indexA ? second : first);
    // One pixel more on the first: it wins.
    EXPECT_EQ(FindDropTarget(&Frame(), tie.adjusted(-1, 0, -1, 0)), first);
}

TEST_F(ToolbarCustomisingTest, ACustomiseClickEatsDoubleClicksPassesSeparatorsAndTakesControls)
{
    CCustomizeToolbarsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    CCustomToolBar* standard = Bar(kStandardBar);
    QToolBar* inner = standard->GetToolBarCtrl();
    // Calls the dialog's click handler directly and returns its answer: true when the click is
    // taken, false when it should go on to the widget.
    auto press = [&](QWidget* widget, const QPoint& global, QEvent::Type type = QEvent::MouseButtonPress) {
        QMouseEvent event(type, widget->mapFromGlobal(QPointF(global)), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        return dialog->OnCustomizeClick(widget, &event);
    };
    int separator = -1, control = -1;
    for (int i = 0; i < standard->GetButtonCount(); ++i) {
        // A place holding an embedded control is also a separator in the button list, so a plain
        // one needs both the id 0 and no control.
        if (separator < 0 && standard->GetItemID(i) == 0 && standard->GetControl(i) == nullptr)
            separator = i;
        if (control < 0 && standard->GetControl(i) != nullptr)
            control = i;
    }
    ASSERT_GE(separator, 0);
    ASSERT_GE(control, 0);

    // A double click on New is eaten and selects nothing.
    const QPoint newCentre = standard->GetItemScreenRect(0).center();
    QWidget* newButton = inner->childAt(inner->mapFromGlobal(newCentre));
    ASSERT_NE(newButton, nullptr);
    EXPECT_TRUE(press(newButton, newCentre, QEvent::MouseButtonDblClick));
    EXPECT_EQ(dialog->GetSelBar(), nullptr);
    // A press on a plain separator goes on.
    EXPECT_FALSE(press(inner, standard->GetItemScreenRect(separator).center()));
    EXPECT_EQ(dialog->GetSelBar(), nullptr);
    // A press inside an embedded control selects its separator and drags it; released where it
    // was pressed, nothing moves.
    const std::vector<UINT> buttons = standard->GetButtons();
    QWidget* widget = standard->GetControl(control);
    const QPoint inside = widget->mapToGlobal(QPoint(2, widget->height() / 2));
    // A single point gives one move and the release, both at the press position, so the drag ends
    // where it began.
    QueueDrag(inner, {inside});
    EXPECT_TRUE(press(widget, inside));
    EXPECT_EQ(dialog->GetSelBar(), standard);
    // The selection names the control's place in the bar, not the control widget that was pressed.
    EXPECT_EQ(dialog->GetSelIndex(), control);
    EXPECT_EQ(standard->GetButtons(), buttons);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, widget->mapFromGlobal(inside));
}

TEST_F(ToolbarCustomisingTest, ALockedToolBarDraggedEmptyStaysAndACopyWithNoFreeIdChangesNothing)
{
    // The only button of a locked toolbar moved away: the toolbar stays, empty.
    LoadToolBarImages();
    // The TRUE argument makes the bar locked; the toolbars made elsewhere in these tests pass
    // FALSE.
    CCustomToolBar* locked = CreateCustomToolBar(&Frame(), GetFreeToolBarID(&Frame()), TRUE, {ID_FILE_SAVE},
                                                 QStringLiteral("Locked"));
    FreeToolBarImages();
    ASSERT_NE(locked, nullptr);
    Frame().SetBarInViewMasks(locked, TRUE, TRUE);
    Frame().FloatControlBar(locked, QPoint(700, 600));
    locked->show();
    QApplication::processEvents();
    const UINT lockedID = locked->GetBarID();
    QPoint start = locked->GetItemScreenRect(0).center();
    QueueDrag(locked->GetToolBarCtrl(), {start + QPoint(10, 10), QPoint(1200, 20)});
    EXPECT_TRUE(DragToolBarButton(start.x(), start.y(), locked, 0));
    // Carries out pending deletions first. A toolbar that had been marked for deletion when it ran
    // empty would otherwise still be found by the check below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Frame().GetControlBar(lockedID), locked);
    EXPECT_EQ(locked->GetButtonCount(), 0);

    // Every id in use: a copy dropped on nothing makes no toolbar and leaves the source alone.
    std::vector<CCustomToolBar*> made;
    // The loop ends when the function returns 0 for no free id. Each bar created takes the id just
    // handed out, so the next call has to find another.
    while (UINT id = GetFreeToolBarID(&Frame())) {
        CCustomToolBar* bar = CreateCustomToolBar(&Frame(), id, FALSE, {}, QStringLiteral("Bar %1").arg(id));
        ASSERT_NE(bar, nullptr);
        made.push_back(bar);
    }
    CCustomToolBar* standard = Bar(kStandardBar);
    const std::vector<UINT> buttons = standard->GetButtons();
    // Counted after the ids have run out, so an added bar would show up as a difference.
    const size_t bars = Frame().GetControlBars().size();
    start = standard->GetItemScreenRect(0).center();
    QueueDrag(standard->GetToolBarCtrl(), {start + QPoint(10, 10), QPoint(640, 500)}, Qt::ControlModifier);
    // True although nothing was made: the drag itself ran to its release, unlike the cancelled one
    // in the quit test.
    EXPECT_TRUE(DragToolBarButton(start.x(), start.y(), standard, 0));
    EXPECT_EQ(standard->GetButtons(), buttons);
    EXPECT_EQ(Frame().GetControlBars().size(), bars);
    EXPECT_EQ(Named(QStringLiteral("Toolbar1")), nullptr);
    for (CCustomToolBar* bar : made)
        delete bar;
    delete locked;
}

TEST_F(ToolbarCustomisingTest, APaletteChangeWhileOpenRefillsTheButtonBarInTheNewColours)
{
    const QPalette saved = QApplication::palette();
    CCustomizeToolbarsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    CCustomizeButtonBar* buttons = dialog->GetButtonBar();
    // Taken before the palette changes, to show that the new image really differs and is not
    // merely equal to the current record.
    const QImage before = buttons->GetItemImage(0).convertToFormat(QImage::Format_RGB32);
    QPalette palette = saved;
    palette.setColor(QPalette::Button, QColor(20, 120, 40));
    QApplication::setPalette(palette);
    // Lets the palette change reach the open dialog and its button bar before the image is read
    // again.
    QApplication::processEvents();
    const QImage after = buttons->GetItemImage(0).convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(after, before);
    // What the refilled bar shows is the record as it now stands.
    QImage expected;
    // Loaded after the palette change, so the comparison uses the record in the new colours.
    LoadToolBarImages();
    ASSERT_TRUE(FindToolBarImage(buttons->GetItemID(0), &expected));
    FreeToolBarImages();
    EXPECT_EQ(after, expected.convertToFormat(QImage::Format_RGB32));
    // Equality with the record would also hold if both had kept the old colours, so the new button
    // colour itself must appear in at least one pixel.
    bool green = false;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            green = green || after.pixel(x, y) == qRgb(20, 120, 40);
    EXPECT_TRUE(green);
    CloseDialog();
    // The palette belongs to the whole application and would carry over into later tests. It is
    // put back after the dialog has gone, so no open dialog is left to react to it.
    QApplication::setPalette(saved);
}

} // namespace
} // namespace vireon::test
