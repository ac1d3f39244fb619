// The Customize Toolbars dialog through the real frame: customise mode, the button bar, picking
// and dragging buttons, and closing.
#include "tests/app/ShellFixture.h"

#include "app/CustomToolBar.h"
#include "app/CustomizeToolbarsDialog.h"
#include "app/ToolBarImages.h"
#include "platform/CmdUI.h"
#include "platform/StringTable.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "tests/support/gui/TestArtifacts.h"
#include "tests/support/gui/WaitFor.h"

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolBar>

namespace vireon::test {
namespace {

// The Standard toolbar's control bar ID. Bar IDs count up from ID_BAR_FIRST, and the same offset
// picks a bar's bit in dwAllowedBars.
constexpr UINT kStandardBar = ID_BAR_FIRST + 14;

// Counts the key and mouse presses that reach a widget.
class CInputCounter : public QObject {
public:
    // Nothing resets it, so expectations read a running total.
    int m_nCount = 0;

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        // Releases are left out, so a key click, which sends a press and a release, adds one and
        // not two.
        if (pEvent->type() == QEvent::KeyPress || pEvent->type() == QEvent::MouseButtonPress)
            ++m_nCount;
        // False lets the event go on to the widget, so counting does not change what the widget
        // does.
        return false;
    }
};

class CustomizeToolbarsDialogTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Start has to succeed first: Frame() dereferences the application's frame without a
        // check.
        ASSERT_TRUE(Start({QStringLiteral("/NOLOGO")}));
        // The drop tests use fixed screen points such as (640, 500), so the frame's size must not
        // vary.
        Frame().resize(1280, 800);
        Frame().show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The dialog holds the image records until it is deleted: it goes before the frame.
        QPointer<CCustomizeToolbarsDialog> dialog = g_pCustomizeDialog;
        // Null when the test has closed the dialog itself; the wait below then succeeds at once.
        if (dialog != nullptr)
            dialog->EndDialog(IDCANCEL);
        // Closing only schedules the deletion. Sending the DeferredDelete events by hand carries
        // it out, and the QPointer turns null when the object is gone.
        EXPECT_TRUE(WaitFor([&] {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return dialog.isNull();
        }));
        ShellTest::TearDown();
    }

    CShellFrame& Frame() { return *m_app->Frame(); }
    // The cast gives null for a bar of another kind, and callers use the result unchecked, so pass
    // only IDs of custom toolbars.
    CCustomToolBar* Bar(UINT nID) { return dynamic_cast<CCustomToolBar*>(Frame().GetControlBar(nID)); }
    // Runs a command update for the ID against the frame and reads the flag back, so no menu or
    // button has to exist for the command.
    BOOL IsEnabled(UINT nID)
    {
        CCmdUI ui;
        ui.m_nID = nID;
        ui.DoUpdate(&Frame(), TRUE);
        return ui.m_bEnabled;
    }
    // The command returns with the dialog still open, so a test can go on working with it. The
    // result is null if none opened, hence the assertion after each call.
    CCustomizeToolbarsDialog* Open()
    {
        EXPECT_TRUE(Run(ID_TOOLS_CUSTOMIZE));
        QApplication::processEvents();
        return g_pCustomizeDialog;
    }
    // Serves the dialog's button bar and the toolbars alike through their common interface. An ID
    // present twice gives the lower index; a missing one gives -1.
    static int IndexOf(IToolBarButtonSource* source, int count, UINT nID)
    {
        for (int i = 0; i < count; ++i)
            if (source->GetItemID(i) == nID)
                return i;
        return -1;
    }
    // Queues a drag for the window that will grab the mouse: moves, then the release at the last.
    static void QueueDrag(QWidget* grabber, const std::vector<QPoint>& points)
    {
        // The events wait in the queue until the press starts a loop that takes them. postEvent
        // owns them, so they must come from new. The list must not be empty, because the release
        // reuses its last point; a single point equal to the press point makes a plain click.
        for (const QPoint& point : points)
            QCoreApplication::postEvent(grabber, new QMouseEvent(QEvent::MouseMove, grabber->mapFromGlobal(QPointF(point)),
                                                                 QPointF(point), Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
        const QPoint last = points.back();
        QCoreApplication::postEvent(grabber, new QMouseEvent(QEvent::MouseButtonRelease, grabber->mapFromGlobal(QPointF(last)),
                                                             QPointF(last), Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }
    // Presses at a screen point of the widget, with the drag's events queued before. The drag
    // took the queued release; the window system hears of it too, so that no button stays down
    // for the tests that follow.
    static void PressAt(QWidget* widget, const QPoint& global)
    {
        // A drop can remove the very button that was pressed, so the release is sent only if the
        // widget still exists.
        QPointer<QWidget> pressed = widget;
        // The queued moves and release are handled inside this call, so callers can check the
        // outcome of the drag as soon as PressAt returns.
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, widget->mapFromGlobal(global));
        if (pressed != nullptr)
            QTest::mouseRelease(pressed, Qt::LeftButton, Qt::NoModifier, pressed->mapFromGlobal(global));
    }
};

TEST_F(CustomizeToolbarsDialogTest, PicksAndDragsButtonsWhileTheRestOfTheProgramIgnoresInput)
{
    ASSERT_TRUE(IsEnabled(ID_TOOLS_CUSTOMIZE));
    CCustomizeToolbarsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // The raw pointer dangles once the dialog is deleted; this one can still be asked afterwards.
    QPointer<CCustomizeToolbarsDialog> watched = dialog;
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(IsEnabled(ID_TOOLS_CUSTOMIZE));
    EXPECT_FALSE(IsEnabled(ID_VIEW_TOOLBARS));
    QListWidget* categories = dialog->GetCategories();
    QStringList names;
    for (int i = 0; i < categories->count(); ++i)
        names << categories->item(i)->text();
    // The order matters to the tests here, which pick categories by row: 1 is Edit, 2 is View.
    EXPECT_EQ(names, (QStringList{"File", "Edit", "View", "Plan", "Camera", "Texture", "Help"}));
    EXPECT_EQ(categories->currentRow(), 0);

    // Edit; a click on Cut without movement selects it and shows its description.
    categories->setCurrentRow(1);
    CCustomizeButtonBar* buttons = dialog->GetButtonBar();
    // Looked up after the category change, because the bar's items follow the category.
    const int cut = IndexOf(buttons, buttons->GetButtonCount(), ID_EDIT_CUT);
    ASSERT_GE(cut, 0);
    const QPoint cutCentre = buttons->GetItemScreenRect(cut).center();
    QueueDrag(buttons, {cutCentre});
    PressAt(buttons, cutCentre);
    EXPECT_EQ(dialog->GetSelBar(), buttons);
    EXPECT_EQ(dialog->GetSelIndex(), cut);
    EXPECT_EQ(dialog->GetDescription()->text(), QStringLiteral("Cut the selection to the clipboard"));
    QApplication::processEvents();
    // RGB32 pixels read back with full alpha, as do the palette colours, so the two compare
    // directly.
    const QImage picture = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("customize-dialog.png")).isEmpty());
    // The item's rectangle is in button bar coordinates while the picture covers the whole dialog,
    // so the corner is mapped over. Using it as a pixel position assumes a scale factor of 1.
    const QRect selected(buttons->mapTo(dialog, buttons->GetItemRect(cut).topLeft()), buttons->GetItemRect(cut).size());
    const QRgb dark = QApplication::palette().color(QPalette::Dark).rgb();
    const QRgb light = QApplication::palette().color(QPalette::Light).rgb();
    // The selection mark is made of these two colours; a pixel of either one counts as part of it.
    auto inPattern = [&](const QPoint& p) { return picture.pixel(p) == dark || picture.pixel(p) == light; };
    EXPECT_TRUE(inPattern(selected.topLeft()));
    EXPECT_TRUE(inPattern(selected.bottomRight()));
    // Offset 2 is the third pixel column from the left, so this checks that the mark is at least
    // that thick there.
    EXPECT_TRUE(inPattern(selected.topLeft() + QPoint(2, 10)));
    // Neighbours differ, so the mark is a pattern and not a solid line.
    EXPECT_NE(picture.pixel(selected.topLeft()), picture.pixel(selected.topLeft() + QPoint(1, 0)));

    // Dragged onto Standard just right of Copy: a copy of Cut goes in after Copy.
    CCustomToolBar* standard = Bar(kStandardBar);
    const int copy = IndexOf(standard, standard->GetButtonCount(), ID_EDIT_COPY);
    ASSERT_GE(copy, 0);
    // Four pixels right of the centre falls in Copy's right half, which puts the new button at
    // copy + 1 instead of before Copy.
    const QPoint drop = standard->GetItemScreenRect(copy).center() + QPoint(4, 0);
    // The first point lies five pixels from the press, so this is a drag where the single point
    // above was a click.
    QueueDrag(buttons, {cutCentre + QPoint(5, 0), drop});
    PressAt(buttons, cutCentre);
    EXPECT_EQ(standard->GetItemID(copy + 1), ID_EDIT_CUT);
    // The selection moves with the drop, from the dialog's bar to the new button on Standard.
    EXPECT_EQ(dialog->GetSelBar(), standard);
    EXPECT_EQ(dialog->GetSelIndex(), copy + 1);
    EXPECT_EQ(standard->GetItemImage(copy + 1), buttons->GetItemImage(cut));
    // The dialog's bar hands out copies, so its own Cut stays in place.
    EXPECT_EQ(buttons->GetItemID(cut), ID_EDIT_CUT);

    // Standard's Save dragged off every toolbar goes; a press on New selects it and runs nothing.
    const int save = IndexOf(standard, standard->GetButtonCount(), ID_FILE_SAVE);
    const int count = standard->GetButtonCount();
    // The inner toolbar control grabs the mouse during a drag, so the moves are queued for it,
    // while the press goes to the child button under the point.
    QWidget* inner = standard->GetToolBarCtrl();
    const QPoint saveCentre = standard->GetItemScreenRect(save).center();
    QueueDrag(inner, {saveCentre + QPoint(0, 10), QPoint(640, 500)});
    QWidget* saveButton = inner->childAt(inner->mapFromGlobal(saveCentre));
    ASSERT_NE(saveButton, nullptr);
    PressAt(saveButton, saveCentre);
    // The count was taken with the added Cut included, so one less means that only Save went.
    EXPECT_EQ(standard->GetButtonCount(), count - 1);
    EXPECT_EQ(IndexOf(standard, standard->GetButtonCount(), ID_FILE_SAVE), -1);
    // Asked for again, because removing Save can lay the toolbar out anew.
    const QPoint newCentre = standard->GetItemScreenRect(0).center();
    QueueDrag(inner, {newCentre});
    PressAt(inner->childAt(inner->mapFromGlobal(newCentre)), newCentre);
    EXPECT_EQ(dialog->GetSelBar(), standard);
    EXPECT_EQ(dialog->GetSelIndex(), 0);
    EXPECT_EQ(dialog->GetDescription()->text(), QStringLiteral("Create a new scene"));

    // Keys and clicks for the plan go nowhere.
    QWidget* plan = Frame().GetActiveView();
    ASSERT_NE(plan, nullptr);
    CInputCounter counter;
    plan->installEventFilter(&counter);
    QTest::keyClick(plan, Qt::Key_A);
    QTest::mouseClick(plan, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    // The filter sees each press delivered to the plan, so zero means that the input was stopped
    // before it got there.
    EXPECT_EQ(counter.m_nCount, 0);

    // Close gives everything back.
    dialog->OnCommand(IDCANCEL);
    // The global is cleared at once, although the object itself lives until its deferred deletion.
    EXPECT_EQ(g_pCustomizeDialog, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    }));
    EXPECT_TRUE(IsEnabled(ID_TOOLS_CUSTOMIZE));
    QTest::keyClick(plan, Qt::Key_A);
    // The blocked input added nothing, so this key press alone brings the total to 1.
    EXPECT_EQ(counter.m_nCount, 1);
    plan->removeEventFilter(&counter);
}

