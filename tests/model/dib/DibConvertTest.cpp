/*
 * Converts small bitmaps built in memory to 8, 16 and 24 bits and checks the resulting bytes,
 * along with the program colour table the 8-bit indexes point into. CSource lays out a header, its
 * table or masks, and padded rows; a test fills these in and hands Header() and bits to a
 * converter, which returns a new buffer or null. Expected positions are byte offsets: rows are
 * padded, 24-bit pixels lie as blue, green, red, and 16-bit pixels are read through Get16. The
 * last test runs ConvertDibTo8 on several threads at once, because its colour lookups share a
 * cache.
 */
#include "model/dib/DibConvert.h"
#include "model/dib/ProgramColors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// A source bitmap built in memory: header, colour table (or masks) and bits.
struct CSource {
    // The 40-byte header, followed directly by the colour table or the three masks, in one block
    // as the converters expect it.
    std::vector<uint8_t> info;
    // Rows in memory order, each padded to DibRowLength, so row y starts at y * DibRowLength.
    std::vector<uint8_t> bits;

    CSource(int bitCount, int width, int height, uint32_t compression = kDibRgb, uint32_t colorsUsed = 0)
    {
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<uint16_t>(bitCount);
        h.biCompression = compression;
        h.biClrUsed = colorsUsed;
        // Exactly the table the header counts, so that ASan sees any read past it.
        size_t tableBytes = 4 * (compression == kDibBitFields ? 3 : bitCount <= 8 ? (colorsUsed ? colorsUsed : 1u << bitCount) : 0);
        // For example, 8 bits with colorsUsed 2 gives 40 + 8 bytes, 4 bits with colorsUsed 0 gives
        // 40 + 64, bit fields give 40 + 12, and plain 16 or 24 bits stop at the header.
        info.resize(40 + tableBytes);
        std::memcpy(info.data(), &h, 40);
        bits.assign(DibRowLength(bitCount, width) * height, 0);
    }
    const BITMAPINFOHEADER* Header() const { return reinterpret_cast<const BITMAPINFOHEADER*>(info.data()); }
    // Table entries are stored as blue, green, red and a zero byte. The index is not checked, so
    // it must stay below the entry count the constructor made room for.
    void SetColor(int i, uint8_t r, uint8_t g, uint8_t b)
    {
        uint8_t q[4] = {b, g, r, 0};
        std::memcpy(info.data() + 40 + 4 * i, q, 4);
    }
    // The masks occupy the place of the colour table. Only a kDibBitFields source has these 12
    // bytes, so call it on no other kind.
    void SetMasks(uint32_t r, uint32_t g, uint32_t b)
    {
        uint32_t m[3] = {r, g, b};
        std::memcpy(info.data() + 40, m, 12);
    }
    // Stores the low byte first. y counts rows as they lie in memory, with no bottom-up flip.
    void Set16(int x, int y, uint16_t v)
    {
        size_t at = y * DibRowLength(16, Header()->biWidth) + 2 * x;
        bits[at] = static_cast<uint8_t>(v);
        bits[at + 1] = static_cast<uint8_t>(v >> 8);
    }
};

// The position is a byte offset, not a pixel index: pixel 1 of a row is at 2, pixel 3 at 6.
uint16_t Get16(const uint8_t* bits, size_t at) { return static_cast<uint16_t>(bits[at] | bits[at + 1] << 8); }

TEST(ProgramColorsTest, TableHasTheStatedShape)
{
    ASSERT_EQ(AppPaletteColors.size(), 236u);
    for (const CProgramColor& c : AppPaletteColors) {
        for (uint8_t v : {c.red, c.green, c.blue}) {
            EXPECT_EQ(v % 4, 0);
            EXPECT_LE(v, 252);
        }
    }
    // The components are unsigned, so a sum of zero means that each of them is zero.
    EXPECT_EQ(AppPaletteColors[0].red + AppPaletteColors[0].green + AppPaletteColors[0].blue, 0);
    EXPECT_EQ(AppPaletteColors[1].red, 252);
    EXPECT_EQ(AppPaletteColors[1].green, 252);
    EXPECT_EQ(AppPaletteColors[1].blue, 252);
    EXPECT_EQ(AppPaletteColors[235].red, 0xFC);
    EXPECT_EQ(AppPaletteColors[235].green, 0x7C);
    EXPECT_EQ(AppPaletteColors[235].blue, 0x64);
}

// The result is the table position plus 10: entry 0 (black) gives 10, entry 1 gives 11 and entry
// 235 gives 245. 255 is not in the table, so white falls to the entry at 252.
TEST(ProgramColorsTest, FindNearestColor)
{
    EXPECT_EQ(FindNearestColor(0, 0, 0), 10);
    EXPECT_EQ(FindNearestColor(252, 252, 252), 11);
    EXPECT_EQ(FindNearestColor(255, 255, 255), 11);
    EXPECT_EQ(FindNearestColor(0xFC, 0x7C, 0x64), 245);
}

