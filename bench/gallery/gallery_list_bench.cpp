// The gallery list: filling an empty list from a folder of N files, re-syncing N entries with
// one change, and one full paint of a list of N entries, by name and by both date orders. The
// counters report the time per entry; filling and re-syncing should stay flat from 1 000 to
// 10 000 entries, and a paint should cost only the cells in view.
//
// Run: build/bench/bin/gallery_list_bench (a Release folder, see bench/CMakeLists.txt).
#include "gallery/GalleryBar.h"
#include "gallery/GalleryBox.h"
#include "platform/base/ProgramDir.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace {

namespace fs = std::filesystem;

// A folder of n files with times a second apart in a scrambled order, and its names text.
struct CFolder {
    QTemporaryDir dir;
    QString names;
};

const CFolder& FolderOf(int n)
{
    static std::map<int, std::unique_ptr<CFolder>> folders;
    auto& folder = folders[n];
    if (!folder) {
        folder = std::make_unique<CFolder>();
        const auto base = fs::file_time_type::clock::now() - std::chrono::hours(48);
        for (int i = 0; i < n; ++i) {
            const QString name = QStringLiteral("Item%1.bmp").arg((i * 7919) % n, 5, 10, QLatin1Char('0'));
            const fs::path path = fs::path(folder->dir.path().toStdString()) / name.toStdString();
            std::ofstream(path) << "BM";
            fs::last_write_time(path, base + std::chrono::seconds(i));
            folder->names += name + QLatin1Char('\n');
        }
    }
    return *folder;
}

// A bar without a window on the folder, with its cell metrics measured.
std::unique_ptr<CGalleryBar> BarOn(const CFolder& folder, int sortBy)
{
    auto bar = std::make_unique<CGalleryBar>(kGalleryPictures);
    bar->m_strMainFolder = folder.dir.path() + QLatin1Char('/');
    bar->m_nSortBy = sortBy;
    bar->m_sizePreview = QSize(64, 64);
    bar->m_bTitles = TRUE;
    bar->CalcItemMetrics();
    return bar;
}

void Fill(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const CFolder& folder = FolderOf(n);
    auto bar = BarOn(folder, static_cast<int>(state.range(1)));
    CGalleryBox list(bar.get(), QString());
    for (auto _ : state) {
        list.ResetContent();
        bar->m_timeLastScan = {};
        list.SyncItems(folder.names, bar.get());
        benchmark::DoNotOptimize(list.GetCount());
    }
    state.counters["per_entry"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Resync(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const CFolder& folder = FolderOf(n);
    auto bar = BarOn(folder, static_cast<int>(state.range(1)));
    CGalleryBox list(bar.get(), QString());
    list.SyncItems(folder.names, bar.get());
    bar->m_timeLastScan = std::chrono::system_clock::now();
    // One file fewer, then all of them again: one change per sync.
    const qsizetype firstLine = folder.names.indexOf(QLatin1Char('\n')) + 1;
    const QString fewer = folder.names.mid(firstLine);
    bool toggle = false;
    for (auto _ : state) {
        list.SyncItems(toggle ? folder.names : fewer, bar.get());
        toggle = !toggle;
        benchmark::DoNotOptimize(list.GetCount());
    }
    state.counters["per_entry"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Paint(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const CFolder& folder = FolderOf(n);
    auto bar = BarOn(folder, 0);
    CGalleryBox list(bar.get(), QString());
    list.SyncItems(folder.names, bar.get());
    list.resize(600, 300);
    list.UpdateScrollRange();
    QImage target(list.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        list.render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
    // The cells drawn: only those in view get an item.
    state.counters["drawn"] = static_cast<double>(bar->m_items.size());
}

} // namespace

BENCHMARK(Fill)->ArgsProduct({{1000, 10000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(Resync)->ArgsProduct({{1000, 10000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(Paint)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir program;
    SetProgramDir(program.path().toStdString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
