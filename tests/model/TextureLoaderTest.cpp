/*
 * Exercises a texture loader whose own thread resolves names, reads bitmaps and hands the images
 * to fake render kits. On the usual path a handle is acquired and bound to a kit, the kit's
 * request wakes the thread, the device texture receives the image and the listeners are told. The
 * work is asynchronous, so tests wait for a state, a count or a notification before they assert,
 * and take the kit's render lock to look into a device texture. Kits are locals that die before
 * TearDown ends the loader, so bound entries are let go before a test returns.
 */
#include "model/TextureLoader.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <algorithm>
#include <string>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "model/Dib.h"
#include "tests/support/FakeRenderKit.h"
#include "tests/support/FakeTextureListener.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using vireon::test::CFakeRenderKit;
using vireon::test::CFakeTextureListener;
using vireon::test::CFakeTextureSource;
using vireon::test::CTempFolder;
namespace fs = std::filesystem;

// Polls about once a millisecond and gives false on a time-out instead of failing, so the caller
// has to check the result. The condition is tested before the deadline, so one that already holds
// returns at once, whatever the time-out.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s)
{
    // The steady clock keeps the time-out right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Handles and device textures are compared as numbers, which works without touching what they
// point to, even after a release.
uintptr_t AsNumber(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// The cast is not checked. It holds because the tests bind entries to fake kits only.
CFakeTextureSource* Fake(CTextureSource* source)
{
    return static_cast<CFakeTextureSource*>(source);
}

// A loader whose textures gallery is a temporary folder holding a few bitmaps.
class TextureLoader : public ::testing::Test {
protected:
    // The sizes tell the files apart later: a width of 4 means that brick.bmp was read, 8 means
    // wood.bmp. The folder has to exist before the bitmaps are saved, and the gallery is set
    // before any name is acquired.
    void SetUp() override
    {
        fs::create_directories(m_temp.Path("textures"));
        WriteBitmap("textures/brick.bmp", 4, 2);
        WriteBitmap("textures/wood.bmp", 8, 8);
        m_loader = std::make_unique<CTextureLoader>();
        m_loader->GetSearchFolders().SetGallery(CTextureSearchFolders::kTextures, {true, TexturesFolder(), ""});
    }

    // Ends the loader while the temporary folder it reads from still exists.
    void TearDown() override
    {
        m_loader.reset();
    }

    // A failed ASSERT leaves only this helper, so the calling test goes on without its bitmap and
    // fails later.
    void WriteBitmap(const std::string& name, int width, int height) const
    {
        CDib dib;
        ASSERT_TRUE(dib.Create(24, width, height));
        ASSERT_TRUE(dib.SaveBmp(m_temp.Path(name).string()));
    }

    std::string TexturesFolder() const { return m_temp.Path("textures").string(); }
    CTextureLoader& Loader() { return *m_loader; }

    // Samples the state, so a state that lasts less than a poll can be missed, and one left from
    // an earlier load is accepted at once. Tests that wait for a second load therefore count
    // SetImage calls as well.
    bool WaitForState(TextureHandle h, TextureState state) { return WaitUntil([&] { return Loader().GetState(h) == state; }); }

    // Binds the entry to the kit and asks for its image the way a kit does, from a thread of its own.
    CFakeTextureSource* BindAndRequest(TextureHandle h, CFakeRenderKit& kit, int depth)
    {
        // Binding comes first, because the kit's request reaches the entry through its device
        // texture. The join means that the request has been made when this returns; the load
        // itself may still be running.
        CTextureSource* device = Loader().GetDeviceTexture(h, kit);
        std::thread([&kit, depth] { kit.RequestAll(depth); }).join();
        return Fake(device);
    }

    // The result points into infos. Where a test passes the temporary from ReadEntries, it is good
    // only until the end of that expression. It is null when no entry has the handle, so callers
    // that dereference it directly must still hold the entry.
    const CTextureEntryInfo* FindInfo(const std::vector<CTextureEntryInfo>& infos, TextureHandle h)
    {
        for (const CTextureEntryInfo& info : infos) {
            if (info.handle == AsNumber(h))
                return &info;
        }
        return nullptr;
    }

    CTempFolder m_temp;
    std::unique_ptr<CTextureLoader> m_loader;
};

TEST_F(TextureLoader, NamesDifferingInCaseShareAnEntryUntilTheLastRelease)
{
    TextureHandle a = Loader().Acquire("Brick", std::nullopt);
    TextureHandle b = Loader().Acquire("BRICK", std::nullopt);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Loader().AddRef(a), a);
    EXPECT_EQ(FindInfo(Loader().ReadEntries(), a)->refCount, 3);
    // Two acquisitions and one AddRef made 3 references; these two releases leave 1, so the entry
    // is still listed.
    Loader().Release(a);
    Loader().Release(a);
    ASSERT_EQ(Loader().ReadEntries().size(), 1u);
    Loader().Release(b);
    EXPECT_TRUE(Loader().ReadEntries().empty());
}

TEST_F(TextureLoader, BasePathsKeepEntriesApartAndShareOneRecord)
{
    TextureHandle none = Loader().Acquire("brick", std::nullopt);
    TextureHandle one = Loader().Acquire("brick", "/Scenes/One.wrl");
    TextureHandle oneAgain = Loader().Acquire("BRICK", "/scenes/one.WRL");
    TextureHandle two = Loader().Acquire("brick", "/scenes/two.wrl");
    EXPECT_NE(none, one);
    EXPECT_EQ(one, oneAgain);
    EXPECT_NE(one, two);

    // Another name with an equal base path shares the record: it shows the first spelling.
    TextureHandle wood = Loader().Acquire("wood", "/SCENES/one.wrl");
    EXPECT_EQ(FindInfo(Loader().ReadEntries(), wood)->basePath, "/Scenes/One.wrl");
    // one and oneAgain are the same entry with a count of 2, so it takes both releases to remove
    // it. After that only wood keeps the base path record alive.
    Loader().Release(one);
    Loader().Release(oneAgain);
    TextureHandle stone = Loader().Acquire("stone", "/scenes/ONE.wrl");
    EXPECT_EQ(FindInfo(Loader().ReadEntries(), stone)->basePath, "/Scenes/One.wrl") << "the record stays while an entry uses it";
    Loader().Release(wood);
    Loader().Release(stone);
    // The entries left are none, without a base path, and two, with another one. A new record is
    // therefore made, with the spelling given here.
    TextureHandle fresh = Loader().Acquire("brick", "/scenes/ONE.wrl");
    EXPECT_EQ(FindInfo(Loader().ReadEntries(), fresh)->basePath, "/scenes/ONE.wrl") << "the last entry took the record with it";
    EXPECT_EQ(FindInfo(Loader().ReadEntries(), two)->basePath, "/scenes/two.wrl");
    for (TextureHandle h : {none, two, fresh})
        Loader().Release(h);
    EXPECT_TRUE(Loader().ReadEntries().empty());
}

TEST_F(TextureLoader, AnEntryWithAnInMemoryImageIsNeverAcquiredAgain)
{
    // The entry works with the bitmap's own header and bits, so the bitmap has to outlive the
    // entry's use of them.
    CDib dib;
    ASSERT_TRUE(dib.Create(16, 4, 4));
    TextureHandle painted = Loader().Acquire("brick", std::nullopt);
    Loader().SetMemoryImage(painted, dib.GetHeader(), dib.GetBits(), false);
    TextureHandle other = Loader().Acquire("brick", std::nullopt);
    EXPECT_NE(other, painted);
    // Both addresses have to match. The entry called other has no image at this point, so a query
    // with two nulls would find it if null counted as an image.
    EXPECT_EQ(Loader().FindByMemory(dib.GetHeader(), dib.GetBits()), painted);
    EXPECT_EQ(Loader().FindByMemory(dib.GetHeader(), nullptr), nullptr);
    EXPECT_EQ(Loader().FindByMemory(nullptr, nullptr), nullptr) << "entries without an image are not found by null";
    Loader().Release(painted);
    Loader().Release(other);
}

// Follows one entry through its whole life: acquired, bound and idle, requested by the kit,
// loaded, announced to the listener, then released together with its device texture. The file has
// 24 bits a pixel and the kit asks for 16, so the image has to be converted on the way.
TEST_F(TextureLoader, AKitRequestFromAnotherThreadLoadsTheFileAtItsDepth)
{
    CFakeRenderKit kit;
    CFakeTextureListener listener;
    const CTextureLoader::ListenerToken token = Loader().AddListener(listener);
    std::atomic<int> passes{0};
    // Starts at -1, so that a 0 read later proves that the receiver ran.
    std::atomic<int> busyAtPassEnd{-1};
    Loader().SetPassEndedReceiver([&] {
        // Stored before the pass is counted, so whoever sees passes above 0 also sees a busy value
        // from a finished pass.
        busyAtPassEnd.store(TextureLoaderBusy.load());
        passes.fetch_add(1);
    });

    TextureHandle h = Loader().Acquire("Brick", std::nullopt);
    EXPECT_EQ(Loader().GetName(h), "Brick");
    CTextureSource* device = Loader().GetDeviceTexture(h, kit);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(kit.GetCreatedCount(), 1);
    EXPECT_EQ(Loader().GetState(h), TextureState::kIdle) << "a new device texture waits for the kit's request";
    EXPECT_EQ(Loader().GetDeviceTexture(h, kit), device) << "binding again to the same kit keeps it";

    std::thread([&] { kit.RequestAll(16); }).join();
    ASSERT_TRUE(listener.WaitForCount(1));
    EXPECT_EQ(Loader().GetState(h), TextureState::kLoaded);
    EXPECT_EQ(Loader().GetName(h), TexturesFolder() + "/brick.bmp");
    {
        // The loader thread replaces the last image when it loads again; the lock keeps the
        // referenced one in place during the checks.
        std::lock_guard lock(kit.GetRenderLock());
        ASSERT_TRUE(Fake(device)->GetLastImage());
        const auto& image = *Fake(device)->GetLastImage();
        // 16 bits alone could mean 555 or 565. The bit-field compression and the three masks say
        // that it is 565.
        EXPECT_EQ(image.bitCount, 16);
        EXPECT_EQ(image.compression, kDibBitFields);
        EXPECT_EQ(image.masks[0], kMask565Red);
        EXPECT_EQ(image.masks[1], kMask565Green);
        EXPECT_EQ(image.masks[2], kMask565Blue);
        EXPECT_EQ(image.width, 4);
        EXPECT_EQ(image.height, 2);
    }
    const auto notifications = listener.TakeAll();
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].first, AsNumber(h));
    EXPECT_EQ(notifications[0].second, AsNumber(device));
    // A notification does not tell that the pass has ended, so that is waited for separately.
    ASSERT_TRUE(WaitUntil([&] { return passes.load() > 0; }));
    EXPECT_EQ(busyAtPassEnd.load(), 0);
    // Another pass may have begun (any call wakes the loader), but each one ends back at 0.
    EXPECT_TRUE(WaitUntil([] { return TextureLoaderBusy.load() == 0; }));

    Loader().RemoveListener(token);
    Loader().Release(h);
    EXPECT_EQ(kit.GetLiveSourceCount(), 0) << "the last release destroys the device texture";
    EXPECT_EQ(kit.GetUnregisterCount(), 1) << "after unregistering its callback";
}

