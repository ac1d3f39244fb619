#pragma once

#include <mutex>

class CTextureEntry;
class CTextureSource;

// What the texture loader needs of a render kit. The render plug-in registry's kit (CRenderKit)
// derives from it, so the model never depends on the 3D view.
//
// The render lock is held by whoever draws with the kit or binds textures to its materials, and
// by the texture loader while it hands an image to one of the kit's device textures. A kit calls
// the loader's request callback (CTextureLoader::RequestLoadWithDepth) only while it holds its
// render lock. Lock order: the loader's list lock, a kit's render lock, one entry's lock.
class CRenderKitBase {
public:
    CRenderKitBase() = default;
    virtual ~CRenderKitBase() = default;
    CRenderKitBase(const CRenderKitBase&) = delete;
    CRenderKitBase& operator=(const CRenderKitBase&) = delete;

    std::recursive_mutex& GetRenderLock() { return m_renderLock; }

    // A new device texture of this kit for the entry, with one reference, that has registered
    // the loader's request callback with the entry as its context. Called with the render lock
    // held. A kit that makes no device textures answers null: its entries are never loaded.
    virtual CTextureSource* CreateTextureSource(CTextureEntry* /*entry*/) { return nullptr; }

private:
    std::recursive_mutex m_renderLock;
};
