#pragma once

#include "platform/Dialog.h"

#include <QtCore/QString>

class CPlan;
class CPlanView;

// "Guides Properties": the heights of the top and the bottom guide. The spacing label shows the
// spacing as it was when the dialog opened. OK and Apply are enabled only while the top guide
// stands at least 0.01 above the bottom one; Apply moves the guides at once, and what it did
// stays when the dialog is cancelled.
class CGuidesPropertiesDialog : public CDialog {
public:
    // The longest text an edit takes.
    static constexpr int kMaxChars = 9;

    CGuidesPropertiesDialog(CPlanView* pPane, double dTop, double dBottom);

    BOOL OnInitDialog() override;
    void OnCommand(UINT nID) override;
    // Both guides moved to the dialog's heights, their areas invalidated before and after.
    void ApplyHeights();

    double m_dTop;
    double m_dBottom;
    QString m_strSpacing;
    CPlanView* m_pPane;
    BOOL m_bApplied = TRUE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnEditChange(UINT nID);
};
