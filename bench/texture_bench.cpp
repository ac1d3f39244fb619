// Textured fill: our software rasteriser side by side with Mesa's llvmpipe (through OSMesa) on
// one core at 800 x 600. Both draw 8 full-view layers back to front, each a quad with a 256 x 256
// 24-bit texture repeated 4 x 4, depth test on, nearest texels (no mipmaps), coordinates
// wrapping, texels modulated by one flat colour (80% grey, and 100%). Each iteration is clear,
// draw and finish.
//
// Our side has two rows per grey. "moving:0": the light stands still. Our renderer keeps a
// shaded copy of a picture for a shade it saw in an earlier frame, so on this row it modulates
// no pixel while llvmpipe modulates every one: a measure of the cache, not of the fill.
// "moving:1": the light moves between frames, cycling through 64 shades, so no shaded copy
// serves and ours modulates every pixel it draws, as llvmpipe does on its one row per grey (GL
// modulates whatever the colour's value; its colour stays in the display list). Ours moving:1
// against llvmpipe's row is the fair comparison of textured fill.
//
// Run pinned to one core: taskset -c 2 build/bench/bin/texture_bench
// LP_NUM_THREADS is set to 0 (rasterise on the calling thread) unless the environment sets it.
#include "bench/RenderBenchCommon.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace renderbench;

constexpr int kLayers = 8;
constexpr int kTextureSide = 256;
constexpr float kRepeats = 4.0f;
// The flat colour the texels are modulated by. Ours shades texels as the face colour would be:
// the light is turned so that the layers' shade is this factor (shade = 0.3 + 0.7 (1 + cos) / 2);
// GL modulates the texels by a colour of this grey.
constexpr double kAmbient = 0.3;
// The moving rows: frame k modulates by grey * (1 - kSwing * (k % kSteps) / kSteps).
constexpr int kSteps = 64;
constexpr double kSwing = 0.1;
float FrameModulate(float modulate, int frame)
{
    return static_cast<float>(modulate * (1.0 - kSwing * (frame % kSteps) / kSteps));
}
double LightCosine(double modulate)
{
    return 2.0 * (modulate - kAmbient) / (1.0 - kAmbient) - 1.0;
}

// 24-bit texels, B, G, R, rows padded (256 * 3 is a multiple of 4).
std::vector<uint8_t> TextureBits()
{
    std::vector<uint8_t> bits(size_t(kTextureSide) * kTextureSide * 3);
    for (int y = 0; y < kTextureSide; ++y)
        for (int x = 0; x < kTextureSide; ++x) {
            uint8_t* p = &bits[(size_t(y) * kTextureSide + x) * 3];
            p[0] = static_cast<uint8_t>(x ^ y);
            p[1] = static_cast<uint8_t>(x);
            p[2] = static_cast<uint8_t>(y);
        }
    return bits;
}

double LayerDistance(int layer)
{
    return 10.0 - layer; // farthest first
}

