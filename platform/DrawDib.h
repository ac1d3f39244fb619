#pragma once

#include <QImage>
#include <QRect>

class CDib;
class QPainter;

// The picture as a top-down 32-bit QImage: 1-, 4- and 8-bit pictures through their colour table
// (an index beyond it is black), 16-bit ones as 5-6-5 bit fields or else 5-5-5, 24 and 32 bits
// as blue, green, red. A picture without bits gives a null image.
QImage DibToImage(const CDib& dib);
// The same for a rectangle of the picture only (top-down pixel coordinates, clipped to it); a
// null image when nothing of it lies on the picture.
QImage DibRectToImage(const CDib& dib, const QRect& source);

// How DrawDib scales: smoothly (area averaging), or by repeating pixels, so that each source
// pixel becomes an exact block when the destination is a whole multiple of the source.
enum class DrawDibScale { Smooth, Nearest };

// Draws the source rectangle of the picture (top-down pixel coordinates) into the destination.
// With equal sizes the pixels are copied unscaled to the destination's top-left; otherwise the
// source is stretched onto the destination with a smooth, area-averaging scale, or with
// Nearest by repeating pixels; Nearest converts only the source rectangle. An empty destination
// draws nothing.
void DrawDib(QPainter& painter, const CDib& dib, const QRect& destination, const QRect& source,
             DrawDibScale scale = DrawDibScale::Smooth);
