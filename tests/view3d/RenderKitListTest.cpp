/*
 * Drives the kit registry from folder scan to shutdown, with small plug-in libraries copied into
 * temporary folders under names each test picks. A scan reads each library's answers and unloads
 * it again, leaving a descriptor with one reference. Selecting a kit adds a reference that maps
 * the library and also publishes a palette. Probing the display scores the workable kits for a
 * recommendation, while the profile settings decide the kit at start-up. The descriptor count and
 * the application palette belong to the whole process, so tests compare against a count taken
 * beforehand and let their registries end in inner blocks.
 */
#include "renderhost/RenderKitList.h"

#include "model/dib/ProgramColors.h"
#include "platform/Profile.h"
#include "tests/support/TempFolder.h"
#include "tests/view3d/KitFolder.h"
#include "renderhost/RenderContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// A registry with a display depth and MMX answer the test sets.
struct CTestRegistry {
    CRenderKitList list;
    int depth = 32;
    bool mmx = true;
    CTestRegistry()
    {
        // The probes read the members when called, so a test can change depth or mmx later and
        // probe again. They capture this, so the object must stay where it was built.
        list.SetDisplayDepthProbe([this] { return depth; });
        list.SetMmxProbe([this] { return mmx; });
    }
};

// A profile file of the test's own.
class CTestProfile {
public:
    CTestProfile() : m_profile(QString::fromStdString(m_folder.Path("Vireon.ini").string())) {}
    CProfile& operator*() { return m_profile; }
    CProfile* operator->() { return &m_profile; }
    std::string Engine() { return m_profile.GetProfileString("3D View", "RenderEngine").toStdString(); }
    // The default of -1 keeps a missing key apart from a stored 0.
    int Int(const char* key) { return m_profile.GetProfileInt("3D View", key, -1); }

private:
    // Declared before m_profile, whose constructor needs the folder's path.
    vireon::test::CTempFolder m_folder{"vireon-profile"};
    CProfile m_profile;
};

// Accepts null, so a comparison with a missing kit fails with readable text instead of crashing.
std::string Name(const CRenderKit* kit)
{
    return kit != nullptr ? kit->GetFileName() : "(none)";
}

} // namespace

TEST(RenderKitScanTest, TheRealPlugInIsListedWithItsAnswers)
{
    CKitFolder folder;
    const std::string path = folder.Add("softrast");
    CRenderKitList list;
    ASSERT_TRUE(list.ScanRenderKits(folder.Folder()));
    ASSERT_EQ(list.GetKitCount(), 1);
    const CRenderKit* kit = list.GetKit(0);
    EXPECT_EQ(kit->GetFileName(), "softrast");
    EXPECT_EQ(kit->GetLongName(), "Vireon software rasteriser");
    EXPECT_EQ(kit->GetColorDepth(), 32);
    EXPECT_EQ(kit->GetMmxUsed(), 1);
    EXPECT_EQ(kit->GetWorkable(), 1);
    // The one reference is the list's own. It does not keep the library mapped, so the answers
    // above come from what the descriptor kept.
    EXPECT_EQ(kit->GetRefCount(), 1);
    EXPECT_FALSE(CKitFolder::IsMapped(path));
}

TEST(RenderKitScanTest, RejectedLibrariesAreLeftOutAndUnmapped)
{
    CKitFolder folder;
    const std::string rejected[] = {folder.Add("badversion"), folder.Add("minor0"), folder.Add("nullkit"),
                                    folder.Add("noexport")};
    folder.Add("good32");
    folder.Add("noname");
    CRenderKitList list;
    // Rejected libraries do not make the scan fail as long as a workable kit is found beside them.
    ASSERT_TRUE(list.ScanRenderKits(folder.Folder()));
    ASSERT_EQ(list.GetKitCount(), 2);
    EXPECT_EQ(list.GetKit(0)->GetFileName(), "good32");
    EXPECT_EQ(list.GetKit(0)->GetLongName(), "Test kit good32");
    // A kit that gives no name is still accepted and gets this fallback.
    EXPECT_EQ(list.GetKit(1)->GetLongName(), "Unknown Render");
    for (const std::string& path : rejected)
        EXPECT_FALSE(CKitFolder::IsMapped(path)) << path;
}

