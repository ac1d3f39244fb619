#include "model/TextureLoader.h"

#include <cstdio>

#include "libs/pixbank/Pixbank.h"
#include "model/TextureFileResolver.h"
#include "platform/base/Event.h"
#include "platform/base/NoCase.h"
#include "platform/base/ThreadPriority.h"

std::atomic<int> TextureLoaderBusy{0};

namespace {

constexpr int kLoaderNiceIncrement = 5;

// The entries' serial numbers, shared by every loader of the process.
std::atomic<uint64_t> g_nextEntrySerial{1};

using EntryLock = std::lock_guard<std::recursive_mutex>;

} // namespace

// Everything the loader thread uses. The loader and its thread own it jointly, so a thread that
// was left running after a failed stop never touches freed memory; the last owner frees it.
class CTextureLoaderCore {
public:
    CTextureLoaderCore() = default;
    ~CTextureLoaderCore();

    // The list lock as taken by every thread but the loader's: the loader sees the waiting
    // thread, ends its pass at the next entry, and runs it again once the lock is free.
    class CYieldingListLock {
    public:
        explicit CYieldingListLock(CTextureLoaderCore& core) : m_core(core)
        {
            m_core.m_yieldWaiting.fetch_add(1);
            m_lock = std::unique_lock(m_core.m_listLock);
            m_core.m_yieldWaiting.fetch_sub(1);
            m_core.m_work.Set();
        }

    private:
        CTextureLoaderCore& m_core;
        std::unique_lock<std::recursive_mutex> m_lock;
    };

    TextureHandle Acquire(std::string_view name, std::optional<std::string_view> basePath);
    void Release(CTextureEntry* e);
    TextureHandle Duplicate(CTextureEntry* e);
    CTextureSource* GetDeviceTexture(CTextureEntry* e, CRenderKitBase& kit);
    bool ReloadByPath(std::string_view path);
    TextureHandle FindByMemory(const BITMAPINFOHEADER* header, const uint8_t* bits);
    bool ReadEntries(std::vector<CTextureEntryInfo>& infos);

    void ThreadMain();
    void RunPass();

    // Single-entry operations: only the entry lock.
    static TextureHandle AddRef(CTextureEntry* e);
    static std::string GetName(CTextureEntry* e);
    static TextureState GetState(CTextureEntry* e);
    void RequestLoad(CTextureEntry* e);
    void SetMemoryImage(CTextureEntry* e, const BITMAPINFOHEADER* header, const uint8_t* bits, bool request);
    void EditMemoryImage(CTextureEntry* e, const std::function<void()>& change);
    static void Rename(CTextureEntry* e, std::string_view newName);
    static void RequestLoadWithDepth(CTextureEntry* e, int depth);

    CTextureLoader::ListenerToken AddListener(CTextureListener& listener);
    void RemoveListener(CTextureLoader::ListenerToken token);
    void SetPassEndedReceiver(std::function<void()> receiver);
    void SetStateFreedReceiver(std::function<void()> receiver);

    CEvent m_quit;
    CEvent m_work;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_yieldWaiting{0};
    CTextureSearchFolders m_searchFolders;

    std::recursive_mutex m_listLock;
    // Guarded by m_listLock:
    std::list<CTextureEntry*> m_entries;
    std::list<CTextureBasePath> m_basePaths;  // new records at the head
    std::vector<std::pair<CTextureLoader::ListenerToken, CTextureListener*>> m_listeners;
    CTextureLoader::ListenerToken m_nextToken = 1;
    std::function<void()> m_passEnded;

