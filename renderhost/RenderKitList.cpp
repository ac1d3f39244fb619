/*
 * Finds the render plug-ins of a folder, chooses one as current and builds the 256-colour palette
 * that goes with it. A scan loads each library just long enough to read its answers;
 * LoadRenderSettings then weighs the saved choice against the probed display and selects a kit,
 * which loads it again. The list owns one reference on each kit and the current kit carries a
 * second, while the recommended kit is a plain pointer. Scanning must come before loading the
 * settings, and a new scan drops the current kit.
 */
#include "renderhost/RenderKitList.h"

#include "model/dib/ProgramColors.h"
#include "platform/Profile.h"
#include "platform/base/ProgramDir.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <algorithm>
#include <new>
#include <filesystem>
#include <system_error>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

const char kSection[] = "3D View";
const char kRenderEngineKey[] = "RenderEngine";
const char kScreenModeKey[] = "ScreenMode";
const char kMmxPresentKey[] = "MMXPresent";

// The palette entries that neither the program colours nor the cube take: a few base colours
// at the bottom and a grey ramp up to white at the top.
CPaletteEntry SystemEntry(int index)
{
    // Valid only for 0 to 9 and 226 to 255, which is what BuildPalette passes. The ramp runs from
    // black at 226 to white at 255; index 246 gives 20 * 255 / 29 = 175.
    static constexpr CPaletteEntry kLow[10] = {
        {0, 0, 0, 0},     {128, 0, 0, 0},   {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
        {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0}, {160, 176, 192, 0}, {208, 224, 240, 0}};
    if (index < 10)
        return kLow[index];
    uint8_t grey = static_cast<uint8_t>((index - 226) * 255 / 29);
    return {grey, grey, grey, 0};
}

// Bits per pixel of the primary screen; 32 before the application (or without a screen).
int PrimaryScreenDepth()
{
    // Also null for a plain QCoreApplication, which has no screens to ask.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return 32;
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->depth() : 32;
}

// Display depths above 16 bits all count as 32 for scoring.
int ScoringDepth(int depth)
{
    return depth > 16 ? 32 : depth;
}

} // namespace

CRenderKitList::CRenderKitList() : m_displayDepthProbe(PrimaryScreenDepth), m_mmxProbe([] { return HasMmx(); })
{
    // The palette slot is a function-local static too: touched here, it is made before the
    // process-wide registry and so destroyed after it, when the destructor withdraws the palette.
    GetApplicationPalette();
}

CRenderKitList::~CRenderKitList()
{
    // The hook comes first because the kits are still loaded at this point.
    if (m_endOfRun)
        m_endOfRun();
    ReleaseAll();
    // Withdrawn only while it is still the table published here; one set by somebody else stays.
    if (m_published && GetApplicationPalette() == m_published)
        SetApplicationPalette(nullptr);
}

void CRenderKitList::ReleaseAll()
{
    // Unlisting must precede the releases. With a context alive, the current kit's count is 3 and
    // falls to 1 below; if it were still listed, that would unload the library under the context.
    for (CRenderKit* kit : m_kits)
        kit->Unlist();
    if (m_pCurrentKit != nullptr) {
        m_pCurrentKit.load()->Release();
        m_pCurrentKit = nullptr;
    }
    // It holds no reference, so it must not outlast the kits released next.
    m_pRecommendedKit = nullptr;
    for (CRenderKit* kit : m_kits)
        kit->Release();
    m_kits.clear();
}

void CRenderKitList::SetNoRendererHandler(std::function<void()> handler)
{
    m_onNoRenderer = std::move(handler);
    for (CRenderKit* kit : m_kits)
        kit->SetNoRendererHandler(m_onNoRenderer);
}

bool CRenderKitList::ScanRenderKits()
{
    // An unknown program folder returns before the existing list is touched.
    const std::string& folder = GetProgramDir();
    return !folder.empty() && ScanRenderKits(folder);
}

