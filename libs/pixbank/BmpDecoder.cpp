// BMP files: core (12-byte) and 40, 52, 56, 108 and 124-byte info headers; 1, 4, 8, 16, 24 and
// 32 bits per pixel; uncompressed, RLE8, RLE4 and bit fields. Alpha is ignored.

#include "libs/pixbank/PixDecoders.h"

#include <bit>
#include <cstring>

namespace {

// Turns a BMP held in memory into a bottom-up picture, or reads just its size from a byte source.
// Both entry points go through ParseBmp, which checks the headers and fills a CBmpLayout with
// offsets, channel masks and palette details. DecodeBmp then loads the palette, allocates the
// picture and hands the layout to DecodeRle or DecodePlain. These two rely on what ParseBmp
// established, above all that the pixel offset lies inside the data, so they must not run on a
// layout it refused.
struct CChannel {
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;
};

// What ParseBmp learns from the headers. Offsets count from the start of the file, and height is
// positive even for a top-down file, whose direction is kept in topDown. colorCount stays 0 above
// 8 bits per pixel, so no palette is read then.
struct CBmpLayout {
    uint32_t bitsOffset = 0;
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = 0;
    CChannel channels[3];  // red, green, blue
    uint64_t colorCount = 0;
    uint64_t paletteOffset = 0;
    int paletteEntrySize = 4;
};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened before its shift, so a top byte of 0x80 or more does not shift into the
// sign bit of an int.
uint32_t U32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

// A mask must be one run of set bits (or empty, for a channel that is always 0).
bool MakeChannel(uint32_t mask, CChannel& c)
{
    c.mask = mask;
    // The width stays 0, which makes Scale answer 0 for this channel.
    if (mask == 0)
        return true;
    c.shift = std::countr_zero(mask);
    uint32_t run = mask >> c.shift;
    c.width = std::popcount(run);
    // Adding 1 to an unbroken run of ones clears them all: 0x1F & 0x20 is 0, while a run with a
    // gap such as 0x1B & 0x1C leaves 0x18 and is refused.
    return (run & (run + 1)) == 0;
}

inline uint8_t Scale(uint32_t pixel, const CChannel& c)
{
    if (c.width == 0)
        return 0;
    uint32_t v = (pixel & c.mask) >> c.shift;
    // Wide channels keep their top 8 bits; narrow ones move up with zeros below, so a 5-bit 31
    // becomes 248.
    return static_cast<uint8_t>(c.width >= 8 ? v >> (c.width - 8) : v << (8 - c.width));
}

// May leave the layout partly filled when it answers false, so callers use it only after success.
bool ParseBmp(const CByteSource& src, const CPixLimits& limits, CBmpLayout& out)
{
    // Room for the 14-byte file header and the largest info header accepted below.
    uint8_t head[14 + 124] = {};
    // 18 bytes reach just past the info header's size field, which decides how much more to read.
    if (!src.ReadAt(0, head, 18) || head[0] != 'B' || head[1] != 'M')
        return false;
    out.bitsOffset = U32(head + 10);
    const uint32_t headerSize = U32(head + 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108
        && headerSize != 124)
        return false;
    if (!src.ReadAt(14, head + 14, headerSize))
        return false;
    const uint8_t* h = head + 14;
    // 64 bits, so that negating the lowest 32-bit height cannot overflow.
    int64_t width, height;
    if (headerSize == 12) {
        width = U16(h + 4);
        height = U16(h + 6);  // unsigned in the core header: never top-down
        out.bitCount = U16(h + 10);
        out.compression = kDibRgb;
        out.paletteEntrySize = 3;
        if (out.bitCount != 1 && out.bitCount != 4 && out.bitCount != 8 && out.bitCount != 24)
            return false;
    } else {
        width = static_cast<int32_t>(U32(h + 4));
        height = static_cast<int32_t>(U32(h + 8));
        out.bitCount = U16(h + 14);
        out.compression = U32(h + 16);
    }
    // The palette follows the info header directly, unless masks stand between them (see below).
    out.paletteOffset = 14 + uint64_t{headerSize};

    switch (out.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    const uint32_t c = out.compression;
    // Ties each compression to the depths it is defined for, so the decoders need not check the
    // pair again.
    bool compressionFits = c == kDibRgb || (c == kDibRle8 && out.bitCount == 8) || (c == kDibRle4 && out.bitCount == 4)
        || (c == kDibBitFields && (out.bitCount == 16 || out.bitCount == 32));
    if (!compressionFits)
        return false;

    out.topDown = height < 0;
    if (out.topDown) {
        // DecodeRle only moves upward from the bottom row, so a top-down run-length file is
        // refused.
        if (c == kDibRle8 || c == kDibRle4)
            return false;
        height = -height;
    }
    if (!PixDimensionsFit(width, height, limits))
        return false;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);

    uint32_t masks[3] = {0, 0, 0};
    if (c == kDibBitFields) {
        // A 40-byte header has its three masks after it, which pushes the palette back by 12
        // bytes; longer headers hold them inside, at offset 40.
        if (headerSize == 40) {
            uint8_t m[12];
            if (!src.ReadAt(out.paletteOffset, m, sizeof m))
                return false;
            for (int i = 0; i < 3; ++i)
                masks[i] = U32(m + 4 * i);
            out.paletteOffset += 12;
        } else {
            for (int i = 0; i < 3; ++i)
                masks[i] = U32(h + 40 + 4 * i);
        }
    } else if (out.bitCount == 16) {
        masks[0] = kMask555Red, masks[1] = kMask555Green, masks[2] = kMask555Blue;
    } else if (out.bitCount == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
    for (int i = 0; i < 3; ++i)
        if (!MakeChannel(masks[i], out.channels[i]))
            return false;

    if (out.bitCount <= 8) {
        uint64_t full = uint64_t{1} << out.bitCount;
        // A count of 0 means the full palette, as does the core header, which has no such field.
        // Refusing more than 2^bitCount keeps the count within DecodeBmp's 256 entries.
        uint64_t used = headerSize == 12 ? 0 : U32(h + 32);
        if (used > full)
            return false;
        out.colorCount = used != 0 ? used : full;
        if (out.paletteOffset + out.colorCount * out.paletteEntrySize > src.Size())
            return false;
    }
    // Also keeps the decoders' subtraction of the offset from the data size from wrapping around.
    return out.bitsOffset < src.Size();
}

// Runs of an RLE8 or RLE4 stream, bottom-up from the first row. Every pixel lands inside the
// picture or the file is refused; pixels the stream never writes stay black.
bool DecodeRle(std::span<const uint8_t> data, const CBmpLayout& l, const RGBQUAD* palette, CPixPicture& out)
{
    const bool four = l.compression == kDibRle4;
    size_t pos = l.bitsOffset;
    int x = 0, y = 0;
    // Writes one pixel and steps right. An index beyond the palette leaves its pixel unwritten but
    // still takes up its place.
    auto put = [&](unsigned index) {
        uint8_t* row = out.bits.get() + static_cast<size_t>(y) * out.rowLength;
        if (index < l.colorCount)
            out.SetPixel(row, x, palette[index].rgbRed, palette[index].rgbGreen, palette[index].rgbBlue);
        ++x;
    };
    while (true) {
        // pos never passes the end of the data, so this unsigned subtraction cannot wrap.
        if (data.size() - pos < 2)
            return y >= l.height;  // the stream may end without its end marker once every row is done
        uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // x never exceeds the width, so the difference is not negative. A run may end exactly
            // at the row's edge but does not carry over into the next row.
            if (y >= l.height || count > l.width - x)
                return false;
            // RLE4 alternates the two halves of the byte, high one first: count 3 with value 0x12
            // gives 1, 2, 1.
            for (int i = 0; i < count; ++i)
                put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (data.size() - pos < 2)
                return false;
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
            // Landing exactly on the width or height is allowed; a run that starts there is caught
            // by its own check.
            if (x > l.width || y > l.height)
                return false;
        } else {
            // Literal pixels, padded to an even byte count: 5 pixels in RLE4 take 3 bytes, padded
            // to 4.
            size_t bytes = four ? (value + 1u) / 2 : value;
            size_t padded = (bytes + 1) & ~size_t{1};
            if (y >= l.height || value > l.width - x || data.size() - pos < bytes)
                return false;
            for (int i = 0; i < value; ++i) {
                uint8_t b = data[pos + (four ? i / 2 : i)];
                put(four ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            // The padding byte may be absent at the very end of the data; pos then advances by the
            // pixel bytes alone.
            pos += padded <= data.size() - pos ? padded : bytes;
        }
    }
}

bool DecodePlain(std::span<const uint8_t> data, const CBmpLayout& l, const RGBQUAD* palette, CPixPicture& out)
{
    const uint64_t rowLength = DibRowLength(l.bitCount, l.width);
    // One check for all rows, so the pixel loops below read without checking bounds.
    if (rowLength * l.height > data.size() - l.bitsOffset)
        return false;
    for (int r = 0; r < l.height; ++r) {
        const uint8_t* in = data.data() + l.bitsOffset + r * rowLength;
        // The picture's first row is its bottom one, so a top-down file is stored in reverse row
        // order.
        int y = l.topDown ? l.height - 1 - r : r;
        uint8_t* row = out.bits.get() + static_cast<size_t>(y) * out.rowLength;
        for (int x = 0; x < l.width; ++x) {
            switch (l.bitCount) {
            case 1:
            case 4:
            case 8: {
                int perByte = 8 / l.bitCount;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0.
                int shift = 8 - l.bitCount * (x % perByte + 1);
                unsigned index = (in[x / perByte] >> shift) & ((1u << l.bitCount) - 1);
                if (index < l.colorCount)
                    out.SetPixel(row, x, palette[index].rgbRed, palette[index].rgbGreen, palette[index].rgbBlue);
                break;
            }
            case 16:
            case 32: {
                uint32_t px = l.bitCount == 16 ? U16(in + 2 * x) : U32(in + 4 * x);
                out.SetPixel(row, x, Scale(px, l.channels[0]), Scale(px, l.channels[1]), Scale(px, l.channels[2]));
                break;
            }
            case 24:
                // The file stores blue, green, red.
                out.SetPixel(row, x, in[3 * x + 2], in[3 * x + 1], in[3 * x]);
                break;
            }
        }
    }
    return true;
}

} // namespace

// Reads no pixel data, so a size can be answered for a file whose pixels DecodeBmp later refuses.
// On failure width and height stay unchanged.
bool ReadBmpSize(const CByteSource& source, const CPixLimits& limits, int& width, int& height)
{
    CBmpLayout layout;
    if (!ParseBmp(source, limits, layout))
        return false;
    width = layout.width;
    height = layout.height;
    return true;
}

bool DecodeBmp(std::span<const uint8_t> data, const CPixLimits& limits, CPixPicture& out)
{
    CMemorySource source(data);
    CBmpLayout l;
    if (!ParseBmp(source, limits, l))
        return false;
    RGBQUAD palette[256] = {};
    for (uint64_t i = 0; i < l.colorCount; ++i) {
        const uint8_t* p = data.data() + l.paletteOffset + i * l.paletteEntrySize;
        // Entries of 3 and of 4 bytes both start with blue, green, red, the order of RGBQUAD; a
        // fourth byte is dropped.
        palette[i] = RGBQUAD{p[0], p[1], p[2], 0};
    }
    if (!out.Allocate(l.width, l.height, limits))
        return false;
    out.sourceDepth = l.bitCount;
    bool ok = l.compression == kDibRle8 || l.compression == kDibRle4 ? DecodeRle(data, l, palette, out)
                                                                      : DecodePlain(data, l, palette, out);
    // Drops the half-written picture, so a failed decode leaves no pixels behind.
    if (!ok)
        out.bits.reset();
    return ok;
}
