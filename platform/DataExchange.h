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

// An edit's number of id nIDC and a double, written with 15 significant digits and read
// locale-independently; text that is not a number shows "Please enter a number." and fails.
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
// When reading, refuses a value outside min..max with "Please enter a number between %1 and
// %2." and the focus on control nIDC. Both number helpers do nothing once a check has failed.
void DDV_MinMaxDouble(CDataExchange* pDX, int nIDC, double value, double minVal, double maxVal);
