// The gallery worker thread on a real folder: stopping never waits out one of its sleeps, its
// own preview files never make it rescan, the window side ignores items that are gone, and the
// worker's calls answer only on the worker's own thread.

#include "tests/gallery/GalleryFixture.h"

#include "gallery/PictureBar.h"
#include "model/Dib.h"
#include "platform/DragImage.h"
#include "platform/Prompt.h"
#include "platform/ResourceImage.h"
#include "res/resource.h"
#include "tests/support/gui/WaitFor.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtTest/QTest>

#include <filesystem>

#include <algorithm>
#include <random>
#include <set>

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

void WriteBitmap(const fs::path& path, int side)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(24, side, side));
    for (size_t i = 0; i < dib.GetRowLength() * static_cast<size_t>(side); ++i)
        dib.GetBits()[i] = static_cast<uint8_t>(i * 13);
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(dib.SaveBmp(path.string()));
}

class GalleryWorkerTest : public GalleryTest {
protected:
    std::unique_ptr<CPictureBar> PictureBarOn(const fs::path& folder, BOOL bFastLoad = FALSE)
    {
        g_GallerySettings[kGalleryPictures].Path = Q(folder);
        g_GallerySettings[kGalleryPictures].EnableFastLoad = bFastLoad;
        auto bar = std::make_unique<CPictureBar>();
        EXPECT_TRUE(bar->Create(nullptr, WS_CHILD | WS_VISIBLE, 39004));
        bar->resize(400, 300);
        bar->show();
        QApplication::processEvents();
        return bar;
    }

    static bool AllBuilt(CPictureBar& bar, size_t count)
    {
        bar.m_pList->repaint();
        std::lock_guard lock(bar.m_lock);
        return bar.m_items.size() == count && std::all_of(bar.m_items.begin(), bar.m_items.end(), [](const auto& item) {
                   return !item->hPreview.isNull() && item->pData != nullptr;
               });
    }

    static std::chrono::system_clock::time_point LastScan(CPictureBar& bar)
    {
        std::lock_guard lock(bar.m_lock);
        return bar.m_timeLastScan;
    }
};

TEST_F(GalleryWorkerTest, StoppingNeverWaitsOutTheFoldOfAChange)
{
    WriteBitmap(m_temp.Path("Pics/a.bmp"), 16);
    auto bar = PictureBarOn(m_temp.Path("Pics"));
    ASSERT_TRUE(bar->HasWorker());
    ASSERT_TRUE(WaitFor([&bar] { return AllBuilt(*bar, 1); }, 5000));
    // A change starts the worker's one-second fold; the stop comes in the middle of it.
    WriteBitmap(m_temp.Path("Pics/b.bmp"), 16);
    QTest::qWait(200);
    int beeps = 0;
    const MessageBeepRecorder previous = SetMessageBeepRecorder([&beeps](UINT) { ++beeps; });
    QElapsedTimer timer;
    timer.start();
    bar->StopWorker();
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_EQ(beeps, 0);
    EXPECT_FALSE(bar->HasWorker());
    SetMessageBeepRecorder(previous);
}

TEST_F(GalleryWorkerTest, OwnPreviewFilesCauseNoRescanButNewPicturesDo)
{
    WriteBitmap(m_temp.Path("Pics/a.bmp"), 16);
    WriteBitmap(m_temp.Path("Pics/b.bmp"), 16);
    auto bar = PictureBarOn(m_temp.Path("Pics"), TRUE);
    ASSERT_TRUE(WaitFor([&bar] { return AllBuilt(*bar, 2); }, 5000));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(m_temp.Path("Pics/a.bmp.gpi")) && fs::exists(m_temp.Path("Pics/b.bmp.gpi")); },
                        5000))
        << "fast load writes a preview file per picture";
    const auto scanned = LastScan(*bar);
    QTest::qWait(1500);
    EXPECT_EQ(LastScan(*bar), scanned) << "the worker's own writes are no change";
    WriteBitmap(m_temp.Path("Pics/c.bmp"), 16);
    EXPECT_TRUE(WaitFor([&bar] { return bar->m_pList->FindStringExact(QStringLiteral("c.bmp")) >= 0; }, 5000));
    EXPECT_GT(LastScan(*bar), scanned);
}

TEST_F(GalleryWorkerTest, PreviewReadyIgnoresAnItemThatIsNoLongerListed)
{
    WriteBitmap(m_temp.Path("Pics/a.bmp"), 16);
    auto bar = PictureBarOn(m_temp.Path("Pics"));
    ASSERT_TRUE(WaitFor([&bar] { return AllBuilt(*bar, 1); }, 5000));
    CGalleryItem stranger;
    stranger.pList = bar->m_pList;
    stranger.strPath = Q(m_temp.Path("Pics/a.bmp"));
    stranger.hPreview = QImage(4, 4, QImage::Format_RGB32);
    CGalleryItem* current = bar->m_pCurrentItem;
    bar->OnPreviewReady(1, &stranger);
    bar->OnPreviewReady(0, &stranger);
    EXPECT_EQ(bar->m_pCurrentItem, current);
    EXPECT_EQ(bar->m_items.size(), 1u);
    EXPECT_NE(bar->m_items.front().get(), &stranger);
}

