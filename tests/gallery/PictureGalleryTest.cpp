// The flat-image kinds' rules over tables of cases, and the worker thread on a real folder.

#include "tests/gallery/GalleryFixture.h"

#include "gallery/PictureBar.h"
#include "libs/pixbank/Pixbank.h"
#include "model/Dib.h"
#include "platform/Prompt.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>

#include <filesystem>

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

// A 24-bit bitmap whose pixel (x, y) is (x * 7, y * 5, x + y).
void WriteBitmap(const fs::path& path, int width, int height, int salt = 0)
{
    // The ASSERT macros return from this helper alone: on a failure the calling test carries on,
    // with the failure already recorded.
    CDib dib;
    ASSERT_TRUE(dib.Create(24, width, height));
    for (int y = 0; y < height; ++y) {
        // Bitmap rows are stored bottom up, so picture row 0 goes to the last row of the buffer:
        // with height 40, y = 0 lands in stored row 39. The step is GetRowLength(), since rows can
        // be padded beyond 3 * width bytes.
        uint8_t* row = dib.GetBits() + dib.GetRowLength() * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            // Bytes lie in the order blue, green, red. The casts wrap at 256: at x = 99 red is
            // 693, stored as 181.
            row[3 * x] = static_cast<uint8_t>(x + y + salt);
            row[3 * x + 1] = static_cast<uint8_t>(y * 5);
            row[3 * x + 2] = static_cast<uint8_t>(x * 7);
        }
    }
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(dib.SaveBmp(path.string()));
}

// The colour WriteBitmap stores at (x, y), counted from the top left; the masks repeat its byte
// wrap. Pass the same salt to both, or blue differs.
QRgb SourcePixel(int x, int y, int salt = 0)
{
    return qRgb((x * 7) & 255, (y * 5) & 255, (x + y + salt) & 255);
}

