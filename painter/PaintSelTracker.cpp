/*
 * Shapes the rectangle being dragged over the painter's view, by one of three rules that
 * AdjustRect picks from the tracker's flags. A rubber band is cut to whole zoomed pixels within
 * m_rectBounds, a selection dragged by its middle is shifted onto the pixel grid, and the plain
 * image frame is rounded to a whole image size. The band's flag is tested first because the view
 * sets m_bSelection during a band as well.
 */
#include "painter/PaintSelTracker.h"

#include "painter/PaintView.h"

#include <algorithm>

namespace {

// The remainder of a division, never negative.
int PositiveMod(int64_t a, int b)
{
    const int64_t r = a % b;
    return static_cast<int>(r < 0 ? r + b : r);
}

} // namespace

CPaintSelTracker::CPaintSelTracker(CPaintView* pView)
    : CRectTracker(CRect(), hatchedBorder | resizeOutside), m_pView(pView)
{
    m_nHandleSize = 6;
}

UINT CPaintSelTracker::GetHandleMask() const
{
    if (m_bSelection)
        return 0;
    return 1u << hitBottomRight | 1u << hitRight | 1u << hitBottom;
}

POINT CPaintSelTracker::SnapOffset(const CRect& rect, int nZoom, POINT scroll)
{
    if (nZoom <= 1)
        return {0, 0};
    // Adding half a zoomed pixel before the remainder rounds to the nearest corner: at zoom 8 an
    // edge 13 into the image gives 17 mod 8 = 1, so the offset is 4 - 1 = 3 and the edge lands on
    // 16.
    const int h = nZoom / 2;
    const int64_t x = static_cast<int64_t>(rect.left) + h + scroll.x - CPaintView::kMargin;
    const int64_t y = static_cast<int64_t>(rect.top) + h + scroll.y - CPaintView::kMargin;
    return {h - PositiveMod(x, nZoom), h - PositiveMod(y, nZoom)};
}

void CPaintSelTracker::AdjustBand(CRect* pRect, int nZoom, const CRect& bounds)
{
    nZoom = std::max(1, nZoom);
    // The division truncates towards zero, so a band dragged left also shrinks towards its fixed
    // corner: at zoom 8 a width of -13 becomes -8.
    pRect->right = pRect->left + (pRect->right - pRect->left) / nZoom * nZoom;
    pRect->right = std::clamp(pRect->right, bounds.left, bounds.right);
    pRect->bottom = pRect->top + (pRect->bottom - pRect->top) / nZoom * nZoom;
    pRect->bottom = std::clamp(pRect->bottom, bounds.top, bounds.bottom);
}

void CPaintSelTracker::AdjustRect(int nHandle, CRect* pRect)
{
    const int zoom = std::max(1, m_pView->GetZoom());
    if (m_bRubberBand) {
        AdjustBand(pRect, zoom, m_rectBounds);
        return;
    }
    if (m_bSelection) {
        if (nHandle == hitMiddle) {
            const POINT offset = SnapOffset(*pRect, zoom, m_pView->GetScrollPosition());
            pRect->OffsetRect(offset.x, offset.y);
        }
        return;
    }
    // The image is (frame - 2) / zoom pixels: keep it between one pixel and the painter's
    // largest side each way (the frame never inverts), and let the frame show whole pixels.
    const int64_t w = std::clamp<int64_t>((static_cast<int64_t>(pRect->Width()) - 2) / zoom, 1, CPaintView::kMaxImageSide);
    const int64_t h = std::clamp<int64_t>((static_cast<int64_t>(pRect->Height()) - 2) / zoom, 1, CPaintView::kMaxImageSide);
    pRect->right = static_cast<LONG>(pRect->left + w * zoom + 2);
    pRect->bottom = static_cast<LONG>(pRect->top + h * zoom + 2);
}

void CPaintSelTracker::OnChangedRect(const CRect&)
{
    m_pView->update();
}
