#pragma once

#include <array>
#include <cstdint>

// The 236 program colours that the application palette of an 8-bit render kit holds at the
// palette indexes 10 to 245, and the nearest-colour search over them.

struct CProgramColor {
    uint8_t red, green, blue;
};

constexpr int kProgramColorCount = 236;
constexpr int kProgramColorFirstIndex = 10;  // palette index of AppPaletteColors[0]

extern const std::array<CProgramColor, kProgramColorCount> AppPaletteColors;

// Palette index (10-245) of the program colour nearest to the colour in squared distance; the
// first one wins on ties.
int FindNearestColor(uint8_t red, uint8_t green, uint8_t blue);

// 5-6-5 key of a colour.
constexpr uint16_t Key565(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
}

// Palette index of a 5-6-5 key: the nearest program colour to the key's representative colour,
// looked up once per key for the whole run through a cache that any thread may use.
uint8_t PaletteIndexOfKey(uint16_t key);

inline uint8_t PaletteIndexOfColor(uint8_t red, uint8_t green, uint8_t blue)
{
    return PaletteIndexOfKey(Key565(red, green, blue));
}
