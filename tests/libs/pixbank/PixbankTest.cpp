/*
 * Checks the image reader against pictures whose correct result is known. The PixbankFixtures
 * tests decode the shared fixtures from memory and from disk, and compare size, header and bits
 * with the source picture or with a separate conversion. The other suites break single fields of
 * good files, or build small pictures for one rule of a format. Read and Bits are the usual path:
 * bytes to an owned image, then a copy of its rows. Tests that expect failures also require that
 * nothing is printed to stderr.
 */
#include "PixFixtures.h"

#include "libs/pixbank/PixDecoders.h"
#include "libs/pixbank/Pixbank.h"
#include "model/dib/DibConvert.h"
#include "model/dib/ProgramColors.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using CImage = TxImagePtr;

// The returned pointer owns the image and is empty when the bytes are refused, so tests check it
// as a condition.
CImage Read(const std::vector<uint8_t>& bytes, int depth, const CPixLimits& limits = {})
{
    return CImage(TxReadImageMemory(bytes, depth, limits));
}

// Copies all rows with their padding, so the result may outlive the image. The image must not be
// null, as the header is read without a check.
std::vector<uint8_t> Bits(const TxImage* image)
{
    const uint8_t* bits = nullptr;
    const BITMAPINFOHEADER* h = TxGetImageData(image, bits);
    return std::vector<uint8_t>(bits, bits + h->biSizeImage);
}

// The header the library promises at each depth.
void ExpectHeader(const TxImage* image, int depth, int width, int height, const std::string& name)
{
    SCOPED_TRACE(name + " at " + std::to_string(depth));
    const uint8_t* bits = nullptr;
    const BITMAPINFOHEADER* h = TxGetImageData(image, bits);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biPlanes, 1);
    EXPECT_EQ(h->biBitCount, depth);
    EXPECT_EQ(h->biWidth, width);
    EXPECT_EQ(h->biHeight, height);
    // The size counts padded rows: 13 by 7 at 24 bits is 40 * 7 = 280.
    EXPECT_EQ(h->biSizeImage, DibRowLength(depth, width) * height);
    const RGBQUAD* colors = DibColors(h);
    switch (depth) {
    case 24:
        EXPECT_EQ(h->biCompression, kDibRgb);
        EXPECT_EQ(h->biClrUsed, 0u);
        break;
    case 16:
        EXPECT_EQ(h->biCompression, kDibBitFields);
        EXPECT_TRUE(DibIs565(h));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Pixels are little-endian, so the value is put together from two bytes; even a
                // black source pixel must not come out as 0.
                const uint8_t* p = bits + y * DibRowLength(16, width) + 2 * x;
                EXPECT_NE(p[0] | p[1] << 8, 0) << "no pixel of a file is the transparent key";
            }
        break;
    case 8:
        EXPECT_EQ(h->biCompression, kDibRgb);
        EXPECT_EQ(h->biClrUsed, 256u);
        for (int i = 0; i < 256; ++i) {
            // The program's 236 colours fill entries 10 to 245, and the ten entries at each end
            // must be black. Pixels may use only the middle range, which the loop below checks.
            bool program = i >= 10 && i <= 245;
            uint8_t r = program ? AppPaletteColors[i - 10].red : 0;
            uint8_t g = program ? AppPaletteColors[i - 10].green : 0;
            uint8_t b = program ? AppPaletteColors[i - 10].blue : 0;
            EXPECT_EQ(colors[i].rgbRed, r);
            EXPECT_EQ(colors[i].rgbGreen, g);
            EXPECT_EQ(colors[i].rgbBlue, b);
            EXPECT_EQ(colors[i].rgbReserved, 0);
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t v = bits[y * DibRowLength(8, width) + x];
                EXPECT_TRUE(v >= 10 && v <= 245);
            }
        break;
    }
}

// The fixtures are made once for the whole suite, not for each test. The tests share them, so they
// must not change them.
class PixbankFixtures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_fixtures = new std::vector<CFixture>(AllFixtures()); }
    static void TearDownTestSuite()
    {
        delete s_fixtures;
        s_fixtures = nullptr;
        RemoveTempFiles();
    }
    static std::vector<CFixture>* s_fixtures;
};
std::vector<CFixture>* PixbankFixtures::s_fixtures = nullptr;

