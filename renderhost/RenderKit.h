// One render plug-in library found in the program folder: its answers, its reference count and
// its kit object while loaded.
#pragma once

#include "libs/render/RenderPlugin.h"
#include "platform/base/DynamicLibrary.h"
#include "model/RenderKitBase.h"

#include <functional>
#include <mutex>
#include <string>

class CRenderContext;
class CRenderMesh;
class CRenderFrames;
class CFacesetNode;
class CPictureNode;

class CRenderKit : public CRenderKitBase {
public:
    // Count 1: listed, not loaded.
    CRenderKit();

    // Loads the library at the path and reads its answers; FALSE (and nothing loaded) when it
    // does not load or does not answer as a render plug-in must. The path is kept for reloads.
    bool Load(const char* path);

    void AddRef();
    // While the registry lists the kit, the library is unloaded when the count falls back to 1
    // (the list's own reference); at 0 the descriptor is destroyed.
    void Release();
    // The registry drops the kit from its list: from now on the library stays loaded while
    // anything made on it (a context, a mesh) holds a reference, and goes with the last one.
    void Unlist();
    // AddRef, then loads the library from the path of the last successful load when it is not
    // loaded; TRUE when loaded. The added reference stays even when loading fails.
    bool Acquire();

    // Code 1: file name, 2: long name into the buffer (at most length characters, the last one
    // NUL), answer 0; 3, 4, 5: colour depth, MMX used, workable; other codes only terminate the
    // buffer and answer 0.
    int GetInfo(int code, char* buffer, int length) const;

    // A new interface object of the id from the kit object. Objects the plug-in does not make
    // are do-nothing stand-ins, except the renderer: without one the answer is null and the
    // no-renderer handler is told. Null as well while the kit has no kit object.
    CPluginObject* CreateObject(int id);

    // Objects made on this kit, each holding a reference on it; null while the kit has no kit
    // object (callers then have nothing to draw) or when memory runs out.
    CRenderContext* CreateContext();
    CRenderMesh* CreateMesh(const CFacesetNode& node);
    CRenderFrames* CreateFrames(const CPictureNode& picture);
    // The entry's device texture on this kit (a CRenderTextureSource), its image source
    // registered with the texture loader's request callback.
    CTextureSource* CreateTextureSource(CTextureEntry* entry) override;

    // Makes an in-process kit object this kit's, as a loaded library's would be (built-in and
    // test kits); null detaches it. The object must outlive every object made on the kit.
    void AttachKitObject(CPluginKit* kit);

    // Told (once per descriptor) when the plug-in makes no renderer.
    void SetNoRendererHandler(std::function<void()> handler) { m_onNoRenderer = std::move(handler); }

    int GetRefCount() const;
    bool IsLoaded() const;
    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetLongName() const { return m_longName; }
    const std::string& GetPath() const { return m_path; }
    int GetColorDepth() const { return m_colorDepth; }
    int GetMmxUsed() const { return m_mmxUsed; }
    int GetWorkable() const { return m_workable; }
    CPluginKit* GetKitObject() const;

    // The number of descriptors alive in the process.
    static int GetDescriptorCount();

private:
    ~CRenderKit() override;
    void Unload();

    mutable std::recursive_mutex m_countLock;
    int m_nRefCount = 1;
    CDynamicLibrary m_library;
    GetDllFeatureFunction m_pGetDllFeature = nullptr;
    CPluginKit* m_pKit = nullptr;
    std::string m_path;
    std::string m_fileName;
    std::string m_longName;
    int m_colorDepth = 0;
    int m_mmxUsed = 0;
    int m_workable = 0;
    std::function<void()> m_onNoRenderer;
    bool m_bNoRendererReported = false;
    bool m_bListed = true;
};
