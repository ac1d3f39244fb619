#pragma once

#include "model/Dib.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The pictures the painter exchanges with other programs, without the window system: a BMP file
// ("image/bmp": the 14-byte file header and a packed bitmap), or PNG, JPEG, GIF and TIFF files
// through the image library's memory decoders.

// The clipboard types read, in the order they are preferred.
inline constexpr std::string_view kPastedImageTypes[] = {"image/bmp", "image/png", "image/jpeg", "image/gif",
                                                         "image/tiff"};

// The picture in the bytes of that type as a 16-bit 5-6-5 bitmap; false, leaving out without
// bits, for an unknown type, bytes that are not a readable picture (a BMP file must be
// uncompressed or bit fields), or a picture wider or higher than nMaxSide.
bool ReadPastedImage(std::string_view type, std::span<const uint8_t> bytes, int nMaxSide, CDib& out);

// The picture as the bytes of a BMP file (empty when it has no bits).
std::vector<uint8_t> MakeBmpFileBytes(const CDib& dib);
