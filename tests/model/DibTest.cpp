/*
 * Checks a device-independent bitmap class: creation at each depth, colour tables, conversion,
 * files, the packed in-memory form and pixel operations. Pixel rows are stored bottom-up and
 * padded to four bytes, with 24-bit pixels in blue, green, red order, and most expected offsets
 * follow from that. Bitmaps are filled with a computed byte sequence and compared after an
 * operation, or a valid block is altered in one field and must be refused. The application palette
 * is shared by the whole process, so the fixture clears it around each test.
 */
#include "model/Dib.h"

#include "model/ApplicationPalette.h"
#include "model/dib/ProgramColors.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder and no application palette. Both steps are repeated in TearDown
// so that files or a palette set by one test cannot change the result of the next.
class DibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's folder.
        // Tests within one process reuse the same path, which is why TearDown removes it.
        m_dir = fs::temp_directory_path() / ("vireon-dib-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        SetApplicationPalette(nullptr);
    }
    void TearDown() override
    {
        fs::remove_all(m_dir);
        SetApplicationPalette(nullptr);
    }
    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }
    // Gives an empty vector when the file cannot be opened, so callers that index into the result
    // check its size first.
    static std::vector<uint8_t> ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    fs::path m_dir;
};

// Copies the bytes because the header fields read here, at offsets 2 and 10, are not aligned for a
// 32-bit load. The value is in the host's byte order, and the caller must make sure that four
// bytes exist at the offset.
uint32_t U32At(const std::vector<uint8_t>& v, size_t at)
{
    uint32_t x;
    std::memcpy(&x, v.data() + at, 4);
    return x;
}

// Bits with a recognisable pattern.
void Pattern(CDib& dib, uint8_t seed = 1)
{
    // Fills the row padding as well as the pixels. As 31 is odd, any 256 bytes in a row are all
    // different, so shifted data shows up.
    for (size_t i = 0; i < dib.GetImageSize(); ++i)
        dib.GetBits()[i] = static_cast<uint8_t>(i * 31 + seed);
}

// In a 16-bit bitmap the entries after the header hold the red, green and blue masks instead of
// colours, so an entry is read as a plain number.
uint32_t Mask(const CDib& dib, int i)
{
    uint32_t m;
    std::memcpy(&m, &dib.GetInfo()->colors[i], 4);
    return m;
}

TEST_F(DibTest, Create16IsWhiteWithTheMasks)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(16, 256, 256));
    // 256 pixels of 2 bytes make a row of 512 bytes, already a multiple of four; 256 rows give
    // 131072.
    ASSERT_EQ(dib.GetImageSize(), 131072u);
    for (size_t i = 0; i < dib.GetImageSize(); ++i)
        ASSERT_EQ(dib.GetBits()[i], 0xFF);
    EXPECT_EQ(dib.GetHeader()->biCompression, kDibBitFields);
    EXPECT_EQ(Mask(dib, 0), 0xF800u);
    EXPECT_EQ(Mask(dib, 1), 0x07E0u);
    EXPECT_EQ(Mask(dib, 2), 0x001Fu);
}

TEST_F(DibTest, BadDepthsFailAndLeaveNoBits)
{
    for (int depth : {12, 0, 2, 64}) {
        CDib dib;
        // The bitmap holds pixels before the bad call, which shows that a failed Create discards
        // the old ones too.
        ASSERT_TRUE(dib.Create(24, 4, 4));
        const CDibInfo* info = dib.GetInfo();
        EXPECT_FALSE(dib.Create(depth, 4, 4)) << depth;
        EXPECT_EQ(dib.GetBits(), nullptr);
        EXPECT_EQ(dib.GetInfo(), info) << "the info block keeps its address";
    }
    CDib tooBig;
    // This would need 30,000,000,000 bytes, more than a 32-bit size can hold.
    EXPECT_FALSE(tooBig.Create(24, 100000, 100000));
    EXPECT_FALSE(tooBig.Create(24, 0, 5));
}