TEST(RenderKitScanTest, FoldersWithoutAWorkableKitFail)
{
    {
        CKitFolder folder;
        folder.Add("badversion");
        folder.Add("nullkit");
        CRenderKitList list;
        // Nothing in this folder gets as far as a descriptor, unlike the next case, where the kit
        // is listed and the scan still answers false.
        EXPECT_FALSE(list.ScanRenderKits(folder.Folder()));
        EXPECT_EQ(list.GetKitCount(), 0);
    }
    {
        CKitFolder folder;
        folder.Add("unworkable");
        CRenderKitList list;
        EXPECT_FALSE(list.ScanRenderKits(folder.Folder()));
        ASSERT_EQ(list.GetKitCount(), 1); // still listed for the Options sheet
        EXPECT_EQ(list.GetKit(0)->GetWorkable(), 0);
        CTestProfile profile;
        // The only listed kit is not workable, so start-up must fail and leave no current kit.
        EXPECT_FALSE(list.LoadRenderSettings(*profile));
        EXPECT_EQ(list.GetCurrentKit(), nullptr);
    }
    CRenderKitList list;
    // A folder that cannot be read gives the same plain false, with no exception.
    EXPECT_FALSE(list.ScanRenderKits("/nonexistent/vireon/folder"));
}

TEST(RenderKitScanTest, OnlyRegularFilesNamedSoWithoutALeadingDotAreLoaded)
{
    CKitFolder folder;
    // The four names miss the rule in different ways: a leading dot, something after .so, another
    // extension, and "so" without its dot. Their contents would load, so only the name can keep
    // them out.
    const std::string skipped[] = {folder.Add("good32", ".hidden.so"), folder.Add("good32", "good32.so.1"),
                                   folder.Add("good32", "good32.txt"), folder.Add("good32", "so")};
    // The name fits but it is a directory, so the file type has to be checked as well.
    std::filesystem::create_directory(folder.Path("folder.so"));
    CRenderKitList list;
    EXPECT_FALSE(list.ScanRenderKits(folder.Folder()));
    EXPECT_EQ(list.GetKitCount(), 0);
    for (const std::string& path : skipped)
        EXPECT_FALSE(CKitFolder::IsMapped(path)) << path;
}

TEST(RenderKitScanTest, KitsAreListedInByteOrderOfTheirNames)
{
    CKitFolder folder;
    folder.Add("good16", "b.so");
    folder.Add("good8", "B.so");
    folder.Add("good32", "a.so");
    CRenderKitList list;
    ASSERT_TRUE(list.ScanRenderKits(folder.Folder()));
    ASSERT_EQ(list.GetKitCount(), 3);
    // Upper case sorts first in byte order: B is 0x42, a is 0x61 and b is 0x62. The files were
    // added in another order, so creation order cannot pass for sorting.
    EXPECT_EQ(Name(list.GetKit(0)), "B");
    EXPECT_EQ(Name(list.GetKit(1)), "a");
    EXPECT_EQ(Name(list.GetKit(2)), "b");
}

