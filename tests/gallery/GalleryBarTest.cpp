/*
 * Exercises the gallery bar, from telling remote paths apart to sizing its cells and keeping its
 * category tabs in step with folders. A path in g_GallerySettings is split into a main folder,
 * which is local, and a source folder, which is set for remote paths; the list, the tabs and the
 * texture loader work from these. Tests of paths and measurements use a bare CTestBar, and tests
 * that need a list or tabs use LiveBar on a temporary folder. The settings and
 * g_bGalleryDriveNotReady are global, so a test fills in the settings before it creates the bar.
 */
#include "tests/gallery/GalleryFixture.h"

#include "model/TextureCache.h"
#include "model/TextureLoader.h"
#include "platform/DesktopOpen.h"
#include "platform/Messages.h"
#include "platform/Prompt.h"
#include "res/resource.h"
#include "tests/support/ScopedModelGlobals.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtWidgets/QStyle>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

class GalleryBarTest : public GalleryTest {};

TEST_F(GalleryBarTest, PathsTellRemoteAndReadOnlyFoldersWithoutChangingThem)
{
    m_temp.Put("local/a.bmp", "BM");
    m_temp.Put("locked/a.bmp", "BM");
    chmod(m_temp.Path("locked").c_str(), 0555);
    struct Case {
        const char* what;
        QString path;
        BOOL remote;
        BOOL driveNotReady;
    };
    const Case cases[] = {
        {"empty", "", FALSE, FALSE},
        {"http in mixed case", "HtTp://example.org/gallery", TRUE, FALSE},
        {"ftp in mixed case", "fTP://example.org/gallery", TRUE, FALSE},
        {"drive letter", "E:\\Gallery\\Textures", TRUE, TRUE},
        {"network path", "\\\\server\\share", TRUE, TRUE},
        {"missing path", Q(m_temp.Path("nowhere")), FALSE, FALSE},
        {"writable folder", Q(m_temp.Path("local")), FALSE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The question has a side effect: it sets this flag for drive letters and network paths.
        // It is cleared per case so that one row can't pass on the result of the row before.
        g_bGalleryDriveNotReady = FALSE;
        EXPECT_EQ(CGalleryBar::IsRemoteOrReadOnlyPath(c.path), c.remote);
        EXPECT_EQ(g_bGalleryDriveNotReady, c.driveNotReady);
    }
    if (geteuid() == 0) {
        std::cout << "running as root: every folder is writable, the read-only case is skipped\n";
    } else {
        EXPECT_TRUE(CGalleryBar::IsRemoteOrReadOnlyPath(Q(m_temp.Path("locked"))));
    }
    struct stat info {};
    ASSERT_EQ(stat(m_temp.Path("locked").c_str(), &info), 0);
    // The mask removes the file type bits. An unchanged 0555 shows that the write test didn't try
    // to make the folder writable.
    EXPECT_EQ(info.st_mode & 0777, 0555u) << "the folder's mode is unchanged";
    // Write access is given back so that the temporary folder can be removed with its contents.
    chmod(m_temp.Path("locked").c_str(), 0755);
}

TEST_F(GalleryBarTest, RemoteGalleriesMirrorUnderTheProgramFolder)
{
    CTestBar bar(kGalleryTextures);
    // A remote path becomes the source folder with a slash added, and a mirror folder is created
    // under the program folder to work in. The result is TRUE when the path changed.
    EXPECT_TRUE(bar.SetPaths(QStringLiteral("http://example.org/tex")));
    EXPECT_EQ(bar.m_strSourceFolder, QStringLiteral("http://example.org/tex/"));
    EXPECT_EQ(bar.m_strMainFolder, Program() + "Textures/");
    EXPECT_TRUE(fs::is_directory(m_program.Path("Textures")));
    EXPECT_FALSE(bar.SetPaths(QStringLiteral("http://example.org/tex"))) << "the same path changes nothing";

    EXPECT_TRUE(bar.SetPaths(Q(m_temp.Folder())));
    // A local folder needs no mirror: it is the main folder itself, and the source from the
    // previous path must not linger.
    EXPECT_TRUE(bar.m_strSourceFolder.isEmpty());
    EXPECT_EQ(bar.m_strMainFolder, Q(m_temp.Folder()) + "/");

    if (geteuid() != 0) {
        // The mirror from the first step must go, or there would be nothing to create and the
        // read-only program folder would not matter. The bar then falls back to the system's
        // temporary folder.
        fs::remove(m_program.Path("Textures"));
        chmod(m_program.Folder().c_str(), 0555);
        bar.SetPaths(QStringLiteral("ftp://example.org/tex"));
        // Write access returns before the check, so a failure can't leave the program folder
        // locked.
        chmod(m_program.Folder().c_str(), 0755);
        EXPECT_EQ(bar.m_strMainFolder, QDir::tempPath() + "/Textures/") << "the program folder is not writable";
    }
}

TEST_F(GalleryBarTest, DriveRetryTestsABarWithASourceFolderAgain)
{
    // Set before the bar exists, because the constructor already applies the settings, as the flag
    // checked after it shows.
    g_GallerySettings[kGalleryMovies].Path = QStringLiteral("D:\\Movies");
    CTestBar bar(kGalleryMovies);
    EXPECT_TRUE(g_bGalleryDriveNotReady);
    EXPECT_EQ(bar.m_strSourceFolder, QStringLiteral("D:\\Movies/"));
    g_bGalleryDriveNotReady = FALSE;
    // What the frame's retry does for a bar with a source folder.
    bar.m_strSourceFolder.clear();
    bar.ApplySettings();
    EXPECT_TRUE(g_bGalleryDriveNotReady) << "still not ready";
    EXPECT_EQ(bar.m_strMainFolder, Program() + "Movies/");
}

TEST_F(GalleryBarTest, TextureLoaderSearchesTheBarsFolders)
{
    CTextureLoader loader;
    // The loader has to be installed before the bars are made, since they report their folders to
    // it as they come and go.
    CScopedTextureCache installed(&loader);
    m_temp.Put("Pics/a.bmp", "BM");
    {
        g_GallerySettings[kGalleryPictures].Path = Q(m_temp.Path("Pics"));
        CTestBar pictures(kGalleryPictures);
        g_GallerySettings[kGalleryMovies].Path = QStringLiteral("http://example.org/movies");
        CTestBar movies(kGalleryMovies);
        const CTextureSearchFolders::Snapshot folders = loader.GetSearchFolders().Get();
        EXPECT_FALSE(folders.galleries[CTextureSearchFolders::kTextures].barExists);
        EXPECT_TRUE(folders.galleries[CTextureSearchFolders::kPictures].barExists);
        EXPECT_EQ(folders.galleries[CTextureSearchFolders::kPictures].workingFolder, m_temp.Path("Pics").string() + "/");
        EXPECT_EQ(folders.galleries[CTextureSearchFolders::kPictures].mediaFolder, "");
        EXPECT_EQ(folders.galleries[CTextureSearchFolders::kMovies].workingFolder, m_program.ProgramDir() + "Movies/");
        // For a remote gallery the loader gets both places: the local mirror as working folder and
        // the address as media folder. A local gallery leaves the media folder empty.
        EXPECT_EQ(folders.galleries[CTextureSearchFolders::kMovies].mediaFolder, "http://example.org/movies/");
    }
    EXPECT_FALSE(loader.GetSearchFolders().Get().galleries[CTextureSearchFolders::kPictures].barExists);
}

TEST_F(GalleryBarTest, MissingFolderShowsTheMessageAndButton)
{
    auto bar = LiveBar(kGalleryPictures, Q(m_temp.Path("missing")));
    // Without a folder there is no list to host; the bar shows a message and a button in its
    // place.
    EXPECT_EQ(bar->m_pList, nullptr);
    EXPECT_EQ(bar->GetHostedWindow(), nullptr);
    ASSERT_NE(bar->m_btnProperties, nullptr);
    EXPECT_EQ(bar->m_btnProperties->text(), QStringLiteral("Properties..."));
    ASSERT_NE(bar->m_wndMessage, nullptr);
    EXPECT_EQ(bar->m_wndMessage->text(), QStringLiteral("Please, specify path to resources and other window "
                                                        "properties.\nClick the button below and enter pathname."));
    EXPECT_FALSE(bar->m_hWake) << "no events without a folder";
    // -1 marks that no folder is being watched.
    EXPECT_EQ(bar->m_hChange, -1);
}

TEST_F(GalleryBarTest, ApplySettingsRebuildsRefillsOrRemeasures)
{
    m_temp.Put("One/a.bmp", "BM");
    m_temp.Put("One/b.bmp", "BM");
    m_temp.Put("Two/Sea/c.bmp", "BM");
    auto bar = LiveBar(kGalleryPictures, Q(m_temp.Path("One")));
    // A reference to the global record, so the edits below are what ApplySettings compares with
    // the bar's current state. The steps run on one bar and build on each other.
    CGallerySettings& rec = g_GallerySettings[kGalleryPictures];
    ASSERT_NE(bar->m_pList, nullptr);
    ASSERT_EQ(bar->m_pList->GetCount(), 2);
    QApplication::processEvents();

    // The same record twice changes nothing.
    CGalleryBox* list = bar->m_pList;
    const QSize cell = bar->m_sizeCell;
    bar->ApplySettings();
    EXPECT_EQ(bar->m_pList, list);
    EXPECT_EQ(bar->m_sizeCell, cell);

    // A size change forgets the previews and measures again.
    bar->m_pList->repaint();
    ASSERT_FALSE(bar->m_items.empty());
    for (const auto& item : bar->m_items)
        item->hPreview = QImage(4, 4, QImage::Format_RGB32);
    rec.PreviewWidth = 32;
    bar->ApplySettings();
    EXPECT_EQ(bar->m_pList, list);
    // The cell is 8 wider than the preview: 32 + 8 = 40.
    EXPECT_EQ(bar->m_sizeCell.width(), 40);
    for (const auto& item : bar->m_items)
        EXPECT_TRUE(item->hPreview.isNull());

    // A titles change measures again.
    rec.ShowTitles = FALSE;
    bar->ApplySettings();
    EXPECT_FALSE(bar->m_fontTitle);
    // Without titles there is no font, and the height is the preview plus 2 plus 6.
    EXPECT_EQ(bar->m_sizeCell.height(), rec.PreviewHeight + 2 + 6);

    // A sort change empties the list and fills it again.
    rec.SortBy = 2;
    bar->ApplySettings();
    EXPECT_EQ(bar->m_nSortBy, 2);
    EXPECT_EQ(bar->m_pList, list);
    EXPECT_EQ(bar->m_pList->GetCount(), 2);
    EXPECT_TRUE(bar->m_items.empty()) << "the refilled entries have not been drawn yet";

    // Tooltips.
    rec.EnableTooltips = FALSE;
    bar->ApplySettings();
    EXPECT_FALSE(bar->GetBarStyle() & CBRS_TOOLTIPS);

    // A new path rebuilds, dropping what the worker had queued.
    PostMessage(bar.get(), CGalleryBar::RemoveCategoryMessage(), 0, 0);
    rec.Path = Q(m_temp.Path("Two"));
    rec.HasSubfolders = TRUE;
    bar->ApplySettings();
    EXPECT_EQ(bar->m_strMainFolder, Q(m_temp.Path("Two")) + "/");
    ASSERT_EQ(bar->m_wndTabs.GetItemCount(), 1);
    QString tab;
    bar->m_wndTabs.GetItemText(0, &tab);
    EXPECT_EQ(tab, QStringLiteral("Sea"));
    ASSERT_NE(bar->m_pList, nullptr);
    EXPECT_EQ(bar->m_pList->Folder, QStringLiteral("Sea/"));
    // Delivers whatever is still queued for the bar, so that a surviving request would remove the
    // tab now.
    QCoreApplication::sendPostedEvents(bar.get());
    EXPECT_EQ(bar->m_wndTabs.GetItemCount(), 1) << "the queued request was removed";
}

// The title font is the largest size whose measured width stays below the cell width of 56. The
// second row sets the limit: 8 points measures exactly 56 and is refused, 7 points measures 55 and
// is taken, giving a height of 48 + 11 + 6 = 65.
TEST_F(GalleryBarTest, CellMetricsFollowTheTitleFonts)
{
    CTestBar bar(kGalleryTextures);  // 48 × 48: the cell is 56 wide
    bar.m_bTitles = TRUE;
    struct Case {
        const char* what;
        std::map<int, QSize> table;
        bool font;
        int pointSize;
        int cellHeight;
    };
    const Case cases[] = {
        {"8 points fits", {{8, {50, 13}}, {7, {45, 11}}}, true, 8, 48 + 13 + 6},
        {"7 points fits", {{8, {56, 13}}, {7, {55, 11}}}, true, 7, 48 + 11 + 6},
        {"a small font fits", {{8, {90, 13}}, {7, {80, 11}}, {6, {70, 9}}, {5, {50, 7}}}, true, 5, 48 + 7 + 6},
        {"nothing fits", {{8, {90, 13}}}, false, 0, 48 + 4 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces real font measuring, so that the result doesn't depend on the fonts installed.
        bar.m_fontTable = c.table;
        bar.CalcItemMetrics();
        EXPECT_EQ(bar.m_fontTitle.has_value(), c.font);
        if (c.font) {
            EXPECT_EQ(bar.m_fontTitle->pointSize(), c.pointSize);
            // Below 7 points the bar changes to the system's smallest readable font, so the family
            // is checked as well.
            if (c.pointSize < 7) {
                EXPECT_EQ(bar.m_fontTitle->family(), QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont).family());
            }
        }
        // If no size fits, 4 takes the place of the title height: 48 + 4 + 6 = 58. The width is
        // the same in the four cases.
        EXPECT_EQ(bar.m_sizeCell, QSize(56, c.cellHeight));
    }
    bar.m_bTitles = FALSE;
    bar.CalcItemMetrics();
    EXPECT_EQ(bar.m_sizeCell, QSize(56, 48 + 2 + 6));
}

// The budget is 262144 bytes divided by the cost of one preview, at 4 bytes a pixel plus 32. For
// 64 × 64 that is 262144 / 16416 = 15, for 16 × 16 it is 262144 / 1056 = 248. A 256 × 256 preview
// costs 262176, which would give 0, so the budget stays at 248.
TEST_F(GalleryBarTest, PreviewBudgetRisesAndNeverFalls)
{
    CTestBar bar(kGalleryPictures);
    bar.m_sizePreview = QSize(64, 64);
    bar.CalcItemMetrics();
    EXPECT_EQ(bar.m_nMaxPreviews, 262144 / (64 * 64 * 4 + 32));
    bar.m_sizePreview = QSize(16, 16);
    bar.CalcItemMetrics();
    EXPECT_EQ(bar.m_nMaxPreviews, 262144 / (16 * 16 * 4 + 32));
    bar.m_sizePreview = QSize(256, 256);
    bar.CalcItemMetrics();
    EXPECT_EQ(bar.m_nMaxPreviews, 262144 / (16 * 16 * 4 + 32));
}

// Takes off the frame, rounds to the nearest number of cells and adds the frame again. For 150
// that is (146 + 27) / 56 = 3, and 3 × 56 + 4 = 172. The 27 is half a cell less one, so an exact
// half rounds down.
TEST_F(GalleryBarTest, SizesSnapToWholeCells)
{
    struct Case {
        int value, frame, cell, snapped;
    };
    const Case cases[] = {
        {150, 4, 56, 172},  // (146 + 27) / 56 = 3 cells
        {100, 4, 56, 116},  // (96 + 27) / 56 = 2
        {60, 4, 56, 60},    // (56 + 27) / 56 = 1
        {4, 4, 56, 4},      // no whole cell
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGalleryBar::SnapSize(c.value, c.frame, c.cell), c.snapped) << c.value;

    CTestBar bar(kGalleryTextures);
    bar.CalcItemMetrics();
    const QSize cell = bar.m_sizeCell;
    bar.FitSizesToContent();
    EXPECT_EQ((bar.m_nVertDockWidth - 4) % cell.width(), 0);
    // The heights leave room for a horizontal scroll bar besides the frame, so both come off
    // before the rest is tested for whole cells.
    const int frameY = 4 + bar.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ((bar.m_nHorzDockHeight - frameY) % cell.height(), 0);
    EXPECT_EQ((bar.m_nFloatHeight - frameY) % cell.height(), 0);
}

TEST_F(GalleryBarTest, CategoriesFollowTheBookmarkAndTheSyncedTabs)
{
    m_temp.Put("Tex/Brick/a.bmp", "BM");
    // Names a category that has no folder yet, so that it can turn up later through OnAddCategory.
    g_GallerySettings[kGalleryTextures].Bookmark = QStringLiteral("Wood/");
    auto bar = LiveBar(kGalleryTextures, Q(m_temp.Path("Tex")), TRUE);
    ASSERT_EQ(bar->m_wndTabs.GetItemCount(), 1);
    EXPECT_NE(bar->m_pList, nullptr) << "the bookmark was not found: the selected tab shows at the end";

    // A bookmarked category reported later becomes the shown one when no list is shown.
    const QString wood = QStringLiteral("Wood/");
    const QString name = QStringLiteral("WOOD");
    // Puts the bar in the state of having no list shown, which is what lets the bookmark take
    // effect.
    bar->m_pList = nullptr;
    bar->OnAddCategory(&name, &wood);
    ASSERT_EQ(bar->m_wndTabs.GetItemCount(), 2);
    QString text;
    // A tab carries its list as item data, and GetItemText returns it besides filling in the text.
    auto* list = static_cast<CGalleryBox*>(bar->m_wndTabs.GetItemText(1, &text));
    EXPECT_EQ(text, QStringLiteral("Wood")) << "after the last synced tab, in lower case with a capital";
    EXPECT_EQ(bar->m_pList, list);
    EXPECT_EQ(bar->m_wndTabs.GetCurSel(), 1);

    // An unsynced tab goes before it: after the last synced one.
    const QString stone = QStringLiteral("Stone/");
    const QString stoneName = QStringLiteral("stone");
    // The tabs are now Brick, Stone, Wood. Wood has moved to index 2, which the removal at the end
    // relies on.
    bar->OnAddCategory(&stoneName, &stone);
    bar->m_wndTabs.GetItemText(1, &text);
    EXPECT_EQ(text, QStringLiteral("Stone"));
    EXPECT_EQ(bar->m_pList, list) << "a list is shown already";

    // While the mouse is grabbed the requests do nothing.
    bar->grabMouse();
    // An ASSERT, because the three requests below would really be carried out if the grab had
    // failed.
    ASSERT_TRUE(CGalleryBar::IsMouseCaptured());
    bar->OnRemoveCategory(0);
    const QString sky = QStringLiteral("Sky/");
    bar->OnAddCategory(&sky, &sky);
    bar->OnSyncItems(list, QStringLiteral("x.bmp\n"));
    bar->releaseMouse();
    EXPECT_EQ(bar->m_wndTabs.GetItemCount(), 3);
    // The list is still empty, so the item sent during the grab was not added.
    EXPECT_EQ(list->GetCount(), 0);

    bar->OnRemoveCategory(2);  // Wood, the shown one
    EXPECT_EQ(bar->m_wndTabs.GetItemCount(), 2);
    EXPECT_NE(bar->m_pList, list);
    // After the shown category is removed, the list on display must be that of the newly selected
    // tab, not the one that went away.
    EXPECT_EQ(bar->m_pList, bar->m_wndTabs.GetItemText(bar->m_wndTabs.GetCurSel()));
}

TEST_F(GalleryBarTest, CtrlPageKeysStepCategoriesAndBeepAtTheEnds)
{
    m_temp.Put("Tex/Brick/a.bmp", "BM");
    m_temp.Put("Tex/Wood/b.bmp", "BM");
    auto bar = LiveBar(kGalleryTextures, Q(m_temp.Path("Tex")), TRUE);
    int beeps = 0;
    // Counts the beeps instead of sounding them. The recorder refers to the local counter, so the
    // previous one is put back before the test ends.
    const MessageBeepRecorder previous = SetMessageBeepRecorder([&beeps](UINT) { ++beeps; });
    ASSERT_EQ(bar->m_wndTabs.GetCurSel(), 0);
    // The first category is selected, so a step back has nowhere to go: it beeps and leaves the
    // selection alone.
    bar->StepCategory(-1);
    EXPECT_EQ(beeps, 1);
    bar->StepCategory(1);
    EXPECT_EQ(bar->m_wndTabs.GetCurSel(), 1);
    EXPECT_EQ(bar->m_pList->Folder, QStringLiteral("Wood/"));
    // Stepping doesn't wrap round: past the last category it beeps and stays.
    bar->StepCategory(1);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(bar->m_wndTabs.GetCurSel(), 1);
    SetMessageBeepRecorder(previous);
}

TEST_F(GalleryBarTest, DoubleClickedTabOpensTheCategorysFolder)
{
    m_temp.Put("Tex/Brick/a.bmp", "BM");
    m_temp.Put("Tex/Wood/b.bmp", "BM");
    auto bar = LiveBar(kGalleryTextures, Q(m_temp.Path("Tex")), TRUE);
    std::vector<QUrl> opened;
    // Collects the addresses so that no file manager opens during the test, and reports success to
    // the bar.
    const WebAddressOpener previous = SetWebAddressOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    bar->OnCmdMsg(ID_GALLERY_TABS, TSN_DBLCLK, nullptr, nullptr);
    // With a source folder that holds the category, that folder opens instead.
    m_temp.Put("Media/Brick/c.bmp", "BM");
    // Set directly, so that the main folder stays the same and the source folder alone decides the
    // second address.
    bar->m_strSourceFolder = Q(m_temp.Path("Media")) + "/";
    bar->OnCmdMsg(ID_GALLERY_TABS, TSN_DBLCLK, nullptr, nullptr);
    // Comes before the ASSERT, which would leave the function at once and keep an opener that
    // refers to a destroyed vector.
    SetWebAddressOpener(previous);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(Q(m_temp.Path("Tex")) + "/Brick/"));
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(Q(m_temp.Path("Media")) + "/Brick/"));
}

TEST_F(GalleryBarTest, RefreshForgetsEveryPreviewAndAsksForAScan)
{
    m_temp.Put("Pics/a.bmp", "BM");
    auto bar = LiveBar(kGalleryPictures, Q(m_temp.Path("Pics")));
    // Paints at once, because the entry that gets a preview below is created by drawing.
    bar->m_pList->repaint();
    ASSERT_EQ(bar->m_items.size(), 1u);
    bar->m_items.front()->hPreview = QImage(4, 4, QImage::Format_RGB32);
    // Takes away a wake signal that may still be pending, so that the one found at the end can
    // come from RefreshPreviews alone.
    bar->m_hWake->TryWait();
    bar->RefreshPreviews();
    EXPECT_TRUE(bar->m_items.front()->hPreview.isNull());
    EXPECT_TRUE(bar->m_bPurge);
    // The default time point is the clock's epoch, so the last scan counts as long past and a new
    // one is due.
    EXPECT_EQ(bar->m_timeLastScan, std::chrono::system_clock::time_point{});
    EXPECT_TRUE(bar->m_hWake->TryWait());
}

} // namespace
} // namespace vireon::test
