#pragma once

#include "platform/ViewBar.h"
#include "platform/TabStrip.h"

#include <QtCore/QRect>

class CWorldView;

// The 3D view bar (39000): a view bar hosting the 3D perspective view, at most 800 x 600 and
// centred, in a raised frame above the strip of camera tabs (32791).
class CWorldViewBar : public CViewBar {
public:
    CWorldViewBar();
    // Stops the view's render thread before any of its windows goes.
    ~CWorldViewBar() override;

    CWorldView* GetWorldView() const { return m_pWorldView; }
    CTabStrip& GetCameraTabs() { return m_wndCameraTabs; }

    // The view's and the strip's rectangles for a client area of cx x cy.
    static void ComputeLayout(int cx, int cy, int tabHeight, QRect& view, QRect& tabs);
    // The strip's height: the style's scroll bar extent plus 1.
    int GetTabHeight() const;

    // Lays the view and the strip out in the client area; draws the frame around the view.
    void OnSize(int cx, int cy);
    void DoPaint(QPainter& painter);

protected:
    BOOL OnCreateBar(CCreateContext* pContext) override;

private:
    QWidget* m_pClient = nullptr;
    CTabStrip m_wndCameraTabs;
    CWorldView* m_pWorldView = nullptr;  // a child of the client window
};
