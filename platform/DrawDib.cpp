#include "platform/DrawDib.h"

#include "model/Dib.h"

#include <QPainter>

#include <vector>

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
    return DibRectToImage(dib, QRect(0, 0, dib.GetWidth(), dib.GetHeight()));
}

QImage DibRectToImage(const CDib& dib, const QRect& source)
{
    const int width = dib.GetWidth(), height = dib.GetHeight();
    if (dib.GetBits() == nullptr || width <= 0 || height <= 0)
        return QImage();
    const QRect part = source.intersected(QRect(0, 0, width, height));
    if (part.isEmpty())
        return QImage();
    QImage image(part.width(), part.height(), QImage::Format_RGB32);
    const bool is565 = DibIs565(dib.GetHeader());
    const size_t rowLength = dib.GetRowLength();
    for (int y = 0; y < part.height(); ++y) {
        const uint8_t* row = dib.GetBits() + static_cast<size_t>(height - 1 - (part.top() + y)) * rowLength;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            out[x] = PixelAt(dib, row, part.left() + x, is565);
    }
    return image;
}

void DrawDib(QPainter& painter, const CDib& dib, const QRect& destination, const QRect& source, DrawDibScale scale)
{
    if (destination.isEmpty())
        return;
    if (scale == DrawDibScale::Nearest) {
        if (source.isEmpty())
            return;
        const QImage part = DibRectToImage(dib, source);
        if (part.isNull())
            return;
        // Destination pixel (i, j) shows source pixel (i * sw / dw, j * sh / dh), measured from
        // the source rectangle's corner; parts of the source off the picture are not drawn.
        const QRect clipped = source.intersected(QRect(0, 0, dib.GetWidth(), dib.GetHeight()));
        const int64_t dw = destination.width(), dh = destination.height(), sw = source.width(), sh = source.height();
        const int dx0 = static_cast<int>(((clipped.left() - source.left()) * dw + sw - 1) / sw);
        const int dx1 = static_cast<int>(((clipped.right() + 1 - source.left()) * dw + sw - 1) / sw);
        const int dy0 = static_cast<int>(((clipped.top() - source.top()) * dh + sh - 1) / sh);
        const int dy1 = static_cast<int>(((clipped.bottom() + 1 - source.top()) * dh + sh - 1) / sh);
        if (dx1 <= dx0 || dy1 <= dy0)
            return;
        QImage scaled(dx1 - dx0, dy1 - dy0, QImage::Format_RGB32);
        std::vector<int> columns(static_cast<size_t>(dx1 - dx0));
        for (int i = dx0; i < dx1; ++i)
            columns[static_cast<size_t>(i - dx0)] = static_cast<int>(i * sw / dw) - (clipped.left() - source.left());
        for (int j = dy0; j < dy1; ++j) {
            const int sy = static_cast<int>(j * sh / dh) - (clipped.top() - source.top());
            const auto* in = reinterpret_cast<const QRgb*>(part.constScanLine(sy));
            auto* out = reinterpret_cast<QRgb*>(scaled.scanLine(j - dy0));
            for (size_t i = 0; i < columns.size(); ++i)
                out[i] = in[columns[i]];
        }
        painter.drawImage(destination.topLeft() + QPoint(dx0, dy0), scaled);
        return;
    }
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
