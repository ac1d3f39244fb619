#pragma once

#include "platform/CmdTarget.h"
#include "platform/WinTypes.h"

#include <QtWidgets/QDialog>

class CDataExchange;
class CDialog;
class QAbstractButton;

// Answers modal dialogs instead of the user (tests script them this way). Called with the
// dialog once OnInitDialog has run; it may act on the controls (clicking a button runs the
// dialog's handler) and answers the id the dialog ends with, unless a handler has ended it.
class IDialogResponder {
public:
    virtual ~IDialogResponder() = default;
    virtual int Respond(CDialog& dialog) = 0;
};

// Installs a responder (null: dialogs run their own modal loop) and returns the one installed
// before.
IDialogResponder* SetDialogResponder(IDialogResponder* responder);
IDialogResponder* GetDialogResponder();

// A modal dialog made from a template id: a QDialog that takes commands through a command
// table. Controls carry their ids (SetDlgCtrlID) so that handlers and tests find them with
// GetDlgItem; buttons bound with BindButton send their id as a command (IDOK runs OnOK,
// IDCANCEL OnCancel). Enter presses the default button; Escape and the close box run OnCancel.
class CDialog : public QDialog, public CCmdTarget {
public:
    explicit CDialog(UINT nIDTemplate, QWidget* pParent = nullptr);
    ~CDialog() override;

    // Runs OnInitDialog and then the dialog until EndDialog; answers the id it ended with. A
    // dialog that OnInitDialog ended already is never shown.
    virtual int DoModal();
    void EndDialog(int nResult);
    // The modeless form: OnInitDialog, then shown without a loop of its own. Once ended (Close,
    // Escape, EndDialog) it hides, OnDestroyModeless runs and the object deletes itself from the
    // event loop. FALSE when OnInitDialog ended it already.
    BOOL CreateModeless();
    bool IsModeless() const { return m_bModeless; }

    // Runs DoDataExchange in the given direction; FALSE when a check failed (the data is then
    // partly stored, and the dialog stays open).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    QWidget* GetDlgItem(UINT nID) const;
    UINT GetTemplateID() const { return m_nIDTemplate; }
    bool IsEnded() const { return m_bEnded; }
    int GetModalResult() const { return m_nModalResult; }

    // Gives the button its control id and makes its click the command nID.
    void BindButton(QAbstractButton* pButton, UINT nID);

    // Runs the command of a control: IDOK and IDCANCEL take OnOK and OnCancel unless the
    // command table has them; other ids go to the table.
    virtual void OnCommand(UINT nID);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

protected:
    // A modeless dialog is going: its last look at its controls.
    virtual void OnDestroyModeless() {}

    // Moves data between the controls and the dialog's variables (see DataExchange.h).
    virtual void DoDataExchange(CDataExchange* pDX);

    void accept() override;
    void reject() override;
    void done(int nResult) override;

private:
    UINT m_nIDTemplate;
    int m_nModalResult = -1;
    bool m_bEnded = false;
    bool m_bModeless = false;
};
