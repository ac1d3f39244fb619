/*
 * Checks how gallery previews are stored and how a bar names, writes, reads back and purges them.
 * Images drawn here go through EncodePreviewFile into a byte vector, which is then decoded as it
 * is, damaged first, or put in a temporary folder for a bar to find. A CPreviewFormat goes with
 * the bytes in both directions, and decoding gives a null image when it disagrees with them on
 * kind or size. The last test compares the encoder's output with stored seed files, which pins the
 * format byte for byte.
 */
#include "tests/gallery/GalleryFixture.h"

#include "platform/base/UserException.h"

#include <QtGui/QPainter>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

// A preview of an item: a disc on the background colour; two-state previews hold the normal
// state on the window colour above the selected one on the highlight colour.
QImage MakePreview(QSize size, bool twoState, QColor window = Qt::white, QColor highlight = Qt::blue)
{
    // QImage leaves new pixels uninitialised, so the fillRect calls below have to cover the whole
    // image between them. A 16 by 12 two-state preview is 16 by 24, with the selected state
    // starting at row 12.
    QImage image(size.width(), twoState ? 2 * size.height() : size.height(), QImage::Format_RGB32);
    for (int half = 0; half < (twoState ? 2 : 1); ++half) {
        QPainter painter(&image);
        const QRect area(0, half * size.height(), size.width(), size.height());
        painter.fillRect(area, half == 0 ? window : highlight);
        painter.setBrush(QColor(200, 30, 40));
        // The default pen would outline the shape in black. With 16 by 12 the brush colours x 3 to
        // 12 and y 3 to 8 of each half, which leaves the corners as background for the pixel
        // checks.
        painter.setPen(Qt::NoPen);
        painter.drawRect(area.adjusted(3, 3, -3, -3));
    }
    return image;
}

// Three 32-bit values make up the 12-byte item record that the size sum and the truncation cases
// below count on.
const PreviewItemWriter kRecordWriter = [](CBinaryWriter& out) {
    out.WriteU32(0x11223344);
    out.WriteU32(7);
    out.WriteU32(9);
};

class GalleryPreviewFileTest : public GalleryTest {
protected:
    // The two colours equal MakePreview's default window and highlight colours, so the format
    // describes the image handed to the encoder. Change them together.
    CPreviewFormat Format(bool twoState) const
    {
        return {kGalleryScenes, QSize(16, 12), twoState, QColor(255, 255, 255), QColor(0, 0, 255)};
    }
};

TEST_F(GalleryPreviewFileTest, OneAndTwoStatePreviewsComeBackWithTheirRecord)
{
    for (bool twoState : {false, true}) {
        SCOPED_TRACE(twoState);
        const CPreviewFormat format = Format(twoState);
        const QImage preview = MakePreview(format.sizePreview, twoState);
        const auto bytes = EncodePreviewFile(format, preview, &kRecordWriter);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "HGPI");
        EXPECT_EQ((*bytes)[4], 0x00);
        EXPECT_EQ((*bytes)[5], 0x02);
        EXPECT_EQ((*bytes)[7], 32);
        // A two-state file holds one set of pixel rows and a mask, not two sets of rows. With the
        // mask at 12 rows of 4 bytes the sum is 16 + 12 + 768 + 48 + 12 = 856 bytes; a one-state
        // file has 808.
        const size_t mask = twoState ? 12 * 4 : 0;
        EXPECT_EQ(bytes->size(), 16 + 12 + 16 * 12 * 4 + mask + 12);
        uint32_t record[3] = {};
        const PreviewItemReader reader = [&record](CBinaryReader& in) {
            for (uint32_t& v : record)
                v = in.ReadU32();
        };
        const QImage read = DecodePreviewFile(format, *bytes, &reader);
        ASSERT_FALSE(read.isNull());
        // QImage's comparison also looks at the pixel format, so the decoded image is converted to
        // the source's format first. Otherwise equal pixels could still compare as different.
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), preview);
        EXPECT_EQ(record[0], 0x11223344u);
        EXPECT_EQ(record[2], 9u);
    }
}

