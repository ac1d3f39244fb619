#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "model/RenderKitBase.h"
#include "model/TextureCache.h"
#include "model/TextureListener.h"
#include "model/TextureSearchFolders.h"
#include "model/TextureSource.h"
#include "model/dib/DibFormat.h"

// The real texture cache: one entry per texture name and base path, each name resolved to an
// image file, the images read on a background thread when a render kit asks for them and handed
// to the kit's device textures. Entries that resolve to one file share one device texture per
// kit. Windows that show textures listen for arrivals.
//
// Locks, always in this order: the list lock, one render kit's render lock, one entry's lock.
// Only the loader thread ever holds two entry locks (its own entry's, then a sharing partner's).
// Every other thread that takes the list lock announces itself first, and the loader ends its
// pass at the next entry so that no caller waits for a whole pass.

// 1 while a loader thread runs a pass, else 0; the main frame's busy indicator reads it.
extern std::atomic<int> TextureLoaderBusy;

enum class TextureState : int32_t { kIdle = 0, kRequested = 1, kLoaded = 2, kFailed = 3 };

// The texture handle type's tag: an entry is a CTextureEntryTag, so handles convert without casts
// between unrelated types.
struct CTextureEntryTag {};

class CTextureLoaderCore;

// A shared, counted copy of a base path text. Entries whose base paths are equal ignoring case
// share one; it goes with its last entry. Guarded by the list lock.
struct CTextureBasePath {
    int refCount = 1;
    std::string text;
};

// One cache entry; its address is the texture handle, stable for the entry's life.
class CTextureEntry : public CTextureEntryTag {
public:
    CTextureEntry(const CTextureEntry&) = delete;
    CTextureEntry& operator=(const CTextureEntry&) = delete;

private:
    friend class CTextureLoaderCore;
    CTextureEntry(CTextureLoaderCore& owner, std::string name, CTextureBasePath* pBasePath)
        : m_owner(owner), m_name(std::move(name)), m_pBasePath(pBasePath) {}

    // Under m_lock: whether the painter's image (or half of one) stands in for a file, and
    // whether the entry finished loading from its file, successfully or not.
    bool HasMemoryImage() const { return m_pMemoryHeader || m_pMemoryBits; }
    bool IsFinishedFromFile() const
    {
        return (m_state == TextureState::kLoaded || m_state == TextureState::kFailed) && !HasMemoryImage();
    }

    // What a read of every entry takes first, side by side so that it spans few cache lines.
    std::recursive_mutex m_lock;
    // Changed atomically; Acquire's increment and Release's decrement under the list lock.
    std::atomic<int> m_refCount{1};
    // Guarded by m_lock (with the fields below that say so):
    TextureState m_state = TextureState::kIdle;
    CTextureSource* m_pDeviceTexture = nullptr;  // one reference held
    uint32_t m_textRevision = 0;  // one more at every change of m_name or m_resolvedPath
    // Set when the entry joins the list, then read only: unique in the process and ascending
    // in list order (entries only ever join at the list's end).
    uint64_t m_serial = 0;

    CTextureLoaderCore& m_owner;  // the loader the kit's requests wake
    // Guarded by m_lock:
    std::string m_name;
    std::string m_resolvedPath;
    CRenderKitBase* m_pKit = nullptr;
    int m_depth = 24;
    const BITMAPINFOHEADER* m_pMemoryHeader = nullptr;  // the painter's, never the entry's
    const uint8_t* m_pMemoryBits = nullptr;
    // Set at creation, then read only. The record is guarded by the list lock.
    CTextureBasePath* const m_pBasePath;
    std::list<CTextureEntry*>::iterator m_position;  // guarded by the list lock
};

// What the texture monitor shows of one entry: copies taken under the entry's lock.
struct CTextureEntryInfo {
    uintptr_t handle = 0;
    std::string name;
    std::string resolvedPath;
    std::string basePath;  // empty when the entry has none
    int refCount = 0;
    TextureState state = TextureState::kIdle;
    uintptr_t deviceTexture = 0;
    // The entry's serial number and text revision (0 for infos made otherwise): two infos read
    // from one entry with the same revision hold the same name, resolved path and base path.
    uint64_t serial = 0;
    uint32_t textRevision = 0;
};

class CTextureLoader final : public CTextureCache {
public:
    using ListenerToken = uint64_t;

    // Starts the loader thread, at a lower priority. The program makes one and installs it with
    // InstallTextureLoader; tests make their own.
    CTextureLoader();
    // Stops the thread and destroys every remaining entry. When the thread does not end, it is
    // left running and frees the loader's state itself when it ends.
    ~CTextureLoader() override;
    CTextureLoader(const CTextureLoader&) = delete;
    CTextureLoader& operator=(const CTextureLoader&) = delete;

