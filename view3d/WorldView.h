#pragma once

#include "platform/HandlerSlot.h"
#include "platform/View.h"

#include <QtGui/QColor>

// The 3D perspective view (stand-in: an empty window that takes the document's hints and
// leaves them; rendering comes with the 3D view).
class CWorldView : public CView, public CHandlerSlot {
public:
    CWorldView();

    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The rest of profile section "3D View" (fifth in the settings order).
    static void LoadSettings();
    static void SaveSettings();

    // The resolution with which the view sizes pictures, in pixels per metre.
    static double s_dPictureXppm;
    static double s_dPictureYppm;
    // The collision switch during navigation.
    static int s_nCollider;

    QColor m_backgroundColor;

protected:
    void paintEvent(QPaintEvent* event) override;
};