class COurScene {
public:
    COurScene(float modulate, bool moving) : m_modulate(modulate), m_moving(moving)
    {
        m_kit = static_cast<CPluginKit*>(getDllFeature(kFeatureKit));
        m_renderer = CreateViewRenderer(m_kit);

        // Lit on every row, as GL modulates on every row (by 100% too).
        m_light = static_cast<CPluginLight*>(m_kit->Create(kRenderInterfaceLight));
        m_light->Setup(0);
        TurnLight(m_modulate);
        m_source = static_cast<CPluginImageSource*>(m_kit->Create(kRenderInterfaceImageSource));
        const std::vector<uint8_t> bits = TextureBits();
        m_source->SetImage(bits.data(), kTextureSide, kTextureSide, 24, nullptr, 0);

        m_list = static_cast<CPluginMaterialList*>(m_kit->Create(kRenderInterfaceMaterialList));
        m_vertices = static_cast<CPluginVertexSet*>(m_kit->Create(kRenderInterfaceVertexSet));
        m_faces = static_cast<CPluginFaceSet*>(m_kit->Create(kRenderInterfaceFaceSet));
        m_faces->SetVertexSet(m_vertices);
        m_faces->SetMaterialList(m_list);
        m_list->SetCount(kLayers);
        const double hf = kHeight / kFieldOfView;
        std::vector<float> xyz;
        for (int layer = 0; layer < kLayers; ++layer) {
            const double d = LayerDistance(layer);
            const double corners[4][2] = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}};
            for (const auto& c : corners) {
                xyz.push_back(static_cast<float>((c[0] - kWidth / 2) * d / hf));
                xyz.push_back(static_cast<float>((c[1] - kHeight / 2) * d / hf));
                xyz.push_back(static_cast<float>(-d));
            }
            CPluginMaterial* material = static_cast<CPluginMaterial*>(m_kit->Create(kRenderInterfaceMaterial));
            const float rgb[3] = {1.0f, 1.0f, 1.0f};
            material->SetColor(rgb);
            material->SetTexture(m_source);
            m_list->Append(material);
            m_materials.push_back(material);
        }
        m_vertices->SetVertices(xyz.data(), static_cast<int>(xyz.size() / 3));
        m_faces->SetCounts(kLayers, 0, 4 * kLayers);
        for (int layer = 0; layer < kLayers; ++layer) {
            const int32_t quad[4] = {4 * layer, 4 * layer + 1, 4 * layer + 2, 4 * layer + 3};
            m_faces->AddContour(quad, 4);
            const float uv[6] = {0, 0, kRepeats, 0, kRepeats, kRepeats};
            m_faces->SetMapping(layer, quad, uv);
        }
    }
    ~COurScene()
    {
        Release(m_faces);
        Release(m_vertices);
        Release(m_list);
        for (CPluginMaterial* material : m_materials)
            Release(material);
        Release(m_source);
        Release(m_light);
        Release(m_renderer);
    }

    // The pixel at (x, y from the bottom) after a frame, as 0xRRGGBB.
    uint32_t PixelAt(int x, int y)
    {
        Frame();
        return FramePixel(m_renderer, x, y);
    }

    void Frame()
    {
        static const float identity[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
        if (m_moving)
            TurnLight(FrameModulate(m_modulate, m_frame++));
        m_renderer->BeginFrame(0x20D);
        m_renderer->StartDrawing();
        m_renderer->SetModelView(identity);
        m_light->BeginFrame(m_renderer);
        m_vertices->Prepare(m_renderer);
        m_faces->Draw(m_renderer);
        m_light->EndFrame(m_renderer);
        FinishFrame(m_renderer);
    }

private:
    // Turns the light so that the layers' shade is the factor.
    void TurnLight(double modulate)
    {
        const double c = LightCosine(modulate);
        const float direction[3] = {static_cast<float>(std::sqrt(1.0 - c * c)), 0.0f, static_cast<float>(c)};
        m_light->SetDirection(direction);
    }

    float m_modulate;
    bool m_moving;
    int m_frame = 0;
    CPluginKit* m_kit;
    CPluginRenderer* m_renderer;
    CPluginLight* m_light = nullptr;
    CPluginImageSource* m_source;
    CPluginMaterialList* m_list;
    CPluginVertexSet* m_vertices;
    CPluginFaceSet* m_faces;
    std::vector<CPluginMaterial*> m_materials;
};

#ifdef VIREON_HAVE_OSMESA
// The GL entry points this side draws with.
struct CGl {
    decltype(&glGetString) GetString;
    decltype(&glViewport) Viewport;
    decltype(&glMatrixMode) MatrixMode;
    decltype(&glLoadIdentity) LoadIdentity;
    decltype(&glFrustum) Frustum;
    decltype(&glEnable) Enable;
    decltype(&glDepthFunc) DepthFunc;
    decltype(&glClearColor) ClearColor;
    decltype(&glClear) Clear;
    decltype(&glFinish) Finish;
    decltype(&glGenTextures) GenTextures;
    decltype(&glBindTexture) BindTexture;
    decltype(&glTexImage2D) TexImage2D;
    decltype(&glTexParameteri) TexParameteri;
    decltype(&glTexEnvi) TexEnvi;
    decltype(&glPixelStorei) PixelStorei;
    decltype(&glDeleteTextures) DeleteTextures;
    decltype(&glColor3f) Color3f;
    decltype(&glBegin) Begin;
    decltype(&glEnd) End;
    decltype(&glTexCoord2f) TexCoord2f;
    decltype(&glVertex3f) Vertex3f;
    decltype(&glGenLists) GenLists;
    decltype(&glNewList) NewList;
    decltype(&glEndList) EndList;
    decltype(&glCallList) CallList;

