// One small render plug-in for the registry tests; compile definitions make its variants.
//   TESTKIT_VERSION "..."   version text (default the right one)
//   TESTKIT_MINOR n         minor version (default 1)
//   TESTKIT_NULL_KIT        answers no kit object
//   TESTKIT_UNWORKABLE      answers "unWorkable" 1
//   TESTKIT_DEPTH n         colour depth (default 32)
//   TESTKIT_MMX n           MMX used (default 1)
//   TESTKIT_NO_NAME         answers no long name
//   TESTKIT_NOTHING         makes nothing at all (otherwise it makes renderers and nothing else)
//   TESTKIT_NO_EXPORT       exports no getDllFeature
#include "libs/render/RenderPlugin.h"

#include <cstdint>
#include <cstring>
#include <new>

#ifndef TESTKIT_VERSION
#define TESTKIT_VERSION "POLYRAST 18dec96"
#endif
#ifndef TESTKIT_MINOR
#define TESTKIT_MINOR 1
#endif
#ifndef TESTKIT_DEPTH
#define TESTKIT_DEPTH 32
#endif
#ifndef TESTKIT_MMX
#define TESTKIT_MMX 1
#endif

namespace {

class CTestRenderer final : public CPluginRenderer {
public:
    void Destroy() override { delete this; }
    void SetSize(int*, int*, int, int, int) override {}
    void SetFieldOfView(float) override {}
    void SetFrontClip(float) override {}
    void SetBackground(const float*) override {}
    void BeginFrame(int) override {}
    void StartDrawing() override {}
    void EndFrame(int) override {}
    int LockFrame(void** bits, int* pitch, int* width, int* height, int* bitsPerPixel) override
    {
        *bits = m_pixel;
        *pitch = 4;
        *width = 1;
        *height = 1;
        *bitsPerPixel = 32;
        return 1;
    }
    void UnlockFrame() override {}
    void SetModelView(const float*) override {}

private:
    uint32_t m_pixel[1] = {0xFF000000u};
};

class CTestKit final : public CPluginKit {
public:
    CPluginObject* Create(int id) override
    {
#if defined(TESTKIT_NOTHING)
        (void)id;
        return nullptr;
#else
        return id == kRenderInterfaceRenderer ? new (std::nothrow) CTestRenderer : nullptr;
#endif
    }
};

CTestKit g_kit;

void* Number(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}

} // namespace

#if defined(TESTKIT_NO_EXPORT)
extern "C" __attribute__((visibility("default"))) void* otherFeature(const char* name)
#else
extern "C" __attribute__((visibility("default"))) void* getDllFeature(const char* name)
#endif
{
    if (std::strcmp(name, kFeatureLongName) == 0) {
#if defined(TESTKIT_NO_NAME)
        return nullptr;
#else
        return const_cast<char*>("Test kit " TESTKIT_NAME);
#endif
    }
    if (std::strcmp(name, kFeatureColorDepth) == 0)
        return Number(TESTKIT_DEPTH);
    if (std::strcmp(name, kFeatureMmxUsed) == 0)
        return Number(TESTKIT_MMX);
    if (std::strcmp(name, kFeatureVersion) == 0)
        return const_cast<char*>(TESTKIT_VERSION);
    if (std::strcmp(name, kFeatureMinorVersion) == 0)
        return Number(TESTKIT_MINOR);
    if (std::strcmp(name, kFeatureKit) == 0) {
#if defined(TESTKIT_NULL_KIT)
        return nullptr;
#else
        return static_cast<CPluginKit*>(&g_kit);
#endif
    }
    if (std::strcmp(name, kFeatureUnworkable) == 0) {
#if defined(TESTKIT_UNWORKABLE)
        return Number(1);
#else
        return Number(0);
#endif
    }
    return nullptr;
}
