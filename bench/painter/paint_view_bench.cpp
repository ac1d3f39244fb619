// The painter's drawing of a stroke: the rectangles a pen stroke reports, each drawn by the
// view's DrawArea (widened to 4 pixels, only that rectangle converted, each image pixel an exact
// zoom x zoom block) into a QImage, at zoom 1 and zoom 6. The comparison is QPainter::drawImage
// of a prepared RGB32 QImage of the picture for the same rectangles, scaled with
// Qt::FastTransformation. Both report ns_px per client pixel drawn; target: DrawArea's within
// 2x the comparison's.

#include "bench/ThreadCpuTime.h"
#include "libs/paint/PaintTool.h"
#include "painter/PaintView.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using benchclock::CpuNs;

int Record(void* pContext, const CDibRect& rect)
{
    static_cast<std::vector<CDibRect>*>(pContext)->push_back(rect);
    return 1;
}

struct Scene {
    std::unique_ptr<CPaintView> view;
    std::vector<CDibRect> rects;  // as the stroke reported them, widened as DrawArea widens
    double clientPixels = 0;
    QImage picture;  // the working image as RGB32
};

// A view of 1200 x 800 on a 1024 x 1024 picture at the zoom, and the rectangles of a pen
// stroke (width 60) wandering through the part in view.
Scene& SceneAt(int zoom)
{
    static std::unique_ptr<Scene> scenes[9];
    std::unique_ptr<Scene>& s = scenes[zoom];
    if (s)
        return *s;
    s = std::make_unique<Scene>();
    s->view = std::make_unique<CPaintView>();
    s->view->resize(1200, 800);
    s->view->ResizeImage(1024, 1024);
    s->view->SetZoom(zoom);
    CPaintTool& tool = s->view->GetPaintTool();
    std::vector<CDibRect> reported;
    tool.Init(nullptr, &reported, &Record, nullptr);
    tool.SetPaintMode(CPaintTool::kPicture);
    tool.SetToolStyle(0);
    tool.SetToolWidth(60, 2);
    tool.SetTransparency(255);
    tool.SetColor(0x2080F0);
    // The part in view at zoom 6: about 195 x 128 image pixels.
    const CDibRect clip{0, 0, 1024, 1024};
    tool.PaintingLoop(4 * 10, 4 * 10, clip);
    for (int i = 1; i <= 400; ++i) {
        const double t = i / 400.0;
        tool.PaintingMove(static_cast<int>(4 * (10 + 170 * t)), static_cast<int>(4 * (60 + 45 * std::sin(t * 12))));
    }
    tool.PaintingEnd();
    for (const CDibRect& r : reported) {
        const CDibRect w = s->view->WidenDrawRect(r);
        s->rects.push_back(w);
        const CRect c = s->view->ImageToClientRect(w);
        s->clientPixels += static_cast<double>(c.Width()) * c.Height();
    }
    const CDib& dib = s->view->GetWorkImage();
    s->picture = QImage(dib.GetWidth(), dib.GetHeight(), QImage::Format_RGB32);
    for (int y = 0; y < dib.GetHeight(); ++y) {
        const uint8_t* row = dib.GetBits() + static_cast<size_t>(dib.GetHeight() - 1 - y) * dib.GetRowLength();
        auto* out = reinterpret_cast<QRgb*>(s->picture.scanLine(y));
        for (int x = 0; x < dib.GetWidth(); ++x) {
            const uint32_t c = ColorFromRgb565(static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8));
            out[x] = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        }
    }
    return *s;
}

void Report(benchmark::State& state, const Scene& s, double spentNs)
{
    state.counters["rects"] = static_cast<double>(s.rects.size());
    state.counters["client_px"] = s.clientPixels;
    state.counters["ns_px"] = spentNs / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)) / s.clientPixels;
}

void BM_DrawArea(benchmark::State& state)
{
    Scene& s = SceneAt(static_cast<int>(state.range(0)));
    QImage target(1200, 800, QImage::Format_RGB32);
    double spent = 0;
    for (auto _ : state) {
        const double start = CpuNs();
        QPainter painter(&target);
        for (const CDibRect& r : s.rects)
            s.view->DrawArea(painter, r);
        painter.end();
        spent += CpuNs() - start;
        benchmark::DoNotOptimize(target.constBits());
    }
    Report(state, s, spent);
}

void BM_QtDrawImage(benchmark::State& state)
{
    Scene& s = SceneAt(static_cast<int>(state.range(0)));
    QImage target(1200, 800, QImage::Format_RGB32);
    double spent = 0;
    for (auto _ : state) {
        const double start = CpuNs();
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        for (const CDibRect& r : s.rects) {
            const CRect c = s.view->ImageToClientRect(r);
            painter.drawImage(QRect(c.left, c.top, c.Width(), c.Height()), s.picture,
                              QRect(r.left, r.top, r.Width(), r.Height()), Qt::AutoColor);
        }
        painter.end();
        spent += CpuNs() - start;
        benchmark::DoNotOptimize(target.constBits());
    }
    Report(state, s, spent);
}

} // namespace

// Argument: the zoom.
BENCHMARK(BM_DrawArea)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtDrawImage)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