TEST_F(DibTest, ColourTablesByDepth)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(1, 3, 3));
    EXPECT_EQ(dib.GetInfo()->colors[1].rgbRed, 255);
    ASSERT_TRUE(dib.Create(4, 3, 3));
    EXPECT_EQ(dib.GetInfo()->colors[1].rgbRed, 0x80);
    EXPECT_EQ(dib.GetInfo()->colors[1].rgbBlue, 0);
    EXPECT_EQ(dib.GetInfo()->colors[12].rgbBlue, 0xFF);
    ASSERT_TRUE(dib.Create(8, 3, 3));
    // The loop leaves rgbReserved unchecked.
    for (const RGBQUAD& q : dib.GetInfo()->colors)
        EXPECT_EQ(q.rgbRed | q.rgbGreen | q.rgbBlue, 0) << "no application palette: zero table";

    auto palette = std::make_shared<CPaletteTable>();
    (*palette)[20] = CPaletteEntry{1, 2, 3, 4};
    // A bitmap takes its 8-bit colours when it is created, so the same object is created again
    // after the palette is set. The entry's fourth value, 4, must not reach rgbReserved.
    SetApplicationPalette(palette);
    ASSERT_TRUE(dib.Create(8, 3, 3));
    EXPECT_EQ(dib.GetInfo()->colors[20].rgbRed, 1);
    EXPECT_EQ(dib.GetInfo()->colors[20].rgbGreen, 2);
    EXPECT_EQ(dib.GetInfo()->colors[20].rgbBlue, 3);
    EXPECT_EQ(dib.GetInfo()->colors[20].rgbReserved, 0);
}

TEST_F(DibTest, ConvertedEightBitTableMatchesTheIndexesWhateverThePalette)
{
    // The current kit's palette holds the colour cube at 10-225.
    auto cube = std::make_shared<CPaletteTable>();
    // Red changes slowest and blue fastest, in steps of 50 from 0 to 250. For i = 43 the digits
    // are 1, 1, 1, so entry 53 becomes (50, 50, 50).
    for (int i = 0; i < 216; ++i)
        (*cube)[10 + i] = CPaletteEntry{static_cast<uint8_t>(50 * (i / 36)), static_cast<uint8_t>(50 * (i / 6 % 6)),
                                        static_cast<uint8_t>(50 * (i % 6)), 4};
    SetApplicationPalette(cube);
    CDib source;
    ASSERT_TRUE(source.Create(24, 5, 2));
    Pattern(source);
    CDib dib;
    ASSERT_TRUE(dib.ConvertFrom(source, 8));
    // The converted pixels are indexes into AppPaletteColors shifted by 10, so the table must hold
    // those colours. Taking it from the cube set above would show each index in an unrelated
    // colour.
    for (int i = 0; i < kProgramColorCount; ++i) {
        const RGBQUAD& q = dib.GetInfo()->colors[10 + i];
        EXPECT_EQ(q.rgbRed, AppPaletteColors[i].red);
        EXPECT_EQ(q.rgbGreen, AppPaletteColors[i].green);
        EXPECT_EQ(q.rgbBlue, AppPaletteColors[i].blue);
    }
    // Back to 24 bits, each pixel is its index's program colour.
    CDib back;
    ASSERT_TRUE(back.ConvertFrom(dib, 24));
    const uint8_t* p = back.GetBits();
    // Byte 0 of the bits is the left pixel of the bottom row at both depths, so the two bitmaps
    // can be compared without working out a row offset.
    const CProgramColor& c = AppPaletteColors[dib.GetBits()[0] - 10];
    EXPECT_EQ(p[2], c.red);
    EXPECT_EQ(p[1], c.green);
    EXPECT_EQ(p[0], c.blue);

    // Create accepts 32 bits, as the seed writer below relies on, but conversion to that depth is
    // refused.
    EXPECT_FALSE(dib.ConvertFrom(source, 32));
    CDib empty;
    EXPECT_FALSE(dib.ConvertFrom(empty, 24));
}

