// The cost of painting one mouse move in the painter: the library's stroke step for the pen and
// a soft, watery brush on a 1024 x 1024 picture, a flood fill of the whole picture, and drawing
// the changed rectangle of a step at zoom 6 (the nearest-neighbour DrawDib of only that
// rectangle) against drawing the whole visible picture.

#include "libs/paint/PaintTool.h"
#include "model/Dib.h"
#include "platform/DrawDib.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <benchmark/benchmark.h>

namespace {

struct Picture {
    Picture(int w, int h) { dib.Create(16, w, h); }
    CDib dib;
};

void StrokeStep(benchmark::State& state, int style, int width, int water)
{
    Picture picture(1024, 1024);
    CPaintTool tool;
    tool.AttachSurface(picture.dib.GetHeader(), picture.dib.GetBits());
    tool.SetToolStyle(style);
    tool.SetToolWidth(width, 2);
    tool.SetTransparency(128);
    tool.SetWater(water);
    tool.SetColor(0x2080F0);
    int x = 0;
    tool.PaintingLoop(4 * 100, 4 * 500, {0, 0, 1024, 1024});
    for (auto _ : state) {
        // One mouse move of 6 pixels, as a quick drag gives.
        x = (x + 6) % 800;
        tool.PaintingMove(4 * (100 + x), 4 * (500 + (x % 60)));
        if (x < 6) {
            tool.PaintingEnd();
            tool.PaintingLoop(4 * 100, 4 * 500, {0, 0, 1024, 1024});
        }
    }
    tool.PaintingEnd();
}

void BM_PenStep(benchmark::State& state) { StrokeStep(state, 0, 10, 0); }
void BM_BrushStep(benchmark::State& state) { StrokeStep(state, 2, 60, 128); }

void BM_FloodFillWhole(benchmark::State& state)
{
    Picture picture(1024, 1024);
    CPaintTool tool;
    tool.AttachSurface(picture.dib.GetHeader(), picture.dib.GetBits());
    uint32_t colours[2] = {0x0000FF, 0x00FF00};
    int i = 0;
    for (auto _ : state) {
        tool.SetColor(colours[i++ & 1]);
        tool.FloodFill(0, 0);
    }
}

// Drawing a 28 x 28 pixel step rectangle at zoom 6, or the whole 1024 x 1024 picture's visible
// 200 x 130 pixels (a 1200 x 780 view), as a full repaint would.
void BM_DrawStepRect(benchmark::State& state)
{
    Picture picture(1024, 1024);
    QImage target(1200, 800, QImage::Format_RGB32);
    const int side = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QPainter painter(&target);
        DrawDib(painter, picture.dib, QRect(60, 60, side * 6, side * 6), QRect(300, 300, side, side),
                DrawDibScale::Nearest);
    }
}

} // namespace

BENCHMARK(BM_PenStep);
BENCHMARK(BM_BrushStep);
BENCHMARK(BM_FloodFillWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawStepRect)->Arg(28)->Arg(130)->Unit(benchmark::kMicrosecond);
