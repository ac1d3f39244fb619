#pragma once

#include "platform/ControlBar.h"
#include "platform/HandlerSlot.h"

// The painter's tool bar, 39010 (stand-in: an empty toolbar).
class CPaintBar : public CToolBar, public CHandlerSlot {
public:
    CPaintBar();

    // Row breaks and the width and shape picker; nothing yet.
    void Setup() {}

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Profile section "Paint Bar", eighth in the settings order; nothing is stored yet.
    static void LoadSettings() {}
    static void SaveSettings() {}

    int m_nPickerTool = -1;
    int m_nCurrentTool = 1;
};
