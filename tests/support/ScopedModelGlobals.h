#pragma once

#include <memory>

#include "model/TextureCache.h"
#include "model/UndoManager.h"
#include "tests/support/CountingTextureCache.h"

// Installs any cache as the process-wide one, whatever holds the role: the reset that
// production code cannot reach (SetTextureCache replaces only the do-nothing cache).
class CTextureCacheTestAccess {
public:
    static CTextureCache* Exchange(CTextureCache* pCache);
};

namespace vireon::test {

// A fresh undo manager and a fresh counting texture cache, installed as the process-wide ones
// for the lifetime of the object; the previous ones come back afterwards. The manager is
// cleared before the cache goes, so actions release their references into it.
class CScopedModelGlobals {
public:
    CScopedModelGlobals();
    ~CScopedModelGlobals();
    CScopedModelGlobals(const CScopedModelGlobals&) = delete;
    CScopedModelGlobals& operator=(const CScopedModelGlobals&) = delete;

    CUndoManager& Undo() { return *m_pManager; }
    CCountingTextureCache& Cache() { return *m_pCache; }

private:
    std::unique_ptr<CCountingTextureCache> m_pCache;
    std::unique_ptr<CUndoManager> m_pManager;
    CUndoManager* m_pPreviousManager;
    CTextureCache* m_pPreviousCache;
};

// Installs only a given cache (for tests of the do-nothing cache and of installation).
class CScopedTextureCache {
public:
    explicit CScopedTextureCache(CTextureCache* pCache) : m_pPrevious(CTextureCacheTestAccess::Exchange(pCache)) {}
    ~CScopedTextureCache() { CTextureCacheTestAccess::Exchange(m_pPrevious); }
    CScopedTextureCache(const CScopedTextureCache&) = delete;
    CScopedTextureCache& operator=(const CScopedTextureCache&) = delete;

private:
    CTextureCache* m_pPrevious;
};

} // namespace vireon::test
