// The device context's drawing rules, pinned pixel by pixel, and the kept picture's scrolling.

#include "platform/DC.h"
#include "platform/KeptPicture.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Pixels read from a Format_RGB32 image have full alpha, so the constants must carry it to compare
// equal.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

QImage White(int w = 16, int h = 16)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kWhite);
    return image;
}

// The points come row by row from the top, each row from the left. Expected lists must be written
// in that order.
std::vector<QPoint> Painted(const QImage& image)
{
    std::vector<QPoint> points;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kWhite)
                points.emplace_back(x, y);
    return points;
}

// With nothing painted this stays the empty QRect, which is what the line of no length expects.
QRect Bounds(const QImage& image)
{
    QRect bounds;
    for (const QPoint& p : Painted(image))
        bounds |= QRect(p, QSize(1, 1));
    return bounds;
}

struct ShapeCase {
    const char* name;
    std::function<void(CDC&)> draw;
    QRect bounds;  // the pixels the shape covers, inclusive as QRect counts them
    int count;     // how many pixels; -1 when not pinned
};

TEST(DCTest, ShapesLeaveOutTheirEndPointAndRightAndBottomEdges)
{
    // The rectangle from (2,2) to (6,5) covers columns 2 to 5 and rows 2 to 4: 12 pixels filled,
    // or 10 for the outline without its two inner ones. Without a pen it also loses its last
    // column and row, leaving 3 by 2. The upward line starts on row 9 and stops on row 3, short of
    // its end.
    const ShapeCase cases[] = {
        {"horizontal line", [](CDC& dc) { dc.MoveTo(2, 3); dc.LineTo(7, 3); }, QRect(2, 3, 5, 1), 5},
        {"vertical line upwards", [](CDC& dc) { dc.MoveTo(4, 9); dc.LineTo(4, 2); }, QRect(4, 3, 1, 7), 7},
        {"diagonal", [](CDC& dc) { dc.MoveTo(1, 1); dc.LineTo(5, 5); }, QRect(1, 1, 4, 4), 4},
        {"line of no length", [](CDC& dc) { dc.MoveTo(5, 5); dc.LineTo(5, 5); }, QRect(), 0},
        {"rectangle", [](CDC& dc) { dc.SelectNullBrush(); dc.Rectangle(2, 2, 6, 5); }, QRect(2, 2, 4, 3), 10},
        {"filled rectangle", [](CDC& dc) { dc.SelectBrush(RGB(0, 0, 0)); dc.Rectangle(2, 2, 6, 5); }, QRect(2, 2, 4, 3), 12},
        {"rectangle without pen", [](CDC& dc) { dc.SelectNullPen(); dc.SelectBrush(RGB(0, 0, 0)); dc.Rectangle(2, 2, 6, 5); },
         QRect(2, 2, 3, 2), 6},
        {"ellipse", [](CDC& dc) { dc.SelectNullBrush(); dc.Ellipse(1, 2, 12, 10); }, QRect(1, 2, 11, 8), -1},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = White();
        {
            CDC dc(image);
            c.draw(dc);
        }
        EXPECT_EQ(Bounds(image), c.bounds);
        if (c.count >= 0) {
            EXPECT_EQ(static_cast<int>(Painted(image).size()), c.count);
        }
    }
}

TEST(DCTest, DottedPenDrawsEveryOtherPixelAndRecordsItsStyle)
{
    QImage image = White();
    CDC dc(image);
    dc.SelectPen(RGB(0, 0, 0), 1, PS_DOT);
    dc.MoveTo(1, 2);
    dc.LineTo(10, 2);
    // The dots begin with the line's first pixel: 1, 3, 5, 7 and 9.
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(image.pixel(x, 2), (x >= 1 && x < 10 && (x - 1) % 2 == 0) ? kBlack : kWhite) << x;
    // The same line recorded and replayed gives the same dots.
    CFeedbackShape shape;
    {
        CDC recording(shape, 16, 16);
        recording.SelectPen(RGB(0, 0, 0), 1, PS_DOT);
        recording.MoveTo(1, 5);
        recording.LineTo(10, 5);
    }
    // Choosing a pen and moving add no entry of their own; the line carries its pen style with it.
    ASSERT_EQ(shape.size(), 1u);
    EXPECT_EQ(shape[0].nPenStyle, PS_DOT);
    ReplayFeedbackShape(dc, shape);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(image.pixel(x, 5), image.pixel(x, 2)) << x;
    // A solid pen again draws every pixel; rectangles keep a solid outline.
    dc.SelectPen(RGB(0, 0, 0));
    dc.MoveTo(1, 8);
    dc.LineTo(10, 8);
    for (int x = 1; x < 10; ++x)
        EXPECT_EQ(image.pixel(x, 8), kBlack) << x;
}

