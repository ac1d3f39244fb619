#pragma once

#include "platform/RectTracker.h"

class CPaintView;

// The painter's tracker. Without a selection it frames the image with the resize handles at the
// right, the bottom and the bottom-right corner; a resize keeps the image at least one pixel
// and at most as large as a picture may be. With a selection it frames the selection, shows no
// handles, snaps a moved selection to whole image pixels and keeps a rubber band on the image.
class CPaintSelTracker : public CRectTracker {
public:
    explicit CPaintSelTracker(CPaintView* pView);

    UINT GetHandleMask() const override;
    void AdjustRect(int nHandle, CRect* pRect) override;
    void OnChangedRect(const CRect& rectOld) override;

    // The snapping of a moved rectangle at zoom z and scroll s: the offset that puts its corner
    // on the nearest image pixel's corner.
    static POINT SnapOffset(const CRect& rect, int nZoom, POINT scroll);
    // A rubber band's moving corner: the width and height whole image pixels, inside bounds.
    static void AdjustBand(CRect* pRect, int nZoom, const CRect& bounds);

    // A selection floats (also set while a rubber band is dragged).
    BOOL m_bSelection = FALSE;
    // The selection is being dragged, or a pending selection record is being added.
    BOOL m_bMoving = FALSE;
    // A rubber band is being dragged.
    BOOL m_bRubberBand = FALSE;
    // The image's client rectangle: the limit of the rubber band.
    CRect m_rectBounds;

private:
    CPaintView* m_pView;
};
