/*
 * Draws with GDI-like rules into a 32-bit image, or records the calls as primitives that
 * ReplayFeedbackShape can draw on another context later. Callers pass logical coordinates; adding
 * the viewport origin gives device pixels, the units of the clip and of recorded primitives.
 * Lines, rectangles, fills and blits work on pixels directly, while ellipses go through a QPainter
 * made on first need. The setters for origin, clip, pen, brush and raster mode must therefore pass
 * each change on to that painter once it exists.
 */
#include "platform/DC.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// The image is held by reference and must outlive the context. Its rows are accessed as uint32_t,
// so it needs a format with 32-bit pixels.
CDC::CDC(QImage& image, BOOL bPrinting) : m_image(image), m_bPrinting(bPrinting)
{
    // bits() detaches a shared image once, before any pointer into it is kept.
    m_bits = m_image.bits();
    m_nStride = m_image.bytesPerLine();
    m_rcPaint = CRect(0, 0, m_image.width(), m_image.height());
    m_clip = m_rcPaint;
}

namespace {

// A recording context has no bitmap, yet the reference m_image must be bound to something; this
// one null image serves every recording.
QImage& RecordingImage()
{
    static QImage image;
    return image;
}

} // namespace

CDC::CDC(CFeedbackShape& recording, int cx, int cy) : m_image(RecordingImage()), m_pRecording(&recording)
{
    m_rcPaint = CRect(0, 0, std::max(cx, 0), std::max(cy, 0));
    m_clip = m_rcPaint;
}

// Defined here, where QPainter is a complete type, as destroying m_pPainter requires.
CDC::~CDC() = default;

// Stores the raster mode, pen and brush with each primitive, so that replay does not depend on
// what was selected before. Callers pass coordinates with the origin already added.
void CDC::Record(CFeedbackPrimitive::Kind kind, int64_t x0, int64_t y0, int64_t x1, int64_t y1, DWORD dwRop,
                 QImage image)
{
    CFeedbackPrimitive p;
    p.kind = kind;
    p.nRop2 = m_nRop2;
    p.bPen = m_bPen;
    p.nPen = m_nPen;
    p.nPenWidth = m_nPenWidth;
    p.nPenStyle = m_nPenStyle;
    p.bBrush = m_bBrush;
    p.nBrush = m_nBrush;
    p.x0 = x0;
    p.y0 = y0;
    p.x1 = x1;
    p.y1 = y1;
    p.dwRop = dwRop;
    p.image = std::move(image);
    m_pRecording->push_back(std::move(p));
}

// Recorded device coordinates are drawn as logical ones of dc, so the shape moves with dc's
// viewport origin. Only the raster mode is put back at the end; the last primitive's pen and brush
// stay selected, and lines move the current position.
void ReplayFeedbackShape(CDC& dc, const CFeedbackShape& shape)
{
    const int rop = dc.GetROP2();
    // Clamping to half the int range leaves room to add an origin of up to the same size without
    // overflow.
    const auto clampInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    for (const CFeedbackPrimitive& p : shape) {
        dc.SetROP2(p.nRop2);
        if (p.bPen)
            dc.SelectPen(RgbToColorRef(p.nPen), p.nPenWidth, p.nPenStyle);
        else
            dc.SelectNullPen();
        if (p.bBrush)
            dc.SelectBrush(RgbToColorRef(p.nBrush));
        else
            dc.SelectNullBrush();
        const int x0 = clampInt(p.x0), y0 = clampInt(p.y0), x1 = clampInt(p.x1), y1 = clampInt(p.y1);
        // The dwRop field carries the colour for pixels and solid fills, and the raster operation
        // for blits.
        switch (p.kind) {
        case CFeedbackPrimitive::Kind::Pixel:
            dc.SetPixel(x0, y0, p.dwRop);
            break;
        case CFeedbackPrimitive::Kind::Line:
            dc.MoveTo(x0, y0);
            dc.LineTo(x1, y1);
            break;
        case CFeedbackPrimitive::Kind::Rectangle:
            dc.Rectangle(x0, y0, x1, y1);
            break;
        case CFeedbackPrimitive::Kind::Ellipse:
            dc.Ellipse(x0, y0, x1, y1);
            break;
        case CFeedbackPrimitive::Kind::FillRect:
            dc.FillSolidRect(CRect(x0, y0, x1, y1), p.dwRop);
            break;
        case CFeedbackPrimitive::Kind::Blit:
            dc.BitBlt(x0, y0, p.image.width(), p.image.height(), p.image, 0, 0, p.dwRop);
            break;
        }
    }
    dc.SetROP2(rop);
}