    std::mutex m_freedLock;
    std::function<void()> m_stateFreed;  // guarded by m_freedLock

private:
    // Device textures an entry dropped while the kit's render lock could not be taken in order;
    // released on the loader thread, and by Release before any entry is freed.
    void QueueRelease(CTextureSource* source);
    // Under the list lock.
    void ReleaseQueued();
    // Drops one reference on the source. Under the list lock and the source's render lock, the
    // caller holding no entry lock (or, on the loader thread, only its own entry's). While other
    // entries still hold the source, its request callback is first pointed at the first of them,
    // so that the kit's later requests reach a living entry.
    void DropDeviceTexture(CTextureSource* source);
    // Removes the entry's device texture and base path record and frees it. Under the list lock,
    // with the entry already out of the list.
    void DestroyEntry(CTextureEntry* e);
    void ReleaseBasePath(CTextureBasePath* record);
    // Appends the entry to the list, which then owns it; on failure the entry is freed. Under the
    // list lock.
    CTextureEntry* AddEntry(std::unique_ptr<CTextureEntry> created);
    // Loads one requested entry. Under the list lock, the kit's render lock and the entry lock.
    void LoadEntry(CTextureEntry* e);
    void NotifyLoaded(CTextureEntry* e, CTextureSource* deviceTexture);

    std::mutex m_queueLock;
    std::vector<CTextureSource*> m_queuedReleases;  // guarded by m_queueLock
};

CTextureLoaderCore::~CTextureLoaderCore()
{
    {
        std::lock_guard lock(m_listLock);
        ReleaseQueued();
        while (!m_entries.empty()) {
            CTextureEntry* e = m_entries.front();
            m_entries.pop_front();
            DestroyEntry(e);
        }
    }
    std::function<void()> freed;
    {
        std::lock_guard lock(m_freedLock);
        freed = std::move(m_stateFreed);
    }
    if (freed)
        freed();
}

TextureHandle CTextureLoaderCore::Acquire(std::string_view name, std::optional<std::string_view> basePath)
{
    CYieldingListLock lock(*this);
    CTextureBasePath* record = nullptr;
    if (basePath) {
        for (CTextureBasePath& r : m_basePaths) {
            if (EqualsNoCase(r.text, *basePath)) {
                record = &r;
                break;
            }
        }
    }
    // With a base path that has no record yet, no entry can match.
    if (!basePath || record) {
        for (CTextureEntry* e : m_entries) {
            EntryLock entryLock(e->m_lock);
            if (!e->HasMemoryImage() && e->m_pBasePath == record && EqualsNoCase(e->m_name, name)) {
                e->m_refCount.fetch_add(1);
                return CTextureLoader::ToHandle(e);
            }
        }
    }
    if (basePath) {
        if (record) {
            ++record->refCount;
        } else {
            m_basePaths.push_front(CTextureBasePath{1, std::string(*basePath)});
            record = &m_basePaths.front();
        }
    }
    try {
        auto created = std::unique_ptr<CTextureEntry>(new CTextureEntry(*this, std::string(name), record));
        return CTextureLoader::ToHandle(AddEntry(std::move(created)));
    } catch (...) {
        if (record)
            ReleaseBasePath(record);
        throw;
    }
}

CTextureEntry* CTextureLoaderCore::AddEntry(std::unique_ptr<CTextureEntry> created)
{
    m_entries.push_back(created.get());
    CTextureEntry* e = created.release();
    e->m_position = std::prev(m_entries.end());
    e->m_serial = g_nextEntrySerial.fetch_add(1);
    return e;
}

void CTextureLoaderCore::Release(CTextureEntry* e)
{
    CYieldingListLock lock(*this);
    if (e->m_refCount.fetch_sub(1) - 1 > 0)
        return;
    m_entries.erase(e->m_position);
    // A device texture this entry dropped may still name it as its callback's context.
    ReleaseQueued();
    DestroyEntry(e);
}

TextureHandle CTextureLoaderCore::Duplicate(CTextureEntry* source)
{
    std::string name;
    std::string resolvedPath;
    TextureState state;
    CRenderKitBase* pKit;
    int depth;
    {
        EntryLock entryLock(source->m_lock);
        name = source->m_name;
        resolvedPath = source->m_resolvedPath;
        state = source->m_state;
        pKit = source->m_pKit;
        depth = source->m_depth;
    }
    CTextureEntry* e;
    {
        CYieldingListLock lock(*this);
        CTextureBasePath* record = source->m_pBasePath;
        auto created = std::unique_ptr<CTextureEntry>(new CTextureEntry(*this, std::move(name), record));
        created->m_resolvedPath = std::move(resolvedPath);
        created->m_state = state;
        created->m_pKit = pKit;
        created->m_depth = depth;
        e = AddEntry(std::move(created));
        if (record)
            ++record->refCount;
    }
    m_work.Set();
    return CTextureLoader::ToHandle(e);
}