TEST(DibConvertTest, To16From24)
{
    CSource s(24, 2, 1);
    // Two pixels take 6 bytes, padded to 8. The second pixel shifts down to 0 in all three 5-6-5
    // fields, but 0 is the transparent value, so an opaque pixel comes out as 32, the lowest green
    // bit.
    s.bits = {255, 255, 255, 7, 3, 7, 0, 0};  // white; (7, 3, 7)
    auto out = ConvertDibTo16(s.Header(), s.bits.data());
    ASSERT_TRUE(out);
    EXPECT_EQ(Get16(out.get(), 0), 0xFFFF);
    EXPECT_EQ(Get16(out.get(), 2), 32);
}

TEST(DibConvertTest, To16TableEntriesBelowThresholdAreTransparent)
{
    CSource s(8, 2, 1, kDibRgb, 2);
    // The numbers are sums of squares: 3 * 256 = 768 and 289 + 256 + 256 = 801. Both colours shift
    // to the same 5-6-5 fields (2, 4, 2), so only the threshold can make the first one 0.
    s.SetColor(0, 16, 16, 16);  // 768: transparent
    s.SetColor(1, 17, 16, 16);  // 801: opaque
    s.bits = {0, 1, 0, 0};
    auto out = ConvertDibTo16(s.Header(), s.bits.data());
    ASSERT_TRUE(out);
    EXPECT_EQ(Get16(out.get(), 0), 0);
    EXPECT_NE(Get16(out.get(), 2), 0);
    EXPECT_EQ(Get16(out.get(), 2), Key565(17, 16, 16));
}

TEST(DibConvertTest, To16From555AndCopyOf565)
{
    CSource s555(16, 1, 1);
    // All three fields are 31. Green widens from 5 to 6 bits by a shift, 31 to 62, so its lowest
    // bit stays clear: 0xF800 | 0x07C0 | 0x001F = 0xFFDF.
    s555.Set16(0, 0, 0x7FFF);
    auto out = ConvertDibTo16(s555.Header(), s555.bits.data());
    ASSERT_TRUE(out);
    EXPECT_EQ(Get16(out.get(), 0), 0xFFDF);

    // Three pixels take 6 bytes of an 8-byte row, so the comparison below also covers the two
    // padding bytes of each row: 5-6-5 rows are copied whole.
    CSource s565(16, 3, 2, kDibBitFields);
    s565.SetMasks(kMask565Red, kMask565Green, kMask565Blue);
    for (size_t i = 0; i < s565.bits.size(); ++i)
        s565.bits[i] = static_cast<uint8_t>(i * 37 + 1);
    out = ConvertDibTo16(s565.Header(), s565.bits.data());
    ASSERT_TRUE(out);
    EXPECT_EQ(std::memcmp(out.get(), s565.bits.data(), s565.bits.size()), 0);
}

TEST(DibConvertTest, FourBitRowLengths)
{
    // Width 1 reads 4-byte rows, width 9 reads 8-byte rows: the second row's pixel is found there.
    for (int width : {1, 9}) {
        CSource s(4, width, 2, kDibRgb, 2);
        ASSERT_EQ(s.bits.size(), (width == 1 ? 4u : 8u) * 2);
        s.SetColor(0, 0, 0, 0);
        s.SetColor(1, 255, 0, 0);
        // The high half of a byte is the left pixel. The middle of the two-row buffer is the start
        // of row 1.
        s.bits[s.bits.size() / 2] = 0x10;  // row 1, pixel 0 = 1
        auto out = ConvertDibTo24(s.Header(), s.bits.data());
        ASSERT_TRUE(out);
        size_t row24 = DibRowLength(24, width);
        // Offset 2 is the red byte of pixel 0. A wrong source row length would miss the set pixel
        // here or find it in row 0, which the next check rules out.
        EXPECT_EQ(out[row24 + 2], 255) << width;
        EXPECT_EQ(out[2], 0) << width;
    }
}

TEST(DibConvertTest, UnsupportedSourcesGiveNull)
{
    for (int bits : {1, 12, 32}) {
        CSource s(bits, 2, 2);
        EXPECT_FALSE(ConvertDibTo8(s.Header(), s.bits.data())) << bits;
        EXPECT_FALSE(ConvertDibTo16(s.Header(), s.bits.data())) << bits;
        EXPECT_FALSE(ConvertDibTo24(s.Header(), s.bits.data())) << bits;
    }
}

