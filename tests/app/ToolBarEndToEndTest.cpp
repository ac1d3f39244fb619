// The frame's toolbars through the real start-up: pictures, command states, the Undo and Redo
// buttons with their lists, docking upright and a change of the desktop's colours.
#include "tests/app/ShellFixture.h"

#include "app/CustomToolBar.h"
#include "app/LayoutList.h"
#include "app/ToolBarImages.h"
#include "app/UndoButton.h"
#include "model/UndoManager.h"
#include "platform/StringTable.h"
#include "platform/WinApp.h"
#include "platform/SysColor.h"
#include "res/resource.h"
#include "tests/support/gui/TestArtifacts.h"
#include "tests/support/gui/WaitFor.h"

#include <QtGui/QAction>
#include <QtGui/QPalette>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidgetAction>

namespace vireon::test {
namespace {

// The Standard toolbar, 39014. It holds the New, Context Help, Undo and Redo buttons that the
// tests look up by command ID.
constexpr UINT kStandardBar = ID_BAR_FIRST + 14;
// String resource given to MakeEdits as the name of each step. The Undo list shows the same string
// on its lines, so the tests compare them with LoadString of this ID.
constexpr uint32_t kEditName = 61221;

// Starts the program without its logo and shows a frame of fixed size. It also attaches a hint
// counter to the document, so that a test can tell how many updates a gesture caused.
class ToolBarEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Saved before Start, so TearDown has a palette to restore even when the start fails and
        // SetUp returns early.
        m_savedPalette = QApplication::palette();
        ASSERT_TRUE(Start({QStringLiteral("/NOLOGO")}));
        Frame().resize(1280, 800);
        Frame().show();
        QApplication::processEvents();
        // The document is given the address of a fixture member, which TearDown has to take back.
        m_app->Doc()->AddView(&m_counter);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown after a failed SetUp too, hence the null checks. The counter
        // leaves the document before the base class takes the program down.
        if (m_app && m_app->Doc())
            m_app->Doc()->RemoveView(&m_counter);
        // The palette belongs to the whole process; a colour left changed would carry over into
        // later tests.
        QApplication::setPalette(m_savedPalette);
        ShellTest::TearDown();
    }

    CShellFrame& Frame() { return *m_app->Frame(); }
    // Null both when the frame has no bar with this ID and when the bar is of another class.
    CCustomToolBar* Bar(UINT nID) { return dynamic_cast<CCustomToolBar*>(Frame().GetControlBar(nID)); }
    // Position of the first button with this command, or -1. Separators have the ID 0, so a search
    // for 0 would stop at the first of them.
    int IndexOf(CCustomToolBar* bar, UINT nID)
    {
        for (int i = 0; i < bar->GetButtonCount(); ++i)
            if (bar->GetItemID(i) == nID)
                return i;
        return -1;
    }
    // The control embedded at the command's position, as opposed to the plain button action at the
    // same index. Null if the bar is missing or the control is of another class.
    CUndoButton* UndoButton(UINT nID)
    {
        CCustomToolBar* bar = Bar(kStandardBar);
        return bar != nullptr ? dynamic_cast<CUndoButton*>(bar->GetControl(IndexOf(bar, nID))) : nullptr;
    }
    // Pending events go first, then the idle message is sent straight to the frame, so command
    // states are up to date on return. Tests call this after edits, before they look at or press a
    // button.
    void Idle()
    {
        QApplication::processEvents();
        QEvent idle(static_cast<QEvent::Type>(GetIdleUpdateMessage()));
        QApplication::sendEvent(&Frame(), &idle);
    }
    // The centre of list line n in the list's viewport.
    static QPoint LinePoint(QListWidget* list, int n) { return list->visualItemRect(list->item(n)).center(); }

    QPalette m_savedPalette;
    // Records the document's hints. A test clears it just before the gesture it wants to measure.
    CHintCounter m_counter;
};