TEST(RenderKitCountTest, ALibraryIsMappedExactlyWhileSomethingUsesIt)
{
    CKitFolder folder;
    const std::string path = folder.Add("softrast");
    const std::string otherPath = folder.Add("good16");
    // Other registries in the process may hold descriptors already, so later checks count from
    // here.
    const int descriptorsBefore = CRenderKit::GetDescriptorCount();
    {
        CRenderKitList list;
        ASSERT_TRUE(list.ScanRenderKits(folder.Folder()));
        EXPECT_FALSE(CKitFolder::IsMapped(path));
        EXPECT_FALSE(CKitFolder::IsMapped(otherPath));

        // Looks softrast up by name, so the test does not depend on which of the two is listed
        // first.
        CRenderKit* kit = list.GetKit(list.GetKit(0)->GetFileName() == "softrast" ? 0 : 1);
        ASSERT_TRUE(list.SelectRenderKit(kit));
        // The list and the selection hold one reference each, and the second one maps the library.
        EXPECT_EQ(kit->GetRefCount(), 2);
        EXPECT_TRUE(CKitFolder::IsMapped(path));
        kit->AddRef();
        EXPECT_TRUE(CKitFolder::IsMapped(path));

        // Switching kits drops the current-kit reference; the extra one keeps it mapped.
        CRenderKit* other = list.GetKit(list.FindKit(kit) == 0 ? 1 : 0);
        ASSERT_TRUE(list.SelectRenderKit(other));
        // The count went from 3 to 2: the list and the extra AddRef remain.
        EXPECT_EQ(kit->GetRefCount(), 2);
        EXPECT_TRUE(CKitFolder::IsMapped(path));
        kit->Release();
        EXPECT_EQ(kit->GetRefCount(), 1);
        // Falling back to 1 unloads the library while the descriptor stays in the list.
        EXPECT_FALSE(CKitFolder::IsMapped(path));

        // Names and numbers survive unloading, and a reload gives the same answers.
        EXPECT_EQ(kit->GetLongName(), "Vireon software rasteriser");
        EXPECT_EQ(kit->GetColorDepth(), 32);
        EXPECT_EQ(kit->GetKitObject(), nullptr);
        // Acquire loads the library again and takes a reference, which is why a Release follows.
        ASSERT_TRUE(kit->Acquire());
        EXPECT_NE(kit->GetKitObject(), nullptr);
        EXPECT_EQ(kit->GetPath(), path);
        kit->Release();
        EXPECT_EQ(CRenderKit::GetDescriptorCount(), descriptorsBefore + 2);
    }
    // The registry's end released every reference: count 0 destroyed each descriptor.
    EXPECT_EQ(CRenderKit::GetDescriptorCount(), descriptorsBefore);
    EXPECT_FALSE(CKitFolder::IsMapped(path));
    EXPECT_FALSE(CKitFolder::IsMapped(otherPath));
}

TEST(RenderKitCountTest, ADeletedLibraryCannotBeSelectedAndThePreviousKitStays)
{
    CKitFolder folder;
    folder.Add("good32", "a.so");
    const std::string doomed = folder.Add("good16", "b.so");
    CRenderKitList list;
    ASSERT_TRUE(list.ScanRenderKits(folder.Folder()));
    ASSERT_TRUE(list.SelectRenderKit(0));
    // The file goes after the scan, so the list still has a descriptor whose library can no longer
    // be loaded.
    std::filesystem::remove(doomed);
    EXPECT_FALSE(list.SelectRenderKit(1));
    EXPECT_EQ(Name(list.GetCurrentKit()), "a");
    // The failed load must not leave a reference behind.
    EXPECT_EQ(list.GetKit(1)->GetRefCount(), 1);
    EXPECT_EQ(list.GetKit(1)->CreateObject(kRenderInterfaceRenderer), nullptr);
    // The palette set up by the first selection is still in place.
    EXPECT_EQ(list.GetPalette().entries[10].flags, CRenderKitPalette::kNoCollapse);
}

TEST(RenderKitCountTest, AtStartUpAKitThatNoLongerLoadsGivesWayToTheNextWorkableOne)
{
    CKitFolder folder;
    const std::string doomed = folder.Add("good32", "a.so");
    folder.Add("unworkable", "b.so");
    folder.Add("good16", "c.so");
    CTestRegistry registry;
    ASSERT_TRUE(registry.list.ScanRenderKits(folder.Folder()));
    std::filesystem::remove(doomed);
    CTestProfile profile;
    profile->WriteProfileString("3D View", "RenderEngine", "a");
    EXPECT_TRUE(registry.list.LoadRenderSettings(*profile));
    // Kit a is configured but its file is gone, and b is not workable, so the search ends at c.
    EXPECT_EQ(Name(registry.list.GetCurrentKit()), "c");

    std::filesystem::remove(folder.Path("c.so"));
    CTestRegistry second;
    folder.Add("good32", "a.so");
    ASSERT_TRUE(second.list.ScanRenderKits(folder.Folder()));
    // a.so had to exist during the scan to be listed as workable. With it gone again, only the
    // unworkable b.so is left in the folder.
    std::filesystem::remove(folder.Path("a.so"));
    EXPECT_FALSE(second.list.LoadRenderSettings(*profile)); // no workable kit loads
    EXPECT_EQ(second.list.GetCurrentKit(), nullptr);
}

