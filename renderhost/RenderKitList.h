// The render kit registry: every render plug-in found in the program folder, the current and the
// recommended kit, and the application palette built for the current kit.
#pragma once

#include "model/ApplicationPalette.h"
#include "renderhost/RenderKit.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CProfile;

// The application palette as data: drawing code uses it as the colour table of 8-bit images.
// Every selection also publishes it as the process's application palette.
struct CRenderKitPalette {
    static constexpr uint8_t kNoCollapse = 4; // PC_NOCOLLAPSE: set on table and cube entries
    CPaletteTable entries{};
};

class CRenderKitList {
public:
    CRenderKitList();
    // Stops the texture loader (end-of-run hook), releases the current kit, then every listed kit,
    // then withdraws the application palette it published.
    ~CRenderKitList();
    CRenderKitList(const CRenderKitList&) = delete;
    CRenderKitList& operator=(const CRenderKitList&) = delete;

    // Lists the render plug-ins of the program folder.
    bool ScanRenderKits();
    // Lists the render plug-ins of a folder: regular files named *.so, not starting with a dot,
    // in byte order of their names. TRUE when at least one workable kit is listed; kits that
    // answered "unWorkable" stay listed for the Options sheet.
    bool ScanRenderKits(const std::string& folder);

    // Makes the kit current (loading it) and rebuilds the palette. FALSE when its library does not
    // load: the reference taken is dropped and the previous current kit stays.
    bool SelectRenderKit(CRenderKit* kit);
    bool SelectRenderKit(int index);

    // Re-reads the display depth and MMX and sets the recommended kit.
    void ProbeDisplay();

    // Reads "3D View" "RenderEngine", "ScreenMode" and "MMXPresent", probes the display and selects
    // the start-up kit. FALSE when no workable kit loads (start-up then ends with "An appropriate
    // render library cannot be found").
    // Called in the settings order with the profile open under the profile lock.
    bool LoadRenderSettings(CProfile& profile);
    void SaveRenderSettings(CProfile& profile) const;

    // Whether the processor has MMX.
    static bool HasMmx();

    int GetKitCount() const { return static_cast<int>(m_kits.size()); }
    CRenderKit* GetKit(int index) const;
    // Position of the kit in scan order, or -1.
    int FindKit(const CRenderKit* kit) const;
    // Safe from any thread (gallery workers read it): kits live for the whole run.
    CRenderKit* GetCurrentKit() const { return m_pCurrentKit.load(); }
    CRenderKit* GetRecommendedKit() const { return m_pRecommendedKit; }
    void SetRecommendedKit(CRenderKit* kit) { m_pRecommendedKit = kit; }
    const CRenderKitPalette& GetPalette() const { return m_palette; }
    int GetDisplayDepth() const { return m_nDisplayDepth; }
    int GetMmxPresent() const { return m_nMmxPresent; }

    // The display depth probe (by default the primary screen's bits per pixel) and the MMX
    // probe (by default HasMmx); tests replace them.
    void SetDisplayDepthProbe(std::function<int()> probe) { m_displayDepthProbe = std::move(probe); }
    void SetMmxProbe(std::function<bool()> probe) { m_mmxProbe = std::move(probe); }
    // Called first at the end of the run, before any kit is released: stops the texture loader.
    void SetEndOfRunHook(std::function<void()> hook) { m_endOfRun = std::move(hook); }
    // Told once per kit when a kit makes no renderer ("Render is not inited").
    void SetNoRendererHandler(std::function<void()> handler);

private:
    void ReleaseAll();
    void BuildPalette(const CRenderKit& kit);

    std::vector<CRenderKit*> m_kits;
    std::atomic<CRenderKit*> m_pCurrentKit{nullptr};
    CRenderKit* m_pRecommendedKit = nullptr;
    CRenderKitPalette m_palette;
    std::shared_ptr<const CPaletteTable> m_published;
    int m_nDisplayDepth = 0;
    int m_nMmxPresent = 0;
    std::function<int()> m_displayDepthProbe;
    std::function<bool()> m_mmxProbe;
    std::function<void()> m_endOfRun;
    std::function<void()> m_onNoRenderer;
};

// The process-wide registry. The program touches it first thing in main, before the application
// object exists, so that it is destroyed after the application.
CRenderKitList& GetRenderKitList();