TEST(DCTest, NotXorDrawnTwiceLeavesThePictureAsItWas)
{
    QImage image = White(24, 24);
    {
        QPainter p(&image);
        // Two background colours, so that restoring is tested on more than plain white.
        p.fillRect(0, 0, 12, 24, QColor(30, 120, 200));
    }
    const QImage before = image.copy();
    {
        CDC dc(image);
        dc.SetROP2(R2_NOTXORPEN);
        dc.SelectPen(RGB(200, 10, 10));
        dc.SelectBrush(RGB(5, 250, 60));
        // This mode writes the inverse of pen XOR pixel, and doing it twice with the same pen
        // gives the old pixel back. Overlaps between the shapes cancel too, because both passes
        // are the same.
        for (int pass = 0; pass < 2; ++pass) {
            dc.MoveTo(0, 0);
            dc.LineTo(23, 17);
            dc.Rectangle(3, 3, 20, 15);
            dc.Ellipse(2, 6, 22, 22);
        }
    }
    EXPECT_EQ(image, before);

    // One pass of a black pen inverts: white becomes black, and black white.
    QImage once = White(4, 1);
    once.setPixel(2, 0, kBlack);
    CDC dc(once);
    dc.SetROP2(R2_NOTXORPEN);
    dc.SelectPen(RGB(0, 0, 0));
    dc.MoveTo(0, 0);
    dc.LineTo(4, 0);
    EXPECT_EQ(once.pixel(0, 0), kBlack);
    EXPECT_EQ(once.pixel(2, 0), kWhite);
}

