/*
 * Checks the texture cache contract with a counting fake: handles are shared by name and base
 * path, counted up by Acquire and AddRef and given up by Release, and an entry goes with its last
 * reference. Calls go through the cache interface or the process-wide accessor, while the fake's
 * own queries show the counts behind the handles. The process-wide cache is shared state, so tests
 * that replace it do so inside a scope object.
 */
#include "model/TextureCache.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ScopedModelGlobals.h"

namespace {

using vireon::test::CCountingTextureCache;
using vireon::test::CScopedTextureCache;

TEST(TextureCache, NamesMatchIgnoringCaseWithEqualBasePaths)
{
    CCountingTextureCache cache;
    CTextureCache& c = cache;
    TextureHandle a = c.Acquire("Wood.bmp", std::nullopt);
    TextureHandle b = c.Acquire("WOOD.BMP", std::nullopt);
    EXPECT_EQ(a, b);
    EXPECT_EQ(cache.GetCount(a), 2);

    TextureHandle inFolder1 = c.Acquire("wood.bmp", "/scenes/one.wrl");
    TextureHandle inFolder1Again = c.Acquire("wood.bmp", "/SCENES/One.wrl");
    TextureHandle inFolder2 = c.Acquire("wood.bmp", "/scenes/two.wrl");
    EXPECT_NE(inFolder1, a) << "a base path and none give two handles";
    EXPECT_EQ(inFolder1, inFolder1Again);
    EXPECT_NE(inFolder1, inFolder2);

    // a and b are one handle with a count of 2, so the first release leaves 1 and the entry stays.
    c.Release(a);
    EXPECT_FALSE(cache.IsReleased(a));
    c.Release(b);
    EXPECT_TRUE(cache.IsReleased(a)) << "the second release removes the entry";
    // inFolder1 and inFolder1Again are one entry counted twice, so two entries need three
    // releases.
    for (TextureHandle h : {inFolder1, inFolder1Again, inFolder2})
        c.Release(h);
    EXPECT_EQ(cache.GetLiveEntryCount(), 0u);
}

TEST(TextureCache, GetNameGivesTheNameThenTheResolvedPath)
{
    CCountingTextureCache cache;
    TextureHandle h = cache.Acquire("brick", std::nullopt);
    EXPECT_EQ(cache.GetName(h), "brick");
    std::string copy = cache.GetName(h);
    cache.Rename(h, "/data/textures/brick.jpg");
    EXPECT_EQ(cache.GetName(h), "/data/textures/brick.jpg");
    EXPECT_EQ(copy, "brick") << "a name taken before the rename stays valid";
    // Acquire and this AddRef make two references, which is why two releases follow.
    EXPECT_EQ(cache.AddRef(h), h);
    cache.Release(h);
    cache.Release(h);
}

TEST(TextureCache, DoNothingCacheGivesNoTextures)
{
    CScopedTextureCache scope(&CNullTextureCache::Instance());
    CTextureCache& c = GetTextureCache();
    EXPECT_EQ(&c, &CNullTextureCache::Instance());
    EXPECT_EQ(c.Acquire("Wood.bmp", std::nullopt), nullptr);
    EXPECT_EQ(c.Acquire("Wood.bmp", "/a/b.wrl"), nullptr);
    // Holders skip null handles, so nothing reaches the cache.
    EXPECT_EQ(AddTextureRef(nullptr), nullptr);
    ReleaseTexture(nullptr);
}

TEST(TextureCache, SetTextureCacheReplacesOnlyTheDoNothingCache)
{
    CScopedTextureCache scope(&CNullTextureCache::Instance());
    CCountingTextureCache loader;
    CCountingTextureCache later;
    // Null must not become the cache: GetTextureCache returns a reference, so there has to be an
    // object behind it.
    SetTextureCache(nullptr);
    EXPECT_EQ(&GetTextureCache(), &CNullTextureCache::Instance());
    SetTextureCache(&loader);
    EXPECT_EQ(&GetTextureCache(), &loader);
    SetTextureCache(&later);
    EXPECT_EQ(&GetTextureCache(), &loader) << "the first real cache stays for the run";
    SetTextureCache(&CNullTextureCache::Instance());
    EXPECT_EQ(&GetTextureCache(), &loader);
}

// Run once under ThreadSanitizer as well (see the closing note): eight threads share four
// entries through the process-wide cache.
TEST(TextureCache, ConcurrentUseEndsWithEveryCountAtZero)
{
    CCountingTextureCache cache;
    // Declared after the cache, so it is destroyed first, while the fake still exists.
    CScopedTextureCache scope(&cache);
    const char* const names[] = {"a.bmp", "B.bmp", "c.jpg", "D.png"};
    const char* const otherCase[] = {"A.BMP", "b.bmp", "C.JPG", "d.png"};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &names, &otherCase] {
            CTextureCache& c = GetTextureCache();
            for (int i = 0; i < 2000; ++i) {
                // The offset t makes threads meet on one entry with different spellings: thread 0
                // at i = 1 asks for "B.bmp", thread 3 at i = 2 also gets k = 1 but asks for
                // "b.bmp".
                const int k = (i + t) % 4;
                TextureHandle h = c.Acquire((i & 1) ? names[k] : otherCase[k], std::nullopt);
                TextureHandle h2 = c.AddRef(h);
                if (c.GetName(h).empty())
                    ADD_FAILURE() << "empty name";
                c.Release(h2);
                c.Release(h);
            }
        });
    }
    // The counts mean something only after every thread has given back both of its references.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(cache.GetTotalCount(), 0);
    EXPECT_EQ(cache.GetLiveEntryCount(), 0u);
}

TEST(TextureCache, ConcurrentAcquireMatchesNamesIgnoringCase)
{
    CCountingTextureCache cache;
    // Sized up front and with one slot for each thread, so the threads write without a lock and no
    // element moves.
    std::vector<TextureHandle> held(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &cache, &held] { held[t] = cache.Acquire(t % 2 ? "Sky.BMP" : "sky.bmp", std::nullopt); });
    for (auto& th : threads)
        th.join();
    for (TextureHandle h : held)
        EXPECT_EQ(h, held[0]);
    EXPECT_EQ(cache.GetCount(held[0]), 8);
    for (TextureHandle h : held)
        cache.Release(h);
    EXPECT_EQ(cache.GetLiveEntryCount(), 0u);
}

} // namespace
