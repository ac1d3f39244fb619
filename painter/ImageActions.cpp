/*
 * Both records undo and redo by swapping their kept state with the view's current one.
 */
#include "painter/ImageActions.h"

#include "painter/PaintView.h"

void CImageAreaAction::Exchange(bool)
{
    m_pixels = m_pView->SwapArea(std::move(m_pixels), m_rect);
}

void CImageSizeAction::Exchange(bool)
{
    const CSize old = m_pView->SwapSize(m_nWidth, m_nHeight);
    m_nWidth = old.cx;
    m_nHeight = old.cy;
}
