#include "texmap/TxmPanel.h"

CTxmPanel::CTxmPanel()
{
    setMinimumWidth(60);
}

BOOL CTxmPanel::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CDockControlBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
