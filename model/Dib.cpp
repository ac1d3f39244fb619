/*
 * Holds one bitmap as a header with its colour table or masks, plus a separately owned block of
 * bottom-up rows. Creating, loading, unpacking, converting and cutting replace header and bits
 * together, because row length, colour count and row addresses are later worked out from the
 * header. Pasting, filling, mirroring and flipping change the bits in place and leave the header
 * alone. They address whole bytes, so they do nothing at 1 or 4 bits per pixel. Without bits,
 * saving fails and packing gives an empty block.
 */
#include "model/Dib.h"

#include "libs/pixbank/PixDecoders.h"
#include "model/ApplicationPalette.h"
#include "model/dib/DibConvert.h"
#include "platform/base/FileIo.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kDisplayColors[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                         0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// RGBQUAD stores blue first, so the lowest byte goes in front: 0x800000 becomes blue 0, green 0,
// red 0x80.
RGBQUAD QuadOf(uint32_t rrggbb)
{
    return RGBQUAD{static_cast<uint8_t>(rrggbb), static_cast<uint8_t>(rrggbb >> 8), static_cast<uint8_t>(rrggbb >> 16), 0};
}

bool DepthValid(int depth)
{
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// Copied bytewise because a position inside a byte block need not be aligned for a 32-bit read.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Whether a packed bitmap can be read, checked against the block's size before anything is
// copied: header size 40, planes 1, a known bit count, a size within the image cap (bottom-up),
// no compression or the usual bit-field masks, a colour count within the bit count, and header,
// colours and bits all inside the block.
bool PackedBlockValid(std::span<const uint8_t> block)
{
    if (block.size() < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, block.data(), sizeof h);
    if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || !DepthValid(h.biBitCount))
        return false;
    // The dimensions are bounded before any size is computed from them further down.
    if (!PixDimensionsFit(h.biWidth, h.biHeight, CPixLimits{}))
        return false;
    // At most 2 to the power of the bit count: 16 colours at 4 bits, 256 at 8. This also keeps the
    // later copy of the colours inside the table. Deeper bitmaps may not declare a colour table at
    // all.
    if (h.biBitCount <= 8 ? h.biClrUsed > (uint32_t{1} << h.biBitCount) : h.biClrUsed != 0)
        return false;
    if (h.biCompression == kDibBitFields) {
        if (h.biBitCount != 16 && h.biBitCount != 32)
            return false;
        // The three masks follow the 40-byte header, so 52 bytes must be present before they are
        // read.
        if (block.size() < sizeof h + 12)
            return false;
        uint32_t r = ReadU32(block.data() + 40), g = ReadU32(block.data() + 44), b = ReadU32(block.data() + 48);
        bool known = h.biBitCount == 16
            ? (r == kMask565Red && g == kMask565Green && b == kMask565Blue)
                || (r == kMask555Red && g == kMask555Green && b == kMask555Blue)
            : (r == 0xFF0000 && g == 0xFF00 && b == 0xFF);
        if (!known)
            return false;
    } else if (h.biCompression != kDibRgb) {
        return false;
    }
    // Summed in 64 bits from the header's own fields; a block longer than needed is accepted.
    uint64_t needed = sizeof h + 4 * DibColorCount(h) + DibImageSize(h);
    return needed <= block.size();
}

} // namespace

CDib::CDib() : m_info(std::make_unique<CDibInfo>()) {}

CDib::~CDib() = default;

// Pointer and size are cleared together. The header still describes the old picture, so callers
// that go on to replace the picture must rewrite it as well.
void CDib::FreeBits()
{
    m_bits.reset();
    m_bitsSize = 0;
}

size_t CDib::GetRowLength() const { return DibRowLength(GetBitCount(), std::max(0, GetWidth())); }

// The cap matches the 256 entries of the colour table, since callers multiply the result by 4 to
// decide how many bytes to copy out of it.
int CDib::GetColorCount() const
{
    return static_cast<int>(std::min<uint64_t>(DibColorCount(m_info->header), 256));
}

