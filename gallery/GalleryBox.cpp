#include "gallery/GalleryBox.h"

CGalleryBox::CGalleryBox()
{
    setFocusPolicy(Qt::StrongFocus);
}

void CGalleryBox::OnUpdate(CView*, LPARAM, void*)
{
}

BOOL CGalleryBox::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CGalleryBox::paintEvent(QPaintEvent*)
{
    DrawClassNameFaintly(this, QStringLiteral("CGalleryBox"));
}