TEST(RenderKitScoreTest, TheKitThatFitsTheDisplayAndProcessorIsRecommended)
{
    CKitFolder folder;
    // Listed first on purpose: if unworkable kits were scored, this one would tie with d_32mmx at
    // 32 bits with MMX and win as the earlier.
    folder.Add("unworkable", "a_unworkable.so"); // depth 32, MMX 1: would score 3
    folder.Add("good16", "b_16.so");             // depth 16, MMX 0
    folder.Add("mmx32", "c_32nommx.so");         // depth 32, MMX 0
    folder.Add("good32", "d_32mmx.so");          // depth 32, MMX 1
    folder.Add("good8", "e_8.so");               // depth 8, MMX 0
    CTestRegistry registry;
    ASSERT_TRUE(registry.list.ScanRenderKits(folder.Folder()));
    struct Case {
        int depth;
        bool mmx;
        const char* recommended;
    };
    // A depth match counts 2 and an MMX match 1. At 16 bits with MMX, b_16 scores 2 and beats
    // d_32mmx with 1. At 24 bits without MMX, c_32nommx beats the earlier b_16, so 24 bits counts
    // as a fit for a 32-bit kit. At 4 bits no depth fits and MMX alone decides.
    const Case cases[] = {
        {32, true, "d_32mmx"},    {24, true, "d_32mmx"},  {30, true, "d_32mmx"}, {32, false, "c_32nommx"},
        {16, false, "b_16"},      {16, true, "b_16"},     {8, false, "e_8"},     {4, true, "d_32mmx"},
        {24, false, "c_32nommx"}, {15, false, "b_16"},
    };
    for (const Case& c : cases) {
        // Each case differs from the one before, so every probe scores afresh.
        registry.depth = c.depth;
        registry.mmx = c.mmx;
        registry.list.ProbeDisplay();
        EXPECT_EQ(Name(registry.list.GetRecommendedKit()), c.recommended) << c.depth << " " << c.mmx;
        EXPECT_EQ(registry.list.GetDisplayDepth(), c.depth);
    }
}

TEST(RenderKitScoreTest, EqualBestScoresGoToTheFirstKitFound)
{
    CKitFolder folder;
    folder.Add("good16", "z.so");
    folder.Add("good32", "m.so");
    folder.Add("good32", "k.so");
    CTestRegistry registry;
    ASSERT_TRUE(registry.list.ScanRenderKits(folder.Folder()));
    registry.list.ProbeDisplay();
    // k and m both score 3. The first found is the first in name order, although m was added
    // before k.
    EXPECT_EQ(Name(registry.list.GetRecommendedKit()), "k");
    // Index 2 is z, since the list runs k, m, z. Selecting it does not score anything; only a
    // probe changes the recommendation.
    ASSERT_TRUE(registry.list.SelectRenderKit(2));
    registry.depth = 8;
    registry.mmx = false;
    registry.list.ProbeDisplay();
    EXPECT_EQ(Name(registry.list.GetRecommendedKit()), "z"); // MMX 0 matches: score 1
    registry.depth = 4;
    registry.mmx = true;
    registry.list.ProbeDisplay();
    EXPECT_EQ(Name(registry.list.GetRecommendedKit()), "k"); // MMX 1 matches k first
    // An unchanged display recommends the current kit.
    registry.list.ProbeDisplay();
    EXPECT_EQ(Name(registry.list.GetRecommendedKit()), "z");
    ASSERT_TRUE(registry.list.SelectRenderKit(1));
    // Still the same display, so the recommendation follows the new selection from z to m.
    registry.list.ProbeDisplay();
    EXPECT_EQ(Name(registry.list.GetRecommendedKit()), "m");
}

