// Our software rasteriser side by side with Mesa's llvmpipe (through OSMesa) on one core, at
// 800 x 600: both draw the same flat-coloured triangles with the depth test and back-face culling
// on. Each iteration is clear, draw and finish.
//
// Both sides get the same vertex structure: shared vertices, each listed once and indexed by
// the triangles (ours through its vertex set, llvmpipe through glDrawElements), about 30 000
// vertices for the 60 000 triangles of the grid. llvmpipe colours a flat triangle by its last
// vertex, so a shared vertex there carries the colour of the last triangle ending on it: the
// fill layers keep their exact colours, grid triangles may show a neighbour's.
//
// Run pinned to one core: taskset -c 2 build/bench/bin/render_bench
// LP_NUM_THREADS is set to 0 (rasterise on the calling thread) unless the environment sets it.
#include "bench/RenderBenchCommon.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace renderbench;

// One flat-coloured triangle in window coordinates (x right, y up, pixels) at a distance in
// front of the eye, listed counter-clockwise.
struct CTriangle {
    float x[3];
    float y[3];
    float distance;
    uint8_t rgb[3];
};

// 8 full-view layers of two triangles, farthest first: every pixel passes the depth test.
std::vector<CTriangle> FillTriangles()
{
    std::vector<CTriangle> triangles;
    for (int layer = 0; layer < 8; ++layer) {
        float d = 10.0f - layer;
        uint8_t c = static_cast<uint8_t>(30 * layer);
        triangles.push_back({{0, kWidth, kWidth}, {0, 0, kHeight}, d, {c, 100, 200}});
        triangles.push_back({{0, kWidth, 0}, {0, kHeight, kHeight}, d, {200, c, 100}});
    }
    return triangles;
}

// A grid of 4 x 4-pixel cells split in two covering the view once: about 8 pixels a triangle.
std::vector<CTriangle> GridTriangles()
{
    std::vector<CTriangle> triangles;
    for (int j = 0; j < kHeight / 4; ++j)
        for (int i = 0; i < kWidth / 4; ++i) {
            float x0 = 4.0f * i, x1 = x0 + 4, y0 = 4.0f * j, y1 = y0 + 4;
            uint8_t c = static_cast<uint8_t>(i * 7 + j * 3);
            triangles.push_back({{x0, x1, x1}, {y0, y0, y1}, 5.0f, {c, 80, 160}});
            triangles.push_back({{x0, x1, x0}, {y0, y1, y1}, 5.0f, {160, c, 80}});
        }
    return triangles;
}

// The triangles' corners listed once each (window x, y and distance), and the triangles as
// three indexes into them.
struct CSharedMesh {
    std::vector<std::tuple<float, float, float>> corners;
    std::vector<int32_t> indexes;
};

CSharedMesh ShareCorners(const std::vector<CTriangle>& triangles)
{
    CSharedMesh mesh;
    std::map<std::tuple<float, float, float>, int32_t> shared;
    for (const CTriangle& t : triangles)
        for (int k = 0; k < 3; ++k) {
            auto [it, added] = shared.try_emplace({t.x[k], t.y[k], t.distance}, static_cast<int32_t>(mesh.corners.size()));
            if (added)
                mesh.corners.push_back(it->first);
            mesh.indexes.push_back(it->second);
        }
    return mesh;
}

// Our side: one mesh of shared vertices, as the host builds it.
class COurScene {
public:
    explicit COurScene(const std::vector<CTriangle>& triangles)
    {
        m_kit = static_cast<CPluginKit*>(getDllFeature(kFeatureKit));
        m_renderer = CreateViewRenderer(m_kit);

        m_list = static_cast<CPluginMaterialList*>(m_kit->Create(kRenderInterfaceMaterialList));
        m_vertices = static_cast<CPluginVertexSet*>(m_kit->Create(kRenderInterfaceVertexSet));
        m_faces = static_cast<CPluginFaceSet*>(m_kit->Create(kRenderInterfaceFaceSet));
        m_faces->SetVertexSet(m_vertices);
        m_faces->SetMaterialList(m_list);
        m_list->SetCount(static_cast<int>(triangles.size()));
        const double hf = kHeight / kFieldOfView;
        const CSharedMesh mesh = ShareCorners(triangles);
        const std::vector<int32_t>& indexes = mesh.indexes;
        std::vector<float> xyz;
        for (const auto& [x, y, d] : mesh.corners) {
            // Window (x, y up) at distance d to camera coordinates under our projection.
            xyz.push_back(static_cast<float>((x - kWidth / 2) * d / hf));
            xyz.push_back(static_cast<float>((y - kHeight / 2) * d / hf));
            xyz.push_back(-d);
        }
        for (const CTriangle& t : triangles) {
            CPluginMaterial* material = static_cast<CPluginMaterial*>(m_kit->Create(kRenderInterfaceMaterial));
            const float rgb[3] = {t.rgb[0] / 255.0f, t.rgb[1] / 255.0f, t.rgb[2] / 255.0f};
            material->SetColor(rgb);
            m_list->Append(material);
            m_materials.push_back(material);
        }
        m_vertices->SetVertices(xyz.data(), static_cast<int>(xyz.size() / 3));
        m_faces->SetCounts(static_cast<int>(triangles.size()), 0, static_cast<int>(indexes.size()));
        for (size_t i = 0; i < indexes.size(); i += 3)
            m_faces->AddContour(&indexes[i], 3);
    }
    ~COurScene()
    {
        Release(m_faces);
        Release(m_vertices);
        Release(m_list);
        for (CPluginMaterial* material : m_materials)
            Release(material);
        Release(m_renderer);
    }