    bool Load()
    {
        CGlLoader get;
        get(GetString, "glGetString");
        get(Viewport, "glViewport");
        get(MatrixMode, "glMatrixMode");
        get(LoadIdentity, "glLoadIdentity");
        get(Frustum, "glFrustum");
        get(Enable, "glEnable");
        get(DepthFunc, "glDepthFunc");
        get(ClearColor, "glClearColor");
        get(Clear, "glClear");
        get(Finish, "glFinish");
        get(GenTextures, "glGenTextures");
        get(BindTexture, "glBindTexture");
        get(TexImage2D, "glTexImage2D");
        get(TexParameteri, "glTexParameteri");
        get(TexEnvi, "glTexEnvi");
        get(PixelStorei, "glPixelStorei");
        get(DeleteTextures, "glDeleteTextures");
        get(Color3f, "glColor3f");
        get(Begin, "glBegin");
        get(End, "glEnd");
        get(TexCoord2f, "glTexCoord2f");
        get(Vertex3f, "glVertex3f");
        get(GenLists, "glGenLists");
        get(NewList, "glNewList");
        get(EndList, "glEndList");
        get(CallList, "glCallList");
        return get.Ok();
    }
};

class CLlvmpipeScene {
public:
    explicit CLlvmpipeScene(float modulate = 1.0f)
    {
        if (!m_target.IsCurrent() || !m_gl.Load())
            return;
        m_target.ReadRendererName(m_gl.GetString);
        m_gl.Viewport(0, 0, kWidth, kHeight);
        // The same perspective as ours: the view height at unit distance is the field of view.
        const double nearPlane = 0.4, farPlane = 100.0;
        const double top = nearPlane * kFieldOfView / 2, right = top * kWidth / kHeight;
        m_gl.MatrixMode(GL_PROJECTION);
        m_gl.LoadIdentity();
        m_gl.Frustum(-right, right, -top, top, nearPlane, farPlane);
        m_gl.MatrixMode(GL_MODELVIEW);
        m_gl.LoadIdentity();
        m_gl.Enable(GL_DEPTH_TEST);
        m_gl.DepthFunc(GL_LESS);
        m_gl.ClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        const std::vector<uint8_t> bits = TextureBits();
        m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        m_gl.GenTextures(1, &m_texture);
        m_gl.BindTexture(GL_TEXTURE_2D, m_texture);
        m_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kTextureSide, kTextureSide, 0, GL_BGR, GL_UNSIGNED_BYTE, bits.data());
        m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        m_gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        m_gl.Enable(GL_TEXTURE_2D);
        m_list = m_gl.GenLists(1);
        m_gl.NewList(m_list, GL_COMPILE);
        const double hf = kHeight / kFieldOfView;
        m_gl.Begin(GL_QUADS);
        for (int layer = 0; layer < kLayers; ++layer) {
            const double d = LayerDistance(layer);
            const double corners[4][2] = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}};
            const float uv[4][2] = {{0, 0}, {kRepeats, 0}, {kRepeats, kRepeats}, {0, kRepeats}};
            m_gl.Color3f(modulate, modulate, modulate);
            for (int k = 0; k < 4; ++k) {
                m_gl.TexCoord2f(uv[k][0], uv[k][1]);
                m_gl.Vertex3f(static_cast<float>((corners[k][0] - kWidth / 2) * d / hf),
                              static_cast<float>((corners[k][1] - kHeight / 2) * d / hf), static_cast<float>(-d));
            }
        }
        m_gl.End();
        m_gl.EndList();
    }
    ~CLlvmpipeScene()
    {
        if (m_texture != 0 && m_gl.DeleteTextures != nullptr)
            m_gl.DeleteTextures(1, &m_texture);
    }
    const std::string& RendererName() const { return m_target.RendererName(); }

    uint32_t PixelAt(int x, int y)
    {
        Frame();
        return m_target.Pixel(x, y);
    }

    void Frame()
    {
        m_gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_gl.CallList(m_list);
        m_gl.Finish();
        benchmark::DoNotOptimize(m_target.Bits());
    }

