// The 3D galleries' previews on the software kit: a two-state thumbnail of a scene of 2 000 and
// of 20 000 faces (the per-face time should stay within 1.5 x: loading, measuring and rendering
// are linear); one moving-preview frame of each starter scene at 96 x 96 beside one plain
// render of the same scene, size and camera (the frame's camera step costs nothing beside the
// render); and the work until the first screenful of previews is built (listing the folder and
// eight thumbnails) for a Scenes folder of 10 and of 500 copies of a starter scene (within
// 1.3 x: only the listing grows with the folder).
//
// Run: build/bench/bin/scene_preview_bench (a Release folder, see bench/CMakeLists.txt).
#include "doc/ReadSceneLocked.h"
#include "gallery/GalleryBar.h"
#include "gallery/ScenePreview.h"
#include "gallery/ScenesBar.h"
#include "libs/sceneio/SceneIo.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "platform/base/ProgramDir.h"
#include "renderhost/RenderContext.h"
#include "renderhost/RenderKitList.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path g_folder;
fs::path g_starter;

// A rippled grid of about n quads facing up, as one face set.
fs::path GridScene(int n)
{
    const fs::path path = g_folder / ("grid" + std::to_string(n) + ".wrl");
    if (fs::exists(path))
        return path;
    auto root = std::make_unique<CRootNode>();
    auto faceset = std::make_unique<CFacesetNode>();
    int side = 1;
    while (side * side < n)
        ++side;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side && i * side + j < n; ++j) {
            auto height = [](int a, int b) { return 0.3 * ((a * 7 + b * 3) % 5); };
            const CVector3 corners[4] = {{double(i), height(i, j), double(j)},
                                         {double(i), height(i, j + 1), double(j + 1)},
                                         {double(i + 1), height(i + 1, j + 1), double(j + 1)},
                                         {double(i + 1), height(i + 1, j), double(j)}};
            auto* face = new CFace();
            face->m_outer.SetVertices(4, corners, false);
            face->m_appearance.color = {static_cast<uint8_t>(i * 13), 128, static_cast<uint8_t>(j * 7)};
            faceset->GetFaces().AddTail(face);
        }
    AppendChildUnrecorded(*root, std::move(faceset));
    if (SIOWriteScene(root.get(), path.c_str(), 0) != 0)
        std::abort();
    return path;
}

void Thumbnail(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const QString path = QString::fromStdString(GridScene(n).string());
    CScenesBar bar;
    for (auto _ : state) {
        auto* data = static_cast<SceneItemData*>(bar.AllocItemData());
        BOOL write = TRUE;
        benchmark::DoNotOptimize(bar.MakeThumbnail(path, 96, 96, data, QImage(), &write));
        bar.FreeItemData(data);
    }
    state.counters["per_face"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const char* const kScenes[] = {"Courtyard.wrl", "Gallery.wrl", "House.wrl", "Room.wrl"};

// One moving-preview frame (the scene's camera step and its render) or, with range 1 set, one
// plain render from the same camera.
void PreviewFrame(benchmark::State& state)
{
    const fs::path file = g_starter / "Scenes" / kScenes[state.range(0)];
    auto root = std::make_unique<CGroupNode>();
    if (ReadSceneLocked(root.get(), file.c_str(), nullptr) < 0) {
        state.SkipWithError("the starter scene does not read");
        return;
    }
    CScenePreview preview(root.release());
    SetupSceneCamera(preview);
    if (!preview.PrepareContext(96, 96, 0xFFFFFF)) {
        state.SkipWithError("no render kit");
        return;
    }
    QImage image(96, 96, QImage::Format_RGB32);
    {
        // Both variants time a settled scene: the textures its first render asks for are
        // waited for (loading them would otherwise fall into whichever variant runs first).
        QPainter painter(&image);
        for (int i = 0; i < 500 && !preview.Render(&painter, *preview.Root); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool plain = state.range(1) != 0;
    // The plain renders go through the same cameras as the frames, taken beforehand, so that
    // both see the same views of the scene.
    std::vector<CFrame> cameras;
    {
        CScenePreview steps(nullptr);
        steps.Camera = preview.Camera;
        steps.Center = preview.Center;
        steps.Extent = preview.Extent;
        steps.Height = preview.Height;
        // The scene's own view angle, when it has one, decides where the motion turns round.
        steps.FieldOfView = preview.FieldOfView;
        const bool zoomOut = PreviewMotion().bZoomOut;
        for (int i = 0; i < 4096; ++i) {
            StepSceneFrame(steps);
            cameras.push_back(steps.Camera);
        }
        PreviewMotion().bZoomOut = zoomOut;
    }
    size_t next = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        if (plain)
            preview.Camera = cameras[next];
        else
            StepSceneFrame(preview);
        next = (next + 1) % cameras.size();
        if (next == 0 && !plain) {
            // Both start the sequence again from the scene's camera.
            SetupSceneCamera(preview);
        }
        benchmark::DoNotOptimize(preview.Render(&painter, *preview.Root));
    }
    state.SetLabel(std::string(kScenes[state.range(0)]) + (plain ? " render" : " frame"));
}

// Listing a folder of n copies and building the first screenful (eight previews).
void FirstScreenful(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const fs::path folder = g_folder / ("copies" + std::to_string(n));
    if (!fs::exists(folder)) {
        fs::create_directories(folder);
        for (int i = 0; i < n; ++i)
            fs::copy_file(g_starter / "Scenes/House.wrl", folder / ("House" + std::to_string(1000 + i) + ".wrl"));
    }
    CScenesBar bar;
    for (auto _ : state) {
        QStringList files;
        CGalleryBar::ListGalleryFolder(QString::fromStdString(folder.string()) + QLatin1Char('/'), &files, nullptr);
        for (int i = 0; i < 8 && i < files.size(); ++i) {
            auto* data = static_cast<SceneItemData*>(bar.AllocItemData());
            BOOL write = TRUE;
            benchmark::DoNotOptimize(bar.MakeThumbnail(QString::fromStdString(folder.string()) + QLatin1Char('/') + files[i],
                                                       96, 96, data, QImage(), &write));
            bar.FreeItemData(data);
        }
    }
}

} // namespace

BENCHMARK(Thumbnail)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
// Both variants go once through the same 4096 cameras, so that they see the same views.
// Each scene's frame and plain render run one after the other, so that the pair is timed under
// the same conditions.
BENCHMARK(PreviewFrame)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int scene = 0; scene < 4; ++scene)
            b->Args({scene, 0})->Args({scene, 1});
    })
    ->Iterations(4096)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstScreenful)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The program's own folder holds the software kit and the starter content.
    const std::string program = QCoreApplication::applicationDirPath().toStdString();
    g_starter = fs::path(program) / "data";
    CRenderKitList& kits = GetRenderKitList();
    if (!kits.ScanRenderKits(program) || !kits.SelectRenderKit(0))
        return 1;
    QTemporaryDir scratch;
    g_folder = fs::path(scratch.path().toStdString());
    SetProgramDir(scratch.path().toStdString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
