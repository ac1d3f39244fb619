#pragma once

// The plan in the real main frame, shown at 1280 × 800 offscreen and given its first view, with
// the helpers its tests share: the pane's picture as the user sees it and the grid dots in it.

#include "plan/Plan.h"
#include "plan/PlanView.h"
#include "tests/app/MainFrameFixture.h"

#include <QtGui/QImage>

#include <vector>

namespace vireon::test {

class PlanWindowTest : public MainFrameTest {
protected:
    void TearDown() override;

    // The frame shown, then the pane's first view. Unless m_bKeepFreeCamera is set, the new
    // scene's free camera is taken out first: its disc would stand at the origin, where the
    // plan's other tests draw and hit their own objects.
    void Start();
    bool m_bKeepFreeCamera = false;
    CPlan& Plan() { return Frame().m_wndPlan; }
    CPlanView& Pane() { return *Frame().m_wndPlan.GetTopPane(); }
    CPlanGeometry& Geometry() { return Plan().m_geometry; }

    // The pane as it is painted now.
    QImage Picture();
    // The pixels of the picture in the colour, as client points.
    static std::vector<QPoint> PixelsOf(const QImage& image, QRgb colour);
    // Where the grid's dots must be for the plan's view, inside the pane.
    std::vector<QPoint> ExpectedDots();
    QRgb Background() { return Pane().palette().color(QPalette::Base).rgb() | 0xFF000000u; }
};

} // namespace vireon::test
