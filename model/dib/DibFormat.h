#pragma once

#include <cstdint>
#include <cstring>

// The in-memory layout of a device-independent bitmap: a 40-byte info header, followed by its
// colour table (or, for bit fields, the three colour masks), and the pixel bits in rows stored
// bottom-up, each padded to a multiple of 4 bytes.

struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // positive: bottom-up rows
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the info header is 40 bytes");

struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4, "a colour table entry is 4 bytes");

// A rectangle in top-down pixel coordinates; right and bottom are exclusive.
struct CDibRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

// The 5-6-5 value of a colour (red in the low byte, the high byte ignored), each channel rounded
// to the nearest step that does not pass the top: fills and strokes of one colour agree.
constexpr uint16_t Rgb565FromColor(uint32_t rgb)
{
    const uint32_t red = rgb & 0xFF, green = (rgb >> 8) & 0xFF, blue = (rgb >> 16) & 0xFF;
    const uint32_t r = (red + 4 > 255 ? 255 : red + 4) >> 3;
    const uint32_t g = (green + 2 > 255 ? 255 : green + 2) >> 2;
    const uint32_t b = (blue + 4 > 255 ? 255 : blue + 4) >> 3;
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

// The colour a 5-6-5 value stands for (red in the low byte): each channel shifted up, as the
// converters and the screen show it, so that it rounds back to the same value.
constexpr uint32_t ColorFromRgb565(uint16_t value)
{
    return ((value >> 11) & 0x1Fu) << 3 | (((value >> 5) & 0x3Fu) << 2) << 8 | ((value & 0x1Fu) << 3) << 16;
}

// The info block every bitmap of the program carries: the header and room for 256 colours.
struct CDibInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};
static_assert(sizeof(CDibInfo) == 1064, "the info block is 40 + 256 * 4 bytes");

constexpr uint32_t kDibRgb = 0;
constexpr uint32_t kDibRle8 = 1;
constexpr uint32_t kDibRle4 = 2;
constexpr uint32_t kDibBitFields = 3;

constexpr uint32_t kMask565Red = 0xF800;
constexpr uint32_t kMask565Green = 0x07E0;
constexpr uint32_t kMask565Blue = 0x001F;
constexpr uint32_t kMask555Red = 0x7C00;
constexpr uint32_t kMask555Green = 0x03E0;
constexpr uint32_t kMask555Blue = 0x001F;

// Bytes of one row: bit count x width rounded up to a multiple of 32 bits. 64-bit so that
// hostile sizes cannot overflow.
constexpr uint64_t DibRowLength(uint64_t bitCount, uint64_t width)
{
    return ((bitCount * width + 31) / 32) * 4;
}

// Number of colour-table entries (or mask words) that follow the header: 3 for bit fields;
// for 8 bits or fewer the colours-used field, or 2^bit count when it is 0; otherwise 0.
// The result is not capped; callers copying into a CDibInfo cap it at 256.
constexpr uint64_t DibColorCount(const BITMAPINFOHEADER& h)
{
    if (h.biCompression == kDibBitFields)
        return 3;
    if (h.biBitCount <= 8)
        return h.biClrUsed != 0 ? h.biClrUsed : (uint64_t{1} << h.biBitCount);
    return 0;
}

// Image size: the header's field for run-length compressed pictures, otherwise row length x
// height (a negative, top-down height counts by its magnitude).
constexpr uint64_t DibImageSize(const BITMAPINFOHEADER& h)
{
    if (h.biCompression == kDibRle8 || h.biCompression == kDibRle4)
        return h.biSizeImage;
    int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight};
    int64_t width = h.biWidth < 0 ? 0 : h.biWidth;
    return DibRowLength(h.biBitCount, static_cast<uint64_t>(width)) * static_cast<uint64_t>(height);
}

// The colour table right after a header.
inline const RGBQUAD* DibColors(const BITMAPINFOHEADER* h)
{
    return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(h) + sizeof(BITMAPINFOHEADER));
}

// Mask word i (0 red, 1 green, 2 blue) of a bit-field header, read from after the header.
inline uint32_t DibMask(const BITMAPINFOHEADER* h, int i)
{
    uint32_t mask;
    std::memcpy(&mask, reinterpret_cast<const uint8_t*>(h) + sizeof(BITMAPINFOHEADER) + 4 * i, 4);
    return mask;
}

// True for a 16-bit bit-field header with the 5-6-5 masks: its pixels are 5-6-5 keys as they
// stand. Every other 16-bit picture is read as 5-5-5.
inline bool DibIs565(const BITMAPINFOHEADER* h)
{
    return h->biBitCount == 16 && h->biCompression == kDibBitFields && DibMask(h, 0) == kMask565Red
        && DibMask(h, 1) == kMask565Green && DibMask(h, 2) == kMask565Blue;
}
