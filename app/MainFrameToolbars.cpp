// The frame's toolbar commands.
#include "app/CustomToolBar.h"
#include "app/CustomizeToolbarsDialog.h"
#include "app/MainFrame.h"
#include "app/ToolbarsDialog.h"
#include "platform/CmdUI.h"

// Opens two toolbar dialogs, a modal one working on the current view's table entry and a modeless
// one; both commands are disabled while g_pCustomizeDialog is set.
void CMainFrame::OnViewToolbars()
{
    if (m_nCurrentView < 0 || m_nCurrentView >= m_nViewCount)
        return;
    CToolbarsDialog dialog(this, &m_viewTable[m_nCurrentView], this);
    dialog.DoModal();
}

void CMainFrame::OnToolsCustomize()
{
    if (g_pCustomizeDialog != nullptr)
        return;
    // Created on the heap because a modeless dialog outlives this call.
    auto* dialog = new CCustomizeToolbarsDialog;
    dialog->CreateModeless();
}

void CMainFrame::OnUpdateCustomize(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(g_pCustomizeDialog == nullptr ? TRUE : FALSE);
}