POINT CDC::SetViewportOrg(int x, int y)
{
    const POINT previous = m_org;
    m_org = {x, y};
    // Without a painter nothing is lost: Painter() applies the state current when it creates one.
    if (m_pPainter)
        ApplyToPainter();
    return previous;
}

void CDC::SelectClipRect(const CRect& deviceRect)
{
    // The image of a recording is null, so its size comes from m_rcPaint. The new clip replaces
    // the old one, and a later call can widen it again.
    const CRect image = m_pRecording != nullptr ? m_rcPaint : CRect(0, 0, m_image.width(), m_image.height());
    m_clip.IntersectRect(deviceRect, image);
    if (m_pPainter)
        ApplyToPainter();
}

CRect CDC::GetClipBox() const
{
    // Back to logical units: a clip starting at device 10 with origin 4 starts at 6.
    CRect box = m_clip;
    box.OffsetRect(-m_org.x, -m_org.y);
    return box;
}

int CDC::SetROP2(int nDrawMode)
{
    const int previous = m_nRop2;
    m_nRop2 = nDrawMode == R2_NOTXORPEN ? R2_NOTXORPEN : R2_COPYPEN;
    if (m_pPainter)
        ApplyToPainter();
    return previous;
}

void CDC::SelectPen(COLORREF colour, int nWidth, int nStyle)
{
    m_bPen = true;
    m_nPenStyle = nStyle == PS_DOT ? PS_DOT : PS_SOLID;
    m_nPen = ColorRefToRgb(colour);
    m_nPenWidth = std::max(1, nWidth);
    if (m_pPainter)
        ApplyToPainter();
}

void CDC::SelectNullPen()
{
    m_bPen = false;
    if (m_pPainter)
        ApplyToPainter();
}

void CDC::SelectBrush(COLORREF colour)
{
    m_bBrush = true;
    m_nBrush = ColorRefToRgb(colour);
    if (m_pPainter)
        ApplyToPainter();
}

void CDC::SelectNullBrush()
{
    m_bBrush = false;
    if (m_pPainter)
        ApplyToPainter();
}

COLORREF CDC::GetPixel(int x, int y) const
{
    // Added in 64 bits, so that a far coordinate cannot wrap round into the clip.
    const int64_t dx = static_cast<int64_t>(x) + m_org.x;
    const int64_t dy = static_cast<int64_t>(y) + m_org.y;
    if (!InClip(dx, dy))
        return CLR_INVALID;
    return RgbToColorRef(m_image.pixel(static_cast<int>(dx), static_cast<int>(dy)));
}

POINT CDC::MoveTo(int x, int y)
{
    const POINT previous = m_pos;
    m_pos = {x, y};
    return previous;
}

BOOL CDC::LineTo(int x, int y)
{
    // Bresenham from the current position, every pixel but the last; the whole line is walked
    // in device units so that clipping never changes which pixels a visible part covers.
    int64_t x0 = static_cast<int64_t>(m_pos.x) + m_org.x;
    int64_t y0 = static_cast<int64_t>(m_pos.y) + m_org.y;
    const int64_t x1 = static_cast<int64_t>(x) + m_org.x;
    const int64_t y1 = static_cast<int64_t>(y) + m_org.y;
    // The position moves even if nothing gets drawn, so that the next LineTo goes on from the
    // right place.
    m_pos = {x, y};
    if (!m_bPen)
        return TRUE;
    if (m_pRecording != nullptr) {
        // Both ends are stored unclipped, so replay walks the same pixels and dots under its own
        // clip.
        Record(CFeedbackPrimitive::Kind::Line, x0, y0, x1, y1);
        return TRUE;
    }
    // A line that lies wholly on one side of the clip draws nothing and need not be walked.
    const int64_t reach = m_nPenWidth / 2;
    if ((x0 < m_clip.left - reach && x1 < m_clip.left - reach) || (x0 >= m_clip.right + reach && x1 >= m_clip.right + reach)
        || (y0 < m_clip.top - reach && y1 < m_clip.top - reach)
        || (y0 >= m_clip.bottom + reach && y1 >= m_clip.bottom + reach))
        return TRUE;
    int64_t x1c = x1;
    int64_t y1c = y1;
    const int64_t xStart = x0;
    const int64_t yStart = y0;
    // Cutting very long lines bounds the number of steps below; the extra pixel of margin keeps
    // the cut ends out of sight.
    if (std::max(std::llabs(x1 - x0), std::llabs(y1 - y0)) > kLongLine
        && !ClipLongLine(x0, y0, x1c, y1c, reach + 1))
        return TRUE;
    // The dots keep their places along the whole line when its start was cut off.
    bool dot = (std::max(std::llabs(x0 - xStart), std::llabs(y0 - yStart)) & 1) == 0;
    const int64_t adx = std::llabs(x1c - x0);
    const int64_t ady = std::llabs(y1c - y0);
    const int sx = x0 < x1c ? 1 : -1;
    const int sy = y0 < y1c ? 1 : -1;
    // From (0,0) to (3,1) err starts at 3 - 1 = 2. The steps lead through (1,0) and (2,1) to
    // (3,1), where the loop stops, so three pixels are plotted and the end is not.
    int64_t err = adx - ady;
    while (x0 != x1c || y0 != y1c) {
        if (m_nPenStyle != PS_DOT || dot)
            PlotPen(x0, y0);
        dot = !dot;
        const int64_t e2 = 2 * err;
        if (e2 > -ady) {
            err -= ady;
            x0 += sx;
        }
        if (e2 < adx) {
            err += adx;
            y0 += sy;
        }
    }
    return TRUE;
}

