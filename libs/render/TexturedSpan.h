// The textured span loop of the rasteriser: perspective-correct nearest texels, wrapped, shaded
// by a face's factor, masked and keyed, one row run at a time.
#pragma once

#include <cstdint>

// A channel value times a shade, rounded to a byte (0 for nothing or less, 255 at most).
inline uint8_t ShadeByte(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 255.0)
        return 255;
    return static_cast<uint8_t>(value + 0.5);
}

// Each channel's value under the shade, already in its place: red at [0, 256), green at
// [256, 512), blue at [512, 768).
using ShadeTable = uint32_t[3 * 256];

void MakeShadeTable(double shade, ShadeTable& table);

[[gnu::always_inline]] inline uint32_t ShadeTexel(const uint32_t* table, uint32_t texel)
{
    return table[(texel >> 16) & 0xFF] | table[256 + ((texel >> 8) & 0xFF)] | table[512 + (texel & 0xFF)];
}

// One textured face's per-pixel state. Depth q and the texture coordinates times q (in texels)
// are affine on the screen: at pixel (x, y), q = q0 + dqdu x + dqdv y and so on.
struct CTexturedSpan {
    double q0, dqdu, dqdv;
    double u0, dudx, dudy, v0, dvdx, dvdy;
    const uint32_t* texels;
    int width, height, widthMask, heightMask; // masks: size - 1 for powers of two, else -1
    const uint8_t* mask;                      // 8 rows of 8 pixels, when masked
    uint32_t key;                             // texels of this value are not drawn, when keyed
    uint32_t flip;                            // xor-ed into every drawn colour
    const uint32_t* lut;                      // a ShadeTable, when shaded
    uint32_t shadeMultiplier;                 // when shaded: see ExactShadeMultiplier
};

// Draws pixels x0 <= x < x1 of row y (rows from the top) into the row's colour and depth: a
// pixel is drawn where its mask bit is set, its depth is nearer than the stored one and its
// texel is not the key.
using TexturedRunFunction = void (*)(const CTexturedSpan&, int y, int x0, int x1, uint32_t* color, float* depth);

// The multiplier m for which (c m + 2^23) >> 24 equals ShadeByte(c * shade) for every channel
// value c, or 0 when there is none: with it, a run shades by multiplying, else by the table.
uint32_t ExactShadeMultiplier(double shade);

// The run for a face whose span is filled in: the vector loop where the processor has it, the
// picture's texel count fits its indexes and a shaded face has its exact multiplier, else the
// scalar one. Both draw the same pixels.
TexturedRunFunction ChooseTexturedRun(const CTexturedSpan& span, bool masked, bool keyed, bool shaded,
                                      uint64_t texelCount);

int PowerOfTwoMask(int size);