// Compares the pictures each bar keeps in its image well with the loaded records, then follows one
// disabled and one enabled command on the Standard bar.
TEST_F(ToolBarEndToEndTest, ButtonsShowTheirPicturesAndTheirCommandStates)
{
    // The Standard, Camera, Plan and Edit toolbars (39014-39017).
    LoadToolBarImages();
    for (UINT id = ID_BAR_FIRST + 14; id <= ID_BAR_FIRST + 17; ++id) {
        CCustomToolBar* bar = Bar(id);
        ASSERT_NE(bar, nullptr) << id;
        EXPECT_TRUE(bar->m_bLocked);
        EXPECT_EQ(bar->GetToolBarCtrl()->iconSize(), QSize(16, 15));
        for (int i = 0; i < bar->GetButtonCount(); ++i) {
            const UINT cmd = bar->GetItemID(i);
            // A separator has neither a picture nor a slot in the image well.
            if (cmd == 0)
                continue;
            QImage expected;
            ASSERT_TRUE(FindToolBarImage(cmd, &expected)) << cmd;
            // The image well is one strip of 16 pixel wide pictures, so slot 3 starts at x = 48.
            // Slots are not button positions, because separators take none.
            const int slot = bar->GetImageIndex(i);
            const QImage shown = bar->GetImageWell().copy(slot * 16, 0, 16, 15);
            // QImage compares unequal when the formats differ, so the expected picture is brought
            // to the well's format first.
            EXPECT_EQ(shown, expected.convertToFormat(shown.format())) << "bar " << id << " command " << cmd;
            EXPECT_FALSE(bar->GetButtonAction(i)->icon().isNull());
            // Positions with an embedded control are left out: the Undo button, for one, is 33
            // pixels wide, not 23.
            if (QWidget* button = bar->GetToolBarCtrl()->widgetForAction(bar->GetButtonAction(i));
                button != nullptr && bar->GetControl(i) == nullptr)
                EXPECT_EQ(button->size(), QSize(23, 22));
        }
    }
    // Pairs with the load at the top of the test, since loads are counted.
    FreeToolBarImages();

    // Context help has no handler: greyed after an idle pass. New runs.
    Idle();
    CCustomToolBar* standard = Bar(kStandardBar);
    QAction* help = standard->GetButtonAction(IndexOf(standard, ID_CONTEXT_HELP));
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->isEnabled());
    QAction* newScene = standard->GetButtonAction(IndexOf(standard, ID_FILE_NEW));
    ASSERT_NE(newScene, nullptr);
    EXPECT_TRUE(newScene->isEnabled());
    EXPECT_EQ(newScene->toolTip(), LoadToolTip(ID_FILE_NEW));
    EXPECT_EQ(newScene->statusTip(), LoadStatusPrompt(ID_FILE_NEW));
    // Hovering the button shows its description in the status line.
    QWidget* newButton = standard->GetToolBarCtrl()->widgetForAction(newScene);
    ASSERT_NE(newButton, nullptr);
    QTest::mouseMove(newButton, newButton->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(Frame().statusBar()->currentMessage(), LoadStatusPrompt(ID_FILE_NEW));
    // One edit makes the document modified, which is what brings up the question about saving.
    MakeEdits(1, kEditName);
    ASSERT_EQ(GetCurrentUndoManager()->GetUndoCount(), 1);
    // The answer has to be queued before the trigger, because the message box opens inside it.
    // IDNO drops the edit, and the empty undo history afterwards shows that the new document has
    // replaced the old one.
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes to Untitled?"), IDNO);
    newScene->trigger();
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), 0);
}

