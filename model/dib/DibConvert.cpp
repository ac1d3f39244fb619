/*
 * Converts the rows of an uncompressed or bit-field bitmap to 8, 16 or 24 bits per pixel. The
 * three public functions share Convert, which rejects unsuitable headers, copies the bits whole
 * when the format already matches, and otherwise turns each pixel into a target value that Store
 * writes. Sources of 4 and 8 bits go through a table built once per picture, while 16- and 24-bit
 * pixels are computed one by one. In 16-bit results key 0 means transparent, so colours that must
 * stay visible pass through Opaque.
 */
#include "model/dib/DibConvert.h"

#include "model/dib/ProgramColors.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

enum class ETarget { To8, To16, To24 };

bool IsConvertible(const BITMAPINFOHEADER* h)
{
    // A negative height, meaning top-down rows, is refused along with empty sizes, so the later
    // row arithmetic works on positive numbers.
    if (h == nullptr || h->biWidth <= 0 || h->biHeight <= 0)
        return false;
    switch (h->biBitCount) {
    case 4:
    case 8:
    case 24:
        return h->biCompression == kDibRgb;
    case 16:
        return h->biCompression == kDibRgb || h->biCompression == kDibBitFields;
    default:
        return false;
    }
}

// Colours of a 4- or 8-bit source that the converters take from its table.
int PaletteCount(const BITMAPINFOHEADER* h)
{
    uint32_t full = h->biBitCount == 4 ? 16 : 256;
    // A colours-used field of 0 or above the depth's maximum means a full table: 300 in an 8-bit
    // header gives 256.
    return static_cast<int>(h->biClrUsed == 0 || h->biClrUsed > full ? full : h->biClrUsed);
}

// 5-6-5 key of a 16-bit pixel: as it stands for 5-6-5 bit fields, else expanded from 5-5-5.
inline uint16_t KeyOf16(uint16_t pixel, bool is565)
{
    if (is565)
        return pixel;
    // Red and green move up one bit and blue stays; the top bit is dropped and green's new lowest
    // bit is 0. White 0x7FFF becomes 0xFFDF.
    return static_cast<uint16_t>(((pixel & 0x7C00) << 1) | ((pixel & 0x03E0) << 1) | (pixel & 0x001F));
}

// 32 is the lowest green step, the nearest thing to black that is not the transparent key 0.
inline uint16_t Opaque(uint16_t key) { return key == 0 ? 32 : key; }

// Read byte by byte, low byte first, so the source needs no 2-byte alignment.
inline uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline void Store(uint8_t* row, int x, ETarget target, uint32_t value)
{
    switch (target) {
    case ETarget::To8:
        row[x] = static_cast<uint8_t>(value);
        break;
    case ETarget::To16:
        row[2 * x] = static_cast<uint8_t>(value);
        row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
        break;
    case ETarget::To24:
        row[3 * x] = static_cast<uint8_t>(value);
        row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
        break;
    }
}

// The target value of a colour: an 8-bit index, a 5-6-5 key (opaque) or packed blue, green, red.
inline uint32_t ValueOfColor(ETarget target, uint8_t red, uint8_t green, uint8_t blue)
{
    switch (target) {
    case ETarget::To8:
        return PaletteIndexOfColor(red, green, blue);
    case ETarget::To16:
        return Opaque(Key565(red, green, blue));
    case ETarget::To24:
        break;
    }
    return uint32_t{blue} | uint32_t{green} << 8 | uint32_t{red} << 16;
}

inline uint32_t ValueOfKey(ETarget target, uint16_t key)
{
    switch (target) {
    case ETarget::To8:
        return PaletteIndexOfKey(key);
    case ETarget::To16:
        return Opaque(key);
    case ETarget::To24:
        break;
    }
    // Channels are shifted up with their low bits left 0, so key 0xFFFF gives red 248, green 252
    // and blue 248, not 255.
    uint32_t red = (key >> 11) << 3, green = ((key >> 5) & 0x3F) << 2, blue = (key & 0x1F) << 3;
    return blue | green << 8 | red << 16;
}

