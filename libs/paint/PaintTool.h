#pragma once

#include "model/dib/DibFormat.h"

#include <cstdint>
#include <vector>

// The painting library: strokes, lines, flood fills, colour picking and selection masks on a
// 16-bit 5-6-5 bottom-up picture that the caller owns. It paints in place and keeps no copy of
// the picture; for the stroke under way it keeps, per touched pixel, the value from before the
// stroke and the stroke's coverage there, so that a stroke paints each pixel once.
//
// Coordinates marked quarter are quarter pixels: the value q stands for the position (q + 2) / 4
// in pixel units, so 4x is the centre of pixel x. Rectangles are in image pixels, top-down, with
// right and bottom exclusive. Colours are 0x00BBGGRR (the high byte is ignored).
//
// Tip rule: a pixel's coverage comes from the distance d between its centre and the path (the
// segments drawn since the press or the MoveTo), with the tip's radius r = diameter / 2:
// - pen (style 0): fully painted when d <= r, untouched otherwise; at diameter 1 this gives a
//   one-pixel line along rows, columns and diagonals, without gaps, with both end pixels;
// - stylus (1): coverage min(1, max(0, r + 0.5 - d)), the same tip with a one-pixel soft rim;
// - brush (2): coverage 1 - smoothstep(d / r), falling from 1 at the centre to 0 at the rim.
// A pixel's coverage is the largest along the stroke, and its result is always computed from its
// value before the stroke: before the colour is laid on, the pixel is mixed with the mean of its
// 3 x 3 neighbourhood (values from before the stroke) by water x coverage / 255, then the colour
// is laid on with alpha = opacity x coverage (x intensity / 255 of the segment).
//
// Everything is deterministic (no randomness, no time) and runs on the user-interface thread.
// Every argument is clamped; no call reads or writes outside the surface or the given buffers.
class CPaintTool {
public:
    // Redraw callback: a changed rectangle of the surface, in image pixels. Message callback:
    // once per stroke move. Their results are ignored.
    using RedrawProc = int (*)(void* pContext, const CDibRect& rect);
    using MessageProc = int (*)(void* pContext, unsigned nMessage, int nNumber);

    // Paint modes.
    static constexpr uint32_t kPicture = 1;
    static constexpr uint32_t kTextureFlag = 0x10000;
    static constexpr uint32_t kTexture = 0x10001;

    CPaintTool();
    ~CPaintTool();
    CPaintTool(const CPaintTool&) = delete;
    CPaintTool& operator=(const CPaintTool&) = delete;

    // The window and the two further callbacks are accepted and ignored.
    int Init(void* pWindow, void* pContext, RedrawProc pRedraw, MessageProc pMessage, void* pFurther1 = nullptr,
             void* pFurther2 = nullptr);
    void Activate(bool bActive) { m_bActive = bActive; }
    bool IsActive() const { return m_bActive; }

    // Takes a 16-bit 5-6-5 bottom-up picture (bit fields with the 5-6-5 masks, width and height
    // at least 1); anything else, or null, leaves the tool without a surface, and every painting
    // call then does nothing. Drops the stroke under way.
    int AttachSurface(const BITMAPINFOHEADER* pHeader, uint8_t* pBits);
    bool HasSurface() const { return m_pBits != nullptr; }

    // 1 picture (clips to the surface and the stroke's clip), bit 0x10000 texture (wraps around
    // the edges, ignores the clip).
    void SetPaintMode(uint32_t nMode) { m_nMode = nMode; }
    uint32_t GetPaintMode() const { return m_nMode; }
    // 0 pen, 1 stylus, 2 brush; other values read as the pen.
    int SetToolStyle(int nStyle);
    // The tip's diameter: w / 10 for the pen (and the line and rectangle), 2 w / 10 for the
    // stylus, 4 w / 10 for the brush, clamped to 1-64 pixels. The tip is round whatever nTip says.
    void SetToolWidth(int nWidth, int nTip);
    void SetColor(uint32_t color);
    void SetTransparency(int nOpacity);
    void SetWater(int nWater);
    void SetTolerance(int nTolerance);
    // The tip's diameter in pixels for the current style and width.
    int GetTipDiameter() const;

