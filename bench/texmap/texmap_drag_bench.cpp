// One painted drag step of the texture mapper against one render of the same two-face scene
// with its meshes kept, at 800 x 600 and 1600 x 900, and the arithmetic of a step alone.
//
// A painted step: the pointer's conversion to texture coordinates, the step on the mapping,
// the copies into the two private faces, and the render with the private scene's meshes
// dropped (the view converts its two faces afresh on every paint). The hint 5 of a step goes to
// a document with no other view, which costs a call; it is left out here.

#include "model/FaceActions.h"
#include "model/FacesetNode.h"
#include "platform/base/ProgramDir.h"
#include "texmap/DefaultMapping.h"
#include "texmap/TxmOperations.h"
#include "renderhost/RenderContext.h"
#include "renderhost/RenderKitList.h"

#include <benchmark/benchmark.h>

#include <cmath>

#include <memory>
#include <unistd.h>

namespace {

constexpr uint8_t kPattern[8] = {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22};

// The private scene: a backdrop far beyond the face, faded by the pattern, and the face.
struct CScene {
    CFacesetNode faces;
    CFace* backdrop = nullptr;
    CFace* copy = nullptr;
    CFrame camera{{0, 0, 0}, kUnitX, kUnitY, kUnitZ};

    explicit CScene(double distance)
    {
        camera.O.z = distance;
        auto make = [](double half, double z) {
            auto face = std::make_unique<CFace>();
            face->m_outer.m_vertices = {{-half * 1.33, -half, z}, {half * 1.33, -half, z}, {half * 1.33, half, z},
                                        {-half * 1.33, half, z}};
            face->m_appearance.color = {180, 120, 60};
            return face;
        };
        backdrop = faces.AddFace(make(10, -0.05));
        copy = faces.AddFace(make(2, 0));
        SetFaceMask(*backdrop, CFaceMask{kPattern[0], kPattern[1], kPattern[2], kPattern[3], kPattern[4], kPattern[5],
                                         kPattern[6], kPattern[7]});
        const CFrame frame = FirstEdgeFrame(copy->m_outer);
        SetFaceMapping(*backdrop, BuildDefaultMapping(*backdrop, frame, 1, 1));
        SetFaceMapping(*copy, BuildDefaultMapping(*copy, frame, 1, 1));
    }
};

CRenderKitList& Kits()
{
    static bool ready = [] {
        char path[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        std::string folder(path, n > 0 ? size_t(n) : 0);
        folder.erase(folder.find_last_of('/') + 1);
        SetProgramDir(folder);
        GetRenderKitList().ScanRenderKits(folder);
        return GetRenderKitList().SelectRenderKit(0);
    }();
    (void)ready;
    return GetRenderKitList();
}

std::unique_ptr<CRenderContext> MakeContext(int w, int h)
{
    Kits();
    std::unique_ptr<CRenderContext> context(CreateRenderContext(w, h, 0.75f, 0xFFFFFF));
    if (context)
        context->SetSize(w, h);
    return context;
}

void RenderKept(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    auto context = MakeContext(w, h);
    if (!context) {
        state.SkipWithError("no render kit");
        return;
    }
    CScene scene(4.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(context->RenderScene(nullptr, scene.faces, scene.camera, 32));
    scene.faces.SetRenderData(nullptr, nullptr);
}

void PaintedDragStep(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    auto context = MakeContext(w, h);
    if (!context) {
        state.SkipWithError("no render kit");
        return;
    }
    CScene scene(4.0);
    TextureMapping mapping = *scene.copy->m_pMapping;
    float u0 = 0, v0 = 0;
    context->ScreenToFaceUv(*scene.backdrop, kIdentityFrame, {w / 2, h / 2}, scene.camera, 0.75f, u0, v0);
    const CUv start{u0, v0};
    int x = w / 2;
    for (auto _ : state) {
        x = x < w / 2 + 50 ? x + 1 : w / 2;
        float u = 0, v = 0;
        context->ScreenToFaceUv(*scene.backdrop, kIdentityFrame, {x, h / 2}, scene.camera, 0.75f, u, v);
        DragTranslate(mapping, start, {u, v}, TRUE, TRUE);
        for (CFace* face : {scene.backdrop, scene.copy})
            for (int i = 0; i < 3; ++i) {
                face->m_pMapping->points[i].u = mapping.points[i].u;
                face->m_pMapping->points[i].v = mapping.points[i].v;
            }
        scene.faces.SetRenderData(nullptr, nullptr);
        benchmark::DoNotOptimize(context->RenderScene(nullptr, scene.faces, scene.camera, 32));
    }
    scene.faces.SetRenderData(nullptr, nullptr);
}

void StepArithmetic(benchmark::State& state)
{
    TextureMapping mapping;
    mapping.points[0] = {0, 0, 0, 0.1f, 0.2f};
    mapping.points[1] = {4, 0, 0, 0.9f, 0.3f};
    mapping.points[2] = {4, 3, 0, 0.8f, 1.1f};
    double t = 0;
    for (auto _ : state) {
        t += 0.001;
        DragAcrossPinLine(mapping, {0.5, 0.7}, {0.5 + 0.1 * std::sin(t), 0.8}, {0.2, 0.3}, {0.8, 0.4}, TRUE, TRUE);
        benchmark::DoNotOptimize(mapping);
    }
}

BENCHMARK(RenderKept)->Args({800, 600})->Args({1600, 900})->Unit(benchmark::kMillisecond);
BENCHMARK(PaintedDragStep)->Args({800, 600})->Args({1600, 900})->Unit(benchmark::kMillisecond);
BENCHMARK(StepArithmetic);

} // namespace
