#include "texmap/TxmView.h"

CTxmView::CTxmView()
{
    setFocusPolicy(Qt::StrongFocus);
    m_wndPanel.m_pView = this;
}

void CTxmView::OnUpdate(CView*, LPARAM, void*)
{
}

BOOL CTxmView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CTxmView::paintEvent(QPaintEvent*)
{
    DrawClassNameFaintly(this, QStringLiteral("CTxmView"));
}
