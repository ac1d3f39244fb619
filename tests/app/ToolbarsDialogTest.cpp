// View > Toolbars... and New Toolbar through the real frame, answered by the dialog responder.
#include "tests/app/ShellFixture.h"

#include "app/CustomToolBar.h"
#include "app/ToolbarsDialog.h"
#include "res/resource.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/TestArtifacts.h"
#include "tests/support/gui/WaitFor.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace vireon::test {
namespace {

// Drives the Toolbars dialog and the New Toolbar dialog through the menu command on the real
// frame. A test registers a callback for each dialog it expects and then runs the command; the
// callback works the controls while the dialog is open and returns its result. Checks compare
// three places that have to agree: the dialog's list, the toolbar objects and the per-view bit
// masks of allowed and visible bars. Toolbars made by the user can be renamed, disabled and
// removed, while built-in ones can only be reset to their original buttons.
constexpr UINT kStandardBar = ID_BAR_FIRST + 14;

class ToolbarsDialogTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(Start({QStringLiteral("/NOLOGO")}));
        Frame().resize(1280, 800);
        Frame().show();
        // Runs the pending show and layout events, so that bar visibility is settled before a
        // dialog reads it.
        QApplication::processEvents();
    }

    CShellFrame& Frame() { return *m_app->Frame(); }
    // The cast is unchecked, so it may be used only in a callback registered for IDD_TOOLBARS.
    static CToolbarsDialog& Toolbars(CDialog& dialog) { return static_cast<CToolbarsDialog&>(dialog); }
    static QPushButton* Button(CDialog& dialog, UINT nID) { return qobject_cast<QPushButton*>(dialog.GetDlgItem(nID)); }
    // Gives the list row of a bar, or -1 if it is not listed. Removing a bar shifts the rows after
    // it, so a row should be looked up again after a removal.
    static int RowOf(CToolbarsDialog& dialog, UINT nBarID)
    {
        for (int i = 0; i < dialog.GetList()->count(); ++i)
            if (dialog.GetList()->GetBar(i)->GetBarID() == nBarID)
                return i;
        return -1;
    }
    // Changing the current row is what makes the dialog update its name field and button texts for
    // that bar.
    static void Select(CToolbarsDialog& dialog, int nRow) { dialog.GetList()->setCurrentRow(nRow); }
    // Makes an unlocked toolbar with the single button New, under the first free ID.
    CCustomToolBar* MakeUserToolBar(const QString& name)
    {
        CCustomToolBar* bar = CreateCustomToolBar(&Frame(), GetFreeToolBarID(&Frame()), FALSE, {ID_FILE_NEW}, name);
        Frame().SetBarInViewMasks(bar, TRUE, FALSE);
        return bar;
    }
    // The ID must lie between ID_BAR_FIRST and ID_BAR_FIRST + 31, as a shift of a 32-bit value by
    // 32 or more is undefined.
    uint32_t Bit(UINT nID) const { return uint32_t{1} << (nID - ID_BAR_FIRST); }

    // Callbacks must be registered before the command runs, because Run returns only after the
    // dialog has closed.
    CScriptedDialogs m_dialogs;
};

