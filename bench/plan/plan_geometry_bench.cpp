// The plan's grid in a 1920 × 1200 pane at 9 pixels a step (about 28 000 dots), drawn through
// the device context into a kept picture, beside the same pixels written straight into the
// image's scan lines. Every scroll and resize repaint draws the grid of what it uncovers, so the
// context's cost per dot must stay small (target: within 2× of the direct writes).

#include "plan/PlanGeometry.h"
#include "plan/PlanGrid.h"
#include "platform/DC.h"
#include "platform/KeptPicture.h"

#include <QtGui/QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1200;
constexpr double kZoom = 9.0;  // one metre, the grid size, is 9 pixels

CPlanGeometry Pane()
{
    CPlanGeometry g;
    g.m_dZoom = kZoom;
    g.SetPaneSize(kTopPane, kWidth, kHeight);
    g.CentreTopPaneOnOrigin();
    return g;
}

void BM_GridThroughTheDeviceContext(benchmark::State& state)
{
    const CPlanGeometry g = Pane();
    CKeptPicture picture;
    picture.Resize(kWidth, kHeight);
    const CRect area(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        picture.InvalidateAll();
        picture.Render([&](CDC& dc) { DrawPlanGrid(dc, g, kTopPane, area, POINT{}, 1.0, RGB(0, 0, 0)); });
        benchmark::DoNotOptimize(picture.Image().constBits());
    }
    state.SetItemsProcessed(state.iterations() * (kWidth / 9 + 2) * (kHeight / 9 + 2));
}
BENCHMARK(BM_GridThroughTheDeviceContext)->Unit(benchmark::kMicrosecond);

void BM_GridWrittenStraightIntoTheScanLines(benchmark::State& state)
{
    const CPlanGeometry g = Pane();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    // The same dots: rows and columns of the grid, converted as the pane converts them.
    std::vector<int> rows, columns;
    for (double v = std::floor(g.m_visible.minZ) - 1; v <= g.m_visible.maxZ + 1; v += 1.0)
        if (const int y = g.PlanToClientY(kTopPane, v); y >= 0 && y < kHeight)
            rows.push_back(y);
    for (double u = std::floor(g.m_visible.minX) - 1; u <= g.m_visible.maxX + 1; u += 1.0)
        if (const int x = g.PlanToClientX(u); x >= 0 && x < kWidth)
            columns.push_back(x);
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (auto _ : state) {
        for (int x : columns)
            for (int y : rows)
                reinterpret_cast<uint32_t*>(bits + y * stride)[x] = 0xFF000000u;
        benchmark::DoNotOptimize(bits);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size() * columns.size()));
}
BENCHMARK(BM_GridWrittenStraightIntoTheScanLines)->Unit(benchmark::kMicrosecond);

} // namespace
