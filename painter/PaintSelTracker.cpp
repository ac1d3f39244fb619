#include "painter/PaintSelTracker.h"

#include "painter/PaintView.h"

#include <algorithm>

CPaintSelTracker::CPaintSelTracker(CPaintView* pView)
    : CRectTracker(CRect(), hatchedBorder | resizeOutside), m_pView(pView)
{
    m_nHandleSize = 6;
}

UINT CPaintSelTracker::GetHandleMask() const
{
    return 1u << hitBottomRight | 1u << hitRight | 1u << hitBottom;
}

void CPaintSelTracker::AdjustRect(int, CRect* pRect)
{
    // The image is (frame - 2) / zoom pixels: keep it between one pixel and the painter's
    // largest side each way (the frame never inverts), and let the frame show whole pixels.
    const int zoom = std::max(1, m_pView->GetZoom());
    const int64_t w = std::clamp<int64_t>((static_cast<int64_t>(pRect->Width()) - 2) / zoom, 1, CPaintView::kMaxImageSide);
    const int64_t h = std::clamp<int64_t>((static_cast<int64_t>(pRect->Height()) - 2) / zoom, 1, CPaintView::kMaxImageSide);
    pRect->right = static_cast<LONG>(pRect->left + w * zoom + 2);
    pRect->bottom = static_cast<LONG>(pRect->top + h * zoom + 2);
}

void CPaintSelTracker::OnChangedRect(const CRect&)
{
    m_pView->update();
}
