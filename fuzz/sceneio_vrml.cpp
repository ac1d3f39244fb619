// Bytes through the scene read path (gzip, VRML, native), from memory, into a root and a
// group: every read either fails or gives a tree whose references all come back on delete.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "fuzz/FuzzTextureCache.h"
#include "libs/sceneio/SceneIoMemory.h"
#include "model/GroupNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzTextureCache* cache = [] {
        auto* c = new CFuzzTextureCache;
        SetTextureCache(c);
        return c;
    }();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        auto root = std::make_unique<CRootNode>();
        SIOReadSceneFromMemory(root.get(), bytes, "/fuzz/scene.wrl", nullptr);
        auto group = std::make_unique<CGroupNode>();
        SIOReadSceneFromMemory(group.get(), bytes, "/fuzz/scene.wrl", [](const std::string&, int) { return 0; });
    }
    if (cache->Total() != 0)
        std::abort();
    return 0;
}
