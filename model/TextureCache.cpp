/*
 * Holds the process-wide cache pointer, which starts at a static do-nothing instance until
 * SetTextureCache swaps in a real one.
 */
#include "model/TextureCache.h"

namespace {
constinit CNullTextureCache g_nullTextureCache;
} // namespace

// Constant-initialised, so the pointer is valid before any dynamic initialisation runs.
constinit std::atomic<CTextureCache*> CTextureCache::s_pCurrent{&g_nullTextureCache};

CNullTextureCache& CNullTextureCache::Instance()
{
    return g_nullTextureCache;
}

CTextureCache& GetTextureCache()
{
    return *CTextureCache::s_pCurrent.load(std::memory_order_acquire);
}

void SetTextureCache(CTextureCache* pCache)
{
    if (!pCache)
        return;
    CTextureCache* expected = &g_nullTextureCache;
    // Pairs with the acquire load in GetTextureCache: a thread that sees the new pointer also sees
    // the cache's construction.
    CTextureCache::s_pCurrent.compare_exchange_strong(expected, pCache, std::memory_order_acq_rel);
}
