#pragma once

#include "painter/PainterBar.h"
#include "platform/HandlerSlot.h"
#include "platform/View.h"

// The painter view (stand-in: an empty window that holds the painter bar and takes the
// document's hints without acting on them).
class CPaintView : public CView, public CHandlerSlot {
public:
    CPaintView();

    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Asks whether to save a changed picture; there is none yet, so it always may close.
    BOOL SaveModified() { return TRUE; }

    CPainterBar m_wndPainterBar;

protected:
    void paintEvent(QPaintEvent* event) override;
};
