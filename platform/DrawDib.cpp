#include "platform/DrawDib.h"

#include "model/Dib.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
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


// The colour of a 5-6-5 value as the converters and the screen show it: each channel shifted
// up, the low bits clear.
inline QRgb Rgb32From565(uint16_t v)
{
    return 0xFF000000u | (static_cast<uint32_t>(v & 0xF800) << 8) | (static_cast<uint32_t>(v & 0x07E0) << 5)
           | (static_cast<uint32_t>(v & 0x1F) << 3);
}

// n 5-6-5 values as 32-bit colours; with AVX2 where the processor has it.
__attribute__((target_clones("avx2", "default"))) void Convert565(const uint16_t* __restrict values, int n,
                                                                   QRgb* __restrict out)
{
    for (int i = 0; i < n; ++i)
        out[i] = Rgb32From565(values[i]);
}

// Source pixels x0 to x0 + n - 1 of a picture row as 32-bit colours.
void ConvertRow(const CDib& dib, const uint8_t* row, int x0, int n, bool is565, QRgb* out)
{
    if (is565) {
        Convert565(reinterpret_cast<const uint16_t*>(row) + x0, n, out);
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = PixelAt(dib, row, x0 + i, is565);
}

// The painter's drawings come in many small rectangles: they are built in one image kept for
// the thread and grown when needed, instead of a new image each time. A drawing larger than a
// screenful gets an image of its own, so that the kept one stays small.
QImage& ScratchImage(int width, int height, QImage& own)
{
    constexpr int64_t kKeptPixels = int64_t{1} << 22;
    struct Scratch {
        QImage image;
        int width = 0, height = 0;
    };
    thread_local Scratch scratch;
    if (scratch.width >= width && scratch.height >= height)
        return scratch.image;
    const int w = std::max(width, scratch.width), h = std::max(height, scratch.height);
    if (static_cast<int64_t>(w) * h > kKeptPixels) {
        own = QImage(width, height, QImage::Format_RGB32);
        return own;
    }
    scratch.image = QImage(w, h, QImage::Format_RGB32);
    // An image that could not be made keeps nothing.
    scratch.width = scratch.image.isNull() ? 0 : w;
    scratch.height = scratch.image.isNull() ? 0 : h;
    return scratch.image;
}

void DrawNearest(QPainter& painter, const CDib& dib, const QRect& destination, const QRect& source)
{
    const int width = dib.GetWidth(), height = dib.GetHeight();
    if (source.isEmpty() || dib.GetBits() == nullptr || width <= 0 || height <= 0)
        return;
    const QRect clipped = source.intersected(QRect(0, 0, width, height));
    if (clipped.isEmpty())
        return;
    // Destination pixel (i, j) shows source pixel (i * sw / dw, j * sh / dh), measured from the
    // source rectangle's corner; parts of the source off the picture are not drawn.
    const int64_t dw = destination.width(), dh = destination.height(), sw = source.width(), sh = source.height();
    const bool unscaled = dw == sw && dh == sh;
    const int offX = clipped.left() - source.left(), offY = clipped.top() - source.top();
    const int endX = clipped.right() + 1 - source.left(), endY = clipped.bottom() + 1 - source.top();
    const int dx0 = unscaled ? offX : static_cast<int>((offX * dw + sw - 1) / sw);
    const int dx1 = unscaled ? endX : static_cast<int>((endX * dw + sw - 1) / sw);
    const int dy0 = unscaled ? offY : static_cast<int>((offY * dh + sh - 1) / sh);
    const int dy1 = unscaled ? endY : static_cast<int>((endY * dh + sh - 1) / sh);
    if (dx1 <= dx0 || dy1 <= dy0)
        return;
    const int outW = dx1 - dx0, outH = dy1 - dy0;
    QImage own;
    QImage& image = ScratchImage(outW, outH, own);
    if (image.isNull())
        return;
    const bool is565 = DibIs565(dib.GetHeader());
    const size_t rowLength = dib.GetRowLength();
    const uint8_t* const bits = dib.GetBits();
    auto sourceRow = [&](int sy) { return bits + static_cast<size_t>(height - 1 - (clipped.top() + sy)) * rowLength; };
    uchar* const target = image.bits();
    const size_t targetStride = static_cast<size_t>(image.bytesPerLine());
    auto targetRow = [&](int j) { return reinterpret_cast<QRgb*>(target + static_cast<size_t>(j) * targetStride); };
    if (unscaled) {
        // Each row converted straight into place.
        for (int j = 0; j < outH; ++j)
            ConvertRow(dib, sourceRow(j), clipped.left(), outW, is565, targetRow(j));
    } else {
        // The columns' source pixels, relative to the clipped rectangle, stepped without a
        // division each.
        thread_local std::vector<int> columns;
        thread_local std::vector<QRgb> converted;
        columns.resize(static_cast<size_t>(outW));
        int64_t num = static_cast<int64_t>(dx0) * sw;
        int64_t q = num / dw, rem = num % dw;
        for (int i = 0; i < outW; ++i) {
            columns[static_cast<size_t>(i)] = static_cast<int>(q) - offX;
            rem += sw;
            while (rem >= dw) {
                rem -= dw;
                ++q;
            }
        }
        const int first = columns.front(), count = columns.back() - first + 1;
        converted.resize(static_cast<size_t>(count));
        int previous = -1;
        for (int j = 0; j < outH; ++j) {
            QRgb* const out = targetRow(j);
            const int sy = static_cast<int>((dy0 + j) * sh / dh) - offY;
            if (sy == previous) {
                // A repeated source row: the row above again.
                std::memcpy(out, targetRow(j - 1), static_cast<size_t>(outW) * sizeof(QRgb));
                continue;
            }
            ConvertRow(dib, sourceRow(sy), clipped.left() + first, count, is565, converted.data());
            for (int i = 0; i < outW; ++i)
                out[i] = converted[static_cast<size_t>(columns[static_cast<size_t>(i)] - first)];
            previous = sy;
        }
    }
    painter.drawImage(destination.topLeft() + QPoint(dx0, dy0), image, QRect(0, 0, outW, outH));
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
        DrawNearest(painter, dib, destination, source);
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