TEST_F(ToolbarsDialogTest, ListsTheDockableBarsInFrameOrderWithTheirStates)
{
    CCustomToolBar* user = MakeUserToolBar(QStringLiteral("Mine"));
    m_dialogs.Expect(IDD_TOOLBARS, [&](CDialog& dialog) -> int {
        CToolbarsDialog& toolbars = Toolbars(dialog);
        CToolbarCheckList* list = toolbars.GetList();
        std::vector<CControlBar*> expected;
        // Rebuilds the expected rows from the frame itself, keeping its order: bars that can dock,
        // without the view bars. The test therefore does not depend on a fixed number of bars.
        for (CControlBar* bar : Frame().GetControlBars())
            if (bar->HasDockContext() && !bar->IsViewBar())
                expected.push_back(bar);
        EXPECT_EQ(list->count(), static_cast<int>(expected.size()));
        for (int i = 0; i < list->count(); ++i) {
            EXPECT_EQ(list->GetBar(i), expected[i]) << i;
            // Comparing with FALSE turns the BOOL into a bool, so any nonzero value counts as
            // visible.
            EXPECT_EQ(list->IsChecked(i), expected[i]->IsVisible() != FALSE) << i;
        }
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_EQ(RowOf(toolbars, kStandardBar), 0);
        EXPECT_EQ(toolbars.GetNameEdit()->text(), QStringLiteral("Standard"));
        // Standard is built in, so its name is shown but cannot be edited.
        EXPECT_FALSE(toolbars.GetNameEdit()->isEnabled());
        EXPECT_EQ(Button(dialog, IDC_TOOLBAR_RESET)->text(), QStringLiteral("&Reset"));
        // The paint bar: Reset does nothing, no name, no Enable.
        const int paint = RowOf(toolbars, ID_BAR_PAINT);
        // A failed ASSERT returns without a value, which a callback returning int cannot do. The
        // failure is recorded by hand and the dialog closed, so that row -1 is never selected.
        if (paint < 0) {
            ADD_FAILURE() << "no paint bar";
            return IDCANCEL;
        }
        Select(toolbars, paint);
        EXPECT_EQ(Button(dialog, IDC_TOOLBAR_RESET)->text(), QStringLiteral("&Reset"));
        EXPECT_FALSE(Button(dialog, IDC_TOOLBAR_ENABLE)->isEnabled());
        ClickDlgButton(dialog, IDC_TOOLBAR_RESET);
        EXPECT_EQ(list->count(), static_cast<int>(expected.size()));
        // The user toolbar comes after the built-in ones and reads Remove and Disable.
        const int mine = RowOf(toolbars, user->GetBarID());
        // The bar at ID_BAR_FIRST + 18 serves as the built-in one to compare with; the user's bar
        // must have a higher row.
        EXPECT_GT(mine, RowOf(toolbars, ID_BAR_FIRST + 18));
        Select(toolbars, mine);
        EXPECT_TRUE(toolbars.GetNameEdit()->isEnabled());
        EXPECT_EQ(Button(dialog, IDC_TOOLBAR_RESET)->text(), QStringLiteral("&Remove"));
        EXPECT_EQ(Button(dialog, IDC_TOOLBAR_ENABLE)->text(), QStringLiteral("&Disable"));
        // Unchecking hides the bar at once.
        list->SetChecked(mine, false);
        EXPECT_FALSE(user->IsVisible());
        list->SetChecked(mine, true);
        EXPECT_TRUE(user->IsVisible());
        // Cancel does not matter for the changes above: they took effect while the dialog was
        // open.
        return IDCANCEL;
    });
    EXPECT_TRUE(Run(ID_VIEW_TOOLBARS));
    EXPECT_EQ(m_dialogs.Remaining(), 0u);
}

TEST_F(ToolbarsDialogTest, DisablingForTheViewGreysAndHidesAndEnablingAllowsAgain)
{
    CCustomToolBar* user = MakeUserToolBar(QStringLiteral("Mine"));
    const UINT id = user->GetBarID();
    m_dialogs.Expect(IDD_TOOLBARS, [&](CDialog& dialog) -> int {
        CToolbarsDialog& toolbars = Toolbars(dialog);
        const int row = RowOf(toolbars, id);
        Select(toolbars, row);
        // The same button works as a switch. This first press clears the bar's allowed bit in the
        // current view, which greys and unchecks the item and hides the bar; the second press near
        // the end sets the bit again.
        ClickDlgButton(dialog, IDC_TOOLBAR_ENABLE);
        EXPECT_FALSE(toolbars.GetList()->IsItemEnabled(row));
        EXPECT_FALSE(toolbars.GetList()->IsChecked(row));
        EXPECT_FALSE(user->IsVisible());
        EXPECT_EQ(Button(dialog, IDC_TOOLBAR_ENABLE)->text(), QStringLiteral("&Enable"));
        EXPECT_EQ(Frame().GetViewEntry(Frame().GetCurrentView()).dwAllowedBars & Bit(id), 0u);
        // A press on the grey item selects it and leaves its check alone.
        Select(toolbars, 0);
        QListWidget* list = toolbars.GetList();
        const QRect rect = list->visualItemRect(list->item(row));
        // The item rectangle is in viewport coordinates, so the click goes to the viewport. Eight
        // pixels from the left is the side where a Qt list draws the check box, so a click that
        // toggled the grey item would be noticed.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left() + 8, rect.center().y()));
        EXPECT_EQ(list->currentRow(), row);
        EXPECT_FALSE(toolbars.GetList()->IsChecked(row));
        // The picture: the grey item's text is lighter than an allowed item's.
        dialog.show();
        QApplication::processEvents();
        const QImage picture = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("toolbars-dialog.png")).isEmpty());
        // Finds the darkest grey value in a row, starting from 255. It skips the first quarter of
        // the width to leave out the check box, whose lines could be darker than the text.
        auto darkest = [&](int nRow) {
            const QRect item = list->visualItemRect(list->item(nRow));
            // The picture was grabbed from the whole dialog, so the rectangle has to be moved from
            // viewport to dialog coordinates.
            const QRect inDialog(list->viewport()->mapTo(&dialog, item.topLeft()), item.size());
            int value = 255;
            for (int y = inDialog.top(); y <= inDialog.bottom(); ++y)
                for (int x = inDialog.left() + inDialog.width() / 4; x <= inDialog.right(); ++x)
                    value = std::min(value, qGray(picture.pixel(x, y)));
            return value;
        };
        // The margin of 40 keeps small differences in text smoothing from deciding the result: if
        // the allowed row's darkest pixel is 0, the grey row's must be at least 41.
        EXPECT_GT(darkest(row), darkest(0) + 40);
        dialog.hide();
        ClickDlgButton(dialog, IDC_TOOLBAR_ENABLE);
        EXPECT_TRUE(toolbars.GetList()->IsItemEnabled(row));
        EXPECT_EQ(Button(dialog, IDC_TOOLBAR_ENABLE)->text(), QStringLiteral("&Disable"));
        EXPECT_NE(Frame().GetViewEntry(Frame().GetCurrentView()).dwAllowedBars & Bit(id), 0u);
        return IDCANCEL;
    });
    Run(ID_VIEW_TOOLBARS);
}

