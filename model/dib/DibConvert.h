#pragma once

#include "model/dib/DibFormat.h"

#include <cstdint>
#include <memory>

// The three pixel-format converters. Each takes a source header (followed by its colour table or
// masks) and its bits, of 4, 8, 16 or 24 bits per pixel, uncompressed or bit fields, and gives
// new bits of the target depth with the same width and height (rows bottom-up, padded to 4
// bytes), or null for any other source. The caller vouches that the colour table and the bits are
// as long as the header says.
//
// All three read 16-bit sources alike: bit fields with the 5-6-5 masks are 5-6-5 keys as they
// stand, anything else is 5-5-5. A 4- or 8-bit pixel at or beyond the colour count is read as a
// black table entry; nothing past the colour count is read.

// 8 bits: indexes of the program colours (10-245; 0 for pixels beyond the colour count).
std::unique_ptr<uint8_t[]> ConvertDibTo8(const BITMAPINFOHEADER* source, const uint8_t* bits);
// 16 bits 5-6-5, 0 being the transparent key.
std::unique_ptr<uint8_t[]> ConvertDibTo16(const BITMAPINFOHEADER* source, const uint8_t* bits);
// 24 bits, bytes blue, green, red.
std::unique_ptr<uint8_t[]> ConvertDibTo24(const BITMAPINFOHEADER* source, const uint8_t* bits);

// The tables that go with the converters' results in an info block: the 5-6-5 masks of a
// 16-bit result, and the program colours that an 8-bit result's indexes refer to (the other
// entries are left as they are).
void PutDibMasks565(CDibInfo& info);
void PutDibProgramColors(CDibInfo& info);
