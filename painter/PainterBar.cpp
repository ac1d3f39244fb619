#include "painter/PainterBar.h"

#include "platform/CmdUI.h"
#include "res/resource.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QToolBar>

CPainterBar::CPainterBar()
{
    setMinimumHeight(24);
}

BOOL CPainterBar::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    if (!CToolBar::Create(pParent, dwStyle, nID))
        return FALSE;
    static constexpr UINT kButtons[] = {ID_PAINT_NEW_PICTURE, ID_PAINT_NEW_TEXTURE, ID_PAINT_SAVE};
    SetButtons(kButtons, static_cast<int>(std::size(kButtons)));
    for (QAction* action : GetToolBarCtrl()->actions())
        if (auto* owner = dynamic_cast<CCmdTarget*>(parentWidget()))
            ConnectCommandAction(action, owner, CMD_CODE_MENU);
    GetToolBarCtrl()->addSeparator();
    m_pName = new QLabel(GetToolBarCtrl());
    GetToolBarCtrl()->addWidget(m_pName);
    m_pName->setText(m_strName);
    return TRUE;
}

void CPainterBar::SetImageInfo(const QString& name, const QString& category)
{
    m_strName = name;
    m_strCategory = category;
    if (m_pName != nullptr)
        m_pName->setText(name);
}

BOOL CPainterBar::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CToolBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
