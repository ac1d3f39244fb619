#pragma once

#include "platform/ControlBar.h"
#include "platform/HandlerSlot.h"

class CPlan;
class CPlanRulerView;

// The plan's height ruler: a bar docked at the right (bar 39011), 138 pixels wide, holding the
// scale window.
class CPlanRuler : public CDockControlBar, public CHandlerSlot {
public:
    static constexpr int kWidth = 138;

    explicit CPlanRuler(CPlan* pPlan);

    // The bar, then its scale window (id 32813).
    BOOL Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CPlan* m_pPlan;
    CPlanRulerView* m_pView = nullptr;  // a child window of the bar
};
