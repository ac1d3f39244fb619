/*
 * Stands in for the user when code under test opens modal dialogs. Expect fills a queue of steps;
 * each shown dialog reaches Respond, which takes the front step and returns the result of its
 * action. The free functions let such an action read and drive the controls of the dialog it is
 * handed. Mistakes go through ADD_FAILURE, which records a failure without leaving the function,
 * so the code that opened the dialog still gets a result.
 */
#include "tests/support/gui/ScriptedDialogs.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

// The replaced responder is kept for the destructor to put back, so nested scripts have to die in
// reverse order of construction.
CScriptedDialogs::CScriptedDialogs() : m_pPrevious(SetDialogResponder(this))
{
}

CScriptedDialogs::~CScriptedDialogs()
{
    SetDialogResponder(m_pPrevious);
    for (const Step& step : m_script)
        ADD_FAILURE() << "the expected dialog " << step.nIDTemplate << " was never shown";
}

CScriptedDialogs& CScriptedDialogs::Expect(UINT nIDTemplate, Action action)
{
    m_script.push_back({nIDTemplate, std::move(action)});
    return *this;
}

CScriptedDialogs& CScriptedDialogs::Expect(UINT nIDTemplate, int nResult)
{
    // Wrapping the fixed result as an action leaves Respond a single path for both kinds of step.
    return Expect(nIDTemplate, [nResult](CDialog&) { return nResult; });
}

int CScriptedDialogs::Respond(CDialog& dialog)
{
    // Recorded before the check, so Received() also lists dialogs that the script did not expect.
    m_received.push_back(dialog.GetTemplateID());
    // Only the front step is compared. With steps 10 and 20 queued, dialog 20 fails and leaves the
    // queue as it is, so a later dialog 10 still matches.
    if (m_script.empty() || m_script.front().nIDTemplate != dialog.GetTemplateID()) {
        ADD_FAILURE() << "unexpected dialog " << dialog.GetTemplateID() << " ("
                      << dialog.windowTitle().toStdString() << ")";
        return IDCANCEL;
    }
    // The step leaves the queue before its action runs: an action may open another dialog, whose
    // nested Respond must find the following step in front.
    Step step = std::move(m_script.front());
    m_script.pop_front();
    // Calling an empty std::function would throw, so a step without an action cancels.
    return step.action ? step.action(dialog) : IDCANCEL;
}

int CFailingDialogs::Respond(CDialog& dialog)
{
    ADD_FAILURE() << "dialog " << dialog.GetTemplateID() << " (" << dialog.windowTitle().toStdString()
                  << ") was shown without a script";
    return IDCANCEL;
}

void ClickDlgButton(CDialog& dialog, UINT nID)
{
    auto* pButton = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(nID));
    // click() does nothing on a disabled button, so without this check the test would go on as if
    // the button had been pressed.
    if (pButton == nullptr || !pButton->isEnabled()) {
        ADD_FAILURE() << "dialog " << dialog.GetTemplateID() << " has no enabled button " << nID;
        return;
    }
    pButton->click();
}

void CScriptedDialogs::ReportWrongDialogClass(CDialog& dialog)
{
    ADD_FAILURE() << "dialog " << dialog.GetTemplateID() << " is not of the class the script expects";
}

void SetDlgItemText(CDialog& dialog, UINT nID, const QString& text)
{
    QWidget* control = dialog.GetDlgItem(nID);
    if (auto* edit = qobject_cast<QLineEdit*>(control); edit != nullptr && edit->isEnabled() && !edit->isReadOnly()) {
        edit->setText(text);
        // setText emits textChanged but not textEdited, which Qt reserves for typing, so it is
        // emitted here for handlers connected to it.
        emit edit->textEdited(text);
    } else if (auto* multi = qobject_cast<QPlainTextEdit*>(control); multi != nullptr && multi->isEnabled() && !multi->isReadOnly()) {
        multi->setPlainText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && combo->isEnabled() && combo->isEditable()) {
        combo->setEditText(text);
    } else {
        ADD_FAILURE() << "dialog " << dialog.GetTemplateID() << " has no writable field " << nID;
    }
}

QString GetDlgItemText(CDialog& dialog, UINT nID)
{
    QWidget* control = dialog.GetDlgItem(nID);
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* multi = qobject_cast<QPlainTextEdit*>(control))
        return multi->toPlainText();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    ADD_FAILURE() << "dialog " << dialog.GetTemplateID() << " has no text control " << nID;
    return {};
}

bool IsDlgItemEnabled(CDialog& dialog, UINT nID)
{
    QWidget* control = dialog.GetDlgItem(nID);
    // A missing control answers false without failing the test, so false alone does not prove that
    // the control exists.
    return control != nullptr && control->isEnabled();
}
