// The painting library on a 1024 x 1024 5-6-5 picture with an 8-pixel checker background, in
// picture and in texture mode, each measured against a plain loop written here over the same
// pixels:
// - strokes along a fixed spiral of 4000 quarter points (the press, the moves and the release,
//   with a redraw callback that only counts): the pen and the stylus at width 60, the brush at
//   width 60 with opacity 255 and 128 and water 0 and 128. The pixels touched (N) come from a
//   before and after diff; the baseline expands each of the N pixels' 5-6-5 value, blends a
//   constant colour by a per-pixel alpha byte and packs it back, and for watery strokes first
//   averages the pixel's 3 x 3 neighbourhood. Target: ns_px within 2x base_ns_px.
// - flood fills: an open white picture from its centre at opacity 255 and 128 (at 1024 and at
//   256 pixels square), a comb maze with one-pixel walls (one-pixel spans), and a noisy picture
//   at tolerance 32. The baseline tests every pixel against the seed value (with the tolerance
//   for the noisy picture) and writes or blends the colour. Targets: the open fill within 2x its
//   baseline per filled pixel, the maze and the noisy fill within 3x, and the open fill's ns_px
//   at 1024 within 1.25x that at 256.
// Each benchmark reports ns_px (the library's processor time per touched or filled pixel),
// base_ns_px (the baseline's) and ratio. A stroke shows itself after every move, so a pixel
// its tip comes nearer to again takes a new value each time: the strokes also report writes_px,
// the new values written per touched pixel over the moves, and ratio_write, the time per value
// written against the baseline's per pixel.

#include "bench/ThreadCpuTime.h"
#include "libs/paint/PaintTool.h"
#include "tests/libs/paint/Surface565.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using benchclock::CpuNs;

constexpr int kSize = 1024;
constexpr uint32_t kPaint = 0x2080F0;  // 0x00BBGGRR

// A square one of the painting tests' 16-bit 5-6-5 pictures, white.
struct Surface : painttest::Surface {
    explicit Surface(int side) : painttest::Surface(side, side) {}
};

void Checker(Surface& s)
{
    const uint16_t light = Rgb565FromColor(0xE0E0E0), dark = Rgb565FromColor(0x606060);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            s.At(x, y) = ((x >> 3) ^ (y >> 3)) & 1 ? dark : light;
}

// The fixed spiral: 4000 quarter points, eight turns from radius 10 to 480 around the centre.
std::vector<std::pair<int, int>> Spiral()
{
    std::vector<std::pair<int, int>> points;
    constexpr int kPoints = 4000;
    for (int i = 0; i < kPoints; ++i) {
        const double t = static_cast<double>(i) / (kPoints - 1);
        const double angle = t * 8 * 2 * 3.14159265358979;
        const double radius = 10 + 470 * t;
        points.emplace_back(static_cast<int>(std::lround(4 * (512 + radius * std::cos(angle)))),
                            static_cast<int>(std::lround(4 * (512 + radius * std::sin(angle)))));
    }
    return points;
}

int CountRedraw(void* pContext, const CDibRect&)
{
    ++*static_cast<long*>(pContext);
    return 1;
}

// How often a stroke writes a new value into a pixel, summed over its calls: after each call the
// rectangles it reported are compared with a copy of the picture from before the call.
struct Rewrites {
    explicit Rewrites(painttest::Surface& s) : surface(s), last(s) {}

    painttest::Surface& surface;
    painttest::Surface last;
    std::vector<CDibRect> rects;
    long count = 0;

    static int Redraw(void* pContext, const CDibRect& rect)
    {
        static_cast<Rewrites*>(pContext)->rects.push_back(rect);
        return 1;
    }
    void AfterCall()
    {
        for (const CDibRect& r : rects)
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) {
                    count += surface.At(x, y) != last.At(x, y);
                    last.At(x, y) = surface.At(x, y);
                }
        rects.clear();
    }
};

// Processor nanoseconds per call of fn, over at least 30 ms.
template <typename Fn>
double TimeOf(Fn&& fn)
{
    fn();  // warm
    long calls = 0;
    const double start = CpuNs();
    double elapsed = 0;
    do {
        fn();
        ++calls;
        elapsed = CpuNs() - start;
    } while (elapsed < 30e6);
    return elapsed / static_cast<double>(calls);
}

inline void Expand(uint16_t v, int& r, int& g, int& b)
{
    r = (v >> 11) << 3;
    g = ((v >> 5) & 0x3F) << 2;
    b = (v & 0x1F) << 3;
}
inline uint16_t Pack(int r, int g, int b)
{
    return static_cast<uint16_t>(((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255));
}
inline int Blend(int a, int c, int alpha) { return a + ((c - a) * alpha + 127) / 255; }

// The figures: the library's and the baseline's time per pixel and their ratio.
void Report(benchmark::State& state, double spentNs, double n, double baseNs)
{
    const double ours = spentNs / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)) / n;
    state.counters["ns_px"] = ours;
    state.counters["base_ns_px"] = baseNs / n;
    state.counters["ratio"] = ours / (baseNs / n);
}

