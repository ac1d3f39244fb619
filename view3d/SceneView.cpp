#include "view3d/SceneView.h"

CSceneView::CSceneView()
{
    setFocusPolicy(Qt::StrongFocus);
}

void CSceneView::OnUpdate(CView*, LPARAM, void*)
{
}

void CSceneView::OnInitialUpdate()
{
    m_bInitialUpdate = TRUE;
    CView::OnInitialUpdate();
}

BOOL CSceneView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CSceneView::paintEvent(QPaintEvent*)
{
    DrawClassNameFaintly(this, QStringLiteral("CSceneView"));
}
