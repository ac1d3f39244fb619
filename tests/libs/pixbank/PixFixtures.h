#pragma once

// Test pictures and their files in every format and variant the image library reads, made by
// our own writers (BMP, PCX) and the libraries' own encoders (GIF, JPEG, TIFF, PNG).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A palette picture: indexes top-down, with at most 256 colours.
struct CRefPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> index;  // top-down
    std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue

    const std::array<uint8_t, 3>& At(int x, int yTop) const { return palette[index[yTop * width + x]]; }
    // Red, green, blue rows top-down.
    std::vector<uint8_t> Rgb() const;
    // The 24-bit bits the library should give: bottom-up, blue, green, red, rows padded to 4.
    std::vector<uint8_t> ExpectedBits() const;
};

// colors: 2, 16 or up to 256; every component a multiple of 8, so that 16-bit forms hold it.
CRefPicture MakeRefPicture(int width, int height, int colors);

struct CBmpOptions {
    int bitCount = 24;
    int headerSize = 40;
    uint32_t compression = 0;
    bool topDown = false;
    uint32_t masks[3] = {0, 0, 0};
    bool masksAfterHeader = true;  // a 40-byte header's bit fields
};
std::vector<uint8_t> MakeBmp(const CRefPicture& p, const CBmpOptions& o);

// planes x bits: 1x1, 1x4, 1x8, 4x1, 3x8.
std::vector<uint8_t> MakePcx(const CRefPicture& p, int planes, int bits);

struct CGifOptions {
    bool interlaced = false;
    bool localMap = false;
    int left = 0, top = 0;  // the image's place on a screen this much bigger
    int transparentIndex = -1;
    int background = 0;
};
std::vector<uint8_t> MakeGif(const CRefPicture& p, const CGifOptions& o = {});

enum class EJpegKind { Baseline444, Baseline420, Progressive, Grey, Cmyk };
std::vector<uint8_t> MakeJpeg(const CRefPicture& p, EJpegKind kind, int quality = 100);
std::vector<uint8_t> MakeJpegRgb(const std::vector<uint8_t>& rgb, int width, int height, int subsampling, int quality);

enum class ETiffKind { Rgb, RgbLzw, Palette, Grey, Rgba };
std::vector<uint8_t> MakeTiff(const CRefPicture& p, ETiffKind kind);

enum class EPngKind { Rgb, Rgba, Palette, Grey16 };
std::vector<uint8_t> MakePng(const CRefPicture& p, EPngKind kind);

// A named fixture of one format.
struct CFixture {
    std::string name;
    std::vector<uint8_t> bytes;
    CRefPicture picture;
    bool exact = true;  // decodes to exactly the picture's colours
    int sourceDepth = 0;
};
std::vector<CFixture> AllFixtures();

std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes);
// Removes every file WriteTempFile made.
void RemoveTempFiles();