TEST_F(CustomizeToolbarsDialogTest, ABarButtonDroppedOnEmptySpaceFloatsToolbar1)
{
    CCustomizeToolbarsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->GetCategories()->setCurrentRow(1);
    CCustomizeButtonBar* buttons = dialog->GetButtonBar();
    const int paste = IndexOf(buttons, buttons->GetButtonCount(), ID_EDIT_PASTE);
    ASSERT_GE(paste, 0);
    const QPoint start = buttons->GetItemScreenRect(paste).center();
    // Has to be clear of the toolbars and of the dialog: a drop on either makes no new toolbar.
    const QPoint drop(700, 650);
    QueueDrag(buttons, {start + QPoint(5, 5), drop});
    PressAt(buttons, start);
    CCustomToolBar* made = nullptr;
    // The new toolbar is not handed back by the drag, so it is found by the title it is given.
    for (CControlBar* bar : Frame().GetControlBars())
        if (bar->GetWindowText() == QStringLiteral("Toolbar1"))
            made = dynamic_cast<CCustomToolBar*>(bar);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetButtons(), (std::vector<UINT>{ID_EDIT_PASTE}));
    EXPECT_TRUE(made->IsFloating());
    // Its button (its inside) lands where the frame was dropped.
    const QPoint inside = made->GetItemScreenRect(0).topLeft();
    QApplication::processEvents();
    // The button keeps its offset from the cursor: its rectangle moves by drop - start, so its
    // centre, where the press was, ends at the drop point.
    const QRect dropped = buttons->GetItemScreenRect(paste).translated(drop - start);
    // The horizontal and vertical differences are added: (1, 1) makes 2 and passes, (2, 1) makes 3
    // and fails.
    EXPECT_LE((inside - dropped.topLeft()).manhattanLength(), 2);
    // Standard, at offset 14, would have bit 1 << 14; 32 bits hold offsets 0 to 31.
    const uint32_t bit = uint32_t{1} << (made->GetBarID() - ID_BAR_FIRST);
    // The new toolbar is allowed in the view it was made in and in no other.
    for (int view = 0; view < Frame().GetViewCount(); ++view)
        EXPECT_EQ((Frame().GetViewEntry(view).dwAllowedBars & bit) != 0, view == Frame().GetCurrentView()) << view;
    delete made;
}

