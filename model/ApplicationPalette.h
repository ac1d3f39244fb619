#pragma once

#include <array>
#include <cstdint>
#include <memory>

// The one process-wide slot for the application palette's 256 colours, which the render kit
// registry fills for the current kit. The table itself is immutable; setting the slot swaps the
// whole table atomically, so any thread may read it while another replaces it.

struct CPaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
};
using CPaletteTable = std::array<CPaletteEntry, 256>;

// Null empties the slot.
void SetApplicationPalette(std::shared_ptr<const CPaletteTable> table);
// The current table, or null while the slot is empty.
std::shared_ptr<const CPaletteTable> GetApplicationPalette();
