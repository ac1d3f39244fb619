// JPEG files through TurboJPEG: baseline, progressive and greyscale, any subsampling; CMYK and
// YCCK files are decoded as CMYK and converted. One decompressor per call, so threads never
// share one. A decoder warning (data that ends early, which the decoder fills in) keeps the
// image; an error gives none.

#include "libs/pixbank/PixDecoders.h"

#include <turbojpeg.h>

#include <vector>

namespace {

struct CTjCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using CTjHandle = std::unique_ptr<void, CTjCloser>;

bool IsFrameMarker(uint8_t m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// A decode call's result: success, or a failure that is only a warning.
bool Succeeded(tjhandle tj, int result) { return result == 0 || tjGetErrorCode(tj) == TJERR_WARNING; }

inline uint8_t Mul255(int a, int b) { return static_cast<uint8_t>((a * b + 127) / 255); }

} // namespace

bool ReadJpegSize(const CByteSource& source, const CPixLimits& limits, int& width, int& height)
{
    uint8_t b[9];
    if (!source.ReadAt(0, b, 2) || b[0] != 0xFF || b[1] != 0xD8)
        return false;
    uint64_t pos = 2;
    while (true) {
        // A marker: one or more 0xFF fill bytes, then its code.
        if (!source.ReadAt(pos, b, 1) || b[0] != 0xFF)
            return false;
        uint8_t code = 0xFF;
        while (code == 0xFF) {
            if (!source.ReadAt(++pos, &code, 1))
                return false;
        }
        ++pos;
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue;  // markers without a length
        if (code == 0xD9 || code == 0xDA)
            return false;  // the image or its end came before any frame header
        if (!source.ReadAt(pos, b, 2))
            return false;
        uint32_t length = static_cast<uint32_t>(b[0] << 8 | b[1]);
        if (length < 2)
            return false;
        if (IsFrameMarker(code)) {
            if (length < 8 || !source.ReadAt(pos + 2, b, 5))
                return false;
            int h = b[1] << 8 | b[2], w = b[3] << 8 | b[4];
            if (!PixDimensionsFit(w, h, limits))
                return false;
            width = w;
            height = h;
            return true;
        }
        pos += length;
    }
}

bool DecodeJpeg(std::span<const uint8_t> data, const CPixLimits& limits, CPixPicture& out)
{
    if (data.empty())
        return false;
    CTjHandle tj(tjInitDecompress());
    if (!tj)
        return false;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), data.data(), data.size(), &width, &height, &subsampling, &colorspace) != 0)
        return false;
    if (!out.Allocate(width, height, limits, false))
        return false;
    out.sourceDepth = colorspace == TJCS_GRAY ? 8 : 24;
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_LIMITSCANS;

    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
        std::vector<uint8_t> cmyk(static_cast<size_t>(width) * height * 4);
        if (!Succeeded(tj.get(), tjDecompress2(tj.get(), data.data(), data.size(), cmyk.data(), width, width * 4,
                                               height, TJPF_CMYK, flags))) {
            out.bits.reset();
            return false;
        }
        // The stored CMYK values are inverted, as the decoder delivers them: full ink is 0.
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = cmyk.data() + static_cast<size_t>(y) * width * 4;
            uint8_t* row = out.bits.get() + static_cast<size_t>(y) * out.rowLength;
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = in + 4 * x;
                out.SetPixel(row, x, Mul255(p[0], p[3]), Mul255(p[1], p[3]), Mul255(p[2], p[3]));
            }
        }
        return true;
    }

    // Straight into the final rows: bottom-up, padded pitch.
    if (!Succeeded(tj.get(), tjDecompress2(tj.get(), data.data(), data.size(), out.bits.get(), width,
                                           static_cast<int>(out.rowLength), height, TJPF_BGR, flags))) {
        out.bits.reset();
        return false;
    }
    return true;
}
