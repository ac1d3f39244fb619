#pragma once

#include "platform/ControlBar.h"
#include "platform/HandlerSlot.h"

// The painter bar, 39013 (stand-in: an empty toolbar). The bar object is a member of the
// painter view; the frame creates its window.
class CPainterBar : public CToolBar, public CHandlerSlot {
public:
    CPainterBar();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
};
