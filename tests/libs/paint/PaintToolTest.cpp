// The painting library on small 5-6-5 surfaces: tips, strokes, opacity, water, fills, colour
// picking, masks and mixing, the paint modes and the bounds of every call.

#include "libs/paint/PaintTool.h"
#include "tests/libs/paint/Surface565.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Colours are 24-bit values with red in the lowest byte and blue in the highest, so 0x0000FF is
// red and 0xFF0000 is blue. Surface pixels hold 5-6-5 values, so expectations go through
// Rgb565FromColor before comparing.
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF, kBlue = 0xFF0000;

using painttest::Surface;

// Stands in for the host of the tool. The callbacks are static and get the recorder back through
// the context pointer handed to Init, so each report lands in the fixture's own instance.
struct Recorder {
    static int Redraw(void* context, const CDibRect& rect)
    {
        static_cast<Recorder*>(context)->rects.push_back(rect);
        return 1;
    }
    static int Message(void* context, unsigned, int)
    {
        ++static_cast<Recorder*>(context)->messages;
        return 0;
    }
    std::vector<CDibRect> rects;
    int messages = 0;
};

// GoogleTest builds a new fixture for every test, so settings and recorded calls carry over only
// between surfaces used within one test.
class PaintToolTest : public testing::Test {
protected:
    // Puts the tool into a known state: a one-pixel, opaque black pen without water and with zero
    // tolerance. Because it overwrites these settings, a test must make its own changes after
    // calling it. It neither sets the paint mode nor clears the recorder, which matters when one
    // test attaches several surfaces.
    void Attach(Surface& s)
    {
        tool.Init(nullptr, &recorder, &Recorder::Redraw, &Recorder::Message);
        tool.AttachSurface(s.Header(), s.Bits());
        tool.SetToolStyle(0);
        tool.SetToolWidth(10, 2);
        tool.SetColor(kBlack);
        tool.SetTransparency(255);
        tool.SetWater(0);
        tool.SetTolerance(0);
    }
    // Right and bottom are exclusive, as in the rectangles the tool reports, so this clip admits
    // every pixel.
    CDibRect Whole(const Surface& s) { return {0, 0, s.width, s.height}; }

    CPaintTool tool;
    Recorder recorder;
};

// The cases imply width / 10 for style 0, twice that for style 1 and four times for style 2: 20
// gives 4 and 60 gives 24. Width 0 is raised to 1, 1000 in style 2 would be 400 and is cut to 64,
// and the unknown style 7 behaves like style 0.
TEST_F(PaintToolTest, TipDiametersFollowStyleAndWidthWithinOneToSixtyFour)
{
    struct Case {
        int style, width, diameter;
    } const cases[] = {{0, 10, 1}, {0, 60, 6}, {1, 20, 4}, {2, 60, 24}, {0, 0, 1}, {2, 1000, 64}, {7, 30, 3}};
    for (const Case& c : cases) {
        tool.SetToolStyle(c.style);
        tool.SetToolWidth(c.width, 2);
        EXPECT_EQ(tool.GetTipDiameter(), c.diameter) << c.style << " " << c.width;
    }
}

TEST_F(PaintToolTest, ThinnestPenDrawsOnePixelLinesWithoutGapsAndWithBothEnds)
{
    struct Case {
        int x0, y0, x1, y1;
    } const cases[] = {{2, 5, 17, 5}, {5, 2, 5, 17}, {2, 2, 17, 17}, {17, 2, 2, 17}};
    for (const Case& c : cases) {
        Surface s(20, 20);
        Attach(s);
        // Stroke positions are in quarter pixels, hence the factor 4 here and in the other tests:
        // pixel 2 is position 8.
        tool.MoveTo(4 * c.x0, 4 * c.y0, 255);
        tool.LineTo(4 * c.x1, 4 * c.y1, 255);
        const uint16_t black = Rgb565FromColor(kBlack);
        // Both ends count, so 2 to 17 makes 16 pixels. An exact count also rules out stray pixels
        // beside the line, which the loop below would not notice.
        EXPECT_EQ(s.Count(black), 16);
        for (int i = 0; i <= 15; ++i) {
            // Each coordinate spans either 0 or 15 pixels, so the division by 15 is exact and
            // visits every pixel of the line in turn.
            const int x = c.x0 + (c.x1 - c.x0) * i / 15, y = c.y0 + (c.y1 - c.y0) * i / 15;
            EXPECT_EQ(s.At(x, y), black) << x << "," << y;
        }
    }
}