// Shortens the line in place and returns false if it misses the grown clip. With a clip from 0 to
// 100 and margin 1, a level line from x -100000 to 100000 is cut to -1 and 101.
bool CDC::ClipLongLine(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1, int64_t margin) const
{
    // Liang–Barsky against the clip grown by the margin; the cut ends lie outside the clip, so
    // drawing the start and leaving out the end there shows nothing of them.
    const double dx = static_cast<double>(x1 - x0);
    const double dy = static_cast<double>(y1 - y0);
    double t0 = 0.0;
    double t1 = 1.0;
    // p is the direction towards an edge and q the start's distance inside it. A negative p means
    // the line enters there and raises t0; a positive p means it leaves and lowers t1. A parallel
    // line passes if it starts inside.
    auto edge = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    const double left = static_cast<double>(m_clip.left - margin);
    const double right = static_cast<double>(m_clip.right + margin);
    const double top = static_cast<double>(m_clip.top - margin);
    const double bottom = static_cast<double>(m_clip.bottom + margin);
    const double fx = static_cast<double>(x0);
    const double fy = static_cast<double>(y0);
    if (!edge(-dx, fx - left) || !edge(dx, right - fx) || !edge(-dy, fy - top) || !edge(dy, bottom - fy))
        return false;
    // An end that was not cut keeps its exact integers instead of going through double arithmetic.
    const int64_t nx1 = t1 < 1.0 ? std::llround(fx + t1 * dx) : x1;
    const int64_t ny1 = t1 < 1.0 ? std::llround(fy + t1 * dy) : y1;
    x0 = std::llround(fx + t0 * dx);
    y0 = std::llround(fy + t0 * dy);
    x1 = nx1;
    y1 = ny1;
    return true;
}

void CDC::PlotPen(int64_t dx, int64_t dy)
{
    if (m_nPenWidth == 1) {
        if (InClip(dx, dy))
            MixPixel(static_cast<int>(dx), static_cast<int>(dy), m_nPen);
        return;
    }
    // The pen is a square: width 3 covers offsets -1 to 1, width 4 covers -2 to 1.
    const int64_t first = -(m_nPenWidth / 2);
    for (int64_t y = dy + first; y < dy + first + m_nPenWidth; ++y)
        for (int64_t x = dx + first; x < dx + first + m_nPenWidth; ++x)
            if (InClip(x, y))
                MixPixel(static_cast<int>(x), static_cast<int>(y), m_nPen);
}