TEST_F(DibTest, SavedFilesHaveTheBitmapLayout)
{
    CDib dib24;
    ASSERT_TRUE(dib24.Create(24, 3, 5));
    Pattern(dib24);
    ASSERT_TRUE(dib24.SaveBmp(PathOf("a.bmp")));
    auto file = ReadAll(PathOf("a.bmp"));
    // Three 24-bit pixels take 9 bytes, padded to 12. With the 14-byte file header, the 40-byte
    // info header and five rows, the file has 114 bytes.
    ASSERT_EQ(file.size(), 14u + 40 + 12 * 5);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // Offset 2 holds the file size and offset 10 the position of the pixels, here 14 + 40 as a
    // 24-bit file has no colour table.
    EXPECT_EQ(U32At(file, 2), file.size());
    EXPECT_EQ(U32At(file, 10), 54u);
    EXPECT_EQ(std::memcmp(file.data() + 54, dib24.GetBits(), 60), 0);

    CDib dib8;
    ASSERT_TRUE(dib8.Create(8, 7, 3));
    ASSERT_TRUE(dib8.SaveBmp(PathOf("b.bmp")));
    file = ReadAll(PathOf("b.bmp"));
    // A full table of 256 four-byte colours comes first: 14 + 40 + 1024 = 1078. Rows of 7 bytes
    // are padded to 8.
    EXPECT_EQ(U32At(file, 10), 1078u);
    EXPECT_EQ(file.size(), 1078u + 8 * 3);
}

TEST_F(DibTest, SaveThenLoadGivesTheSameBits)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(24, 13, 9));
    Pattern(dib, 7);
    ASSERT_TRUE(dib.SaveBmp(PathOf("round.bmp")));
    CDib loaded;
    ASSERT_TRUE(loaded.Load(PathOf("round.bmp")));
    ASSERT_EQ(loaded.GetImageSize(), dib.GetImageSize());
    // Row padding is not part of the picture; compare the pixels.
    for (int y = 0; y < 9; ++y)
        EXPECT_EQ(std::memcmp(loaded.GetBits() + y * 40, dib.GetBits() + y * 40, 39), 0);
    EXPECT_EQ(loaded.GetWidth(), 13);
    EXPECT_EQ(loaded.GetHeight(), 9);
    // The failed load is made on an object that already holds a picture, and nothing is claimed
    // about what remains in it.
    EXPECT_FALSE(loaded.Load(PathOf("missing.bmp")));
}

TEST_F(DibTest, AFailedSaveLeavesTheOldFile)
{
    const std::string path = PathOf("keep.bmp");
    {
        std::ofstream out(path, std::ios::binary);
        out << "the old contents";
    }
    // Permissions of 0640 differ from what a new file commonly gets, so the last check can tell
    // kept bits from default ones.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto before = ReadAll(path);

    CDib dib;
    ASSERT_TRUE(dib.Create(24, 200, 200));
    // The file-size limit makes the write fail part-way.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the file-size limit raises SIGXFSZ, which by default ends the process. Once the
    // signal is ignored, the write returns an error that SaveBmp can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. An unprivileged process may raise it again up to the hard
    // limit, so it can be restored below.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, so that the limit and the signal handler are back in
    // place before an assertion can fail or print. The picture needs 120054 bytes, far over the
    // 4096 allowed.
    bool saved = dib.SaveBmp(path);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(path), before);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir))
        ++files;
    // The one entry is keep.bmp itself, so a leftover partial file would make two.
    EXPECT_EQ(files, 1) << "no temporary left behind";

    EXPECT_FALSE(dib.SaveBmp(PathOf("no-such-folder/x.bmp")));

    // A good save replaces the file and keeps its permission bits.
    ASSERT_TRUE(dib.SaveBmp(path));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(ReadAll(path).size(), 14u + 40 + 600 * 200);
}

TEST_F(DibTest, PackedFormRoundTripsAtEveryDepth)
{
    for (int depth : {1, 4, 8, 16, 24}) {
        CDib dib;
        ASSERT_TRUE(dib.Create(depth, 11, 6));
        Pattern(dib, static_cast<uint8_t>(depth));
        // Changes one colour from its default, so a table rebuilt from the depth instead of read
        // from the block would not match.
        if (depth <= 8)
            dib.GetInfo()->colors[1].rgbGreen = 77;
        std::vector<uint8_t> block = dib.ToGlobalHandle();
        // The packed form has no file header: the info header is followed directly by the table,
        // or by the masks at 16 bits, and then the rows.
        ASSERT_EQ(block.size(), 40u + 4 * dib.GetColorCount() + dib.GetImageSize());
        CDib back;
        ASSERT_TRUE(back.FromGlobalHandle(block)) << depth;
        EXPECT_EQ(std::memcmp(back.GetInfo(), dib.GetInfo(), 40 + 4 * dib.GetColorCount()), 0) << depth;
        ASSERT_EQ(back.GetImageSize(), dib.GetImageSize());
        EXPECT_EQ(std::memcmp(back.GetBits(), dib.GetBits(), dib.GetImageSize()), 0) << depth;
    }
    CDib none;
    EXPECT_TRUE(none.ToGlobalHandle().empty());
}