// Starts by discarding the old picture, so a refused depth or size leaves this one empty, not
// unchanged. Bits passed in are owned from the call on and are released on failure. Their length
// is not checked: they must hold row length times height bytes, in bottom-up rows of the given
// depth.
bool CDib::Create(int depth, int width, int height, std::unique_ptr<uint8_t[]> bits)
{
    FreeBits();
    *m_info = CDibInfo{};
    if (!DepthValid(depth) || !PixDimensionsFit(width, height, CPixLimits{}))
        return false;
    BITMAPINFOHEADER& h = m_info->header;
    switch (depth) {
    case 1:
        m_info->colors[1] = QuadOf(0xFFFFFF);
        break;
    case 4:
        for (int i = 0; i < 16; ++i)
            m_info->colors[i] = QuadOf(kDisplayColors[i]);
        break;
    case 8:
        // Without an application palette the table keeps its default entries.
        if (auto palette = GetApplicationPalette())
            for (int i = 0; i < 256; ++i)
                m_info->colors[i] = RGBQUAD{(*palette)[i].blue, (*palette)[i].green, (*palette)[i].red, 0};
        break;
    case 16:
        h.biCompression = kDibBitFields;
        PutDibMasks565(*m_info);
        break;
    default:
        break;
    }
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(depth);
    const size_t size = DibRowLength(depth, width) * static_cast<size_t>(height);
    h.biSizeImage = static_cast<uint32_t>(size);
    if (bits) {
        m_bits = std::move(bits);
    } else {
        // All bits set means white at every depth that has no application palette: index 1 at 1
        // bit, index 15 at 4 bits, and full channels at 16 bits and above. At 8 bits it is index
        // 255, whatever colour the palette has there.
        m_bits = std::make_unique_for_overwrite<uint8_t[]>(size);
        std::memset(m_bits.get(), 0xFF, size);
    }
    m_bitsSize = size;
    return true;
}

void CDib::CopyFrom(const CDib& other)
{
    // Freeing the bits first would destroy the source when a picture is copied onto itself.
    if (&other == this)
        return;
    FreeBits();
    if (other.m_bits) {
        m_bits = std::make_unique_for_overwrite<uint8_t[]>(other.m_bitsSize);
        std::memcpy(m_bits.get(), other.m_bits.get(), other.m_bitsSize);
        m_bitsSize = other.m_bitsSize;
    }
    *m_info = *other.m_info;
}

// The new bits are made before anything here is touched, so an unsupported depth, a source without
// bits or a failed conversion leaves this picture as it was.
bool CDib::ConvertFrom(const CDib& source, int depth)
{
    if (depth != 8 && depth != 16 && depth != 24)
        return false;
    std::unique_ptr<uint8_t[]> bits;
    if (source.m_bits) {
        const BITMAPINFOHEADER* h = source.GetHeader();
        bits = depth == 8 ? ConvertDibTo8(h, source.GetBits())
            : depth == 16 ? ConvertDibTo16(h, source.GetBits())
                          : ConvertDibTo24(h, source.GetBits());
    }
    if (!bits)
        return false;
    // Read before Create resets the header, which is the source's own header when a picture is
    // converted in place.
    const int width = source.GetWidth(), height = source.GetHeight();
    if (!Create(depth, width, height, std::move(bits)))
        return false;
    // The converters' indexes refer to the program colours; the table must say the same even
    // when the current kit's palette holds the colour cube there.
    if (depth == 8)
        PutDibProgramColors(*m_info);
    return true;
}

bool CDib::Load(const std::string& path)
{
    const TxImagePtr image(TxReadImage(path, 24));
    const uint8_t* bits = nullptr;
    const BITMAPINFOHEADER* h = TxGetImageData(image.get(), bits);
    // Nothing has been released yet, so a file that cannot be read leaves the current picture
    // intact.
    if (h == nullptr || bits == nullptr)
        return false;
    FreeBits();
    *m_info = CDibInfo{};
    const size_t colors = static_cast<size_t>(std::min<uint64_t>(DibColorCount(*h), 256));
    // Header and colours are copied in one go because the table directly follows the header in
    // CDibInfo. The pixels get a block of their own below, as the decoded image is released on
    // return.
    std::memcpy(m_info.get(), h, sizeof *h + 4 * colors);
    const size_t size = DibImageSize(*h);
    m_bits = std::make_unique_for_overwrite<uint8_t[]>(size);
    std::memcpy(m_bits.get(), bits, size);
    m_bitsSize = size;
    return true;
}