// Shows the two cases in which a request leads to no load: the entry has failed already, or no kit
// is bound to it yet.
TEST_F(TextureLoader, AFailedEntryIgnoresRequestsAndARequestBeforeBindingWaitsForAKit)
{
    CFakeRenderKit kit;
    TextureHandle missing = Loader().Acquire("missing", std::nullopt);
    BindAndRequest(missing, kit, 16);
    ASSERT_TRUE(WaitForState(missing, TextureState::kFailed));
    EXPECT_EQ(Loader().GetName(missing), "missing") << "an unresolved name stays the name";
    // Binding again to the same kit does not clear the failure.
    Loader().GetDeviceTexture(missing, kit);
    // FromHandle gives the entry pointer that a device texture holds for its callback, so this is
    // the request as a kit makes it.
    CTextureLoader::RequestLoadWithDepth(CTextureLoader::FromHandle(missing), 16);
    EXPECT_EQ(Loader().GetState(missing), TextureState::kFailed) << "a request on a failed entry does nothing";

    TextureHandle wood = Loader().Acquire("wood", std::nullopt);
    EXPECT_TRUE(Loader().RequestLoad(wood));
    TextureHandle other = Loader().Acquire("other", std::nullopt);  // wakes the loader for a pass
    // Something that must not happen cannot be waited for, so the pass just gets some time. On a
    // slow machine this could overlook a load, but it would not report a false failure.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Loader().GetState(wood), TextureState::kRequested) << "skipped while no kit binds it";
    // The earlier request is still pending, so binding is enough to start the load and the kit
    // does not have to ask. No kit has named a depth, hence the 24 bits checked below.
    CTextureSource* device = Loader().GetDeviceTexture(wood, kit);
    ASSERT_TRUE(WaitForState(wood, TextureState::kLoaded));
    {
        std::lock_guard lock(kit.GetRenderLock());
        EXPECT_EQ(Fake(device)->GetLastImage()->bitCount, 24) << "read at the entry's depth";
        EXPECT_EQ(Fake(device)->GetLastImage()->width, 8);
    }
    for (TextureHandle h : {missing, wood, other})
        Loader().Release(h);
}

