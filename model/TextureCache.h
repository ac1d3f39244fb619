#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

// Every texture a face, a picture frame or a shape tool shows is a counted handle into the one
// process-wide texture cache.

// Opaque, pointer-sized; null means "no texture". A handle stays valid, and keeps standing for
// the same entry, while at least one reference to it is held. Every held handle is one
// reference.
struct CTextureEntryTag;
using TextureHandle = CTextureEntryTag*;

// The contract between the cache and its users. Callers never pass a null handle to AddRef,
// Release or GetName: a caller holding null (no texture, or the do-nothing cache) skips the call.
//
// The operations may be called from any thread. Every implementation keeps two rules:
// - every change of an entry's count is atomic, on one counter per entry;
// - the removal of an entry whose count reached zero and Acquire's lookup happen under the
//   same lock, so an Acquire never revives an entry that is being removed.
class CTextureCache {
public:
    virtual ~CTextureCache() = default;

    // A new reference owned by the caller. Names that are equal ignoring ASCII case, with base
    // paths equal ignoring case (or both absent), give the same handle.
    virtual TextureHandle Acquire(std::string_view name, std::optional<std::string_view> basePath) = 0;
    // Adds one reference and returns the handle (callers store the result).
    virtual TextureHandle AddRef(TextureHandle handle) = 0;
    // Removes one reference; the last one removes the entry and the handle must not be used.
    virtual void Release(TextureHandle handle) = 0;
    // The entry's file path once resolved, otherwise the name given to Acquire; a copy taken
    // under the entry's lock, since the loader may rename the entry at any time.
    virtual std::string GetName(TextureHandle handle) = 0;

private:
    friend class CTextureCacheTestAccess;  // tests only: installs a test cache unconditionally
    friend CTextureCache& GetTextureCache();
    friend void SetTextureCache(CTextureCache* pCache);
    static std::atomic<CTextureCache*> s_pCurrent;
};

// The do-nothing cache: every texture is "none". One static instance holds the process-wide
// role from the first moment of the program until a real cache is installed.
class CNullTextureCache final : public CTextureCache {
public:
    constexpr CNullTextureCache() = default;
    TextureHandle Acquire(std::string_view, std::optional<std::string_view>) override { return nullptr; }
    TextureHandle AddRef(TextureHandle) override { return nullptr; }
    void Release(TextureHandle) override {}
    std::string GetName(TextureHandle) override { return {}; }

    static CNullTextureCache& Instance();
};

// The process-wide cache; never null (the do-nothing cache until one is installed).
CTextureCache& GetTextureCache();
// Replaces the process-wide cache only while the do-nothing cache holds the role, so the first
// real cache installed stays for the run. A null argument changes nothing.
void SetTextureCache(CTextureCache* pCache);

// Reference helpers that skip null handles, as every holder does.
inline TextureHandle AddTextureRef(TextureHandle handle)
{
    return handle ? GetTextureCache().AddRef(handle) : nullptr;
}
inline void ReleaseTexture(TextureHandle handle)
{
    if (handle)
        GetTextureCache().Release(handle);
}