// The stroke baseline over the touched pixels: optionally the 3 x 3 mean, then the blend by a
// per-pixel alpha byte.
void StrokeBaseline(const Surface& before, Surface& out, const std::vector<uint32_t>& touched,
                    const std::vector<uint8_t>& alpha, bool water)
{
    const int cr = kPaint & 0xFF, cg = (kPaint >> 8) & 0xFF, cb = (kPaint >> 16) & 0xFF;
    const int w = before.width, h = before.height, stride = before.stride;
    for (size_t k = 0; k < touched.size(); ++k) {
        const uint32_t i = touched[k];
        int r, g, b;
        Expand(before.bits[i], r, g, b);
        if (water) {
            const int x = static_cast<int>(i % stride), row = static_cast<int>(i / stride);
            int sr = 0, sg = 0, sb = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = row + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    int pr, pg, pb;
                    Expand(before.bits[static_cast<size_t>(ny) * stride + nx], pr, pg, pb);
                    sr += pr;
                    sg += pg;
                    sb += pb;
                    ++n;
                }
            r = Blend(r, sr / n, 128);
            g = Blend(g, sg / n, 128);
            b = Blend(b, sb / n, 128);
        }
        const int a = alpha[k];
        out.bits[i] = Pack(Blend(r, cr, a), Blend(g, cg, a), Blend(b, cb, a));
    }
}

void Stroke(benchmark::State& state, int style, int opacity, int water, bool texture)
{
    static const auto spiral = Spiral();
    Surface background(kSize);
    Checker(background);
    // A tool on a copy of the background with the stroke's settings, and the stroke with a call
    // after the press and after each move.
    auto setUp = [&](CPaintTool& t, Surface& s, void* context, CPaintTool::RedrawProc redraw) {
        s.bits = background.bits;
        t.Init(nullptr, context, redraw, nullptr);
        t.AttachSurface(s.Header(), s.Bits());
        t.SetPaintMode(texture ? CPaintTool::kTexture : CPaintTool::kPicture);
        t.SetToolStyle(style);
        t.SetToolWidth(60, 2);
        t.SetTransparency(opacity);
        t.SetWater(water);
        t.SetColor(kPaint);
    };
    const CDibRect clip{0, 0, kSize, kSize};
    auto strokeWith = [&](CPaintTool& t, auto&& afterCall) {
        t.PaintingLoop(spiral[0].first, spiral[0].second, clip);
        afterCall();
        for (size_t i = 1; i < spiral.size(); ++i) {
            t.PaintingMove(spiral[i].first, spiral[i].second);
            afterCall();
        }
        t.PaintingEnd();
    };
    Surface surface(kSize);
    long redraws = 0;
    CPaintTool tool;
    setUp(tool, surface, &redraws, &CountRedraw);
    auto stroke = [&] { strokeWith(tool, [] {}); };

    // How often the stroke writes each touched pixel, counted on a tool of its own.
    long writeCount = 0;
    {
        Surface counted(kSize);
        counted.bits = background.bits;
        Rewrites rewrites(counted);
        CPaintTool counter;
        setUp(counter, counted, &rewrites, &Rewrites::Redraw);
        strokeWith(counter, [&] { rewrites.AfterCall(); });
        writeCount = rewrites.count;
    }

    // The pixels the stroke touches, once.
    stroke();
    std::vector<uint32_t> touched;
    for (uint32_t i = 0; i < surface.bits.size(); ++i)
        if (surface.bits[i] != background.bits[i])
            touched.push_back(i);
    const double n = static_cast<double>(touched.size());

    double spent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        surface.bits = background.bits;
        redraws = 0;
        state.ResumeTiming();
        const double start = CpuNs();
        stroke();
        spent += CpuNs() - start;
        benchmark::DoNotOptimize(surface.bits.data());
    }

    std::vector<uint8_t> alpha(touched.size());
    for (size_t k = 0; k < alpha.size(); ++k)
        alpha[k] = static_cast<uint8_t>(opacity * (64 + (k * 37) % 192) / 255);
    Surface out(kSize);
    const double base = TimeOf([&] {
        StrokeBaseline(background, out, touched, alpha, water != 0);
        benchmark::DoNotOptimize(out.bits.data());
    });
    state.counters["N"] = n;
    state.counters["redraws"] = static_cast<double>(redraws);
    Report(state, spent, n, base);
    // The writes per touched pixel, and the time per write against the baseline's per pixel.
    const double writes = static_cast<double>(writeCount);
    state.counters["writes_px"] = writes / n;
    state.counters["ratio_write"] = state.counters["ratio"] * n / writes;
}

