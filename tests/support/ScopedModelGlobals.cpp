/*
 * Swaps the process-wide undo manager and texture cache for fresh ones and puts the earlier ones
 * back on destruction.
 */
#include "tests/support/ScopedModelGlobals.h"

#include <gtest/gtest.h>

CTextureCache* CTextureCacheTestAccess::Exchange(CTextureCache* pCache)
{
    return CTextureCache::s_pCurrent.exchange(pCache);
}

namespace vireon::test {

CScopedModelGlobals::CScopedModelGlobals()
    : m_pCache(std::make_unique<CCountingTextureCache>()), m_pManager(std::make_unique<CUndoManager>()),
      m_pPreviousManager(GetCurrentUndoManager()), m_pPreviousCache(CTextureCacheTestAccess::Exchange(m_pCache.get()))
{
    SetCurrentUndoManager(m_pManager.get());
}

CScopedModelGlobals::~CScopedModelGlobals()
{
    // Cleared while the counting cache is still installed.
    m_pManager->Clear();
    SetCurrentUndoManager(m_pPreviousManager);
    m_pManager.reset();
    // Counted only after the manager is gone, so references held by its actions are not reported.
    EXPECT_EQ(m_pCache->GetTotalCount(), 0) << "texture references still held at the end of the test";
    CTextureCacheTestAccess::Exchange(m_pPreviousCache);
}

} // namespace vireon::test