// Two names that resolve to one file start with a device texture each. Once the file is known, the
// second entry gives up its own and shares the first one's.
TEST_F(TextureLoader, EntriesOfOneFileShareOneDeviceTexturePerKit)
{
    CFakeRenderKit kit;
    TextureHandle first = Loader().Acquire("brick", std::nullopt);
    // The textures gallery has no Brick.jpg; the name ends at brick.bmp as well.
    TextureHandle second = Loader().Acquire("Textures/Brick.jpg", std::nullopt);
    ASSERT_NE(first, second);
    CTextureSource* firstDevice = Loader().GetDeviceTexture(first, kit);
    Loader().GetDeviceTexture(second, kit);
    std::thread([&] { kit.RequestAll(16); }).join();
    ASSERT_TRUE(WaitForState(first, TextureState::kLoaded));
    // The state alone is not enough: the second entry's own device texture also has to be gone.
    // Two were created and one stays alive.
    ASSERT_TRUE(WaitUntil([&] { return Loader().GetState(second) == TextureState::kLoaded && kit.GetLiveSourceCount() == 1; }));
    EXPECT_EQ(kit.GetCreatedCount(), 2);
    EXPECT_EQ(kit.GetShareImageTotal(), 1);
    EXPECT_EQ(Loader().GetDeviceTexture(second, kit), firstDevice);
    {
        std::lock_guard lock(kit.GetRenderLock());
        EXPECT_EQ(Fake(firstDevice)->GetSetImageCount(), 1) << "the file is read once";
        EXPECT_EQ(Fake(firstDevice)->GetCallbackEntry(), CTextureLoader::FromHandle(first));
        // One reference for each of the two entries.
        EXPECT_EQ(firstDevice->GetRefCount(), 2);
    }

    // The survivor takes the callback, and the kit's next request reaches it.
    Loader().Release(first);
    {
        std::lock_guard lock(kit.GetRenderLock());
        EXPECT_EQ(Fake(firstDevice)->GetCallbackEntry(), CTextureLoader::FromHandle(second));
        EXPECT_EQ(firstDevice->GetRefCount(), 1);
    }
    std::thread([&] { kit.RequestAll(16); }).join();
    // The count goes from 1 to 2 only if this request got through to the second entry.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(kit.GetRenderLock());
        return Fake(firstDevice)->GetSetImageCount() == 2;
    }));
    ASSERT_TRUE(WaitForState(second, TextureState::kLoaded));

    // An entry of the same file on another kit reads the file for that kit.
    CFakeRenderKit otherKit;
    // brick.gif resolves to brick.bmp too, but device textures are not shared between kits, so no
    // image is shared here and the file is read at this kit's 24 bits.
    TextureHandle third = Loader().Acquire("brick.gif", std::nullopt);
    CFakeTextureSource* thirdDevice = BindAndRequest(third, otherKit, 24);
    ASSERT_TRUE(WaitForState(third, TextureState::kLoaded));
    EXPECT_EQ(otherKit.GetShareImageTotal(), 0);
    {
        std::lock_guard lock(otherKit.GetRenderLock());
        EXPECT_EQ(thirdDevice->GetSetImageCount(), 1);
        EXPECT_EQ(thirdDevice->GetLastImage()->bitCount, 24);
    }
    Loader().Release(second);
    Loader().Release(third);
    EXPECT_EQ(kit.GetLiveSourceCount(), 0);
    EXPECT_EQ(otherKit.GetLiveSourceCount(), 0);
}