TEST_F(GalleryWorkerTest, AFolderIsListedInByteOrderOfItsNames)
{
    // Names sharing their first 8 or 16 bytes, exactly 8, 16 and 17 bytes long, prefixes of one
    // another, both cases, bytes above 0x7F, a subfolder; and names the listing skips.
    const std::vector<std::string> files = {
        "Pic100001.bmp", "Pic100000.bmp", "Pic1000000000000000.bmp", "Pic10000000000000.bmp", "Pic100000000000.b",
        "Pic100000000000.bm", "Pic100000000000", "Pic10000", "Pic1000", "B.bmp", "a.bmp", "\xc3\xa9t\xc3\xa9.bmp",
        "\xc3\xa9", "zz", "Z"};
    for (const std::string& name : files)
        m_temp.Put("List/" + name, "x");
    fs::create_directories(m_temp.Path("List/Sub"));
    for (const char* skipped : {".hidden", "backup~"})
        m_temp.Put(std::string("List/") + skipped, "x");
    QStringList listed;
    QStringList folders;
    CGalleryBar::ListGalleryFolder(Q(m_temp.Path("List")), &listed, &folders);
    std::vector<std::string> expected = files;
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> got;
    for (const QString& name : listed)
        got.push_back(QFile::encodeName(name).toStdString());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(folders, QStringList{"Sub"});
}

TEST_F(GalleryWorkerTest, ALargeFolderIsListedInByteOrderOfItsNames)
{
    // Enough names for the large-folder sort and, where the file system allows it, a read in
    // two halves: random names sharing starts of every length up to past 16 bytes, both cases,
    // digits, several-byte characters, lengths around 8 and 16, and names that start others.
    const std::vector<std::string> starts = {"", "a", "A", "Pic1000", "Pic10000", "Pic100000000000", "Pic1000000000000",
                                             "Pic10000000000000", "Pic100000000000000000", "\xc3\xa9", "\xe2\x82\xac"};
    const std::vector<std::string> pieces = {"0", "1", "9", "a", "B", "z", "_", "\xc3\xa9", "\xce\xa9", "\xe2\x82\xac", ".bmp"};
    std::mt19937 random(20261219);
    std::set<std::string> names;
    while (names.size() < 3000) {
        std::string name = starts[random() % starts.size()];
        for (int count = static_cast<int>(random() % 4); count >= 0; --count)
            name += pieces[random() % pieces.size()];
        if (name.front() != '.')  // hidden: not listed
            names.insert(name);
    }
    fs::create_directories(m_temp.Path("Large"));
    for (const std::string& name : names)
        m_temp.Put("Large/" + name, "x");
    QStringList listed;
    CGalleryBar::ListGalleryFolder(Q(m_temp.Path("Large")), &listed, nullptr);
    std::vector<std::string> got;
    for (const QString& name : listed)
        got.push_back(QFile::encodeName(name).toStdString());
    EXPECT_EQ(got, std::vector<std::string>(names.begin(), names.end()));
}

TEST_F(GalleryWorkerTest, WorkerCallsAnswerOnlyOnTheWorkersThread)
{
    WriteBitmap(m_temp.Path("Pics/a.bmp"), 16);
    auto bar = PictureBarOn(m_temp.Path("Pics"));
    ASSERT_TRUE(bar->HasWorker());
    // On the window's thread nothing is stopping, and a request is never posted to itself (it
    // would wait for its own answer).
    EXPECT_FALSE(bar->StopRequested());
    EXPECT_FALSE(bar->CallUiThread(CGalleryBar::PreviewReadyMessage(), 1, 0));
    // A scan on the window's thread runs to its end.
    CGalleryScan scan;
    EXPECT_TRUE(bar->ScanGalleryFolders(scan));
    ASSERT_EQ(scan.folders.size(), 1u);
    EXPECT_EQ(scan.folders.front().names, QStringLiteral("a.bmp\n"));
}

TEST_F(GalleryWorkerTest, AnimationAndFastLoadSettingsReachTheRunningWorker)
{
    WriteBitmap(m_temp.Path("Pics/a.bmp"), 16);
    auto bar = PictureBarOn(m_temp.Path("Pics"));
    ASSERT_TRUE(WaitFor([&bar] { return AllBuilt(*bar, 1); }, 5000));
    EXPECT_FALSE(fs::exists(m_temp.Path("Pics/a.bmp.gpi")));
    // Fast load switched on while the worker runs: the next build writes its preview file.
    g_GallerySettings[kGalleryPictures].EnableFastLoad = TRUE;
    bar->ApplySettings();
    bar->RefreshPreviews();
    EXPECT_TRUE(WaitFor([&] { return AllBuilt(*bar, 1) && fs::exists(m_temp.Path("Pics/a.bmp.gpi")); }, 5000));
}

