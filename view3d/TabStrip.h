// A stand-in for the platform's tab strip, with its names and operations, until the strip
// itself lands in platform/: a row of named tabs, one selected, each carrying a data pointer.
// A change of selection calls the owner's OnCmdMsg with the strip's id and code 1, a double
// click with code 2.
#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <vector>

class CCmdTarget;

class CTabStrip : public QWidget {
public:
    CTabStrip() = default;

    // Style 0x0004 gives the button-face look; the other flags are accepted and ignored.
    BOOL Create(DWORD dwStyle, const QRect& rect, QWidget* pParent, UINT nID);
    void SetOwner(CCmdTarget* pOwner) { m_pOwner = pOwner; }

    int InsertItem(int nIndex, const QString& name, void* pData);
    void DeleteItem(int nIndex);
    void DeleteAllItems();
    void SetCurSel(int nIndex, BOOL bNotify);
    int GetCurSel() const { return m_nSel; }
    int GetItemCount() const { return static_cast<int>(m_tabs.size()); }
    // The tab's data; null for an index out of range (the outputs are then left alone).
    void* GetItemText(int nIndex, QString* pName, QRect* pRect) const;
    void SetItemText(int nIndex, const QString& name);
    UINT GetDlgCtrlID() const { return m_nID; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Tab {
        QString name;
        void* pData = nullptr;
        int left = 0;
        int right = 0;
    };
    void Measure();
    void Notify(int nCode);
    int TabAt(int x) const;

    std::vector<Tab> m_tabs;
    int m_nSel = -1;
    UINT m_nID = 0;
    DWORD m_dwStyle = 0;
    CCmdTarget* m_pOwner = nullptr;
};