TEST_F(TextureLoader, RebindingToAnotherKitDropsTheOldDeviceTexture)
{
    CFakeRenderKit kit;
    CFakeRenderKit otherKit;
    TextureHandle h = Loader().Acquire("wood", std::nullopt);
    CFakeTextureSource* device = BindAndRequest(h, kit, 16);
    ASSERT_TRUE(WaitForState(h, TextureState::kLoaded));
    // The new device texture waits for a request from its own kit, so a loaded entry goes back to
    // idle.
    CTextureSource* otherDevice = Loader().GetDeviceTexture(h, otherKit);
    EXPECT_NE(otherDevice, device);
    EXPECT_EQ(Loader().GetState(h), TextureState::kIdle);
    // The old device texture is not destroyed within GetDeviceTexture, so its end has to be waited
    // for.
    ASSERT_TRUE(WaitUntil([&] { return kit.GetLiveSourceCount() == 0; })) << "the loader thread releases the old one";
    Loader().Release(h);
    EXPECT_EQ(otherKit.GetLiveSourceCount(), 0);
}

// Two kits keep requesting at different depths while entries are acquired, duplicated, bound again
// and released. The outcome of single loads is left open; what counts is that something is loaded,
// that the list ends empty and that no device texture remains.
TEST_F(TextureLoader, AKitThatKeepsRequestingWhileEntriesComeAndGo)
{
    CFakeRenderKit kit;
    CFakeRenderKit otherKit;
    CFakeTextureListener listener;
    Loader().AddListener(listener);
    kit.StartRequesting(16);
    otherKit.StartRequesting(24);
    // The first four names lead to two files, so entries keep sharing device textures and parting
    // again; the last name has no file and fails.
    const char* names[] = {"brick", "Brick.gif", "wood", "textures/wood", "missing"};
    std::vector<TextureHandle> held;
    for (int round = 0; round < 300; ++round) {
        TextureHandle h = Loader().Acquire(names[round % 5], std::nullopt);
        Loader().GetDeviceTexture(h, round % 3 == 0 ? otherKit : kit);
        held.push_back(h);
        if (round % 4 == 1) {
            TextureHandle duplicate = Loader().DuplicateEntry(h);
            Loader().GetDeviceTexture(duplicate, kit);
            held.push_back(duplicate);
        }
        // Binds an entry from the middle of the list again, possibly to the other kit, while it
        // may be loading. Round 3 picks index 2 of 5 and binds it to kit.
        if (round % 7 == 3)
            Loader().GetDeviceTexture(held[held.size() / 2], round % 2 ? kit : otherKit);
        // At most one entry is released in a round while every fourth round adds two, so the list
        // grows slowly: 7 after round 5, 8 after round 9 and 80 at the end.
        if (held.size() > 6) {
            Loader().Release(held.front());
            held.erase(held.begin());
        }
        if (round % 50 == 0)
            std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(listener.WaitForCount(1));
    // The kits are still requesting here, so the releases run against requests for the same
    // entries.
    for (TextureHandle h : held)
        Loader().Release(h);
    kit.StopRequesting();
    otherKit.StopRequesting();
    EXPECT_TRUE(Loader().ReadEntries().empty());
    // Device textures dropped by a new binding are released on the loader thread, so the counts
    // are final only when the loader has gone. This also ends the use of the local listener before
    // it is destroyed.
    m_loader.reset();
    EXPECT_EQ(kit.GetLiveSourceCount(), 0);
    EXPECT_EQ(otherKit.GetLiveSourceCount(), 0);
}

TEST_F(TextureLoader, ThePaintersImageIsHandedOverAsItIs)
{
    CFakeRenderKit kit;
    CDib dib;
    ASSERT_TRUE(dib.Create(16, 4, 4));
    TextureHandle h = Loader().Acquire("wood", std::nullopt);
    CTextureSource* device = Loader().GetDeviceTexture(h, kit);
    // With true as the last argument the bound entry is loaded without a request from the kit.
    Loader().SetMemoryImage(h, dib.GetHeader(), dib.GetBits(), true);
    ASSERT_TRUE(WaitForState(h, TextureState::kLoaded));
    {
        std::lock_guard lock(kit.GetRenderLock());
        // Equal addresses mean that the image was neither copied nor converted.
        EXPECT_EQ(Fake(device)->GetLastImage()->header, dib.GetHeader());
        EXPECT_EQ(Fake(device)->GetLastImage()->bits, dib.GetBits());
    }
    EXPECT_EQ(Loader().GetName(h), "wood") << "no file was resolved";
    EXPECT_EQ(Loader().FindByMemory(dib.GetHeader(), dib.GetBits()), h);

    // Renaming keeps an entry with an in-memory image as it is.
    Loader().Rename(h, "brick");
    // Only the name changes; what is loaded is still the painter's image and not brick.bmp.
    EXPECT_EQ(Loader().GetState(h), TextureState::kLoaded);

    // Without the image the entry reads its file again.
    Loader().SetMemoryImage(h, nullptr, nullptr, true);
    ASSERT_TRUE(WaitForState(h, TextureState::kLoaded));
    EXPECT_EQ(Loader().FindByMemory(dib.GetHeader(), dib.GetBits()), nullptr);
    {
        std::lock_guard lock(kit.GetRenderLock());
        EXPECT_NE(Fake(device)->GetLastImage()->bits, dib.GetBits());
        EXPECT_EQ(Fake(device)->GetLastImage()->width, 4) << "brick.bmp, the new name's file";
        // One call for the painter's image and one for the file.
        EXPECT_EQ(Fake(device)->GetSetImageCount(), 2);
    }
    Loader().Release(h);
}

// The painter changes a bound image only through EditMemoryImage, under the entry's lock, while
// a kit asks for it from threads of its own and the loader hands it over: the first and the
// last byte, which the kit reads, are written each time.
TEST_F(TextureLoader, EditsOfABoundImageRaceNoConversion)
{
    CFakeRenderKit kit;
    CDib dib;
    ASSERT_TRUE(dib.Create(16, 64, 64));
    TextureHandle h = Loader().Acquire("painted", std::nullopt);
    Loader().GetDeviceTexture(h, kit);
    Loader().SetMemoryImage(h, dib.GetHeader(), dib.GetBits(), true);
    std::atomic<bool> stop{false};
    // Requests keep coming, so the loader hands the image over again and again while the main
    // thread edits it.
    std::thread requester([&] {
        while (!stop.load()) {
            kit.RequestAll(16);
            std::this_thread::yield();
        }
    });
    uint8_t* bits = dib.GetBits();
    // 64 by 64 pixels of 2 bytes are 8192 bytes, so this is index 8191.
    const size_t last = dib.GetImageSize() - 1;
    for (int i = 0; i < 2000; ++i)
        Loader().EditMemoryImage(h, [&, i] {
            bits[0] = static_cast<uint8_t>(i);
            bits[last] = static_cast<uint8_t>(i);
        });
    stop.store(true);
    requester.join();
    EXPECT_TRUE(WaitUntil([&] { return Loader().GetState(h) == TextureState::kLoaded; }));
    // The last edit wrote 1999, which as a byte is 1999 - 7 * 256 = 207. No edit follows, so it
    // can be read without the entry's lock.
    EXPECT_EQ(bits[0], static_cast<uint8_t>(1999));
    // Takes the bitmap's memory away from the entry before the bitmap goes out of scope.
    Loader().SetMemoryImage(h, nullptr, nullptr, false);
    Loader().Release(h);
}

TEST_F(TextureLoader, RenameDuplicateReloadAndRequest)
{
    CFakeRenderKit kit;
    TextureHandle h = Loader().Acquire("brick", "/scenes/a.wrl");
    CFakeTextureSource* device = BindAndRequest(h, kit, 24);
    ASSERT_TRUE(WaitForState(h, TextureState::kLoaded));
    const std::string brickPath = TexturesFolder() + "/brick.bmp";

    // A duplicate copies name, file, state and base path, but has no device texture.
    TextureHandle duplicate = Loader().DuplicateEntry(h);
    ASSERT_NE(duplicate, h);
    {
        // Kept in a variable, because info points into it for the checks that follow.
        const auto infos = Loader().ReadEntries();
        const CTextureEntryInfo* info = FindInfo(infos, duplicate);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->name, "brick");
        EXPECT_EQ(info->resolvedPath, brickPath);
        EXPECT_EQ(info->state, TextureState::kLoaded);
        EXPECT_EQ(info->basePath, "/scenes/a.wrl");
        EXPECT_EQ(info->refCount, 1);
        EXPECT_EQ(info->deviceTexture, 0u);
        EXPECT_EQ(infos.back().handle, AsNumber(duplicate)) << "appended at the end";
    }
    // The duplicate has no device texture, so the loader leaves it alone: a rename empties its
    // resolved path and leaves it requested.
    Loader().Rename(duplicate, "wood");
    EXPECT_EQ(Loader().GetName(duplicate), "wood");
    EXPECT_EQ(Loader().GetState(duplicate), TextureState::kRequested);

    // Reloading by path: exact comparison of the file found on disk.
    EXPECT_FALSE(Loader().ReloadByPath(TexturesFolder() + "/BRICK.bmp"));
    EXPECT_FALSE(Loader().ReloadByPath("/nowhere/brick.bmp"));
    EXPECT_TRUE(Loader().ReloadByPath(brickPath));
    // The entry was loaded before the reload too, so its state could not show that a new load took
    // place. The SetImage count can: 1 from the first load, 2 from this one, 3 from the request
    // below.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(kit.GetRenderLock());
        return device->GetSetImageCount() == 2;
    }));
    ASSERT_TRUE(WaitForState(h, TextureState::kLoaded));

    EXPECT_TRUE(Loader().RequestLoad(h));
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(kit.GetRenderLock());
        return device->GetSetImageCount() == 3;
    }));

    // A renamed entry is picked up by the next pass.
    ASSERT_TRUE(WaitForState(h, TextureState::kLoaded));
    Loader().Rename(h, "wood");
    Loader().RequestLoad(duplicate);  // any wake-up runs the pass
    ASSERT_TRUE(WaitForState(h, TextureState::kLoaded));
    EXPECT_EQ(Loader().GetName(h), TexturesFolder() + "/wood.bmp");
    {
        std::lock_guard lock(kit.GetRenderLock());
        // wood.bmp is 8 wide and brick.bmp is 4, so the new name's file was read into the same
        // device texture.
        EXPECT_EQ(device->GetLastImage()->width, 8);
    }
    Loader().Release(h);
    Loader().Release(duplicate);
}