// The points of all polylines follow one another in pPoints: counts 3 and 2 use points 0 to 2,
// then 3 and 4. A count of 1 only moves the position, and a count of 0 is skipped.
BOOL CDC::PolyPolyline(const POINT* pPoints, const DWORD* pCounts, int nCount)
{
    for (int i = 0; i < nCount; ++i) {
        const DWORD n = pCounts[i];
        if (n == 0)
            continue;
        MoveTo(pPoints[0].x, pPoints[0].y);
        for (DWORD k = 1; k < n; ++k)
            LineTo(pPoints[k].x, pPoints[k].y);
        pPoints += n;
    }
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, DWORD dwRop)
{
    if (w <= 0 || h <= 0 || src.isNull())
        return TRUE;
    // The destination rectangle in device pixels, clipped, and the source moved with it.
    CRect dst(x + m_org.x, y + m_org.y, x + m_org.x + w, y + m_org.y + h);
    CRect clipped;
    if (!clipped.IntersectRect(dst, m_clip))
        return TRUE;
    // Adding ox to a device column gives the source column: with sx 2 and a destination starting
    // at 10, ox is -8 and column 10 reads 2.
    const int ox = sx - dst.left;
    const int oy = sy - dst.top;
    // The source's bounds in device pixels, so that no read goes outside it even if the requested
    // size is larger.
    clipped.IntersectRect(clipped, CRect(-ox, -oy, src.width() - ox, src.height() - oy));
    if (clipped.IsRectEmpty())
        return TRUE;
    if (m_pRecording != nullptr) {
        // The copied part of the source, placed at its clipped device rectangle.
        QImage part = src.copy(clipped.left + ox, clipped.top + oy, clipped.Width(), clipped.Height())
                          .convertToFormat(QImage::Format_RGB32);
        Record(CFeedbackPrimitive::Kind::Blit, clipped.left, clipped.top, clipped.right, clipped.bottom, dwRop,
               std::move(part));
        return TRUE;
    }
    const QImage source = src.format() == QImage::Format_RGB32 ? src : src.convertToFormat(QImage::Format_RGB32);
    for (int dy = clipped.top; dy < clipped.bottom; ++dy) {
        auto* line = reinterpret_cast<uint32_t*>(m_bits + static_cast<ptrdiff_t>(dy) * m_nStride);
        const auto* from = reinterpret_cast<const uint32_t*>(source.constScanLine(dy + oy));
        for (int dx = clipped.left; dx < clipped.right; ++dx) {
            const uint32_t s = from[dx + ox];
            // The XOR of two opaque pixels clears the top byte, so it is set again.
            line[dx] = dwRop == SRCINVERT ? ((line[dx] ^ s) | 0xFF000000u) : (s | 0xFF000000u);
        }
    }
    return TRUE;
}

void CDC::SelectPatternBrush(const QImage& pattern)
{
    m_pattern = pattern.convertToFormat(QImage::Format_RGB32);
}

// The brush origin is in device pixels; moving the viewport origin does not move the pattern.
POINT CDC::SetBrushOrg(int x, int y)
{
    const POINT previous = m_brushOrg;
    m_brushOrg = {x, y};
    return previous;
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD dwRop)
{
    // Any other raster operation, like a missing pattern, draws nothing and still returns TRUE.
    if (w <= 0 || h <= 0 || m_pattern.isNull() || (dwRop != DPxn && dwRop != PATCOPY))
        return TRUE;
    CRect dst(x + m_org.x, y + m_org.y, x + m_org.x + w, y + m_org.y + h);
    CRect clipped;
    if (!clipped.IntersectRect(dst, m_clip))
        return TRUE;
    // The pattern laid out over the clipped rectangle; for DPxn inverted, so that an XOR with
    // it leaves the destination alone under white and inverts it under black.
    const int pw = m_pattern.width();
    const int ph = m_pattern.height();
    QImage tile(clipped.Width(), clipped.Height(), QImage::Format_RGB32);
    for (int j = 0; j < tile.height(); ++j) {
        auto* line = reinterpret_cast<uint32_t*>(tile.scanLine(j));
        // In C++ the remainder keeps the sign, so left of or above the brush origin it needs
        // correcting: -3 in a pattern of 8 gives -3, then 5.
        const int py = (((clipped.top + j - m_brushOrg.y) % ph) + ph) % ph;
        const auto* from = reinterpret_cast<const uint32_t*>(m_pattern.constScanLine(py));
        for (int i = 0; i < tile.width(); ++i) {
            const int px = (((clipped.left + i - m_brushOrg.x) % pw) + pw) % pw;
            line[i] = dwRop == DPxn ? (~from[px] | 0xFF000000u) : (from[px] | 0xFF000000u);
        }
    }
    // BitBlt adds the viewport origin again, so it is taken off here.
    return BitBlt(clipped.left - m_org.x, clipped.top - m_org.y, tile.width(), tile.height(), tile, 0, 0,
                  dwRop == DPxn ? SRCINVERT : SRCCOPY);
}

