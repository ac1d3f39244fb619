#include "platform/ViewBar.h"

#include "platform/WndId.h"
#include "res/resource.h"

CViewBar::CViewBar() = default;

BOOL CViewBar::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID, CCreateContext* pContext)
{
    if (!CDockControlBar::Create(pParent, dwStyle | CBRS_SIZE_DYNAMIC | CBRS_FLYBY, nID))
        return FALSE;
    return OnCreateBar(pContext);
}

BOOL CViewBar::OnCreateBar(CCreateContext*)
{
    return TRUE;
}

QWidget* CViewBar::GetHostedWindow() const
{
    QWidget* hosted = widget();
    return hosted != nullptr && GetDlgCtrlID(hosted) == AFX_IDW_PANE_FIRST ? hosted : nullptr;
}

void CViewBar::SetHostedWindow(QWidget* pWnd)
{
    SetDlgCtrlID(pWnd, AFX_IDW_PANE_FIRST);
    setWidget(pWnd);
}

