#pragma once

#include <mutex>

#include "model/dib/DibFormat.h"

class CRenderKitBase;
class CTextureEntry;

// A render kit's device texture for texture-cache entries. Several entries that show the same
// file share one, each holding one reference. The render side's texture source derives from it.
//
// Registration contract: the request callback registered with the kit always names an entry that
// is alive. The loader changes the registration (SetLoadCallback) only while it holds the kit's
// render lock; the last Release unregisters it (SetLoadCallback(nullptr)) before the source goes,
// also under the render lock.
class CTextureSource {
public:
    explicit CTextureSource(CRenderKitBase& kit) : m_kit(kit) {}
    CTextureSource(const CTextureSource&) = delete;
    CTextureSource& operator=(const CTextureSource&) = delete;

    CRenderKitBase& GetKit() const { return m_kit; }

    void AddRef();
    // Drops one reference; the last one unregisters the request callback and destroys the
    // source. Call with the kit's render lock held.
    void Release();
    int GetRefCount() const;

    // Hands an image (a bitmap info header followed by its colour table or masks, and the pixel
    // bits) to the kit, which keeps what it needs: the caller may free the image right after.
    virtual void SetImage(const BITMAPINFOHEADER* header, const uint8_t* bits) = 0;
    // Makes this source use the other source's image.
    virtual void ShareImage(CTextureSource& other) = 0;
    // Registers the request callback again with another entry as its context; null removes the
    // registration.
    virtual void SetLoadCallback(CTextureEntry* entry) = 0;

protected:
    virtual ~CTextureSource() = default;

private:
    CRenderKitBase& m_kit;
    mutable std::mutex m_lock;  // guards m_refCount
    int m_refCount = 1;
};
