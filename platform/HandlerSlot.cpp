/*
 * Lets an installed handler answer commands ahead of a target's own tables, and holds the one
 * window id whose creation is to fail, shared by the whole program.
 */
#include "platform/HandlerSlot.h"

#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

namespace {

UINT& FailingCreateId()
{
    static UINT id = 0;
    return id;
}

} // namespace

BOOL CHandlerSlot::InstalledCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    return m_pInstalled != nullptr && m_pInstalled->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL OwnCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (pTarget == nullptr)
        return FALSE;
    if (auto* slot = dynamic_cast<CHandlerSlot*>(pTarget))
        if (CCmdTarget* installed = slot->GetInstalledHandler())
            if (installed->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
                return TRUE;
    // The qualified name bypasses virtual dispatch: an override such as the frame's would route
    // the command on to its view and the application.
    return pTarget->CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void SetFailingCreateId(UINT nID)
{
    FailingCreateId() = nID;
}

BOOL IsCreateFailing(UINT nID)
{
    // Zero is the resting value, so it must not match windows created without an id.
    return nID != 0 && FailingCreateId() == nID;
}

void DrawClassNameFaintly(QWidget* pWnd, const QString& name, Qt::Alignment corner)
{
    QPainter painter(pWnd);
    QColor color = pWnd->palette().color(QPalette::WindowText);
    color.setAlpha(60);
    painter.setPen(color);
    painter.drawText(pWnd->rect().adjusted(4, 4, -4, -4), corner, name);
}
