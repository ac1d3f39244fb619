#pragma once

#include "model/Dib.h"

class QImage;
class QMimeData;

// Pictures on the clipboard. Copy offers a picture twice: as "image/bmp" bytes (a BMP file) and
// as an image, which other programs receive as PNG. Paste takes the first form offered of
// "image/bmp", "image/png", "image/jpeg", "image/gif", "image/tiff" and a plain image.

// Puts the picture (any depth CDib::ConvertFrom reads) on the clipboard; false when the
// memory for it could not be had (the clipboard is then left as it was).
bool PutClipboardImage(const CDib& dib);
// The mime data that PutClipboardImage hands to the clipboard (null when memory runs out).
QMimeData* MakeImageMimeData(const CDib& dib);
// Whether the clipboard offers any of the forms Paste reads.
bool ClipboardOffersImage();
bool MimeDataOffersImage(const QMimeData* data);
// The clipboard's picture as a 16-bit bitmap; false when there is none, it cannot be read, or it
// is wider or higher than nMaxSide.
bool ReadClipboardImage(CDib& out, int nMaxSide);
bool ReadMimeDataImage(const QMimeData* data, CDib& out, int nMaxSide);
// A QImage as a 16-bit bitmap; false for a null image, one beyond nMaxSide, or no memory.
bool ImageToDib(const QImage& image, CDib& out16, int nMaxSide);
