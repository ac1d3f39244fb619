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
    // Fails on the control the last DDX_ call exchanged (the one a DDV_ check follows).
    void FailOnLastControl() { Fail(m_idLastControl); }

    BOOL m_bSaveAndValidate;  // TRUE: controls to variables; FALSE: variables to controls
    CDialog* m_pDlgWnd;
    int m_idLastControl = 0;  // the control of the last DDX_ call
    // A quiet read: a failed check shows no message and moves no focus.
    BOOL m_bQuiet = FALSE;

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

// An edit's text and a number, shown and read in the C form ("." as the decimal point)
// whatever the locale. Text that is not a whole number brings "Please enter an integer." or
// "Please enter a number." through the prompt service, the control takes the focus and the
// exchange fails. Doubles are shown with 15 significant digits.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
// Range checks of the value the previous DDX_Text read: outside the range "Please enter an
// integer between %1 and %2." or "Please enter a number between %1 and %2." shows, the
// control takes the focus and the exchange fails. Nothing is checked when writing.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal);

// A group of nCount radio buttons with consecutive ids from nFirstIDC and the index of the
// checked one (-1: none).
void DDX_Radio(CDataExchange* pDX, int nFirstIDC, int nCount, int& value);
// The selected index of a list (QListWidget) or of a combo box (-1: none).
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
