// The scene tree's cost per item (Qt on the offscreen platform): hint 1 on an unchanged tree,
// hint 1 after one object was renamed, and hint 0's full rebuild, at 1 000 and 10 000 objects
// (the per-item cost at 10 000 should stay within 1.5 x that at 1 000). Beside them one Full
// Screen frame of the sample town (320 x 240 at 8 bits, the copy and the bar) and one 800 x 600
// frame of the same view at 32 bits (the Full Screen frame should take at most half), each on its
// own and side by side, the two sizes taking turns within each iteration.
//
// Run pinned to one core: taskset -c 2 build/bench/bin/scene_tree_bench
#include "bench/RenderBenchCommon.h"
#include "bench/ThreadCpuTime.h"
#include "bench/view3d/SampleTown.h"
#include "bench/view3d/StreetView.h"

#include "doc/KvaDoc.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "renderhost/RenderContext.h"
#include "renderhost/RenderKit.h"
#include "view3d/FullScreenWnd.h"
#include "view3d/SceneRenderer.h"
#include "view3d/SceneView.h"

#include <QtWidgets/QApplication>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace renderbench;

// A scene of n rooms, each holding a face set and a nested object.
void FillScene(CKvaDoc& doc, int n)
{
    CRootNode* root = doc.GetSceneRoot();
    for (int i = 0; i < n; ++i) {
        auto room = std::make_unique<CPositNode>();
        room->SetFrame(kIdentityFrame);
        room->SetName("Room" + std::to_string(i));
        auto nested = std::make_unique<CPositNode>();
        nested->SetFrame(kIdentityFrame);
        nested->SetName("Chair" + std::to_string(i));
        AppendChildUnrecorded(*room, std::move(nested));
        AppendChildUnrecorded(*room, std::make_unique<CFacesetNode>());
        AppendChildUnrecorded(*root, std::move(room));
    }
}

struct TreeFixture {
    explicit TreeFixture(int n)
    {
        doc.OnNewDocument();
        FillScene(doc, n);
        doc.AddView(&view);
        view.OnInitialUpdate();
        items = 0;
        for (QTreeWidgetItemIterator it(view.GetTreeCtrl()); *it != nullptr; ++it)
            ++items;
    }
    ~TreeFixture() { doc.RemoveView(&view); }

    CKvaDoc doc;
    CSceneView view;
    int items = 0;
};

void BM_TreeHint1Unchanged(benchmark::State& state)
{
    TreeFixture tree(static_cast<int>(state.range(0)));
    for (auto _ : state)
        tree.view.OnUpdate(nullptr, kHintStructure, nullptr);
    state.SetItemsProcessed(state.iterations() * tree.items);
}
BENCHMARK(BM_TreeHint1Unchanged)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TreeHint1OneRenamed(benchmark::State& state)
{
    TreeFixture tree(static_cast<int>(state.range(0)));
    CPositNode* room = nullptr;
    for (CSceneNode* child : tree.doc.GetSceneRoot()->GetChildren())
        if (room == nullptr && child->GetType() == kNodePosit)
            room = static_cast<CPositNode*>(child);
    bool flip = false;
    for (auto _ : state) {
        room->SetName(flip ? "Hall" : "Lobby");
        flip = !flip;
        tree.view.OnUpdate(nullptr, kHintStructure, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * tree.items);
}
BENCHMARK(BM_TreeHint1OneRenamed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TreeHint0Rebuild(benchmark::State& state)
{
    TreeFixture tree(static_cast<int>(state.range(0)));
    for (auto _ : state)
        tree.view.OnUpdate(nullptr, kHintNewRoot, nullptr);
    state.SetItemsProcessed(state.iterations() * tree.items);
}
BENCHMARK(BM_TreeHint0Rebuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The camera walks down the street and back to its start every kPathFrames frames, so both
// sizes render the same views however many frames each one times.
constexpr int kPathFrames = 200;

// The town's street view at one size and depth: its own renderer and context.
class CTownView {
public:
    CTownView(CSceneNode& town, int width, int height, int depth) : m_town(town), m_depth(depth)
    {
        m_renderer.UpdateRenderMeshes(&town, *streetview::OurKit());
        m_context = streetview::MakeContext(width, height, 0);
        m_renderer.SetContext(m_context.get());
        CPaletteTable palette{};
        m_colors = CFullScreenWnd::MakeFrameRateBarColors(palette);
    }
    ~CTownView() { m_renderer.SetContext(nullptr); }

    // One frame at step 0 .. kPathFrames - 1 of the walk; at 8 bits also the Full Screen copy
    // and bar.
    void Frame(int step)
    {
        CFrame camera = sampletown::StreetCamera();
        camera.O.z -= 0.01 * (1 + step);
        m_context->SetCamera(ToFrameF(camera));
        m_context->BeginFrame();
        m_renderer.RenderNode(m_town);
        m_context->EndFrame(m_depth);
        CFrameBits bits;
        if (m_depth == 8 && m_context->GetFrameBits(bits) && CFullScreenWnd::CopyFrame(bits, m_frame.data()))
            CFullScreenWnd::DrawFrameRateBar(m_frame.data(), 50.0, m_colors);
        benchmark::DoNotOptimize(m_frame.data());
    }

private:
    CSceneNode& m_town;
    int m_depth;
    CSceneRenderer m_renderer;
    std::unique_ptr<CRenderContext> m_context;
    std::vector<uint8_t> m_frame = std::vector<uint8_t>(320 * 240);
    std::array<uint32_t, 8> m_colors{};
};

// One frame of the town's street view at the given size and depth.
void BM_TownFrame(benchmark::State& state, int width, int height, int depth)
{
    auto town = sampletown::BuildTown();
    CTownView view(*town, width, height, depth);
    int step = 0;
    for (auto _ : state) {
        view.Frame(step);
        step = (step + 1) % kPathFrames;
    }
}
BENCHMARK_CAPTURE(BM_TownFrame, full_screen_320x240x8, 320, 240, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TownFrame, view_800x600x32, 800, 600, 32)->Unit(benchmark::kMillisecond);

using benchclock::CpuNs;

// The two sizes side by side: each iteration renders the same ten steps of the walk as Full
// Screen frames and then as 800 x 600 frames, timing each run of ten, so that both see the same
// load of a shared machine. Reports both times per frame, the ratio of their sums (full_ratio,
// at most 0.5 wanted) and the median of the iterations' ratios (median_ratio).
void BM_TownFramesSideBySide(benchmark::State& state)
{
    auto town = sampletown::BuildTown();
    CTownView full(*town, 320, 240, 8);
    CTownView wide(*town, 800, 600, 32);
    constexpr int kRun = 10;
    int step = 0;
    double fullNs = 0, wideNs = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double t0 = CpuNs();
        for (int i = 0; i < kRun; ++i)
            full.Frame((step + i) % kPathFrames);
        const double t1 = CpuNs();
        for (int i = 0; i < kRun; ++i)
            wide.Frame((step + i) % kPathFrames);
        const double t2 = CpuNs();
        step = (step + kRun) % kPathFrames;
        fullNs += t1 - t0;
        wideNs += t2 - t1;
        ratios.push_back((t1 - t0) / (t2 - t1));
    }
    const double frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)) * kRun;
    std::sort(ratios.begin(), ratios.end());
    state.counters["full_ms"] = fullNs / frames / 1e6;
    state.counters["wide_ms"] = wideNs / frames / 1e6;
    state.counters["full_ratio"] = wideNs > 0 ? fullNs / wideNs : 0;
    state.counters["median_ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
}
BENCHMARK(BM_TownFramesSideBySide)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
