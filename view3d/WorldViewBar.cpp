#include "view3d/WorldViewBar.h"

#include "platform/FrameWnd.h"
#include "res/resource.h"
#include "view3d/WorldView.h"

CWorldViewBar::CWorldViewBar()
{
    m_nFloatWidth = 320;
    m_nFloatHeight = 240;
    m_nVertDockWidth = 200;
    m_nHorzDockHeight = 150;
}

BOOL CWorldViewBar::OnCreateBar(CCreateContext* pContext)
{
    CCreateContext context;
    context.m_pCurrentDoc = pContext != nullptr ? pContext->m_pCurrentDoc : nullptr;
    context.m_pNewViewClass = RuntimeViewClass<CWorldView>();
    CView* view = CreateViewFromContext(context, this, AFX_IDW_PANE_FIRST);
    if (view == nullptr)
        return FALSE;
    m_pWorldView = static_cast<CWorldView*>(view);
    SetHostedWindow(m_pWorldView);
    m_pWorldView->show();
    return TRUE;
}
