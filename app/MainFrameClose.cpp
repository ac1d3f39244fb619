// Closing the main frame.
#include "app/MainFrame.h"

#include <QtCore/QPointer>

BOOL CMainFrame::PainterSaveModified()
{
    return m_wndPaintView.SaveModified();
}

void CMainFrame::OnClose()
{
    if (!PainterSaveModified())
        return;
    StoreActiveLayout();
    const QPointer<CView> active = GetActiveView();
    SetActiveView(nullptr);
    StopSounds();
    CFrameWnd::OnClose();
    // The user kept the frame: the view that was active takes the commands and the focus again.
    if (!IsClosing() && active)
        SetActiveView(active.data());
}