TEST_F(ToolbarsDialogTest, RenamingTakesAUniqueNameAndPutsAnyOtherBack)
{
    CCustomToolBar* user = MakeUserToolBar(QStringLiteral("Mine"));
    m_dialogs.Expect(IDD_TOOLBARS, [&](CDialog& dialog) -> int {
        CToolbarsDialog& toolbars = Toolbars(dialog);
        const int row = RowOf(toolbars, user->GetBarID());
        Select(toolbars, row);
        struct Case {
            QString typed;
            QString name;
        };
        // The order matters. The two refused names come first, while the bar is still called Mine,
        // so that is the name put back. Lower-case "standard" is accepted beside "Standard", which
        // shows that names are compared with regard to case.
        const Case cases[] = {
            {QStringLiteral("Standard"), QStringLiteral("Mine")},
            {QString(), QStringLiteral("Mine")},
            {QStringLiteral("standard"), QStringLiteral("standard")},
            {QStringLiteral("Tools"), QStringLiteral("Tools")},
        };
        for (const Case& c : cases) {
            toolbars.GetNameEdit()->setText(c.typed);
            // The name is taken when the field loses focus. Setting the text does not move the
            // focus, so the handler is called directly.
            toolbars.OnKillFocusName();
            EXPECT_EQ(user->GetWindowText(), c.name) << c.typed.toStdString();
            EXPECT_EQ(toolbars.GetNameEdit()->text(), c.name);
            EXPECT_EQ(toolbars.GetList()->item(row)->text(), c.name);
            // Updating the item's text must not lose the selection, or the next name would go to
            // another bar.
            EXPECT_EQ(toolbars.GetList()->currentRow(), row);
        }
        return IDCANCEL;
    });
    Run(ID_VIEW_TOOLBARS);
}

TEST_F(ToolbarsDialogTest, RemoveDeletesAUserToolBarAndResetGivesABuiltInItsButtonsBack)
{
    CCustomToolBar* user = MakeUserToolBar(QStringLiteral("Mine"));
    const UINT id = user->GetBarID();
    QPointer<CCustomToolBar> watched = user;
    CCustomToolBar* standard = dynamic_cast<CCustomToolBar*>(Frame().GetControlBar(kStandardBar));
    // The full list is saved before a button is taken away, which gives Reset something to
    // restore.
    const std::vector<UINT> buttons = standard->GetButtons();
    standard->RemoveButton(0);
    m_dialogs.Expect(IDD_TOOLBARS, [&](CDialog& dialog) -> int {
        CToolbarsDialog& toolbars = Toolbars(dialog);
        const int count = toolbars.GetList()->count();
        const int row = RowOf(toolbars, id);
        EXPECT_EQ(row, count - 1) << "the user toolbar is last";
        Select(toolbars, row);
        ClickDlgButton(dialog, IDC_TOOLBAR_RESET);
        EXPECT_EQ(toolbars.GetList()->count(), count - 1);
        // The removed bar was the last row, so the selection falls back to the new last one: with
        // 8 rows it moves from row 7 to row 6.
        EXPECT_EQ(toolbars.GetList()->currentRow(), count - 2);
        EXPECT_EQ(Frame().GetControlBar(id), nullptr);

        // The row is looked up again, since the list has changed.
        Select(toolbars, RowOf(toolbars, kStandardBar));
        ClickDlgButton(dialog, IDC_TOOLBAR_RESET);
        EXPECT_EQ(standard->GetButtons(), buttons);
        return IDCANCEL;
    });
    Run(ID_VIEW_TOOLBARS);
    // The bar has already left the frame, but its object is destroyed by a deferred delete, which
    // has to be delivered explicitly.
    ASSERT_TRUE(WaitFor([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    }));
    // The bit has to go from each view's mask, not just the current one. Masks are kept by ID, so
    // a leftover bit could apply to a later toolbar given the same ID.
    for (int view = 0; view < Frame().GetViewCount(); ++view)
        EXPECT_EQ(Frame().GetViewEntry(view).dwAllowedBars & Bit(id), 0u);
}