TEST_F(PaintToolTest, StrokeReportsEachStepAndOneMessagePerMove)
{
    Surface s(64, 64);
    Attach(s);
    // PaintingLoop opens the stroke and already paints a dot: position 40 is pixel 10, reported as
    // the half-open range 10 to 11.
    tool.PaintingLoop(40, 40, Whole(s));
    ASSERT_EQ(recorder.rects.size(), 1u);
    EXPECT_EQ(recorder.rects[0].left, 10);
    EXPECT_EQ(recorder.rects[0].right, 11);
    tool.PaintingMove(80, 40);
    tool.PaintingMove(80, 80);
    tool.PaintingEnd();
    // There were two moves and there are two messages, so opening and ending the stroke add none.
    EXPECT_EQ(recorder.messages, 2);
    ASSERT_EQ(recorder.rects.size(), 3u);
    // Each rectangle covers only its step: the second segment runs down column 20.
    EXPECT_EQ(recorder.rects[2].left, 20);
    EXPECT_EQ(recorder.rects[2].right, 21);
    EXPECT_EQ(recorder.rects[2].top, 11);
    EXPECT_EQ(recorder.rects[2].bottom, 21);
    // The row covers columns 10 to 20, which is 11 pixels, and the column adds rows 11 to 20,
    // which is 10. The corner (20, 10) is shared and belongs to the first segment, which is why
    // the second rectangle starts at row 11.
    EXPECT_EQ(s.Count(Rgb565FromColor(kBlack)), 21);
}

TEST_F(PaintToolTest, HalfTransparentStrokeCrossingItselfComesOutEven)
{
    Surface s(32, 32);
    Attach(s);
    tool.SetTransparency(128);
    tool.PaintingLoop(4 * 4, 4 * 10, Whole(s));
    tool.PaintingMove(4 * 20, 4 * 10);
    tool.PaintingMove(4 * 10, 4 * 4);
    // This last segment runs down column 10 and crosses the first one at (10, 10). Pixel (15, 10)
    // is passed only once and serves as the reference.
    tool.PaintingMove(4 * 10, 4 * 20);
    tool.PaintingEnd();
    const uint16_t crossing = s.At(10, 10), elsewhere = s.At(15, 10);
    EXPECT_NE(elsewhere, Rgb565FromColor(kWhite));
    EXPECT_EQ(crossing, elsewhere);
    // A new stroke paints over the old one again.
    tool.PaintingLoop(4 * 15, 4 * 10, Whole(s));
    tool.PaintingEnd();
    EXPECT_NE(s.At(15, 10), elsewhere);
}

TEST_F(PaintToolTest, StylusAndBrushSoftenTheRim)
{
    Surface s(40, 40);
    Attach(s);
    tool.SetToolStyle(2);
    tool.SetToolWidth(60, 2);  // 24 pixels
    tool.SetColor(kBlue);
    tool.PaintingLoop(4 * 20, 4 * 20, Whole(s));
    tool.PaintingEnd();
    EXPECT_EQ(s.At(20, 20), Rgb565FromColor(kBlue));
    // The radius is 12. Six pixels from the centre the brush already mixes with the background,
    // and at 13, checked below, it leaves the surface alone.
    const uint16_t half = s.At(26, 20);
    EXPECT_NE(half, Rgb565FromColor(kBlue));
    EXPECT_NE(half, Rgb565FromColor(kWhite));
    EXPECT_EQ(s.At(33, 20), Rgb565FromColor(kWhite));

    Surface t(20, 20);
    Attach(t);
    tool.SetToolStyle(1);
    tool.SetToolWidth(20, 2);  // 4 pixels, radius 2: full inside, partial on the rim
    tool.PaintingLoop(4 * 10, 4 * 10, Whole(t));
    tool.PaintingEnd();
    EXPECT_EQ(t.At(10, 10), Rgb565FromColor(kBlack));
    EXPECT_NE(t.At(12, 10), Rgb565FromColor(kBlack));
    EXPECT_NE(t.At(12, 10), Rgb565FromColor(kWhite));
}

