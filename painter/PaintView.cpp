#include "painter/PaintView.h"

CPaintView::CPaintView()
{
    setFocusPolicy(Qt::StrongFocus);
}

void CPaintView::OnUpdate(CView*, LPARAM, void*)
{
}

BOOL CPaintView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CPaintView::paintEvent(QPaintEvent*)
{
    DrawClassNameFaintly(this, QStringLiteral("CPaintView"));
}
