// The native scene reader on arbitrary bytes (behind the native magic), from memory, into a
// root and a group: every read either fails or gives a tree whose references all come back on delete.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzTextureCache.h"
#include "libs/sceneio/NativeFormat.h"
#include "libs/sceneio/SceneIoMemory.h"
#include "model/GroupNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzTextureCache* cache = [] {
        auto* c = new CFuzzTextureCache;
        SetTextureCache(c);
        return c;
    }();
    // Every input is a native file: the magic first, then the fuzzer's bytes.
    std::string file(kNativeMagic);
    file.append(reinterpret_cast<const char*>(data), size);
    if (size >= kNativeMagic.size() && std::string_view(reinterpret_cast<const char*>(data), 8) == kNativeMagic)
        file.erase(0, kNativeMagic.size());
    const std::string_view bytes(file);
    {
        auto root = std::make_unique<CRootNode>();
        SIOReadSceneFromMemory(root.get(), bytes, "/fuzz/scene.k4t", nullptr);
        auto group = std::make_unique<CGroupNode>();
        SIOReadSceneFromMemory(group.get(), bytes, "/fuzz/scene.k4t", [](const std::string&, int) { return 0; });
    }
    if (cache->Total() != 0)
        std::abort();
    return 0;
}