TEST_F(PaintToolTest, WaterBlursFromTheValuesBeforeTheStroke)
{
    Surface s(10, 10);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 10; ++y)
            s.At(x, y) = Rgb565FromColor(kBlack);
    Attach(s);
    // With zero opacity the pen colour contributes nothing, so any change comes from the water
    // alone.
    tool.SetTransparency(0);
    tool.SetWater(255);
    tool.PaintingLoop(4 * 5, 4 * 5, Whole(s));
    tool.PaintingEnd();
    // Mean of three black and six white columns' worth: about 170 grey.
    const uint32_t c = ColorFromRgb565(s.At(5, 5));
    EXPECT_NEAR(static_cast<int>(c & 0xFF), 170, 8);
    EXPECT_EQ(s.At(6, 5), Rgb565FromColor(kWhite));
}

TEST_F(PaintToolTest, SameColourStrokeAndFillGiveTheSameValueAndPickReadsItBack)
{
    // Every channel has low bits that 5-6-5 cannot hold, so a stroke and a fill that converted the
    // colour differently would show up here.
    const uint32_t odd = 0x3C7E91;
    Surface s(8, 8);
    Attach(s);
    tool.SetColor(odd);
    tool.PaintingLoop(4 * 1, 4 * 1, Whole(s));
    tool.PaintingEnd();
    tool.FloodFill(4 * 6, 4 * 6);
    EXPECT_EQ(s.At(1, 1), Rgb565FromColor(odd));
    EXPECT_EQ(s.At(6, 6), Rgb565FromColor(odd));
    // PickColor takes whole pixels, unlike the strokes and fills. The check with x = 8 depends on
    // this, since as quarter pixels it would still lie inside the 8-pixel surface. Positions
    // outside return 0.
    const uint32_t picked = tool.PickColor(6, 6);
    EXPECT_EQ(picked, ColorFromRgb565(Rgb565FromColor(odd)));
    EXPECT_EQ(Rgb565FromColor(picked), Rgb565FromColor(odd));
    EXPECT_EQ(tool.PickColor(-1, 0), 0u);
    EXPECT_EQ(tool.PickColor(8, 0), 0u);
}

TEST_F(PaintToolTest, FloodFillKeepsToTheRegionTheToleranceAndReportsWhatChanged)
{
    Surface s(10, 10);
    // A black wall in column 5 separates the two halves. The fill must stop before it, so the
    // reported right edge is 5, exclusive.
    for (int y = 0; y < 10; ++y)
        s.At(5, y) = Rgb565FromColor(kBlack);
    s.At(2, 2) = Rgb565FromColor(0xF0F0F0);
    Attach(s);
    tool.SetColor(kRed);
    tool.FloodFill(4 * 1, 4 * 1);
    ASSERT_EQ(recorder.rects.size(), 1u);
    EXPECT_EQ(recorder.rects[0].left, 0);
    EXPECT_EQ(recorder.rects[0].right, 5);
    EXPECT_EQ(s.At(4, 9), Rgb565FromColor(kRed));
    EXPECT_EQ(s.At(6, 0), Rgb565FromColor(kWhite));
    EXPECT_EQ(s.At(2, 2), Rgb565FromColor(0xF0F0F0));  // tolerance 0: another value stays

    // Filling with the colour the region already has changes and reports nothing.
    tool.FloodFill(4 * 1, 4 * 1);
    EXPECT_EQ(recorder.rects.size(), 1u);

    Surface t(10, 10);
    t.At(2, 2) = Rgb565FromColor(0xF0F0F0);
    Attach(t);
    // Must follow Attach, which resets the tolerance to 0. The odd pixel is 15 below white in each
    // channel before conversion, so 16 takes it in and all 100 pixels turn black, the colour
    // Attach set.
    tool.SetTolerance(16);
    tool.FloodFill(0, 0);
    EXPECT_EQ(t.Count(Rgb565FromColor(kBlack)), 100);
}

