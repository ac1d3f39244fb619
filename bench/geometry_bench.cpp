// The value types must cost nothing: each library operation runs beside the same arithmetic
// written out by hand over the same data, so the two timings can be compared directly.
#include <benchmark/benchmark.h>

#include <vector>

#include "model/Geometry.h"

namespace {

// Length of every input and output array here, and the factor in the item counts, so the reported
// rates are per point or per frame.
constexpr int kCount = 1000000;

// The values depend on the index alone, so the library run and its hand-written twin get the same
// input: index 1000 gives (1.0, -188.5, -20.75), from 1000 % 977 = 23 and 1000 % 131 = 83.
std::vector<CVector3> MakePoints()
{
    std::vector<CVector3> points(kCount);
    for (int i = 0; i < kCount; ++i)
        points[i] = {i * 0.001, (i % 977) * 0.5 - 200.0, (i % 131) * -0.25};
    return points;
}

std::vector<CFrame> MakeFrames()
{
    std::vector<CFrame> frames(kCount);
    for (int i = 0; i < kCount; ++i) {
        // t repeats every 1000 frames while the origin's x keeps growing: index 1500 gives t =
        // 0.5, origin (15, 0.5, -0.5) and Z axis (0, -0.1, 1.5).
        const double t = (i % 1000) * 0.001;
        frames[i] = {{i * 0.01, t, -t}, {1.0, t, 0.0}, {-t, 1.0, 0.1}, {0.0, -0.1, 1.0 + t}};
    }
    return frames;
}

// A scaled, sheared frame kept out of the compiler's sight, so nothing is folded.
CFrame OuterFrame()
{
    CFrame f{{1.5, -2.0, 0.25}, {2.0, 0.3, -0.1}, {0.4, 0.5, 0.2}, {-0.3, 0.1, 3.0}};
    benchmark::DoNotOptimize(f);
    return f;
}

void BM_TransformPoint(benchmark::State& state)
{
    const std::vector<CVector3> points = MakePoints();
    // Allocated before the loop, so that no allocation is timed.
    std::vector<CVector3> out(kCount);
    const CFrame f = OuterFrame();
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i)
            out[i] = TransformPoint(points[i], f);
        // Letting the pointer escape and then clobbering memory makes the stores count as
        // observed; without the pair the compiler could drop the whole loop.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_TransformPointInline(benchmark::State& state)
{
    const std::vector<CVector3> points = MakePoints();
    std::vector<CVector3> out(kCount);
    const CFrame f = OuterFrame();
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            const double x = points[i].x, y = points[i].y, z = points[i].z;
            // The origin plus the axes weighted by the coordinates: with the outer frame, (1, 0,
            // 0) goes to (3.5, -1.7, 0.15).
            out[i].x = f.O.x + f.X.x * x + f.Y.x * y + f.Z.x * z;
            out[i].y = f.O.y + f.X.y * x + f.Y.y * y + f.Z.y * z;
            out[i].z = f.O.z + f.X.z * x + f.Y.z * y + f.Z.z * z;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ComposeFrames(benchmark::State& state)
{
    const std::vector<CFrame> frames = MakeFrames();
    std::vector<CFrame> out(kCount);
    const CFrame outer = OuterFrame();
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i)
            ComposeFrames(out[i], frames[i], outer);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ComposeFramesInline(benchmark::State& state)
{
    const std::vector<CFrame> frames = MakeFrames();
    std::vector<CFrame> out(kCount);
    const CFrame g = OuterFrame();
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            const CFrame& f = frames[i];
            // The result is built in place, so it must not be the same object as f: r.O.x is
            // stored before f.O.x is read again for r.O.y.
            CFrame& r = out[i];
            // The origin is a point, so g.O is added. Frame 0 has its origin at zero and so ends
            // up at g.O, (1.5, -2.0, 0.25).
            r.O.x = g.O.x + g.X.x * f.O.x + g.Y.x * f.O.y + g.Z.x * f.O.z;
            r.O.y = g.O.y + g.X.y * f.O.x + g.Y.y * f.O.y + g.Z.y * f.O.z;
            r.O.z = g.O.z + g.X.z * f.O.x + g.Y.z * f.O.y + g.Z.z * f.O.z;
            // The axes are directions and leave g.O out. For frame 0, Y is (0, 1, 0.1), which
            // gives r.Y.x = 0.4 - 0.3 * 0.1 = 0.37.
            r.X.x = g.X.x * f.X.x + g.Y.x * f.X.y + g.Z.x * f.X.z;
            r.X.y = g.X.y * f.X.x + g.Y.y * f.X.y + g.Z.y * f.X.z;
            r.X.z = g.X.z * f.X.x + g.Y.z * f.X.y + g.Z.z * f.X.z;
            r.Y.x = g.X.x * f.Y.x + g.Y.x * f.Y.y + g.Z.x * f.Y.z;
            r.Y.y = g.X.y * f.Y.x + g.Y.y * f.Y.y + g.Z.y * f.Y.z;
            r.Y.z = g.X.z * f.Y.x + g.Y.z * f.Y.y + g.Z.z * f.Y.z;
            r.Z.x = g.X.x * f.Z.x + g.Y.x * f.Z.y + g.Z.x * f.Z.z;
            r.Z.y = g.X.y * f.Z.x + g.Y.y * f.Z.y + g.Z.y * f.Z.z;
            r.Z.z = g.X.z * f.Z.x + g.Y.z * f.Z.y + g.Z.z * f.Z.z;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

} // namespace

BENCHMARK(BM_TransformPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformPointInline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeFramesInline)->Unit(benchmark::kMillisecond);