// Each altered block differs from a valid one in a single field or in its length, so a refusal can
// be traced to that cause. The offsets are those of the bitmap info header: 4 width, 8 height, 12
// planes, 14 bit count, 16 compression, 32 colours used; the masks follow at 40, 44 and 48.
TEST_F(DibTest, HostilePackedBlocksAreRefused)
{
    CDib good;
    ASSERT_TRUE(good.Create(16, 5, 3));
    const std::vector<uint8_t> block = good.ToGlobalHandle();  // 40 + 12 + 12 * 3
    CDib dib;
    ASSERT_TRUE(dib.FromGlobalHandle(block));

    // Copies the valid block and overwrites size bytes at the offset, lowest byte first. With size
    // 2, a change to the planes at 12 leaves the bit count at 14 alone.
    auto with = [&](size_t at, uint32_t value, int size) {
        std::vector<uint8_t> b = block;
        for (int i = 0; i < size; ++i)
            b[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    CDib eight;
    ASSERT_TRUE(eight.Create(8, 5, 3));
    const std::vector<uint8_t> block8 = eight.ToGlobalHandle();
    auto with8 = [&](size_t at, uint32_t value, int size) {
        std::vector<uint8_t> b = block8;
        for (int i = 0; i < size; ++i)
            b[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    // Two of the length cases depend on padding. Four rows of 12 bytes need 48 where the block has
    // 36. In the 8-bit block, width 8 would still fit the 8-byte rows, so width 9 is used: 12 * 3
    // = 36 bytes against 24.
    struct CCase {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"header size 124", with(0, 124, 4)},
        {"header size 12", with(0, 12, 4)},
        {"planes 2", with(12, 2, 2)},
        {"bit count 12", with(14, 12, 2)},
        {"bit count 24 with bit fields", with(14, 24, 2)},
        {"width 0", with(4, 0, 4)},
        {"width negative", with(4, 0xFFFFFFFF, 4)},
        {"width huge", with(4, 100000, 4)},
        {"height 0", with(8, 0, 4)},
        {"height negative (top-down)", with(8, static_cast<uint32_t>(-3), 4)},
        {"height huge", with(8, 0x7FFFFFFF, 4)},
        {"width and height past the pixel cap", with(8, 16384, 4)},
        {"compression RLE8", with(16, 1, 4)},
        {"compression 7", with(16, 7, 4)},
        {"odd red mask", with(40, 0xF000, 4)},
        {"odd blue mask", with(48, 0x003F, 4)},
        {"colours used on 16 bits", with(32, 1, 4)},
        {"height beyond the block", with(8, 4, 4)},
        {"8-bit colours used 257", with8(32, 257, 4)},
        {"8-bit width beyond the block", with8(4, 9, 4)},
        {"truncated", std::vector<uint8_t>(block.begin(), block.end() - 1)},
        {"header only", std::vector<uint8_t>(block.begin(), block.begin() + 40)},
        {"shorter than a header", std::vector<uint8_t>(block.begin(), block.begin() + 39)},
        {"empty", {}},
    };
    for (const CCase& c : cases) {
        // An exact-size heap copy, so that AddressSanitizer sees any read past the block.
        auto exact = std::make_unique<uint8_t[]>(c.bytes.size() + (c.bytes.empty() ? 1 : 0));
        // An empty vector may give a null data pointer, which memcpy must not receive even for
        // zero bytes.
        if (!c.bytes.empty())
            std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
        CDib d;
        // Starting with a picture shows that a refused block also drops the bits held before.
        ASSERT_TRUE(d.Create(24, 2, 2));
        EXPECT_FALSE(d.FromGlobalHandle({exact.get(), c.bytes.size()})) << c.name;
        EXPECT_EQ(d.GetBits(), nullptr) << c.name;
    }
    // An 8-bit block with fewer colours than 256 is read with just those.
    auto fewer = with8(32, 2, 4);
    // Keeps the two entries that the header now announces and removes the other 1016 bytes, so the
    // pixels follow at offset 48. Had the full table stayed, the pixels would not be where a
    // two-colour header puts them.
    fewer.erase(fewer.begin() + 40 + 8, fewer.begin() + 40 + 1024);
    EXPECT_TRUE(dib.FromGlobalHandle(fewer));
    EXPECT_EQ(dib.GetColorCount(), 2);
}

TEST_F(DibTest, CopyRectFromKeepsTheOutsideWhite)
{
    CDib source;
    ASSERT_TRUE(source.Create(24, 4, 4));
    std::memset(source.GetBits(), 0, source.GetImageSize());
    CDib part;
    // The rectangle is left, top, right, bottom with y counted from the top, and may reach past
    // the source. The result has the rectangle's full size, 4 x 4, of which x and y 0 to 1 come
    // from the source.
    part.CopyRectFrom(source, {2, 2, 6, 6});  // the bottom-right quarter lies inside
    ASSERT_EQ(part.GetWidth(), 4);
    ASSERT_EQ(part.GetHeight(), 4);
    const size_t row = part.GetRowLength();
    // Turns a row counted from the top into its stored place: yTop 0 is stored row 3, the last in
    // memory.
    auto pixel = [&](int x, int yTop) { return part.GetBits() + (3 - yTop) * row + 3 * x; };
    EXPECT_EQ(pixel(0, 0)[0], 0);     // from the source
    EXPECT_EQ(pixel(1, 1)[2], 0);
    EXPECT_EQ(pixel(2, 0)[0], 0xFF);  // outside: white
    EXPECT_EQ(pixel(0, 2)[1], 0xFF);
    EXPECT_EQ(pixel(3, 3)[2], 0xFF);

    // The source may be the picture itself.
    Pattern(source);
    // Must be read before the call, which overwrites the source. Stored row 2, byte 3 is offset
    // 27, so the value is (27 * 31 + 1) mod 256 = 70. In the 2 x 2 result this pixel is at the top
    // left, the start of stored row 1; 6 bytes are padded to 8.
    const uint8_t expected = source.GetBits()[(4 - 1 - 1) * 12 + 3 * 1];  // pixel (1, 1) from the top
    source.CopyRectFrom(source, {1, 1, 3, 3});
    EXPECT_EQ(source.GetWidth(), 2);
    EXPECT_EQ(source.GetBits()[(2 - 1) * 8], expected);
}

TEST_F(DibTest, PasteBitsIsClipped)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(24, 4, 4));
    std::vector<uint8_t> rows(12 * 3, 0);  // 3 x 3 black, rows of 12 bytes
    // Only columns 2 to 3 and rows 0 to 1 of the target are covered: the first source row lies
    // above the picture and the last source column to its right.
    EXPECT_NE(dib.PasteBits(rows, {2, -1, 5, 2}), 0);
    const size_t row = dib.GetRowLength();
    auto pixel = [&](int x, int yTop) { return dib.GetBits() + (3 - yTop) * row + 3 * x; };
    EXPECT_EQ(pixel(2, 0)[0], 0);
    EXPECT_EQ(pixel(3, 1)[0], 0);
    EXPECT_EQ(pixel(1, 0)[0], 0xFF);
    EXPECT_EQ(pixel(2, 2)[0], 0xFF);
    // The right edge is exclusive, so a rectangle starting at x = 4 does not touch a picture 4
    // wide.
    EXPECT_EQ(dib.PasteBits(rows, {4, 0, 7, 3}), 0);  // no intersection
    EXPECT_EQ(dib.PasteBits({rows.data(), 10}, {0, 0, 3, 3}), 0);  // rows too short
}

TEST_F(DibTest, Fill565Rounds)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(16, 3, 2));
    // The values match adding half a step before dropping the low bits: green 0xFA gives (250 + 2)
    // >> 2 = 63, where plain truncation gives 62, and red 3 gives (3 + 4) >> 3 = 0. Full white
    // must stay at the maximum and not overflow into the next field. Red is the lowest byte of the
    // argument, so 0x0000FF becomes 0xF800.
    struct {
        uint32_t rgb;
        uint16_t value;
    } cases[] = {{0xFFFFFF, 0xFFFF}, {0xFAFAFA, 0xFFFF}, {0x030103, 0x0000}, {0x0000FF, 0xF800}};
    for (const auto& c : cases) {
        dib.Fill565(c.rgb);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // Three 16-bit pixels take 6 bytes, padded to 8 for each row.
                const uint8_t* p = dib.GetBits() + y * 8 + 2 * x;
                EXPECT_EQ(p[0] | p[1] << 8, c.value) << std::hex << c.rgb;
            }
    }
}