void CDC::MixSpan(int x0, int x1, int dy, uint32_t src)
{
    if (dy < m_clip.top || dy >= m_clip.bottom)
        return;
    x0 = std::max(x0, static_cast<int>(m_clip.left));
    x1 = std::min(x1, static_cast<int>(m_clip.right));
    for (int dx = x0; dx < x1; ++dx)
        MixPixel(dx, dy, src);
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    r.OffsetRect(m_org.x, m_org.y);
    if (r.IsRectEmpty())
        return TRUE;
    if (m_pRecording != nullptr) {
        Record(CFeedbackPrimitive::Kind::Rectangle, r.left, r.top, r.right, r.bottom);
        return TRUE;
    }
    // Without a pen the last row and column stay uncovered: corners (0,0) and (10,10) fill pixels
    // 0 to 8 on each axis.
    if (!m_bPen) {
        if (m_bBrush)
            for (int y = r.top; y < r.bottom - 1; ++y)
                MixSpan(r.left, r.right - 1, y, m_nBrush);
        return TRUE;
    }
    // Each pixel is mixed exactly once: the outline rows, the outline columns between them,
    // then the inside.
    MixSpan(r.left, r.right, r.top, m_nPen);
    // In a rectangle one row high the top and bottom rows are the same; drawing it again in
    // R2_NOTXORPEN would undo the first pass. The test for the right column does the same for
    // width 1.
    if (r.bottom - 1 > r.top)
        MixSpan(r.left, r.right, r.bottom - 1, m_nPen);
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        MixSpan(r.left, r.left + 1, y, m_nPen);
        if (r.right - 1 > r.left)
            MixSpan(r.right - 1, r.right, y, m_nPen);
        if (m_bBrush)
            MixSpan(r.left + 1, r.right - 1, y, m_nBrush);
    }
    return TRUE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    if (r.IsRectEmpty())
        return TRUE;
    // The record needs device units, so the origin is added here; the painter takes logical units,
    // because ApplyToPainter translates it.
    if (m_pRecording != nullptr) {
        Record(CFeedbackPrimitive::Kind::Ellipse, static_cast<int64_t>(r.left) + m_org.x,
               static_cast<int64_t>(r.top) + m_org.y, static_cast<int64_t>(r.right) + m_org.x,
               static_cast<int64_t>(r.bottom) + m_org.y);
        return TRUE;
    }
    // A stroked QRect covers its size plus the pen: one less on each axis leaves out the right
    // and bottom edges.
    Painter().drawEllipse(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    return TRUE;
}

// Ignores pen, brush and raster mode. The colour is recorded in the field that blits use for their
// raster operation.
void CDC::FillSolidRect(const CRect& rect, COLORREF colour)
{
    CRect r = rect;
    r.NormalizeRect();
    r.OffsetRect(m_org.x, m_org.y);
    CRect clipped;
    if (!clipped.IntersectRect(r, m_clip))
        return;
    if (m_pRecording != nullptr) {
        Record(CFeedbackPrimitive::Kind::FillRect, clipped.left, clipped.top, clipped.right, clipped.bottom, colour);
        return;
    }
    const uint32_t rgb = ColorRefToRgb(colour);
    for (int y = clipped.top; y < clipped.bottom; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(m_bits + static_cast<ptrdiff_t>(y) * m_nStride);
        std::fill(line + clipped.left, line + clipped.right, rgb);
    }
}

QPainter& CDC::Painter()
{
    if (!m_pPainter) {
        m_pPainter = std::make_unique<QPainter>(&m_image);
        ApplyToPainter();
    }
    return *m_pPainter;
}

// Sets the painter's whole state anew from the members, so it can run after any change; the
// painter must exist.
void CDC::ApplyToPainter()
{
    QPainter& p = *m_pPainter;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.resetTransform();
    // The clip is in device pixels and must be set between the reset and the translation, or the
    // origin would shift it.
    p.setClipRect(QRect(QPoint(m_clip.left, m_clip.top), QSize(m_clip.Width(), m_clip.Height())));
    p.translate(m_org.x, m_org.y);
    p.setCompositionMode(m_nRop2 == R2_NOTXORPEN ? QPainter::RasterOp_NotSourceXorDestination
                                                 : QPainter::CompositionMode_SourceOver);
    if (m_bPen) {
        QPen pen{QColor::fromRgb(m_nPen)};
        // Width 0 and cosmetic give an outline one device pixel wide.
        pen.setWidth(0);
        pen.setCosmetic(true);
        p.setPen(pen);
    } else {
        p.setPen(Qt::NoPen);
    }
    if (m_bBrush)
        p.setBrush(QColor::fromRgb(m_nBrush));
    else
        p.setBrush(Qt::NoBrush);
}
