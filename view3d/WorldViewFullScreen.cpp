// Camera > Full Screen: the walk on the whole screen, with the view's render thread paused.
#include "view3d/WorldView.h"

#include "doc/KvaDoc.h"
#include "view3d/FullScreenWnd.h"

#include <QtGui/QCursor>
#include <QtWidgets/QApplication>

void CWorldView::OnFullScreen()
{
    CFrame camera;
    double fov;
    {
        // The camera is copied out so that the lock is not held for as long as the full screen
        // runs.
        std::lock_guard lock(m_lock);
        camera = m_settings.camera;
        fov = m_settings.fov;
    }
    CFullScreenWnd mode(camera, static_cast<float>(fov), GetDocument());
    // The pause and the hidden cursor last exactly as long as the walk. If it is not kept, the
    // settings stay untouched and the view is only woken.
    m_bPaused = true;
    QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    const BOOL bKept = mode.RunFullScreen();
    QApplication::restoreOverrideCursor();
    m_bPaused = false;
    if (!bKept) {
        Wake();
        return;
    }
    {
        std::lock_guard lock(m_lock);
        m_settings.camera = mode.GetCamera();
        m_settings.fov = mode.GetFieldOfView();
    }
    StoreCamera(TRUE);
    Wake();
}
