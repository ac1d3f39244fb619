// Bytes through the scene read path (gzip, VRML, native), from memory, into a root and a
// group: every read either fails or gives a tree whose references all come back on delete.
// Inline and EXTERNPROTO files come from an in-memory table: a few fixed files, and whatever
// follows a line "#--file--" in the input, as /fuzz/extra.wrl.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "fuzz/FuzzTextureCache.h"
#include "libs/sceneio/Gzip.h"
#include "libs/sceneio/SceneIoMemory.h"
#include "libs/sceneio/VrmlFiles.h"
#include "model/GroupNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzTextureCache* cache = [] {
        auto* c = new CFuzzTextureCache;
        SetTextureCache(c);
        return c;
    }();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CMemoryFileSource files;
    files.Put("/fuzz/lib.wrl", "#VRML V2.0 utf8\nPROTO Tile [ field SFVec3f size 1 1 1 exposedField SFColor c 1 0 0 ] "
                               "{ Shape { appearance Appearance { material Material { diffuseColor IS c } } "
                               "geometry Box { size IS size } } }\nPROTO Ball [ ] { Sphere { } }\n");
    files.Put("/fuzz/part.wrl", "#VRML V2.0 utf8\nTransform { children [ Shape { geometry Cone { } } "
                                "Inline { url \"part.wrl\" } ] }\n");
    static const std::string packed = [] {
        std::string out;
        GzipCompress("#VRML V2.0 utf8\nDEF Packed Transform { children Shape { geometry Cylinder { } } }\n", out);
        return out;
    }();
    files.Put("/fuzz/packed.wrl.gz", packed);
    constexpr std::string_view kMarker = "\n#--file--\n";
    if (const size_t at = bytes.find(kMarker); at != std::string_view::npos) {
        files.Put("/fuzz/extra.wrl", std::string(bytes.substr(at + kMarker.size())));
        bytes = bytes.substr(0, at + 1);
    }
    {
        auto root = std::make_unique<CRootNode>();
        SIOReadSceneFromMemory(root.get(), bytes, "/fuzz/scene.wrl", nullptr, files);
        auto group = std::make_unique<CGroupNode>();
        SIOReadSceneFromMemory(group.get(), bytes, "/fuzz/scene.wrl", [](const std::string&, int) { return 0; },
                               files);
    }
    if (cache->Total() != 0)
        std::abort();
    return 0;
}