TEST_F(PaintToolTest, FloodFillOfALargeMazeUsesNoRecursion)
{
    Surface s(1024, 1024);
    // A serpentine: walls on every other row, open at alternating ends.
    for (int y = 1; y < 1024; y += 2)
        for (int x = 0; x < 1024; ++x)
            if (!((y / 2) % 2 == 0 ? x == 1023 : x == 0))
                s.At(x, y) = Rgb565FromColor(kBlack);
    Attach(s);
    tool.SetColor(kRed);
    tool.FloodFill(0, 0);
    // Row 1022 is the last open row and is entered from its right end, so a red pixel at its left
    // end proves that the fill went all the way through.
    EXPECT_EQ(s.At(0, 1022), Rgb565FromColor(kRed));
    EXPECT_EQ(s.Count(Rgb565FromColor(kRed)), 512 * 1024 + 512);  // open rows and every gap
}

TEST_F(PaintToolTest, TextureModeWrapsStrokesAndFillsAndSplitsReports)
{
    Surface s(16, 16);
    Attach(s);
    tool.SetPaintMode(CPaintTool::kTexture);
    tool.PaintingLoop(4 * 14, 4 * 8, {5, 5, 6, 6});  // the clip is ignored
    // The stroke runs over pixels 14 to 17. On a surface 16 wide, pixels 16 and 17 come out in
    // columns 0 and 1.
    tool.PaintingMove(4 * 17, 4 * 8);
    tool.PaintingEnd();
    EXPECT_EQ(s.At(15, 8), Rgb565FromColor(kBlack));
    EXPECT_EQ(s.At(0, 8), Rgb565FromColor(kBlack));
    EXPECT_EQ(s.At(1, 8), Rgb565FromColor(kBlack));
    for (const CDibRect& r : recorder.rects) {
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, 16);
    }
    // The dot, then the move split at the right edge.
    ASSERT_EQ(recorder.rects.size(), 3u);
    EXPECT_EQ(recorder.rects[1].left, 15);
    EXPECT_EQ(recorder.rects[2].right, 2);

    // The counterpart: in picture mode a stroke leaving on the right must not come back in column
    // 0.
    tool.SetPaintMode(CPaintTool::kPicture);
    Surface t(16, 16);
    Attach(t);
    tool.PaintingLoop(4 * 15, 4 * 8, {0, 0, 16, 16});
    tool.PaintingMove(4 * 40, 4 * 8);
    tool.PaintingEnd();
    EXPECT_EQ(t.At(0, 8), Rgb565FromColor(kWhite));
}

TEST_F(PaintToolTest, PictureModeKeepsToTheClip)
{
    Surface s(20, 20);
    Attach(s);
    // The stroke starts at column 2, outside the clip, and still has to paint once it enters. Only
    // columns 5 to 9 qualify, hence five pixels.
    tool.PaintingLoop(4 * 2, 4 * 10, {5, 0, 10, 20});
    tool.PaintingMove(4 * 18, 4 * 10);
    tool.PaintingEnd();
    EXPECT_EQ(s.Count(Rgb565FromColor(kBlack)), 5);
    EXPECT_EQ(s.At(4, 10), Rgb565FromColor(kWhite));
    EXPECT_EQ(s.At(9, 10), Rgb565FromColor(kBlack));
}

TEST_F(PaintToolTest, LinesReportNothingButTheUpdatedRectangle)
{
    Surface s(20, 20);
    Attach(s);
    tool.MoveTo(4 * 3, 4 * 4, 255);
    tool.LineTo(4 * 9, 4 * 4, 255);
    tool.LineTo(4 * 9, 4 * 12, 255);
    EXPECT_TRUE(recorder.rects.empty());
    // The rectangle gathers both segments, columns 3 to 9 and rows 4 to 12, with exclusive ends.
    // It keeps growing across LineTo calls until EmptyUpdatedRect, so a caller using lines has to
    // read and clear it itself.
    const CDibRect r = tool.UpdatedRect();
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 13);
    tool.EmptyUpdatedRect();
    EXPECT_TRUE(tool.UpdatedRect().IsEmpty());
}