CTextureSource* CTextureLoaderCore::GetDeviceTexture(CTextureEntry* e, CRenderKitBase& kit)
{
    CTextureSource* dropped = nullptr;
    CTextureSource* result = nullptr;
    {
        std::lock_guard kitLock(kit.GetRenderLock());
        EntryLock entryLock(e->m_lock);
        e->m_pKit = &kit;
        if (e->m_pDeviceTexture && &e->m_pDeviceTexture->GetKit() != &kit) {
            dropped = e->m_pDeviceTexture;
            e->m_pDeviceTexture = nullptr;
        }
        if (!e->m_pDeviceTexture) {
            e->m_pDeviceTexture = kit.CreateTextureSource(e);
            // A request made while the entry had no device texture still stands.
            if (e->m_state != TextureState::kRequested)
                e->m_state = TextureState::kIdle;
        }
        result = e->m_pDeviceTexture;
    }
    // The other kit's render lock cannot be taken here (the caller may hold this kit's), so the
    // loader thread releases it.
    if (dropped)
        QueueRelease(dropped);
    if (dropped || GetState(e) == TextureState::kRequested)
        m_work.Set();
    return result;
}

void CTextureLoaderCore::QueueRelease(CTextureSource* source)
{
    std::lock_guard lock(m_queueLock);
    m_queuedReleases.push_back(source);
}

void CTextureLoaderCore::ReleaseQueued()
{
    std::vector<CTextureSource*> queued;
    {
        std::lock_guard lock(m_queueLock);
        queued.swap(m_queuedReleases);
    }
    for (CTextureSource* source : queued) {
        std::lock_guard kitLock(source->GetKit().GetRenderLock());
        DropDeviceTexture(source);
    }
}

void CTextureLoaderCore::DropDeviceTexture(CTextureSource* source)
{
    if (source->GetRefCount() > 1) {
        for (CTextureEntry* other : m_entries) {
            EntryLock entryLock(other->m_lock);
            if (other->m_pDeviceTexture == source) {
                source->SetLoadCallback(other);
                break;
            }
        }
    }
    source->Release();
}

void CTextureLoaderCore::DestroyEntry(CTextureEntry* e)
{
    CTextureSource* deviceTexture;
    {
        EntryLock entryLock(e->m_lock);
        deviceTexture = e->m_pDeviceTexture;
        e->m_pDeviceTexture = nullptr;
    }
    if (deviceTexture) {
        std::lock_guard kitLock(deviceTexture->GetKit().GetRenderLock());
        DropDeviceTexture(deviceTexture);
    }
    if (e->m_pBasePath)
        ReleaseBasePath(e->m_pBasePath);
    delete e;
}

void CTextureLoaderCore::ReleaseBasePath(CTextureBasePath* record)
{
    if (--record->refCount > 0)
        return;
    m_basePaths.remove_if([record](const CTextureBasePath& r) { return &r == record; });
}

bool CTextureLoaderCore::ReloadByPath(std::string_view path)
{
    bool found = false;
    {
        CYieldingListLock lock(*this);
        for (CTextureEntry* e : m_entries) {
            EntryLock entryLock(e->m_lock);
            if (e->IsFinishedFromFile() && e->m_resolvedPath == path) {
                e->m_state = TextureState::kRequested;
                found = true;
                break;
            }
        }
    }
    if (found)
        m_work.Set();
    return found;
}

TextureHandle CTextureLoaderCore::FindByMemory(const BITMAPINFOHEADER* header, const uint8_t* bits)
{
    CYieldingListLock lock(*this);
    for (CTextureEntry* e : m_entries) {
        EntryLock entryLock(e->m_lock);
        if (e->HasMemoryImage() && e->m_pMemoryHeader == header && e->m_pMemoryBits == bits)
            return CTextureLoader::ToHandle(e);
    }
    return nullptr;
}

