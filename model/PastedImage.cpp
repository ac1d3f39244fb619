/*
 * Turns the bytes of a picture file into a 16-bit bitmap, and a bitmap back into BMP file bytes.
 * Reading picks a path by type: BMP data is checked and converted directly, the other types go
 * through the image library to 24 bits first. Both paths fill a local bitmap that reaches the
 * caller only on success.
 */
#include "model/PastedImage.h"

#include "libs/pixbank/Pixbank.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t kFileHeaderSize = 14;

bool WithinSide(int64_t width, int64_t height, int nMaxSide)
{
    // A negative height marks a top-down bitmap, so -600 is tested as 600. The 64-bit parameter
    // keeps the negation from overflowing at the lowest 32-bit value.
    if (height < 0)
        height = -height;
    return width >= 1 && height >= 1 && width <= nMaxSide && height <= nMaxSide;
}

bool ReadBmpFile(std::span<const uint8_t> bytes, int nMaxSide, CDib& out)
{
    if (bytes.size() < kFileHeaderSize + sizeof(BITMAPINFOHEADER) || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const std::span<const uint8_t> packed = bytes.subspan(kFileHeaderSize);
    BITMAPINFOHEADER header;
    // Copied out because the bytes carry no alignment guarantee for the header struct.
    std::memcpy(&header, packed.data(), sizeof header);
    // The size is looked at before anything is converted.
    if (!WithinSide(header.biWidth, header.biHeight, nMaxSide))
        return false;
    CDib packedDib;
    if (!packedDib.FromGlobalHandle(packed))
        return false;
    return out.ConvertFrom(packedDib, 16);
}

bool ReadCompressedFile(std::span<const uint8_t> bytes, int nMaxSide, CDib& out)
{
    CPixLimits limits;
    limits.maxSide = nMaxSide;
    // Widened before multiplying, since the square of a large side would overflow int.
    limits.maxPixels = static_cast<uint64_t>(nMaxSide) * static_cast<uint64_t>(nMaxSide);
    const TxImagePtr image(TxReadImageMemory(bytes, 24, limits));
    const uint8_t* bits = nullptr;
    const BITMAPINFOHEADER* h = TxGetImageData(image.get(), bits);
    if (h == nullptr || bits == nullptr || !WithinSide(h->biWidth, h->biHeight, nMaxSide))
        return false;
    CDib decoded;
    if (!decoded.Create(24, h->biWidth, std::abs(h->biHeight)))
        return false;
    // The smaller of the two sizes bounds the copy, so neither buffer is overrun. The bits belong
    // to image, which must stay alive until here.
    std::memcpy(decoded.GetBits(), bits, std::min(decoded.GetImageSize(), static_cast<size_t>(DibImageSize(*h))));
    return out.ConvertFrom(decoded, 16);
}

} // namespace

bool ReadPastedImage(std::string_view type, std::span<const uint8_t> bytes, int nMaxSide, CDib& out)
{
    try {
        CDib result;
        bool read = false;
        if (type == "image/bmp")
            read = ReadBmpFile(bytes, nMaxSide, result);
        else if (type == "image/png" || type == "image/jpeg" || type == "image/gif" || type == "image/tiff")
            read = ReadCompressedFile(bytes, nMaxSide, result);
        if (!read || result.GetBits() == nullptr)
            return false;
        out.Swap(result);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::vector<uint8_t> MakeBmpFileBytes(const CDib& dib)
{
    std::vector<uint8_t> packed = dib.ToGlobalHandle();
    if (packed.empty())
        return {};
    const uint32_t colorBytes = 4u * static_cast<uint32_t>(dib.GetColorCount());
    // A color count of 256 gives 14 + 40 + 1024 = 1078.
    const uint32_t offset = static_cast<uint32_t>(kFileHeaderSize + sizeof(BITMAPINFOHEADER) + colorBytes);
    const uint32_t fileSize = static_cast<uint32_t>(kFileHeaderSize + packed.size());
    std::vector<uint8_t> file(kFileHeaderSize);
    file[0] = 'B';
    file[1] = 'M';
    // Stores low byte first whatever the host's byte order: 1078 becomes 36 04 00 00 in hex.
    auto put = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(2, fileSize);
    put(10, offset);
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}
