// Reading other programs' VRML 97 worlds: our reader on generated worlds, side by side with
// Coin3D's reader (SoDB::readAllVRML) on the same bytes when Coin is installed (libcoin-dev,
// optional: VIREON_HAVE_COIN).
//
// A: IndexedFaceSets with 1 M points and about 1 M quads in all, a Color per face and
//    texture coordinates through texCoordIndex (over 50 MB of text), plain and gzip. Its
//    appearances name no texture file: a missing file would have Coin's side try to load it
//    once per shape while ours reads through a cache that loads nothing.
// B: Transforms each holding a Box shape with one DEF'd Appearance, at 2 000 and 20 000.
//
// Both sides read the same bytes from memory and are timed reading only: neither the copy of
// the input ours is given (made to count it in the heap) nor either graph's teardown is timed.
//
// Counters: MB/s and shapes/s; for ours also the peak live heap during the read (the input
// buffer included) against the heap the finished graph holds, from a counting allocator. Faces,
// holes and mappings come from the model's block pool, whose slabs bypass that allocator: the
// bytes of the blocks it has handed out are counted instead.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "fuzz/FuzzTextureCache.h"
#include "libs/sceneio/Gzip.h"
#include "libs/sceneio/SceneIoMemory.h"
#include "model/BlockPool.h"
#include "model/GroupNode.h"

#ifdef VIREON_HAVE_COIN
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/VRMLnodes/SoVRMLGroup.h>
#endif

// ---- the counting allocator ----

namespace {
std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};

// The live heap: the counted allocations and the pool's blocks in use.
size_t Live()
{
    return g_live.load() + PoolBytesInUse();
}

void Count(void* p)
{
    if (!p)
        return;
    const size_t now = (g_live += malloc_usable_size(p)) + PoolBytesInUse();
    size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}
void Uncount(void* p)
{
    if (p)
        g_live -= malloc_usable_size(p);
}
} // namespace

void* operator new(size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    Count(p);
    return p;
}
void* operator new[](size_t n)
{
    return operator new(n);
}
void operator delete(void* p) noexcept
{
    Uncount(p);
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    operator delete(p);
}
void operator delete(void* p, size_t) noexcept
{
    operator delete(p);
}
void operator delete[](void* p, size_t) noexcept
{
    operator delete(p);
}

namespace {

// ---- the worlds ----

// Flat grids of 100 x 100 points, 99 x 99 quads each; 100 of them make 1 M points.
std::string WorldA()
{
    constexpr int kShapes = 100, kSide = 100;
    std::string text = "#VRML V2.0 utf8\n";
    text.reserve(size_t(60) << 20);
    char buf[96];
    for (int s = 0; s < kShapes; ++s) {
        text += "Transform { translation " + std::to_string(s * 110) + " 0 0 children Shape {\n";
        text += " appearance Appearance { material Material { diffuseColor 0.8 0.8 0.8 } }\n";
        text += " geometry IndexedFaceSet {\n  coord Coordinate { point [\n";
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) {
                std::snprintf(buf, sizeof buf, "   %d.25 %d.5 %d.125,\n", i, s % 7, j);
                text += buf;
            }
        text += "  ] }\n  coordIndex [\n";
        for (int j = 0; j + 1 < kSide; ++j)
            for (int i = 0; i + 1 < kSide; ++i) {
                const int a = j * kSide + i;
                std::snprintf(buf, sizeof buf, "   %d %d %d %d -1\n", a, a + kSide, a + kSide + 1, a + 1);
                text += buf;
            }
        text += "  ]\n  colorPerVertex FALSE\n  color Color { color [\n";
        for (int q = 0; q < (kSide - 1) * (kSide - 1); ++q) {
            std::snprintf(buf, sizeof buf, "   %.3f %.3f 0.5,\n", (q % 10) / 10.0, (q % 7) / 7.0);
            text += buf;
        }
        text += "  ] }\n  texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }\n  texCoordIndex [\n";
        for (int q = 0; q < (kSide - 1) * (kSide - 1); ++q)
            text += "   0 1 2 3 -1\n";
        text += "  ]\n } } }\n";
    }
    return text;
}

