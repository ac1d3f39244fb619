/*
 * Turns the frame description a render context hands out into a QImage, settling format and
 * storage first so that each failure returns before the caller's image is touched.
 */
#include "renderhost/FrameImage.h"

#include "renderhost/RenderContext.h"
#include "renderhost/RenderKitList.h"

#include <QtGui/QImage>

#include <algorithm>

bool CopyFrameImage(CRenderContext& context, QImage& image)
{
    CFrameBits frame;
    if (!context.GetFrameBits(frame))
        return false;
    // GetFrameBits only passes depths of 8, 16, 24 and 32, so the last case is 32.
    const QImage::Format format = frame.bitsPerPixel == 8    ? QImage::Format_Indexed8
                                  : frame.bitsPerPixel == 16 ? QImage::Format_RGB16
                                  : frame.bitsPerPixel == 24 ? QImage::Format_BGR888
                                                             : QImage::Format_RGB32;
    if (image.width() != frame.width || image.height() != frame.height || image.format() != format) {
        QImage fresh(frame.width, frame.height, format);
        // A failed allocation gives a null image, checked before the move so the old picture
        // survives.
        if (fresh.isNull())
            return false;
        image = std::move(fresh);
    }
    // Set on every call, since a reused image would otherwise keep the colours of an earlier
    // palette.
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> table;
        table.reserve(256);
        for (const CPaletteEntry& entry : GetRenderKitList().GetPalette().entries)
            table.push_back(qRgb(entry.red, entry.green, entry.blue));
        image.setColorTable(table);
    }
    // The frame's rows run bottom first.
    const size_t rowBytes = size_t(frame.width) * size_t(frame.bitsPerPixel / 8);
    const auto* bits = static_cast<const uchar*>(frame.bits);
    for (int y = 0; y < frame.height; ++y)
        std::copy_n(bits + size_t(frame.height - 1 - y) * size_t(frame.pitch), rowBytes, image.scanLine(y));
    return true;
}
