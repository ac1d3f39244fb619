#pragma once

#include "model/dib/DibFormat.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The program's in-memory picture: an info block (the 40-byte header and room for 256 colours)
// and the pixel bits, rows bottom-up and padded to 4 bytes. Each part keeps its address until an
// operation replaces it, so the two pointers can be handed on as an in-memory image. Memory
// exhaustion raises std::bad_alloc. Drawing lives on the Qt side.
class CDib {
public:
    CDib();
    ~CDib();
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // Depth 1, 4, 8, 16, 24 or 32; width and height 1-16384 and at most 2^26 pixels. Given bits
    // are taken over (they must hold the image size); otherwise new bits are white. The colour table: 1 bit black and white, 4 bits the 16
    // display colours, 8 bits the application palette (zero while there is none), 16 bits the
    // 5-6-5 masks. Fails, leaving no bits, for another depth or a size beyond the image cap.
    bool Create(int depth, int width, int height, std::unique_ptr<uint8_t[]> bits = nullptr);
    void CopyFrom(const CDib& other);
    // Exchanges the two pictures' info blocks and bits (their addresses go with them).
    void Swap(CDib& other) noexcept
    {
        m_info.swap(other.m_info);
        m_bits.swap(other.m_bits);
        std::swap(m_bitsSize, other.m_bitsSize);
    }
    // The source converted to 8, 16 or 24 bits. At 8 bits the colour table is the program
    // colours at 10-245, which the converted indexes refer to, whatever the current kit.
    bool ConvertFrom(const CDib& source, int depth);
    // Reads an image file at 24 bits through the image library.
    bool Load(const std::string& path);
    // Writes a .bmp file through a temporary file; a failure leaves an existing file untouched.
    bool SaveBmp(const std::string& path) const;
    // The packed form: header, colours, bits. Empty when there are no bits.
    std::vector<uint8_t> ToGlobalHandle() const;
    // Reads a packed bitmap after checking it against the block's size; false, leaving no bits,
    // for a block that is malformed or not uncompressed (bit fields allowed).
    bool FromGlobalHandle(std::span<const uint8_t> block);
    // Becomes a copy of the rectangle of the source (which may be this picture); the part
    // outside the source is white.
    void CopyRectFrom(const CDib& source, const CDibRect& rect);
    // Copies bottom-up rows of the rectangle's size (padded to 4 bytes) into the picture, clipped
    // to it; non-zero when anything was copied.
    int PasteBits(std::span<const uint8_t> rows, const CDibRect& rect);
    // Fills a 16-bit 5-6-5 picture with the colour (red in the low byte), rounded to 5-6-5.
    void Fill565(uint32_t rgb);
    void MirrorHorizontal();
    void FlipVertical();

    CDibInfo* GetInfo() { return m_info.get(); }
    const CDibInfo* GetInfo() const { return m_info.get(); }
    BITMAPINFOHEADER* GetHeader() { return &m_info->header; }
    const BITMAPINFOHEADER* GetHeader() const { return &m_info->header; }
    uint8_t* GetBits() { return m_bits.get(); }
    const uint8_t* GetBits() const { return m_bits.get(); }
    int GetWidth() const { return m_info->header.biWidth; }
    int GetHeight() const { return m_info->header.biHeight; }
    int GetBitCount() const { return m_info->header.biBitCount; }
    size_t GetImageSize() const { return m_bits ? m_bitsSize : 0; }
    size_t GetRowLength() const;
    // Entries of the colour table (or mask words) the header counts, at most 256.
    int GetColorCount() const;

private:
    void FreeBits();

    std::unique_ptr<CDibInfo> m_info;
    std::unique_ptr<uint8_t[]> m_bits;
    size_t m_bitsSize = 0;
};
