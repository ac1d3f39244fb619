/*
 * Draws a rectangle with its border and handles, finds what lies under a point, and reshapes the
 * rectangle during a drag. A drag is one BeginTrack, then TrackMove calls, then EndTrack or
 * CancelTrack; m_nTrackHandle holds the state and is hitNothing between drags. Dragging an edge
 * past its opposite leaves m_rect inverted, so drawing and hit testing work on normalized copies.
 * Both take handle places from GetHandleRect, which keeps what is seen and what can be grabbed the
 * same.
 */
#include "platform/RectTracker.h"

#include <QtGui/QBrush>
#include <QtGui/QPainter>
#include <QtGui/QPen>

#include <algorithm>

// Bits 0 to 7 stand for hitTopLeft to hitLeft. An override that clears a bit removes that handle
// from drawing, hit testing and BeginTrack alike.
UINT CRectTracker::GetHandleMask() const
{
    return 0xFF;
}

// For a rectangle from (10, 10) to (50, 30) and size 6, the top-left handle starts at (4, 4)
// outside or (10, 10) inside, the bottom-right one at (50, 30) or (44, 24). The top handle starts
// at x = 10 + (40 - 6) / 2 = 27.
CRect CRectTracker::GetHandleRect(int nHandle) const
{
    CRect r = m_rect;
    r.NormalizeRect();
    const int size = m_nHandleSize;
    // Outside handles sit just beyond the edges; inside ones just within.
    const bool outside = (m_nStyle & resizeOutside) != 0;
    const LONG l = outside ? r.left - size : r.left, t = outside ? r.top - size : r.top;
    const LONG rr = outside ? r.right : r.right - size, b = outside ? r.bottom : r.bottom - size;
    const LONG cx = r.left + (r.Width() - size) / 2, cy = r.top + (r.Height() - size) / 2;
    POINT p;
    switch (nHandle) {
    case hitTopLeft: p = {l, t}; break;
    case hitTopRight: p = {rr, t}; break;
    case hitBottomRight: p = {rr, b}; break;
    case hitBottomLeft: p = {l, b}; break;
    case hitTop: p = {cx, t}; break;
    case hitRight: p = {rr, cy}; break;
    case hitBottom: p = {cx, b}; break;
    default: p = {l, cy}; break;
    }
    return {p.x, p.y, p.x + size, p.y + size};
}

int CRectTracker::HitTest(POINT point) const
{
    // Handles are tried before the inside because inside handles overlap the rectangle and would
    // otherwise be reported as hitMiddle.
    const UINT mask = GetHandleMask();
    for (int i = 0; i < 8; ++i)
        if ((mask & (1u << i)) && GetHandleRect(i).PtInRect(point))
            return i;
    CRect r = m_rect;
    r.NormalizeRect();
    return r.PtInRect(point) ? hitMiddle : hitNothing;
}

void CRectTracker::Draw(QPainter& painter) const
{
    CRect r = m_rect;
    r.NormalizeRect();
    painter.save();
    if (m_nStyle & hatchedBorder) {
        const int band = std::max(1, m_nHandleSize - 1);
        QBrush hatch(Qt::black, Qt::BDiagPattern);
        const QRect outer(r.left - band, r.top - band, r.Width() + 2 * band, r.Height() + 2 * band);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hatch);
        // The top and bottom strips span the full outer width and the side strips only the height
        // between them, so the corners are not painted twice.
        painter.drawRect(outer.left(), outer.top(), outer.width(), band);
        painter.drawRect(outer.left(), r.bottom, outer.width(), band);
        painter.drawRect(outer.left(), r.top, band, r.Height());
        painter.drawRect(r.right, r.top, band, r.Height());
    }
    if (m_nStyle & (solidLine | dottedLine)) {
        QPen pen(Qt::black, 0, (m_nStyle & dottedLine) ? Qt::DotLine : Qt::SolidLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Qt draws an outline one pixel wider and higher than the size given, so the 1 taken off
        // keeps the line within the rectangle.
        painter.drawRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
    }
    if (m_nStyle & (resizeInside | resizeOutside)) {
        const UINT mask = GetHandleMask();
        for (int i = 0; i < 8; ++i)
            if (mask & (1u << i)) {
                const CRect h = GetHandleRect(i);
                painter.fillRect(QRect(h.left, h.top, h.Width(), h.Height()), Qt::black);
            }
    }
    painter.restore();
}