bool CDib::SaveBmp(const std::string& path) const
{
    if (!m_bits)
        return false;
    const uint32_t headerBytes = static_cast<uint32_t>(sizeof(BITMAPINFOHEADER) + 4 * GetColorCount());
    // Distance from the start of the file to the pixels: with 256 colours it is 14 + 40 + 1024 =
    // 1078.
    const uint32_t offset = 14 + headerBytes;
    const uint32_t fileSize = offset + static_cast<uint32_t>(m_bitsSize);
    uint8_t fileHeader[14] = {'B', 'M'};
    std::memcpy(fileHeader + 2, &fileSize, 4);
    std::memcpy(fileHeader + 10, &offset, 4);

    CSafeFileSave file(path);
    // The chain stops at the first failure, so Commit is reached only after all three parts have
    // been written.
    return file.IsOpen() && file.Write(fileHeader, sizeof fileHeader) && file.Write(m_info.get(), headerBytes)
        && file.Write(m_bits.get(), m_bitsSize) && file.Commit();
}

// Packs header, colours and bits without gaps, the layout FromGlobalHandle reads back.
std::vector<uint8_t> CDib::ToGlobalHandle() const
{
    std::vector<uint8_t> block;
    if (!m_bits)
        return block;
    const size_t headerBytes = sizeof(BITMAPINFOHEADER) + 4 * GetColorCount();
    block.resize(headerBytes + m_bitsSize);
    std::memcpy(block.data(), m_info.get(), headerBytes);
    std::memcpy(block.data() + headerBytes, m_bits.get(), m_bitsSize);
    return block;
}

// Unlike Load, this clears the picture before checking the block, so a rejected block leaves it
// empty.
bool CDib::FromGlobalHandle(std::span<const uint8_t> block)
{
    FreeBits();
    *m_info = CDibInfo{};
    if (!PackedBlockValid(block))
        return false;
    std::memcpy(&m_info->header, block.data(), sizeof(BITMAPINFOHEADER));
    const size_t colorBytes = 4 * static_cast<size_t>(DibColorCount(m_info->header));
    std::memcpy(m_info->colors, block.data() + sizeof(BITMAPINFOHEADER), colorBytes);
    const size_t size = DibImageSize(m_info->header);
    // Recomputed from the dimensions, so the stored size agrees with the bytes copied whatever the
    // block declared.
    m_info->header.biSizeImage = static_cast<uint32_t>(size);
    m_bits = std::make_unique_for_overwrite<uint8_t[]>(size);
    std::memcpy(m_bits.get(), block.data() + sizeof(BITMAPINFOHEADER) + colorBytes, size);
    m_bitsSize = size;
    return true;
}

// The result has the full size of rect, even where rect reaches beyond the source; pixels without
// a source stay 0xFF. Below 8 bits per pixel nothing is copied and the whole result is 0xFF. The
// new bits are built in a separate buffer, so a picture can be cut from itself.
void CDib::CopyRectFrom(const CDib& source, const CDibRect& rect)
{
    const int width = std::max(0, rect.Width()), height = std::max(0, rect.Height());
    const int bytesPerPixel = source.GetBitCount() / 8;
    const int sourceWidth = source.GetWidth(), sourceHeight = source.GetHeight();
    const size_t sourceRow = source.GetRowLength();
    const uint16_t bitCount = source.GetHeader()->biBitCount;
    const size_t row = DibRowLength(bitCount, width);
    const size_t size = row * height;

    auto bits = std::make_unique_for_overwrite<uint8_t[]>(size);
    std::memset(bits.get(), 0xFF, size);
    const uint8_t* from = source.GetBits();
    const int left = std::max(rect.left, 0), right = std::min(rect.right, sourceWidth);
    const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, sourceHeight);
    if (from != nullptr && bytesPerPixel > 0 && left < right && top < bottom) {
        for (int y = top; y < bottom; ++y) {
            // Row y counts from the top while storage runs from the bottom: in a source 10 rows
            // high, y = 2 is stored row 7. If rect.left is -2, source column 0 lands in output
            // column 2.
            const uint8_t* in = from + static_cast<size_t>(sourceHeight - 1 - y) * sourceRow + left * bytesPerPixel;
            uint8_t* out = bits.get() + static_cast<size_t>(height - 1 - (y - rect.top)) * row
                + static_cast<size_t>(left - rect.left) * bytesPerPixel;
            std::memcpy(out, in, static_cast<size_t>(right - left) * bytesPerPixel);
        }
    }
    // The source's colours or masks come along so that the copied pixel values keep their meaning;
    // only the dimensions and size are then replaced.
    if (&source != this)
        *m_info = *source.m_info;
    m_info->header.biWidth = width;
    m_info->header.biHeight = height;
    m_info->header.biSizeImage = static_cast<uint32_t>(size);
    m_bits = std::move(bits);
    m_bitsSize = size;
}

