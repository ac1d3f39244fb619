// The scene tree's cost per item (Qt on the offscreen platform): hint 1 on an unchanged tree,
// hint 1 after one object was renamed, and hint 0's full rebuild, at 1 000 and 10 000 objects
// (the per-item cost at 10 000 should stay within 1.5 x that at 1 000). Beside them one Full
// Screen frame of the sample town (320 x 240 at 8 bits, the copy and the bar) and one 800 x 600
// frame of the same view at 32 bits (the Full Screen frame should take at most half).
//
// Run pinned to one core: taskset -c 2 build/bench/bin/scene_tree_bench
#include "bench/RenderBenchCommon.h"
#include "bench/view3d/SampleTown.h"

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

CRenderKit* OurKit()
{
    static CRenderKit* kit = [] {
        auto* k = new CRenderKit;
        k->AttachKitObject(static_cast<CPluginKit*>(getDllFeature(kFeatureKit)));
        k->AddRef();
        return k;
    }();
    return kit;
}

// One frame of the town's street view at the given size and depth; at 8 bits also the Full
// Screen copy and bar.
void BM_TownFrame(benchmark::State& state, int width, int height, int depth)
{
    auto town = sampletown::BuildTown();
    CSceneRenderer renderer;
    renderer.UpdateRenderMeshes(town.get(), *OurKit());
    std::unique_ptr<CRenderContext> context(OurKit()->CreateContext());
    const float light[3] = {0.2f, 0.8f, 0.6f};
    context->SetFieldOfView(float(kFieldOfView));
    context->SetFrontClip(0.4f);
    context->SetBackgroundColor(0);
    context->SetLight(light, true);
    context->SetSize(width, height);
    renderer.SetContext(context.get());
    std::vector<uint8_t> frame(320 * 240);
    CPaletteTable palette{};
    const std::array<uint32_t, 8> colors = CFullScreenWnd::MakeFrameRateBarColors(palette);
    // The camera walks down the street and back to its start every kPathFrames frames, so both
    // sizes render the same views however many frames each one times.
    constexpr int kPathFrames = 200;
    const CFrame start = sampletown::StreetCamera();
    int step = 0;
    for (auto _ : state) {
        CFrame camera = start;
        camera.O.z -= 0.01 * (1 + step);
        step = (step + 1) % kPathFrames;
        context->SetCamera(ToFrameF(camera));
        context->BeginFrame();
        renderer.RenderNode(*town);
        context->EndFrame(depth);
        CFrameBits bits;
        if (depth == 8 && context->GetFrameBits(bits) && CFullScreenWnd::CopyFrame(bits, frame.data()))
            CFullScreenWnd::DrawFrameRateBar(frame.data(), 50.0, colors);
        benchmark::DoNotOptimize(frame.data());
    }
    renderer.SetContext(nullptr);
}
BENCHMARK_CAPTURE(BM_TownFrame, full_screen_320x240x8, 320, 240, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TownFrame, view_800x600x32, 800, 600, 32)->Unit(benchmark::kMillisecond);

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
