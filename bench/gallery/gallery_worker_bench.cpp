// The flat-image galleries' own work: grouping a movies folder's names into movies (per name
// the time should stay flat from 1 200 to 120 000 names: the grouping is linear, not pairwise),
// listing a folder for the scan (per entry flat from 1 000 to 10 000 files), and one thumbnail
// of a starter-sized texture (128 x 128 into 48 x 48) and of a large picture (1024 x 768 into
// 64 x 64), read and stretched as the worker does. A 64 x 64 thumbnail of a 1024 x 768 JPEG
// stands beside the image library's read of the same file alone (TxReadImage at 24 bits): the
// thumbnail should take at most 1.2 x the read. And the first screenful of a folder of 100 and
// of 10 000 pictures, timed alone and through a real picture bar and its worker. The counters
// report the time per name or entry.
//
// Run: build/bench/bin/gallery_worker_bench (a Release folder, see bench/CMakeLists.txt).
#include "gallery/GalleryBar.h"
#include "gallery/GalleryBox.h"
#include "gallery/GallerySettings.h"
#include "gallery/PictureBar.h"
#include "libs/pixbank/Pixbank.h"
#include "model/Dib.h"
#include "platform/base/ProgramDir.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Movies of 12 frames each, their frames listed in byte order as the scan lists them.
QString MovieNames(int nNames)
{
    QString names;
    for (int movie = 0; movie < nNames / 12; ++movie)
        for (int frame = 1; frame <= 12; ++frame)
            names += QStringLiteral("Clip%1_%2.bmp\n").arg(movie, 6, 10, QLatin1Char('0')).arg(frame, 2, 10, QLatin1Char('0'));
    return names;
}

void GroupMovies(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const QString names = MovieNames(n);
    for (auto _ : state) {
        QString grouped = names;
        GroupMovieFrames(grouped);
        benchmark::DoNotOptimize(grouped);
    }
    state.counters["per_name"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate
                                                                                 | benchmark::Counter::kInvert);
}

const QTemporaryDir& FolderOf(int n)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& folder = folders[n];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < n; ++i)
            std::ofstream(fs::path(folder->path().toStdString()) / ("Item" + std::to_string((i * 7919) % n) + ".bmp"))
                << "BM";
    }
    return *folder;
}

void ListFolder(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const QString folder = FolderOf(n).path();
    for (auto _ : state) {
        QStringList files;
        CGalleryBar::ListGalleryFolder(folder, &files, nullptr);
        benchmark::DoNotOptimize(files);
    }
    state.counters["per_entry"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate
                                                                                  | benchmark::Counter::kInvert);
}

QString PictureOf(int width, int height)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/p%1x%2.bmp").arg(width).arg(height);
    if (!QFile::exists(path)) {
        CDib dib;
        dib.Create(24, width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = dib.GetBits() + dib.GetRowLength() * static_cast<size_t>(y) + 3 * static_cast<size_t>(x);
                p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(x ^ y);
            }
        dib.SaveBmp(path.toStdString());
    }
    return path;
}

void Thumbnail(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const QSize box(static_cast<int>(state.range(2)), static_cast<int>(state.range(2)));
    const QString path = PictureOf(width, height);
    for (auto _ : state) {
        PictureItemData data;
        QImage image = ReadStretchedImage(path, box, true, &data);
        benchmark::DoNotOptimize(image);
    }
}

QString JpegOf(int width, int height)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/p%1x%2.jpg").arg(width).arg(height);
    if (!QFile::exists(path)) {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
        image.save(path, "JPG", 90);
    }
    return path;
}

void JpegThumbnail(benchmark::State& state)
{
    const QString path = JpegOf(1024, 768);
    for (auto _ : state) {
        PictureItemData data;
        QImage image = ReadStretchedImage(path, QSize(64, 64), true, &data);
        benchmark::DoNotOptimize(image);
    }
}

void JpegReadAlone(benchmark::State& state)
{
    const std::string path = JpegOf(1024, 768).toStdString();
    for (auto _ : state) {
        TxImage* image = TxReadImage(path, 24);
        benchmark::DoNotOptimize(image);
        TxDeleteImage(image);
    }
}