    // The centre pixel after a frame, as 0xRRGGBB.
    uint32_t CentrePixel()
    {
        Frame();
        return FramePixel(m_renderer, kWidth / 2, kHeight / 2);
    }

    void Frame()
    {
        static const float identity[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
        m_renderer->BeginFrame(0x20D);
        m_renderer->StartDrawing();
        m_renderer->SetModelView(identity);
        m_vertices->Prepare(m_renderer);
        m_faces->Draw(m_renderer);
        FinishFrame(m_renderer);
    }

private:
    CPluginKit* m_kit;
    CPluginRenderer* m_renderer;
    CPluginMaterialList* m_list;
    CPluginVertexSet* m_vertices;
    CPluginFaceSet* m_faces;
    std::vector<CPluginMaterial*> m_materials;
};

#ifdef VIREON_HAVE_OSMESA
// The GL entry points this side draws with.
struct CGl {
    PFNGLGENBUFFERSPROC GenBuffers;
    PFNGLBINDBUFFERPROC BindBuffer;
    PFNGLBUFFERDATAPROC BufferData;
    PFNGLDELETEBUFFERSPROC DeleteBuffers;
    decltype(&glGetString) GetString;
    decltype(&glViewport) Viewport;
    decltype(&glMatrixMode) MatrixMode;
    decltype(&glLoadIdentity) LoadIdentity;
    decltype(&glOrtho) Ortho;
    decltype(&glEnable) Enable;
    decltype(&glDepthFunc) DepthFunc;
    decltype(&glCullFace) CullFace;
    decltype(&glFrontFace) FrontFace;
    decltype(&glShadeModel) ShadeModel;
    decltype(&glClearColor) ClearColor;
    decltype(&glEnableClientState) EnableClientState;
    decltype(&glVertexPointer) VertexPointer;
    decltype(&glColorPointer) ColorPointer;
    decltype(&glClear) Clear;
    decltype(&glDrawElements) DrawElements;
    decltype(&glFinish) Finish;

    bool Load()
    {
        CGlLoader get;
        get(GenBuffers, "glGenBuffers");
        get(BindBuffer, "glBindBuffer");
        get(BufferData, "glBufferData");
        get(DeleteBuffers, "glDeleteBuffers");
        get(GetString, "glGetString");
        get(Viewport, "glViewport");
        get(MatrixMode, "glMatrixMode");
        get(LoadIdentity, "glLoadIdentity");
        get(Ortho, "glOrtho");
        get(Enable, "glEnable");
        get(DepthFunc, "glDepthFunc");
        get(CullFace, "glCullFace");
        get(FrontFace, "glFrontFace");
        get(ShadeModel, "glShadeModel");
        get(ClearColor, "glClearColor");
        get(EnableClientState, "glEnableClientState");
        get(VertexPointer, "glVertexPointer");
        get(ColorPointer, "glColorPointer");
        get(Clear, "glClear");
        get(DrawElements, "glDrawElements");
        get(Finish, "glFinish");
        return get.Ok();
    }
};

// llvmpipe's side: an OSMesa BGRA buffer with a 24-bit depth buffer, triangles indexing shared
// vertices in buffers, flat colour per triangle from its last vertex.
class CLlvmpipeScene {
public:
    explicit CLlvmpipeScene(const std::vector<CTriangle>& triangles)
    {
        if (!m_target.IsCurrent() || !m_gl.Load())
            return;
        m_target.ReadRendererName(m_gl.GetString);
        m_gl.Viewport(0, 0, kWidth, kHeight);
        m_gl.MatrixMode(GL_PROJECTION);
        m_gl.LoadIdentity();
        m_gl.Ortho(0, kWidth, 0, kHeight, 0.1, 100.0);
        m_gl.MatrixMode(GL_MODELVIEW);
        m_gl.LoadIdentity();
        m_gl.Enable(GL_DEPTH_TEST);
        m_gl.DepthFunc(GL_LESS);
        m_gl.Enable(GL_CULL_FACE);
        m_gl.CullFace(GL_BACK);
        m_gl.FrontFace(GL_CCW);
        m_gl.ShadeModel(GL_FLAT);
        m_gl.ClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        struct CVertex {
            float x, y, z;
            uint8_t rgba[4];
        };
        const CSharedMesh mesh = ShareCorners(triangles);
        std::vector<CVertex> data;
        for (const auto& [x, y, d] : mesh.corners)
            data.push_back({x, y, -d, {0, 0, 0, 255}});
        for (size_t i = 0; i < triangles.size(); ++i) {
            const uint8_t* rgb = triangles[i].rgb;
            std::copy(rgb, rgb + 3, data[size_t(mesh.indexes[3 * i + 2])].rgba);
        }
        std::vector<GLuint> indexes(mesh.indexes.begin(), mesh.indexes.end());
        m_count = static_cast<GLsizei>(indexes.size());
        m_gl.GenBuffers(2, m_buffers);
        m_gl.BindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        m_gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(CVertex)), data.data(), GL_STATIC_DRAW);
        m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        m_gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexes.size() * sizeof(GLuint)), indexes.data(),
                        GL_STATIC_DRAW);
        m_gl.EnableClientState(GL_VERTEX_ARRAY);
        m_gl.EnableClientState(GL_COLOR_ARRAY);
        m_gl.VertexPointer(3, GL_FLOAT, sizeof(CVertex), reinterpret_cast<const void*>(0));
        m_gl.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(CVertex), reinterpret_cast<const void*>(offsetof(CVertex, rgba)));
    }
    ~CLlvmpipeScene()
    {
        if (m_buffers[0] != 0 && m_gl.DeleteBuffers != nullptr)
            m_gl.DeleteBuffers(2, m_buffers);
    }
    const std::string& RendererName() const { return m_target.RendererName(); }

    uint32_t CentrePixel()
    {
        Frame();
        return m_target.Pixel(kWidth / 2, kHeight / 2);
    }

    void Frame()
    {
        m_gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_gl.DrawElements(GL_TRIANGLES, m_count, GL_UNSIGNED_INT, nullptr);
        m_gl.Finish();
        benchmark::DoNotOptimize(m_target.Bits());
    }