BOOL CRectTracker::BeginTrack(int nHandle, POINT point)
{
    // The range is tested before the shift by nHandle. hitMiddle has no mask bit, so moving is
    // allowed whatever the mask says.
    if (nHandle < 0 || nHandle > hitMiddle || (nHandle < 8 && !(GetHandleMask() & (1u << nHandle))))
        return FALSE;
    m_nTrackHandle = nHandle;
    m_ptStart = point;
    m_rectStart = m_rect;
    return TRUE;
}

void CRectTracker::TrackMove(POINT point)
{
    if (!IsTracking())
        return;
    // The offset is measured from the press and applied to the starting rectangle, not to the last
    // one, so corrections made by AdjustRect do not add up over the moves.
    const LONG dx = point.x - m_ptStart.x, dy = point.y - m_ptStart.y;
    CRect r = m_rectStart;
    switch (m_nTrackHandle) {
    case hitMiddle: r.OffsetRect(dx, dy); break;
    case hitTopLeft: r.left += dx, r.top += dy; break;
    case hitTopRight: r.right += dx, r.top += dy; break;
    case hitBottomRight: r.right += dx, r.bottom += dy; break;
    case hitBottomLeft: r.left += dx, r.bottom += dy; break;
    case hitTop: r.top += dy; break;
    case hitRight: r.right += dx; break;
    case hitBottom: r.bottom += dy; break;
    case hitLeft: r.left += dx; break;
    default: break;
    }
    AdjustRect(m_nTrackHandle, &r);
    if (r == m_rect)
        return;
    // m_rect already holds the new rectangle when OnChangedRect runs, so an override can repaint
    // both the old and the new area.
    const CRect old = m_rect;
    m_rect = r;
    OnChangedRect(old);
}

BOOL CRectTracker::EndTrack()
{
    if (!IsTracking())
        return FALSE;
    m_nTrackHandle = hitNothing;
    // The comparison is with the start of the drag: a rectangle dragged away and back again gives
    // FALSE.
    return !(m_rect == m_rectStart);
}

void CRectTracker::CancelTrack()
{
    if (!IsTracking())
        return;
    // Tracking ends before the callback, so OnChangedRect sees IsTracking() as false and m_rect
    // restored.
    m_nTrackHandle = hitNothing;
    const CRect old = m_rect;
    m_rect = m_rectStart;
    if (!(old == m_rect))
        OnChangedRect(old);
}

// The sign of a too small extent is kept, so an inverted rectangle stays inverted. With size 6 and
// left 10, right 13 becomes 16, while right 8 (width -2) becomes 4; a width of 0 counts as
// positive.
void CRectTracker::AdjustRect(int, CRect* pRect)
{
    if (pRect->Width() < m_nHandleSize && pRect->Width() > -m_nHandleSize)
        pRect->right = pRect->left + (pRect->Width() < 0 ? -m_nHandleSize : m_nHandleSize);
    if (pRect->Height() < m_nHandleSize && pRect->Height() > -m_nHandleSize)
        pRect->bottom = pRect->top + (pRect->Height() < 0 ? -m_nHandleSize : m_nHandleSize);
}

void CRectTracker::DrawTrackerRect(QPainter& painter, const CRect& rect) const
{
    CRect r = rect;
    r.NormalizeRect();
    painter.save();
    painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
    painter.restore();
}

void CRectTracker::OnChangedRect(const CRect&)
{
}
