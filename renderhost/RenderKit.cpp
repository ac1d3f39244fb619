/*
 * Opens a plug-in library, questions it through its one exported function and keeps copies of the
 * answers, so that they outlive the library. The reference count decides when the library is
 * loaded: Acquire counts and reopens it, Release closes it or destroys the descriptor. The Create
 * methods go through the kit object, which exists only while a library is loaded or one was
 * attached. One recursive lock guards the count, the library and the kit pointer, because Acquire
 * calls AddRef and Load while holding it.
 */
#include "renderhost/RenderKit.h"

#include "renderhost/RenderContext.h"
#include "renderhost/RenderDefaults.h"
#include "renderhost/RenderMesh.h"
#include "renderhost/RenderTextureSource.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

std::atomic<int> g_descriptorCount{0};

// Numeric answers travel in the pointer value itself and are never dereferenced: a pointer of
// value 8 reads as 8, null as 0.
int AnswerNumber(void* answer)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(answer));
}

// The file name without folder and extension.
std::string FileStem(const std::string& path)
{
    // Only the last extension goes: "/kits/soft.v2.so" gives "soft.v2". A bare ".so" leaves
    // nothing and becomes "UNKNWN".
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name.empty() ? "UNKNWN" : name;
}

} // namespace

CRenderKit::CRenderKit()
{
    ++g_descriptorCount;
}

CRenderKit::~CRenderKit()
{
    --g_descriptorCount;
}

int CRenderKit::GetDescriptorCount()
{
    return g_descriptorCount.load();
}

bool CRenderKit::Load(const char* path)
{
    if (path == nullptr)
        return false;
    std::lock_guard lock(m_countLock);
    // Whatever was loaded goes first, so a failure below leaves nothing loaded. The members are
    // written only after every check has passed, so a failed reload keeps the earlier path and
    // answers.
    Unload();
    const std::string fullPath = path;
    if (!m_library.Open(fullPath))
        return false;
    auto getFeature = reinterpret_cast<GetDllFeatureFunction>(m_library.FindSymbol(kGetDllFeatureName));
    if (getFeature == nullptr) {
        m_library.Close();
        return false;
    }
    // Texts are copied at once: the library is unloaded while the descriptor stays listed.
    const char* longName = static_cast<const char*>(getFeature(kFeatureLongName));
    const int colorDepth = AnswerNumber(getFeature(kFeatureColorDepth));
    const int mmxUsed = AnswerNumber(getFeature(kFeatureMmxUsed));
    const char* version = static_cast<const char*>(getFeature(kFeatureVersion));
    // The kit object is requested only after the version text matches exactly and the minor
    // version is at least 1.
    const bool ourVersion = version != nullptr && std::strcmp(version, kRenderPluginVersion) == 0 &&
                            AnswerNumber(getFeature(kFeatureMinorVersion)) >= 1;
    auto* kit = ourVersion ? static_cast<CPluginKit*>(getFeature(kFeatureKit)) : nullptr;
    if (kit == nullptr) {
        m_library.Close();
        return false;
    }
    // Zero means workable. An unworkable kit still loads successfully; choosing around it is left
    // to the registry.
    const int unworkable = AnswerNumber(getFeature(kFeatureUnworkable));

    m_path = fullPath;
    m_fileName = FileStem(fullPath);
    m_longName = longName != nullptr && longName[0] != '\0' ? longName : "Unknown Render";
    m_colorDepth = colorDepth;
    m_mmxUsed = mmxUsed;
    m_workable = unworkable == 0 ? 1 : 0;
    m_pGetDllFeature = getFeature;
    m_pKit = kit;
    return true;
}

void CRenderKit::Unload()
{
    // Both pointers lead into the library, so they are cleared before it closes. A kit object set
    // by AttachKitObject is detached here too.
    m_pKit = nullptr;
    m_pGetDllFeature = nullptr;
    m_library.Close();
}

void CRenderKit::AddRef()
{
    std::lock_guard lock(m_countLock);
    ++m_nRefCount;
}

void CRenderKit::Unlist()
{
    std::lock_guard lock(m_countLock);
    m_bListed = false;
}

