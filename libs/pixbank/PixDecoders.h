#pragma once

#include "libs/pixbank/Pixbank.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// The decoders behind the image library. Each turns a whole file held in memory into a 24-bit
// picture, and each has a size reader that reads only the headers it needs. A decoder returns
// false on any fault and leaves nothing allocated but the picture it was given.

enum class EPixFormat { Unknown, Bmp, Pcx, Gif, Jpeg, Tiff, Png };

// The format, from the file's first bytes (16 are enough).
EPixFormat DetectPixFormat(std::span<const uint8_t> head);

// Random access to a file's bytes, for the size readers: a memory buffer or an open file.
class CByteSource {
public:
    virtual ~CByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads exactly count bytes at offset; false when they are not all there.
    virtual bool ReadAt(uint64_t offset, void* out, size_t count) const = 0;
};

class CMemorySource : public CByteSource {
public:
    explicit CMemorySource(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    uint64_t Size() const override { return m_bytes.size(); }
    bool ReadAt(uint64_t offset, void* out, size_t count) const override;

private:
    std::span<const uint8_t> m_bytes;
};

// Pixel memory of the decoders. Big blocks are aligned to 2 MiB and asked for huge pages, since
// faulting in a large fresh picture page by page costs about as much as a third of decoding a
// JPEG into it. Allocation failure throws std::bad_alloc.
struct CPixBufferFree {
    void operator()(uint8_t* p) const;
};
using CPixBuffer = std::unique_ptr<uint8_t[], CPixBufferFree>;
CPixBuffer AllocatePixBuffer(size_t size);

// The 24-bit picture every decoder makes: rows bottom-up, blue, green, red, padded to 4 bytes.
struct CPixPicture {
    int width = 0;
    int height = 0;
    size_t rowLength = 0;
    CPixBuffer bits;
    int sourceDepth = 0;

    // Checks the dimensions against the limits (in 64-bit arithmetic) before allocating. The bits
    // are black when zeroed is set; otherwise only the row padding is cleared and the decoder
    // writes every pixel.
    bool Allocate(int64_t width, int64_t height, const CPixLimits& limits, bool zeroed = true);
    // Row y counted from the top of the picture.
    uint8_t* RowFromTop(int y) { return bits.get() + static_cast<size_t>(height - 1 - y) * rowLength; }
    void SetPixel(uint8_t* row, int x, uint8_t red, uint8_t green, uint8_t blue)
    {
        row[3 * x] = blue;
        row[3 * x + 1] = green;
        row[3 * x + 2] = red;
    }
};

// True when width and height are each 1..maxSide and their product is within maxPixels.
bool PixDimensionsFit(int64_t width, int64_t height, const CPixLimits& limits);

bool DecodeBmp(std::span<const uint8_t> data, const CPixLimits& limits, CPixPicture& out);
bool DecodePcx(std::span<const uint8_t> data, const CPixLimits& limits, CPixPicture& out);
bool DecodeGif(std::span<const uint8_t> data, const CPixLimits& limits, CPixPicture& out);
bool DecodeJpeg(std::span<const uint8_t> data, const CPixLimits& limits, CPixPicture& out);
bool DecodeTiff(std::span<const uint8_t> data, const CPixLimits& limits, CPixPicture& out);
bool DecodePng(std::span<const uint8_t> data, const CPixLimits& limits, CPixPicture& out);

bool ReadBmpSize(const CByteSource& source, const CPixLimits& limits, int& width, int& height);
bool ReadPcxSize(const CByteSource& source, const CPixLimits& limits, int& width, int& height);
bool ReadGifSize(const CByteSource& source, const CPixLimits& limits, int& width, int& height);
bool ReadJpegSize(const CByteSource& source, const CPixLimits& limits, int& width, int& height);
bool ReadTiffSize(const CByteSource& source, const CPixLimits& limits, int& width, int& height);
bool ReadPngSize(const CByteSource& source, const CPixLimits& limits, int& width, int& height);

// Decodes with the decoder of the given format, whatever the bytes' magic, and makes the image
// at the depth (fuzz targets drive each decoder through it).
TxImage* TxDecodeAs(EPixFormat format, std::span<const uint8_t> data, int depth, const CPixLimits& limits);
bool TxReadSizeAs(EPixFormat format, const CByteSource& source, const CPixLimits& limits, int& width, int& height);
