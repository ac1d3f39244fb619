#pragma once

#include "platform/ControlBar.h"
#include "platform/HandlerSlot.h"
#include "platform/SysColorBitmapButton.h"

#include <QtCore/QTimer>

class CPlan;
class CPlanRuler;
class CPlanRulerView;

// A bitmap button of the height ruler that repeats while held: a press sends its command to
// the ruler at once, and moving back onto the button while it is still pressed sends it again.
class CRulerButton : public CSysColorBitmapButton {
public:
    CRulerButton() = default;
    // A visible child of pParent with the command id, its pictures base + "U" and base + "D",
    // and its tooltip.
    BOOL Create(QWidget* pParent, CPlanRuler* pRuler, UINT nID, const QString& base, const QString& tooltip);

    BOOL m_bHeld = FALSE;
    QString m_strTooltip;
    UINT m_nID = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    CPlanRuler* m_pRuler = nullptr;
};

// The plan's height ruler: a bar docked at the right (bar 39011), 138 pixels wide, with four
// repeating buttons in its top row (Scroll Up, Scroll Down, More Tele, More Wide) and the scale
// window (id 32813) under them.
class CPlanRuler : public CDockControlBar, public CHandlerSlot {
public:
    static constexpr int kWidth = 138;
    static constexpr int kButtonWidth = 34;
    static constexpr int kButtonHeight = 20;
    static constexpr int kRepeatMs = 50;

    explicit CPlanRuler(CPlan* pPlan);

    // The bar, its scale window and its four buttons; FALSE at the first that fails.
    BOOL Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The client laid out: the scale window under the buttons' row.
    void OnSize(int cx, int cy);
    // A button's command: its action once, then the repeat timer (re)started.
    void OnButtonCommand(UINT nID);
    // A tick of the repeat timer: the first held button's action again, or the timer stops.
    void OnTimer();
    BOOL IsRepeating() const { return m_timer.isActive(); }

    void ScrollUp();
    void ScrollDown();
    // The document's active camera's view angle narrowed or widened by 1.1 within its bounds,
    // with hint 10 code 0.
    void MoreTele();
    void MoreWide();

    CRulerButton* GetButton(UINT nID);

    CPlan* m_pPlan;
    CPlanRulerView* m_pView = nullptr;  // a child window of the bar
    CRulerButton m_btnMoreTele;
    CRulerButton m_btnMoreWide;
    CRulerButton m_btnScrollUp;
    CRulerButton m_btnScrollDown;

private:
    // Scales the active camera's angle by the factor while the test allows it.
    void ChangeViewAngle(double factor, bool bWider);
    QTimer m_timer;
    QWidget* m_pClient = nullptr;
};
