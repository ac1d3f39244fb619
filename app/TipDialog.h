#pragma once

#include "platform/Dialog.h"

#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtWidgets/QFrame>

#include <cstdint>

class QCheckBox;
class QPushButton;

// The tip settings (section "General"): whether the tip shows when the splash closes, the
// 0-based tip to show next, and the low 32 bits of the tip file's modification time (seconds)
// when the index was last reset.
extern BOOL g_bTipOnStartUp;
extern int32_t g_nTipIndex;
extern int32_t g_nTipTimeStamp;

void LoadTipSettings();
void SaveTipSettings();

// The tip file: "data/kva.tip" in the program folder.
std::string GetTipFilePath();

// The height of the tip area's heading band at a logical dpi: the heading font's pixel height
// (18 points), at least 38, plus 6.
int TipBandHeight(int nLogicalDpi);

// The tip area: a grey band with the tip icon and "Did you know...", the tip below it on white.
class CTipStatic : public QFrame {
public:
    explicit CTipStatic(QWidget* pParent = nullptr);

    void SetText(const QString& text);
    const QString& GetText() const { return m_strText; }
    int GetBandHeight() const { return m_nBandHeight; }
    // Where the tip's text is drawn: below the band, 10 pixels inside every side.
    QRect GetTextRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_strText;
    int m_nBandHeight;
    QFont m_fontHeading;
    QFont m_fontBody;
    QPixmap m_icon;
};

// Tip of the Day: one tip per opening. Next Tip shows the following tip; Close (or Enter)
// stores the check box and moves on to the next tip for the next opening; Escape and the close
// box change nothing. A tip file that cannot be read ends the dialog at once without a message.
class CTipDialog : public CDialog {
    DECLARE_COMMAND_TABLE()
public:
    explicit CTipDialog(QWidget* pParent = nullptr);

    // FALSE when the tip file cannot be opened (missing, unreadable, above 1 MiB) or is empty.
    BOOL LoadTip();
    CTipStatic& GetTipArea() { return m_wndTip; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnNextTip();

private:
    CTipStatic m_wndTip;
    QCheckBox* m_pStartUp;
    QPushButton* m_pNext;
    QPushButton* m_pClose;
};
