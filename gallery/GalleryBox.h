#pragma once

#include "platform/HandlerSlot.h"
#include "platform/View.h"

// The item list of a gallery, a view of the document (stand-in: an empty list). It is the
// gallery's hosted window and takes the gallery commands first while it has the focus.
class CGalleryBox : public CView, public CHandlerSlot {
public:
    CGalleryBox();

    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    int GetItemCount() const { return 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
