#include "painter/PainterBar.h"

CPainterBar::CPainterBar()
{
    setMinimumHeight(24);
}

BOOL CPainterBar::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CToolBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