TEST_F(PaintToolTest, MasksAndMixing)
{
    Surface src(3, 2, kRed);
    src.At(1, 0) = Rgb565FromColor(kBlue);
    tool.SetColor(kBlue);
    tool.SetTransparency(200);
    // Prefilled with 7, a value neither call should leave behind, so an entry that was not written
    // would be seen.
    std::vector<uint8_t> mask(6, 7);
    tool.FillMixMask(mask.data(), src.Bits(), src.Header(), 1);
    EXPECT_EQ(mask, std::vector<uint8_t>(6, 200));
    // With a last argument of 0, source pixels in the current tool colour get mask 0 and the rest
    // get the opacity. The blue pixel at (1, 0) is entry 1, so the mask starts with the top row.
    tool.FillMixMask(mask.data(), src.Bits(), src.Header(), 0);
    EXPECT_EQ(mask, (std::vector<uint8_t>{200, 0, 200, 200, 200, 200}));

    Surface dst(4, 4);
    Attach(dst);
    std::vector<uint8_t> full(6, 255);
    full[2] = 0;
    // Placed at (2, 3): only (2, 3) and (3, 3) of the source's top row lie over the surface.
    tool.MixDIBWithMask({2, 3, 5, 5}, full.data(), src.Bits(), src.Header());
    EXPECT_EQ(dst.At(2, 3), Rgb565FromColor(kRed));
    EXPECT_EQ(dst.At(3, 3), Rgb565FromColor(kBlue));
    EXPECT_EQ(dst.Count(Rgb565FromColor(kWhite)), 14);
    std::vector<uint8_t> half(6, 128);
    tool.MixDIBWithMask({0, 0, 3, 2}, half.data(), src.Bits(), src.Header());
    // Red is at its maximum in both white and the source, so it stays at 31, which expands to 248.
    // Green goes from full to none and ends near the middle.
    const uint32_t mixed = ColorFromRgb565(dst.At(0, 0));
    EXPECT_EQ(mixed & 0xFF, 248u);
    EXPECT_NEAR(static_cast<int>((mixed >> 8) & 0xFF), 128, 4);
}

TEST_F(PaintToolTest, WithoutAValidSurfaceEveryCallDoesNothing)
{
    Surface s(4, 4);
    // Must be changed before Attach, which is where the header is checked. A 16-bit bitmap marked
    // as plain RGB means 5-5-5 by convention, so the tool refuses it instead of painting wrong
    // colours.
    s.info.h.biCompression = kDibRgb;
    Attach(s);
    EXPECT_FALSE(tool.HasSurface());
    tool.PaintingLoop(0, 0, {0, 0, 4, 4});
    tool.PaintingMove(8, 8);
    tool.FloodFill(0, 0);
    tool.MoveTo(0, 0, 255);
    tool.LineTo(8, 8, 255);
    EXPECT_EQ(s.Count(Rgb565FromColor(kWhite)), 16);
    EXPECT_TRUE(recorder.rects.empty());
    tool.AttachSurface(nullptr, s.Bits());
    EXPECT_FALSE(tool.HasSurface());
}

TEST_F(PaintToolTest, FarCoordinatesAndSlidersAreClamped)
{
    Surface s(8, 8);
    Attach(s);
    tool.SetTransparency(1000);
    tool.SetWater(-5);
    tool.SetToolWidth(-100, 2);
    // The ends lie on the diagonal x = y, so after clamping the line must still pass through both
    // corners. The clip is larger than the surface and has to be cut down to it as well.
    tool.PaintingLoop(INT32_MIN, INT32_MIN, {-100, -100, 1000, 1000});
    tool.PaintingMove(INT32_MAX, INT32_MAX);
    tool.PaintingEnd();
    EXPECT_EQ(s.At(0, 0), Rgb565FromColor(kBlack));
    EXPECT_EQ(s.At(7, 7), Rgb565FromColor(kBlack));
    // Nothing is asserted from here on: the calls only have to return. They combine wrapping,
    // extreme positions and a 64-pixel tip that is wider than the 8-pixel surface.
    tool.SetPaintMode(CPaintTool::kTexture);
    tool.SetToolWidth(10000, 2);
    tool.SetToolStyle(2);
    tool.MoveTo(INT32_MIN, 5, 255);
    tool.LineTo(INT32_MAX, -7, 255);
    tool.FloodFill(INT32_MAX, INT32_MIN);
}

