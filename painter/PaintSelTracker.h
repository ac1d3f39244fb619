#pragma once

#include "platform/RectTracker.h"

class CPaintView;

// The painter's tracker. Without a selection it frames the image with the resize handles at the
// right, the bottom and the bottom-right corner; a resize keeps the image at least one pixel
// and at most as large as a picture may be.
class CPaintSelTracker : public CRectTracker {
public:
    explicit CPaintSelTracker(CPaintView* pView);

    UINT GetHandleMask() const override;
    void AdjustRect(int nHandle, CRect* pRect) override;
    void OnChangedRect(const CRect& rectOld) override;

    // Set while a pending selection record is being added (the selection's moves).
    BOOL m_bMoving = FALSE;

private:
    CPaintView* m_pView;
};