// The undo and redo counts run through the test as 4/0, 1/3 after the list, 0/4 after a click on
// the main part and 1/3 after one redo. Each stage relies on the one before it.
TEST_F(ToolBarEndToEndTest, TheUndoListUndoesTheSelectedStepsAtOnceAndTheToolBarFollowsTheColours)
{
    MakeEdits(4, kEditName);
    Idle();
    CUndoButton* undo = UndoButton(ID_EDIT_UNDO);
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->isVisible());
    // Of these 33 pixels, x = 30 falls on the arrow part and x = 5 on the main part; the presses
    // below use both.
    EXPECT_EQ(undo->size(), QSize(33, 22));

    // The arrow part opens the list, newest first, the first line selected.
    m_counter.m_hints.clear();
    QTest::mousePress(undo, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
    ASSERT_TRUE(undo->IsListOpen());
    QListWidget* list = undo->GetList();
    ASSERT_EQ(list->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list->item(i)->text(), LoadString(kEditName));
    EXPECT_EQ(undo->GetStatus()->text(), QStringLiteral("Undoes 1 action"));
    EXPECT_TRUE(list->item(0)->isSelected());
    // The list hangs from the button's lower left corner. Both points are compared on the screen,
    // as the drop-down and the button have different coordinate origins.
    EXPECT_EQ(undo->GetDropDown()->mapToGlobal(QPoint(0, 0)), undo->mapToGlobal(QPoint(0, undo->height())));

    // Dragging down to the third line, then releasing over it: three steps under one hint.
    QTest::mouseMove(list->viewport(), LinePoint(list, 2));
    // The selection runs from the first line to the one under the pointer, so line index 2 means
    // three steps. The word after the number stays the same for any count.
    EXPECT_EQ(undo->GetStatus()->text(), QStringLiteral("Undoes 3 action"));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, LinePoint(list, 2));
    EXPECT_FALSE(undo->IsListOpen());
    // The undo need not have run when the release returns, so the count is waited for.
    ASSERT_TRUE(WaitFor([&] { return GetCurrentUndoManager()->GetUndoCount() == 1; }));
    EXPECT_EQ(GetCurrentUndoManager()->GetRedoCount(), 3);
    // The hints were cleared before the press. Three steps undone one by one would have shown up
    // here as more than one structure hint.
    EXPECT_EQ(m_counter.Count(kHintStructure), 1);

    // The main part undoes one step without a list.
    QTest::mouseClick(undo, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    EXPECT_FALSE(undo->IsListOpen());
    ASSERT_TRUE(WaitFor([&] { return GetCurrentUndoManager()->GetUndoCount() == 0; }));

    // The Redo list counts redo steps.
    Idle();
    // All four edits are undone by now, so the Redo list has four lines and the line at index 3
    // selects all of them.
    CUndoButton* redo = UndoButton(ID_EDIT_REDO);
    ASSERT_NE(redo, nullptr);
    QTest::mousePress(redo, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
    ASSERT_TRUE(redo->IsListOpen());
    EXPECT_EQ(redo->GetList()->count(), 4);
    EXPECT_EQ(redo->GetStatus()->text(), QStringLiteral("Redoes 1 action"));
    QTest::mouseMove(redo->GetList()->viewport(), LinePoint(redo->GetList(), 3));
    EXPECT_EQ(redo->GetStatus()->text(), QStringLiteral("Redoes 4 action"));
    QTest::keyClick(redo, Qt::Key_Escape);
    EXPECT_FALSE(redo->IsListOpen());
    // Gives a command posted by mistake the chance to run before the count is read; Escape must
    // leave all four redo steps.
    QApplication::processEvents();
    EXPECT_EQ(GetCurrentUndoManager()->GetRedoCount(), 4);

    // One step redone with the Redo button's main part, so that Undo shows its normal bitmap.
    QTest::mouseClick(redo, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    ASSERT_TRUE(WaitFor([&] { return GetCurrentUndoManager()->GetUndoCount() == 1; }));

    // The picture: the New button's corner is the button face, and the Undo button's normal
    // bitmap shows its face at the same computed place.
    Idle();
    // The pixel check below is for the normal bitmap, which a disabled button would not show.
    ASSERT_TRUE(undo->isEnabled());
    CCustomToolBar* standard = Bar(kStandardBar);
    QToolBar* inner = standard->GetToolBarCtrl();
    QWidget* newButton = inner->widgetForAction(standard->GetButtonAction(IndexOf(standard, ID_FILE_NEW)));
    ASSERT_NE(newButton, nullptr);
    // Works out where the toolbar centres the 16 by 15 picture in the button. The button's
    // geometry is relative to the inner toolbar, so the point is mapped to the outer bar, the
    // widget that is grabbed.
    const QRect iconRect = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(16, 15), newButton->geometry());
    // Row 14 of the New image is background light grey from the left edge.
    const QPoint newPixel = inner->mapTo(standard, iconRect.topLeft() + QPoint(1, 14));
    const QPoint undoPixel = undo->mapTo(standard, QPoint(10, 19));
    // Called once per colour scheme. The picture is saved before the pixels are compared, so a
    // failed comparison still leaves an image to look at.
    auto check = [&](const QString& file) {
        const QImage picture = standard->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(WriteTestArtifact(picture, file).isEmpty());
        // Read on each call, so the second check expects the new colour.
        const QRgb face = GetSysQColor(COLOR_BTNFACE).rgb();
        EXPECT_EQ(picture.pixel(newPixel), face) << file.toStdString();
        EXPECT_EQ(picture.pixel(undoPixel), face) << file.toStdString();
    };
    check(QStringLiteral("toolbar-standard.png"));

    // The button role is the one that COLOR_BTNFACE follows; the other roles keep their colours.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Button, QColor(40, 150, 90));
    QApplication::setPalette(palette);
    // Lets the toolbars react to the palette change before they are grabbed again.
    QApplication::processEvents();
    EXPECT_EQ(GetSysQColor(COLOR_BTNFACE).rgb(), qRgb(40, 150, 90));
    check(QStringLiteral("toolbar-standard-recoloured.png"));
}

// Each of these positions has two actions, one for the embedded control and one for a plain
// button. Docking at the side shows the plain one and ends the row there; docking at the top swaps
// them back.
TEST_F(ToolBarEndToEndTest, UprightTheStandardToolBarShowsPlainUndoAndRedoButtons)
{
    CCustomToolBar* standard = Bar(kStandardBar);
    ASSERT_NE(standard, nullptr);
    // Docking changes which action is visible, not the order of the buttons, so this index serves
    // both halves of the test.
    const int undoIndex = IndexOf(standard, ID_EDIT_UNDO);
    Frame().DockControlBar(standard, AFX_IDW_DOCKBAR_LEFT);
    QApplication::processEvents();
    EXPECT_EQ(standard->GetToolBarCtrl()->orientation(), Qt::Vertical);
    EXPECT_FALSE(standard->GetControlAction(undoIndex)->isVisible());
    EXPECT_TRUE(standard->GetButtonAction(undoIndex)->isVisible());
    EXPECT_FALSE(standard->GetButtonAction(undoIndex)->icon().isNull());
    EXPECT_TRUE(standard->IsRowEnd(undoIndex));

    Frame().DockControlBar(standard, AFX_IDW_DOCKBAR_TOP);
    QApplication::processEvents();
    EXPECT_EQ(standard->GetToolBarCtrl()->orientation(), Qt::Horizontal);
    EXPECT_TRUE(standard->GetControlAction(undoIndex)->isVisible());
    EXPECT_FALSE(standard->GetButtonAction(undoIndex)->isVisible());
}

// ---- The undo button's own edge cases ---------------------------------------------------------

class UndoButtonTest : public ToolBarEndToEndTest {
protected:
    // Every test of this class starts with four undoable steps. The idle pass comes after the
    // edits so that the Undo button is enabled before it is pressed.
    void SetUp() override
    {
        ToolBarEndToEndTest::SetUp();
        MakeEdits(4, kEditName);
        Idle();
        m_undo = UndoButton(ID_EDIT_UNDO);
        ASSERT_NE(m_undo, nullptr);
    }
    // Presses the arrow part and leaves the mouse button down. The list opens on the press, and
    // each test decides where the release or the next key goes.
    void Open()
    {
        QTest::mousePress(m_undo, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
        ASSERT_TRUE(m_undo->IsListOpen());
    }
    // A screen point at dy below (negative: above) the list, inside its width.
    QPoint BelowList(int dy) const
    {
        QListWidget* list = m_undo->GetList();
        // The list's last row is height - 1, so dy = 10 lies ten pixels under it. A negative dy is
        // used as the y coordinate itself: -5 is five pixels above the top edge.
        return list->mapToGlobal(QPoint(list->width() / 3, dy < 0 ? dy : list->height() - 1 + dy));
    }
    // Several rounds, because handling one event can post another. Unlike WaitFor this also suits
    // the cases where the count must not change.
    int UndoCountAfterEvents()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        return GetCurrentUndoManager()->GetUndoCount();
    }
    // The event goes to the button even when the point lies outside it, as for a widget that holds
    // the mouse. Hence the screen point is turned into the button's coordinates, which may be
    // negative or beyond its size.
    void MoveTo(const QPoint& global) { QTest::mouseMove(m_undo, m_undo->mapFromGlobal(global)); }
    void ReleaseAt(const QPoint& global)
    {
        QTest::mouseRelease(m_undo, Qt::LeftButton, Qt::NoModifier, m_undo->mapFromGlobal(global));
    }

    // Belongs to the toolbar; looked up afresh in each SetUp.
    CUndoButton* m_undo = nullptr;
};

// Ten pixels below the list still counts as a choice: the one selected line is undone and 4
// becomes 3. At 300 pixels the list closes and the count stays at 3.
TEST_F(UndoButtonTest, ReleasingJustBelowTheListCommitsAndFarAwayCloses)
{
    Open();
    ReleaseAt(BelowList(10));
    EXPECT_FALSE(m_undo->IsListOpen());
    EXPECT_EQ(UndoCountAfterEvents(), 3);

    Idle();
    Open();
    ReleaseAt(BelowList(300));
    EXPECT_FALSE(m_undo->IsListOpen());
    EXPECT_EQ(UndoCountAfterEvents(), 3);
}

// The timer is fired by hand, so no real time has to pass. From one selected line, three ticks
// give 2, 3 and 4.
TEST_F(UndoButtonTest, HoldingBelowTheListGrowsTheSelectionOneLinePerTick)
{
    Open();
    MoveTo(BelowList(10));
    EXPECT_TRUE(m_undo->IsTimerRunning(IDT_UNDO_EDGE_DOWN));
    for (int expected = 2; expected <= 4; ++expected) {
        m_undo->FireTimer(IDT_UNDO_EDGE_DOWN);
        EXPECT_EQ(m_undo->GetSelectedCount(), expected);
    }
    // A tick with all four lines selected changes nothing.
    m_undo->FireTimer(IDT_UNDO_EDGE_DOWN);
    EXPECT_EQ(m_undo->GetSelectedCount(), 4);
    EXPECT_EQ(m_undo->GetStatus()->text(), QStringLiteral("Undoes 4 action"));
    // Above the list the selection shrinks, never below one line.
    MoveTo(BelowList(-5));
    EXPECT_TRUE(m_undo->IsTimerRunning(IDT_UNDO_EDGE_UP));
    EXPECT_FALSE(m_undo->IsTimerRunning(IDT_UNDO_EDGE_DOWN));
    // Five ticks from four lines give 3, 2, 1, 1, 1. The timer stops at one line, while the Up key
    // can go down to none.
    for (int i = 0; i < 5; ++i)
        m_undo->FireTimer(IDT_UNDO_EDGE_UP);
    EXPECT_EQ(m_undo->GetSelectedCount(), 1);
    QTest::keyClick(m_undo, Qt::Key_Escape);
    EXPECT_FALSE(m_undo->IsListOpen());
    // Closing the list has to stop its timer too, or ticks would go on without a list.
    EXPECT_FALSE(m_undo->IsTimerRunning(IDT_UNDO_EDGE_UP));
}

// With no line selected the status reads Cancel, and Enter closes the list without undoing a step.
TEST_F(UndoButtonTest, KeysSelectAndUpToNothingThenEnterSendsNothing)
{
    Open();
    // Letting go over the arrow, where the press was, neither chooses nor closes. The list stays
    // open for the keyboard.
    ReleaseAt(m_undo->mapToGlobal(QPoint(30, 10)));
    ASSERT_TRUE(m_undo->IsListOpen());
    // One line is selected at the start, so five presses give 2, 3, 4, 4, 4.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(m_undo, Qt::Key_Down);
    EXPECT_EQ(m_undo->GetSelectedCount(), 4);
    QTest::keyClick(m_undo, Qt::Key_Right);
    EXPECT_EQ(m_undo->GetSelectedCount(), 4);
    // From four lines: 3, 2, 1, 0.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(m_undo, Qt::Key_Up);
    EXPECT_EQ(m_undo->GetSelectedCount(), 0);
    EXPECT_EQ(m_undo->GetStatus()->text(), QStringLiteral("Cancel"));
    QTest::keyClick(m_undo, Qt::Key_Return);
    EXPECT_FALSE(m_undo->IsListOpen());
    EXPECT_EQ(UndoCountAfterEvents(), 4);
}

// The three ways to close share one check of the undo count at the end, as none of them may undo a
// step.
TEST_F(UndoButtonTest, EscapeARightPressAndAPressElsewhereClose)
{
    // Escape; the focus goes back to the main window.
    Open();
    // Whether the frame is the active window is up to the desktop. Without activation no keyboard
    // focus can be demanded, so the check then passes.
    EXPECT_TRUE(m_undo->hasFocus() || QApplication::focusWidget() == m_undo || !Frame().isActiveWindow());
    QTest::keyClick(m_undo, Qt::Key_Escape);
    EXPECT_FALSE(m_undo->IsListOpen());
    EXPECT_FALSE(m_undo->hasFocus());
    if (Frame().isActiveWindow())
        EXPECT_EQ(QApplication::focusWidget(), &Frame());

    // A right press.
    Open();
    QTest::mousePress(m_undo, Qt::RightButton, Qt::NoModifier, QPoint(30, 10));
    EXPECT_FALSE(m_undo->IsListOpen());
    // Completes the right click, so the next Open does not start with that button held.
    QTest::mouseRelease(m_undo, Qt::RightButton, Qt::NoModifier, QPoint(30, 10));

    // A press on another window closes the list and reaches that window.
    struct CPressCounter : QWidget {
        int presses = 0;
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    } other;
    other.setGeometry(900, 600, 100, 100);
    other.show();
    QApplication::processEvents();
    Open();
    const QPoint inside = other.mapToGlobal(QPoint(50, 50));
    // Sent to the Undo button at a point outside it, the way a widget that holds the mouse would
    // get it. The button has to close its list and hand the press on to the window under the
    // pointer.
    QTest::mousePress(m_undo, Qt::LeftButton, Qt::NoModifier, m_undo->mapFromGlobal(inside));
    EXPECT_FALSE(m_undo->IsListOpen());
    // Another window may cover this point on a real desktop, and the press would then rightly go
    // there.
    if (QApplication::widgetAt(inside) == &other)
        EXPECT_EQ(other.presses, 1);
    EXPECT_EQ(UndoCountAfterEvents(), 4);
}

// ---- The toolbars of the frame ------------------------------------------------------------

TEST_F(ToolBarEndToEndTest, AnEmptiedUnlockedToolBarGoesAndALockedOneStays)
{
    // This bar is made unlocked with a single button, so removing that button empties it. The
    // locked Standard bar is emptied further down for contrast.
    CCustomToolBar* user = CreateCustomToolBar(&Frame(), GetFreeToolBarID(&Frame()), FALSE, {ID_FILE_NEW},
                                               QStringLiteral("Mine"));
    ASSERT_NE(user, nullptr);
    // Taken now, because the bar may be gone once its last button is removed.
    const UINT id = user->GetBarID();
    // Sets the bar's bits in the view masks first; otherwise the zero checks below would prove
    // nothing.
    Frame().SetBarInViewMasks(user, TRUE, TRUE);
    // Turns null when the bar is destroyed, which the plain pointer could not show.
    QPointer<CCustomToolBar> watched = user;
    EXPECT_EQ(user->RemoveButton(0), 1);
    EXPECT_EQ(Frame().GetControlBar(id), nullptr);
    // The frame forgets the bar at once, but the object is deleted later. Qt holds deferred
    // deletions back from an ordinary processEvents at this level, so they are sent explicitly.
    ASSERT_TRUE(WaitFor([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    }));
    // A bar's bit is its distance from the first bar ID: 39014 has bit 14, and 39031 has bit 31,
    // the last one in the mask.
    const uint32_t bit = uint32_t{1} << (id - ID_BAR_FIRST);
    for (int view = 0; view < Frame().GetViewCount(); ++view) {
        EXPECT_EQ(Frame().GetViewEntry(view).dwAllowedBars & bit, 0u) << view;
        EXPECT_EQ(Frame().GetViewEntry(view).dwVisibleBars & bit, 0u) << view;
    }

    CCustomToolBar* standard = Bar(kStandardBar);
    // Later buttons move down after each removal, so index 0 is right until the bar is empty.
    while (standard->GetButtonCount() > 0)
        standard->RemoveButton(0);
    // Flushes deletions first, so a bar that was wrongly marked for deletion would be gone before
    // the lookup.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Bar(kStandardBar), standard);
}

TEST_F(ToolBarEndToEndTest, FreeIdsRunOutAfter39031AndNamesCompareExactly)
{
    std::vector<CCustomToolBar*> made;
    UINT last = 0;
    // GetFreeToolBarID answers 0 when no ID is left, which ends the loop. Each bar takes its ID as
    // it is created, so the next call gives another one.
    while (UINT id = GetFreeToolBarID(&Frame())) {
        CCustomToolBar* bar = CreateCustomToolBar(&Frame(), id, FALSE, {}, QStringLiteral("Bar %1").arg(id));
        ASSERT_NE(bar, nullptr);
        made.push_back(bar);
        last = id;
    }
    EXPECT_EQ(last, 39031u);
    EXPECT_EQ(GetFreeToolBarID(&Frame()), 0u);

    EXPECT_FALSE(IsToolBarNameUnique(&Frame(), QStringLiteral("Standard")));
    EXPECT_TRUE(IsToolBarNameUnique(&Frame(), QStringLiteral("standard")));
    EXPECT_TRUE(IsToolBarNameUnique(&Frame(), QStringLiteral("Standard ")));
    // Deleting a bar gives its ID back, so a free one can be found again.
    for (CCustomToolBar* bar : made)
        delete bar;
    EXPECT_NE(GetFreeToolBarID(&Frame()), 0u);
}

TEST_F(ToolBarEndToEndTest, ALayoutRecordOf255ArbitraryIdsGivesWhiteDisabledButtons)
{
    std::vector<UINT> ids;
    // Every 17th entry from 0 on is a separator, 15 in all. The others are spread over 45000 to
    // 53999 without repeats: i = 1 gives 45037, and i = 254 gives 45000 + 9398 % 9000 = 45398.
    for (UINT i = 0; i < 255; ++i)
        ids.push_back(i % 17 == 0 ? 0 : 45000 + i * 37 % 9000);
    // One known command among the strangers, to show that it keeps working beside them.
    ids[3] = ID_FILE_NEW;
    // The records are needed while the bar is built. It copies its pictures into its own image
    // well, which is still read after the records are freed.
    LoadToolBarImages();
    CCustomToolBar* bar = CreateCustomToolBar(&Frame(), GetFreeToolBarID(&Frame()), FALSE, ids, QStringLiteral("Many"));
    FreeToolBarImages();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetButtons(), ids);
    Idle();
    for (int i = 0; i < bar->GetButtonCount(); ++i) {
        if (ids[i] == 0 || ids[i] == ID_FILE_NEW)
            continue;
        EXPECT_FALSE(bar->GetButtonAction(i)->isEnabled()) << i;
        // Samples the middle of the 16 by 15 slot, where an unknown command has plain white
        // instead of a picture.
        EXPECT_EQ(bar->GetImageWell().pixel(bar->GetImageIndex(i) * 16 + 8, 7), qRgb(255, 255, 255)) << i;
    }
    EXPECT_TRUE(bar->GetButtonAction(3)->isEnabled());
    // Captured into the active layout and applied again, it comes back whole.
    CLayoutList* layouts = Frame().GetLayoutList();
    ASSERT_NE(layouts, nullptr);
    // Applying a layout may replace the bar object, so it is looked up again by ID and the old
    // pointer is not used after that.
    const UINT id = bar->GetBarID();
    layouts->StoreActiveLayout(&Frame());
    ASSERT_TRUE(layouts->ApplyActiveLayout(&Frame()));
    auto* again = dynamic_cast<CCustomToolBar*>(Frame().GetControlBar(id));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetButtons(), ids);
}

} // namespace
} // namespace vireon::test