// Polls on the calling thread and runs the event loop between polls, so events posted by a worker
// get handled. The condition is tested before the clock: one already true returns at once, and the
// last wait is still followed by a test.
template <typename Predicate>
bool WaitFor(Predicate done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

TEST(PictureKindTest, FitsEachSideToAtLeastOnePixel)
{
    struct Case {
        int w, h;
        QSize fitted;
    };
    // The longer side fills the box and the other follows: 100 x 400 gives 16 x 64. 1 x 400 would
    // scale to a width of 0.16, raised to 1. A zero side gives the default, invalid QSize.
    for (const Case& c : {Case{640, 480, {64, 48}}, Case{100, 400, {16, 64}}, Case{1, 400, {1, 64}},
                          Case{400, 1, {64, 1}}, Case{64, 64, {64, 64}}, Case{0, 10, {}}, Case{10, 0, {}}})
        EXPECT_EQ(FitImageSize(c.w, c.h, 64, 64), c.fitted) << c.w << " x " << c.h;
}

TEST(PictureKindTest, InformationTextNamesTheColours)
{
    struct Case {
        int bits;
        const char* text;
    };
    for (const Case& c : {Case{1, "320 x 200, 2 colors"}, Case{4, "320 x 200, 16 colors"}, Case{8, "320 x 200, 256 colors"},
                          Case{16, "320 x 200, 64K colors"}, Case{24, "320 x 200, 16M colors"},
                          Case{32, "320 x 200, 4G colors"}, Case{12, "320 x 200, ??? colors"}})
        EXPECT_EQ(PictureInfoText(320, 200, c.bits), QString::fromLatin1(c.text)) << c.bits;
}

TEST(PictureKindTest, MovieFrameFieldAndGrouping)
{
    // The field is text, not a number: leading zeros stay, "Walk100" gives just "00", and a name
    // without digits gives an empty field.
    EXPECT_EQ(MovieFrameField("Walk001"), "001");
    EXPECT_EQ(MovieFrameField("Walk12"), "12");
    EXPECT_EQ(MovieFrameField("Walk100"), "00");
    EXPECT_EQ(MovieFrameField("Walk"), "");

    // The list is newline-terminated and edited in place. One entry is left per movie, and the
    // unnumbered Fire.bmp is dropped.
    QString names = "Walk001.bmp\nWalk002.bmp\nWalk003.gif\nFire.bmp\n";
    GroupMovieFrames(names);
    EXPECT_EQ(names, "Walk001.bmp\n");
    // The lowest number stands for the movie, not the entry listed first.
    names = "Run12.bmp\nRun11.bmp\nRun10.bmp\n";
    GroupMovieFrames(names);
    EXPECT_EQ(names, "Run10.bmp\n");
    // Letter case tells movies apart; a 10 000-digit number never overflows.
    const QString huge = "Big" + QString(10000, QLatin1Char('9')) + ".bmp";
    names = "walk2.bmp\nWalk3.bmp\n" + huge + "\nBig7.bmp\n";
    GroupMovieFrames(names);
    EXPECT_EQ(names, "walk2.bmp\nWalk3.bmp\nBig7.bmp\n");

    // Digit runs compare by value without conversion to an integer: leading zeros don't count, and
    // 300 digits, too many for any built-in integer type, still compare.
    EXPECT_LT(CompareDigitRuns(u"0009", u"10"), 0);
    EXPECT_EQ(CompareDigitRuns(u"007", u"7"), 0);
    EXPECT_GT(CompareDigitRuns(std::u16string(300, u'1'), u"99"), 0);

    CMoviesBar movies;
    QString display = "WALK001.bmp";
    movies.MakeDisplayName(display);
    EXPECT_EQ(display, "Walk");
}

TEST(PictureKindTest, AcceptsTheThreePictureExtensionsInAnyCase)
{
    CPictureBar bar;
    // The name before the extension may be empty, end in a dot or hold non-ASCII letters.
    for (const char* name : {"a.bmp", "a.BMP", "b.Gif", "c.jpg", "d.JpG", ".bmp", "e..gif", "\xc3\xa9t\xc3\xa9.jpg"})
        EXPECT_TRUE(bar.IsGalleryFile(QString::fromUtf8(name))) << name;
    // A near miss fails: no dot, a trailing space, a letter too few, or a non-ASCII letter inside
    // the extension. "a.bmp.gpi" is the name of a preview file, which must not be listed as a
    // picture itself.
    for (const char* name : {"a.jpeg", "a.png", "bmp", "abmp", "a.bmp.gpi", "a.bmp ", "a.gi", "a.b\xc3\xa9p", "a.\xc3\xa9mp",
                             "a.bm\xc3\xa9"})
        EXPECT_FALSE(bar.IsGalleryFile(QString::fromUtf8(name))) << name;
}

class PictureGalleryTest : public GalleryTest {
protected:
    // The flag is static and would carry over into the next test. Resetting it here also covers a
    // test that leaves early through an ASSERT.
    void TearDown() override
    {
        CTestBar::s_bWorker = false;
        GalleryTest::TearDown();
    }
};

TEST_F(PictureGalleryTest, CollectsFramesByNumberAndDragPathListsThem)
{
    // Flyer.bmp has no number and Fly3.txt no picture extension, so neither is a frame. The
    // contents are no real bitmap; the names decide.
    for (const char* name : {"Fly1.bmp", "Fly10.bmp", "Fly2.bmp", "Flyer.bmp", "Fly3.txt"})
        m_temp.Put(std::string("Movies/") + name, "BM");
    CMoviesBar movies;
    QStringList frames;
    const QString folder = Q(m_temp.Path("Movies")) + "/";
    ASSERT_TRUE(movies.CollectFrames(frames, folder + "Fly1.bmp", FALSE));
    // Numeric order: sorting by text would put Fly10 before Fly2.
    EXPECT_EQ(frames, (QStringList{folder + "Fly1.bmp", folder + "Fly2.bmp", folder + "Fly10.bmp"}));
    QString path = folder + "Fly1.bmp";
    // The single path is replaced in place by all frames, each ended by a newline, the last one
    // too.
    movies.AdjustPath(path);
    EXPECT_EQ(path, folder + "Fly1.bmp\n" + folder + "Fly2.bmp\n" + folder + "Fly10.bmp\n");
}

TEST_F(PictureGalleryTest, ThumbnailIsTheNearestPixelStretch)
{
    WriteBitmap(m_temp.Path("p.bmp"), 100, 40);
    PictureItemData data;
    const QImage image = ReadStretchedImage(Q(m_temp.Path("p.bmp")), QSize(64, 64), true, &data);
    // 100 x 40 scales by 0.64 to 64 x 25.6, rounded to 26 rows. The item data keeps the file's own
    // size.
    ASSERT_EQ(image.size(), QSize(64, 26));
    EXPECT_EQ(data.nWidth, 100);
    EXPECT_EQ(data.nHeight, 40);
    EXPECT_EQ(data.nBitCount, 24);
    for (const QPoint& p : {QPoint(0, 0), QPoint(63, 25), QPoint(31, 13), QPoint(7, 20)}) {
        // Each target pixel samples the source under its centre, in whole numbers: x = 31 gives 63
        // * 100 / 128 = 49, and the last column, 63, gives 99, still inside the source.
        const int sx = (2 * p.x() + 1) * 100 / (2 * 64);
        const int sy = (2 * p.y() + 1) * 40 / (2 * 26);
        EXPECT_EQ(image.pixel(p), SourcePixel(sx, sy)) << p.x() << "," << p.y();
    }
    EXPECT_TRUE(ReadStretchedImage(Q(m_temp.Path("none.bmp")), QSize(64, 64), true, nullptr).isNull());
}

TEST_F(PictureGalleryTest, FrameClockAndBackAndForthSequence)
{
    // The end frames show once per turn, not twice. The caller keeps frame and direction between
    // calls; the starting frame 0 is not recorded.
    for (const auto& [count, expected] : {std::pair{4, std::vector<int>{1, 2, 3, 2, 1, 0, 1, 2}},
                                          std::pair{2, std::vector<int>{1, 0, 1, 0}}}) {
        int frame = 0, direction = 0;
        std::vector<int> seen;
        for (size_t i = 0; i < expected.size(); ++i) {
            CGalleryBar::NextFrame(count, frame, direction);
            seen.push_back(frame);
        }
        EXPECT_EQ(seen, expected) << count;
    }
    int64_t due = 0;
    EXPECT_EQ(CGalleryBar::NextFrameTimeout(1000, due, 50), 50);
    EXPECT_EQ(due, 1050);
    // Asked early, the due time moves on from the old one, 1050 to 1100, so the rhythm doesn't
    // drift; the wait stays at one interval, not the 80 ms left.
    EXPECT_EQ(CGalleryBar::NextFrameTimeout(1020, due, 50), 50);
    EXPECT_EQ(due, 1100);
    EXPECT_EQ(CGalleryBar::NextFrameTimeout(5000, due, 50), 1) << "late: the next frame at once";
    // After a long delay the clock restarts from now instead of catching up on the missed frames.
    EXPECT_EQ(due, 5001);
    due = 6000;
    // The next due time, 6001, is already past at 6049; the plain difference would be -48.
    EXPECT_GE(CGalleryBar::NextFrameTimeout(6049, due, 1), 1) << "never less than 1 ms";
}

TEST_F(PictureGalleryTest, WorkerBuildsPreviewsAndFollowsTheFolder)
{
    CTestBar::s_bWorker = true;
    WriteBitmap(m_temp.Path("Pics/a.bmp"), 32, 32);
    WriteBitmap(m_temp.Path("Pics/b.bmp"), 32, 32);
    // Folder and files must be in place before Create, because the count below is checked without
    // waiting for a later scan.
    g_GallerySettings[kGalleryPictures].Path = Q(m_temp.Path("Pics"));
    auto bar = std::make_unique<CPictureBar>();
    ASSERT_TRUE(bar->Create(nullptr, WS_CHILD | WS_VISIBLE, 39004));
    bar->resize(400, 300);
    bar->show();
    QApplication::processEvents();
    ASSERT_NE(bar->m_pList, nullptr);
    EXPECT_EQ(bar->m_pList->GetCount(), 2) << "the first scan runs at once";
    ASSERT_TRUE(bar->HasWorker());
    bar->m_pList->repaint();
    // The lock is taken afresh at each poll and released between them. The size is tested too,
    // since all_of is true for an empty list.
    auto previewsBuilt = [&bar] {
        std::lock_guard lock(bar->m_lock);
        return bar->m_items.size() == 2u && std::all_of(bar->m_items.begin(), bar->m_items.end(), [](const auto& item) {
                   return !item->hPreview.isNull() && item->pData != nullptr;
               });
    };
    EXPECT_TRUE(WaitFor(previewsBuilt));
    {
        std::lock_guard lock(bar->m_lock);
        const QImage& preview = bar->m_items.front()->hPreview;
        EXPECT_EQ(preview.size(), bar->m_sizePreview);
        // The preview is twice the picture's size, so x = 10 samples 21 * 32 / 64 / 2 = 5 and y =
        // 20 samples 10. Both files hold the same pixels, so it doesn't matter which item comes
        // first.
        EXPECT_EQ(preview.pixel(10, 20), SourcePixel(5, 10));
    }
    // A new file and a deleted one show about a second later.
    WriteBitmap(m_temp.Path("Pics/c.bmp"), 8, 8);
    fs::remove(m_temp.Path("Pics/a.bmp"));
    // The count is 2 before and after the change, so it proves nothing alone: the name shows the
    // addition, the count that a.bmp went.
    EXPECT_TRUE(WaitFor([&bar] { return bar->m_pList->FindStringExact("c.bmp") >= 0 && bar->m_pList->GetCount() == 2; }));

    // Stopping returns at once, with no beep.
    int beeps = 0;
    // The recorder refers to the local counter, so the previous one must be put back before this
    // test returns.
    const MessageBeepRecorder previous = SetMessageBeepRecorder([&beeps](UINT) { ++beeps; });
    QElapsedTimer timer;
    timer.start();
    bar->StopWorker();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(beeps, 0);
    SetMessageBeepRecorder(previous);
}

TEST_F(PictureGalleryTest, CategoriesFollowSubfoldersAndLinkLoopsEnd)
{
    CTestBar::s_bWorker = true;
    WriteBitmap(m_temp.Path("Tex/Brick/r.bmp"), 4, 4);
    WriteBitmap(m_temp.Path("Tex/Brick/Old/o.bmp"), 4, 4);
    // The link points back to its own ancestor, so following it without a check would descend
    // through Brick/Loop/Brick/Loop with no end.
    fs::create_directory_symlink(m_temp.Path("Tex"), m_temp.Path("Tex/Brick/Loop"));
    auto bar = LiveBar(kGalleryTextures, Q(m_temp.Path("Tex")), TRUE);
    std::vector<QString> folders;
    for (int i = 0; i < bar->m_wndTabs.GetItemCount(); ++i)
        folders.push_back(static_cast<CGalleryBox*>(bar->m_wndTabs.GetItemText(i))->Folder);
    EXPECT_EQ(folders, (std::vector<QString>{"Brick/", "Brick/Old/"}));
    // A new category at depth appears, and a vanished one goes.
    WriteBitmap(m_temp.Path("Tex/Wood/Oak/k.bmp"), 4, 4);
    fs::remove_all(m_temp.Path("Tex/Brick/Old"));
    EXPECT_TRUE(WaitFor([&bar] {
        std::vector<QString> now;
        for (int i = 0; i < bar->m_wndTabs.GetItemCount(); ++i)
            now.push_back(static_cast<CGalleryBox*>(bar->m_wndTabs.GetItemText(i))->Folder);
        // Wood holds no picture of its own and gets no tab; its subfolder Oak does.
        return now == std::vector<QString>{"Brick/", "Wood/Oak/"};
    }));
}

TEST_F(PictureGalleryTest, ItemLifetimeHoldsAgainstSortAndSizeChangesWhileBuilding)
{
    CTestBar::s_bWorker = true;
    for (int i = 0; i < 12; ++i)
        WriteBitmap(m_temp.Path("Pics/p" + std::to_string(i) + ".bmp"), 64, 64, i);
    g_GallerySettings[kGalleryPictures].Path = Q(m_temp.Path("Pics"));
    auto bar = std::make_unique<CPictureBar>();
    ASSERT_TRUE(bar->Create(nullptr, WS_CHILD | WS_VISIBLE, 39004));
    bar->resize(600, 300);
    bar->show();
    // The rounds cycle through a new sort order, a new preview size and a refresh, with only short
    // waits, so changes can arrive while previews are being built. Rounds 1, 4, 7 and 10 set 64,
    // 48, 64 and 48 pixels.
    for (int round = 0; round < 12; ++round) {
        bar->m_pList->repaint();
        QTest::qWait(5);
        CGallerySettings& settings = g_GallerySettings[kGalleryPictures];
        if (round % 3 == 0)
            settings.SortBy = (settings.SortBy + 1) % 3;
        else if (round % 3 == 1)
            settings.PreviewWidth = settings.PreviewHeight = round % 2 == 0 ? 48 : 64;
        else
            bar->RefreshPreviews();
        bar->ApplySettings();
        QApplication::processEvents();
    }
    bar->m_pList->repaint();
    // No preview of an earlier size may remain once things settle; an emptied list doesn't count
    // as success.
    EXPECT_TRUE(WaitFor([&bar] {
        std::lock_guard lock(bar->m_lock);
        return !bar->m_items.empty() && std::all_of(bar->m_items.begin(), bar->m_items.end(), [&bar](const auto& item) {
            return item->hPreview.size() == bar->m_sizePreview;
        });
    }));
}

} // namespace
} // namespace vireon::test
