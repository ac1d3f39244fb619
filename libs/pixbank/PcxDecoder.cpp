// PCX files, run-length encoded (runs may cross scan-line ends): one plane of 1, 4 or 8 bits,
// four planes of 1 bit coloured from the header's 16 colours, and three planes of 8 bits.
// Anything else is refused.

#include "libs/pixbank/PixDecoders.h"

#include <vector>

namespace {

// Length of the fixed header; the run-length data starts right after it.
constexpr size_t kHeaderSize = 128;
constexpr size_t kPaletteTail = 769;  // the 0x0C marker and 256 red, green, blue triples

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct CPcxLayout {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int planes = 0;
    size_t bytesPerLine = 0;
};

// Serves both the size reader and the decoder, so the two report the same dimensions. The header
// buffer must hold kHeaderSize bytes and is handed back filled, because DecodePcx takes the 16
// colours from it. On false, out may be partly written.
bool ParsePcx(const CByteSource& src, const CPixLimits& limits, CPcxLayout& out, uint8_t* header)
{
    if (!src.ReadAt(0, header, kHeaderSize))
        return false;
    if (header[0] != 0x0A || header[2] != 1)
        return false;
    out.bitsPerPixel = header[3];
    out.planes = header[65];
    bool layoutOk = (out.planes == 1 && (out.bitsPerPixel == 1 || out.bitsPerPixel == 4 || out.bitsPerPixel == 8))
        || (out.planes == 4 && out.bitsPerPixel == 1) || (out.planes == 3 && out.bitsPerPixel == 8);
    if (!layoutOk)
        return false;
    // Both corners are inclusive, hence the + 1: left 0 and right 319 give 320. A right edge below
    // the left one comes out zero or negative, which PixDimensionsFit refuses.
    int64_t width = int64_t{U16(header + 8)} - U16(header + 4) + 1;
    int64_t height = int64_t{U16(header + 10)} - U16(header + 6) + 1;
    if (!PixDimensionsFit(width, height, limits))
        return false;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.bytesPerLine = U16(header + 66);
    // A stored line may be longer than the pixels need, but not shorter, or the decoder would
    // index past its plane. Ten pixels of 1 bit need (10 + 7) / 8 = 2 bytes.
    return out.bytesPerLine >= (static_cast<size_t>(out.width) * out.bitsPerPixel + 7) / 8;
}

// The run-length stream, read one scan line (all planes) at a time.
class CPcxStream {
public:
    CPcxStream(std::span<const uint8_t> data) : m_data(data), m_pos(kHeaderSize) {}

    // A run not used up stays in m_runLeft and m_value for the next call, so lines must be read in
    // order through one object.
    bool ReadLine(uint8_t* line, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            // A loop, because a run of length zero (0xC0 and its value byte) yields nothing and
            // the next code must be read.
            while (m_runLeft == 0) {
                if (m_pos >= m_data.size())
                    return false;
                uint8_t b = m_data[m_pos++];
                // Two top bits set mean a run: 0xC5 0x20 gives five bytes of 0x20. A single byte
                // of 0xC0 or more must therefore be stored as a run, such as 0xC1 0xFF.
                if ((b & 0xC0) == 0xC0) {
                    if (m_pos >= m_data.size())
                        return false;
                    m_runLeft = b & 0x3F;
                    m_value = m_data[m_pos++];
                } else {
                    m_runLeft = 1;
                    m_value = b;
                }
            }
            line[i] = m_value;
            --m_runLeft;
        }
        return true;
    }

private:
    std::span<const uint8_t> m_data;
    size_t m_pos;
    int m_runLeft = 0;
    uint8_t m_value = 0;
};

} // namespace

bool ReadPcxSize(const CByteSource& source, const CPixLimits& limits, int& width, int& height)
{
    CPcxLayout layout;
    uint8_t header[kHeaderSize];
    if (!ParsePcx(source, limits, layout, header))
        return false;
    width = layout.width;
    height = layout.height;
    return true;
}

bool DecodePcx(std::span<const uint8_t> data, const CPixLimits& limits, CPixPicture& out)
{
    CMemorySource source(data);
    CPcxLayout l;
    uint8_t header[kHeaderSize];
    if (!ParsePcx(source, limits, l, header))
        return false;

    uint8_t palette[256][3] = {};
    std::span<const uint8_t> stream = data;
    if (l.planes == 1 && l.bitsPerPixel == 8) {
        // The size test comes first so that the marker's index cannot wrap below zero.
        if (data.size() < kHeaderSize + kPaletteTail || data[data.size() - kPaletteTail] != 0x0C)
            return false;
        const uint8_t* p = data.data() + data.size() - kPaletteTail + 1;
        for (int i = 0; i < 256; ++i)
            for (int k = 0; k < 3; ++k)
                palette[i][k] = p[3 * i + k];
        // Short run data then fails in ReadLine instead of taking palette bytes for pixels.
        stream = data.first(data.size() - kPaletteTail);
    } else if (l.planes == 1 && l.bitsPerPixel == 1) {
        // Index 0 stays black from the zeroed palette; the header's colours are not used here.
        palette[1][0] = palette[1][1] = palette[1][2] = 255;
    } else {
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 3; ++k)
                palette[i][k] = header[16 + 3 * i + k];
    }

    if (!out.Allocate(l.width, l.height, limits))
        return false;
    out.sourceDepth = l.bitsPerPixel * l.planes;
    // Holds the planes of one scan line back to back: plane p starts at p * bytesPerLine.
    std::vector<uint8_t> line(l.bytesPerLine * l.planes);
    CPcxStream pcx(stream);
    for (int y = 0; y < l.height; ++y) {
        if (!pcx.ReadLine(line.data(), line.size())) {
            out.bits.reset();
            return false;
        }
        uint8_t* row = out.RowFromTop(y);
        const uint8_t* plane0 = line.data();
        for (int x = 0; x < l.width; ++x) {
            if (l.planes == 3) {
                out.SetPixel(row, x, plane0[x], plane0[l.bytesPerLine + x], plane0[2 * l.bytesPerLine + x]);
                continue;
            }
            unsigned index = 0;
            if (l.planes == 4) {
                // Plane p gives bit p of the index, leftmost pixel in the highest bit. At x = 10,
                // byte 1 is shifted by 5; bits 1, 0, 1, 0 from planes 0 to 3 make index 5.
                for (int p = 0; p < 4; ++p)
                    index |= ((plane0[p * l.bytesPerLine + x / 8] >> (7 - x % 8)) & 1u) << p;
            } else if (l.bitsPerPixel == 8) {
                index = plane0[x];
            } else if (l.bitsPerPixel == 4) {
                // The even pixel is the high half: 0x3A gives 3, then 10.
                index = (x & 1) ? (plane0[x / 2] & 0x0F) : (plane0[x / 2] >> 4);
            } else {
                index = (plane0[x / 8] >> (7 - x % 8)) & 1u;
            }
            out.SetPixel(row, x, palette[index][0], palette[index][1], palette[index][2]);
        }
    }
    return true;
}
