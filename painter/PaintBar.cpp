#include "painter/PaintBar.h"

CPaintBar::CPaintBar()
{
    setMinimumSize(24, 24);
}

BOOL CPaintBar::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CToolBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