    TextureHandle Acquire(std::string_view name, std::optional<std::string_view> basePath) override;
    TextureHandle AddRef(TextureHandle handle) override;
    void Release(TextureHandle handle) override;
    std::string GetName(TextureHandle handle) override;

    // Asks the thread to stop and waits up to the time-out. True when it ended (it is joined) or
    // none runs. False when it is still running: it is then left running, never killed, and
    // whatever it still uses stays valid until it ends; render plug-ins must then stay loaded.
    bool StopThread(int timeoutMs = 10000);

    // Marks the first loaded or failed entry without an in-memory image whose resolved path is
    // exactly path for loading again; true when there was one.
    bool ReloadByPath(std::string_view path);
    // Marks the entry for loading again and wakes the loader. Always true.
    bool RequestLoad(TextureHandle handle);
    // A new entry (one reference) copying the entry's name, resolved path, state, kit, depth and
    // base path, without device texture or in-memory image.
    TextureHandle DuplicateEntry(TextureHandle handle);
    // Binds the entry to the kit and returns its device texture of that kit, making one when
    // needed (the entry then waits for the kit's request, unless it was already requested). A
    // device texture of another kit is dropped.
    CTextureSource* GetDeviceTexture(TextureHandle handle, CRenderKitBase& kit);
    // The request callback every device texture registers with its kit; the kit calls it, on any
    // thread and holding its render lock, when it needs the image at that depth. An idle or
    // loaded entry takes the depth and is requested; a requested or failed one is left alone.
    static void RequestLoadWithDepth(CTextureEntry* entry, int depth);
    // The entry whose in-memory image is exactly this pair, or null.
    TextureHandle FindByMemory(const BITMAPINFOHEADER* header, const uint8_t* bits);
    // Gives the entry the painter's image (null, null removes it); the memory stays the
    // caller's. With request the entry is requested and the loader woken.
    void SetMemoryImage(TextureHandle handle, const BITMAPINFOHEADER* header, const uint8_t* bits, bool request);
    // Runs change (which writes into the entry's in-memory image) under the entry's lock, so the
    // loader never reads the bits half written, then requests the entry and wakes the loader.
    void EditMemoryImage(TextureHandle handle, const std::function<void()>& change);
    // A new name; the resolved path is emptied and, without in-memory bits, the entry is
    // requested for the loader's next pass (the loader is not woken).
    void Rename(TextureHandle handle, std::string_view newName);
    TextureState GetState(TextureHandle handle);

    // Listeners are called on the loader thread under the list lock. Once RemoveListener has
    // returned, that listener is never called again.
    ListenerToken AddListener(CTextureListener& listener);
    void RemoveListener(ListenerToken token);
    // Called on the loader thread after each pass (TextureLoaderBusy already 0), under the list
    // lock: it only posts. Empty for none.
    void SetPassEndedReceiver(std::function<void()> receiver);
    // Called once the loader's shared state is freed: by the loader's destruction, or by a thread
    // left running when it ends. Nothing of the loader is touched afterwards.
    void SetStateFreedReceiver(std::function<void()> receiver);

    // Resolves a texture name against the base path and the search folders (ResolveTextureFile
    // with a copy of the folders taken now); true when path now names a file or was taken as it
    // stands.
    bool ResolveFile(std::string& path, std::optional<std::string_view> basePath);

    // Every entry in list order.
    std::vector<CTextureEntryInfo> ReadEntries();
    // The same into infos, which holds an earlier read as it left it (or infos made otherwise,
    // whose serial is 0): an entry whose texts are unchanged since that read keeps the texts
    // already there, so that a periodic read of a long list copies only what changed. True when
    // infos now differs from what it held (false: every entry is as it was, in its place).
    bool ReadEntries(std::vector<CTextureEntryInfo>& infos);
    // The folders searched for relative names.
    CTextureSearchFolders& GetSearchFolders();

    static TextureHandle ToHandle(CTextureEntry* entry) { return static_cast<TextureHandle>(static_cast<CTextureEntryTag*>(entry)); }
    static CTextureEntry* FromHandle(TextureHandle handle) { return static_cast<CTextureEntry*>(static_cast<CTextureEntryTag*>(handle)); }

private:
    std::shared_ptr<CTextureLoaderCore> m_core;  // shared with the thread
    std::thread m_thread;
    std::shared_future<void> m_threadEnded;
};

// Makes the loader the process-wide texture cache (when the do-nothing cache still holds the
// role).
void InstallTextureLoader(CTextureLoader& loader);
