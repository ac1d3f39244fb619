/*
 * Puts the plan into a known first view and supplies two pixel lists to compare: the dots really
 * painted and those computed from the view and grid size. Start comes first, since its view
 * decides both. Both lists run row by row without duplicates, so plain vector equality works.
 */
#include "tests/plan/PlanFixture.h"

#include "model/SceneTree.h"

#include <QtWidgets/QApplication>

#include <algorithm>
#include <cmath>

namespace vireon::test {

void PlanWindowTest::TearDown()
{
    g_PlanSettings = PlanSettings();
    MainFrameTest::TearDown();
}

void PlanWindowTest::Start()
{
    if (!m_bKeepFreeCamera && m_doc->GetSceneRoot() != nullptr)
        if (CCameraNode* free = FindFreeCamera(m_doc->GetSceneRoot(), nullptr)) {
            // Cleared before the delete, or the document could keep a dangling active camera;
            // RemoveChild only unlinks the node.
            m_doc->SetActiveCamera(nullptr);
            RemoveChild(m_doc->GetSceneRoot(), free, false);
            delete free;
        }
    ShownFrame();
    Pane().OnInitialUpdate();
    QApplication::processEvents();
}

QImage PlanWindowTest::Picture()
{
    return Pane().grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::vector<QPoint> PlanWindowTest::PixelsOf(const QImage& image, QRgb colour)
{
    std::vector<QPoint> points;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u))
                points.emplace_back(x, y);
    return points;
}

std::vector<QPoint> PlanWindowTest::ExpectedDots()
{
    CPlanView& pane = Pane();
    const double g = g_PlanSettings.dGridSize;
    const CPlanRect r = pane.GetVisibleRect();
    std::vector<QPoint> dots;
    // Starts on the grid multiple at or below the edge: g = 2.5 and uMin = -6 give floor(-2.4) *
    // 2.5 = -7.5.
    for (double u = std::floor(r.uMin / g) * g; u <= r.uMax + g; u += g)
        for (double v = std::floor(r.vMin / g) * g; v <= r.vMax + g; v += g) {
            const POINT p = pane.PlanToClient(u, v);
            if (p.x >= 0 && p.y >= 0 && p.x < pane.width() && p.y < pane.height())
                dots.emplace_back(p.x, p.y);
        }
    std::sort(dots.begin(), dots.end(), [](const QPoint& a, const QPoint& b) {
        return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    });
    dots.erase(std::unique(dots.begin(), dots.end()), dots.end());
    return dots;
}

} // namespace vireon::test
