/*
 * Keeps a window's picture in an image and draws again only what has become stale. Resize,
 * Invalidate and Scroll mark parts in the stale region, Render empties that region by drawing it,
 * and Present copies the exposed part to the widget. Overlay and feedback shapes go onto a
 * temporary copy, so the kept pixels stay free of them. Render has to run before Present, which
 * shows what the image holds, stale or not.
 */
#include "platform/KeptPicture.h"

#include "platform/DC.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>

int CFeedbackList::Add(Shape shape)
{
    const int key = m_nNextKey++;
    m_shapes.push_back({key, std::move(shape), {}});
    return key;
}

void CFeedbackList::Toggle(CFeedbackShape shape)
{
    if (shape.empty())
        return;
    // Only recorded shapes are compared, since two std::function objects cannot be tested for
    // equality.
    const auto same = std::find_if(m_shapes.begin(), m_shapes.end(),
                                   [&shape](const Entry& e) { return !e.shape && e.recorded == shape; });
    if (same != m_shapes.end()) {
        m_shapes.erase(same);
        return;
    }
    m_shapes.push_back({m_nNextKey++, Shape(), std::move(shape)});
}

void CFeedbackList::Remove(int nKey)
{
    std::erase_if(m_shapes, [nKey](const Entry& e) { return e.nKey == nKey; });
}

void CFeedbackList::Draw(CDC& dc) const
{
    const int previous = dc.SetROP2(R2_NOTXORPEN);
    for (const Entry& e : m_shapes) {
        if (e.shape) {
            // A replayed shape may have left another mode in the context, so it is set before each
            // drawing function.
            dc.SetROP2(R2_NOTXORPEN);
            e.shape(dc);
        } else {
            ReplayFeedbackShape(dc, e.recorded);
        }
    }
    dc.SetROP2(previous);
}

void CKeptPicture::Resize(int cx, int cy)
{
    m_image = QImage(std::max(cx, 0), std::max(cy, 0), QImage::Format_RGB32);
    m_image.fill(0xFFFFFFFFu);
    InvalidateAll();
}

void CKeptPicture::Invalidate(const CRect& rect)
{
    CRect r = rect;
    r.NormalizeRect();
    CRect clipped;
    if (clipped.IntersectRect(r, CRect(0, 0, Width(), Height())))
        m_stale += QRect(QPoint(clipped.left, clipped.top), QSize(clipped.Width(), clipped.Height()));
}

void CKeptPicture::InvalidateAll()
{
    m_stale = QRegion(m_image.rect());
}

void CKeptPicture::Scroll(int dx, int dy)
{
    const int w = Width();
    const int h = Height();
    if (dx == 0 && dy == 0)
        return;
    if (std::abs(dx) >= w || std::abs(dy) >= h) {
        InvalidateAll();
        return;
    }
    // Rows move as blocks; walking against the direction of the move keeps the source intact.
    const int width = w - std::abs(dx);
    // With w = 100 and dx = -30, 70 pixels of each row move from column 30 to column 0; with dx =
    // 30 they move from column 0 to column 30.
    const int srcX = dx < 0 ? -dx : 0;
    const int dstX = dx > 0 ? dx : 0;
    auto moveRow = [&](int y) {
        const int srcY = y - dy;
        uchar* dst = m_image.scanLine(y) + dstX * 4;
        const uchar* src = m_image.constScanLine(srcY) + srcX * 4;
        std::memmove(dst, src, static_cast<size_t>(width) * 4);
    };
    // With h = 100 and dy = 10, row 99 takes row 89 before row 89 is itself overwritten. A purely
    // sideways move uses the second loop, where memmove copes with the overlap inside a row.
    if (dy > 0)
        for (int y = h - 1; y >= dy; --y)
            moveRow(y);
    else
        for (int y = 0; y < h + dy; ++y)
            moveRow(y);
    // Stale parts travel with the pixels they cover, and the last step cuts off what left the
    // image.
    m_stale.translate(dx, dy);
    QRegion uncovered(m_image.rect());
    uncovered -= QRegion(m_image.rect().translated(dx, dy));
    m_stale = (m_stale + uncovered) & QRegion(m_image.rect());
}

void CKeptPicture::Render(const std::function<void(CDC& dc)>& draw)
{
    if (m_stale.isEmpty() || m_image.isNull())
        return;
    const QRegion stale = m_stale;
    // Emptied before drawing, so a part that draw invalidates stays marked for the next Render.
    m_stale = QRegion();
    for (const QRect& r : stale) {
        CDC dc(m_image);
        const CRect rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
        dc.SelectClipRect(rect);
        dc.SetPaintRect(rect);
        draw(dc);
    }
}

void CKeptPicture::Present(QPainter& painter, const QRect& exposed) const
{
    const QRect area = exposed & m_image.rect();
    if (area.isEmpty())
        return;
    if (m_feedback.IsEmpty() && !m_overlay) {
        painter.drawImage(area.topLeft(), m_image, area);
        return;
    }
    QImage shown = m_image.copy(area);
    {
        CDC dc(shown);
        // The copy begins at the corner of area: with area at (40, 10), client pixel (40, 10)
        // lands on (0, 0).
        dc.SetViewportOrg(-area.left(), -area.top());
        if (m_overlay) {
            m_overlay(dc);
            // The overlay may have changed origin and mode, so both are set again for the feedback
            // shapes.
            dc.SetViewportOrg(-area.left(), -area.top());
            dc.SetROP2(R2_COPYPEN);
        }
        m_feedback.Draw(dc);
    }
    painter.drawImage(area.topLeft(), shown);
}