bool CRenderKitList::ScanRenderKits(const std::string& folder)
{
    ReleaseAll();
    std::vector<std::string> names;
    std::error_code error;
    // An error ends the walk but keeps the names gathered so far; a folder that cannot be opened
    // yields an empty list and false.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || name.size() <= 3 || name.compare(name.size() - 3, 3, ".so") != 0)
            continue;
        // A separate error code, so that one unreadable entry is skipped without ending the walk.
        std::error_code statusError;
        if (!it->is_regular_file(statusError) || statusError)
            continue;
        names.push_back(name);
    }
    // Byte order, so that "the first kit found" is the same on every run.
    std::sort(names.begin(), names.end());

    bool anyWorkable = false;
    for (const std::string& name : names) {
        CRenderKit* kit = new CRenderKit;
        const std::string path = (std::filesystem::path(folder) / name).string();
        if (kit->Load(path.c_str())) {
            // Release unloads only when the count drops to 1, and Load leaves it at 1, so a
            // reference is added just to be dropped.
            kit->AddRef();
            kit->Release(); // back to 1: unloaded, answers kept
            kit->SetNoRendererHandler(m_onNoRenderer);
            m_kits.push_back(kit);
            anyWorkable = anyWorkable || kit->GetWorkable() != 0;
        } else {
            kit->Release();
        }
    }
    return anyWorkable;
}

CRenderKit* CRenderKitList::GetKit(int index) const
{
    return index >= 0 && index < GetKitCount() ? m_kits[size_t(index)] : nullptr;
}

int CRenderKitList::FindKit(const CRenderKit* kit) const
{
    auto it = std::find(m_kits.begin(), m_kits.end(), kit);
    return it == m_kits.end() ? -1 : static_cast<int>(it - m_kits.begin());
}

bool CRenderKitList::SelectRenderKit(int index)
{
    return SelectRenderKit(GetKit(index));
}

bool CRenderKitList::SelectRenderKit(CRenderKit* kit)
{
    if (kit == nullptr)
        return false;
    // Acquire keeps its reference even on failure, so it is given back here.
    if (!kit->Acquire()) {
        kit->Release();
        return false;
    }
    // The old kit is released only after the new one is held. Selecting the current kit again thus
    // goes from 2 to 3 and back to 2, without unloading its library.
    if (m_pCurrentKit != nullptr)
        m_pCurrentKit.load()->Release();
    m_pCurrentKit = kit;
    BuildPalette(*kit);
    return true;
}

// Fills all 256 entries: 0 to 9 are base colours, then come the kit's colours, then the grey ramp.
// An 8-bit kit gets the 236 program colours at 10 to 245; others get a 6 x 6 x 6 cube at 10 to
// 225.
void CRenderKitList::BuildPalette(const CRenderKit& kit)
{
    auto& entries = m_palette.entries;
    for (int i = 0; i < 10; ++i)
        entries[size_t(i)] = SystemEntry(i);
    int top;
    if (kit.GetColorDepth() == 8) {
        for (int i = 0; i < 236; ++i) {
            const CProgramColor& color = AppPaletteColors[size_t(i)];
            entries[size_t(10 + i)] = {color.red, color.green, color.blue, CRenderKitPalette::kNoCollapse};
        }
        top = 246;
    } else {
        // Steps of 50 reach 250 at most. Red 1, green 2, blue 3 lands at 10 + 36 + 12 + 3 = 61
        // with the colour (50, 100, 150).
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    entries[size_t(10 + 36 * r + 6 * g + b)] = {uint8_t(50 * r), uint8_t(50 * g), uint8_t(50 * b),
                                                                CRenderKitPalette::kNoCollapse};
        top = 226;
    }
    for (int i = top; i < 256; ++i)
        entries[size_t(i)] = SystemEntry(i);
    try {
        // A new constant table is made for each selection, so holders of the previous one keep it
        // unchanged.
        m_published = std::make_shared<const CPaletteTable>(entries);
        SetApplicationPalette(m_published);
    } catch (const std::bad_alloc&) {
        // The registry's own copy stands; the process slot keeps the previous table.
    }
}

bool CRenderKitList::HasMmx()
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    // Bit 23 of EDX from CPUID leaf 1 is the processor's MMX flag.
    return (edx >> 23) & 1;
#else
    return false;
#endif
}

