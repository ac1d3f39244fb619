// The texture monitor's refresh with 1 000 and 10 000 entries: once with nothing changed, and
// once with one entry in ten replaced by a new name (the refreshes alternate between two sets,
// so each one deletes and inserts a tenth of the rows). Refresh is what the monitor's timer
// runs: the program's texture loader read, then the list brought up to date. RefreshRows is the
// second half alone, from entries made beforehand. The counter reports the time per entry,
// which should stay within 1.5 times from 1 000 to 10 000.
//
// The loader's thread is stopped before anything is measured: every taking of the loader's list
// (an acquire, a release, the monitor's read) wakes it for a pass over all entries, which would
// otherwise run beside the timed refresh on the same core and time the loader's work as the
// monitor's. The loader keeps its entries without the thread, so the read is the program's.
//
// Run: build/bench/bin/texture_monitor_bench (a Release folder, see bench/CMakeLists.txt).
#include "app/TextureMonitor.h"
#include "model/TextureLoader.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<CTextureEntryInfo> Entries(int n, bool replaced)
{
    std::vector<CTextureEntryInfo> entries(static_cast<size_t>(n));
    char text[96];
    for (int i = 0; i < n; ++i) {
        CTextureEntryInfo& entry = entries[static_cast<size_t>(i)];
        const bool renamed = replaced && i % 10 == 5;
        std::snprintf(text, sizeof text, renamed ? "maps/new%05d.bmp" : "maps/brick%05d.bmp", i);
        entry.name = text;
        std::snprintf(text, sizeof text, "/home/ann/worlds/%s", entry.name.c_str());
        entry.resolvedPath = text;
        std::snprintf(text, sizeof text, "/home/ann/worlds/street%d.wrl", i % 7);
        entry.basePath = text;
        entry.refCount = 1 + i % 3;
        entry.state = static_cast<TextureState>(i % 4);
        entry.deviceTexture = i % 4 == 2 ? 0x7f0000100000u + static_cast<uintptr_t>(i) * 64 : 0;
        entry.handle = static_cast<uintptr_t>(i + 1);
    }
    return entries;
}

void RefreshRows(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool replacing = state.range(1) != 0;
    const std::vector<CTextureEntryInfo> first = Entries(n, false);
    const std::vector<CTextureEntryInfo> second = Entries(n, replacing);
    CTextureMonitor* monitor = CTextureMonitor::Open(nullptr);
    monitor->RefreshRows(first);
    QApplication::processEvents();
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        monitor->RefreshRows(odd ? second : first);
    }
    if (monitor->GetList()->topLevelItemCount() != n)
        state.SkipWithError("the list lost rows");
    state.counters["per_entry"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    delete monitor;
}

CTextureLoader* g_pLoader = nullptr;

std::string Name(int i, bool renamed)
{
    char text[64];
    std::snprintf(text, sizeof text, renamed ? "maps/new%05d.bmp" : "maps/brick%05d.bmp", i);
    return text;
}

void Refresh(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool replacing = state.range(1) != 0;
    std::vector<TextureHandle> handles(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        char base[64];
        std::snprintf(base, sizeof base, "/home/ann/worlds/street%d.wrl", i % 7);
        handles[static_cast<size_t>(i)] = g_pLoader->Acquire(Name(i, false), std::string_view(base));
    }
    CTextureMonitor* monitor = CTextureMonitor::Open(nullptr);
    QApplication::processEvents();
    bool renamed = false;
    for (auto _ : state) {
        if (replacing) {
            state.PauseTiming();
            renamed = !renamed;
            for (int i = 5; i < n; i += 10) {
                g_pLoader->Release(handles[static_cast<size_t>(i)]);
                handles[static_cast<size_t>(i)] = g_pLoader->Acquire(Name(i, renamed), std::nullopt);
            }
            state.ResumeTiming();
        }
        monitor->Refresh();
    }
    if (monitor->GetList()->topLevelItemCount() != n)
        state.SkipWithError("the list lost rows");
    state.counters["per_entry"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    delete monitor;
    for (TextureHandle handle : handles)
        g_pLoader->Release(handle);
}

} // namespace

BENCHMARK(RefreshRows)->ArgsProduct({{1000, 10000}, {0, 1}})->ArgNames({"entries", "replaced"})->Unit(benchmark::kMicrosecond);
BENCHMARK(Refresh)->ArgsProduct({{1000, 10000}, {0, 1}})->ArgNames({"entries", "replaced"})->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    CTextureLoader loader;
    InstallTextureLoader(loader);
    if (!loader.StopThread()) {
        std::fprintf(stderr, "the texture loader's thread did not stop\n");
        return 1;
    }
    g_pLoader = &loader;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
