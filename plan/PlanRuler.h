#pragma once

#include "platform/ControlBar.h"
#include "platform/HandlerSlot.h"

class CPlan;

// The plan's height ruler (stand-in: an empty narrow bar docked at the right, bar 39011).
class CPlanRuler : public CDockControlBar, public CHandlerSlot {
public:
    explicit CPlanRuler(CPlan* pPlan);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CPlan* m_pPlan;
};