// A read into the infos of an earlier read gives what a fresh read gives: through loads,
// acquisitions, releases, renames and duplicates, and whatever order or content the earlier
// infos have.
TEST_F(TextureLoader, ReadingIntoAnEarlierReadGivesAFreshRead)
{
    // Reads the list a second time and compares field by field, so nothing may change between the
    // two reads. A failed ASSERT leaves only the lambda, so the loop below has to look for fatal
    // failures itself.
    auto expectFresh = [&](const std::vector<CTextureEntryInfo>& infos, int step) {
        const std::vector<CTextureEntryInfo> fresh = Loader().ReadEntries();
        ASSERT_EQ(infos.size(), fresh.size()) << "step " << step;
        for (size_t i = 0; i < fresh.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", entry " << i);
            EXPECT_EQ(infos[i].handle, fresh[i].handle);
            EXPECT_EQ(infos[i].name, fresh[i].name);
            EXPECT_EQ(infos[i].resolvedPath, fresh[i].resolvedPath);
            EXPECT_EQ(infos[i].basePath, fresh[i].basePath);
            EXPECT_EQ(infos[i].refCount, fresh[i].refCount);
            EXPECT_EQ(infos[i].state, fresh[i].state);
            EXPECT_EQ(infos[i].deviceTexture, fresh[i].deviceTexture);
            EXPECT_EQ(infos[i].serial, fresh[i].serial);
            EXPECT_EQ(infos[i].textRevision, fresh[i].textRevision);
            EXPECT_NE(fresh[i].serial, 0u);
        }
    };

    // A load resolves the name: the resolved path changes under the earlier read.
    CFakeRenderKit kit;
    std::vector<TextureHandle> handles{Loader().Acquire("brick", "/scenes/a.wrl")};
    // Read before the load, so it holds no resolved path yet and the later read has to update it.
    std::vector<CTextureEntryInfo> infos = Loader().ReadEntries();
    BindAndRequest(handles[0], kit, 24);
    ASSERT_TRUE(WaitForState(handles[0], TextureState::kLoaded));
    Loader().ReadEntries(infos);
    expectFresh(infos, 0);
    EXPECT_EQ(infos[0].resolvedPath, TexturesFolder() + "/brick.bmp");

    // The rest without the thread, so that nothing changes between the two reads.
    ASSERT_TRUE(Loader().StopThread());
    // The fixed seed gives the same sequence of numbers in each run, so a failing step can be
    // reached again.
    std::mt19937 random(36);
    // The first two are equal when case is ignored, so entries use two base path records and not
    // three.
    const char* const bases[] = {"/scenes/a.wrl", "/SCENES/A.wrl", "/scenes/second-scene.wrl"};
    // With only twelve names, acquisitions often meet an entry that is already held, and renames
    // produce equal names.
    auto name = [&] { return "textures/texture-number-" + std::to_string(random() % 12) + ".bmp"; };
    // Takes a remainder by the size, so handles must not be empty; the cases that use it check
    // this first.
    auto some = [&] { return handles[random() % handles.size()]; };
    for (int step = 1; step <= 400; ++step) {
        switch (random() % 8) {
        case 0:
        case 1:
            handles.push_back(random() % 3 == 0 ? Loader().Acquire(name(), std::nullopt)
                                                : Loader().Acquire(name(), bases[random() % 3]));
            break;
        case 2:
        case 3:
            if (!handles.empty()) {
                const size_t k = random() % handles.size();
                // handles has one element for each reference. A handle can therefore occur more
                // than once, and the erase drops just the reference released here.
                Loader().Release(handles[k]);
                handles.erase(handles.begin() + static_cast<std::ptrdiff_t>(k));
            }
            break;
        case 4:
            if (!handles.empty())
                Loader().Rename(some(), name());
            break;
        case 5:
            if (!handles.empty())
                handles.push_back(Loader().DuplicateEntry(some()));
            break;
        case 6:
            // The order no longer matches the list, so the next read cannot rely on positions.
            std::shuffle(infos.begin(), infos.end(), random);
            break;
        default:
            // Infos made otherwise, and an empty read.
            if (random() % 2 == 0) {
                infos.clear();
            } else {
                // Adds three infos that came from no read, so there may be more infos than
                // entries. The read has to overwrite or drop them.
                infos.resize(infos.size() + 3);
                infos.back().name = "not read";
            }
            break;
        }
        // infos is both the earlier result and the target, so each step builds on what the last
        // one left.
        Loader().ReadEntries(infos);
        expectFresh(infos, step);
        if (HasFatalFailure())
            return;
    }
    for (TextureHandle h : handles)
        Loader().Release(h);
    Loader().ReadEntries(infos);
    EXPECT_TRUE(infos.empty());
}