bool CTextureLoaderCore::ReadEntries(std::vector<CTextureEntryInfo>& infos)
{
    CYieldingListLock lock(*this);
    // infos[0, written) holds this read; infos[read, reusable) the earlier read's infos not yet
    // passed, in list order. Serial numbers ascend in list order, so the infos of entries that
    // went since are passed over, and an entry whose serial number and revision match its
    // earlier info keeps that info's texts. Infos passed over are written over, which reuses
    // their strings' memory.
    size_t written = 0;
    size_t read = 0;
    size_t reusable = infos.size();
    bool changed = false;
    // A long list's entries are spread over more memory than the caches hold: the entries a few
    // places ahead are asked for from memory.
    constexpr int kAhead = 6;
    auto ahead = m_entries.begin();
    for (int k = 0; k < kAhead && ahead != m_entries.end(); ++k)
        ++ahead;
    for (CTextureEntry* e : m_entries) {
        if (ahead != m_entries.end()) {
            const char* p = reinterpret_cast<const char*>(*ahead);
            __builtin_prefetch(p);
            __builtin_prefetch(p + 64);
            ++ahead;
        }
        EntryLock entryLock(e->m_lock);
        while (read < reusable && infos[read].serial < e->m_serial)
            ++read;
        const bool earlier = read < reusable && infos[read].serial == e->m_serial;
        if (!earlier && read == written && read < reusable)
            reusable = read;  // this entry's info would overwrite one not yet passed
        if (written == infos.size())
            infos.emplace_back();
        CTextureEntryInfo& info = infos[written];
        if (earlier && infos[read].textRevision == e->m_textRevision) {
            if (read != written) {
                info = std::move(infos[read]);
                changed = true;
            }
        } else {
            info.name = e->m_name;
            info.resolvedPath = e->m_resolvedPath;
            if (e->m_pBasePath)
                info.basePath = e->m_pBasePath->text;
            else
                info.basePath.clear();
            info.serial = e->m_serial;
            info.textRevision = e->m_textRevision;
            changed = true;
        }
        if (earlier)
            ++read;
        const uintptr_t handle = reinterpret_cast<uintptr_t>(CTextureLoader::ToHandle(e));
        const int refCount = e->m_refCount.load();
        const uintptr_t deviceTexture = reinterpret_cast<uintptr_t>(e->m_pDeviceTexture);
        if (info.handle != handle || info.refCount != refCount || info.state != e->m_state ||
            info.deviceTexture != deviceTexture) {
            info.handle = handle;
            info.refCount = refCount;
            info.state = e->m_state;
            info.deviceTexture = deviceTexture;
            changed = true;
        }
        ++written;
    }
    if (written != infos.size()) {
        infos.resize(written);
        changed = true;
    }
    return changed;
}

void CTextureLoaderCore::ThreadMain()
{
    // Below the user-interface thread; nothing depends on it, so a refusal is ignored.
    LowerCurrentThreadPriority(kLoaderNiceIncrement);
    for (;;) {
        // Quit is first, so it wins when both are set.
        const int which = CEvent::WaitAny({&m_quit, &m_work});
        if (which != 1 || m_stop.load())
            break;
        try {
            RunPass();
        } catch (...) {
            // Faults of single entries are handled in the pass; this is a fault in releasing a
            // device texture or in a receiver. The thread keeps serving later requests.
            std::fprintf(stderr, "Texture loader: a loading pass failed\n");
        }
        if (m_stop.load())
            break;
    }
}

