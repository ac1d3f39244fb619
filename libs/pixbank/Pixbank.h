#pragma once

#include "model/dib/DibFormat.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The image library: reads BMP, PCX, GIF, JPEG, TIFF and PNG files into device-independent
// bitmaps of 8, 16 or 24 bits per pixel. The format is found from the file's first bytes.
//
// What an image holds, whatever the file's format:
// - the header: size 40, planes 1, bit count = the depth asked, the picture's width and height,
//   rows bottom-up padded to 4 bytes, image size = row length x height;
// - 24 bits: compression 0, no colour table, bytes blue, green, red;
// - 16 bits: compression 3 with the masks 0xF800, 0x07E0, 0x001F after the header; every pixel
//   is its 5-6-5 key, 0 becoming 32, so that no pixel is the transparent key;
// - 8 bits: compression 0, 256 colours: the program colours at 10-245, black elsewhere; the
//   pixels use only 10-245.
//
// Every call may run on any thread at the same time as any other; the library has no
// process-wide mutable state. Failures give null (false) and print nothing.

struct TxImage;

// Limits every decoder keeps; the defaults are those of the file calls.
struct CPixLimits {
    int maxSide = 16384;                  // width and height each 1..maxSide
    uint64_t maxPixels = uint64_t{1} << 26;
    uint64_t maxFileSize = uint64_t{256} << 20;
};

// Reads the file (UTF-8 path) at 8, 16 or 24 bits per pixel; null for any other depth, a file
// that is not a regular file, a file too big, or one that cannot be decoded.
TxImage* TxReadImage(const std::string& path, int depth);

// The image's header followed by its colour table or masks; bits gets the pixel bits. Both stay
// valid until TxDeleteImage. A null image gives null and null bits.
const BITMAPINFOHEADER* TxGetImageData(const TxImage* image, const uint8_t*& bits);

// Width and height of the picture in the file, from its headers only: the same values
// TxReadImage gives for the file.
bool TxGetImageSize(const std::string& path, int& width, int& height);

// Frees everything the library allocated for the image. Null does nothing.
void TxDeleteImage(TxImage* image);

// Owns an image and frees it through TxDeleteImage.
struct TxImageDeleter {
    void operator()(TxImage* image) const { TxDeleteImage(image); }
};
using TxImagePtr = std::unique_ptr<TxImage, TxImageDeleter>;

// Bits per pixel of the file itself, whatever depth was asked: BMP and PCX their bits per
// pixel, GIF its colour table's bits, JPEG 24 (8 for greyscale), TIFF bits per sample x
// samples, PNG bit depth x channels; at most 32. 0 for a null image.
int TxGetImageSourceDepth(const TxImage* image);

// The same calls on a file held in memory, with the limits given (tests and fuzz targets).
TxImage* TxReadImageMemory(std::span<const uint8_t> data, int depth, const CPixLimits& limits = {});
bool TxGetImageSizeMemory(std::span<const uint8_t> data, int& width, int& height, const CPixLimits& limits = {});