TEST_F(CustomizeToolbarsDialogTest, TheButtonBarWrapsAfterItsLastSeparatorThatFits)
{
    CCustomizeToolbarsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    CCustomizeButtonBar* buttons = dialog->GetButtonBar();
    // File: three buttons, a separator, three buttons, a separator, one button.
    struct Case {
        int width;
        int wrapAt;      // the item that ends the first row
        int next;        // the first item of the second row
    };
    // Items 0 to 2 are buttons, 3 a separator, 4 to 6 buttons, 7 a separator, 8 a button. At 160
    // the row reaches separator 7; at 140 it falls back to separator 3; at 50 no separator fits,
    // so it breaks after button 1.
    const Case cases[] = {{160, 7, 8}, {140, 3, 4}, {50, 1, 2}};
    for (const Case& c : cases) {
        buttons->setFixedWidth(c.width);
        QApplication::processEvents();
        ASSERT_EQ(buttons->width(), c.width);
        // Called after the resize, so that the rows are worked out for the new width.
        buttons->SetCategory(0);
        ASSERT_EQ(buttons->GetButtonCount(), 9);
        // No earlier item may end a row, which makes wrapAt the first break and not just one of
        // several.
        for (int i = 0; i < c.wrapAt; ++i)
            EXPECT_FALSE(buttons->IsRowEnd(i)) << c.width << " " << i;
        EXPECT_TRUE(buttons->IsRowEnd(c.wrapAt)) << c.width;
        EXPECT_EQ(buttons->GetItemRect(c.next).left(), 0) << c.width;
        EXPECT_GT(buttons->GetItemRect(c.next).top(), 0) << c.width;
    }
}

