// GIF files through giflib, first image only: the output is the logical screen with that image
// placed at its offset. The file is read record by record up to the first image; later frames
// are never read.

#include "libs/pixbank/PixDecoders.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Decodes a GIF's first image onto its logical screen, or reads just the screen's size. DecodeGif
// opens giflib on a CGifInput, from which ReadGifBytes feeds it through UserData. DecodeGifFile
// fills the screen with the background colour and walks the records: SkipExtension picks up the
// transparent index on the way, and the first image descriptor goes to DrawImage, which ends the
// walk. The order matters, because giflib reads the data strictly forward and the transparent
// index comes before the image it applies to.
struct CGifInput {
    std::span<const uint8_t> data;
    size_t pos = 0;
};

// Hands over at most what is left and answers that count, so giflib sees a short read at the end
// of the data. pos never passes the end, which keeps the subtraction from wrapping.
int ReadGifBytes(GifFileType* gif, GifByteType* out, int count)
{
    auto* in = static_cast<CGifInput*>(gif->UserData);
    size_t n = std::min(static_cast<size_t>(count < 0 ? 0 : count), in->data.size() - in->pos);
    if (n > 0)
        std::memcpy(out, in->data.data() + in->pos, n);
    in->pos += n;
    return static_cast<int>(n);
}

// Lets the unique_ptr in DecodeGif close the decoder on each way out; an error from closing is
// ignored.
struct CGifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Reads one extension to its end. Only a graphics control block changes the transparent index; a
// later one replaces it, and one without transparency sets it back to -1.
bool SkipExtension(GifFileType* gif, int& transparent)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK)
        return false;
    // The first byte of a block is its length; the data starts at the second.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
            transparent = gcb.TransparentColor;
    }
    // The remaining sub-blocks must be read too, or the next record type would be taken from the
    // middle of this extension.
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK)
            return false;
    return true;
}

bool DrawImage(GifFileType* gif, const CPixLimits& limits, int transparent, const uint8_t background[3], CPixPicture& out)
{
    if (DGifGetImageDesc(gif) != GIF_OK)
        return false;
    const GifImageDesc& desc = gif->Image;
    // The image's own colour map goes before the screen's.
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    // The image's size is separate from the screen's, so it needs its own check before it sizes
    // the line buffer.
    if (map == nullptr || map->Colors == nullptr || !PixDimensionsFit(desc.Width, desc.Height, {65535, limits.maxPixels, 0}))
        return false;
    out.sourceDepth = map->BitsPerPixel;

    std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
    // Interlaced rows arrive in four passes: for 10 rows these are 0, 8, then 4, then 2, 6, then
    // 1, 3, 5, 7, 9.
    static constexpr int kPassStart[4] = {0, 4, 2, 1};
    static constexpr int kPassStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = desc.Interlace ? kPassStart[pass] : 0;
        const int step = desc.Interlace ? kPassStep[pass] : 1;
        for (int r = start; r < desc.Height; r += step) {
            // Each row is read even when it falls off the screen, since the decoder delivers rows
            // in sequence and skipping one would shift the rest.
            if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK)
                return false;
            int64_t y = int64_t{desc.Top} + r;
            if (y < 0 || y >= out.height)
                continue;
            uint8_t* row = out.RowFromTop(static_cast<int>(y));
            for (int i = 0; i < desc.Width; ++i) {
                int64_t x = int64_t{desc.Left} + i;
                if (x < 0 || x >= out.width)
                    continue;
                int index = line[i];
                // Tested before the map's size, so a transparent index beyond the map still gives
                // the background rather than black.
                if (index == transparent)
                    out.SetPixel(row, static_cast<int>(x), background[0], background[1], background[2]);
                else if (index < map->ColorCount)
                    out.SetPixel(row, static_cast<int>(x), map->Colors[index].Red, map->Colors[index].Green,
                                 map->Colors[index].Blue);
                else
                    out.SetPixel(row, static_cast<int>(x), 0, 0, 0);
            }
        }
    }
    return true;
}

bool DecodeGifFile(GifFileType* gif, const CPixLimits& limits, CPixPicture& out)
{
    if (!out.Allocate(gif->SWidth, gif->SHeight, limits, false))
        return false;
    // Stays black when there is no global map or the background index lies outside it.
    uint8_t background[3] = {0, 0, 0};
    const ColorMapObject* global = gif->SColorMap;
    if (global != nullptr && global->Colors != nullptr && gif->SBackGroundColor >= 0
        && gif->SBackGroundColor < global->ColorCount) {
        const GifColorType& c = global->Colors[gif->SBackGroundColor];
        background[0] = c.Red, background[1] = c.Green, background[2] = c.Blue;
    }
    // The image may cover only part of the screen, so the whole of it is filled first.
    for (int y = 0; y < out.height; ++y) {
        uint8_t* row = out.RowFromTop(y);
        for (int x = 0; x < out.width; ++x)
            out.SetPixel(row, x, background[0], background[1], background[2]);
    }

    // Matches no pixel, as indices run from 0 to 255.
    int transparent = -1;
    while (true) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK)
            return false;
        switch (type) {
        case EXTENSION_RECORD_TYPE:
            if (!SkipExtension(gif, transparent))
                return false;
            break;
        case IMAGE_DESC_RECORD_TYPE:
            return DrawImage(gif, limits, transparent, background, out);
        default:
            return false;  // the end of the file, or a record no GIF has, before any image
        }
    }
}

} // namespace

// Needs only the first 10 bytes: the signature, then the screen's width and height, low byte
// first. Comparing four characters accepts both GIF87a and GIF89a.
bool ReadGifSize(const CByteSource& source, const CPixLimits& limits, int& width, int& height)
{
    uint8_t head[10];
    if (!source.ReadAt(0, head, sizeof head) || std::memcmp(head, "GIF8", 4) != 0)
        return false;
    int w = head[6] | head[7] << 8, h = head[8] | head[9] << 8;
    if (!PixDimensionsFit(w, h, limits))
        return false;
    width = w;
    height = h;
    return true;
}

bool DecodeGif(std::span<const uint8_t> data, const CPixLimits& limits, CPixPicture& out)
{
    // Declared before the decoder, which keeps a pointer to it, so that it is destroyed after the
    // decoder is closed.
    CGifInput input{data};
    int error = 0;
    std::unique_ptr<GifFileType, CGifCloser> gif(DGifOpen(&input, ReadGifBytes, &error));
    if (!gif)
        return false;
    if (!DecodeGifFile(gif.get(), limits, out)) {
        // An image that breaks off midway gives no picture, even if some rows were already drawn.
        out.bits.reset();
        return false;
    }
    return true;
}
