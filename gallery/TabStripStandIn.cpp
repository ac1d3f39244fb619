/*
 * Draws a row of tabs and tracks which one is selected, with an optional scroll bar to the right
 * of them. Selection is an index into m_tabs, or -1 for none, and the methods that insert or
 * delete tabs shift it to match. Changes and double clicks reach the owner as command messages
 * through Notify, sent after the state is updated, so the owner can query the strip from its
 * handler.
 */
#include "gallery/TabStripStandIn.h"

#include "platform/CmdTarget.h"
#include "platform/WndId.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>

#include <algorithm>

CTabStrip::CTabStrip()
{
    hide();
}

CTabStrip::~CTabStrip() = default;

BOOL CTabStrip::Create(DWORD dwStyle, const QRect& rect, QWidget* pParent, UINT nID)
{
    m_dwStyle = dwStyle;
    m_nID = nID;
    setParent(pParent);
    SetDlgCtrlID(this, nID);
    // Created once: DestroyWindow leaves the bar in place, and a second Create finds and keeps it.
    if ((dwStyle & TSS_SCROLLBAR) && m_pScrollBar == nullptr)
        m_pScrollBar = new QScrollBar(Qt::Horizontal, this);
    setGeometry(rect);
    m_bCreated = true;
    return TRUE;
}

// Empties and detaches the strip without deleting it, so Create can be called again. The owner
// isn't notified.
void CTabStrip::DestroyWindow()
{
    m_tabs.clear();
    m_nSelection = -1;
    hide();
    setParent(nullptr);
    m_bCreated = false;
}

void CTabStrip::Notify(int nCode)
{
    if (m_pOwner != nullptr)
        m_pOwner->OnCmdMsg(m_nID, nCode, nullptr, nullptr);
}

int CTabStrip::InsertItem(int nIndex, const QString& name, void* pData)
{
    nIndex = std::clamp(nIndex, 0, GetItemCount());
    const bool wasEmpty = m_tabs.empty();
    m_tabs.insert(m_tabs.begin() + nIndex, Tab{name, pData});
    // A tab put at or before the selected one pushes it right: with B selected in A, B, inserting
    // at 0 moves the selection from 1 to 2, still B. The first tab of an empty strip becomes
    // selected, -1 to 0. Both cases notify, as the index changed.
    const bool moveSelection = wasEmpty || nIndex <= m_nSelection;
    if (moveSelection)
        ++m_nSelection;
    update();
    if (moveSelection)
        Notify(TSN_SELCHANGE);
    return nIndex;
}

void CTabStrip::DeleteItem(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetItemCount())
        return;
    m_tabs.erase(m_tabs.begin() + nIndex);
    // Deleting the selected tab selects its left neighbour, or the new first tab if there was
    // none; deleting the last remaining tab leaves -1. Deleting an earlier tab only lowers the
    // index.
    const bool moveSelection = nIndex <= m_nSelection;
    if (moveSelection) {
        --m_nSelection;
        if (m_nSelection < 0 && !m_tabs.empty())
            m_nSelection = 0;
    }
    update();
    if (moveSelection)
        Notify(TSN_SELCHANGE);
}

// Unlike DeleteItem this sends no TSN_SELCHANGE, so a caller has to deal with the lost selection
// itself.
void CTabStrip::DeleteAllItems()
{
    m_tabs.clear();
    m_nSelection = -1;
    update();
}

void CTabStrip::SetCurSel(int nIndex, BOOL bNotify)
{
    // An index of -1 is accepted and clears the selection. Choosing the tab already selected
    // returns early, so clicking it again sends nothing.
    if (nIndex == m_nSelection || nIndex < -1 || nIndex >= GetItemCount())
        return;
    m_nSelection = nIndex;
    update();
    if (bNotify)
        Notify(TSN_SELCHANGE);
}

void* CTabStrip::GetItemText(int nIndex, QString* pName, QRect* pRect) const
{
    if (nIndex < 0 || nIndex >= GetItemCount())
        return nullptr;
    const Tab& tab = m_tabs[static_cast<size_t>(nIndex)];
    if (pName != nullptr)
        *pName = tab.name;
    if (pRect != nullptr)
        *pRect = TabRect(nIndex);
    return tab.pData;
}

// Adds up the widths before the tab, each being its text plus 12 pixels: texts of 30 and 40 put
// the second tab at 42, 52 wide. The index must be valid.
QRect CTabStrip::TabRect(int nIndex) const
{
    int left = 0;
    for (int i = 0; i < nIndex; ++i)
        left += fontMetrics().horizontalAdvance(m_tabs[static_cast<size_t>(i)].name) + 12;
    const int w = fontMetrics().horizontalAdvance(m_tabs[static_cast<size_t>(nIndex)].name) + 12;
    return QRect(left, 0, w, height());
}

int CTabStrip::HitTest(const QPoint& pt) const
{
    // Tabs may run on beyond TabsWidth, where they are clipped, so a point there hits none.
    if (pt.x() >= TabsWidth())
        return -1;
    for (int i = 0; i < GetItemCount(); ++i)
        if (TabRect(i).contains(pt))
            return i;
    return -1;
}

void CTabStrip::resizeEvent(QResizeEvent*)
{
    if (m_pScrollBar != nullptr)
        m_pScrollBar->setGeometry(TabsWidth(), 0, width() - TabsWidth(), height());
}

void CTabStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(QRect(0, 0, TabsWidth(), height()), pal.color(QPalette::Button));
    painter.setClipRect(QRect(0, 0, TabsWidth(), height()));
    for (int i = 0; i < GetItemCount(); ++i) {
        const QRect r = TabRect(i);
        const bool selected = i == m_nSelection;
        painter.fillRect(r, pal.color(selected ? QPalette::Base : QPalette::Button));
        painter.setPen(pal.color(QPalette::WindowText));
        // One pixel smaller, because drawRect with a thin pen paints one pixel beyond the
        // rectangle's width and height.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        QFont font = painter.font();
        // Set for each tab, or the bold of the selected one would carry over to those after it.
        font.setBold(selected);
        painter.setFont(font);
        painter.drawText(r, Qt::AlignCenter, m_tabs[static_cast<size_t>(i)].name);
    }
}

void CTabStrip::mousePressEvent(QMouseEvent* event)
{
    const int hit = HitTest(event->position().toPoint());
    if (hit >= 0)
        SetCurSel(hit, TRUE);
    else
        QWidget::mousePressEvent(event);
}

void CTabStrip::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the first click as a normal press, so the tab is already selected when this is
    // sent.
    if (HitTest(event->position().toPoint()) >= 0)
        Notify(TSN_DBLCLK);
    else
        QWidget::mouseDoubleClickEvent(event);
}