TEST(DCTest, ViewportOriginAndClipPlaceLogicalPoints)
{
    QImage image = White(20, 20);
    CDC dc(image);
    // The former origin is returned. From here on logical (103,57) is device (3,7).
    EXPECT_EQ(dc.SetViewportOrg(-100, -50), (POINT{0, 0}));
    EXPECT_EQ(dc.SetPixel(103, 57, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(image.pixel(3, 7), 0xFF010203u);
    EXPECT_EQ(dc.GetPixel(103, 57), RGB(1, 2, 3));
    // Bits above the colour are ignored.
    dc.SetPixel(104, 57, 0x7F0000FFu);
    // The lowest byte of the colour value is red, while the image keeps red in the highest colour
    // byte.
    EXPECT_EQ(image.pixel(4, 7), 0xFFFF0000u);

    dc.SelectClipRect(CRect(5, 5, 10, 10));
    // The clip is given in device pixels but reported in logical ones, so the origin's 100 and 50
    // are added.
    EXPECT_EQ(dc.GetClipBox(), CRect(105, 55, 110, 60));
    EXPECT_EQ(dc.SetPixel(100, 50, RGB(0, 0, 0)), CLR_INVALID);
    EXPECT_EQ(image.pixel(0, 0), kWhite);
    dc.MoveTo(100, 57);
    dc.LineTo(120, 57);
    // Row 7 already holds two coloured pixels at 3 and 4, so the test looks for black and not for
    // anything painted.
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(image.pixel(x, 7) == kBlack, x >= 5 && x < 10) << x;
    // Coordinates far outside, as saturated conversions give them, are clipped without harm.
    EXPECT_EQ(dc.SetPixel(1 << 30, -(1 << 30), RGB(0, 0, 0)), CLR_INVALID);
    // The ends are 2^31 apart in x, one more than an int can hold, so the line's length must not
    // be computed as an int.
    dc.MoveTo(-(1 << 30), 1 << 30);
    dc.LineTo(1 << 30, 1 << 30);
    EXPECT_FALSE(dc.IsPrinting());
}

TEST(DCTest, LinesFarBeyondTheImageAreCutBeforeTheyAreWalked)
{
    // A billion pixels each way: the walk stays short and the visible part is where it belongs.
    QImage image = White();
    CDC dc(image);
    dc.SelectPen(RGB(0, 0, 0));
    dc.MoveTo(-1000000000, -1000000000);
    dc.LineTo(1000000000, 1000000000);
    dc.MoveTo(-1000000000, 3);
    dc.LineTo(1000000000, 3);
    // Built row by row, in the order in which Painted lists its points.
    std::vector<QPoint> expected;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x == y || y == 3)
                expected.emplace_back(x, y);
    EXPECT_EQ(Painted(image), expected);
    // A long line that ends inside still leaves out its end point.
    QImage other = White();
    CDC end(other);
    end.SelectPen(RGB(0, 0, 0));
    end.MoveTo(-1000000000, 5);
    end.LineTo(8, 5);
    // Columns 0 to 7 are painted; cutting the start must not move the end point or bring it in.
    EXPECT_EQ(Bounds(other), QRect(0, 5, 8, 1));
    // PolyPolyline draws each polyline on its own, each leaving out its end point.
    QImage poly = White();
    CDC pc(poly);
    pc.SelectPen(RGB(0, 0, 0));
    const POINT points[] = {{1, 1}, {5, 1}, {1, 3}, {1, 6}};
    const DWORD counts[] = {2, 2};
    pc.PolyPolyline(points, counts, 2);
    // The first polyline gives 4 pixels and the second 3. A line joining the two would add more.
    EXPECT_EQ(Painted(poly).size(), 7u);
    EXPECT_EQ(poly.pixel(5, 1), kWhite);
    EXPECT_EQ(poly.pixel(1, 6), kWhite);
}

TEST(DCTest, BitBltInvertsWithItsSourceAndStaysInsideBothImages)
{
    QImage image = White();
    QImage mask(4, 4, QImage::Format_RGB32);
    mask.fill(kBlack);
    // Under SRCINVERT black source pixels change nothing and white ones invert, so this pixel
    // alone shows where the mask landed.
    mask.setPixel(1, 1, kWhite);
    CDC dc(image);
    dc.SetViewportOrg(-2, 0);
    dc.BitBlt(12, 12, 4, 4, mask, 0, 0, SRCINVERT);  // device (10, 12), inside
    dc.BitBlt(14, -1, 8, 8, mask, 0, 0, SRCINVERT);  // reaches past the image and the mask
    // The first blit puts the mask's white pixel at (10 + 1, 12 + 1). The second starts at device
    // (12, -1) and puts it at (13, 0), with the parts outside the image and the mask left out.
    EXPECT_EQ(Painted(image), (std::vector<QPoint>{{13, 0}, {11, 13}}));
    EXPECT_EQ(image.pixel(11, 13), kBlack);
}

TEST(KeptPictureTest, ScrollMovesThePixelsAndLeavesTheUncoveredStripStale)
{
    CKeptPicture picture;
    picture.Resize(10, 8);
    // Each pixel's colour tells its own coordinates, so a moved pixel shows where it came from.
    picture.Render([](CDC& dc) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
                dc.SetPixel(x, y, RGB(x * 10, y * 10, 0));
    });
    EXPECT_FALSE(picture.IsStale());
    picture.Scroll(-3, 2);
    // The pixel now at (0,2) came from (3,0), and the one at (6,7) from (9,5).
    EXPECT_EQ(picture.Image().pixel(0, 2), ColorRefToRgb(RGB(30, 0, 0)));
    EXPECT_EQ(picture.Image().pixel(6, 7), ColorRefToRgb(RGB(90, 50, 0)));
    QRegion expected(0, 0, 10, 2);
    // Moving left by 3 uncovers the last three columns, and moving down by 2 the first two rows.
    expected += QRect(7, 0, 3, 8);
    EXPECT_EQ(picture.StaleRegion(), expected);

    std::vector<CRect> drawn;
    picture.Render([&](CDC& dc) { drawn.push_back(dc.GetPaintRect()); });
    int area = 0;
    for (const CRect& r : drawn)
        area += r.Width() * r.Height();
    // The two rows take 10 x 2 pixels and the columns 3 x 6 below them. The corner where they meet
    // must be drawn once, or the sum would be 44.
    EXPECT_EQ(area, 20 + 18);
    EXPECT_FALSE(picture.IsStale());
}