void CTextureLoaderCore::RunPass()
{
    struct BusyFlag {
        BusyFlag() { TextureLoaderBusy.store(1); }
        ~BusyFlag() { TextureLoaderBusy.store(0); }
    } busy;
    std::lock_guard listLock(m_listLock);
    ReleaseQueued();
    for (CTextureEntry* e : m_entries) {
        if (m_stop.load() || m_yieldWaiting.load() > 0)
            break;
        CRenderKitBase* pKit;
        {
            EntryLock entryLock(e->m_lock);
            // An entry without a kit or a device texture waits until a kit binds it.
            if (e->m_state != TextureState::kRequested || !e->m_pDeviceTexture)
                continue;
            pKit = &e->m_pDeviceTexture->GetKit();
        }
        std::lock_guard kitLock(pKit->GetRenderLock());
        EntryLock entryLock(e->m_lock);
        if (e->m_state != TextureState::kRequested || !e->m_pDeviceTexture || &e->m_pDeviceTexture->GetKit() != pKit)
            continue;
        try {
            LoadEntry(e);
        } catch (const std::exception& error) {
            // One bad file or a faulty kit fails this entry only; the pass goes on.
            std::fprintf(stderr, "Texture loader: loading \"%s\" failed: %s\n", e->m_name.c_str(), error.what());
            e->m_state = TextureState::kFailed;
        } catch (...) {
            std::fprintf(stderr, "Texture loader: loading \"%s\" failed\n", e->m_name.c_str());
            e->m_state = TextureState::kFailed;
        }
        if (e->m_state == TextureState::kLoaded)
            NotifyLoaded(e, e->m_pDeviceTexture);
    }
    TextureLoaderBusy.store(0);
    if (m_passEnded) {
        try {
            m_passEnded();
        } catch (...) {
        }
    }
}

void CTextureLoaderCore::LoadEntry(CTextureEntry* e)
{
    CTextureSource* deviceTexture = e->m_pDeviceTexture;
    if (e->m_pMemoryHeader && e->m_pMemoryBits) {
        deviceTexture->SetImage(e->m_pMemoryHeader, e->m_pMemoryBits);
        e->m_state = TextureState::kLoaded;
        return;
    }

    std::string path = e->m_name;
    std::optional<std::string_view> basePath;
    if (e->m_pBasePath)
        basePath = e->m_pBasePath->text;  // the record outlives the entry's use of it
    const bool resolved = ResolveTextureFile(path, basePath, m_searchFolders.Get());
    if (resolved) {
        e->m_resolvedPath = path;
        ++e->m_textRevision;
        // The first finished entry of the same file on the same kit lends its device texture.
        CTextureSource* shared = nullptr;
        TextureState sharedState = TextureState::kIdle;
        for (CTextureEntry* other : m_entries) {
            if (other == e)
                continue;
            EntryLock otherLock(other->m_lock);
            if (other->IsFinishedFromFile() && other->m_resolvedPath == path && other->m_pDeviceTexture &&
                &other->m_pDeviceTexture->GetKit() == &deviceTexture->GetKit()) {
                if (other->m_pDeviceTexture != deviceTexture) {
                    shared = other->m_pDeviceTexture;
                    shared->AddRef();
                    sharedState = other->m_state;
                }
                break;
            }
        }
        if (shared) {
            e->m_pDeviceTexture = shared;
            deviceTexture->ShareImage(*shared);
            DropDeviceTexture(deviceTexture);
            e->m_state = sharedState;
            return;
        }
    }

    // Nothing is read relative to the current folder: a name still relative after resolution
    // (or a URL) fails without a read.
    const std::string& readPath = e->m_resolvedPath.empty() ? e->m_name : e->m_resolvedPath;
    bool received = false;
    if (!readPath.empty() && readPath.front() == '/') {
        TxImagePtr image(TxReadImage(readPath, e->m_depth));
        if (image) {
            const uint8_t* bits = nullptr;
            const BITMAPINFOHEADER* header = TxGetImageData(image.get(), bits);
            if (header && bits) {
                deviceTexture->SetImage(header, bits);
                received = true;
            }
        }
    }
    e->m_state = received ? TextureState::kLoaded : TextureState::kFailed;
}

void CTextureLoaderCore::NotifyLoaded(CTextureEntry* e, CTextureSource* deviceTexture)
{
    const auto handle = reinterpret_cast<uintptr_t>(CTextureLoader::ToHandle(e));
    const auto device = reinterpret_cast<uintptr_t>(deviceTexture);
    for (const auto& [token, pListener] : m_listeners) {
        try {
            pListener->OnTextureLoaded(handle, device);
        } catch (...) {
        }
    }
}