// The target value of each of the 256 possible pixel values of a 4- or 8-bit source. Values at
// or beyond the colour count stand for a black table entry: index 0 in 8 bits, the transparent
// 0 in 16 bits, black in 24 bits.
std::array<uint32_t, 256> MapTable(const BITMAPINFOHEADER* h, ETarget target)
{
    std::array<uint32_t, 256> map{};
    const RGBQUAD* colors = DibColors(h);
    int count = PaletteCount(h);
    for (int i = 0; i < count; ++i) {
        const RGBQUAD& c = colors[i];
        if (target == ETarget::To16) {
            // For 16 bits, near-black table entries become transparent: grey 16 gives 768 and maps
            // to 0, grey 17 gives 867 and stays opaque. Black in 16- or 24-bit sources does not
            // take this path.
            int power = c.rgbRed * c.rgbRed + c.rgbGreen * c.rgbGreen + c.rgbBlue * c.rgbBlue;
            map[i] = power < 800 ? 0 : Opaque(Key565(c.rgbRed, c.rgbGreen, c.rgbBlue));
        } else {
            map[i] = ValueOfColor(target, c.rgbRed, c.rgbGreen, c.rgbBlue);
        }
    }
    return map;
}

std::unique_ptr<uint8_t[]> Convert(const BITMAPINFOHEADER* h, const uint8_t* bits, ETarget target)
{
    if (!IsConvertible(h) || bits == nullptr)
        return nullptr;
    const int width = h->biWidth;
    const int height = h->biHeight;
    const int targetBits = target == ETarget::To8 ? 8 : target == ETarget::To16 ? 16 : 24;
    const size_t sourceRow = DibRowLength(h->biBitCount, width);
    const size_t targetRow = DibRowLength(targetBits, width);

    const bool is565 = DibIs565(h);
    // An 8-bit source is not copied even for an 8-bit target, because its indexes refer to its own
    // table and must be mapped to the program colours. A 5-5-5 source needs its keys expanded. In
    // a copied 5-6-5 picture, pixels of 0 stay transparent.
    if (h->biBitCount == targetBits && (targetBits == 24 || (targetBits == 16 && is565))) {
        // Every byte, padding included, is copied over.
        auto out = std::make_unique_for_overwrite<uint8_t[]>(targetRow * height);
        std::memcpy(out.get(), bits, targetRow * height);
        return out;
    }

    auto out = std::make_unique<uint8_t[]>(targetRow * height);  // zeroed row padding
    std::array<uint32_t, 256> map{};
    if (h->biBitCount <= 8)
        map = MapTable(h, target);

    // Rows keep their order, so the result is bottom-up like the source. Source and target strides
    // differ: 5 pixels take 4 bytes at 4 bits but 16 at 24 bits.
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = bits + y * sourceRow;
        uint8_t* row = out.get() + y * targetRow;
        switch (h->biBitCount) {
        case 4:
            for (int x = 0; x < width; ++x) {
                uint8_t b = in[x / 2];
                // The high half of a byte is the left pixel. With an odd width the last byte's low
                // half is not read.
                Store(row, x, target, map[(x & 1) ? (b & 0x0F) : (b >> 4)]);
            }
            break;
        case 8:
            for (int x = 0; x < width; ++x)
                Store(row, x, target, map[in[x]]);
            break;
        case 16:
            for (int x = 0; x < width; ++x)
                Store(row, x, target, ValueOfKey(target, KeyOf16(Load16(in + 2 * x), is565)));
            break;
        case 24:
            for (int x = 0; x < width; ++x)
                Store(row, x, target, ValueOfColor(target, in[3 * x + 2], in[3 * x + 1], in[3 * x]));
            break;
        }
    }
    return out;
}

} // namespace

std::unique_ptr<uint8_t[]> ConvertDibTo8(const BITMAPINFOHEADER* source, const uint8_t* bits)
{
    return Convert(source, bits, ETarget::To8);
}

std::unique_ptr<uint8_t[]> ConvertDibTo16(const BITMAPINFOHEADER* source, const uint8_t* bits)
{
    return Convert(source, bits, ETarget::To16);
}

std::unique_ptr<uint8_t[]> ConvertDibTo24(const BITMAPINFOHEADER* source, const uint8_t* bits)
{
    return Convert(source, bits, ETarget::To24);
}

void PutDibMasks565(CDibInfo& info)
{
    const uint32_t masks[3] = {kMask565Red, kMask565Green, kMask565Blue};
    // The three masks take the place of the first three colour entries, where DibMask looks for
    // them. The header is not touched; DibIs565 also needs its bit count to be 16 and its
    // compression to be bit fields.
    std::memcpy(info.colors, masks, sizeof masks);
}

void PutDibProgramColors(CDibInfo& info)
{
    for (int i = 0; i < kProgramColorCount; ++i) {
        const CProgramColor& c = AppPaletteColors[i];
        info.colors[kProgramColorFirstIndex + i] = RGBQUAD{c.blue, c.green, c.red, 0};
    }
}