TEST_F(PaintToolTest, SameCallsGiveTheSamePixelsAndFreeStaticDataCanRepeat)
{
    auto paint = [&](Surface& s) {
        Attach(s);
        tool.SetToolStyle(2);
        tool.SetToolWidth(40, 2);
        tool.SetWater(90);
        tool.SetTransparency(170);
        tool.SetColor(0x2060C0);
        // The positions are not multiples of four, so the pen lies between whole pixels and the
        // comparison also covers the finer placement of the tip.
        tool.PaintingLoop(13, 17, {0, 0, 30, 30});
        tool.PaintingMove(97, 55);
        tool.PaintingMove(30, 101);
        tool.PaintingEnd();
    };
    Surface a(30, 30), b(30, 30);
    paint(a);
    CPaintTool::FreeStaticData();
    // The second call finds nothing left to free and must be harmless. Painting afterwards has to
    // work again and give identical pixels.
    CPaintTool::FreeStaticData();
    paint(b);
    EXPECT_EQ(a.bits, b.bits);
}

TEST_F(PaintToolTest, ThinnestPenOnAShallowSlopeSetsOnePixelPerColumn)
{
    // From (2, 3) to (17, 8), a slope of 1/3: one pixel in every column, the one whose centre
    // is nearest the line, the rows rising by at most one between neighbours, both ends set.
    Surface s(20, 10);
    Attach(s);
    tool.MoveTo(4 * 2, 4 * 3, 255);
    tool.LineTo(4 * 17, 4 * 8, 255);
    const uint16_t black = Rgb565FromColor(kBlack);
    EXPECT_EQ(s.At(2, 3), black);
    EXPECT_EQ(s.At(17, 8), black);
    int previous = -1;
    for (int x = 2; x <= 17; ++x) {
        int rows = 0, row = -1;
        for (int y = 0; y < 10; ++y)
            if (s.At(x, y) == black) {
                ++rows;
                row = y;
            }
        EXPECT_EQ(rows, 1) << "column " << x;
        // Adding 1 before dividing by 3 rounds to the nearest row. Column 3 lies at 3.33 and gives
        // 3, column 4 lies at 3.67 and gives 4. Thirds never fall halfway, so there is no tie to
        // settle.
        EXPECT_EQ(row, 3 + (x - 2 + 1) / 3) << "column " << x;
        if (previous >= 0) {
            EXPECT_LE(row - previous, 1);
        }
        previous = row;
    }
    EXPECT_EQ(s.Count(black), 16);
}

TEST_F(PaintToolTest, HalfTransparentRectangleBlendsItsCornersOnceAndReportsItsBounds)
{
    // The rectangle dragged from (10, 10) to (4, 20): through (4, 10), (4, 20), (10, 20) and
    // back to (10, 10), from quarter point (40, 40).
    Surface s(16, 24);
    Attach(s);
    tool.SetTransparency(128);
    tool.MoveTo(40, 40, 255);
    tool.LineTo(16, 40, 255);
    tool.LineTo(16, 80, 255);
    tool.LineTo(40, 80, 255);
    // Closes the outline on its starting pixel. All four lines follow one MoveTo and count as one
    // stroke, so neither this pixel nor the other corners may be blended twice.
    tool.LineTo(40, 40, 255);
    const uint16_t side = s.At(7, 10);
    EXPECT_NE(side, Rgb565FromColor(kWhite));
    for (auto [x, y] : {std::pair{4, 10}, {4, 20}, {10, 20}, {10, 10}, {4, 15}, {10, 15}, {7, 20}})
        EXPECT_EQ(s.At(x, y), side) << x << "," << y;
    // Two rows of 7 pixels, columns 4 to 10, plus two columns of 9, rows 11 to 19, which leaves
    // the corners counted once.
    EXPECT_EQ(s.Count(side), 2 * 7 + 2 * 9);
    const CDibRect r = tool.UpdatedRect();
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 11);
    EXPECT_EQ(r.bottom, 21);
    EXPECT_TRUE(recorder.rects.empty());
}