TEST_F(PixbankFixtures, EveryVariantDecodesAtEveryDepth)
{
    for (const CFixture& f : *s_fixtures) {
        SCOPED_TRACE(f.name);
        CImage image24 = Read(f.bytes, 24);
        ASSERT_TRUE(image24);
        ExpectHeader(image24.get(), 24, f.picture.width, f.picture.height, f.name);
        // The source depth describes the file, not the requested depth: a 4-bit BMP read at 24
        // bits still reports 4.
        EXPECT_EQ(TxGetImageSourceDepth(image24.get()), f.sourceDepth);
        if (f.exact) {
            EXPECT_EQ(Bits(image24.get()), f.picture.ExpectedBits());
        }

        // 16 and 8 bits come from the 24-bit picture through the converters.
        const uint8_t* bits24 = nullptr;
        const BITMAPINFOHEADER* h24 = TxGetImageData(image24.get(), bits24);
        // The expected bits are made from the decoded 24-bit image, not from the source picture,
        // so this check holds for lossy JPEG too. It shows that reading at a lower depth equals
        // reading at 24 bits and converting.
        auto want16 = ConvertDibTo16(h24, bits24);
        auto want8 = ConvertDibTo8(h24, bits24);
        CImage image16 = Read(f.bytes, 16);
        CImage image8 = Read(f.bytes, 8);
        ASSERT_TRUE(image16 && image8);
        ExpectHeader(image16.get(), 16, f.picture.width, f.picture.height, f.name);
        ExpectHeader(image8.get(), 8, f.picture.width, f.picture.height, f.name);
        // The converters' results are compared as raw memory, so the length is worked out from the
        // row length and height.
        EXPECT_EQ(std::memcmp(Bits(image16.get()).data(), want16.get(), DibRowLength(16, f.picture.width) * f.picture.height), 0);
        EXPECT_EQ(std::memcmp(Bits(image8.get()).data(), want8.get(), DibRowLength(8, f.picture.width) * f.picture.height), 0);
    }
}

TEST_F(PixbankFixtures, OnePictureGivesTheSameBitsInEveryFormat)
{
    // 16 colours with components that are multiples of 8 fit each of these formats without loss,
    // so the results must match to the byte, padding included.
    const CRefPicture p = MakeRefPicture(13, 7, 16);
    const std::vector<uint8_t> want = p.ExpectedBits();
    for (const auto& bytes : {MakeBmp(p, {24}), MakePcx(p, 3, 8), MakePcx(p, 1, 4), MakeGif(p), MakeTiff(p, ETiffKind::Rgb),
                              MakePng(p, EPngKind::Rgb)}) {
        CImage image = Read(bytes, 24);
        ASSERT_TRUE(image);
        EXPECT_EQ(Bits(image.get()), want);
    }
    CImage jpeg = Read(MakeJpeg(p, EJpegKind::Baseline444, 100), 24);
    ASSERT_TRUE(jpeg);
    std::vector<uint8_t> got = Bits(jpeg.get());
    // JPEG can't be exact even at quality 100, so only the largest difference of any byte is
    // limited.
    int worst = 0;
    for (size_t i = 0; i < want.size(); ++i)
        worst = std::max(worst, std::abs(int{got[i]} - int{want[i]}));
    EXPECT_LE(worst, 6);
}

TEST_F(PixbankFixtures, FirstRowInMemoryIsTheBottomRow)
{
    // A picture whose top row is red and the rest blue.
    CRefPicture p;
    p.width = 3, p.height = 2;
    p.palette = {{248, 0, 0}, {0, 0, 248}};
    // Indexes run top-down, so the first three pixels are the red top row.
    p.index = {0, 0, 0, 1, 1, 1};
    for (const auto& bytes : {MakeBmp(p, {24}), MakeBmp(p, {24, 40, 0, true}), MakeBmp(p, {8, 40, 1}), MakePcx(p, 1, 8),
                              MakeGif(p), MakeTiff(p, ETiffKind::Rgb), MakePng(p, EPngKind::Rgb),
                              MakeJpeg(p, EJpegKind::Baseline444)}) {
        CImage image = Read(bytes, 24);
        ASSERT_TRUE(image);
        std::vector<uint8_t> bits = Bits(image.get());
        // Three pixels take 9 bytes, padded to 12, so the top row starts at byte 12. Bytes are
        // blue, green, red: byte 0 is the bottom row's blue, byte 14 the top row's red. Wide
        // limits leave room for the JPEG.
        EXPECT_GT(bits[0], 200);   // bottom row: blue
        EXPECT_LT(bits[2], 60);
        EXPECT_GT(bits[12 + 2], 200);  // top row: red
        EXPECT_LT(bits[12], 60);
    }
}

