#pragma once

#include "platform/HandlerSlot.h"
#include "platform/View.h"

// A plan pane, the template's view class (stand-in: an empty window that takes the document's
// hints and leaves them).
class CPlanView : public CView, public CHandlerSlot {
public:
    CPlanView();

    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
