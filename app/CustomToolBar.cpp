#include "app/CustomToolBar.h"

#include "platform/CmdUI.h"
#include "platform/FrameWnd.h"

#include <QtGui/QAction>
#include <QtWidgets/QToolBar>

BOOL CCustomToolBar::SetButtons(const std::vector<UINT>& buttons)
{
    CToolBar::SetButtons(buttons.data(), static_cast<int>(buttons.size()));
    return TRUE;
}

std::vector<UINT> CCustomToolBar::GetButtons() const
{
    std::vector<UINT> buttons;
    for (QAction* action : GetToolBarCtrl()->actions())
        buttons.push_back(action->isSeparator() ? 0 : GetCommandId(action));
    return buttons;
}

CCustomToolBar* CreateCustomToolBar(CFrameWnd* pFrame, UINT nID, BOOL bLocked, const std::vector<UINT>& buttons,
                                    const QString& name)
{
    auto* bar = new CCustomToolBar(bLocked);
    const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_FLYBY | CBRS_TOOLTIPS
                        | CBRS_SIZE_DYNAMIC;
    if (!bar->Create(pFrame, style, nID) || !bar->SetButtons(buttons)) {
        delete bar;
        return nullptr;
    }
    bar->SetWindowText(name);
    bar->EnableDocking(CBRS_ALIGN_ANY);
    return bar;
}
