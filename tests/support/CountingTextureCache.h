#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/TextureCache.h"

namespace vireon::test {

// A texture cache for tests that counts references per entry. Entries are never freed while
// the cache lives: a released entry moves to a graveyard, and any call with its handle fails
// the running test instead of touching freed memory. It keeps the interface's two rules: count
// changes are atomic on one counter, and the removal at zero happens under the list lock that
// Acquire's lookup takes.
class CCountingTextureCache final : public CTextureCache {
public:
    CCountingTextureCache() = default;
    ~CCountingTextureCache() override;

    TextureHandle Acquire(std::string_view name, std::optional<std::string_view> basePath) override;
    TextureHandle AddRef(TextureHandle handle) override;
    void Release(TextureHandle handle) override;
    std::string GetName(TextureHandle handle) override;

    // The references held on the handle now (0 once released or for a graveyard entry).
    int GetCount(TextureHandle handle) const;
    // Live entries, and the sum of their counts.
    size_t GetLiveEntryCount() const;
    int GetTotalCount() const;
    bool IsReleased(TextureHandle handle) const;
    // What the loader does once it resolved the file: the entry gets a new name.
    void Rename(TextureHandle handle, std::string_view newName);

private:
    struct Entry {
        std::string name;  // guarded by nameLock
        mutable std::mutex nameLock;
        std::optional<std::string> basePath;
        std::atomic<int> count{0};
        bool released = false;  // guarded by the list lock
    };

    Entry* Check(TextureHandle handle, const char* operation) const;
    static TextureHandle ToHandle(Entry* e) { return reinterpret_cast<TextureHandle>(e); }

    mutable std::mutex m_listLock;
    std::vector<std::unique_ptr<Entry>> m_live;       // guarded by m_listLock
    std::vector<std::unique_ptr<Entry>> m_graveyard;  // guarded by m_listLock
};

} // namespace vireon::test