void CRenderKit::Release()
{
    // Kept outside the lock's scope because deleting the descriptor destroys the mutex, which must
    // be unlocked by then. Falling from 2 to 1 unloads a listed kit but leaves an unlisted one
    // loaded; falling from 1 to 0 ends either.
    int count;
    {
        std::lock_guard lock(m_countLock);
        count = --m_nRefCount;
        if (count == 1 && m_bListed)
            Unload();
    }
    if (count == 0) {
        Unload();
        delete this;
    }
}

bool CRenderKit::Acquire()
{
    // Held across both the count and the load, so no other thread's Release can unload the library
    // in between.
    std::lock_guard lock(m_countLock);
    AddRef();
    if (m_library.IsOpen())
        return true;
    // The full path the scan found: the system's library search would not look in the program
    // folder, or could find another library of the same name.
    const std::string path = m_path;
    return !path.empty() && Load(path.c_str());
}

int CRenderKit::GetInfo(int code, char* buffer, int length) const
{
    auto copy = [&](const std::string& text) {
        if (buffer == nullptr || length < 1)
            return;
        // With length 5, "software" is copied as "softw" and the last character then overwritten,
        // giving "soft"; "abc" is terminated right after its own text.
        size_t n = std::min(text.size(), size_t(length));
        std::memcpy(buffer, text.data(), n);
        if (n < size_t(length))
            buffer[n] = '\0';
        buffer[length - 1] = '\0';
    };
    switch (code) {
    case 1:
        copy(m_fileName);
        return 0;
    case 2:
        copy(m_longName);
        return 0;
    case 3:
        return m_colorDepth;
    case 4:
        return m_mmxUsed;
    case 5:
        return m_workable;
    default:
        if (buffer != nullptr && length >= 1)
            buffer[length - 1] = '\0';
        return 0;
    }
}

CPluginObject* CRenderKit::CreateObject(int id)
{
    CPluginKit* kit = GetKitObject();
    if (kit == nullptr)
        return nullptr;
    // Runs outside the lock, so the caller needs a reference that keeps the library loaded
    // meanwhile.
    CPluginObject* object = kit->Create(id);
    if (object != nullptr)
        return object;
    if (id != kRenderInterfaceRenderer)
        return CreateDefaultRenderObject(id);
    // No renderer: the caller draws nothing, and the user hears of it once.
    std::function<void()> report;
    {
        std::lock_guard lock(m_countLock);
        if (!m_bNoRendererReported) {
            m_bNoRendererReported = true;
            report = m_onNoRenderer;
        }
    }
    if (report)
        report();
    return nullptr;
}

int CRenderKit::GetRefCount() const
{
    std::lock_guard lock(m_countLock);
    return m_nRefCount;
}

bool CRenderKit::IsLoaded() const
{
    std::lock_guard lock(m_countLock);
    return m_library.IsOpen();
}

CPluginKit* CRenderKit::GetKitObject() const
{
    std::lock_guard lock(m_countLock);
    return m_pKit;
}

CRenderContext* CRenderKit::CreateContext()
{
    if (GetKitObject() == nullptr)
        return nullptr;
    return new (std::nothrow) CRenderContext(*this);
}

CRenderMesh* CRenderKit::CreateMesh(const CFacesetNode& node)
{
    if (GetKitObject() == nullptr)
        return nullptr;
    // The catch also covers allocations made inside the constructor, which a nothrow new would let
    // through as an exception.
    try {
        return new CRenderMesh(*this, node);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CRenderFrames* CRenderKit::CreateFrames(const CPictureNode& picture)
{
    if (GetKitObject() == nullptr)
        return nullptr;
    try {
        return new CRenderFrames(*this, picture);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CTextureSource* CRenderKit::CreateTextureSource(CTextureEntry* entry)
{
    if (GetKitObject() == nullptr)
        return nullptr;
    return new (std::nothrow) CRenderTextureSource(*this, entry);
}

void CRenderKit::AttachKitObject(CPluginKit* kit)
{
    std::lock_guard lock(m_countLock);
    m_pKit = kit;
}
