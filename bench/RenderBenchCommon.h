#pragma once

// What the render benchmarks share: the view both sides draw, our renderer set up for it, an
// OSMesa buffer made current for llvmpipe's side, and the program's start (one core, llvmpipe
// rasterising on the calling thread).
#include "libs/render/RenderPlugin.h"

#include <benchmark/benchmark.h>

#ifdef VIREON_HAVE_OSMESA
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>
#endif

#include <sched.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" void* getDllFeature(const char* name);

namespace renderbench {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr double kFieldOfView = 0.75;

inline void Release(CPluginObject* object)
{
    if (object != nullptr && --object->refCount == 0)
        object->Destroy();
}

// Our renderer for the whole view, with the benchmarks' field of view, front clip and
// background.
inline CPluginRenderer* CreateViewRenderer(CPluginKit* kit)
{
    auto* renderer = static_cast<CPluginRenderer*>(kit->Create(kRenderInterfaceRenderer));
    int w = kWidth, h = kHeight;
    renderer->SetSize(&w, &h, 0, 0, 1);
    renderer->SetFieldOfView(static_cast<float>(kFieldOfView));
    renderer->SetFrontClip(-0.4f);
    const float background[3] = {0.1f, 0.2f, 0.3f};
    renderer->SetBackground(background);
    return renderer;
}

// Ends a frame of ours and touches its picture, so that nothing of the frame is left undone.
inline void FinishFrame(CPluginRenderer* renderer)
{
    renderer->EndFrame(32);
    void* bits = nullptr;
    int pitch, w, h, bpp;
    renderer->LockFrame(&bits, &pitch, &w, &h, &bpp);
    benchmark::DoNotOptimize(bits);
    renderer->UnlockFrame();
}

// The pixel at (x, y from the bottom) of our last frame, as 0xRRGGBB.
inline uint32_t FramePixel(CPluginRenderer* renderer, int x, int y)
{
    void* bits = nullptr;
    int pitch, w, h, bpp;
    renderer->LockFrame(&bits, &pitch, &w, &h, &bpp);
    uint32_t pixel = static_cast<const uint32_t*>(bits)[size_t(y) * w + x] & 0xFFFFFF;
    renderer->UnlockFrame();
    return pixel;
}

#ifdef VIREON_HAVE_OSMESA
// Fills GL entry points from OSMesa itself: the program's other libraries may bring another GL
// library whose symbols would win.
class CGlLoader {
public:
    template <class Function>
    void operator()(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(OSMesaGetProcAddress(name));
        m_ok = m_ok && function != nullptr;
    }
    bool Ok() const { return m_ok; }

private:
    bool m_ok = true;
};

// llvmpipe's target: an OSMesa BGRA buffer of the view with a 24-bit depth buffer, made current.
class COsMesaTarget {
public:
    COsMesaTarget()
    {
        m_context = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
        m_buffer.resize(size_t(kWidth) * kHeight);
        m_current = m_context != nullptr &&
                    OSMesaMakeCurrent(m_context, m_buffer.data(), GL_UNSIGNED_BYTE, kWidth, kHeight);
    }
    ~COsMesaTarget()
    {
        if (m_context != nullptr)
            OSMesaDestroyContext(m_context);
    }
    COsMesaTarget(const COsMesaTarget&) = delete;
    COsMesaTarget& operator=(const COsMesaTarget&) = delete;

    bool IsCurrent() const { return m_current; }
    void ReadRendererName(decltype(&glGetString) getString)
    {
        const char* renderer = reinterpret_cast<const char*>(getString(GL_RENDERER));
        m_rendererName = renderer != nullptr ? renderer : "";
    }
    const std::string& RendererName() const { return m_rendererName; }

    // The pixel at (x, y from the bottom), as 0xRRGGBB.
    uint32_t Pixel(int x, int y) const { return m_buffer[size_t(y) * kWidth + x] & 0xFFFFFF; }
    const uint32_t* Bits() const { return m_buffer.data(); }

private:
    OSMesaContext m_context = nullptr;
    std::vector<uint32_t> m_buffer;
    std::string m_rendererName;
    bool m_current = false;
};

// Skips the benchmark unless the GL renderer is llvmpipe.
inline bool CheckLlvmpipe(benchmark::State& state, const std::string& rendererName)
{
    if (rendererName.find("llvmpipe") != std::string::npos)
        return true;
    state.SkipWithError(("not llvmpipe: " + rendererName).c_str());
    return false;
}
#endif

// Asks Mesa for llvmpipe rasterising on the calling thread (unless the environment sets
// LP_NUM_THREADS), warns when not pinned to one core, prints the GL renderer the probe reports
// (no probe: OSMesa is missing), then runs the benchmarks.
inline int RunBenchmarks(int argc, char** argv, std::string (*probeRenderer)())
{
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("LP_NUM_THREADS", "0", 0);
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) != 1)
        std::fprintf(stderr, "warning: not pinned to one core; run under taskset -c N\n");
    std::printf("LP_NUM_THREADS=%s\n", std::getenv("LP_NUM_THREADS"));
    if (probeRenderer != nullptr)
        std::printf("GL_RENDERER: %s\n", probeRenderer().c_str());
    else
        std::printf("GL_RENDERER: none (OSMesa not found at configure time)\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace renderbench
