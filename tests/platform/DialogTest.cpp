/*
 * Checks how a modal dialog starts, exchanges its data and ends. CSampleDialog logs its steps,
 * while a CScriptedDialogs object that is alive during DoModal plays the user: it holds an answer
 * for a template id, either a fixed button id or a callback that works the controls. The
 * callback's return value becomes the result of DoModal unless a clicked button has already ended
 * the dialog. The responder is shared state outside the dialogs, so tests that replace it by hand
 * put the previous one back. The last test runs with no responder and drives the real modal loop
 * with key events.
 */
#include "platform/DataExchange.h"
#include "platform/Dialog.h"
#include "platform/WndId.h"
#include "tests/support/gui/ScriptedDialogs.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum : UINT {
    kTemplate = 7001,
    kOtherTemplate = 7002,
    kCheck = 1001,
    kApply = 1002,
};

// A dialog with a check box bound to m_bFlag, OK, Cancel and an Apply button of its own.
class CSampleDialog : public CDialog {
    DECLARE_COMMAND_TABLE()
public:
    // The controls are the same whichever template id is passed, which lets this one class play
    // both an expected and an unexpected dialog.
    explicit CSampleDialog(UINT nIDTemplate = kTemplate) : CDialog(nIDTemplate)
    {
        auto* layout = new QVBoxLayout(this);
        auto* check = new QCheckBox(QStringLiteral("&Flag"), this);
        // DoDataExchange and CheckOf both find the box by this id, so it has to be set before the
        // dialog is initialised.
        SetDlgCtrlID(check, kCheck);
        layout->addWidget(check);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setDefault(true);
        BindButton(ok, IDOK);
        layout->addWidget(ok);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        BindButton(cancel, IDCANCEL);
        layout->addWidget(cancel);
        auto* apply = new QPushButton(QStringLiteral("&Apply"), this);
        BindButton(apply, kApply);
        layout->addWidget(apply);
    }

    BOOL OnInitDialog() override
    {
        m_log.push_back("init");
        // The base call runs the exchange towards the controls, so m_bFlag has to hold its
        // starting value before DoModal.
        CDialog::OnInitDialog();
        if (m_bEndInInit)
            EndDialog(IDCANCEL);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        // The box is exchanged before the refusal, so a refused save may already have changed
        // m_bFlag. Loading is never refused, so a dialog with m_bRefuse set still opens.
        DDX_Check(pDX, kCheck, m_bFlag);
        if (pDX->m_bSaveAndValidate && m_bRefuse)
            pDX->Fail();
    }
    void OnApply() { m_log.push_back("apply"); }

    BOOL m_bFlag = TRUE;
    bool m_bRefuse = false;
    bool m_bEndInInit = false;
    std::vector<std::string> m_log;
};

BEGIN_COMMAND_TABLE(CSampleDialog, CDialog)
    ON_COMMAND(kApply, OnApply)
END_COMMAND_TABLE()

QCheckBox* CheckOf(CDialog& dialog)
{
    // Gives null if the control is missing or is not a check box; the callers dereference the
    // result unchecked.
    return qobject_cast<QCheckBox*>(dialog.GetDlgItem(kCheck));
}

TEST(DialogTest, TheResponderSeesTheInitialisedDialogAndEndsItWithTheChosenId)
{
    CSampleDialog dialog;
    CScriptedDialogs dialogs;
    dialogs.Expect(kTemplate, [](CDialog& shown) {
        EXPECT_TRUE(CheckOf(shown)->isChecked());  // OnInitDialog moved the value in
        // No button of the dialog carries IDRETRY, so this result can only come from the callback.
        return IDRETRY;
    });
    EXPECT_EQ(dialog.DoModal(), IDRETRY);
    EXPECT_EQ(dialog.m_log, (std::vector<std::string>{"init"}));
    EXPECT_EQ(dialogs.Received(), (std::vector<UINT>{kTemplate}));
    EXPECT_TRUE(dialog.m_bFlag);  // ended without OnOK: nothing stored
}