void CRenderKitList::ProbeDisplay()
{
    const int depth = m_displayDepthProbe ? m_displayDepthProbe() : 0;
    const int mmx = m_mmxProbe && m_mmxProbe() ? 1 : 0;
    // Nothing changed since the stored values, so the current kit is recommended; that is null
    // while none is selected.
    if (depth == m_nDisplayDepth && mmx == m_nMmxPresent) {
        m_pRecommendedKit = m_pCurrentKit.load();
        return;
    }
    m_nDisplayDepth = depth;
    m_nMmxPresent = mmx;
    const int scoringDepth = ScoringDepth(depth);
    CRenderKit* best = nullptr;
    int bestScore = 0;
    for (CRenderKit* kit : m_kits) {
        if (kit->GetWorkable() == 0)
            continue;
        // Matching depth counts 2 and matching MMX 1, so depth outweighs MMX. On a 24-bit display
        // with MMX, a 32-bit kit without MMX scores 2 and beats a 16-bit MMX kit with 1.
        int score = (kit->GetColorDepth() == scoringDepth ? 2 : 0) + (kit->GetMmxUsed() == mmx ? 1 : 0);
        // Strictly greater, so the first kit in scan order wins a tie and a kit matching nothing
        // is never picked.
        if (score > bestScore) {
            bestScore = score;
            best = kit;
        }
    }
    m_pRecommendedKit = best != nullptr ? best : m_pCurrentKit.load();
}

bool CRenderKitList::LoadRenderSettings(CProfile& profile)
{
    CRenderKit* configured = nullptr;
    const std::string engine = profile.GetProfileString(kSection, kRenderEngineKey).toStdString();
    if (!engine.empty()) {
        for (CRenderKit* kit : m_kits) {
            char name[128];
            // Names are cut to 126 characters here and in SaveRenderSettings alike, so a long one
            // still matches its saved form.
            kit->GetInfo(1, name, 127);
            if (kit->GetWorkable() != 0 && engine == name) {
                configured = kit;
                break;
            }
        }
    }
    // The saved values go in before the probe, which compares against them to tell whether the
    // display or processor differs from last time.
    m_nDisplayDepth = profile.GetProfileInt(kSection, kScreenModeKey, 0);
    m_nMmxPresent = profile.GetProfileInt(kSection, kMmxPresentKey, 0);
    ProbeDisplay();
    if (m_pRecommendedKit == nullptr) {
        m_pRecommendedKit = configured;
        // Failing a configured kit, the first workable one: a kit that declared itself unusable
        // on this machine is never chosen.
        for (size_t i = 0; m_pRecommendedKit == nullptr && i < m_kits.size(); ++i)
            if (m_kits[i]->GetWorkable() != 0)
                m_pRecommendedKit = m_kits[i];
    }
    // A configured kit is selected even when the probe recommends another; the recommendation only
    // fills in when none was found.
    if (configured == nullptr)
        configured = m_pRecommendedKit;
    if (SelectRenderKit(configured))
        return true;
    // A failed selection leaves an earlier current kit in place, and that is good enough.
    if (m_pCurrentKit != nullptr)
        return true;
    // The chosen kit does not load: the other workable kits in scan order.
    for (CRenderKit* kit : m_kits)
        if (kit != configured && kit->GetWorkable() != 0 && SelectRenderKit(kit))
            return true;
    return false;
}

void CRenderKitList::SaveRenderSettings(CProfile& profile) const
{
    // Without a current kit an empty name is saved, which LoadRenderSettings treats as no
    // configured kit.
    char name[128] = "";
    if (m_pCurrentKit != nullptr)
        m_pCurrentKit.load()->GetInfo(1, name, 127);
    profile.WriteProfileString(kSection, kRenderEngineKey, name);
    profile.WriteProfileInt(kSection, kScreenModeKey, m_nDisplayDepth);
    profile.WriteProfileInt(kSection, kMmxPresentKey, m_nMmxPresent);
}

CRenderKitList& GetRenderKitList()
{
    // Built on the first call; threads arriving during construction wait for it to finish.
    static CRenderKitList list;
    return list;
}