std::string WorldB(int shapes)
{
    std::string text = "#VRML V2.0 utf8\nDEF M Appearance { material Material { diffuseColor 0.8 0.2 0.2 } }\n";
    for (int i = 0; i < shapes; ++i)
        text += "Transform { translation " + std::to_string(i % 100) + " 0 " + std::to_string(i / 100) +
                " children Shape { appearance USE M geometry Box { } } }\n";
    return text;
}

const std::string& A()
{
    static const std::string a = WorldA();
    return a;
}

const std::string& AGzip()
{
    static const std::string packed = [] {
        std::string out;
        GzipCompress(A(), out);
        return out;
    }();
    return packed;
}

const std::string& B(int shapes)
{
    static const std::string b2 = WorldB(2000), b20 = WorldB(20000);
    return shapes == 2000 ? b2 : b20;
}

CFuzzTextureCache& Cache()
{
    static CFuzzTextureCache* cache = [] {
        auto* c = new CFuzzTextureCache;
        SetTextureCache(c);
        return c;
    }();
    return *cache;
}

void ReadOurs(benchmark::State& state, const std::string& bytes, double shapes, bool measureHeap)
{
    Cache();
    size_t peakOverInput = 0, graph = 0;
    for (auto _ : state) {
        // The input buffer is counted in the peak heap: a copy made inside the measured heap
        // span. Coin's side reads the bytes where they lie, so the copy is not timed.
        state.PauseTiming();
        const size_t before = Live();
        g_peak = before;
        auto input = std::make_unique<std::string>(bytes);
        state.ResumeTiming();
        auto group = std::make_unique<CGroupNode>();
        const int result = SIOReadSceneFromMemory(group.get(), *input, "/bench/world.wrl", nullptr);
        if (result < 0)
            state.SkipWithError("the read failed");
        input.reset();
        graph = Live() - before;
        peakOverInput = g_peak.load() - before;
        benchmark::DoNotOptimize(group.get());
        // Both sides are timed reading only, not tearing the graph down.
        state.PauseTiming();
        group.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["shapes/s"] = benchmark::Counter(shapes, benchmark::Counter::kIsIterationInvariantRate);
    if (measureHeap) {
        state.counters["peak_MB"] = double(peakOverInput) / (1 << 20);
        state.counters["graph_MB"] = double(graph) / (1 << 20);
        state.counters["peak/graph"] = graph ? double(peakOverInput) / double(graph) : 0;
    }
}

void BM_OursA(benchmark::State& state)
{
    ReadOurs(state, A(), 100, true);
}
void BM_OursAGzip(benchmark::State& state)
{
    ReadOurs(state, AGzip(), 100, true);
    state.counters["gzip_MB"] = double(AGzip().size()) / (1 << 20);
}
void BM_OursB(benchmark::State& state)
{
    ReadOurs(state, B(int(state.range(0))), double(state.range(0)), false);
}

BENCHMARK(BM_OursA)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OursAGzip)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OursB)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

#ifdef VIREON_HAVE_COIN
void ReadCoin(benchmark::State& state, const std::string& bytes, double shapes)
{
    static const bool ready = [] {
        SoDB::init();
        return true;
    }();
    (void)ready;
    for (auto _ : state) {
        SoInput in;
        in.setBuffer(bytes.data(), bytes.size());
        SoVRMLGroup* group = SoDB::readAllVRML(&in);
        if (!group) {
            state.SkipWithError("Coin could not read the world");
            break;
        }
        state.PauseTiming();
        group->ref();
        group->unref();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["shapes/s"] = benchmark::Counter(shapes, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CoinA(benchmark::State& state)
{
    ReadCoin(state, A(), 100);
}
void BM_CoinB(benchmark::State& state)
{
    ReadCoin(state, B(int(state.range(0))), double(state.range(0)));
}
BENCHMARK(BM_CoinA)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoinB)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
#else
void BM_CoinSkipped(benchmark::State& state)
{
    state.SkipWithError("Coin3D is not installed (libcoin-dev): its side of the comparison is skipped");
    for (auto _ : state) {
    }
}
BENCHMARK(BM_CoinSkipped);
#endif

} // namespace
