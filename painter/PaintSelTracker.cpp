#include "painter/PaintSelTracker.h"

#include "painter/PaintView.h"

#include <algorithm>

namespace {

// The largest picture side and area a bitmap may have.
constexpr int kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t{1} << 26;

} // namespace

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
    // The image is (frame - 2) / zoom pixels: keep it between one pixel and the bitmap limits,
    // and let the frame show whole pixels.
    const int zoom = std::max(1, m_pView->GetZoom());
    const int64_t w = std::clamp<int64_t>((static_cast<int64_t>(pRect->Width()) - 2) / zoom, 1, kMaxSide);
    const int64_t h = std::clamp<int64_t>((static_cast<int64_t>(pRect->Height()) - 2) / zoom, 1,
                                          std::min<int64_t>(kMaxSide, kMaxPixels / w));
    pRect->right = static_cast<LONG>(pRect->left + w * zoom + 2);
    pRect->bottom = static_cast<LONG>(pRect->top + h * zoom + 2);
}

void CPaintSelTracker::OnChangedRect(const CRect&)
{
    m_pView->update();
}
