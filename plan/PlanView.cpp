#include "plan/PlanView.h"

CPlanView::CPlanView()
{
    setFocusPolicy(Qt::StrongFocus);
}

void CPlanView::OnUpdate(CView*, LPARAM, void*)
{
}

BOOL CPlanView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CPlanView::paintEvent(QPaintEvent*)
{
    DrawClassNameFaintly(this, QStringLiteral("CPlanView"));
}
