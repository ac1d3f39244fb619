#pragma once

#include "model/UndoManager.h"
#include "model/dib/DibFormat.h"

#include <cstdint>
#include <vector>

class CPaintView;

// A rectangle of the painter's image: its first exchange publishes the working image's change
// into the committed image and keeps the pixels from before; every later exchange swaps the two
// states in both images.
class CImageAreaAction : public CUndoAction {
public:
    CImageAreaAction(CPaintView* pView, const CDibRect& rect) : m_pView(pView), m_rect(rect) {}
    void Exchange(bool keep) override;
    const CDibRect& GetRect() const { return m_rect; }
    void SetRect(const CDibRect& rect) { m_rect = rect; }
    bool HasPixels() const { return !m_pixels.empty(); }

private:
    CPaintView* m_pView;
    CDibRect m_rect;
    // Packed 16-bit rows, bottom-up, as CDib::CopyRectFrom makes them; empty for none.
    std::vector<uint8_t> m_pixels;
};

// The painter's image size: each exchange sets the size and keeps the old one.
class CImageSizeAction : public CUndoAction {
public:
    CImageSizeAction(CPaintView* pView, int nWidth, int nHeight) : m_pView(pView), m_nWidth(nWidth), m_nHeight(nHeight) {}
    void Exchange(bool keep) override;

private:
    CPaintView* m_pView;
    int m_nWidth;
    int m_nHeight;
};
