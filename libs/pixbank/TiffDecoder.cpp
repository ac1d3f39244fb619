// TIFF files through libtiff, first directory only, read by libtiff's RGBA reader with the
// bottom-left orientation. Each call opens its own handle with its own error and warning
// handlers (nothing is printed, no process-wide handler is set) and a cap on single allocations.
// Alpha is ignored.

#include "libs/pixbank/PixDecoders.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <vector>

namespace {

constexpr tmsize_t kMaxSingleAllocation = tmsize_t{256} << 20;

struct CTiffInput {
    const CByteSource* source;
    uint64_t pos = 0;
    bool failed = false;  // an error was reported, or a read met the end of the file
};

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t count)
{
    auto* in = static_cast<CTiffInput*>(handle);
    uint64_t size = in->source->Size();
    if (count <= 0)
        return 0;
    // libtiff reads past the end only for a file cut short; it then goes on with defaults (a
    // palette picture without its colour map becomes grey), so the file counts as failed.
    if (in->pos >= size || static_cast<uint64_t>(count) > size - in->pos)
        in->failed = true;
    if (in->pos >= size)
        return 0;
    size_t n = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(count), size - in->pos));
    if (!in->source->ReadAt(in->pos, out, n))
        return -1;
    in->pos += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* in = static_cast<CTiffInput*>(handle);
    uint64_t base = whence == SEEK_CUR ? in->pos : whence == SEEK_END ? in->source->Size() : 0;
    // A relative seek backwards arrives as a wrapped unsigned offset; the sum wraps back. Any
    // position past the end only makes later reads short.
    in->pos = base + offset;
    return in->pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<CTiffInput*>(handle)->source->Size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Warnings are dropped. Any error counts: libtiff goes on after some (a tag it could not read is
// "ignored"), which would give a picture without, for example, its colour map.
int WarningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }
int ErrorHandler(TIFF*, void* failed, const char*, const char*, va_list)
{
    *static_cast<bool*>(failed) = true;
    return 1;
}

struct CTiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using CTiffHandle = std::unique_ptr<TIFF, CTiffCloser>;

CTiffHandle OpenTiff(CTiffInput& input)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, ErrorHandler, &input.failed);
    TIFFOpenOptionsSetWarningHandlerExtR(options, WarningHandler, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
    TIFF* tif = TIFFClientOpenExt("image", "rm", &input, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                  UnmapProc, options);
    TIFFOpenOptionsFree(options);
    CTiffHandle handle(tif);
    if (input.failed)
        handle.reset();
    return handle;
}

bool ReadDimensions(TIFF* tif, const CPixLimits& limits, uint32_t& width, uint32_t& height)
{
    return TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) == 1
        && PixDimensionsFit(width, height, limits);
}

} // namespace

bool ReadTiffSize(const CByteSource& source, const CPixLimits& limits, int& width, int& height)
{
    CTiffInput input{&source};
    CTiffHandle tif = OpenTiff(input);
    uint32_t w = 0, h = 0;
    if (!tif || !ReadDimensions(tif.get(), limits, w, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool DecodeTiff(std::span<const uint8_t> data, const CPixLimits& limits, CPixPicture& out)
{
    CMemorySource source(data);
    CTiffInput input{&source};
    CTiffHandle tif = OpenTiff(input);
    uint32_t width = 0, height = 0;
    if (!tif || !ReadDimensions(tif.get(), limits, width, height))
        return false;
    char message[1024];
    if (TIFFRGBAImageOK(tif.get(), message) != 1)
        return false;
    uint16_t bitsPerSample = 1, samples = 1;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);

    std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
    if (TIFFReadRGBAImageOriented(tif.get(), width, height, raster.data(), ORIENTATION_BOTLEFT, 1) != 1
        || input.failed)
        return false;
    if (!out.Allocate(width, height, limits, false))
        return false;
    out.sourceDepth = std::min(32, int{bitsPerSample} * int{samples});
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* in = raster.data() + static_cast<size_t>(y) * width;
        uint8_t* row = out.bits.get() + y * out.rowLength;
        for (uint32_t x = 0; x < width; ++x)
            out.SetPixel(row, static_cast<int>(x), static_cast<uint8_t>(TIFFGetR(in[x])),
                         static_cast<uint8_t>(TIFFGetG(in[x])), static_cast<uint8_t>(TIFFGetB(in[x])));
    }
    return true;
}
