/*
 * Gives a view two child scroll bars whose values are the scroll position, with no second copy
 * kept. New sizes and window resizes go through UpdateBars, which sets ranges, places and
 * visibility. Scrolling by the user arrives as valueChanged and scrolling by code through
 * ScrollToPosition; both end in OnScrolled. m_bUpdating silences the signals while the code itself
 * sets the bars.
 */
#include "platform/ScrollView.h"

#include <QtGui/QResizeEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>

#include <algorithm>

CScrollView::CScrollView(QWidget* parent)
    : CView(parent), m_pHorz(new QScrollBar(Qt::Horizontal, this)), m_pVert(new QScrollBar(Qt::Vertical, this))
{
    m_pHorz->hide();
    m_pVert->hide();
    auto changed = [this](int) {
        if (!m_bUpdating)
            OnScrolled();
    };
    QObject::connect(m_pHorz, &QScrollBar::valueChanged, this, changed);
    QObject::connect(m_pVert, &QScrollBar::valueChanged, this, changed);
}

CScrollView::~CScrollView() = default;

void CScrollView::SetScrollSizes(int, CSize sizeTotal, CSize sizePage, CSize sizeLine)
{
    m_totalSize = {std::max<LONG>(0, sizeTotal.cx), std::max<LONG>(0, sizeTotal.cy)};
    // A step that is not positive is derived from the total: 800 gives a page of 80 and a line of
    // 8, and a total of 5 gives 1 for both.
    m_pageSize = {sizePage.cx > 0 ? sizePage.cx : std::max<LONG>(1, m_totalSize.cx / 10),
                  sizePage.cy > 0 ? sizePage.cy : std::max<LONG>(1, m_totalSize.cy / 10)};
    m_lineSize = {sizeLine.cx > 0 ? sizeLine.cx : std::max<LONG>(1, m_totalSize.cx / 100),
                  sizeLine.cy > 0 ? sizeLine.cy : std::max<LONG>(1, m_totalSize.cy / 100)};
    UpdateBars();
}

POINT CScrollView::GetScrollPosition() const
{
    return {m_pHorz->value(), m_pVert->value()};
}

void CScrollView::ScrollToPosition(POINT pt)
{
    // With the signals held back, OnScrolled runs once with both coordinates final, and it runs
    // even when the position stays the same.
    m_bUpdating = true;
    m_pHorz->setValue(std::clamp<int>(pt.x, m_pHorz->minimum(), m_pHorz->maximum()));
    m_pVert->setValue(std::clamp<int>(pt.y, m_pVert->minimum(), m_pVert->maximum()));
    m_bUpdating = false;
    OnScrolled();
}

CRect CScrollView::GetClientRect() const
{
    // isVisibleTo tells whether the bar would show if the view did, so the size is right even
    // before the view is on screen.
    const int w = width() - (m_pVert->isVisibleTo(this) ? m_pVert->sizeHint().width() : 0);
    const int h = height() - (m_pHorz->isVisibleTo(this) ? m_pHorz->sizeHint().height() : 0);
    return {0, 0, std::max(0, w), std::max(0, h)};
}

QScrollBar* CScrollView::GetScrollBarCtrl(int nBar) const
{
    return nBar == 0 ? m_pHorz : m_pVert;
}

void CScrollView::OnScrolled()
{
    update();
}

void CScrollView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    UpdateBars();
}

void CScrollView::wheelEvent(QWheelEvent* event)
{
    // A wheel notch is 120 units. A smaller delta gives 0 steps, and ignoring the event lets the
    // parent have it.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        event->ignore();
        return;
    }
    QScrollBar* bar = (event->modifiers() & Qt::ShiftModifier) || !m_pVert->isVisibleTo(this) ? m_pHorz : m_pVert;
    const POINT pos = GetScrollPosition();
    const int line = bar == m_pHorz ? m_lineSize.cx : m_lineSize.cy;
    // Turning the wheel away from the user is positive and moves towards the start, hence the
    // minus. One notch with a line of 8 moves 24 units.
    if (bar == m_pHorz)
        ScrollToPosition({pos.x - steps * 3 * line, pos.y});
    else
        ScrollToPosition({pos.x, pos.y - steps * 3 * line});
    event->accept();
}

void CScrollView::UpdateBars()
{
    const int sbw = m_pVert->sizeHint().width(), sbh = m_pHorz->sizeHint().height();
    // A bar is needed when the area is larger than the window across it; showing one bar takes
    // room from the other direction, so decide twice.
    bool needH = m_totalSize.cx > width(), needV = m_totalSize.cy > height();
    // In a 100 by 100 window with 16 pixel bars, an area of 95 by 120 needs the vertical bar at
    // first; that leaves a width of 84, so the horizontal one is needed too.
    needH = m_totalSize.cx > width() - (needV ? sbw : 0);
    needV = m_totalSize.cy > height() - (needH ? sbh : 0);
    const int cw = std::max(0, width() - (needV ? sbw : 0)), ch = std::max(0, height() - (needH ? sbh : 0));
    const POINT old = GetScrollPosition();
    m_bUpdating = true;
    // The range ends where the area's last unit meets the client edge: a total of 500 in a width
    // of 200 gives 0 to 300. A shrinking range can pull the value down, which the comparison with
    // old at the end catches.
    m_pHorz->setRange(0, std::max<int>(0, m_totalSize.cx - cw));
    m_pVert->setRange(0, std::max<int>(0, m_totalSize.cy - ch));
    // A page is held to the client size, so paging does not skip over content.
    m_pHorz->setPageStep(std::min<int>(m_pageSize.cx, std::max(1, cw)));
    m_pVert->setPageStep(std::min<int>(m_pageSize.cy, std::max(1, ch)));
    m_pHorz->setSingleStep(m_lineSize.cx);
    m_pVert->setSingleStep(m_lineSize.cy);
    m_pHorz->setGeometry(0, height() - sbh, cw, sbh);
    m_pVert->setGeometry(width() - sbw, 0, sbw, ch);
    m_pHorz->setVisible(needH);
    m_pVert->setVisible(needV);
    m_bUpdating = false;
    if (!(GetScrollPosition() == old))
        OnScrolled();
}