TEST_F(PixbankFixtures, SizeAgreesWithTheImageForEveryFixture)
{
    for (const CFixture& f : *s_fixtures) {
        SCOPED_TRACE(f.name);
        std::string path = WriteTempFile(f.name, f.bytes);
        int width = 0, height = 0;
        // The size call and the full decode are compared with each other, both working from the
        // same file on disk.
        ASSERT_TRUE(TxGetImageSize(path, width, height));
        CImage image(TxReadImage(path, 24));
        ASSERT_TRUE(image);
        const uint8_t* bits = nullptr;
        const BITMAPINFOHEADER* h = TxGetImageData(image.get(), bits);
        EXPECT_EQ(width, h->biWidth);
        EXPECT_EQ(height, h->biHeight);
        std::filesystem::remove(path);
    }
}

TEST_F(PixbankFixtures, BadDepthsAndNullHandles)
{
    // Depths 8, 16 and 24 are the ones the other tests read; 32 is refused as a target even though
    // it occurs as a source depth.
    for (int depth : {0, 1, 4, 15, 32, -8}) {
        EXPECT_FALSE(Read((*s_fixtures)[0].bytes, depth)) << depth;
    }
    TxDeleteImage(nullptr);
    // A non-null start value proves that the call clears the pointer; it is never dereferenced.
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(1);
    EXPECT_EQ(TxGetImageData(nullptr, bits), nullptr);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(TxGetImageSourceDepth(nullptr), 0);
}