TEST(RenderKitSettingsTest, TheConfiguredKitWinsAtStartUpAndIsWrittenBack)
{
    CKitFolder folder;
    folder.Add("good16", "sixteen.so");
    folder.Add("good32", "thirtytwo.so");
    folder.Add("unworkable", "aaa.so");
    CTestRegistry registry;
    registry.depth = 16;
    registry.mmx = true;
    ASSERT_TRUE(registry.list.ScanRenderKits(folder.Folder()));

    // Stored 16 bits with MMX on the same display: the saved kit, and no switch proposed.
    CTestProfile profile;
    profile->WriteProfileString("3D View", "RenderEngine", "thirtytwo");
    profile->WriteProfileInt("3D View", "ScreenMode", 16);
    profile->WriteProfileInt("3D View", "MMXPresent", 1);
    ASSERT_TRUE(registry.list.LoadRenderSettings(*profile));
    EXPECT_EQ(Name(registry.list.GetCurrentKit()), "thirtytwo");
    // sixteen would score higher on this 16-bit display, but the stored display equals the probed
    // one, so the user's kit is left alone.
    EXPECT_EQ(Name(registry.list.GetRecommendedKit()), "thirtytwo");

    // The display changes to 24 bits: the 32-bit kit stays recommended; at 16 bits without MMX
    // the 16-bit kit is.
    registry.depth = 24;
    registry.list.ProbeDisplay();
    EXPECT_EQ(Name(registry.list.GetRecommendedKit()), "thirtytwo");
    registry.depth = 16;
    registry.mmx = false;
    registry.list.ProbeDisplay();
    EXPECT_EQ(Name(registry.list.GetRecommendedKit()), "sixteen");

    CTestProfile saved;
    // Saved into a second, empty profile, so the values read below can only come from this call.
    registry.list.SaveRenderSettings(*saved);
    // The current kit is saved, not the recommended sixteen, along with the display as last
    // probed.
    EXPECT_EQ(saved.Engine(), "thirtytwo");
    EXPECT_EQ(saved.Int("ScreenMode"), 16);
    EXPECT_EQ(saved.Int("MMXPresent"), 0);
}

TEST(RenderKitSettingsTest, RenderEngineMatchesTheFileStemExactly)
{
    CKitFolder folder;
    folder.Add("unworkable", "aaa.so");
    folder.Add("good16", "Kit.so");
    folder.Add("good32", "kit.so");
    struct Case {
        const char* engine;
        const char* chosen;
    };
    // Display 8 bits without MMX scores the 16-bit kit (MMX 0) first: the recommendation when
    // nothing is configured. An unworkable or unknown name is ignored.
    const Case cases[] = {{"kit", "kit"}, {"Kit", "Kit"}, {"KIT", "Kit"}, {"aaa", "Kit"}, {"", "Kit"},
                          {"kit.so", "Kit"}};
    for (const Case& c : cases) {
        // A fresh registry for each case, so no earlier selection or probe carries over.
        CTestRegistry registry;
        registry.depth = 8;
        registry.mmx = false;
        ASSERT_TRUE(registry.list.ScanRenderKits(folder.Folder()));
        CTestProfile profile;
        profile->WriteProfileString("3D View", "RenderEngine", c.engine);
        ASSERT_TRUE(registry.list.LoadRenderSettings(*profile));
        EXPECT_EQ(Name(registry.list.GetCurrentKit()), c.chosen) << c.engine;
        CTestProfile saved;
        registry.list.SaveRenderSettings(*saved);
        // The kit in use is written, so a name that matched nothing is replaced by a valid one.
        EXPECT_EQ(saved.Engine(), c.chosen);
        EXPECT_EQ(saved.Int("ScreenMode"), 8);
    }
}