TEST_F(CustomizeToolbarsDialogTest, SwitchingCategoryClearsABarSelectionButNotAToolBarOne)
{
    CCustomizeToolbarsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // Selects directly, without a press, so only the effect of the category change is under test.
    dialog->SelectButton(dialog->GetButtonBar(), 0);
    EXPECT_EQ(dialog->GetDescription()->text(), QStringLiteral("Create a new scene"));
    dialog->GetCategories()->setCurrentRow(2);
    // The selected button belonged to the category that was replaced, so its index would now mean
    // another button.
    EXPECT_EQ(dialog->GetSelBar(), nullptr);
    EXPECT_TRUE(dialog->GetDescription()->text().isEmpty());
    CCustomToolBar* standard = Bar(kStandardBar);
    dialog->SelectButton(standard, 0);
    dialog->GetCategories()->setCurrentRow(3);
    // The toolbar's buttons do not depend on the category, so this selection stays valid.
    EXPECT_EQ(dialog->GetSelBar(), standard);
    // While customising every toolbar button shows enabled.
    QEvent idle(static_cast<QEvent::Type>(GetIdleUpdateMessage()));
    // Sent directly, so the command states are refreshed now and not whenever the program next
    // falls idle.
    QApplication::sendEvent(&Frame(), &idle);
    const int help = IndexOf(standard, standard->GetButtonCount(), ID_CONTEXT_HELP);
    ASSERT_GE(help, 0);
    EXPECT_TRUE(standard->GetButtonAction(help)->isEnabled());
}