TEST_F(PixbankFixtures, EveryPrefixFailsQuietly)
{
    // Decoding libraries may print their own warnings, so stderr is captured over the whole loop
    // and must stay empty.
    testing::internal::CaptureStderr();
    for (const CFixture& f : *s_fixtures) {
        bool jpeg = f.name.rfind("jpeg", 0) == 0;
        // n starts at 0 and stays below the full size, so the empty input is covered and the
        // complete file is not. Files above 600 bytes are cut at every seventh length to keep the
        // number of decodes down.
        for (size_t n = 0; n < f.bytes.size(); n += (f.bytes.size() > 600 ? 7 : 1)) {
            std::vector<uint8_t> prefix(f.bytes.begin(), f.bytes.begin() + n);
            CImage image = Read(prefix, 24);
            // A JPEG whose data ends early keeps what the decoder filled in; every other format
            // gives nothing.
            if (!jpeg) {
                // Only a prefix that still holds every pixel of the first picture (a GIF's later
                // frames, an RLE stream's end marker cut off) gives an image, and then the whole one.
                if (image) {
                    EXPECT_EQ(Bits(image.get()), Bits(Read(f.bytes, 24).get())) << f.name << " prefix " << n;
                    EXPECT_GT(n, f.bytes.size() / 2) << f.name << " prefix " << n;
                }
            } else if (image) {
                ExpectHeader(image.get(), 24, f.picture.width, f.picture.height, f.name);
            }
            int w = 0, h = 0;
            // The size may be known from a prefix that is too short for an image, but if it is
            // given it must be right.
            if (TxGetImageSizeMemory(prefix, w, h)) {
                EXPECT_EQ(w, f.picture.width) << f.name;
                EXPECT_EQ(h, f.picture.height) << f.name;
            }
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(PixbankFixtures, ThreadsReadingAtOnceGiveTheSameResults)
{
    // Every format's files, read from disk by several threads at once at 8 and 24 bits (8 bits
    // shares the colour cache), against one thread's results.
    std::vector<std::string> paths;
    // Index 0 holds the 8-bit results and index 1 the 24-bit ones, in the order of paths. Both are
    // complete before the first thread starts and are only read after that.
    std::vector<std::vector<uint8_t>> single[2];
    for (const CFixture& f : *s_fixtures) {
        paths.push_back(WriteTempFile(f.name, f.bytes));
        for (int d = 0; d < 2; ++d)
            single[d].push_back(Bits(CImage(TxReadImage(paths.back(), d == 0 ? 8 : 24)).get()));
    }
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed, and the counts are read only
    // after the joins.
    std::vector<int> mismatches(6, 0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (size_t i = t % 3; i < paths.size(); ++i) {
                    // Mixes depths between threads: in round 0, thread 0 reads file 1 at 24 bits
                    // while thread 1 reads it at 8. Each new round swaps the depth for every file.
                    const int d = (t + round + static_cast<int>(i)) % 2;
                    CImage image(TxReadImage(paths[i], d == 0 ? 8 : 24));
                    if (!image || Bits(image.get()) != single[d][i])
                        ++mismatches[t];
                }
        });
    for (auto& t : threads)
        t.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
    for (const std::string& path : paths)
        std::filesystem::remove(path);
}

// Bytes with one little-endian field changed.
std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t at, uint32_t value, int size = 4)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

TEST(PixbankBadInput, RefusedAtOnce)
{
    const CRefPicture p = MakeRefPicture(13, 7, 16);
    const auto bmp24 = MakeBmp(p, {24});
    const auto bmp8 = MakeBmp(p, {8});
    const auto rle8 = MakeBmp(p, {8, 40, 1});
    const auto pcx = MakePcx(p, 1, 8);
    const auto gif = MakeGif(p);
    auto badMagic = bmp24;
    badMagic[0] = 'X';
    auto rlePastRow = rle8;
    // The last stored row takes 14 bytes for its seven runs, then come 2 for end of line and 2 for
    // end of picture. 20 bytes from the end is therefore the first zero of the previous row's
    // end-of-line mark; as 200 it starts a run of 200 pixels in a row that already has its 13.
    rlePastRow[rlePastRow.size() - 20] = 200;  // an encoded run longer than the row
    auto rleDeltaOut = rle8;
    {
        // The offset is 14 + 40 + 64 = 118. The four bytes written there are a delta of 0 columns
        // and 100 rows, in a picture of 7 rows.
        size_t at = rle8[10] | rle8[11] << 8;
        rleDeltaOut[at] = 0, rleDeltaOut[at + 1] = 2, rleDeltaOut[at + 2] = 0, rleDeltaOut[at + 3] = 100;
    }
    // Keeps the 13 bytes of signature and screen descriptor and the 16-colour map of 48 bytes,
    // then ends the file with the trailer byte.
    std::vector<uint8_t> gifNoImage(gif.begin(), gif.begin() + 13 + 48);
    gifNoImage.push_back(0x3B);
    // Each case differs from a good file in one respect. In the BMP files, 10 is the offset of the
    // pixels, 14 the header size, 18 and 22 width and height, 28 the bit count, 30 the compression
    // and 46 the colour count. In PCX, 4 and 8 are the left and right edges, so 10 and 5 make an
    // empty window.
    struct CCase {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"wrong magic", badMagic},
        {"bmp zero width", With(bmp24, 18, 0)},
        {"bmp zero height", With(bmp24, 22, 0)},
        {"bmp huge", With(With(bmp24, 18, 100000), 22, 100000)},
        {"bmp too many pixels", With(With(bmp24, 18, 16384), 22, 16384)},
        {"bmp most negative height", With(bmp24, 22, 0x80000000u)},
        {"bmp bits offset past end", With(bmp24, 10, static_cast<uint32_t>(bmp24.size()))},
        {"bmp bits offset huge", With(bmp24, 10, 0xFFFFFFF0u)},
        {"bmp colours used beyond 256", With(bmp8, 46, 257)},
        {"bmp bad header size", With(bmp24, 14, 64)},
        {"bmp bad bit count", With(bmp24, 28, 12, 2)},
        {"bmp rle on 24 bits", With(bmp24, 30, 1)},
        {"bmp top-down rle", With(rle8, 22, static_cast<uint32_t>(-7))},
        {"bmp rle past the row", rlePastRow},
        {"bmp rle delta past the image", rleDeltaOut},
        {"bmp bit fields not contiguous", With(MakeBmp(p, {16, 40, 3, false, {0xF800, 0x07E0, 0x001F}}), 54, 0xF00F)},
        {"pcx zero-size window", With(With(pcx, 4, 10, 2), 8, 5, 2)},
        {"pcx huge", With(With(pcx, 8, 60000, 2), 10, 60000, 2)},
        {"pcx no palette marker", With(pcx, pcx.size() - 769, 0x0B, 1)},
        {"pcx two planes", With(pcx, 65, 2, 1)},
        {"pcx short lines", With(pcx, 66, 2, 2)},
        {"pcx encoding 0", With(pcx, 2, 0, 1)},
        {"gif zero screen", With(gif, 6, 0, 2)},
        {"gif huge screen", With(With(gif, 6, 50000, 2), 8, 50000, 2)},
        {"gif no image", gifNoImage},
    };
    testing::internal::CaptureStderr();
    for (const CCase& c : cases) {
        // Both depths are tried, as the 8-bit result takes a further conversion step.
        EXPECT_FALSE(Read(c.bytes, 24)) << c.name;
        EXPECT_FALSE(Read(c.bytes, 8)) << c.name;
    }
    int w = 0, h = 0;
    // The size alone must be refused as well, so a caller never gets dimensions it could not load.
    EXPECT_FALSE(TxGetImageSizeMemory(With(With(bmp24, 18, 100000), 22, 100000), w, h));
    EXPECT_FALSE(TxGetImageSizeMemory(badMagic, w, h));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(PixbankBadInput, PaletteIndexesBeyondTheTableAreBlack)
{
    // An 8-bit BMP with two colours whose pixels use index 5.
    CRefPicture p;
    p.width = 4, p.height = 1;
    p.palette = {{248, 248, 248}, {8, 16, 24}};
    p.index = {0, 1, 0, 1};
    auto bmp = MakeBmp(p, {8});
    // One byte is enough for the offset here: 14 + 40 + 2 * 4 = 62. The next line changes the
    // second pixel.
    size_t offset = bmp[10];
    bmp[offset + 1] = 5;
    CImage image = Read(bmp, 24);
    ASSERT_TRUE(image);
    auto bits = Bits(image.get());
    EXPECT_EQ(bits[0], 248);
    // Bytes 3 to 5 are the second pixel; the first one, checked above, must keep its palette
    // colour.
    EXPECT_EQ(bits[3] | bits[4] | bits[5], 0);

}

TEST(PixbankBadInput, FifoAndFolderFailWithoutBlocking)
{
    auto dir = std::filesystem::temp_directory_path() / ("vireon-pix-fifo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string fifo = (dir / "pipe.bmp").string();
    // The pipe has no writer, so a plain blocking open for reading would hang the test instead of
    // failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int w = 0, h = 0;
    EXPECT_FALSE(TxReadImage(fifo, 24));
    EXPECT_FALSE(TxGetImageSize(fifo, w, h));
    EXPECT_FALSE(TxReadImage(dir.string(), 24));
    EXPECT_FALSE(TxGetImageSize(dir.string(), w, h));
    EXPECT_FALSE(TxReadImage((dir / "missing.bmp").string(), 24));
    // A device that never ends: reading until end of file would not return.
    EXPECT_FALSE(TxReadImage("/dev/zero", 24));
    std::filesystem::remove_all(dir);
}

TEST(PixbankFormats, GifPlacesTheFirstImageOnTheScreen)
{
    // 12 colours in a 16-entry map: entry 15 is the background.
    CRefPicture p = MakeRefPicture(5, 3, 12);
    p.index[0] = 7;  // the transparent index at the top-left
    CGifOptions o;
    // The margins make the screen 5 + 2 * 2 = 9 wide and 3 + 2 * 1 = 5 high. Entry 15 lies beyond
    // the 12 colours, so MakeGif gives it the background colour.
    o.left = 2, o.top = 1, o.transparentIndex = 7, o.background = 15;
    CImage image = Read(MakeGif(p, o), 24);
    ASSERT_TRUE(image);
    const uint8_t* bits = nullptr;
    const BITMAPINFOHEADER* h = TxGetImageData(image.get(), bits);
    ASSERT_EQ(h->biWidth, 9);
    ASSERT_EQ(h->biHeight, 5);
    const size_t row = DibRowLength(24, 9);
    // Turns top-down screen coordinates into bottom-up memory: yTop = 4 is the first row, and each
    // row takes 28 bytes.
    auto pixel = [&](int x, int yTop) { return bits + (4 - yTop) * row + 3 * x; };
    // Green 100 is no multiple of 8, so no colour of the picture can be mistaken for the
    // background.
    auto isBackground = [](const uint8_t* px) { return px[2] == 200 && px[1] == 100 && px[0] == 50; };
    EXPECT_TRUE(isBackground(pixel(0, 0)));
    EXPECT_TRUE(isBackground(pixel(8, 4)));
    EXPECT_TRUE(isBackground(pixel(2, 1)));  // the transparent pixel
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Skips the pixel set above and any other the pattern gives index 7, such as x = 3, y
            // = 1, since they show the background.
            if (p.index[y * 5 + x] == 7)
                continue;
            const auto& c = p.At(x, y);
            const uint8_t* px = pixel(x + 2, y + 1);
            EXPECT_EQ(px[2], c[0]);
            EXPECT_EQ(px[1], c[1]);
            EXPECT_EQ(px[0], c[2]);
        }
}

TEST(PixbankFormats, GreyAndCmykJpegColours)
{
    CRefPicture p;
    p.width = 8, p.height = 8;
    // A single grey filling one 8 by 8 block leaves almost no compression error, so a value
    // inverted or scaled wrongly falls outside the tolerance of 3.
    p.palette = {{120, 120, 120}};
    p.index.assign(64, 0);
    for (EJpegKind kind : {EJpegKind::Grey, EJpegKind::Cmyk}) {
        CImage image = Read(MakeJpeg(p, kind), 24);
        ASSERT_TRUE(image);
        auto bits = Bits(image.get());
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(bits[i], 120, 3);
    }
}

TEST(PixbankFormats, JpegThatEndsEarlyKeepsTheFilledImage)
{
    CRefPicture p = MakeRefPicture(64, 64, 16);
    auto jpeg = MakeJpeg(p, EJpegKind::Baseline444, 90);
    // Cuts off the last third, so the headers are kept and the image data stops midway. Only the
    // header is checked below, because the missing part's contents are not fixed.
    jpeg.resize(jpeg.size() * 2 / 3);
    testing::internal::CaptureStderr();
    CImage image = Read(jpeg, 24);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(image);
    ExpectHeader(image.get(), 24, 64, 64, "truncated jpeg");
}

TEST(PixbankFormats, PixelCapIsAParameter)
{
    const auto bmp = MakeBmp(MakeRefPicture(40, 30, 16), {24});
    // 40 * 30 is 1200 pixels, so a limit of exactly 1200 passes and 1199 fails. The last case sets
    // only the first limit, to one less than the width.
    EXPECT_TRUE(Read(bmp, 24, {16384, 1200}));
    EXPECT_FALSE(Read(bmp, 24, {16384, 1199}));
    EXPECT_FALSE(Read(bmp, 24, {39}));
}

// Writes each fixture as a fuzz seed when VIREON_WRITE_PIX_SEEDS names the corpus folder.
TEST_F(PixbankFixtures, WriteSeedsOnRequest)
{
    // A normal run leaves the variable unset and skips this test, so nothing is written outside
    // the temporary folder.
    const char* corpus = std::getenv("VIREON_WRITE_PIX_SEEDS");
    if (corpus == nullptr)
        GTEST_SKIP() << "set VIREON_WRITE_PIX_SEEDS to the fuzz corpus folder to write seeds";
    for (const CFixture& f : *s_fixtures) {
        // The name up to the first underscore picks the folder: bmp_core_8 goes to pix_bmp.
        std::string format = f.name.substr(0, f.name.find('_'));
        auto dir = std::filesystem::path(corpus) / ("pix_" + format);
        std::filesystem::create_directories(dir);
        std::ofstream out(dir / f.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    }
}

} // namespace