TEST_F(DibTest, MirrorAndFlip)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(24, 3, 2));
    Pattern(dib);
    std::vector<uint8_t> before(dib.GetBits(), dib.GetBits() + dib.GetImageSize());
    dib.MirrorHorizontal();
    EXPECT_EQ(std::memcmp(dib.GetBits(), before.data() + 6, 3), 0);
    EXPECT_EQ(std::memcmp(dib.GetBits() + 3, before.data() + 3, 3), 0);
    EXPECT_EQ(std::memcmp(dib.GetBits() + 6, before.data(), 3), 0);
    // Mirroring twice restores the pixel order, so the flip can be compared with the saved bits.
    // Whole 12-byte rows are compared, so the padding must survive as well.
    dib.MirrorHorizontal();
    dib.FlipVertical();
    EXPECT_EQ(std::memcmp(dib.GetBits(), before.data() + 12, 12), 0);
    EXPECT_EQ(std::memcmp(dib.GetBits() + 12, before.data(), 12), 0);

    CDib four;
    ASSERT_TRUE(four.Create(4, 5, 3));
    Pattern(four);
    std::vector<uint8_t> bits4(four.GetBits(), four.GetBits() + four.GetImageSize());
    // At 4 bits, where two pixels share a byte, both calls are expected to leave the bits
    // untouched.
    four.MirrorHorizontal();
    four.FlipVertical();
    EXPECT_EQ(std::memcmp(four.GetBits(), bits4.data(), bits4.size()), 0);
}

