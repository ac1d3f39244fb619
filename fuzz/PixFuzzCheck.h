#pragma once

// The shared body of the image decoder fuzz targets: the same bytes decoded at 8, 16 and 24 bits
// with a small pixel cap, each image's header checked for consistency, and the size reader's
// answer compared with the image's whenever both succeed.

#include "libs/pixbank/PixDecoders.h"

#include <cstdlib>

inline void FuzzPixDecoder(EPixFormat format, const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    const CPixLimits limits{4096, uint64_t{1} << 20, uint64_t{64} << 20};
    int sizeWidth = 0, sizeHeight = 0;
    CMemorySource source(bytes);
    const bool sized = TxReadSizeAs(format, source, limits, sizeWidth, sizeHeight);

    int width = -1, height = -1;
    for (int depth : {8, 16, 24}) {
        TxImage* image = TxDecodeAs(format, bytes, depth, limits);
        if (image == nullptr)
            continue;
        const uint8_t* bits = nullptr;
        const BITMAPINFOHEADER* h = TxGetImageData(image, bits);
        if (h == nullptr || bits == nullptr || h->biSize != 40 || h->biPlanes != 1 || h->biBitCount != depth
            || h->biWidth < 1 || h->biHeight < 1 || h->biSizeImage != DibRowLength(depth, h->biWidth) * h->biHeight)
            std::abort();
        if (width >= 0 && (width != h->biWidth || height != h->biHeight))
            std::abort();
        width = h->biWidth;
        height = h->biHeight;
        // Touch every byte, so that the sanitizers see a short or uninitialised block.
        unsigned sum = 0;
        for (uint32_t i = 0; i < h->biSizeImage; ++i)
            sum += bits[i];
        if (depth == 8)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    uint8_t v = bits[y * DibRowLength(8, width) + x];
                    if (v < 10 || v > 245)
                        std::abort();
                }
        (void)sum;
        TxDeleteImage(image);
    }
    if (sized && width >= 0 && (sizeWidth != width || sizeHeight != height))
        std::abort();
}