TEST(RenderKitSettingsTest, WithoutAnyScoreTheFirstWorkableKitIsChosen)
{
    CKitFolder folder;
    folder.Add("unworkable", "a.so");
    folder.Add("good32", "b.so");
    folder.Add("good16", "c.so");
    CTestRegistry registry;
    ASSERT_TRUE(registry.list.ScanRenderKits(folder.Folder()));
    // The stored display equals the probed one: nothing is scored at start-up.
    CTestProfile profile;
    profile->WriteProfileInt("3D View", "ScreenMode", 32);
    profile->WriteProfileInt("3D View", "MMXPresent", 1);
    ASSERT_TRUE(registry.list.LoadRenderSettings(*profile));
    // No kit is named in the profile either, so the choice falls to list order, passing over the
    // unworkable a.
    EXPECT_EQ(Name(registry.list.GetCurrentKit()), "b");
}

TEST(RenderKitPaletteTest, TheRegistryWithdrawsItsPaletteAtTheEnd)
{
    CKitFolder folder;
    folder.Add("good8");
    {
        CRenderKitList list;
        ASSERT_TRUE(list.ScanRenderKits(folder.Folder()));
        ASSERT_TRUE(list.SelectRenderKit(0));
        EXPECT_TRUE(GetApplicationPalette());
    }
    EXPECT_FALSE(GetApplicationPalette());
}

TEST(RenderKitPaletteTest, EightBitKitsGetTheProgramColoursAndOthersTheCube)
{
    CKitFolder folder;
    folder.Add("good8", "a8.so");
    folder.Add("softrast");
    CRenderKitList list;
    ASSERT_TRUE(list.ScanRenderKits(folder.Folder()));
    ASSERT_TRUE(list.SelectRenderKit(0));
    // A reference into the registry: after the second selection below it shows the new palette
    // without being fetched again.
    const auto& entries = list.GetPalette().entries;
    for (int i = 0; i < 256; ++i) {
        // 236 entries, 10 to 245, hold the program colours 0 to 235. The ten at either end carry
        // no flag.
        if (i >= 10 && i <= 245) {
            const CProgramColor& color = AppPaletteColors[size_t(i - 10)];
            EXPECT_EQ(entries[size_t(i)].red, color.red) << i;
            EXPECT_EQ(entries[size_t(i)].green, color.green) << i;
            EXPECT_EQ(entries[size_t(i)].blue, color.blue) << i;
            EXPECT_EQ(entries[size_t(i)].flags, 4) << i;
        } else {
            EXPECT_EQ(entries[size_t(i)].flags, 0) << i;
        }
    }
    EXPECT_EQ(AppPaletteColors[0].red, 0);
    EXPECT_EQ(AppPaletteColors[1].red, 252);
    EXPECT_EQ(AppPaletteColors[1].blue, 252);
    EXPECT_EQ(AppPaletteColors[235].red, 0xFC);
    EXPECT_EQ(AppPaletteColors[235].blue, 0x64);
    // Every component is a multiple of 4.
    for (const CProgramColor& color : AppPaletteColors)
        EXPECT_TRUE(color.red % 4 == 0 && color.green % 4 == 0 && color.blue % 4 == 0);

    ASSERT_TRUE(list.SelectRenderKit(1));
    // The selection is the process's application palette too.
    std::shared_ptr<const CPaletteTable> published = GetApplicationPalette();
    ASSERT_TRUE(published);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ((*published)[size_t(i)].blue, entries[size_t(i)].blue) << i;
    for (int i = 0; i < 256; ++i) {
        // The cube has 6 x 6 x 6 = 216 colours, in entries 10 to 225, with steps of 50 up to 250.
        // Entry 100 gives c = 90: red 50 * 2 = 100, green 50 * (15 % 6) = 150 and blue 0.
        if (i >= 10 && i <= 225) {
            int c = i - 10;
            EXPECT_EQ(entries[size_t(i)].red, 50 * (c / 36)) << i;
            EXPECT_EQ(entries[size_t(i)].green, 50 * (c / 6 % 6)) << i;
            EXPECT_EQ(entries[size_t(i)].blue, 50 * (c % 6)) << i;
            EXPECT_EQ(entries[size_t(i)].flags, 4) << i;
        } else {
            // This takes in 226 to 245, which the program colours had flagged, so nothing of the
            // earlier palette may remain there.
            EXPECT_EQ(entries[size_t(i)].flags, 0) << i;
        }
    }
}