private:
    COsMesaTarget m_target;
    CGl m_gl{};
    GLuint m_buffers[2] = {0, 0};
    GLsizei m_count = 0;
};
#endif

// Both sides must have drawn the same picture in the middle: the nearest triangle's colour.
template <class Scene>
bool CheckCentre(benchmark::State& state, Scene& scene, const std::vector<CTriangle>& triangles)
{
    uint32_t want = 0;
    for (const CTriangle& t : triangles) // the last layer drawn is the nearest
        if (t.distance <= triangles.back().distance)
            want = uint32_t(t.rgb[0]) << 16 | uint32_t(t.rgb[1]) << 8 | t.rgb[2];
    uint32_t got = scene.CentrePixel();
    if (triangles.size() <= 16 && got != want) {
        state.SkipWithError("the centre pixel is not the nearest layer's colour");
        return false;
    }
    if (got == 0x1A334D) {
        state.SkipWithError("nothing drawn in the centre");
        return false;
    }
    return true;
}

void ReportFill(benchmark::State& state, size_t)
{
    state.counters["Mpx/s"] =
        benchmark::Counter(8.0 * kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void ReportTriangles(benchmark::State& state, size_t count)
{
    state.counters["triangles/s"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}

bool CheckRenderer(benchmark::State&, COurScene&)
{
    return true;
}

#ifdef VIREON_HAVE_OSMESA
bool CheckRenderer(benchmark::State& state, CLlvmpipeScene& scene)
{
    return CheckLlvmpipe(state, scene.RendererName());
}
#endif

// Builds the scene of the triangles, checks its picture, then times its frames.
template <class Scene>
void TimeFrames(benchmark::State& state, const std::vector<CTriangle>& triangles,
                void (*report)(benchmark::State&, size_t))
{
    Scene scene(triangles);
    if (!CheckRenderer(state, scene) || !CheckCentre(state, scene, triangles))
        return;
    for (auto _ : state)
        scene.Frame();
    report(state, triangles.size());
}

void BM_OursFill(benchmark::State& state)
{
    TimeFrames<COurScene>(state, FillTriangles(), ReportFill);
}

void BM_OursTriangles(benchmark::State& state)
{
    TimeFrames<COurScene>(state, GridTriangles(), ReportTriangles);
}

#ifdef VIREON_HAVE_OSMESA
void BM_LlvmpipeFill(benchmark::State& state)
{
    TimeFrames<CLlvmpipeScene>(state, FillTriangles(), ReportFill);
}

void BM_LlvmpipeTriangles(benchmark::State& state)
{
    TimeFrames<CLlvmpipeScene>(state, GridTriangles(), ReportTriangles);
}
#endif

} // namespace

BENCHMARK(BM_OursFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OursTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef VIREON_HAVE_OSMESA
BENCHMARK(BM_LlvmpipeFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LlvmpipeTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

int main(int argc, char** argv)
{
#ifdef VIREON_HAVE_OSMESA
    return RunBenchmarks(argc, argv, [] { return std::string(CLlvmpipeScene({}).RendererName()); });
#else
    return RunBenchmarks(argc, argv, nullptr);
#endif
}
