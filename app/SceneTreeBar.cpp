/*
 * Fills the bar with a CSceneView made for the context's document, showing it before its initial
 * update.
 */
#include "app/SceneTreeBar.h"

#include "platform/FrameWnd.h"
#include "res/resource.h"
#include "view3d/SceneView.h"

CSceneTreeBar::CSceneTreeBar()
{
    m_nFloatWidth = 200;
    m_nFloatHeight = 300;
}

CSceneTreeBar::~CSceneTreeBar() = default;

BOOL CSceneTreeBar::OnCreateBar(CCreateContext* pContext)
{
    // A fresh context takes over only the document, since this bar decides the view class itself;
    // that choice makes the static_cast below valid.
    CCreateContext context;
    context.m_pCurrentDoc = pContext != nullptr ? pContext->m_pCurrentDoc : nullptr;
    context.m_pNewViewClass = RuntimeViewClass<CSceneView>();
    CView* view = CreateViewFromContext(context, this, AFX_IDW_PANE_FIRST);
    if (view == nullptr)
        return FALSE;
    m_pSceneView = static_cast<CSceneView*>(view);
    SetHostedWindow(m_pSceneView);
    m_pSceneView->show();
    m_pSceneView->OnInitialUpdate();
    return TRUE;
}
