#pragma once

#include "platform/ControlBar.h"
#include "platform/HandlerSlot.h"

class CTxmView;

// The texture mapper panel, bar 39012 (stand-in: an empty narrow bar). The panel object is a
// member of the texture mapper view; the frame creates its window.
class CTxmPanel : public CDockControlBar, public CHandlerSlot {
public:
    CTxmPanel();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CTxmView* m_pView = nullptr;
};
