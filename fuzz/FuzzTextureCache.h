#pragma once

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#include "model/TextureCache.h"

// A small texture cache for the fuzz targets: one entry per exact name, counted, never freed,
// so that a target can check that every reference a read took was given back.
class CFuzzTextureCache final : public CTextureCache {
public:
    TextureHandle Acquire(std::string_view name, std::optional<std::string_view>) override
    {
        std::lock_guard lock(m_lock);
        for (Entry& e : m_entries)
            if (e.name == name) {
                ++e.count;
                return reinterpret_cast<TextureHandle>(&e);
            }
        Entry& e = m_entries.emplace_back();
        e.name = name;
        e.count = 1;
        return reinterpret_cast<TextureHandle>(&e);
    }
    TextureHandle AddRef(TextureHandle h) override
    {
        ++Get(h).count;
        return h;
    }
    void Release(TextureHandle h) override
    {
        if (--Get(h).count < 0)
            std::abort();
    }
    std::string GetName(TextureHandle h) override { return Get(h).name; }
    int Total()
    {
        std::lock_guard lock(m_lock);
        int n = 0;
        for (const Entry& e : m_entries)
            n += e.count;
        return n;
    }

private:
    struct Entry {
        std::string name;
        std::atomic<int> count{0};
    };
    Entry& Get(TextureHandle h) { return *reinterpret_cast<Entry*>(h); }
    std::mutex m_lock;
    std::deque<Entry> m_entries;
};