// Holds the loader inside one entry's SetImage and lets another thread call Acquire meanwhile. The
// pass must hand over the list lock after that entry instead of finishing all of its entries
// first.
TEST_F(TextureLoader, AWaitingCallerGetsTheListLockAfterOneEntry)
{
    CFakeRenderKit kit;
    std::vector<TextureHandle> handles;
    for (const char* name : {"brick", "wood", "Textures/Brick.gif"}) {
        TextureHandle h = Loader().Acquire(name, std::nullopt);
        Loader().GetDeviceTexture(h, kit);
        handles.push_back(h);
    }
    // Each SetImage waits for a permit; none at first.
    kit.SetImagePermits(0);
    std::thread([&] { kit.RequestAll(16); }).join();
    // The loader is now inside SetImage, and its pass holds the list lock.
    ASSERT_TRUE(WaitUntil([&] { return kit.GetSetImageStarted() == 1; }));

    std::atomic<bool> acquired{false};
    std::atomic<int> finishedWhenAcquired{-1};
    TextureHandle another = nullptr;
    std::thread caller([&] {
        // Released only at the end: the pass that runs again may hold the list lock meanwhile.
        another = Loader().Acquire("another", std::nullopt);
        // Stored before acquired is set, so it is the count at the moment the lock was obtained.
        finishedWhenAcquired.store(kit.GetSetImageFinished());
        acquired.store(true);
    });
    std::this_thread::sleep_for(200ms);  // the caller now waits for the list lock
    EXPECT_FALSE(acquired.load());
    kit.AddImagePermits(1);              // exactly one entry's work may finish
    const bool gaveWay = WaitUntil([&] { return acquired.load(); }, 5s);
    if (!gaveWay)
        kit.SetImagePermits(-1);  // let the pass run out, so the caller can end
    caller.join();
    ASSERT_TRUE(gaveWay) << "the pass did not give way";
    // 0 would mean that Acquire did not have to wait, 2 that the pass went on to another entry
    // first.
    EXPECT_EQ(finishedWhenAcquired.load(), 1);

    // The pass runs again afterwards and loads the rest.
    kit.SetImagePermits(-1);
    // Two of the three entries lead to brick.bmp; the one that shares the device texture has to
    // end up loaded as well.
    for (TextureHandle h : handles)
        ASSERT_TRUE(WaitUntil([&] { return Loader().GetState(h) == TextureState::kLoaded; })) << AsNumber(h);
    handles.push_back(another);
    for (TextureHandle h : handles)
        Loader().Release(h);
}

