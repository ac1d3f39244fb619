// The plug-in's kit and its one exported function.

#include "libs/render/RenderPlugin.h"
#include "libs/render/SoftImage.h"
#include "libs/render/SoftObjects.h"
#include "libs/render/SoftRenderer.h"

#include <cstdint>
#include <cstring>

namespace {

class CSoftKit final : public CPluginKit {
public:
    // Being constexpr, it lets the global kit be initialised at compile time, ready before any
    // constructor of the library runs.
    constexpr CSoftKit() = default;

    CPluginObject* Create(int id) override
    {
        switch (id) {
        case kRenderInterfaceRenderer:
            return CSoftRenderer::Create();
        case kRenderInterfaceImageSource:
            return CSoftImageSource::Create();
        case kRenderInterfaceMaterial:
            return CSoftMaterial::Create();
        case kRenderInterfaceMaterialList:
            return CSoftMaterialList::Create();
        case kRenderInterfaceVertexSet:
            return CSoftVertexSet::Create();
        case kRenderInterfaceFaceSet:
            return CSoftFaceSet::Create();
        case kRenderInterfaceLight:
            return CSoftLight::Create();
        default:
            return nullptr;
        }
    }
};

// The kit has no state, so every load of the library starts afresh.
CSoftKit g_kit;

// The result is a number and not an address, and must not be dereferenced. Zero looks the same as
// the null that answers an unknown name.
void* Number(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}

} // namespace

// C linkage keeps the symbol's name unmangled for lookup by kGetDllFeatureName, and the visibility
// attribute exports it even from a build that hides symbols by default. Names must match exactly,
// including case.
extern "C" __attribute__((visibility("default"))) void* getDllFeature(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The cast serves the return type alone; the text is a constant that the host must not write
    // to.
    if (std::strcmp(name, kFeatureLongName) == 0)
        return const_cast<char*>("Vireon software rasteriser");
    if (std::strcmp(name, kFeatureColorDepth) == 0)
        return Number(32);
    if (std::strcmp(name, kFeatureMmxUsed) == 0) {
#if defined(__i386__) || defined(__x86_64__)
        return Number(1);
#else
        return Number(0);
#endif
    }
    if (std::strcmp(name, kFeatureVersion) == 0)
        return const_cast<char*>(kRenderPluginVersion);
    if (std::strcmp(name, kFeatureMinorVersion) == 0)
        return Number(1);
    // Converted to the interface type before it becomes void*, because the host casts the pointer
    // straight back to CPluginKit*.
    if (std::strcmp(name, kFeatureKit) == 0)
        return static_cast<CPluginKit*>(&g_kit);
    if (std::strcmp(name, kFeatureUnworkable) == 0)
        return Number(0); // the build needs no instruction set beyond the processor's baseline
    return nullptr;
}
