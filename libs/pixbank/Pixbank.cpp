/*
 * Turns encoded pictures into device-independent bitmaps and answers size queries. File calls go
 * through CFileSource and memory calls take the bytes as given; both detect the format from the
 * leading bytes and meet in TxDecodeAs or TxReadSizeAs. Decoding yields a 24-bit picture, which
 * MakeImage hands over as it is or runs through the 16- or 8-bit converter. Size queries read
 * through a CByteSource, so a file need not be loaded whole for them. The resulting TxImage
 * belongs to the caller until TxDeleteImage.
 */
#include "libs/pixbank/Pixbank.h"

#include "libs/pixbank/PixDecoders.h"
#include "model/dib/DibConvert.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// Owns its pixels in one of two buffers, chosen by depth; they need different deleters, so they
// are separate members. The bits pointer only refers to the buffer in use and frees nothing.
struct TxImage {
    CDibInfo info{};
    CPixBuffer pictureBits;                   // 24 bits: the decoder's own picture
    std::unique_ptr<uint8_t[]> convertedBits;  // 8 and 16 bits: the converter's result
    const uint8_t* bits = nullptr;
    int sourceDepth = 0;
};

namespace {

// An open regular file; anything else (a FIFO, a device, a folder) or a file beyond the size cap
// is refused without blocking: the file is opened non-blocking and checked before any read.
class CFileSource : public CByteSource {
public:
    // A refusal leaves m_fd at -1 and throws nothing, so callers must test IsOpen.
    CFileSource(const std::string& path, uint64_t maxSize)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0)
            return;
        struct stat st {};
        // Testing the open descriptor rather than the path means the file checked is the file
        // read, even if the path is replaced meanwhile.
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0
            || static_cast<uint64_t>(st.st_size) > maxSize) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_size = static_cast<uint64_t>(st.st_size);
    }
    ~CFileSource() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    CFileSource(const CFileSource&) = delete;
    CFileSource& operator=(const CFileSource&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    uint64_t Size() const override { return m_size; }
    bool ReadAt(uint64_t offset, void* out, size_t count) const override
    {
        // The offset is tested first so that m_size - offset cannot wrap; the sum offset + count
        // could overflow.
        if (offset > m_size || count > m_size - offset)
            return false;
        auto* p = static_cast<uint8_t*>(out);
        while (count > 0) {
            // pread may deliver fewer bytes than asked, so the loop goes on until count is zero.
            // It does not move the descriptor's own position, so reads do not depend on earlier
            // ones.
            ssize_t n = ::pread(m_fd, p, count, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero bytes here means the file shrank after its size was taken, which counts as a
            // failure.
            if (n <= 0)
                return false;
            p += n;
            offset += static_cast<uint64_t>(n);
            count -= static_cast<size_t>(n);
        }
        return true;
    }
    bool ReadAll(std::vector<uint8_t>& bytes) const
    {
        // Uses the size found at opening. An empty file succeeds with no bytes and is refused
        // later as an unknown format. The resize may throw std::bad_alloc, which TxReadImage
        // catches.
        bytes.resize(m_size);
        return ReadAt(0, bytes.data(), bytes.size());
    }

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

bool Decode(EPixFormat format, std::span<const uint8_t> data, const CPixLimits& limits, CPixPicture& out)
{
    switch (format) {
    case EPixFormat::Bmp:
        return DecodeBmp(data, limits, out);
    case EPixFormat::Pcx:
        return DecodePcx(data, limits, out);
    case EPixFormat::Gif:
        return DecodeGif(data, limits, out);
    case EPixFormat::Jpeg:
        return DecodeJpeg(data, limits, out);
    case EPixFormat::Tiff:
        return DecodeTiff(data, limits, out);
    case EPixFormat::Png:
        return DecodePng(data, limits, out);
    case EPixFormat::Unknown:
        break;
    }
    return false;
}

bool ReadSize(EPixFormat format, const CByteSource& source, const CPixLimits& limits, int& width, int& height)
{
    switch (format) {
    case EPixFormat::Bmp:
        return ReadBmpSize(source, limits, width, height);
    case EPixFormat::Pcx:
        return ReadPcxSize(source, limits, width, height);
    case EPixFormat::Gif:
        return ReadGifSize(source, limits, width, height);
    case EPixFormat::Jpeg:
        return ReadJpegSize(source, limits, width, height);
    case EPixFormat::Tiff:
        return ReadTiffSize(source, limits, width, height);
    case EPixFormat::Png:
        return ReadPngSize(source, limits, width, height);
    case EPixFormat::Unknown:
        break;
    }
    return false;
}

// Sets only the fields that matter here; the others keep the zeros of the value-initialised
// CDibInfo. Converted images pass through twice, so the fields that depend on depth are all
// written again.
void FillHeader(BITMAPINFOHEADER& h, int width, int height, int depth)
{
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(depth);
    h.biCompression = depth == 16 ? kDibBitFields : kDibRgb;
    h.biSizeImage = static_cast<uint32_t>(DibRowLength(depth, width) * height);
    h.biClrUsed = depth == 8 ? 256 : 0;
}

// The image at the depth, made from the 24-bit picture through the converters.
TxImage* MakeImage(CPixPicture& picture, int depth)
{
    auto image = std::make_unique<TxImage>();
    image->sourceDepth = picture.sourceDepth > 32 ? 32 : picture.sourceDepth;
    // The converters are given this header with the 24-bit pixels, so it must describe the picture
    // before conversion. The depth asked for is written only afterwards.
    FillHeader(image->info.header, picture.width, picture.height, 24);
    if (depth == 24) {
        // Ownership moves without copying pixels, and bits must then be taken from the new owner
        // because picture.bits is empty.
        image->pictureBits = std::move(picture.bits);
        image->bits = image->pictureBits.get();
        return image.release();
    }
    image->convertedBits = depth == 16 ? ConvertDibTo16(&image->info.header, picture.bits.get())
                                       : ConvertDibTo8(&image->info.header, picture.bits.get());
    if (!image->convertedBits)
        return nullptr;
    image->bits = image->convertedBits.get();
    picture.bits.reset();
    FillHeader(image->info.header, picture.width, picture.height, depth);
    if (depth == 16)
        PutDibMasks565(image->info);
    else
        PutDibProgramColors(image->info);
    return image.release();
}

bool DepthSupported(int depth) { return depth == 8 || depth == 16 || depth == 24; }

} // namespace

bool CMemorySource::ReadAt(uint64_t offset, void* out, size_t count) const
{
    if (offset > m_bytes.size() || count > m_bytes.size() - offset)
        return false;
    if (count > 0)
        std::memcpy(out, m_bytes.data() + offset, count);
    return true;
}

bool PixDimensionsFit(int64_t width, int64_t height, const CPixLimits& limits)
{
    // The lower bounds come first, so the casts to unsigned see positive values. Sides alone do
    // not settle it: 16384 x 16384 is 2^28 pixels, over the default maxPixels of 2^26.
    return width >= 1 && height >= 1 && width <= limits.maxSide && height <= limits.maxSide
        && static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= limits.maxPixels;
}

// Blocks from malloc and from aligned_alloc are both released by free, so one deleter serves both
// branches of AllocatePixBuffer.
void CPixBufferFree::operator()(uint8_t* p) const { std::free(p); }

CPixBuffer AllocatePixBuffer(size_t size)
{
    constexpr size_t kHugePage = size_t{2} << 20;
    void* p = nullptr;
    if (size >= kHugePage) {
        // Rounds up to whole 2 MiB pages, so the length is a multiple of the alignment: 3 MiB
        // becomes 4 MiB.
        size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
        p = std::aligned_alloc(kHugePage, rounded);
        if (p != nullptr)
            ::madvise(p, rounded, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
    } else {
        // malloc(0) may return null, which would be taken for a failure below, so one byte is
        // asked for.
        p = std::malloc(size == 0 ? 1 : size);
    }
    if (p == nullptr)
        throw std::bad_alloc();
    return CPixBuffer(static_cast<uint8_t*>(p));
}

bool CPixPicture::Allocate(int64_t w, int64_t h, const CPixLimits& limits, bool zeroed)
{
    if (!PixDimensionsFit(w, h, limits))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    // Rows are padded to 4 bytes: 5 pixels use 15 bytes and rowLength is 16, while 4 pixels use 12
    // and need no padding.
    rowLength = DibRowLength(24, width);
    size_t total = rowLength * static_cast<size_t>(height);
    bits = AllocatePixBuffer(total);
    if (zeroed) {
        std::memset(bits.get(), 0, total);
    } else {
        size_t used = static_cast<size_t>(width) * 3;
        if (used < rowLength)
            for (int y = 0; y < height; ++y)
                std::memset(bits.get() + y * rowLength + used, 0, rowLength - used);
    }
    return true;
}

EPixFormat DetectPixFormat(std::span<const uint8_t> b)
{
    auto starts = [&](std::initializer_list<uint8_t> magic) {
        // The length test makes short or empty input fail the match instead of being read past its
        // end.
        return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin());
    };
    if (starts({'B', 'M'}))
        return EPixFormat::Bmp;
    if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'}))
        return EPixFormat::Gif;
    if (starts({0xFF, 0xD8, 0xFF}))
        return EPixFormat::Jpeg;
    if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42}))
        return EPixFormat::Tiff;
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return EPixFormat::Png;
    // These are the same two bytes ParsePcx insists on; byte 1 between them is not looked at.
    if (b.size() >= 3 && b[0] == 0x0A && b[2] == 1)
        return EPixFormat::Pcx;
    return EPixFormat::Unknown;
}

