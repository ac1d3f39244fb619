#include "plan/PlanRuler.h"

#include "plan/PlanRulerView.h"
#include "res/resource.h"

CPlanRuler::CPlanRuler(CPlan* pPlan) : m_pPlan(pPlan) {}

BOOL CPlanRuler::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    if (!CDockControlBar::Create(pParent, dwStyle, nID))
        return FALSE;
    auto* view = new CPlanRulerView;
    if (!view->Create(this, IDC_PLAN_RULER_VIEW)) {
        delete view;
        return FALSE;
    }
    view->setMinimumWidth(kWidth);
    view->setMaximumWidth(kWidth);
    setWidget(view);
    m_pView = view;
    return TRUE;
}

BOOL CPlanRuler::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CDockControlBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
