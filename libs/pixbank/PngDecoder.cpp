// PNG files through libspng. The alpha channel and a transparency chunk are ignored: the colours
// are kept as stored, as the BMP reader ignores alpha.

#include "libs/pixbank/PixDecoders.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Lets the early returns of DecodePng release the context without a cleanup path of their own.
struct CSpngCloser {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Samples per pixel. Greyscale and palette pictures take the default of 1, so a 4-bit palette file
// reports a source depth of 4.
int ChannelCount(uint8_t colorType)
{
    switch (colorType) {
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
        return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR:
        return 3;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of int.
uint32_t U32BE(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

} // namespace

bool ReadPngSize(const CByteSource& source, const CPixLimits& limits, int& width, int& height)
{
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t head[24];
    // The 8-byte signature is followed by the chunk's length and type, then width and height, so
    // 24 bytes are enough.
    if (!source.ReadAt(0, head, sizeof head) || std::memcmp(head, kSignature, 8) != 0
        || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    uint32_t w = U32BE(head + 16), h = U32BE(head + 20);
    if (!PixDimensionsFit(w, h, limits))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool DecodePng(std::span<const uint8_t> data, const CPixLimits& limits, CPixPicture& out)
{
    std::unique_ptr<spng_ctx, CSpngCloser> ctx(spng_ctx_new(0));
    if (!ctx)
        return false;
    spng_set_image_limits(ctx.get(), static_cast<uint32_t>(limits.maxSide), static_cast<uint32_t>(limits.maxSide));
    spng_set_chunk_limits(ctx.get(), size_t{16} << 20, size_t{64} << 20);
    if (spng_set_png_buffer(ctx.get(), data.data(), data.size()) != 0)
        return false;
    spng_ihdr ihdr{};
    // The limits given to libspng bound only the sides; this also bounds their product.
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0 || !PixDimensionsFit(ihdr.width, ihdr.height, limits))
        return false;
    size_t size = 0;
    // The copy loop below steps three bytes per pixel, so the buffer must have exactly that size.
    if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size) != 0
        || size != static_cast<size_t>(ihdr.width) * ihdr.height * 3)
        return false;
    std::vector<uint8_t> rgb(size);
    if (spng_decode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_RGB8, 0) != 0)
        return false;
    // Zeroing is skipped because the loop writes every pixel. Allocating after the decode means a
    // broken file leaves out untouched.
    if (!out.Allocate(ihdr.width, ihdr.height, limits, false))
        return false;
    // Four channels of 16 bits make 64, reported as 32.
    out.sourceDepth = std::min(32, ihdr.bit_depth * ChannelCount(ihdr.color_type));
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* in = rgb.data() + static_cast<size_t>(y) * out.width * 3;
        uint8_t* row = out.RowFromTop(y);
        for (int x = 0; x < out.width; ++x)
            out.SetPixel(row, x, in[3 * x], in[3 * x + 1], in[3 * x + 2]);
    }
    return true;
}
