/*
 * Hands out handles that are pointers to heap entries, and keeps each entry until the cache is
 * destroyed so that a stale handle can still be recognised. Acquire finds or makes an entry, and
 * Release moves it to the graveyard when its count reaches zero. AddRef, Release, GetName and
 * Rename pass the handle through Check first; GetCount and IsReleased read the entry directly.
 */
#include "tests/support/CountingTextureCache.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/base/NoCase.h"

namespace vireon::test {

namespace {

bool SameBasePath(const std::optional<std::string>& a, std::optional<std::string_view> b)
{
    // An absent base path matches only another absent one.
    if (!a || !b)
        return !a && !b;
    return EqualsNoCase(*a, *b);
}

} // namespace

CCountingTextureCache::~CCountingTextureCache() = default;

// Only addresses are compared, so a handle found in neither list is not dereferenced. The list
// lock is released on return, and callers lock again for what they change.
CCountingTextureCache::Entry* CCountingTextureCache::Check(TextureHandle handle, const char* operation) const
{
    if (!handle) {
        ADD_FAILURE() << operation << " called with a null handle";
        return nullptr;
    }
    auto* e = reinterpret_cast<Entry*>(handle);
    std::lock_guard lock(m_listLock);
    const auto owns = [e](const std::unique_ptr<Entry>& p) { return p.get() == e; };
    if (std::any_of(m_graveyard.begin(), m_graveyard.end(), owns)) {
        ADD_FAILURE() << operation << " called with the released texture \"" << e->name << "\"";
        return nullptr;
    }
    if (std::none_of(m_live.begin(), m_live.end(), owns)) {
        ADD_FAILURE() << operation << " called with a handle this cache never gave out";
        return nullptr;
    }
    return e;
}

TextureHandle CCountingTextureCache::Acquire(std::string_view name, std::optional<std::string_view> basePath)
{
    std::lock_guard lock(m_listLock);
    for (const auto& e : m_live) {
        bool same;
        {
            // The name lock nests inside the list lock; taking them the other way round elsewhere
            // could deadlock.
            std::lock_guard nameLock(e->nameLock);
            same = EqualsNoCase(e->name, name);
        }
        if (same && SameBasePath(e->basePath, basePath)) {
            // Still under the list lock, so Release cannot retire the entry between the match and
            // this increment.
            e->count.fetch_add(1);
            return ToHandle(e.get());
        }
    }
    auto e = std::make_unique<Entry>();
    e->name = std::string(name);
    if (basePath)
        e->basePath = std::string(*basePath);
    e->count = 1;
    m_live.push_back(std::move(e));
    return ToHandle(m_live.back().get());
}

TextureHandle CCountingTextureCache::AddRef(TextureHandle handle)
{
    Entry* e = Check(handle, "AddRef");
    if (!e)
        return handle;
    // The caller holds a reference, so the count cannot reach zero meanwhile: no lock needed.
    e->count.fetch_add(1);
    return handle;
}

void CCountingTextureCache::Release(TextureHandle handle)
{
    Entry* e = Check(handle, "Release");
    if (!e)
        return;
    std::lock_guard lock(m_listLock);
    // fetch_sub returns the old value: 2 means one reference remains and the entry stays live, 1
    // means this was the last.
    if (e->count.fetch_sub(1) != 1)
        return;
    e->released = true;
    const auto it = std::find_if(m_live.begin(), m_live.end(), [e](const auto& p) { return p.get() == e; });
    // Only the owning pointer moves. The Entry keeps its address, so Check can still find old
    // handles in the graveyard.
    m_graveyard.push_back(std::move(*it));
    m_live.erase(it);
}

std::string CCountingTextureCache::GetName(TextureHandle handle)
{
    Entry* e = Check(handle, "GetName");
    if (!e)
        return {};
    std::lock_guard nameLock(e->nameLock);
    return e->name;
}

int CCountingTextureCache::GetCount(TextureHandle handle) const
{
    // Bypasses Check, so a null or released handle gives 0 without failing the test.
    auto* e = reinterpret_cast<Entry*>(handle);
    std::lock_guard lock(m_listLock);
    return e && !e->released ? e->count.load() : 0;
}

size_t CCountingTextureCache::GetLiveEntryCount() const
{
    std::lock_guard lock(m_listLock);
    return m_live.size();
}

int CCountingTextureCache::GetTotalCount() const
{
    std::lock_guard lock(m_listLock);
    int total = 0;
    // AddRef does not take the list lock, so the sum is exact only while no other thread adds
    // references.
    for (const auto& e : m_live)
        total += e->count.load();
    return total;
}

bool CCountingTextureCache::IsReleased(TextureHandle handle) const
{
    std::lock_guard lock(m_listLock);
    return reinterpret_cast<Entry*>(handle)->released;
}

void CCountingTextureCache::Rename(TextureHandle handle, std::string_view newName)
{
    Entry* e = Check(handle, "Rename");
    if (!e)
        return;
    std::lock_guard nameLock(e->nameLock);
    e->name = std::string(newName);
}

} // namespace vireon::test
