/*
 * Keeps a row of named tabs, paints it, and tells an owner about selection changes and double
 * clicks. Inserting, renaming or deleting a single tab runs Measure, which stores the edges that
 * painting and hit testing read later. The selection is an index, -1 for none, so edits to its
 * left must shift it along with its tab. Notify calls the owner directly, after the new state is
 * stored, and does nothing while no owner is set.
 */
#include "view3d/TabStrip.h"

#include "platform/CmdTarget.h"

#include <QtGui/QMouseEvent>

#include <algorithm>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

BOOL CTabStrip::Create(DWORD dwStyle, const QRect& rect, QWidget* pParent, UINT nID)
{
    m_dwStyle = dwStyle;
    m_nID = nID;
    setParent(pParent);
    setGeometry(rect);
    setAttribute(Qt::WA_OpaquePaintEvent);
    show();
    return TRUE;
}

int CTabStrip::InsertItem(int nIndex, const QString& name, void* pData)
{
    nIndex = std::clamp(nIndex, 0, GetItemCount());
    m_tabs.insert(m_tabs.begin() + nIndex, Tab{name, pData});
    Measure();
    // With tab 2 selected, an insert at 1 makes the selection 3, which is still the same tab. With
    // none selected, -1 becomes 0, wherever the new tab went.
    if (nIndex <= m_nSel || m_nSel < 0) {
        ++m_nSel;
        Notify(1);
    }
    update();
    return nIndex;
}

void CTabStrip::DeleteItem(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetItemCount())
        return;
    m_tabs.erase(m_tabs.begin() + nIndex);
    Measure();
    // Deleting the selected tab 2 selects tab 1. Deleting a selected tab 0 gives -1, which goes
    // back to 0 while tabs remain.
    if (nIndex <= m_nSel) {
        --m_nSel;
        if (m_nSel < 0 && !m_tabs.empty())
            m_nSel = 0;
        Notify(1);
    }
    update();
}

void CTabStrip::DeleteAllItems()
{
    m_tabs.clear();
    m_nSel = -1;
    update();
}

void CTabStrip::SetCurSel(int nIndex, BOOL bNotify)
{
    if (nIndex == m_nSel || nIndex < -1 || nIndex >= GetItemCount())
        return;
    m_nSel = nIndex;
    update();
    if (bNotify)
        Notify(1);
}

void* CTabStrip::GetItemText(int nIndex, QString* pName, QRect* pRect) const
{
    if (nIndex < 0 || nIndex >= GetItemCount())
        return nullptr;
    const Tab& tab = m_tabs[size_t(nIndex)];
    if (pName != nullptr)
        *pName = tab.name;
    if (pRect != nullptr)
        *pRect = QRect(tab.left, 0, tab.right - tab.left, height());
    return tab.pData;
}

void CTabStrip::SetItemText(int nIndex, const QString& name)
{
    if (nIndex < 0 || nIndex >= GetItemCount())
        return;
    m_tabs[size_t(nIndex)].name = name;
    Measure();
    update();
}

void CTabStrip::Measure()
{
    // Widths come from the bold font of the selected tab, so edges stay put when the selection
    // moves. Text widths 30 and 40 give tabs 0 to 42 and 42 to 94.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int x = 0;
    for (Tab& tab : m_tabs) {
        tab.left = x;
        tab.right = x + 12 + metrics.horizontalAdvance(tab.name);
        x = tab.right;
    }
}

void CTabStrip::Notify(int nCode)
{
    if (m_pOwner != nullptr)
        m_pOwner->OnCmdMsg(m_nID, nCode, nullptr, nullptr);
}

int CTabStrip::TabAt(int x) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (x >= m_tabs[size_t(i)].left && x < m_tabs[size_t(i)].right)
            return i;
    return -1;
}

void CTabStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // With WA_OpaquePaintEvent set, Qt doesn't clear the background, so the whole strip has to be
    // filled here.
    painter.fillRect(rect(), palette().button());
    QFont normal = font();
    QFont bold = font();
    bold.setBold(true);
    for (int i = 0; i < GetItemCount(); ++i) {
        const Tab& tab = m_tabs[size_t(i)];
        const QRect box(tab.left, 0, tab.right - tab.left, height() - 1);
        painter.fillRect(box, i == m_nSel ? palette().base() : palette().button());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(box);
        painter.setFont(i == m_nSel ? bold : normal);
        painter.drawText(box, Qt::AlignCenter, tab.name);
    }
}

void CTabStrip::mousePressEvent(QMouseEvent* event)
{
    const int tab = event->button() == Qt::LeftButton ? TabAt(event->position().toPoint().x()) : -1;
    if (tab < 0) {
        event->ignore();
        return;
    }
    SetCurSel(tab, TRUE);
}

void CTabStrip::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (TabAt(event->position().toPoint().x()) < 0) {
        event->ignore();
        return;
    }
    Notify(2);
}