private:
    COsMesaTarget m_target;
    CGl m_gl{};
    GLuint m_texture = 0;
    GLuint m_list = 0;
};
#endif

// Both sides must show texels of the nearest layer: the texel the mapping gives (u = 4 x / width
// texel repeats). GL samples a pixel at its centre (x + 0.5, y + 0.5) in window coordinates
// (y up); ours samples pixel columns at integer positions from the left edge and rows at integer
// positions from the top edge, which is (x, y + 1) in those coordinates.
template <class Scene>
bool CheckTexel(benchmark::State& state, Scene& scene, float modulate)
{
    const int x = 150, y = 250; // from the bottom
    auto texel = [&](double px, double py) {
        const int tx = int(kRepeats * px / kWidth * kTextureSide) % kTextureSide;
        const int ty = int(kRepeats * py / kHeight * kTextureSide) % kTextureSide;
        const uint32_t c[3] = {uint32_t(ty), uint32_t(tx), uint32_t(tx ^ ty)};
        uint32_t rgb = 0;
        for (uint32_t channel : c)
            rgb = rgb << 8 | uint32_t(channel * modulate + 0.5);
        return rgb;
    };
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
            if (d < -2 || d > 2)
                return false;
        }
        return true;
    };
    const uint32_t got = scene.PixelAt(x, y);
    if (!near(got, texel(x + 0.5, y + 0.5)) && !near(got, texel(x, y + 1))) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel %06x where the texel is %06x", got, texel(x + 0.5, y + 0.5));
        state.SkipWithError(text);
        return false;
    }
    return true;
}

void ReportFill(benchmark::State& state)
{
    state.counters["Mpx/s"] =
        benchmark::Counter(double(kLayers) * kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The arguments are the flat colour's grey in percent and whether the light moves.
void BM_OursTexturedFill(benchmark::State& state)
{
    const float modulate = state.range(0) / 100.0f;
    COurScene scene(modulate, state.range(1) != 0);
    if (!CheckTexel(state, scene, modulate))
        return;
    for (auto _ : state)
        scene.Frame();
    ReportFill(state);
}

#ifdef VIREON_HAVE_OSMESA
void BM_LlvmpipeTexturedFill(benchmark::State& state)
{
    const float modulate = state.range(0) / 100.0f;
    CLlvmpipeScene scene(modulate);
    if (!CheckLlvmpipe(state, scene.RendererName()))
        return;
    if (!CheckTexel(state, scene, modulate))
        return;
    for (auto _ : state)
        scene.Frame();
    ReportFill(state);
}
#endif

} // namespace

// Our rows: grey 80 and 100, each with the light still and moving.
void OurRows(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"grey", "moving"});
    for (int grey : {80, 100})
        for (int moving : {0, 1})
            b->Args({grey, moving});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_OursTexturedFill)->Apply(OurRows);
#ifdef VIREON_HAVE_OSMESA
BENCHMARK(BM_LlvmpipeTexturedFill)->ArgName("grey")->Arg(80)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

int main(int argc, char** argv)
{
#ifdef VIREON_HAVE_OSMESA
    return RunBenchmarks(argc, argv, [] { return std::string(CLlvmpipeScene().RendererName()); });
#else
    return RunBenchmarks(argc, argv, nullptr);
#endif
}