TEST_F(DibTest, CopyFromCopiesHeaderAndBits)
{
    CDib a;
    ASSERT_TRUE(a.Create(8, 6, 2));
    Pattern(a);
    // An altered colour shows that the table is copied from the source and not filled in again for
    // the depth.
    a.GetInfo()->colors[3].rgbRed = 9;
    CDib b;
    b.CopyFrom(a);
    EXPECT_EQ(std::memcmp(b.GetInfo(), a.GetInfo(), sizeof(CDibInfo)), 0);
    EXPECT_EQ(std::memcmp(b.GetBits(), a.GetBits(), a.GetImageSize()), 0);
    // Each object has its own pixels, so changing the copy cannot alter the source.
    EXPECT_NE(b.GetBits(), a.GetBits());
}

} // namespace

namespace {

// Writes packed bitmaps as fuzz seeds when VIREON_WRITE_DIB_SEEDS names the seed folder.
TEST(DibSeeds, WriteSeedsOnRequest)
{
    // Without the variable the test is skipped, so an ordinary run writes nothing outside the
    // temporary folder.
    const char* folder = std::getenv("VIREON_WRITE_DIB_SEEDS");
    if (folder == nullptr)
        GTEST_SKIP() << "set VIREON_WRITE_DIB_SEEDS to the dib_packed seed folder to write seeds";
    std::filesystem::create_directories(folder);
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        CDib dib;
        ASSERT_TRUE(dib.Create(depth, 9, 5));
        // The depth serves as the seed, which makes the files differ in their pixels while a
        // second run fills in the same ones. This Pattern is visible here because unnamed
        // namespaces in one translation unit are the same namespace.
        Pattern(dib, static_cast<uint8_t>(depth));
        std::vector<uint8_t> block = dib.ToGlobalHandle();
        std::ofstream out(std::filesystem::path(folder) / ("packed_" + std::to_string(depth)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    }
}

} // namespace