TEST_F(GalleryPreviewFileTest, TwoStateBackgroundsTakeTheColoursOfTheirReading)
{
    const CPreviewFormat format = Format(true);
    const QImage preview = MakePreview(format.sizePreview, true);
    const auto bytes = EncodePreviewFile(format, preview, nullptr);
    ASSERT_TRUE(bytes);
    // Only the colours differ from the format used for writing. Kind, size and number of states
    // still match, so the file must be accepted and just its backgrounds recoloured.
    CPreviewFormat changed = format;
    changed.colorWindow = QColor(230, 230, 200);
    changed.colorHighlight = QColor(10, 120, 20);
    const QImage read = DecodePreviewFile(changed, *bytes, nullptr);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.pixelColor(0, 0), changed.colorWindow);
    // Row 12 is the first row of the selected half. In the same way (8, 18) below is the item
    // pixel (8, 6) moved down by 12.
    EXPECT_EQ(read.pixelColor(0, 12), changed.colorHighlight);
    EXPECT_EQ(read.pixelColor(8, 6), QColor(200, 30, 40)) << "the item's own pixels are unchanged";
    EXPECT_EQ(read.pixelColor(8, 18), QColor(200, 30, 40));
}

TEST_F(GalleryPreviewFileTest, DamagedOrForeignFilesAreRefused)
{
    const CPreviewFormat format = Format(true);
    const auto good = EncodePreviewFile(format, MakePreview(format.sizePreview, true), &kRecordWriter);
    ASSERT_TRUE(good);
    // Takes as many bytes as kRecordWriter wrote. The short record case relies on this: with 4
    // bytes cut off, only 8 of the 12 are left to skip.
    const PreviewItemReader reader = [](CBinaryReader& in) { in.Skip(12); };
    // Overwrites bytes in a copy of the good file. Offset plus patch must stay within the file, as
    // std::copy does not grow the vector.
    auto patched = [&](size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> file = *good;
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
        return file;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good->begin(), good->begin() + static_cast<std::ptrdiff_t>(size)); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        CPreviewFormat format;
    };
    CPreviewFormat otherKind = format;
    otherKind.nKind = kGalleryObjects;
    CPreviewFormat otherSize = format;
    otherSize.sizePreview = QSize(16, 16);
    // Each case spoils one thing, either in the bytes or in the format they are read with. The
    // rows start at 16 + 12 = 28, so the cut at 128 leaves 100 of their 768 bytes. The mask runs
    // from 796 to 844, and the cut at 856 - 12 - 20 = 824 leaves 28 of its 48. The width and
    // height patches repeat one byte, so they mean the same in either byte order.
    const Case cases[] = {
        {"short header", cut(15), format},
        {"magic", patched(0, {'H', 'G', 'P', 'X'}), format},
        {"version", patched(4, {0x00, 0x03}), format},
        {"kind", *good, otherKind},
        {"preview size", *good, otherSize},
        {"depth", patched(7, {24}), format},
        {"oversized width", patched(12, {0xFF, 0xFF}), format},
        {"oversized height", patched(14, {0xFF, 0xFF}), format},
        {"zero width", patched(12, {0, 0}), format},
        {"truncated rows", cut(16 + 12 + 100), format},
        {"truncated mask", cut(good->size() - 12 - 20), format},
        {"short item record", cut(good->size() - 4), format},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(DecodePreviewFile(c.format, c.bytes, &reader).isNull());
    }
    // The undamaged file must decode with this same format and reader. Without this check, a
    // reader that failed on everything would pass all the cases above.
    EXPECT_FALSE(DecodePreviewFile(format, *good, &reader).isNull());
}

TEST_F(GalleryPreviewFileTest, BarReadsOnlyPreviewsNotOlderThanTheItem)
{
    m_temp.Put("Scenes/Hall.wrl", "#VRML");
    auto bar = LiveBar(kGalleryScenes, Q(m_temp.Path("Scenes")));
    const QString item = Q(m_temp.Path("Scenes/Hall.wrl"));
    bar->m_bTwoState = TRUE;
    EXPECT_EQ(bar->MakePreviewPath(item), item + ".gpi") << "the item's whole name, so Hall.wrl and Hall.k4t differ";
    const QImage preview = MakePreview(bar->m_sizePreview, true);
    ASSERT_EQ(bar->WritePreviewBitmap(item, preview, nullptr), 1);
    EXPECT_FALSE(bar->ReadPreviewBitmap(item, nullptr).isNull());

    // Equal times are not stale; an item newer than its preview is.
    const auto previewTime = fs::last_write_time(m_temp.Path("Scenes/Hall.wrl.gpi"));
    // The item's time is set from the preview's own, not reached by waiting, so the result does
    // not depend on the clock or on how finely the file system stores times.
    fs::last_write_time(m_temp.Path("Scenes/Hall.wrl"), previewTime);
    EXPECT_FALSE(bar->ReadPreviewBitmap(item, nullptr).isNull());
    fs::last_write_time(m_temp.Path("Scenes/Hall.wrl"), previewTime + std::chrono::seconds(2));
    EXPECT_TRUE(bar->ReadPreviewBitmap(item, nullptr).isNull());
}

