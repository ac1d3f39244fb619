// The painter's edits:
// - a drag step of a 512 x 512 floating selection over a 1024 x 1024 picture: the selection
//   leaves its place (restored from the committed image), is mixed at the next place through its
//   mask and both places are drawn by DrawArea into a QImage, in mask modes 1 and 0. The
//   comparison copies the old rectangle's rows, blends the selection through the mask at the new
//   place and draws the same rectangles with QPainter::drawImage. Both report ns_px per
//   selection pixel; target: the painter's within 2x the comparison's.
// - committing a 20 x 20 stroke with a bound cache entry: the first exchange of its area record,
//   which writes the committed image through the loader's EditMemoryImage, on a 256 x 256 and a
//   4096 x 4096 picture. Target: the large picture within 1.5x the small one.

#include "bench/ThreadCpuTime.h"
#include "model/TextureLoader.h"
#include "painter/ImageActions.h"
#include "painter/PaintBar.h"
#include "painter/PaintView.h"
#include "res/resource.h"

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using benchclock::CpuNs;

void SendMouse(QWidget* target, QEvent::Type type, QPoint p)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, p, target->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

constexpr int kSide = 512;

// A view on a 1024 x 1024 picture with a pasted 512 x 512 selection in the given mask mode,
// whose drag has begun.
std::unique_ptr<CPaintView> DraggingView(int nMode)
{
    auto view = std::make_unique<CPaintView>();
    view->resize(1200, 1100);
    view->ResizeImage(1024, 1024);
    view->SetZoom(1);
    PaintToolTable[kToolSelect].choice = nMode == 1 ? 0 : 1;
    CDib bitmap;
    bitmap.Create(16, kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = bitmap.GetBits() + static_cast<size_t>(y) * bitmap.GetRowLength() + 2 * x;
            const uint16_t v = static_cast<uint16_t>((x * 7 + y * 13) & 0xFFFF);
            p[0] = v & 0xFF;
            p[1] = v >> 8;
        }
    view->PasteImage(bitmap);
    const CRect c = view->ImageToClientRect({10, 10, 11, 11});
    SendMouse(view.get(), QEvent::MouseButtonPress, {c.left, c.top});
    return view;
}

void BM_SelectionDragStep(benchmark::State& state)
{
    std::unique_ptr<CPaintView> view = DraggingView(static_cast<int>(state.range(0)));
    const CRect c = view->ImageToClientRect({10, 10, 11, 11});
    QImage target(1200, 1100, QImage::Format_RGB32);
    double spent = 0;
    int step = 0;
    for (auto _ : state) {
        const double start = CpuNs();
        const CDibRect before = view->GetSelectionRect();
        SendMouse(view.get(), QEvent::MouseMove, {c.left + 1 + (step & 1), c.top + 1});
        const CDibRect after = view->GetSelectionRect();
        QPainter painter(&target);
        view->DrawArea(painter, before);
        view->DrawArea(painter, after);
        painter.end();
        spent += CpuNs() - start;
        ++step;
        benchmark::DoNotOptimize(target.constBits());
    }
    SendMouse(view.get(), QEvent::MouseButtonRelease, {c.left + 1, c.top + 1});
    state.counters["ns_px"] = spent / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1))
                              / (static_cast<double>(kSide) * kSide);
}

// The comparison: plain loops over 16-bit rows and a drawImage of both rectangles.
void BM_SelectionDragLoop(benchmark::State& state)
{
    const int w = 1024, h = 1024;
    std::vector<uint16_t> committed(static_cast<size_t>(w) * h, 0xFFFF), work = committed;
    std::vector<uint16_t> selection(static_cast<size_t>(kSide) * kSide);
    std::vector<uint8_t> mask(selection.size(), state.range(0) == 1 ? 255 : 128);
    for (size_t i = 0; i < selection.size(); ++i)
        selection[i] = static_cast<uint16_t>(i * 7);
    QImage picture(w, h, QImage::Format_RGB16);
    QImage target(1200, 1100, QImage::Format_RGB32);
    double spent = 0;
    int step = 0;
    for (auto _ : state) {
        const double start = CpuNs();
        const int oldX = 10 + (step & 1), newX = 10 + ((step + 1) & 1), y0 = 10;
        for (int y = 0; y < kSide; ++y)
            std::memcpy(&work[static_cast<size_t>(y0 + y) * w + oldX], &committed[static_cast<size_t>(y0 + y) * w + oldX],
                        kSide * 2);
        for (int y = 0; y < kSide; ++y) {
            uint16_t* out = &work[static_cast<size_t>(y0 + y) * w + newX];
            const uint16_t* in = &selection[static_cast<size_t>(y) * kSide];
            const uint8_t* m = &mask[static_cast<size_t>(y) * kSide];
            for (int x = 0; x < kSide; ++x) {
                const uint32_t a = m[x], s = in[x], d = out[x];
                const uint32_t r = (((s >> 11) * a + (d >> 11) * (255 - a)) / 255) << 11;
                const uint32_t g = ((((s >> 5) & 63) * a + ((d >> 5) & 63) * (255 - a)) / 255) << 5;
                const uint32_t b = ((s & 31) * a + (d & 31) * (255 - a)) / 255;
                out[x] = static_cast<uint16_t>(r | g | b);
            }
        }
        for (int y = 0; y < h; y += 1)
            if (y >= y0 && y < y0 + kSide)
                std::memcpy(picture.scanLine(y) + 2 * oldX, &work[static_cast<size_t>(y) * w + oldX], (kSide + 1) * 2);
        QPainter painter(&target);
        painter.drawImage(QRect(oldX + 6, y0 + 6, kSide, kSide), picture, QRect(oldX, y0, kSide, kSide));
        painter.drawImage(QRect(newX + 6, y0 + 6, kSide, kSide), picture, QRect(newX, y0, kSide, kSide));
        painter.end();
        spent += CpuNs() - start;
        ++step;
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["ns_px"] = spent / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1))
                              / (static_cast<double>(kSide) * kSide);
}

// The loader, installed once as the process cache, with one entry for the bound image.
CTextureLoader& Loader()
{
    static CTextureLoader* loader = [] {
        auto* l = new CTextureLoader;
        InstallTextureLoader(*l);
        return l;
    }();
    return *loader;
}

void BM_CommitStroke(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    auto view = std::make_unique<CPaintView>();
    view->ResizeImage(side, side);
    view->GetUndo().Clear();
    TextureHandle entry = Loader().Acquire("bench-stroke.bmp", std::nullopt);
    view->BindCacheEntry(entry);
    double spent = 0;
    int i = 0;
    for (auto _ : state) {
        const CDibRect rect{(i * 7) % (side - 20), (i * 3) % (side - 20), 0, 0};
        const CDibRect r{rect.left, rect.top, rect.left + 20, rect.top + 20};
        const double start = CpuNs();
        view->GetUndo().BeginGroup(IDS_UNDO_PAINT_PEN);
        view->GetUndo().AddAction(std::make_unique<CImageAreaAction>(view.get(), r), true);
        view->GetUndo().EndGroup();
        spent += CpuNs() - start;
        ++i;
    }
    state.counters["us_commit"] = spent / 1000.0 / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    view->UnbindCacheEntry(false);
    view.reset();
    Loader().Release(entry);
}

} // namespace

// Argument: the mask mode.
BENCHMARK(BM_SelectionDragStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectionDragLoop)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
// Argument: the picture's side.
BENCHMARK(BM_CommitStroke)->Arg(256)->Arg(4096)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Loader().StopThread();
    return 0;
}
