/*
 * Supplies the parts a plug-in does not make, so that callers can set them up and draw with them
 * as usual and simply get no effect. CreateDefaultRenderObject picks a class by interface id and
 * hands back a fresh heap object. The objects keep no state, so no argument is stored or read and
 * the order of calls does not matter. Destroy frees the object at once, so nothing may touch it
 * afterwards.
 */
#include "renderhost/RenderDefaults.h"

#include <new>

namespace {

// The callback is dropped, so this object never requests an image, and SetImage leaves the
// caller's pixels unread.
class CDefaultImageSource final : public CPluginImageSource {
public:
    void Destroy() override { delete this; }
    void SetRequestCallback(RenderRequestCallback, void*) override {}
    void SetImage(const void*, int, int, int, const void*, int) override {}
    void ShareImage(CPluginImageSource*) override {}
};

class CDefaultMaterial final : public CPluginMaterial {
public:
    void Destroy() override { delete this; }
    void Setup(int) override {}
    void SetTexture(CPluginImageSource*) override {}
    void SetColor(const float*) override {}
    void SetHighlight1(int) override {}
    void SetHighlight2(int) override {}
    void SetHighlight3(int) override {}
    void SetSecondColor(const float*) override {}
    void SetSecondColorOn(int) override {}
    void SetMask(const uint8_t*) override {}
    void SetMaskOn(int) override {}
    void SetOption(int) override {}
    void Update() override {}
};

class CDefaultMaterialList final : public CPluginMaterialList {
public:
    void Destroy() override { delete this; }
    void SetCount(int) override {}
    void Append(CPluginMaterial*) override {}
};

class CDefaultVertexSet final : public CPluginVertexSet {
public:
    void Destroy() override { delete this; }
    void SetVertices(const float*, int) override {}
    void Prepare(CPluginRenderer*) override {}
};

class CDefaultFaceSet final : public CPluginFaceSet {
public:
    void Destroy() override { delete this; }
    void SetCounts(int, int, int) override {}
    void AddContour(const int32_t*, int) override {}
    void AddHole(const int32_t*, int) override {}
    void SetMapping(int, const int32_t*, const float*) override {}
    void SetVertexSet(CPluginVertexSet*) override {}
    void SetMaterialList(CPluginMaterialList*) override {}
    void SetOption10(int) override {}
    void SetOption12(int) override {}
    void SetOption13(int) override {}
    void Draw(CPluginRenderer*) override {}
};

class CDefaultLight final : public CPluginLight {
public:
    void Destroy() override { delete this; }
    void Setup(int) override {}
    void SetDirection(const float*) override {}
    void BeginFrame(CPluginRenderer*) override {}
    void EndFrame(CPluginRenderer*) override {}
};

} // namespace

CPluginObject* CreateDefaultRenderObject(int id)
{
    // Null has two causes here: no class for the id, or no memory, since the nothrow new answers
    // null instead of throwing. Callers must check even for the ids listed.
    switch (id) {
    case kRenderInterfaceImageSource:
        return new (std::nothrow) CDefaultImageSource;
    case kRenderInterfaceMaterial:
        return new (std::nothrow) CDefaultMaterial;
    case kRenderInterfaceMaterialList:
        return new (std::nothrow) CDefaultMaterialList;
    case kRenderInterfaceVertexSet:
        return new (std::nothrow) CDefaultVertexSet;
    case kRenderInterfaceFaceSet:
        return new (std::nothrow) CDefaultFaceSet;
    case kRenderInterfaceLight:
        return new (std::nothrow) CDefaultLight;
    default:
        return nullptr;
    }
}