TextureHandle CTextureLoaderCore::AddRef(CTextureEntry* e)
{
    // The caller holds a reference, so the count is at least one and the entry stays.
    e->m_refCount.fetch_add(1);
    return CTextureLoader::ToHandle(e);
}

std::string CTextureLoaderCore::GetName(CTextureEntry* e)
{
    EntryLock entryLock(e->m_lock);
    return e->m_resolvedPath.empty() ? e->m_name : e->m_resolvedPath;
}

TextureState CTextureLoaderCore::GetState(CTextureEntry* e)
{
    EntryLock entryLock(e->m_lock);
    return e->m_state;
}

void CTextureLoaderCore::RequestLoad(CTextureEntry* e)
{
    {
        EntryLock entryLock(e->m_lock);
        e->m_state = TextureState::kRequested;
    }
    m_work.Set();
}

void CTextureLoaderCore::SetMemoryImage(CTextureEntry* e, const BITMAPINFOHEADER* header, const uint8_t* bits, bool request)
{
    {
        EntryLock entryLock(e->m_lock);
        e->m_pMemoryHeader = header;
        e->m_pMemoryBits = bits;
        if (request)
            e->m_state = TextureState::kRequested;
    }
    if (request)
        m_work.Set();
}

void CTextureLoaderCore::EditMemoryImage(CTextureEntry* e, const std::function<void()>& change)
{
    {
        EntryLock entryLock(e->m_lock);
        if (change)
            change();
        e->m_state = TextureState::kRequested;
    }
    m_work.Set();
}

void CTextureLoaderCore::Rename(CTextureEntry* e, std::string_view newName)
{
    EntryLock entryLock(e->m_lock);
    e->m_name = std::string(newName);
    e->m_resolvedPath.clear();
    ++e->m_textRevision;
    // Picked up by the loader's next pass; the loader is not woken for it.
    if (!e->m_pMemoryBits)
        e->m_state = TextureState::kRequested;
}

void CTextureLoaderCore::RequestLoadWithDepth(CTextureEntry* e, int depth)
{
    bool wake = false;
    {
        EntryLock entryLock(e->m_lock);
        if (e->m_state == TextureState::kIdle || e->m_state == TextureState::kLoaded) {
            e->m_depth = depth;
            e->m_state = TextureState::kRequested;
            wake = true;
        }
    }
    if (wake)
        e->m_owner.m_work.Set();
}

CTextureLoader::ListenerToken CTextureLoaderCore::AddListener(CTextureListener& listener)
{
    CYieldingListLock lock(*this);
    const CTextureLoader::ListenerToken token = m_nextToken++;
    m_listeners.emplace_back(token, &listener);
    return token;
}

void CTextureLoaderCore::RemoveListener(CTextureLoader::ListenerToken token)
{
    CYieldingListLock lock(*this);
    std::erase_if(m_listeners, [token](const auto& item) { return item.first == token; });
}

void CTextureLoaderCore::SetPassEndedReceiver(std::function<void()> receiver)
{
    CYieldingListLock lock(*this);
    m_passEnded = std::move(receiver);
}

void CTextureLoaderCore::SetStateFreedReceiver(std::function<void()> receiver)
{
    std::lock_guard lock(m_freedLock);
    m_stateFreed = std::move(receiver);
}

// ---- CTextureLoader ----

CTextureLoader::CTextureLoader() : m_core(std::make_shared<CTextureLoaderCore>())
{
    std::promise<void> ended;
    m_threadEnded = ended.get_future().share();
    m_thread = std::thread(
        [](std::shared_ptr<CTextureLoaderCore> core, std::promise<void> done) {
            core->ThreadMain();
            // A thread left running frees the state here when it is the last owner.
            core.reset();
            done.set_value();
        },
        m_core, std::move(ended));
}

CTextureLoader::~CTextureLoader()
{
    StopThread();
}

