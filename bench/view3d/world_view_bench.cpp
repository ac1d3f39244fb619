// The 3D view's render step on the sample town at 800 x 600, 32 bits, one core: ours (the
// state comparison's sends, BeginFrame, RenderNode under the node locks, EndFrame and the copy
// into the view's image) beside the same triangles through llvmpipe (OSMesa, depth test, back
// faces culled, flat colours, glFinish). Also the cost per face of building the scene's meshes
// (hint 0) at 10 000 and 100 000 faces, and one fully blocked navigation step in the town.
// Beside the frame: the cursor's pick under a mouse position in the town, and one animation
// timer tick with 1 000 moving textures and 100 movies (the steps only, not the frame).
//
// Run pinned to one core: taskset -c 2 build/bench/bin/world_view_bench
#include "bench/RenderBenchCommon.h"
#include "bench/view3d/SampleTown.h"
#include "bench/view3d/StreetView.h"

#include "doc/KvaDoc.h"
#include "model/RayPicker.h"
#include "platform/WinApp.h"
#include "view3d/WorldView.h"
#include "view3d/Navigation.h"
#include "renderhost/RenderContext.h"
#include "renderhost/RenderKit.h"
#include "renderhost/RenderMesh.h"
#include "view3d/SceneRenderer.h"

#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace renderbench;

using streetview::OurKit;

int CountFaces(CSceneNode& node)
{
    int count = node.GetType() == kNodeFaceset ? static_cast<CFacesetNode&>(node).GetFaces().GetCount() : 0;
    if (node.IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode&>(node).GetChildren())
            count += CountFaces(*child);
    return count;
}