void BM_Pen(benchmark::State& state) { Stroke(state, 0, 255, 0, state.range(0) != 0); }
void BM_Stylus(benchmark::State& state) { Stroke(state, 1, 255, 0, state.range(0) != 0); }
void BM_Brush(benchmark::State& state)
{
    Stroke(state, 2, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), state.range(0) != 0);
}

// ---- Flood fills ---------------------------------------------------------------------------

enum class FillCase { Open, Maze, Noisy };

void Prepare(Surface& s, FillCase kind)
{
    switch (kind) {
    case FillCase::Open:
        std::fill(s.bits.begin(), s.bits.end(), 0xFFFF);
        break;
    case FillCase::Maze: {
        // A comb: walls on every odd column, open alternately at the top and at the bottom, so
        // the white region is one serpentine path of one-pixel spans.
        std::fill(s.bits.begin(), s.bits.end(), 0xFFFF);
        for (int x = 1; x < s.width; x += 2)
            for (int y = 0; y < s.height; ++y)
                if (!((x / 2) % 2 == 0 ? y == 0 : y == s.height - 1))
                    s.At(x, y) = 0;
        break;
    }
    case FillCase::Noisy: {
        uint32_t seed = 12345;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int grey = 160 + static_cast<int>((seed >> 24) % 49) - 24;
                s.At(x, y) = Rgb565FromColor(static_cast<uint32_t>(grey * 0x010101));
            }
        s.At(s.width / 2, s.height / 2) = Rgb565FromColor(160 * 0x010101);
        break;
    }
    }
}

// The fill baseline: every pixel tested against the seed value, the matching ones written or
// blended.
void FillBaseline(Surface& s, const Surface& before, uint16_t seed, int tolerance, int opacity)
{
    const int cr = kPaint & 0xFF, cg = (kPaint >> 8) & 0xFF, cb = (kPaint >> 16) & 0xFF;
    const uint16_t solid = Rgb565FromColor(kPaint);
    int sr, sg, sb;
    Expand(seed, sr, sg, sb);
    for (size_t i = 0; i < before.bits.size(); ++i) {
        const uint16_t v = before.bits[i];
        int r, g, b;
        Expand(v, r, g, b);
        const bool match = tolerance == 0
                             ? v == seed
                             : std::max({std::abs(r - sr), std::abs(g - sg), std::abs(b - sb)}) <= tolerance;
        if (!match)
            continue;
        s.bits[i] = opacity == 255 ? solid : Pack(Blend(r, cr, opacity), Blend(g, cg, opacity), Blend(b, cb, opacity));
    }
}

void Fill(benchmark::State& state, FillCase kind, int side, int opacity, int tolerance)
{
    Surface background(side);
    Prepare(background, kind);
    Surface surface(side);
    surface.bits = background.bits;
    long redraws = 0;
    CPaintTool tool;
    tool.Init(nullptr, &redraws, &CountRedraw, nullptr);
    tool.AttachSurface(surface.Header(), surface.Bits());
    tool.SetPaintMode(state.range(0) != 0 ? CPaintTool::kTexture : CPaintTool::kPicture);
    tool.SetTransparency(opacity);
    tool.SetTolerance(tolerance);
    tool.SetColor(kPaint);
    const int sx = kind == FillCase::Maze ? 0 : side / 2, sy = kind == FillCase::Maze ? 0 : side / 2;

    tool.FloodFill(4 * sx, 4 * sy);
    double n = 0;
    for (size_t i = 0; i < surface.bits.size(); ++i)
        n += surface.bits[i] != background.bits[i];

    double spent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        surface.bits = background.bits;
        state.ResumeTiming();
        const double start = CpuNs();
        tool.FloodFill(4 * sx, 4 * sy);
        spent += CpuNs() - start;
        benchmark::DoNotOptimize(surface.bits.data());
    }

    Surface out(side);
    const uint16_t seed = background.At(sx, sy);
    const double base = TimeOf([&] {
        FillBaseline(out, background, seed, tolerance, opacity);
        benchmark::DoNotOptimize(out.bits.data());
    });
    state.counters["N"] = n;
    Report(state, spent, n, base);
}

void BM_FillOpen(benchmark::State& state)
{
    Fill(state, FillCase::Open, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), 0);
}
void BM_FillMaze(benchmark::State& state) { Fill(state, FillCase::Maze, kSize, 255, 0); }
void BM_FillNoisy(benchmark::State& state) { Fill(state, FillCase::Noisy, kSize, 255, 32); }

} // namespace

// Argument 0 is the mode: 0 picture, 1 texture.
BENCHMARK(BM_Pen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stylus)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Brush)->ArgsProduct({{0, 1}, {255, 128}, {0, 128}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillOpen)->ArgsProduct({{0, 1}, {256, 1024}, {255, 128}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillMaze)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillNoisy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