bool CTextureLoader::StopThread(int timeoutMs)
{
    if (!m_thread.joinable())
        return m_threadEnded.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    m_core->m_stop.store(true);
    m_core->m_quit.Set();
    if (m_threadEnded.wait_for(std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs)) == std::future_status::ready) {
        m_thread.join();
        return true;
    }
    std::fprintf(stderr, "Texture loader: the loader thread did not end within %d ms; it is left running\n", timeoutMs);
    m_thread.detach();
    return false;
}

TextureHandle CTextureLoader::Acquire(std::string_view name, std::optional<std::string_view> basePath)
{
    return m_core->Acquire(name, basePath);
}

TextureHandle CTextureLoader::AddRef(TextureHandle handle)
{
    return CTextureLoaderCore::AddRef(FromHandle(handle));
}

void CTextureLoader::Release(TextureHandle handle)
{
    m_core->Release(FromHandle(handle));
}

std::string CTextureLoader::GetName(TextureHandle handle)
{
    return CTextureLoaderCore::GetName(FromHandle(handle));
}

bool CTextureLoader::ReloadByPath(std::string_view path)
{
    return m_core->ReloadByPath(path);
}

bool CTextureLoader::RequestLoad(TextureHandle handle)
{
    m_core->RequestLoad(FromHandle(handle));
    return true;
}

TextureHandle CTextureLoader::DuplicateEntry(TextureHandle handle)
{
    return m_core->Duplicate(FromHandle(handle));
}

CTextureSource* CTextureLoader::GetDeviceTexture(TextureHandle handle, CRenderKitBase& kit)
{
    return m_core->GetDeviceTexture(FromHandle(handle), kit);
}

void CTextureLoader::RequestLoadWithDepth(CTextureEntry* entry, int depth)
{
    CTextureLoaderCore::RequestLoadWithDepth(entry, depth);
}

TextureHandle CTextureLoader::FindByMemory(const BITMAPINFOHEADER* header, const uint8_t* bits)
{
    return m_core->FindByMemory(header, bits);
}

void CTextureLoader::SetMemoryImage(TextureHandle handle, const BITMAPINFOHEADER* header, const uint8_t* bits, bool request)
{
    m_core->SetMemoryImage(FromHandle(handle), header, bits, request);
}

void CTextureLoader::EditMemoryImage(TextureHandle handle, const std::function<void()>& change)
{
    m_core->EditMemoryImage(FromHandle(handle), change);
}

void CTextureLoader::Rename(TextureHandle handle, std::string_view newName)
{
    CTextureLoaderCore::Rename(FromHandle(handle), newName);
}

TextureState CTextureLoader::GetState(TextureHandle handle)
{
    return CTextureLoaderCore::GetState(FromHandle(handle));
}

CTextureLoader::ListenerToken CTextureLoader::AddListener(CTextureListener& listener)
{
    return m_core->AddListener(listener);
}

void CTextureLoader::RemoveListener(ListenerToken token)
{
    m_core->RemoveListener(token);
}

void CTextureLoader::SetPassEndedReceiver(std::function<void()> receiver)
{
    m_core->SetPassEndedReceiver(std::move(receiver));
}

void CTextureLoader::SetStateFreedReceiver(std::function<void()> receiver)
{
    m_core->SetStateFreedReceiver(std::move(receiver));
}

bool CTextureLoader::ResolveFile(std::string& path, std::optional<std::string_view> basePath)
{
    return ResolveTextureFile(path, basePath, m_core->m_searchFolders.Get());
}

std::vector<CTextureEntryInfo> CTextureLoader::ReadEntries()
{
    std::vector<CTextureEntryInfo> infos;
    m_core->ReadEntries(infos);
    return infos;
}

bool CTextureLoader::ReadEntries(std::vector<CTextureEntryInfo>& infos)
{
    return m_core->ReadEntries(infos);
}

CTextureSearchFolders& CTextureLoader::GetSearchFolders()
{
    return m_core->m_searchFolders;
}

void InstallTextureLoader(CTextureLoader& loader)
{
    SetTextureCache(&loader);
}
