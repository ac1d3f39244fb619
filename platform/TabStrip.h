#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <vector>

class CCmdTarget;
class CTabStrip;
class QScrollBar;
class QToolButton;

// Styles of a tab strip (given to Create).
inline constexpr DWORD TSS_FIXEDHEIGHT = 0x0001;  // as high as a horizontal scroll bar
inline constexpr DWORD TSS_SCROLLBAR = 0x0002;    // a scroll bar at the right end, with a grip
inline constexpr DWORD TSS_FACE = 0x0004;         // the 3-D look on the button face

// Notification codes the strip sends its owner (OnCmdMsg with its control id and the code;
// command tables take them with ON_CONTROL).
inline constexpr int TSN_SELCHANGE = 1;
inline constexpr int TSN_DBLCLK = 2;

// The grip between the tabs and the scroll bar: dragging it shares the width between them.
class CSplitGripper : public QWidget {
public:
    explicit CSplitGripper(CTabStrip* pStrip);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CTabStrip* m_pStrip;
};

// A row of named tabs slanted like sheet tabs, one of them selected. Tabs that do not fit are
// scrolled, one tab per click, with the two arrows at the left end. Each tab carries the
// caller's data pointer. With TSS_SCROLLBAR the strip also carries a horizontal scroll bar
// that its owner connects to (GetScrollBarCtrl); the strip forwards none of its movements.
// Mouse events that are not over a tab are left to the parent.
class CTabStrip : public QWidget {
public:
    CTabStrip();
    ~CTabStrip() override;

    // Makes the strip a child of pParent with control id nID at rect; with TSS_FIXEDHEIGHT the
    // height is the style's scroll bar extent (+1 with TSS_FACE).
    BOOL Create(DWORD dwStyle, const QRect& rect, QWidget* pParent, UINT nID);

    int InsertItem(int nIndex, const QString& name, void* pData);
    void DeleteItem(int nIndex);
    void DeleteAllItems();
    void SetCurSel(int nIndex, BOOL bNotify);
    int GetCurSel() const { return m_nSelection; }
    int GetItemCount() const { return static_cast<int>(m_tabs.size()); }
    // The tab's data; its name and rectangle (client coordinates) into the outputs given. An
    // index out of range answers null and leaves the outputs as they were.
    void* GetItemText(int nIndex, QString* pName = nullptr, QRect* pRect = nullptr) const;
    void SetItemText(int nIndex, const QString& name);

    // The embedded scroll bar, null without TSS_SCROLLBAR.
    QScrollBar* GetScrollBarCtrl() const;
    // Who receives the notifications (the parent's first CCmdTarget ancestor when none is set).
    void SetOwner(CCmdTarget* pOwner) { m_pOwner = pOwner; }
    CCmdTarget* GetOwner() const;

    DWORD GetStyle() const { return m_dwStyle; }
    // The tab under a client point: the selected tab when it holds the point, else the highest
    // index that does, else -1.
    int HitTest(const QPoint& pt) const;
    // Scrolls the tabs: 0 keeps the selection in view, +1 one tab to the right, -1 one to the
    // left.
    void ScrollTabs(int nDirection);

    int GetSlant() const { return m_nSlant; }
    int GetOverlap() const { return m_nOverlap; }
    int GetCharHeight() const;
    int GetTabsStart() const { return m_nTabsStart; }
    int GetTabsEnd() const { return m_nTabsEnd; }
    // The span the tabs show in: from the arrows' right edge to the grip (or the right edge).
    int GetSpanStart() const;
    int GetSpanEnd() const;
    QToolButton* GetSpinButton(int nDirection) const { return nDirection < 0 ? m_pSpinLeft : m_pSpinRight; }
    QWidget* GetGripper() const;
    int GetGripPos() const { return m_nGripPos; }
    int GetGripRange() const { return m_nGripRange; }

    // The grip drag, driven by the grip (screen points).
    void BeginGripDrag(const QPoint& ptScreen);
    void MoveGripDrag(const QPoint& ptScreen);
    void EndGripDrag();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Tab {
        QString name;
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        void* pData = nullptr;
    };

    int ScrollBarExtent() const;
    void Notify(int nCode);
    void MeasureTabs();
    void PlaceGrip();
    void DrawTab(class QPainter& painter, const Tab& tab, bool bShadow) const;
    void ShowTabPrompt(bool bOverTab);

    DWORD m_dwStyle = 0;
    QToolButton* m_pSpinLeft = nullptr;
    QToolButton* m_pSpinRight = nullptr;
    QScrollBar* m_pScrollBar = nullptr;
    CSplitGripper* m_pGripper = nullptr;
    std::vector<Tab> m_tabs;
    int m_nSelection = -1;
    int m_nTabsStart = 0;
    int m_nTabsEnd = 0;
    int m_nSlant = 0;
    int m_nOverlap = 0;
    int m_nGripPos = 1;
    int m_nGripRange = 3;
    int m_nSizedHeight = -1;
    QPoint m_ptDrag;
    bool m_bGripDrag = false;
    bool m_bPromptShown = false;
    QFont m_fontNormal;
    QFont m_fontBold;
    bool m_bHaveFonts = false;
    CCmdTarget* m_pOwner = nullptr;
};