    // A stroke: the press at a quarter point inside the clip (image pixels), one call per move,
    // and the release. The press lays a dot; each call reports its rectangles.
    void PaintingLoop(int qx, int qy, const CDibRect& clip);
    void PaintingMove(int qx, int qy);
    void PaintingEnd();
    bool IsPainting() const { return m_bStroke; }

    // Fills the 4-connected region around the pixel under the quarter point whose colours lie
    // within the tolerance of the seed pixel's (largest channel difference of the
    // representative colours; 0: the same 5-6-5 value), laying the colour on with the opacity.
    void FloodFill(int qx, int qy);
    // The representative colour of the pixel (whole pixels); 0 outside the surface.
    uint32_t PickColor(int x, int y) const;

    // Straight segments with the current settings; the segments after one MoveTo are one stroke.
    // They report nothing: the caller redraws UpdatedRect.
    void MoveTo(int qx, int qy, int nIntensity);
    void LineTo(int qx, int qy, int nIntensity);
    CDibRect UpdatedRect() const { return m_rectUpdated; }
    void EmptyUpdatedRect() { m_rectUpdated = {}; }

    // One mask byte per pixel of the given 16-bit picture, row 0 its top row. Mode 1: every byte
    // is the opacity. Mode 0: pixels within the tolerance of the drawing colour give 0, the
    // others the opacity.
    void FillMixMask(uint8_t* pMask, const uint8_t* pBits, const BITMAPINFOHEADER* pHeader, int nMode) const;
    // Mixes the given 16-bit picture into the surface with its top-left at the rectangle's,
    // through the mask (one byte per source pixel, row 0 the top row); only the part over the
    // surface changes. It never wraps.
    void MixDIBWithMask(const CDibRect& rect, const uint8_t* pMask, const uint8_t* pBits,
                        const BITMAPINFOHEADER* pHeader);

    // Frees the shared lookup tables; they are built again when next needed.
    static void FreeStaticData();

private:
    struct Point {
        double x = 0;
        double y = 0;
    };

    void DropStroke();
    void BeginStroke(const CDibRect& clip);
    // Paints the segment into the stroke; the rectangles it changed go to pReport (callback) or
    // into the updated rectangle.
    void PaintSegment(Point a, Point b, int nIntensity, bool bReport);
    // What a segment's rows need: its start, its direction, the tip and the intensity.
    struct SegmentTip {
        Point a;
        double sx, sy, len2, invLen2;
        double r, invR, pen2, reach2;
        int intensity;
        bool skipStart;
    };
    // The bounding box of the pixels a segment changed, in unwrapped pixels.
    struct Changed {
        int minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
    };
    // What the rows of a segment need: its ends, its rows, its capsule and how its projection
    // and its band move along a row (see PaintSegment).
    struct RowGeometry {
        Point a, b;
        int y0, y1;
        bool capsule, texture, skipStart;
        double radius, radius2, len2, slopeT, spanT, slopeB, bandHalf, reach;
    };
    // Asks for the cache lines of rows y0-y1 between xlo and xhi (unwrapped) ahead of their use.
    void PrefetchRows(int y0, int y1, double xlo, double xhi) const;
    // Paints the segment's rows with the tip.
    template <int kStyle, bool kWater>
    void PaintRows(const RowGeometry& rows, const SegmentTip& tip, Changed& changed);
    // Paints pixels x0-x1 of row y (unwrapped) with the segment's tip; they lie at x - shift on
    // row py of the surface.
    template <int kStyle, bool kWater>
    void PaintRunStyle(const SegmentTip& tip, int x0, int x1, int shift, int y, int py, Changed& changed);
    // A run of a segment's row: pixels x0-x1 of row y (unwrapped), at x - shift on row py of the
    // surface, within lo-hi, the pixels that may be painted (the clip, or the piece of the row).
    struct Run {
        int x0, x1, shift, y, py, lo, hi;
    };
    // Fills the region of open pixels around the seed with one value when no filled pixel is
    // open afterwards; answers the bounding rectangle of the filled pixels.
    template <bool kTexture, class Open>
    CDibRect FillRegion(int sx, int sy, uint16_t paint, Open open);
    // A watery stroke's value for a pixel at a coverage, from its value before the stroke
    // (index i, at x, y).
    uint16_t RecomputeWatery(uint16_t before, size_t i, int x, int y, uint8_t coverage);
    // Makes the mix tables fit the colour, the opacity and the water.
    void PrepareMix();
    // Builds the mix table's row for a coverage: for each 5-6-5 channel value, that channel of
    // the result of laying the colour on at opacity x coverage, in place in a 5-6-5 value (red at
    // 0-31, green at 32-95, blue at 96-127).
    void BuildMixRow(int coverage);
    // Builds the watery mix table's row for a coverage: for each channel and each channel value
    // 0-255, that channel of the result of laying the colour on it, in place in a 5-6-5 value
    // (red at 0-255, green at 256-511, blue at 512-767); and the coverage's steps towards the
    // mean.
    void BuildWaterRow(int coverage);
    uint16_t& Pixel(int x, int y) const;
    Point ToPosition(int qx, int qy) const;
    void Report(const CDibRect& rect, bool bReport);
    bool IsTexture() const { return (m_nMode & kTextureFlag) != 0; }
    // The mean of the 3 x 3 neighbourhood's values from before the stroke, as 0x00BBGGRR.
    uint32_t Mean3x3(int x, int y) const;