// What follows the source folder is kept and put behind the main folder, and the file name gets an
// @: Rooms/Hall.wrl becomes Rooms/@Hall.wrl.gpi. The second path shows that the source folder is
// matched without regard to letter case. The third is already under the main folder and gets the
// suffix alone.
TEST_F(GalleryPreviewFileTest, ReadOnlyGalleriesKeepPreviewsUnderTheMainFolder)
{
    CTestBar bar(kGalleryScenes);
    bar.m_strMainFolder = QStringLiteral("/home/u/Scenes/");
    bar.m_strSourceFolder = QStringLiteral("/media/cd/Scenes/");
    EXPECT_EQ(bar.MakePreviewPath("/media/cd/Scenes/Rooms/Hall.wrl"), QStringLiteral("/home/u/Scenes/Rooms/@Hall.wrl.gpi"));
    EXPECT_EQ(bar.MakePreviewPath("/MEDIA/cd/Scenes/Hall.wrl"), QStringLiteral("/home/u/Scenes/@Hall.wrl.gpi"));
    EXPECT_EQ(bar.MakePreviewPath("/home/u/Scenes/Mine.wrl"), QStringLiteral("/home/u/Scenes/Mine.wrl.gpi"));
}

TEST_F(GalleryPreviewFileTest, PurgeDeletesOnlyThisGallerysUnwantedPreviews)
{
    CTestBar bar(kGalleryScenes);
    bar.m_sizePreview = QSize(16, 12);
    const std::vector<uint8_t> own = *EncodePreviewFile({kGalleryScenes, QSize(16, 12), false, {}, {}},
                                                        MakePreview(QSize(16, 12), false), nullptr);
    // Differs from the first file in its kind alone, so its survival shows that the purge looks
    // inside a preview and does not go by name or size.
    const std::vector<uint8_t> other = *EncodePreviewFile({kGalleryObjects, QSize(16, 12), false, {}, {}},
                                                          MakePreview(QSize(16, 12), false), nullptr);
    const std::string ownText(own.begin(), own.end());
    const std::string otherText(other.begin(), other.end());
    struct Case {
        const char* what;
        BOOL fastLoad;
        BOOL purge;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"fast load off deletes every own preview", FALSE, FALSE, {"Foreign.gpi", "Other.wrl.gpi"}},
        {"fast load on keeps those naming an item", TRUE, FALSE,
         {"Hall.wrl.gpi", "Tower.wrl.gpi", "Foreign.gpi", "Other.wrl.gpi"}},
        {"a purge deletes every own preview", TRUE, TRUE, {"Foreign.gpi", "Other.wrl.gpi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, since the purge deletes files. Its file system must tell
        // letter cases apart, as Hall.wrl.gpi and hall.wrl.gpi have to be two files.
        CTempFolder folder("purge");
        folder.Put("Hall.wrl", "");
        folder.Put("Hall.wrl.gpi", ownText);
        folder.Put("hall.wrl.gpi", ownText);  // letter case differs: names no item
        folder.Put("Gone.wrl.gpi", ownText);
        folder.Put("Tower.wrl.gpi", ownText);
        folder.Put("Foreign.gpi", "not a preview file of ours");
        folder.Put("Other.wrl.gpi", otherText);
        bar.m_bFastLoad = c.fastLoad;
        bar.m_bPurge = c.purge;
        // The arguments are the preview names, the item names, each ended by a newline, and the
        // folder with its closing slash. Tower.wrl is listed but not on disk, and its preview is
        // still kept with fast load on, so the list decides. Gone.wrl is not listed, so its
        // preview goes.
        bar.PurgePreviewFiles("Hall.wrl.gpi\nhall.wrl.gpi\nGone.wrl.gpi\nTower.wrl.gpi\nForeign.gpi\nOther.wrl.gpi\n",
                              "Hall.wrl\nTower.wrl\n", Q(folder.Folder()) + "/");
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder.Folder()))
            if (entry.path().extension() == ".gpi")
                left.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so both lists are sorted before they are
        // compared.
        std::sort(left.begin(), left.end());
        std::vector<std::string> kept = c.kept;
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(left, kept);
    }
}

