#include "gallery/GalleryBar.h"

#include "gallery/GalleryBox.h"
#include "platform/FrameWnd.h"
#include "res/resource.h"

CGalleryBar::CGalleryBar(int nKind) : m_nKind(nKind)
{
    if (m_nKind >= 0 && m_nKind < kGalleryKindCount)
        g_GallerySettings[m_nKind].pOwnerBar = this;
}

CGalleryBar::~CGalleryBar()
{
    if (m_nKind >= 0 && m_nKind < kGalleryKindCount && g_GallerySettings[m_nKind].pOwnerBar == this)
        g_GallerySettings[m_nKind].pOwnerBar = nullptr;
}

BOOL CGalleryBar::OnCreateBar(CCreateContext* pContext)
{
    m_pDocument = pContext != nullptr ? pContext->m_pCurrentDoc : nullptr;
    CCreateContext context;
    context.m_pCurrentDoc = m_pDocument;
    context.m_pNewViewClass = RuntimeViewClass<CGalleryBox>();
    CView* view = CreateViewFromContext(context, this, AFX_IDW_PANE_FIRST);
    if (view == nullptr)
        return FALSE;
    m_pList = static_cast<CGalleryBox*>(view);
    SetHostedWindow(m_pList);
    m_pList->show();
    return TRUE;
}

void CGalleryBar::ApplySettings()
{
    ++m_nApplySettingsCount;
}

void CGalleryBar::RefreshPreviews()
{
    ++m_nRefreshPreviewsCount;
}

BOOL CGalleryBar::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CViewBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CScenesBar::CScenesBar(int nKind) : CGalleryBar(nKind)
{
    m_nHelpTopicId = ID_HELP_SCENES_GALLERY;
    m_bTwoStatePreviews = TRUE;
    m_nAnimationPeriod = 35;
}

CPictureBar::CPictureBar(int nKind) : CGalleryBar(nKind)
{
    m_nHelpTopicId = ID_HELP_PICTURES_GALLERY;
}

CTextureBar::CTextureBar() : CPictureBar(kGalleryTextures)
{
    m_nHelpTopicId = ID_HELP_TEXTURES_GALLERY;
}

CMoviesBar::CMoviesBar() : CPictureBar(kGalleryMovies)
{
    m_nHelpTopicId = ID_HELP_MOVIES_GALLERY;
}

CShapesBar::CShapesBar() : CScenesBar(kGalleryShapes)
{
    m_nHelpTopicId = ID_HELP_SHAPES_GALLERY;
}

CObjectsBar::CObjectsBar() : CScenesBar(kGalleryObjects)
{
    m_nHelpTopicId = ID_HELP_OBJECTS_GALLERY;
}