TEST_F(TextureLoader, NotificationsOutliveTheirEntries)
{
    CFakeRenderKit kit;
    CFakeTextureListener listener;
    Loader().AddListener(listener);
    TextureHandle h = Loader().Acquire("wood", std::nullopt);
    BindAndRequest(h, kit, 16);
    ASSERT_TRUE(listener.WaitForCount(1));
    // Released before the notification is looked at, so both the entry and its device texture are
    // gone by then.
    Loader().Release(h);
    ASSERT_EQ(kit.GetLiveSourceCount(), 0);

    // Handled later, as a posted message: the values are only compared.
    const auto infos = Loader().ReadEntries();
    for (const auto& [handle, device] : listener.TakeAll()) {
        EXPECT_EQ(handle, AsNumber(h));
        // The number becomes a handle again only for the search, which compares and does not
        // dereference it.
        EXPECT_EQ(FindInfo(infos, reinterpret_cast<TextureHandle>(handle)), nullptr) << "no entry answers to it any more";
        EXPECT_NE(device, 0u);
    }
}

// SetImage throws on one kit and works on the other. The exception must stay within the entry
// being loaded, or it would end the loader thread and the second entry would never load.
TEST_F(TextureLoader, AFaultWhileLoadingFailsThatEntryOnly)
{
    CFakeRenderKit faulty;
    CFakeRenderKit kit;
    faulty.SetThrowInSetImage(true);
    TextureHandle bad = Loader().Acquire("brick", std::nullopt);
    TextureHandle good = Loader().Acquire("wood", std::nullopt);
    Loader().GetDeviceTexture(bad, faulty);
    Loader().GetDeviceTexture(good, kit);
    std::thread([&] {
        faulty.RequestAll(16);
        kit.RequestAll(16);
    }).join();
    ASSERT_TRUE(WaitForState(bad, TextureState::kFailed));
    ASSERT_TRUE(WaitForState(good, TextureState::kLoaded));

    faulty.SetThrowInSetImage(false);
    // RequestLoad starts a failed entry again, whereas a kit's own request on a failed entry is
    // ignored.
    Loader().RequestLoad(bad);
    ASSERT_TRUE(WaitForState(bad, TextureState::kLoaded)) << "the loader goes on working";
    Loader().Release(bad);
    Loader().Release(good);
}

TEST_F(TextureLoader, StopWithoutWorkReturnsAtOnce)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Loader().StopThread());
    // A loose limit that a slow machine can still keep; it only has to tell a prompt stop from a
    // long wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(Loader().StopThread()) << "stopping again does nothing";
    TextureHandle h = Loader().Acquire("brick", std::nullopt);
    EXPECT_EQ(Loader().GetName(h), "brick") << "the cache still answers without its thread";
    Loader().Release(h);
}

TEST_F(TextureLoader, StopDuringAPassEndsAtTheNextEntry)
{
    CFakeRenderKit kit;
    std::vector<TextureHandle> handles;
    // Only the first two names have files. The stop is expected while the first entry is in
    // SetImage, so the others are not reached.
    for (const char* name : {"brick", "wood", "a", "b", "c", "d"}) {
        TextureHandle h = Loader().Acquire(name, std::nullopt);
        Loader().GetDeviceTexture(h, kit);
        handles.push_back(h);
    }
    // Keeps the thread in its first SetImage long enough for the stop to arrive during the pass.
    kit.SetImageDelay(300ms);
    std::thread([&] { kit.RequestAll(16); }).join();
    ASSERT_TRUE(WaitUntil([&] { return kit.GetSetImageStarted() >= 1; }));
    EXPECT_TRUE(Loader().StopThread());
    EXPECT_EQ(kit.GetSetImageStarted(), 1) << "no entry after the stop";
    // The call in progress is finished and not cut off, and StopThread waits for it.
    EXPECT_EQ(kit.GetSetImageFinished(), 1);
    for (TextureHandle h : handles)
        Loader().Release(h);
}