TEST(KeptPictureTest, FeedbackIsXoredOverThePictureShownNotKept)
{
    CKeptPicture picture;
    picture.Resize(8, 8);
    picture.Render([](CDC& dc) { dc.FillSolidRect(CRect(0, 0, 8, 8), RGB(255, 255, 255)); });
    // The key is kept because it is needed to remove the shape.
    const int key = picture.m_feedback.Add([](CDC& dc) { dc.MoveTo(0, 4); dc.LineTo(8, 4); });
    QImage screen(8, 8, QImage::Format_RGB32);
    {
        QPainter p(&screen);
        picture.Present(p, QRect(0, 0, 8, 8));
    }
    EXPECT_EQ(screen.pixel(3, 4), kBlack);
    EXPECT_EQ(screen.pixel(3, 3), kWhite);
    // The inverted line is on the screen copy; the kept picture must stay white, so that removing
    // the feedback needs no redrawing of it.
    EXPECT_EQ(picture.Image().pixel(3, 4), kWhite);
    picture.m_feedback.Remove(key);
    EXPECT_TRUE(picture.m_feedback.IsEmpty());
}

TEST(RecordingDCTest, ARecordedShapeReplaysAsTheDirectDrawingAndTwiceErases)
{
    // Lines, a rectangle, a pixel, a fill and an inverting blit, with an origin and a clip.
    const auto draw = [](CDC& dc) {
        dc.SetViewportOrg(-3, -2);
        dc.SetROP2(R2_NOTXORPEN);
        dc.SelectPen(RGB(0, 0, 0));
        dc.SelectNullBrush();
        dc.MoveTo(4, 4);
        dc.LineTo(30, 20);
        dc.Rectangle(5, 6, 25, 18);
        dc.SetPixel(10, 10, RGB(255, 0, 0));
        QImage mask(4, 4, QImage::Format_RGB32);
        mask.fill(0xFFFFFFFFu);
        dc.BitBlt(12, 12, 4, 4, mask, 0, 0, SRCINVERT);
    };
    // A background that changes from pixel to pixel makes an inversion at the wrong place show up
    // in the comparison.
    QImage base(32, 24, QImage::Format_RGB32);
    for (int y = 0; y < base.height(); ++y)
        for (int x = 0; x < base.width(); ++x)
            base.setPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 7 + y * 3));
    QImage direct = base;
    {
        CDC dc(direct);
        draw(dc);
    }
    CFeedbackShape shape;
    {
        CDC recording(shape, base.width(), base.height());
        EXPECT_TRUE(recording.IsRecording());
        draw(recording);
    }
    // The line, the rectangle, the pixel and the blit give one entry each; origin, mode, pen and
    // brush give none.
    ASSERT_EQ(shape.size(), 4u);
    QImage replayed = base;
    {
        CDC dc(replayed);
        ReplayFeedbackShape(dc, shape);
    }
    EXPECT_EQ(replayed, direct);

    // In a feedback list the same shape again removes it; another is appended.
    CFeedbackList list;
    list.Toggle(shape);
    EXPECT_EQ(list.GetCount(), 1u);
    CFeedbackShape other = shape;
    // A difference of one in a single coordinate is enough to make it another shape.
    other.front().x1 += 1;
    list.Toggle(other);
    EXPECT_EQ(list.GetCount(), 2u);
    list.Toggle(shape);
    EXPECT_EQ(list.GetCount(), 1u);
    // An empty shape is neither added nor counted.
    list.Toggle(CFeedbackShape());
    EXPECT_EQ(list.GetCount(), 1u);
}

} // namespace
