#include "plan/PlanRuler.h"

CPlanRuler::CPlanRuler(CPlan* pPlan) : m_pPlan(pPlan)
{
    setMinimumWidth(40);
}

BOOL CPlanRuler::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CDockControlBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
