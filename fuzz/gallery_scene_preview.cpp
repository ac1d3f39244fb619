// Arbitrary bytes as a scene or object file of the 3D galleries: read through the scene
// library's memory path into a group, measured, given each kind's camera, and rendered as an
// 8 x 8 two-state thumbnail on the software kit. Nothing may crash, and every camera is finite.

#include "fuzz/FuzzTextureCache.h"
#include "gallery/ScenePreview.h"
#include "libs/sceneio/SceneIoMemory.h"
#include "model/GroupNode.h"
#include "renderhost/RenderKitList.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

namespace {

bool Finite(const CFrame& f)
{
    for (const CVector3& v : {f.O, f.X, f.Y, f.Z})
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return false;
    return true;
}

// The software kit of the program folder (the target's own), once.
bool KitReady()
{
    static const bool ready = [] {
        std::error_code ec;
        const auto folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
        CRenderKitList& kits = GetRenderKitList();
        return kits.ScanRenderKits(folder.string()) && kits.SelectRenderKit(0);
    }();
    return ready;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzTextureCache* cache = [] {
        auto* c = new CFuzzTextureCache;
        SetTextureCache(c);
        return c;
    }();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto group = std::make_unique<CGroupNode>();
    if (SIOReadSceneFromMemory(group.get(), bytes, "/fuzz/scene.wrl", nullptr) < 0)
        return 0;
    CScenePreview preview(group.release());
    for (auto setup : {SetupSceneCamera, SetupObjectCamera, SetupShapeCamera}) {
        setup(preview);
        if (!Finite(preview.Camera) || !std::isfinite(preview.FieldOfView) || !std::isfinite(preview.Extent)
            || !std::isfinite(preview.Height) || preview.Extent <= 0 || preview.Height <= 0)
            std::abort();
    }
    SetupSceneCamera(preview);
    StepSceneFrame(preview);
    StepObjectFrame(preview);
    if (!Finite(preview.Camera))
        std::abort();
    if (KitReady()) {
        QImage image(8, 16, QImage::Format_RGB32);
        image.fill(0);
        QPainter painter(&image);
        for (uint32_t background : {0xFFFFFFu, 0x800000u}) {
            if (preview.PrepareContext(8, 8, background))
                preview.Render(&painter, *preview.Root);
            painter.translate(0, 8);
        }
    }
    return 0;
}