TEST_F(CustomizeToolbarsDialogTest, AModalWindowKeepsItsInputAndDropsOntoTheDialogRemoveOrDoNothing)
{
    CCustomizeToolbarsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);

    // A modal window opened while customising gets its keys.
    QDialog modal(&Frame());
    modal.setModal(true);
    auto* edit = new QLineEdit(&modal);
    modal.show();
    QApplication::processEvents();
    // Makes sure that Qt treats the window as modal before the keys are sent; otherwise the check
    // would prove nothing.
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    QTest::keyClicks(edit, QStringLiteral("ok"));
    EXPECT_EQ(edit->text(), QStringLiteral("ok"));
    // Hidden before the drags, because a modal window blocks input to the frame.
    modal.hide();
    QApplication::processEvents();

    // A toolbar button moved onto the dialog goes; a bar button copied onto it changes nothing.
    dialog->move(300, 300);
    // Raised so that the drop point hits the dialog and not a window lying over it.
    dialog->raise();
    QApplication::processEvents();
    const QPoint onDialog = dialog->mapToGlobal(QPoint(dialog->width() / 2, dialog->height() - 20));
    CCustomToolBar* standard = Bar(kStandardBar);
    const int count = standard->GetButtonCount();
    QWidget* inner = standard->GetToolBarCtrl();
    const QPoint first = standard->GetItemScreenRect(0).center();
    QueueDrag(inner, {first + QPoint(0, 10), onDialog});
    PressAt(inner->childAt(inner->mapFromGlobal(first)), first);
    EXPECT_EQ(standard->GetButtonCount(), count - 1);
    // The press had selected the button, and the selection goes with it.
    EXPECT_EQ(dialog->GetSelBar(), nullptr);

    CCustomizeButtonBar* buttons = dialog->GetButtonBar();
    const QPoint start = buttons->GetItemScreenRect(0).center();
    QueueDrag(buttons, {start + QPoint(5, 5), onDialog});
    PressAt(buttons, start);
    EXPECT_EQ(standard->GetButtonCount(), count - 1);
    // Unlike a drop on empty space, this one must not float a new toolbar.
    for (CControlBar* bar : Frame().GetControlBars())
        EXPECT_NE(bar->GetWindowText(), QStringLiteral("Toolbar1"));
    // The press selected the button, and the drop without effect leaves it selected.
    EXPECT_EQ(dialog->GetSelBar(), buttons);
}

} // namespace
} // namespace vireon::test
