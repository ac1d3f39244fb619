#pragma once

// A small tab strip behind the names of the platform's tab strip, used by the gallery bars
// until the platform's strip is built; it goes then, and the galleries include
// platform/TabStrip.h instead. It keeps the same interface and notification rules: the owner
// receives OnCmdMsg(id, TSN_SELCHANGE or TSN_DBLCLK).

#include "platform/WinTypes.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <vector>

class CCmdTarget;
class QScrollBar;

inline constexpr DWORD TSS_FIXEDHEIGHT = 0x0001;
inline constexpr DWORD TSS_SCROLLBAR = 0x0002;
inline constexpr DWORD TSS_FACE = 0x0004;
inline constexpr int TSN_SELCHANGE = 1;
inline constexpr int TSN_DBLCLK = 2;

class CTabStrip : public QWidget {
public:
    CTabStrip();
    ~CTabStrip() override;

    BOOL Create(DWORD dwStyle, const QRect& rect, QWidget* pParent, UINT nID);
    // Destroys the window part: the tabs go and the strip is hidden and parentless.
    void DestroyWindow();
    BOOL IsWindow() const { return m_bCreated; }

    int InsertItem(int nIndex, const QString& name, void* pData);
    void DeleteItem(int nIndex);
    void DeleteAllItems();
    void SetCurSel(int nIndex, BOOL bNotify);
    int GetCurSel() const { return m_nSelection; }
    int GetItemCount() const { return static_cast<int>(m_tabs.size()); }
    void* GetItemText(int nIndex, QString* pName = nullptr, QRect* pRect = nullptr) const;

    QScrollBar* GetScrollBarCtrl() const { return m_pScrollBar; }
    void SetOwner(CCmdTarget* pOwner) { m_pOwner = pOwner; }
    int HitTest(const QPoint& pt) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Tab {
        QString name;
        void* pData = nullptr;
    };
    void Notify(int nCode);
    QRect TabRect(int nIndex) const;
    int TabsWidth() const { return width() / 2; }

    DWORD m_dwStyle = 0;
    UINT m_nID = 0;
    bool m_bCreated = false;
    QScrollBar* m_pScrollBar = nullptr;
    std::vector<Tab> m_tabs;
    int m_nSelection = -1;
    CCmdTarget* m_pOwner = nullptr;
};