// When the thread is stuck in a kit, StopThread gives up with false and the loader can still be
// destroyed. The state passes to the thread, which frees it when it gets loose. Kit, listener and
// promise therefore have to live until the thread reports that it is done.
TEST_F(TextureLoader, AThreadThatDoesNotStopInTimeIsLeftRunningAndCleansUp)
{
    auto kit = std::make_unique<CFakeRenderKit>();
    CFakeTextureListener listener;
    std::promise<void> freed;
    std::future<void> freedDone = freed.get_future();
    Loader().SetStateFreedReceiver([&freed] { freed.set_value(); });
    Loader().AddListener(listener);

    TextureHandle h = Loader().Acquire("brick", std::nullopt);
    Loader().GetDeviceTexture(h, *kit);
    kit->SetImagePermits(0);
    std::thread([&] { kit->RequestAll(16); }).join();
    ASSERT_TRUE(WaitUntil([&] { return kit->GetSetImageStarted() == 1; }));

    EXPECT_FALSE(Loader().StopThread(100)) << "the kit blocks the thread past the time-out";
    // A further stop with no time to wait gives the same answer instead of blocking.
    EXPECT_FALSE(Loader().StopThread(0));
    // The loader goes (the list lock is the thread's, so the handle is not released first); its
    // entries stay with the thread that still uses them.
    m_loader.reset();
    // The thread is still blocked in SetImage, so nothing may have been freed; the next check
    // finds the device texture alive.
    EXPECT_EQ(freedDone.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(kit->GetLiveSourceCount(), 1);

    // Lets the blocked call go on, after which the thread can see the stop and end.
    kit->SetImagePermits(-1);
    ASSERT_EQ(freedDone.wait_for(10s), std::future_status::ready) << "the thread ends by itself";
    EXPECT_EQ(kit->GetSetImageFinished(), 1);
    EXPECT_EQ(kit->GetLiveSourceCount(), 0) << "and frees what it kept";
    // The kit goes last, after the thread has released the kit's device texture.
    kit.reset();
}

TEST_F(TextureLoader, ARemovedListenerIsNeverCalledAgain)
{
    CFakeRenderKit kit;
    CFakeTextureListener kept;
    CFakeTextureListener removed;
    Loader().AddListener(kept);
    const CTextureLoader::ListenerToken token = Loader().AddListener(removed);
    TextureHandle h = Loader().Acquire("wood", std::nullopt);
    Loader().GetDeviceTexture(h, kit);
    kit.StartRequesting(16);  // loaded, requested, loaded again, ...
    ASSERT_TRUE(removed.WaitForCount(3));
    Loader().RemoveListener(token);
    // Read right after RemoveListener returns: a call still under way at that point would raise
    // the count later and fail the comparison.
    const size_t countAtRemoval = removed.GetCount();
    const size_t keptAtRemoval = kept.GetCount();
    // Five more calls to the other listener prove that the loader went on notifying; without them
    // an unchanged count would show nothing.
    ASSERT_TRUE(kept.WaitForCount(keptAtRemoval + 5));
    kit.StopRequesting();
    EXPECT_EQ(removed.GetCount(), countAtRemoval);
    Loader().Release(h);
}

TEST_F(TextureLoader, InstallingMakesItTheProcessWideCacheOnce)
{
    // Starts from the do-nothing cache, since a real cache already in place would not be replaced.
    // The scope ends before TearDown destroys the loader installed here.
    vireon::test::CScopedTextureCache scope(&CNullTextureCache::Instance());
    InstallTextureLoader(Loader());
    EXPECT_EQ(&GetTextureCache(), &Loader());
    CTextureLoader second;
    InstallTextureLoader(second);
    EXPECT_EQ(&GetTextureCache(), &Loader()) << "the first loader installed stays";
    TextureHandle h = GetTextureCache().Acquire("brick", std::nullopt);
    EXPECT_NE(h, nullptr);
    GetTextureCache().Release(h);
}

} // namespace

namespace {

// The search folders are read at each call, so a change counts from the next ResolveFile on and
// needs no new loader.
TEST_F(TextureLoader, ResolvesWithTheFoldersSetAtThatMoment)
{
    fs::create_directories(m_temp.Path("program"));
    WriteBitmap("program/sky.bmp", 2, 2);
    std::string path = "Sky";
    EXPECT_FALSE(Loader().ResolveFile(path, std::nullopt));
    Loader().GetSearchFolders().SetProgramFolder(m_temp.Path("program").string());
    // The failed call left path as "Sky", so the same variable can be tried again.
    EXPECT_TRUE(Loader().ResolveFile(path, std::nullopt));
    EXPECT_EQ(path, m_temp.Path("program/sky.bmp").string());

    path = "BRICK";
    EXPECT_TRUE(Loader().ResolveFile(path, std::nullopt));
    EXPECT_EQ(path, TexturesFolder() + "/brick.bmp");
    Loader().GetSearchFolders().SetGallery(CTextureSearchFolders::kTextures, {false, TexturesFolder(), ""});
    // The last call replaced path with a full path, which would be found without the gallery, so
    // the bare name has to be set again.
    path = "BRICK";
    EXPECT_FALSE(Loader().ResolveFile(path, std::nullopt)) << "the gallery's bar is gone";
}

} // namespace

namespace {

// Restores the process's current folder.
class CScopedCurrentFolder {
public:
    // m_previous is initialised before the body runs, so it holds the folder from before the
    // change. The current folder belongs to the whole process, so other threads see the change
    // too.
    explicit CScopedCurrentFolder(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
    ~CScopedCurrentFolder() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

TEST_F(TextureLoader, NamesWithDoubleSlashesAreReadAsTheyStandAndNothingRelativeIsRead)
{
    CFakeRenderKit kit;
    // Files a read relative to the current folder would find.
    fs::create_directories(m_temp.Path("cwd/http:/example.com"));
    fs::create_directories(m_temp.Path("cwd/sub"));
    WriteBitmap("cwd/http:/example.com/brick.bmp", 2, 2);
    // Has no extension and lies in no gallery, so it could be found only by opening sub/lonely
    // relative to the current folder.
    WriteBitmap("cwd/sub/lonely", 2, 2);
    // Destroyed at the end of the test body, so the process has left this folder before the
    // fixture's temporary folder goes.
    CScopedCurrentFolder inCwd(m_temp.Path("cwd"));

    // The resolver passes a name with a double slash through unchanged, so the loader opens it as
    // given and the entry's name keeps both slashes.
    const std::string doubled = TexturesFolder() + "//brick.bmp";
    TextureHandle absolute = Loader().Acquire(doubled, std::nullopt);
    TextureHandle url = Loader().Acquire("http://example.com/brick.bmp", std::nullopt);
    TextureHandle relative = Loader().Acquire("sub/lonely", std::nullopt);
    // All three use one kit, so each round requests the earlier entries again as well; those that
    // have failed ignore it.
    for (TextureHandle h : {absolute, url, relative})
        BindAndRequest(h, kit, 24);
    ASSERT_TRUE(WaitForState(absolute, TextureState::kLoaded)) << "read as it stands";
    EXPECT_EQ(Loader().GetName(absolute), doubled);
    ASSERT_TRUE(WaitForState(url, TextureState::kFailed)) << "a URL is never read";
    ASSERT_TRUE(WaitForState(relative, TextureState::kFailed)) << "nor a name that stays relative";
    for (TextureHandle h : {absolute, url, relative})
        Loader().Release(h);
}

} // namespace
