#pragma once

#include "platform/DC.h"
#include "platform/WinTypes.h"

#include <QtGui/QImage>
#include <QtGui/QRegion>

#include <functional>
#include <vector>

class QPainter;

// Shapes drawn with R2_NOTXORPEN over a finished picture while something is dragged: each
// paint XORs the whole list over the kept picture, so moving a shape never needs the picture
// underneath to be drawn again. A shape draws in client pixels.
class CFeedbackList {
public:
    using Shape = std::function<void(CDC& dc)>;

    // Returns the shape's key for Remove.
    int Add(Shape shape);
    void Remove(int nKey);
    // A recorded shape: one equal to a listed recorded shape removes that one (drawing twice
    // erases), any other is appended. An empty shape changes nothing.
    void Toggle(CFeedbackShape shape);
    void Clear() { m_shapes.clear(); }
    bool IsEmpty() const { return m_shapes.empty(); }
    size_t GetCount() const { return m_shapes.size(); }
    // Draws every shape, in the order added: a drawing function with the context's mode set to
    // R2_NOTXORPEN, a recorded shape with the modes it was recorded with.
    void Draw(CDC& dc) const;

private:
    struct Entry {
        int nKey;
        Shape shape;
        CFeedbackShape recorded;
    };
    std::vector<Entry> m_shapes;
    int m_nNextKey = 1;
};

// The finished picture of a window, kept in an RGB32 image of its client size. Invalidating
// marks a part stale; Render draws only the stale part again; a scroll moves the kept pixels
// and leaves only the uncovered strip to draw. Raster operations (XOR feedback, inverting
// blits) work on this image, which is why the picture is kept rather than drawn on the
// widget.
class CKeptPicture {
public:
    // A new image of this size, all of it stale.
    void Resize(int cx, int cy);
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    const QImage& Image() const { return m_image; }

    void Invalidate(const CRect& rect);
    void InvalidateAll();
    bool IsStale() const { return !m_stale.isEmpty(); }
    const QRegion& StaleRegion() const { return m_stale; }

    // Moves the kept pixels by (dx, dy); the strips uncovered become stale.
    void Scroll(int dx, int dy);

    // Draws each stale rectangle with draw(dc): the context's clip and paint rectangle are the
    // rectangle, in client pixels. Nothing is stale afterwards.
    void Render(const std::function<void(CDC& dc)>& draw);

    // Puts the exposed part of the picture on the widget, with the overlay and then the
    // feedback shapes drawn over it (the kept picture itself is not changed).
    void Present(QPainter& painter, const QRect& exposed) const;

    CFeedbackList m_feedback;
    // Drawn over the picture at every presentation, before the feedback shapes, in client
    // pixels: what moves often and must not make the picture stale (the plan's cameras).
    std::function<void(CDC& dc)> m_overlay;

private:
    QImage m_image;
    QRegion m_stale;
};