void BM_OursRenderStep(benchmark::State& state)
{
    auto town = sampletown::BuildTown();
    CSceneRenderer renderer;
    renderer.UpdateRenderMeshes(town.get(), *OurKit());
    std::unique_ptr<CRenderContext> context = streetview::MakeContext(kWidth, kHeight, 0x804020);
    renderer.SetContext(context.get());
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    CFrame camera = sampletown::StreetCamera();
    for (auto _ : state) {
        // The comparison found a moved camera: the one send.
        camera.O.z -= 0.01;
        context->SetCamera(ToFrameF(camera));
        context->BeginFrame();
        renderer.RenderNode(*town);
        context->EndFrame(32);
        CFrameBits bits;
        if (context->GetFrameBits(bits))
            for (int y = 0; y < bits.height; ++y)
                std::copy_n(static_cast<const uchar*>(bits.bits) + size_t(bits.height - 1 - y) * bits.pitch,
                            size_t(bits.width) * 4, image.scanLine(y));
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["faces"] = CountFaces(*town);
    renderer.SetContext(nullptr);
}
BENCHMARK(BM_OursRenderStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildMeshes(benchmark::State& state)
{
    const double scale = state.range(0) == 10000 ? 1.0 : std::sqrt(10.0);
    auto town = sampletown::BuildTown(scale);
    const int faces = CountFaces(*town);
    CSceneRenderer renderer;
    for (auto _ : state) {
        MarkChanged(town.get());
        renderer.UpdateRenderMeshes(town.get(), *OurKit());
    }
    state.counters["faces"] = faces;
    state.counters["ns_per_face"] =
        benchmark::Counter(double(faces), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildMeshes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlockedNavigationStep(benchmark::State& state)
{
    auto town = sampletown::BuildTown();
    // Facing a room's outer wall from 0.5 away, walking into it: the direct test, every halving
    // and the slide.
    CFrame from{{16.5, 1.6, -8}, {0, 0, 1}, kUnitY, {-1, 0, 0}};
    CFrame to = from;
    to.O.x -= 3.0;
    CRayPicker picker;
    const RayCaster cast = [&](const CVector3& o, const CVector3& d, double& distance, CVector3& normal) {
        if (!picker.Pick(town.get(), o, d, true, true))
            return false;
        distance = picker.GetHitDistance();
        return picker.GetHitNormal(normal);
    };
    for (auto _ : state) {
        CFrame result;
        benchmark::DoNotOptimize(ResolveMove(from, to, kFieldOfView, cast, result));
    }
}
BENCHMARK(BM_BlockedNavigationStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// A Qt application for the benchmarks that need a view (offscreen).
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "world_view_bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

// The pick through the whole town that a click or a Go To makes: the pick ray through a pixel
// of the 800 x 600 view from the street camera, pictures included, no node locks.
void BM_PickUnderMouse(benchmark::State& state)
{
    auto town = sampletown::BuildTown();
    const CFrame camera = sampletown::StreetCamera();
    CRayPicker picker;
    const int pixels[][2] = {{400, 300}, {120, 200}, {700, 450}, {400, 80}, {250, 520}};
    size_t i = 0;
    for (auto _ : state) {
        const int x = pixels[i % 5][0], y = pixels[i % 5][1];
        ++i;
        const CVector3 direction = camera.X * double(x - kWidth / 2) - camera.Y * double(y - kHeight / 2) -
                                   camera.Z * (kHeight / kFieldOfView);
        benchmark::DoNotOptimize(picker.Pick(town.get(), camera.O, direction, true));
    }
}
BENCHMARK(BM_PickUnderMouse)->Unit(benchmark::kMillisecond)->UseRealTime();

// UpdateCursor on a view of 800 x 600 showing the town from the street camera, the mouse at
// one of the same pixels.
void BM_UpdateCursor(benchmark::State& state)
{
    EnsureApplication();
    CWinApp app;
    auto doc = std::make_unique<CKvaDoc>();
    doc->NewDocument();
    auto town = sampletown::BuildTown();
    while (CSceneNode* child = town->GetChildren().GetHead()) {
        RemoveChild(town.get(), child, false);
        AppendChildUnrecorded(*doc->GetSceneRoot(), std::unique_ptr<CSceneNode>(child));
    }
    {
        CWorldView view;
        doc->AddView(&view);
        view.resize(kWidth, kHeight);
        {
            std::lock_guard lock(view.GetLock());
            view.m_settings.camera = sampletown::StreetCamera();
            view.m_settings.fov = kFieldOfView;
            view.m_settings.width = kWidth;
            view.m_settings.height = kHeight;
        }
        const int pixels[][2] = {{400, 300}, {120, 200}, {700, 450}, {400, 80}, {250, 520}};
        size_t i = 0;
        for (auto _ : state) {
            state.PauseTiming();
            QCursor::setPos(view.mapToGlobal(QPoint(pixels[i % 5][0], pixels[i % 5][1])));
            ++i;
            state.ResumeTiming();
            view.UpdateCursor();
        }
        doc->RemoveView(&view);
    }
    doc.reset();
}
BENCHMARK(BM_UpdateCursor)->Unit(benchmark::kMillisecond)->UseRealTime();

// Stand-in textures for the movie frames: no device textures, every frame loaded.
CPluginImageSource* NoImage(TextureHandle, CRenderKit&)
{
    return nullptr;
}
bool NeverWaiting(TextureHandle)
{
    return false;
}

// One timer tick: StepAnimatedPictures then StepMovingTextures on a view of a document whose
// scene holds 10 face sets of 100 moving faces and 100 three-frame movies, meshes on our kit.
void BM_AnimationTick(benchmark::State& state)
{
    EnsureApplication();
    SetDeviceTextureLookup({&NoImage, &NeverWaiting});
    CWinApp app;
    auto doc = std::make_unique<CKvaDoc>();
    doc->NewDocument();
    CRootNode* root = doc->GetSceneRoot();
    for (int s = 0; s < 10; ++s) {
        auto faces = std::make_unique<CFacesetNode>();
        for (int i = 0; i < 100; ++i) {
            auto face = std::make_unique<CFace>();
            const double x = i, y = s;
            face->m_outer.m_vertices = {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}};
            face->m_pMapping = std::make_unique<TextureMapping>(
                TextureMapping{{{x, y, 0, 0.0f, 0.0f}, {x + 1, y, 0, 1.0f, 0.0f}, {x + 1, y + 1, 0, 1.0f, 1.0f}}});
            face->m_motion[0] = MotionWordFromSpeed(0.05f);
            face->m_motion2 = 1;
            faces->GetFaces().AddTail(face.release());
        }
        AppendChildUnrecorded(*root, std::move(faces));
    }
    // The frames' handles are stand-ins: the do-nothing cache lets them go without a look.
    static char fake[300];
    for (int m = 0; m < 100; ++m) {
        auto picture = std::make_unique<CPictureNode>();
        picture->SetFrame({{double(m), 20, 0}, kUnitX, kUnitY, {0, 0, 0.05}});
        for (int f = 0; f < 3; ++f)
            picture->AppendFrameHandle(reinterpret_cast<TextureHandle>(&fake[m * 3 + f]));
        picture->SetPlayOrderField(CPictureNode::kPingPong);
        auto square = std::make_unique<CFacesetNode>();
        auto face = std::make_unique<CFace>();
        face->m_outer.m_vertices = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        square->GetFaces().AddTail(face.release());
        AppendChildUnrecorded(*picture, std::move(square));
        AppendChildUnrecorded(*root, std::move(picture));
    }
    CSceneRenderer renderer;
    renderer.UpdateRenderMeshes(root, *OurKit());
    {
        CWorldView view;
        doc->AddView(&view);
        view.SyncAnimatedPictures();
        view.SyncMovingTextures(TRUE);
        for (auto _ : state) {
            std::lock_guard lock(view.GetLock());
            view.StepAnimatedPictures();
            view.StepMovingTextures();
        }
        state.counters["moving"] = double(view.m_movingTextures.size());
        state.counters["movies"] = double(view.m_animatedPictures.size());
        doc->RemoveView(&view);
    }
    doc.reset();
    SetDeviceTextureLookup({});
}
BENCHMARK(BM_AnimationTick)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VIREON_HAVE_OSMESA
struct CGl {
    decltype(&glGetString) GetString = nullptr;
    decltype(&glViewport) Viewport = nullptr;
    decltype(&glEnable) Enable = nullptr;
    decltype(&glCullFace) CullFace = nullptr;
    decltype(&glClearColor) ClearColor = nullptr;
    decltype(&glClear) Clear = nullptr;
    decltype(&glMatrixMode) MatrixMode = nullptr;
    decltype(&glLoadIdentity) LoadIdentity = nullptr;
    decltype(&glFrustum) Frustum = nullptr;
    decltype(&glLoadMatrixd) LoadMatrixd = nullptr;
    decltype(&glBegin) Begin = nullptr;
    decltype(&glEnd) End = nullptr;
    decltype(&glColor3ub) Color3ub = nullptr;
    decltype(&glVertex3d) Vertex3d = nullptr;
    decltype(&glFinish) Finish = nullptr;
    decltype(&glGenLists) GenLists = nullptr;
    decltype(&glNewList) NewList = nullptr;
    decltype(&glEndList) EndList = nullptr;
    decltype(&glCallList) CallList = nullptr;
    decltype(&glDeleteLists) DeleteLists = nullptr;

    bool Load()
    {
        CGlLoader load;
        load(GetString, "glGetString"), load(Viewport, "glViewport"), load(Enable, "glEnable");
        load(CullFace, "glCullFace"), load(ClearColor, "glClearColor"), load(Clear, "glClear");
        load(MatrixMode, "glMatrixMode"), load(LoadIdentity, "glLoadIdentity"), load(Frustum, "glFrustum");
        load(LoadMatrixd, "glLoadMatrixd"), load(Begin, "glBegin"), load(End, "glEnd");
        load(Color3ub, "glColor3ub"), load(Vertex3d, "glVertex3d"), load(Finish, "glFinish");
        load(GenLists, "glGenLists"), load(NewList, "glNewList"), load(EndList, "glEndList");
        load(CallList, "glCallList"), load(DeleteLists, "glDeleteLists");
        return load.Ok();
    }
};

// Every face of the town as a triangle fan in world coordinates, in one display list.
void EmitTown(const CGl& gl, CSceneNode& node, const CFrame& frame)
{
    CFrame f = frame;
    if (node.GetType() == kNodePosit)
        f = ComposeFrames(static_cast<CPositNode&>(node).GetTransform(), frame);
    if (node.GetType() == kNodeFaceset)
        for (const CFace* face : static_cast<CFacesetNode&>(node).GetFaces()) {
            const auto& v = face->m_outer.m_vertices;
            gl.Color3ub(face->m_appearance.color.r, face->m_appearance.color.g, face->m_appearance.color.b);
            for (size_t i = 1; i + 1 < v.size(); ++i)
                for (const CVector3& p : {v[0], v[i], v[i + 1]}) {
                    const CVector3 w = TransformPoint(p, f);
                    gl.Vertex3d(w.x, w.y, w.z);
                }
        }
    if (node.IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode&>(node).GetChildren())
            EmitTown(gl, *child, f);
}

void BM_LlvmpipeRenderStep(benchmark::State& state)
{
    COsMesaTarget target;
    CGl gl;
    if (!target.IsCurrent() || !gl.Load()) {
        state.SkipWithError("OSMesa context not available");
        return;
    }
    target.ReadRendererName(gl.GetString);
    if (!CheckLlvmpipe(state, target.RendererName()))
        return;
    auto town = sampletown::BuildTown();
    gl.Viewport(0, 0, kWidth, kHeight);
    gl.Enable(GL_DEPTH_TEST);
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    const double n = 0.4, top = n * kFieldOfView / 2, right = top * kWidth / kHeight;
    gl.Frustum(-right, right, -top, top, n, 1000.0);
    const GLuint list = gl.GenLists(1);
    gl.NewList(list, GL_COMPILE);
    gl.Begin(GL_TRIANGLES);
    EmitTown(gl, *town, kIdentityFrame);
    gl.End();
    gl.EndList();
    CFrame camera = sampletown::StreetCamera();
    for (auto _ : state) {
        camera.O.z -= 0.01;
        const CFrame view = RelativeFrame(kIdentityFrame, camera);
        const double m[16] = {view.X.x, view.X.y, view.X.z, 0, view.Y.x, view.Y.y, view.Y.z, 0,
                              view.Z.x, view.Z.y, view.Z.z, 0, view.O.x,  view.O.y,  view.O.z,  1};
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadMatrixd(m);
        gl.ClearColor(0.125f, 0.25f, 0.5f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.CallList(list);
        gl.Finish();
        benchmark::DoNotOptimize(target.Bits());
    }
    gl.DeleteLists(list, 1);
}
BENCHMARK(BM_LlvmpipeRenderStep)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string ProbeRenderer()
{
    COsMesaTarget target;
    CGl gl;
    if (!target.IsCurrent() || !gl.Load())
        return "unavailable";
    target.ReadRendererName(gl.GetString);
    return target.RendererName();
}
#endif

} // namespace

int main(int argc, char** argv)
{
#ifdef VIREON_HAVE_OSMESA
    return renderbench::RunBenchmarks(argc, argv, &ProbeRenderer);
#else
    std::printf("OSMesa not found: measuring our side only\n");
    return renderbench::RunBenchmarks(argc, argv, nullptr);
#endif
}
