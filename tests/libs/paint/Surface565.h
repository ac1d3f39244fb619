/*
 * Builds a header, its three colour masks and the pixel rows in memory as a DIB reader expects
 * them; At turns top-down coordinates into places in the bottom-up rows.
 */
#pragma once

// The painting library tests' picture: a 16-bit 5-6-5 bottom-up surface with its header.

#include "libs/paint/PaintTool.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace painttest {

// A 16-bit 5-6-5 bottom-up picture with its header, filled with one colour.
struct Surface {
    // stride counts 16-bit pixels, not bytes, and pads rows to 4 bytes: w = 5 gives 13 / 4 * 2 =
    // 6.
    Surface(int w, int h, uint32_t color = 0xFFFFFF) : width(w), height(h), stride((w * 2 + 3) / 4 * 2)
    {
        std::memset(&info, 0, sizeof info);
        info.h.biSize = 40;
        info.h.biWidth = w;
        info.h.biHeight = h;
        info.h.biPlanes = 1;
        info.h.biBitCount = 16;
        info.h.biCompression = kDibBitFields;
        info.masks[0] = kMask565Red;
        info.masks[1] = kMask565Green;
        info.masks[2] = kMask565Blue;
        bits.assign(static_cast<size_t>(stride) * h, Rgb565FromColor(color));
    }
    uint16_t& At(int x, int y) { return bits[static_cast<size_t>(height - 1 - y) * stride + x]; }
    uint8_t* Bits() { return reinterpret_cast<uint8_t*>(bits.data()); }
    const BITMAPINFOHEADER* Header() const { return &info.h; }
    // Goes through At, so the padding pixel of an odd width, which holds the fill colour too, is
    // not counted.
    int Count(uint16_t value)
    {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += At(x, y) == value;
        return n;
    }

    // The masks must directly follow the header, where a bit-fields DIB keeps them.
    struct {
        BITMAPINFOHEADER h;
        uint32_t masks[3];
    } info;
    int width, height, stride;
    std::vector<uint16_t> bits;
};

} // namespace painttest