TEST(DibConvertTest, Same16BitReadingInAllThree)
{
    // A 5-5-5 picture and its 24-bit twin give the same 8-bit indexes.
    const int width = 32;
    CSource s555(16, width, 32);
    CSource s24(24, width, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < width; ++x) {
            // Red and green run through each of their 32 * 32 pairs once, while blue is mixed from
            // both so that it varies too.
            uint16_t r = static_cast<uint16_t>(x), g = static_cast<uint16_t>(y), b = static_cast<uint16_t>((x * 7 + y) & 31);
            s555.Set16(x, y, static_cast<uint16_t>(r << 10 | g << 5 | b));
            uint8_t* p = s24.bits.data() + y * DibRowLength(24, width) + 3 * x;
            // A plain shift by 3 leaves the low bits clear, so 31 becomes 248 and not 255. The
            // twin matches only if the converters widen 5 bits in the same way.
            p[0] = static_cast<uint8_t>(b << 3), p[1] = static_cast<uint8_t>(g << 3), p[2] = static_cast<uint8_t>(r << 3);
        }
    auto a = ConvertDibTo8(s555.Header(), s555.bits.data());
    auto b = ConvertDibTo8(s24.Header(), s24.bits.data());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::memcmp(a.get(), b.get(), DibRowLength(8, width) * 32), 0);
    // 16 and 24 bits agree with the same reading.
    auto c = ConvertDibTo24(s555.Header(), s555.bits.data());
    // 32 pixels take 96 bytes, already a multiple of 4, so there is no padding and the whole
    // buffer can be compared.
    EXPECT_EQ(std::memcmp(c.get(), s24.bits.data(), s24.bits.size()), 0);
}

TEST(DibConvertTest, PixelsBeyondTheColorCountAreBlack)
{
    // The table holds exactly two entries; pixels 2 and 255 lie beyond it.
    CSource s(8, 4, 1, kDibRgb, 2);
    s.SetColor(0, 200, 100, 50);
    s.SetColor(1, 250, 250, 250);
    s.bits = {0, 1, 2, 255};
    auto to8 = ConvertDibTo8(s.Header(), s.bits.data());
    auto to16 = ConvertDibTo16(s.Header(), s.bits.data());
    auto to24 = ConvertDibTo24(s.Header(), s.bits.data());
    ASSERT_TRUE(to8 && to16 && to24);
    // Program colours start at index 10, so a pixel inside the table can never share the index 0
    // given to those beyond it.
    EXPECT_GE(to8[0], 10);
    EXPECT_EQ(to8[2], 0);
    EXPECT_EQ(to8[3], 0);
    EXPECT_EQ(Get16(to16.get(), 4), 0);
    EXPECT_EQ(Get16(to16.get(), 6), 0);
    // Bytes 6 to 11 are pixels 2 and 3, three bytes each.
    for (int i = 6; i < 12; ++i)
        EXPECT_EQ(to24[i], 0);
    EXPECT_EQ(to24[2], 200);

    CSource s4(4, 3, 1, kDibRgb, 1);
    s4.SetColor(0, 255, 255, 255);
    s4.bits[0] = 0x0F;  // pixel 0 in the table, pixel 1 beyond
    auto four = ConvertDibTo24(s4.Header(), s4.bits.data());
    EXPECT_EQ(four[0], 255);
    EXPECT_EQ(four[3], 0);
}

TEST(DibConvertTest, ThreadsShareTheColorCache)
{
    const int width = 256, height = 64;
    CSource s(24, width, height);
    // The multiplication scatters the byte values, so the threads look up many different colours
    // rather than a short repeating run.
    for (size_t i = 0; i < s.bits.size(); ++i)
        s.bits[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    std::vector<std::unique_ptr<uint8_t[]>> results(6);
    std::vector<std::thread> threads;
    // Each thread writes its own element. The vector has its full size before the first thread
    // starts, so the captured references stay valid.
    for (auto& r : results)
        threads.emplace_back([&s, &r] { r = ConvertDibTo8(s.Header(), s.bits.data()); });
    for (auto& t : threads)
        t.join();
    // A further run, after the threads have filled the cache, gives the reference result.
    auto single = ConvertDibTo8(s.Header(), s.bits.data());
    for (auto& r : results)
        EXPECT_EQ(std::memcmp(r.get(), single.get(), DibRowLength(8, width) * height), 0);
    // Every index is the nearest program colour of its pixel's 5-6-5 representative.
    for (int x = 0; x < width; ++x) {
        // The low 3, 2 and 3 bits are cleared before the search: a red of 0x57 counts as 0x50.
        // Pixels that agree in the remaining bits therefore get the same index, whichever thread
        // meets them first.
        const uint8_t* p = s.bits.data() + 3 * x;
        EXPECT_EQ(single[x], FindNearestColor(p[2] & 0xF8, p[1] & 0xFC, p[0] & 0xF8));
    }
}

} // namespace