TEST(DialogTest, ButtonsRunTheirCommandsAndOkStoresTheControls)
{
    CSampleDialog dialog;
    CScriptedDialogs dialogs;
    dialogs.Expect(kTemplate, [](CDialog& shown) {
        ClickDlgButton(shown, kApply);
        // m_bFlag is still TRUE here. Finding it FALSE after DoModal therefore shows that OK ran
        // the exchange back from the control.
        CheckOf(shown)->setChecked(false);
        ClickDlgButton(shown, IDOK);
        return IDCANCEL;  // ignored: OK ended the dialog
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_log, (std::vector<std::string>{"init", "apply"}));
    EXPECT_FALSE(dialog.m_bFlag);
}

TEST(DialogTest, AFailedExchangeKeepsTheDialogOpen)
{
    CSampleDialog dialog;
    dialog.m_bRefuse = true;
    CScriptedDialogs dialogs;
    dialogs.Expect(kTemplate, [](CDialog& shown) {
        ClickDlgButton(shown, IDOK);
        EXPECT_FALSE(shown.IsEnded());
        ClickDlgButton(shown, IDCANCEL);
        // Differs from the expected IDCANCEL on purpose: the result shows that Cancel ended the
        // dialog and not this return value.
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST(DialogTest, ADialogEndedDuringItsInitialisationIsNeverShown)
{
    CSampleDialog dialog;
    dialog.m_bEndInInit = true;
    CScriptedDialogs dialogs;  // expects nothing: a shown dialog would fail
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialogs.Received().empty());
}

TEST(DialogTest, AnUnexpectedDialogFailsTheTest)
{
    // The macro passes only if its statement raises exactly one non-fatal failure containing the
    // given text. The inner EXPECT_EQ must therefore hold, or a second failure would break the
    // check.
    EXPECT_NONFATAL_FAILURE(
        {
            CSampleDialog dialog;
            CFailingDialogs failing;
            IDialogResponder* previous = SetDialogResponder(&failing);
            EXPECT_EQ(dialog.DoModal(), IDCANCEL);
            SetDialogResponder(previous);
        },
        "was shown without a script");
    {
        CScriptedDialogs dialogs;
        // The script waits for 7001. Showing 7002 reports a failure and ends that dialog with
        // IDCANCEL, but does not use up the entry, so the second dialog still gets IDOK.
        dialogs.Expect(kTemplate, IDOK);
        CSampleDialog other(kOtherTemplate);
        EXPECT_NONFATAL_FAILURE(EXPECT_EQ(other.DoModal(), IDCANCEL), "unexpected dialog 7002");
        CSampleDialog expected;
        EXPECT_EQ(expected.DoModal(), IDOK);  // the script still waits for its own dialog
    }
    // The unused entry is reported when the script is destroyed, so the object has to live and die
    // inside the macro's braces.
    EXPECT_NONFATAL_FAILURE({ CScriptedDialogs dialogs; dialogs.Expect(kTemplate, IDOK); },
                            "was never shown");
}

// Without a responder the dialog runs its own modal loop: Enter presses the default button,
// Escape cancels.
TEST(DialogTest, TheModalLoopEndsOnEnterAndOnEscape)
{
    IDialogResponder* previous = SetDialogResponder(nullptr);
    for (const auto& [key, expected] : {std::pair{Qt::Key_Return, IDOK}, std::pair{Qt::Key_Escape, IDCANCEL}}) {
        CSampleDialog dialog;
        // Queued before DoModal because that call blocks; the zero timer fires once the modal loop
        // handles events. The key is captured by initialiser because C++17 lambdas cannot capture
        // a structured binding directly.
        QTimer::singleShot(0, &dialog, [&dialog, key = key] {
            CheckOf(dialog)->setChecked(false);
            QTest::keyClick(&dialog, key);
        });
        EXPECT_EQ(dialog.DoModal(), expected);
        // The box is cleared in both rounds. Enter goes through OK and stores FALSE, while Escape
        // skips the store and leaves the initial TRUE.
        EXPECT_EQ(dialog.m_bFlag, expected == IDOK ? FALSE : TRUE);
        EXPECT_FALSE(dialog.isVisible());
    }
    SetDialogResponder(previous);
}

} // namespace