// The rows must have this picture's depth and cover the whole of rect, bottom-up, including parts
// that fall outside the picture. Returns 1 when at least one pixel was copied, otherwise 0 with
// the picture unchanged.
int CDib::PasteBits(std::span<const uint8_t> rows, const CDibRect& rect)
{
    const int bytesPerPixel = GetBitCount() / 8;
    const int width = GetWidth(), height = GetHeight();
    if (!m_bits || bytesPerPixel == 0 || rect.Width() <= 0 || rect.Height() <= 0)
        return 0;
    const size_t inRow = DibRowLength(GetBitCount(), rect.Width());
    if (rows.size() < inRow * rect.Height())
        return 0;
    const int left = std::max(rect.left, 0), right = std::min(rect.right, width);
    const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, height);
    if (left >= right || top >= bottom)
        return 0;
    const size_t row = GetRowLength();
    for (int y = top; y < bottom; ++y) {
        // Clipping moves the starting point in the input as well: with rect.left at -3, copying
        // starts at the fourth input pixel.
        const uint8_t* in = rows.data() + static_cast<size_t>(rect.Height() - 1 - (y - rect.top)) * inRow
            + static_cast<size_t>(left - rect.left) * bytesPerPixel;
        uint8_t* out = m_bits.get() + static_cast<size_t>(height - 1 - y) * row + left * bytesPerPixel;
        std::memcpy(out, in, static_cast<size_t>(right - left) * bytesPerPixel);
    }
    return 1;
}

void CDib::Fill565(uint32_t rgb)
{
    if (!m_bits || !DibIs565(GetHeader()))
        return;
    const uint16_t value = Rgb565FromColor(rgb);
    const size_t row = GetRowLength();
    for (int x = 0; x < GetWidth(); ++x) {
        m_bits[2 * x] = static_cast<uint8_t>(value);
        m_bits[2 * x + 1] = static_cast<uint8_t>(value >> 8);
    }
    // Only the first stored row is built pixel by pixel; each later row is a copy of the one
    // before it, padding included.
    for (int y = 1; y < GetHeight(); ++y)
        std::memcpy(m_bits.get() + y * row, m_bits.get() + (y - 1) * row, row);
}

void CDib::MirrorHorizontal()
{
    const int bytesPerPixel = GetBitCount() / 8;
    if (!m_bits || bytesPerPixel == 0)
        return;
    const size_t row = GetRowLength();
    const int width = GetWidth();
    for (int y = 0; y < GetHeight(); ++y) {
        uint8_t* r = m_bits.get() + y * row;
        // Whole pixels are swapped, so the bytes within each keep their order. With an odd width
        // the middle column stays: at width 5, columns 0 and 4 then 1 and 3 change places.
        for (int x = 0; x < width / 2; ++x)
            std::swap_ranges(r + x * bytesPerPixel, r + (x + 1) * bytesPerPixel, r + (width - 1 - x) * bytesPerPixel);
    }
}

// Swaps whole stored rows from the outside in, so no second buffer is needed and an odd middle row
// stays in place.
void CDib::FlipVertical()
{
    if (!m_bits || GetBitCount() < 8)
        return;
    const size_t row = GetRowLength();
    const int height = GetHeight();
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(m_bits.get() + y * row, m_bits.get() + (y + 1) * row, m_bits.get() + (height - 1 - y) * row);
}
