// The 236 program colours of the application palette (entries 10 to 245 for an 8-bit kit). The
// bitmap converters' nearest-colour search uses the same table and answers table index + 10.
#pragma once

#include <array>
#include <cstdint>

struct CPaletteColor {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

extern const std::array<CPaletteColor, 236> AppPaletteColors;
