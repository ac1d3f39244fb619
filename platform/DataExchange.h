#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QString>

class CDialog;

// One run of a dialog's DoDataExchange: the direction and whether a check has failed.
class CDataExchange {
public:
    CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    // Marks the exchange failed: UpdateData answers FALSE and the dialog stays open.
    void Fail() { m_bFailed = TRUE; }
    BOOL HasFailed() const { return m_bFailed; }
    // Marks the exchange failed and puts the focus on control nIDC, as a failed check does.
    void Fail(int nIDC);

    BOOL m_bSaveAndValidate;  // TRUE: controls to variables; FALSE: variables to controls
    CDialog* m_pDlgWnd;

private:
    BOOL m_bFailed = FALSE;
};

// A check box or radio button of id nIDC and a 0/1 value (a tri-state box also gives 2).
void DDX_Check(CDataExchange* pDX, int nIDC, BOOL& value);

// An edit or a combo box's text of id nIDC and a string. A multi-line edit (QPlainTextEdit)
// gives its lines ending CR LF; a static text (QLabel) only shows the string.
void DDX_Text(CDataExchange* pDX, int nIDC, QString& value);
// Limits the text of edit, multi-line edit or combo box nIDC to nChars characters (when writing to controls).
void DDV_MaxChars(CDataExchange* pDX, int nIDC, int nChars);