// Text after the last slash counts as a file name and is not created, so a path that ends in a
// slash is made in full. The relative path gives failure.
TEST_F(GalleryPreviewFileTest, FoldersAreMadeUpToTheLastSlash)
{
    const QString base = Q(m_temp.Folder());
    EXPECT_TRUE(EnsureFolderExists(base + "/a/b/c.gpi"));
    EXPECT_TRUE(fs::is_directory(m_temp.Path("a/b")));
    EXPECT_FALSE(fs::exists(m_temp.Path("a/b/c.gpi")));
    EXPECT_TRUE(EnsureFolderExists(base + "/x/y/"));
    EXPECT_TRUE(fs::is_directory(m_temp.Path("x/y")));
    EXPECT_FALSE(EnsureFolderExists(QStringLiteral("nowhere/at/all.gpi")));
}

TEST_F(GalleryPreviewFileTest, AFailedWriteLeavesNoFile)
{
    m_temp.Put("Scenes/Hall.wrl", "#VRML");
    auto bar = LiveBar(kGalleryScenes, Q(m_temp.Path("Scenes")));
    const QString item = Q(m_temp.Path("Scenes/Hall.wrl"));
    bar->m_bTwoState = TRUE;
    const QImage preview = MakePreview(bar->m_sizePreview, true);

    // A file size limit below the preview's size.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // Only the soft limit is lowered. An unprivileged process may raise that again up to the hard
    // limit, but could not raise the hard limit itself.
    small.rlim_cur = 1000;
    // SIGXFSZ ends the process by default. While it is ignored, a write beyond 1000 bytes fails
    // with an error instead, so the signal must be set before the limit and restored after it.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const int written = bar->WritePreviewBitmap(item, preview, nullptr);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    // Checked only once the limit is lifted, because it holds for the whole process, including any
    // file the test report goes to.
    EXPECT_EQ(written, 0);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_temp.Path("Scenes")))
        ++files;
    EXPECT_EQ(files, 1u) << "only the item";

    // Root can write whatever the permission bits say, so the failure cannot be provoked there.
    // Mode 0555 stops new entries in the folder, and 0755 is put back so that its files can be
    // removed later.
    if (geteuid() != 0) {
        chmod(m_temp.Path("Scenes").c_str(), 0555);
        EXPECT_EQ(bar->WritePreviewBitmap(item, preview, nullptr), 0);
        chmod(m_temp.Path("Scenes").c_str(), 0755);
        EXPECT_FALSE(fs::exists(m_temp.Path("Scenes/Hall.wrl.gpi")));
    }
}

} // namespace
} // namespace vireon::test

namespace vireon::test {
namespace {

// The fuzz target's seeds are exactly what the writer writes.
TEST(GalleryPreviewSeedTest, SeedsAreTheWritersFiles)
{
    // The image member is the size of one state as drawn. It may be smaller than the 16 by 12 of
    // the format, as the 9 by 5 of picture_small.gpi is.
    struct Seed {
        const char* name;
        int kind;
        bool twoState;
        QSize image;
        bool record;
    };
    const Seed seeds[] = {
        {"one_state.gpi", 0, false, {16, 12}, true},
        {"two_state.gpi", 0, true, {16, 12}, true},
        {"picture_small.gpi", 2, false, {9, 5}, true},
        {"no_record.gpi", 2, true, {16, 12}, false},
    };
    const PreviewItemWriter record = [](CBinaryWriter& out) {
        for (uint32_t v : {1u, 2u, 3u})
            out.WriteU32(v);
    };
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const int w = seed.image.width();
        const int h = seed.image.height();
        QImage image(w, seed.twoState ? 2 * h : h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Blue is fixed at 0x40, so no item pixel can equal either background colour. In a
                // two-state image 16 wide, columns 0, 1, 14 and 15 are background, and the item
                // pixels are alike in both halves.
                const QRgb item = qRgb((x * 16) & 0xFF, (y * 20) & 0xFF, 0x40);
                const bool background = seed.twoState && (x < 2 || x >= w - 2);
                image.setPixel(x, y, background ? qRgb(255, 255, 255) : item);
                if (seed.twoState)
                    image.setPixel(x, y + h, background ? qRgb(0, 0, 128) : item);
            }
        const auto bytes = EncodePreviewFile({seed.kind, QSize(16, 12), seed.twoState, {}, {}}, image,
                                             seed.record ? &record : nullptr);
        ASSERT_TRUE(bytes);
        // The corpus macro must be a string literal, as it is joined to the one after it. A seed
        // that cannot be opened reads as no bytes and fails the comparison.
        std::ifstream in(std::string(VIREON_FUZZ_CORPUS "/gallery_preview/") + seed.name, std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(file, *bytes);
    }
}

} // namespace
} // namespace vireon::test