TEST_F(GalleryWorkerTest, ADragDroppedOverNothingLeavesTheBarFollowingTheFolder)
{
    WriteBitmap(m_temp.Path("Pics/a.bmp"), 16);
    auto bar = PictureBarOn(m_temp.Path("Pics"));
    ASSERT_TRUE(WaitFor([&bar] { return AllBuilt(*bar, 1); }, 5000));
    CGalleryBox& list = *bar->m_pList;
    const QPoint from = list.GetItemRect(0).center();
    auto send = [&list](QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, list.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&list, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_NE(bar->m_pDrag, nullptr);
    send(QEvent::MouseMove, QPoint(3000, 3000), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(3000, 3000), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(bar->m_pDrag, nullptr);
    EXPECT_EQ(CurrentDragImage, nullptr);
    WriteBitmap(m_temp.Path("Pics/b.bmp"), 16);
    EXPECT_TRUE(WaitFor([&list] { return list.FindStringExact(QStringLiteral("b.bmp")) >= 0; }, 5000));
}

// A file saved as a temporary and renamed over the old one keeps the time it was written at,
// which can lie before the last scan: the watch's report makes it count as changed anyway.
TEST_F(GalleryWorkerTest, AFileRenamedOverAnEntryIsRebuiltWhateverItsTime)
{
    WriteBitmap(m_temp.Path("Pics/a.bmp"), 16);
    auto bar = PictureBarOn(m_temp.Path("Pics"));
    ASSERT_TRUE(WaitFor([&bar] { return AllBuilt(*bar, 1); }, 5000));
    const QRgb before = [&bar] {
        std::lock_guard lock(bar->m_lock);
        return bar->m_items.front()->hPreview.pixel(0, 0);
    }();
    CDib dib;
    ASSERT_TRUE(dib.Create(24, 16, 16));
    for (size_t i = 0; i < dib.GetRowLength() * 16; ++i)
        dib.GetBits()[i] = 200;
    ASSERT_TRUE(dib.SaveBmp(m_temp.Path("Pics/.a.bmp.saving").string()));
    fs::last_write_time(m_temp.Path("Pics/.a.bmp.saving"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    fs::rename(m_temp.Path("Pics/.a.bmp.saving"), m_temp.Path("Pics/a.bmp"));
    EXPECT_TRUE(WaitFor([&bar] {
        if (!AllBuilt(*bar, 1))
            return false;
        std::lock_guard lock(bar->m_lock);
        return bar->m_items.front()->hPreview.pixel(0, 0) == qRgb(200, 200, 200);
    }, 5000));
    EXPECT_NE(before, qRgb(200, 200, 200));
}

// An entry whose preview cannot be made shows bitmap 165's unreadable (left) or missing (right)
// picture, its maroon in the list's background: Base, and Highlight in a two-state bar's lower
// half.
TEST_F(GalleryWorkerTest, PlaceholdersShowTheirPictureOnTheListsBackground)
{
    const QImage pictures = LoadBitmapResource(IDB_GALLERY_PLACEHOLDER).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(pictures.size(), QSize(64, 32));
    const QPalette palette = QGuiApplication::palette();
    CTestBar bar;
    for (bool missing : {false, true})
        for (BOOL twoState : {FALSE, TRUE}) {
            bar.m_bTwoState = twoState;
            const QImage image = bar.MakePlaceholder(48, 48, missing);
            ASSERT_EQ(image.size(), QSize(48, twoState ? 96 : 48));
            for (int state = 0; state < (twoState ? 2 : 1); ++state) {
                const QRgb back = palette.color(state == 0 ? QPalette::Base : QPalette::Highlight).rgb();
                EXPECT_EQ(image.pixel(0, state * 48), back);
                int differing = 0;
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x) {
                        const QRgb source = pictures.pixel(x + (missing ? 32 : 0), y);
                        const QRgb expected = source == qRgb(128, 0, 0) ? back : source;
                        differing += image.pixel(8 + x, state * 48 + 8 + y) != expected ? 1 : 0;
                    }
                EXPECT_EQ(differing, 0) << "missing " << missing << " state " << state;
            }
        }
    // A preview smaller than the picture gets it shrunk.
    bar.m_bTwoState = FALSE;
    const QImage small = bar.MakePlaceholder(16, 8, true);
    EXPECT_EQ(small.size(), QSize(16, 8));
    EXPECT_EQ(bar.MakePlaceholder(0, 0, false).size(), QSize(1, 1));
}

} // namespace
} // namespace vireon::test