TEST(RenderKitListTest, TheProgramFolderHoldsOurPlugIn)
{
    // The tests run from the program folder of the build, beside the plug-in.
    CRenderKitList list;
    // Without an argument the scan takes the program's own folder.
    ASSERT_TRUE(list.ScanRenderKits());
    bool found = false;
    // Other kits may lie in that folder too, so the plug-in is searched for instead of expected at
    // a fixed index.
    for (int i = 0; i < list.GetKitCount(); ++i)
        found = found || list.GetKit(i)->GetFileName() == "softrast";
    EXPECT_TRUE(found);
}

TEST(RenderKitListTest, TheEndOfTheRunStopsTheLoaderBeforeAnyKitIsReleased)
{
    CKitFolder folder;
    const std::string path = folder.Add("softrast");
    // Declared outside the block because the hook writes to them while the registry is being
    // destroyed.
    bool mappedAtHook = false;
    int descriptorsAtHook = 0;
    const int descriptorsBefore = CRenderKit::GetDescriptorCount();
    {
        CRenderKitList list;
        ASSERT_TRUE(list.ScanRenderKits(folder.Folder()));
        ASSERT_TRUE(list.SelectRenderKit(0));
        list.SetEndOfRunHook([&] {
            mappedAtHook = CKitFolder::IsMapped(path);
            descriptorsAtHook = CRenderKit::GetDescriptorCount();
        });
    }
    // At the hook the library is still mapped and its one descriptor still exists; both are gone
    // once the destructor has finished.
    EXPECT_TRUE(mappedAtHook);
    EXPECT_EQ(descriptorsAtHook, descriptorsBefore + 1);
    EXPECT_EQ(CRenderKit::GetDescriptorCount(), descriptorsBefore);
    EXPECT_FALSE(CKitFolder::IsMapped(path));
}

TEST(RenderKitListTest, MmxIsFoundOnX86Processors)
{
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_TRUE(CRenderKitList::HasMmx());
#else
    EXPECT_FALSE(CRenderKitList::HasMmx());
#endif
}

TEST(RenderKitListTest, WithoutAnApplicationTheDisplayCountsAs32Bits)
{
    CKitFolder folder;
    folder.Add("good16", "a.so");
    folder.Add("good32", "b.so");
    CRenderKitList list;
    // Only the MMX answer is fixed; the depth comes from the registry's default probe. Without
    // MMX, a.so scores 1 and b.so can win only through a depth match at 32 bits, which scores 2.
    list.SetMmxProbe([] { return false; });
    ASSERT_TRUE(list.ScanRenderKits(folder.Folder()));
    list.ProbeDisplay();
    EXPECT_EQ(list.GetDisplayDepth(), 32);
    EXPECT_EQ(Name(list.GetRecommendedKit()), "b");
}

TEST(RenderKitCountTest, ARescanKeepsALibraryMappedWhileAContextMadeOnItLives)
{
    CKitFolder folder;
    const std::string path = folder.Add("softrast");
    CRenderKitList list;
    ASSERT_TRUE(list.ScanRenderKits(folder.Folder()));
    CRenderKit* kit = list.GetKit(0);
    ASSERT_TRUE(list.SelectRenderKit(kit));
    // The context takes a reference of its own, beside those of the list and the selection.
    std::unique_ptr<CRenderContext> context(kit->CreateContext());
    ASSERT_NE(context, nullptr);
    // The registry lets go of every kit; the context's reference keeps the library mapped.
    ASSERT_TRUE(list.ScanRenderKits(folder.Folder()));
    // The old descriptor is still alive through the context, so the new one cannot have the same
    // address.
    EXPECT_NE(list.GetKit(0), kit);
    EXPECT_TRUE(CKitFolder::IsMapped(path));
    // The last reference unloads it (the new listing is not loaded).
    context.reset();
    EXPECT_FALSE(CKitFolder::IsMapped(path));
}
