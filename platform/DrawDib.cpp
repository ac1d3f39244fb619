#include "platform/DrawDib.h"

#include "model/Dib.h"

#include <QPainter>

namespace {

QRgb PixelAt(const CDib& dib, const uint8_t* row, int x, bool is565)
{
    const BITMAPINFOHEADER* h = dib.GetHeader();
    switch (h->biBitCount) {
    case 1:
    case 4:
    case 8: {
        const int bits = h->biBitCount;
        const int perByte = 8 / bits;
        const unsigned index = (row[x / perByte] >> (8 - bits * (x % perByte + 1))) & ((1u << bits) - 1);
        if (static_cast<int>(index) >= dib.GetColorCount())
            return qRgb(0, 0, 0);
        const RGBQUAD& q = dib.GetInfo()->colors[index];
        return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    case 16: {
        const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
        if (is565)
            return qRgb((v >> 11) << 3, ((v >> 5) & 0x3F) << 2, (v & 0x1F) << 3);
        return qRgb(((v >> 10) & 0x1F) << 3, ((v >> 5) & 0x1F) << 3, (v & 0x1F) << 3);
    }
    case 24:
        return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32:
        return qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default:
        return qRgb(0, 0, 0);
    }
}

} // namespace

QImage DibToImage(const CDib& dib)
{
    const int width = dib.GetWidth(), height = dib.GetHeight();
    if (dib.GetBits() == nullptr || width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    const bool is565 = DibIs565(dib.GetHeader());
    const size_t rowLength = dib.GetRowLength();
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = dib.GetBits() + static_cast<size_t>(height - 1 - y) * rowLength;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = PixelAt(dib, row, x, is565);
    }
    return image;
}

void DrawDib(QPainter& painter, const CDib& dib, const QRect& destination, const QRect& source)
{
    if (destination.isEmpty())
        return;
    const QImage image = DibToImage(dib);
    if (image.isNull())
        return;
    if (destination.size() == source.size()) {
        painter.drawImage(destination.topLeft(), image, source);
        return;
    }
    const QImage part = image.copy(source);
    if (part.isNull())
        return;
    painter.drawImage(destination.topLeft(),
                      part.scaled(destination.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