TEST_F(PaintToolTest, RedrawRectanglesCoverEveryChangedPixelAndStaySmall)
{
    struct Case {
        int style, width, opacity, water;
        uint32_t mode;
    } const cases[] = {
        {0, 10, 255, 0, CPaintTool::kPicture},  {1, 40, 200, 0, CPaintTool::kPicture},
        {2, 60, 128, 128, CPaintTool::kPicture}, {2, 60, 255, 0, CPaintTool::kTexture},
        {0, 30, 255, 0, CPaintTool::kTexture},
    };
    // The path mixes short and long steps and comes close to the edges at (2, 62) and (63, 10),
    // where wide tips overhang and texture mode has to wrap.
    const std::pair<int, int> path[] = {{30, 30}, {36, 33}, {41, 40}, {20, 58}, {2, 62}, {40, 41}, {63, 10}};
    for (const Case& c : cases) {
        Surface s(64, 64);
        // A patterned background, so that every change shows in the diff.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                s.At(x, y) = ((x >> 2) ^ (y >> 2)) & 1 ? Rgb565FromColor(0x404040) : Rgb565FromColor(0xC0C0C0);
        const std::vector<uint16_t> before = s.bits;
        Attach(s);
        tool.SetPaintMode(c.mode);
        tool.SetToolStyle(c.style);
        tool.SetToolWidth(c.width, 2);
        tool.SetTransparency(c.opacity);
        tool.SetWater(c.water);
        tool.SetColor(kRed);
        // The recorder is shared by all cases, and rectangles from an earlier one could hide a
        // pixel this one failed to report.
        recorder.rects.clear();
        tool.PaintingLoop(4 * path[0].first, 4 * path[0].second, Whole(s));
        for (size_t i = 1; i < std::size(path); ++i) {
            // Remembers where this move's reports begin, since a wrapped move may add more than
            // one rectangle.
            const size_t first = recorder.rects.size();
            tool.PaintingMove(4 * path[i].first, 4 * path[i].second);
            // Each rectangle lies within its step's reach: the segment's box grown by the tip.
            const int reach = tool.GetTipDiameter() / 2 + 2;
            const auto [ax, ay] = path[i - 1];
            const auto [bx, by] = path[i];
            for (size_t k = first; k < recorder.rects.size(); ++k) {
                const CDibRect& r = recorder.rects[k];
                EXPECT_LE(r.Width(), std::abs(bx - ax) + 2 * reach);
                EXPECT_LE(r.Height(), std::abs(by - ay) + 2 * reach);
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 64 && r.bottom <= 64);
            }
        }
        tool.PaintingEnd();
        int changed = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Rows are stored bottom up, so row y sits at 63 - y. The stride counts 16-bit
                // pixels here, not bytes.
                const size_t i = static_cast<size_t>(63 - y) * s.stride + x;
                if (s.bits[i] == before[i])
                    continue;
                ++changed;
                bool covered = false;
                for (const CDibRect& r : recorder.rects)
                    covered = covered || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                EXPECT_TRUE(covered) << "style " << c.style << " pixel " << x << "," << y;
            }
        // Without this, a case that painted nothing would pass the coverage check.
        EXPECT_GT(changed, 0);
    }
    // A short stroke never reports the whole surface.
    Surface big(256, 256);
    Attach(big);
    recorder.rects.clear();
    tool.PaintingLoop(4 * 100, 4 * 100, Whole(big));
    tool.PaintingMove(4 * 103, 4 * 101);
    tool.PaintingEnd();
    // The one-pixel pen spans 4 columns and 2 rows, 8 pixels in all, so 16 leaves some room yet is
    // far below the 65536 of the whole surface.
    for (const CDibRect& r : recorder.rects)
        EXPECT_LE(r.Width() * r.Height(), 16);
}

} // namespace