TxImage* TxDecodeAs(EPixFormat format, std::span<const uint8_t> data, int depth, const CPixLimits& limits)
{
    // MakeImage treats a depth other than 16 and 24 as 8, so unsupported values must stop here.
    if (!DepthSupported(depth))
        return nullptr;
    try {
        CPixPicture picture;
        if (!Decode(format, data, limits, picture) || !picture.bits)
            return nullptr;
        return MakeImage(picture, depth);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool TxReadSizeAs(EPixFormat format, const CByteSource& source, const CPixLimits& limits, int& width, int& height)
{
    // Locals keep the caller's width and height untouched on failure.
    int w = 0, h = 0;
    try {
        if (!ReadSize(format, source, limits, w, h))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

TxImage* TxReadImageMemory(std::span<const uint8_t> data, int depth, const CPixLimits& limits)
{
    if (data.size() > limits.maxFileSize)
        return nullptr;
    return TxDecodeAs(DetectPixFormat(data), data, depth, limits);
}

bool TxGetImageSizeMemory(std::span<const uint8_t> data, int& width, int& height, const CPixLimits& limits)
{
    if (data.size() > limits.maxFileSize)
        return false;
    CMemorySource source(data);
    return TxReadSizeAs(DetectPixFormat(data), source, limits, width, height);
}

TxImage* TxReadImage(const std::string& path, int depth)
{
    // Repeats the test of TxDecodeAs so that a bad depth costs no file read.
    if (!DepthSupported(depth))
        return nullptr;
    CPixLimits limits;
    try {
        CFileSource file(path, limits.maxFileSize);
        std::vector<uint8_t> bytes;
        if (!file.IsOpen() || !file.ReadAll(bytes))
            return nullptr;
        // The bytes are needed only during this call, since the image holds its own pixels.
        return TxReadImageMemory(bytes, depth, limits);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool TxGetImageSize(const std::string& path, int& width, int& height)
{
    CPixLimits limits;
    CFileSource file(path, limits.maxFileSize);
    uint8_t head[16] = {};
    if (!file.IsOpen())
        return false;
    // A file shorter than 16 bytes is read only as far as it goes, because ReadAt refuses a
    // partial read.
    size_t headSize = file.Size() < sizeof head ? static_cast<size_t>(file.Size()) : sizeof head;
    if (!file.ReadAt(0, head, headSize))
        return false;
    return TxReadSizeAs(DetectPixFormat({head, headSize}), file, limits, width, height);
}

const BITMAPINFOHEADER* TxGetImageData(const TxImage* image, const uint8_t*& bits)
{
    if (image == nullptr) {
        bits = nullptr;
        return nullptr;
    }
    bits = image->bits;
    // Points into the image, so it lives only as long as the image does.
    return &image->info.header;
}

void TxDeleteImage(TxImage* image) { delete image; }

int TxGetImageSourceDepth(const TxImage* image) { return image == nullptr ? 0 : image->sourceDepth; }