    void* m_pContext = nullptr;
    RedrawProc m_pRedraw = nullptr;
    MessageProc m_pMessage = nullptr;
    bool m_bActive = false;

    uint8_t* m_pBits = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    size_t m_nStride = 0;  // in 16-bit pixels

    uint32_t m_nMode = kPicture;
    int m_nStyle = 0;
    int m_nWidthValue = 10;
    uint32_t m_color = 0;
    uint16_t m_color565 = 0;
    int m_nOpacity = 255;
    int m_nWater = 0;
    int m_nTolerance = 0;

    // The stroke under way: per pixel of the surface its coverage (0: untouched) and its value
    // from before the stroke, and the span of each row it touched.
    bool m_bStroke = false;
    bool m_bHaveSegment = false;
    Point m_last;
    CDibRect m_clip;
    std::vector<uint8_t> m_coverage;
    std::vector<uint16_t> m_before;
    // For a watery stroke, each touched pixel's 3 x 3 mean (Mean3x3).
    bool m_bMeans = false;
    std::vector<uint32_t> m_mean;
    // Per row of the surface, the first and last pixel the stroke may have touched (none when
    // the first lies after the last), for clearing the coverage after the stroke.
    std::vector<int> m_rowFirst, m_rowLast;
    // The runs of the segment being painted that are painted together in lanes.
    std::vector<Run> m_runs;
    CDibRect m_rectUpdated;
    // The mix table (BuildMixRow) for m_mixColor and m_mixOpacity, and the watery one
    // (BuildWaterRow) for them and m_waterFor, whose rows are built when first used.
    std::vector<uint16_t> m_mix;
    static constexpr size_t kWaterRow = 768;
    std::vector<uint16_t> m_waterMix;
    // Per coverage, the step a channel takes towards the mean for each difference -255-255.
    std::vector<int16_t> m_waterStep;
    bool m_waterReady[256] = {};
    int m_waterFor = -1;
    uint32_t m_mixColor = 0;
    int m_mixOpacity = -1;
    // The last segment painted in the stroke: where it ended, its intensity and its tip.
    struct Segment {
        bool valid = false;
        Point end;
        int intensity = 0;
        int style = 0;
        int diameter = 0;
        uint32_t mode = 0;
    } m_prev;
};