// Listing a folder of n pictures and building the first screenful of previews (the twelve
// entries a list shows first): only drawn entries are built, so 10 000 pictures should take at
// most 2 x the time of 100.
void FirstScreenful(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& folder = folders[n];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        const std::string source = PictureOf(16, 16).toStdString();
        for (int i = 0; i < n; ++i)
            fs::copy_file(source, fs::path(folder->path().toStdString()) / ("Pic" + std::to_string(100000 + i) + ".bmp"));
    }
    const QString path = folder->path() + QLatin1Char('/');
    for (auto _ : state) {
        QStringList files;
        CGalleryBar::ListGalleryFolder(path, &files, nullptr);
        for (int i = 0; i < 12 && i < files.size(); ++i) {
            PictureItemData data;
            benchmark::DoNotOptimize(ReadStretchedImage(path + files[i], QSize(48, 48), true, &data));
        }
    }
}

// The same first screenful built by the program itself: a real picture gallery bar with its
// worker thread on a folder of n pictures of the given width (links to one file, so that the
// large ones take no room), from the bar's creation until every drawn entry shows its preview
// (wall time: what the person waits). The counters tell how many previews were built by then
// (only the drawn entries should be) and how many entries the list holds.
void FirstScreenfulWorker(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int side = static_cast<int>(state.range(1));
    static std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>> folders;
    auto& folder = folders[{n, side}];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        const std::string source = PictureOf(side, side * 3 / 4).toStdString();
        for (int i = 0; i < n; ++i)
            fs::create_hard_link(source, fs::path(folder->path().toStdString()) / ("Pic" + std::to_string(100000 + i) + ".bmp"));
    }
    SetDefaultGallerySettings(g_GallerySettings);
    g_GallerySettings[kGalleryPictures].Path = folder->path();
    size_t built = 0;
    int listed = 0;
    for (auto _ : state) {
        auto bar = std::make_unique<CPictureBar>();
        bar->Create(nullptr, WS_CHILD | WS_VISIBLE, 39004);
        bar->resize(400, 300);
        bar->show();
        QApplication::processEvents();
        CGalleryBox* list = bar->m_pList;
        if (list == nullptr) {
            state.SkipWithError("the bar made no list");
            break;
        }
        list->repaint();
        auto visibleBuilt = [&] {
            std::lock_guard lock(bar->m_lock);
            const QRect client = list->ClientArea();
            for (int i = 0; i < list->GetCount(); ++i) {
                const QRect rect = list->GetItemRect(i);
                // Column by column: past the right edge no later entry is drawn.
                if (rect.left() > client.right())
                    break;
                if (!rect.intersects(client))
                    continue;
                const CGalleryItem* item = list->GetItem(i);
                if (item == nullptr || item->hPreview.isNull())
                    return false;
            }
            return list->GetCount() > 0;
        };
        // The window thread waits for the worker's messages as the program's own loop does
        // (a busy loop would keep taking the lock the worker needs to hand a preview over).
        QTimer tick;
        tick.start(2);
        while (!visibleBuilt())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        {
            std::lock_guard lock(bar->m_lock);
            built = static_cast<size_t>(std::count_if(bar->m_items.begin(), bar->m_items.end(),
                                                      [](const auto& item) { return !item->hPreview.isNull(); }));
        }
        listed = list->GetCount();
        bar->StopWorker();
        bar.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["built"] = static_cast<double>(built);
    state.counters["listed"] = listed;
}

} // namespace

BENCHMARK(FirstScreenfulWorker)
    ->Args({100, 16})
    ->Args({10000, 16})
    ->Args({100, 640})
    ->Args({10000, 640})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FirstScreenful)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegThumbnail)->Unit(benchmark::kMicrosecond);
BENCHMARK(JpegReadAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(GroupMovies)->Arg(1200)->Arg(12000)->Arg(120000)->Unit(benchmark::kMillisecond);
BENCHMARK(ListFolder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(Thumbnail)->Args({128, 128, 48})->Args({1024, 768, 64})->Unit(benchmark::kMicrosecond);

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
