/*
 * Runs dialogs on top of QDialog but keeps their outcome in m_bEnded and m_nModalResult. Button
 * clicks, Enter, Escape and the close box pass through OnCommand, which tries the command table
 * before OnOK or OnCancel; those lead to EndDialog, where the modal and modeless forms part. A
 * process-wide responder pointer can stand in for the modal loop.
 */
#include "platform/Dialog.h"

#include "platform/DataExchange.h"
#include "platform/WndId.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QPushButton>

namespace {

IDialogResponder*& Responder()
{
    static IDialogResponder* responder = nullptr;
    return responder;
}

} // namespace

IDialogResponder* SetDialogResponder(IDialogResponder* responder)
{
    IDialogResponder* previous = Responder();
    Responder() = responder;
    return previous;
}

IDialogResponder* GetDialogResponder()
{
    return Responder();
}

CDialog::CDialog(UINT nIDTemplate, QWidget* pParent) : QDialog(pParent), m_nIDTemplate(nIDTemplate)
{
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

CDialog::~CDialog() = default;

int CDialog::DoModal()
{
    m_bEnded = false;
    m_nModalResult = -1;
    OnInitDialog();
    if (m_bEnded)
        return m_nModalResult;
    if (IDialogResponder* responder = Responder()) {
        const int answer = responder->Respond(*this);
        if (!m_bEnded)
            EndDialog(answer);
        return m_nModalResult;
    }
    exec();
    // The loop also returns when the dialog is merely hidden without EndDialog; that counts as a
    // cancel.
    return m_bEnded ? m_nModalResult : IDCANCEL;
}

BOOL CDialog::CreateModeless()
{
    // Set before OnInitDialog, because EndDialog picks its path by this flag and may be called
    // from there.
    m_bModeless = true;
    m_bEnded = false;
    setModal(false);
    OnInitDialog();
    // EndDialog has already queued the deletion here, so the caller must drop its pointer on
    // FALSE.
    if (m_bEnded)
        return FALSE;
    show();
    return TRUE;
}

void CDialog::EndDialog(int nResult)
{
    if (m_bModeless) {
        if (m_bEnded)
            return;
        m_bEnded = true;
        m_nModalResult = nResult;
        hide();
        OnDestroyModeless();
        deleteLater();
        return;
    }
    m_bEnded = true;
    m_nModalResult = nResult;
    // Before the dialog is shown, only the result is recorded. The call names QDialog because the
    // override of done would come straight back here.
    if (isVisible())
        QDialog::done(nResult);
}

void CDialog::done(int nResult)
{
    EndDialog(nResult);
}

void CDialog::accept()
{
    OnCommand(IDOK);
}

void CDialog::reject()
{
    OnCommand(IDCANCEL);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.HasFailed();
}

QWidget* CDialog::GetDlgItem(UINT nID) const
{
    return GetDescendantWindow(this, nID);
}

void CDialog::BindButton(QAbstractButton* pButton, UINT nID)
{
    SetDlgCtrlID(pButton, nID);
    // A push button in a QDialog is auto-default and would take Enter while focused; this leaves
    // Enter to the default button.
    if (auto* pPush = qobject_cast<QPushButton*>(pButton); pPush != nullptr && nID != IDOK)
        pPush->setAutoDefault(false);
    QObject::connect(pButton, &QAbstractButton::clicked, this, [this, nID] { OnCommand(nID); });
}

void CDialog::OnCommand(UINT nID)
{
    if (OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr))
        return;
    if (nID == IDOK)
        OnOK();
    else if (nID == IDCANCEL)
        OnCancel();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*)
{
}
