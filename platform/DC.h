#pragma once

#include "platform/WinTypes.h"

#include <QtGui/QImage>

#include <cstdint>
#include <memory>
#include <vector>

class CDC;

// Pen styles: solid, and one-pixel dots with one-pixel gaps.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DOT = 2;
class QPainter;

// Mix modes of the pen and brush (SetROP2).
inline constexpr int R2_NOTXORPEN = 10;  // dst := NOT(src XOR dst): drawing twice restores
inline constexpr int R2_COPYPEN = 13;    // dst := src

// Raster operations of BitBlt.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCINVERT = 0x00660046;  // dst := src XOR dst
// Raster operations of PatBlt with the pattern brush.
inline constexpr DWORD PATCOPY = 0x00F00021;  // dst := pattern
inline constexpr DWORD DPxn = 0x00A50065;     // dst := NOT(dst XOR pattern): black inverts, white keeps

// The answer of SetPixel and GetPixel outside the clip rectangle.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// The 0xAARRGGBB pixel of an RGB32 image for a colour (its top byte ignored), and back.
constexpr uint32_t ColorRefToRgb(COLORREF c)
{
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8)
           | static_cast<uint32_t>(GetBValue(c));
}
constexpr COLORREF RgbToColorRef(uint32_t rgb)
{
    return RGB(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

// One primitive drawn through a recording context, in device (client) pixels, with the mode,
// pen and brush it was drawn with. Blits keep the part of the source they copied.
struct CFeedbackPrimitive {
    enum class Kind : uint8_t { Pixel, Line, Rectangle, Ellipse, FillRect, Blit };
    Kind kind = Kind::Line;
    int nRop2 = R2_COPYPEN;
    bool bPen = true;
    uint32_t nPen = 0;
    int nPenWidth = 1;
    int nPenStyle = 0;
    bool bBrush = true;
    uint32_t nBrush = 0;
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    DWORD dwRop = 0;
    QImage image;

    bool operator==(const CFeedbackPrimitive& o) const
    {
        return kind == o.kind && nRop2 == o.nRop2 && bPen == o.bPen && nPen == o.nPen && nPenWidth == o.nPenWidth
               && nPenStyle == o.nPenStyle
               && bBrush == o.bBrush && nBrush == o.nBrush && x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1
               && dwRop == o.dwRop && image == o.image;
    }
};

// Everything one piece of feedback drew: the primitives in their order.
using CFeedbackShape = std::vector<CFeedbackPrimitive>;

// Draws a recorded shape on a context whose origin maps client pixels to its device pixels;
// the context's mode, pen and brush are restored afterwards.
void ReplayFeedbackShape(CDC& dc, const CFeedbackShape& shape);

// A device context on an RGB32 image, with the drawing rules that pixel positions in the
// drawing code are computed for:
// - no antialiasing; pens are one pixel wide whatever the scale;
// - LineTo leaves out its end point, so a polyline's joints are drawn once;
// - Rectangle and Ellipse leave out the right and bottom edges of their rectangle;
// - R2_NOTXORPEN sets dst := NOT(src XOR dst), R2_COPYPEN draws normally; SetPixel ignores the
//   mode, as it always has;
// - the viewport origin: logical point (x, y) lands on device pixel (x + org.x, y + org.y). A
//   scrolled pane sets it to minus its scroll position and then draws at "client point plus
//   scroll position";
// - the clip rectangle is given in device pixels and never reaches outside the image.
// Device pixels are the image's pixels. The image must outlive the context.
class CDC {
public:
    explicit CDC(QImage& image, BOOL bPrinting = FALSE);
    // A recording context for a window of cx × cy client pixels: nothing is drawn, every
    // primitive is appended to the shape instead, in device pixels, with the same clip rules.
    CDC(CFeedbackShape& recording, int cx, int cy);
    ~CDC();
    BOOL IsRecording() const { return m_pRecording != nullptr; }
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    BOOL IsPrinting() const { return m_bPrinting; }
    QImage& GetImage() { return m_image; }

    // The area being painted, in device (client) pixels; the whole image unless told.
    const CRect& GetPaintRect() const { return m_rcPaint; }
    void SetPaintRect(const CRect& rect) { m_rcPaint = rect; }

    // Returns the previous origin.
    POINT SetViewportOrg(int x, int y);
    POINT GetViewportOrg() const { return m_org; }

    // Clips to a device rectangle (within the image); GetClipBox answers it in logical units.
    void SelectClipRect(const CRect& deviceRect);
    CRect GetClipBox() const;

    // Returns the previous mode.
    int SetROP2(int nDrawMode);
    int GetROP2() const { return m_nRop2; }

    // Pen and brush: a solid colour, or none. A pen wider than one pixel (printing) puts a
    // square of its width, centred, at every pixel of a line. A dotted pen (PS_DOT) draws every
    // other pixel of a line, starting with its first, and the outlines of shapes solid.
    void SelectPen(COLORREF colour, int nWidth = 1, int nStyle = PS_SOLID);
    void SelectNullPen();
    void SelectBrush(COLORREF colour);
    void SelectNullBrush();

    // Sets one pixel at a logical point; CLR_INVALID when it is clipped away.
    COLORREF SetPixel(int x, int y, COLORREF colour);
    COLORREF GetPixel(int x, int y) const;

    POINT MoveTo(int x, int y);
    // A line from the current position to (x, y), end point left out; (x, y) becomes the
    // current position.
    BOOL LineTo(int x, int y);
    // nCount polylines, the i-th of pCounts[i] points taken in turn from pPoints; each is drawn
    // as MoveTo and LineTo, so each leaves out its own end point.
    BOOL PolyPolyline(const POINT* pPoints, const DWORD* pCounts, int nCount);
    // Outline with the pen, inside with the brush, right and bottom edges left out. Without a
    // pen the fill also leaves out the last row and column, as the outline would have covered
    // them.
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Ellipse(int left, int top, int right, int bottom);
    // Fills a logical rectangle with a colour, ignoring the mode and the brush.
    void FillSolidRect(const CRect& rect, COLORREF colour);
    // Copies the w × h pixels of src at (sx, sy) to the logical point (x, y): SRCCOPY sets them,
    // SRCINVERT combines them by XOR. Parts outside either image or the clip are left out.
    BOOL BitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, DWORD dwRop);
    // The pattern brush: an 8 × 8 picture repeated from the brush origin, a device point. The
    // pattern's pixel (i, j) lands on every device pixel (x, y) with (x − org.x) mod 8 = i and
    // (y − org.y) mod 8 = j. The pattern is kept until another is selected.
    void SelectPatternBrush(const QImage& pattern);
    POINT SetBrushOrg(int x, int y);
    // Fills a logical rectangle with the pattern brush by PATCOPY or DPxn; a recording context
    // records it as the equivalent blit (DPxn is an XOR with the inverted pattern).
    BOOL PatBlt(int x, int y, int w, int h, DWORD dwRop);

    // A painter on the image with this context's rules, origin, clip and mode, for the drawing
    // operations that are built on Qt's rasteriser. It stays valid until the context goes.
    QPainter& Painter();

private:
    void ApplyToPainter();
    // Combines the pen colour into a device pixel by the mode; the pixel must be inside.
    void MixPixel(int dx, int dy, uint32_t src)
    {
        uint32_t* p = reinterpret_cast<uint32_t*>(m_bits + static_cast<ptrdiff_t>(dy) * m_nStride) + dx;
        *p = m_nRop2 == R2_NOTXORPEN ? (~(src ^ *p) | 0xFF000000u) : src;
    }
    // One unsigned compare per axis: a point left of or above the clip wraps to a large value.
    bool InClip(int64_t dx, int64_t dy) const
    {
        return static_cast<uint64_t>(dx - m_clip.left) < static_cast<uint64_t>(m_clip.right - m_clip.left)
               && static_cast<uint64_t>(dy - m_clip.top) < static_cast<uint64_t>(m_clip.bottom - m_clip.top);
    }
    // Lines longer than this many pixels (a plan zoomed far in, coordinates at the pixel
    // saturation) are cut to the clip, grown by a margin, before they are walked, so that a
    // line across the window never takes a billion steps.
    static constexpr int64_t kLongLine = 1 << 16;
    bool ClipLongLine(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1, int64_t margin) const;
    // One pixel of a line with the pen's width.
    void PlotPen(int64_t dx, int64_t dy);
    // Mixes a device span [x0, x1) of row dy, clipped.
    void MixSpan(int x0, int x1, int dy, uint32_t src);

    QImage& m_image;
    uchar* m_bits = nullptr;
    qsizetype m_nStride = 0;
    BOOL m_bPrinting = FALSE;
    CRect m_rcPaint;
    CRect m_clip;
    POINT m_org;
    POINT m_pos;
    int m_nRop2 = R2_COPYPEN;
    bool m_bPen = true;
    uint32_t m_nPen = 0xFF000000u;
    int m_nPenWidth = 1;
    int m_nPenStyle = PS_SOLID;
    bool m_bBrush = true;
    uint32_t m_nBrush = 0xFFFFFFFFu;
    std::unique_ptr<QPainter> m_pPainter;
    QImage m_pattern;
    POINT m_brushOrg{0, 0};
    CFeedbackShape* m_pRecording = nullptr;
    // Appends a primitive with the present mode, pen and brush.
    void Record(CFeedbackPrimitive::Kind kind, int64_t x0, int64_t y0, int64_t x1, int64_t y1, DWORD dwRop = 0,
                QImage image = QImage());
};

inline COLORREF CDC::SetPixel(int x, int y, COLORREF colour)
{
    // In 64 bits: saturated coordinates plus an origin must not overflow.
    const int64_t dx = static_cast<int64_t>(x) + m_org.x;
    const int64_t dy = static_cast<int64_t>(y) + m_org.y;
    if (!InClip(dx, dy))
        return CLR_INVALID;
    if (m_pRecording != nullptr) {
        Record(CFeedbackPrimitive::Kind::Pixel, dx, dy, 0, 0, colour);
        return colour & 0x00FFFFFFu;
    }
    reinterpret_cast<uint32_t*>(m_bits + static_cast<ptrdiff_t>(dy) * m_nStride)[dx] = ColorRefToRgb(colour);
    return colour & 0x00FFFFFFu;
}