TEST_F(ToolbarsDialogTest, NewMakesAFloatingEmptyToolBarForThisViewOrEveryView)
{
    for (const bool global : {false, true}) {
        // Asked before the dialogs open, because the new toolbar takes the first free ID and is
        // found by it afterwards. The bar of the first pass stays, so the second pass gets a
        // different ID.
        const UINT id = GetFreeToolBarID(&Frame());
        const QString name = global ? QStringLiteral("Everywhere") : QStringLiteral("Here");
        // New closes the Toolbars dialog, and the name dialog opens after it; hence two callbacks
        // for one command.
        m_dialogs.Expect(IDD_TOOLBARS, [&](CDialog& dialog) -> int {
            ClickDlgButton(dialog, IDC_TOOLBAR_NEW);
            EXPECT_TRUE(dialog.IsEnded());
            return IDOK;
        });
        m_dialogs.Expect(IDD_NEW_TOOLBAR, [&](CDialog& dialog) -> int {
            auto& named = static_cast<CNewToolbarDialog&>(dialog);
            // OK is disabled as long as the name is empty.
            EXPECT_FALSE(Button(dialog, IDOK)->isEnabled());
            // A taken name is refused with a message and the dialog stays open.
            named.GetEdit()->setText(QStringLiteral("Standard"));
            EXPECT_TRUE(Button(dialog, IDOK)->isEnabled());
            // The answer to the message box must be registered before the click, since the box
            // opens during it.
            m_prompts.ExpectMessageBox(QStringLiteral("Toolbar 'Standard' already exist"), IDOK);
            ClickDlgButton(dialog, IDOK);
            EXPECT_FALSE(dialog.IsEnded());
            named.GetEdit()->setText(name);
            qobject_cast<QCheckBox*>(dialog.GetDlgItem(IDC_NEW_TOOLBAR_GLOBAL))->setChecked(global);
            ClickDlgButton(dialog, IDOK);
            EXPECT_TRUE(dialog.IsEnded());
            return IDOK;
        });
        Run(ID_VIEW_TOOLBARS);
        EXPECT_EQ(m_dialogs.Remaining(), 0u);
        auto* bar = dynamic_cast<CCustomToolBar*>(Frame().GetControlBar(id));
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->m_bLocked);
        EXPECT_EQ(bar->GetWindowText(), name);
        EXPECT_EQ(bar->GetButtonCount(), 0);
        EXPECT_TRUE(bar->IsFloating());
        for (int view = 0; view < Frame().GetViewCount(); ++view) {
            // Without the global check box only the current view gets the bar; with it each view
            // does. The allowed and the visible bit must both follow this.
            const bool expected = global || view == Frame().GetCurrentView();
            EXPECT_EQ((Frame().GetViewEntry(view).dwAllowedBars & Bit(id)) != 0, expected) << view;
            EXPECT_EQ((Frame().GetViewEntry(view).dwVisibleBars & Bit(id)) != 0, expected) << view;
        }
    }
}

TEST_F(ToolbarsDialogTest, NewWithEveryIdTakenShowsTheLimit)
{
    std::vector<CCustomToolBar*> made;
    // GetFreeToolBarID returns 0 once no ID is left, which ends the loop. Each created bar takes
    // up its ID at once, so the next call gives another.
    while (UINT id = GetFreeToolBarID(&Frame()))
        made.push_back(CreateCustomToolBar(&Frame(), id, FALSE, {}, QStringLiteral("Bar %1").arg(id)));
    m_dialogs.Expect(IDD_TOOLBARS, [&](CDialog& dialog) -> int {
        m_prompts.ExpectMessageBox(QStringLiteral("You have exceeded the maximum number of custom toolbars."), IDOK);
        ClickDlgButton(dialog, IDC_TOOLBAR_NEW);
        // Unlike a successful New, the refusal leaves the Toolbars dialog open.
        EXPECT_FALSE(dialog.IsEnded());
        return IDCANCEL;
    });
    Run(ID_VIEW_TOOLBARS);
    // The test made these bars itself, without a dialog, and deletes them itself.
    for (CCustomToolBar* bar : made)
        delete bar;
}

} // namespace
} // namespace vireon::test
