// Renderers on several threads at once.
#include "tests/libs/render/PluginScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <thread>

namespace {

// Renders one lit terrain on several threads and demands frames byte-identical to references
// rendered beforehand on the test's own thread. The first test gives six workers whole RenderScene
// calls over a const scene; the second drives two plugin renderers by hand over one CPluginMesh.
// Each worker writes to its own frame slot, and the threads are joined before the locals they
// refer to go out of scope.
CTestScene Terrain()
{
    CTestScene scene;
    const int n = 12;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            scene.AddVertex(i - n / 2.0, 0.4 * std::sin(i * 0.9) * std::cos(j * 0.7), -(j + 1.0));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // A row holds n + 1 = 13 vertices, so i = 2, j = 1 starts at 15 and the face is 15,
            // 28, 29, 16.
            int32_t a = j * (n + 1) + i;
            std::array<uint8_t, 3> rgb{uint8_t(20 * i), uint8_t(20 * j), uint8_t(100 + i + j)};
            scene.AddIndexedFace({a, a + n + 1, a + n + 2, a + 1}, rgb);
        }
    return scene;
}

CTestView TerrainView()
{
    CTestView view;
    view.width = 120;
    view.height = 90;
    view.light = true;
    view.lightDirection = {0.2f, 0.8f, 0.6f};
    view.modelView = LookAt({0.3, 3.0, 1.5}, {0, 0, -6});
    return view;
}

} // namespace

TEST(ThreadTest, RenderersOnManyThreadsEachGiveTheSingleThreadedFrame)
{
    const CTestScene scene = Terrain();
    const CTestView view = TerrainView();
    const CTestFrame reference = RenderScene(scene, view);
    // Two empty frames would compare equal, so the reference must hold pixels.
    ASSERT_GT(reference.bytes.size(), 0u);
    const int threads = 6;
    // Sized before the threads start: workers write to separate elements and the vector never
    // reallocates under them.
    std::vector<CTestFrame> frames(threads);
    std::vector<std::thread> workers;
    // t is captured by value because the loop changes it while earlier workers run.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                frames[size_t(t)] = RenderScene(scene, view);
        });
    for (std::thread& worker : workers)
        worker.join();
    for (const CTestFrame& frame : frames)
        EXPECT_EQ(frame.bytes, reference.bytes);
}

TEST(ThreadTest, TwoRenderersShareOneVertexSetAndFaceSet)
{
    const CTestScene scene = Terrain();
    CTestView views[2] = {TerrainView(), TerrainView()};
    views[1].modelView = LookAt({-2.0, 4.0, 0.5}, {1, 0, -5});
    // Unequal widths, 120 and 77, make any size state leaking between the renderers show up in the
    // bytes.
    views[1].width = 77;
    CTestFrame references[2] = {RenderScene(scene, views[0]), RenderScene(scene, views[1])};

    CPluginMesh shared(scene);
    std::mutex renderLock; // the host serialises face set 14 with its render lock
    CTestFrame frames[2];
    auto work = [&](int which) {
        CPluginRef<CPluginRenderer> renderer(CreatePluginObject<CPluginRenderer>(kRenderInterfaceRenderer));
        const CTestView& view = views[which];
        for (int round = 0; round < 5; ++round) {
            int w = view.width, h = view.height;
            renderer->SetSize(&w, &h, 0, 0, 1);
            renderer->SetFieldOfView(view.fieldOfView);
            renderer->SetFrontClip(-view.frontClip);
            float background[3] = {view.background[0] / 255.0f, view.background[1] / 255.0f,
                                   view.background[2] / 255.0f};
            renderer->SetBackground(background);
            CPluginRef<CPluginLight> light(CreatePluginObject<CPluginLight>(kRenderInterfaceLight));
            light->Setup(0);
            light->SetDirection(view.lightDirection.data());
            renderer->BeginFrame(0x20D);
            renderer->StartDrawing();
            renderer->SetModelView(view.modelView.data());
            light->BeginFrame(renderer.get());
            shared.vertexSet->Prepare(renderer.get());
            {
                // The lock covers Draw alone, so Prepare on the shared vertex set can run in both
                // threads at once.
                std::lock_guard lock(renderLock);
                shared.faceSet->Draw(renderer.get());
            }
            light->EndFrame(renderer.get());
            renderer->EndFrame(32);
            void* bits = nullptr;
            CTestFrame& frame = frames[which];
            // A failed ASSERT returns from this lambda, which skips that renderer's remaining
            // rounds but leaves the other thread running.
            ASSERT_NE(renderer->LockFrame(&bits, &frame.pitch, &frame.width, &frame.height, &frame.bits), 0);
            const uint8_t* begin = static_cast<const uint8_t*>(bits);
            // The pixels are copied while the frame is still locked; bits is not used after
            // UnlockFrame.
            frame.bytes.assign(begin, begin + size_t(frame.pitch) * size_t(frame.height));
            renderer->UnlockFrame();
            EXPECT_EQ(frame.bytes, references[which].bytes) << "renderer " << which << " round " << round;
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
}
