/*
 * Checks how DrawDib paints a bitmap onto a QPainter: position, orientation, scaling, colour
 * depths and clipping of the source. Each test fills a small CDib, draws it on a fresh grey canvas
 * and compares pixels, so grey marks what must stay untouched. The painter lives in an inner block
 * and has ended before the canvas is read. Source rectangles count rows from the top, although the
 * bitmap stores its rows from the bottom up.
 */
#include "platform/DrawDib.h"

#include "model/Dib.h"
#include "model/dib/ProgramColors.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cstring>

namespace {

const QRgb kGrey = qRgb(128, 128, 128);

// Each call gives a new image, so a second call also serves as the untouched picture to compare
// with.
QImage Canvas()
{
    QImage canvas(12, 12, QImage::Format_RGB32);
    canvas.fill(kGrey);
    return canvas;
}

// Works on 24-bit bitmaps only and checks no range. Rows are stored bottom-up: in a bitmap 2 high,
// yTop 0 is stored row 1. The row length is used as the step because rows may be padded beyond 3
// bytes a pixel, and the bytes of a pixel run blue, green, red.
void SetPixel24(CDib& dib, int x, int yTop, uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t* p = dib.GetBits() + (dib.GetHeight() - 1 - yTop) * dib.GetRowLength() + 3 * x;
    p[0] = b, p[1] = g, p[2] = r;
}

TEST(DrawDibTest, EqualSizesLandUnscaledAtTheTopLeftTheRightWayUp)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(24, 3, 2));
    SetPixel24(dib, 0, 0, 255, 0, 0);  // top-left red
    SetPixel24(dib, 2, 1, 0, 0, 255);  // bottom-right blue
    QImage canvas = Canvas();
    {
        QPainter painter(&canvas);
        DrawDib(painter, dib, QRect(4, 5, 3, 2), QRect(0, 0, 3, 2));
    }
    EXPECT_EQ(canvas.pixel(4, 5), qRgb(255, 0, 0));
    // Source pixel (2, 1) lands at (4 + 2, 5 + 1).
    EXPECT_EQ(canvas.pixel(6, 6), qRgb(0, 0, 255));
    // This pixel was never set: a newly created bitmap is white.
    EXPECT_EQ(canvas.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(3, 5), kGrey);
    EXPECT_EQ(canvas.pixel(7, 5), kGrey);
    EXPECT_EQ(canvas.pixel(4, 7), kGrey);
}

TEST(DrawDibTest, StretchedDrawFillsTheDestination)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(24, 2, 2));
    std::memset(dib.GetBits(), 0, dib.GetImageSize());  // black
    QImage canvas = Canvas();
    {
        QPainter painter(&canvas);
        DrawDib(painter, dib, QRect(1, 2, 8, 6), QRect(0, 0, 2, 2));
    }
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // The destination starts at (1, 2) and is 8 by 6, so it covers x 1 to 8 and y 2 to 7.
            // The source is black throughout, so blending between its pixels cannot change the
            // result.
            bool inside = x >= 1 && x < 9 && y >= 2 && y < 8;
            EXPECT_EQ(canvas.pixel(x, y), inside ? qRgb(0, 0, 0) : kGrey) << x << "," << y;
        }
}

TEST(DrawDibTest, EmptyDestinationDrawsNothing)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(24, 2, 2));
    QImage canvas = Canvas();
    {
        QPainter painter(&canvas);
        // Three ways to have nothing to draw: a destination without width, a null rectangle, and a
        // bitmap that was never created.
        DrawDib(painter, dib, QRect(1, 1, 0, 5), QRect(0, 0, 2, 2));
        DrawDib(painter, dib, QRect(), QRect(0, 0, 2, 2));
        CDib none;
        DrawDib(painter, none, QRect(0, 0, 4, 4), QRect(0, 0, 4, 4));
    }
    EXPECT_EQ(canvas, Canvas());
}

TEST(DrawDibTest, EveryDepthShowsItsColours)
{
    CDib source;
    ASSERT_TRUE(source.Create(24, 2, 1));
    // 248 is 31 * 8 and 252 is 63 * 4, so five bits of red and six of green hold them without loss
    // and the 16-bit result can be compared exactly.
    SetPixel24(source, 0, 0, 248, 0, 0);
    SetPixel24(source, 1, 0, 0, 252, 0);
    CDib dib8, dib16;
    ASSERT_TRUE(dib8.ConvertFrom(source, 8));
    ASSERT_TRUE(dib16.ConvertFrom(source, 16));
    for (const CDib* dib : {&source, &dib16, &dib8}) {
        QImage canvas = Canvas();
        {
            QPainter painter(&canvas);
            DrawDib(painter, *dib, QRect(0, 0, 2, 1), QRect(0, 0, 2, 1));
        }
        QRgb red = qRgb(248, 0, 0), green = qRgb(0, 252, 0);
        // At 8 bits a pixel shows the nearest palette colour and not its own. The index found is
        // 10 higher than the position in AppPaletteColors, hence the subtraction.
        if (dib == &dib8) {
            const CProgramColor& r = AppPaletteColors[FindNearestColor(248, 0, 0) - 10];
            const CProgramColor& g = AppPaletteColors[FindNearestColor(0, 252, 0) - 10];
            red = qRgb(r.red, r.green, r.blue);
            green = qRgb(g.red, g.green, g.blue);
        }
        EXPECT_EQ(canvas.pixel(0, 0), red) << dib->GetBitCount();
        EXPECT_EQ(canvas.pixel(1, 0), green) << dib->GetBitCount();
    }
}

} // namespace

namespace {

TEST(DrawDibTest, NearestDrawsEachSourcePixelOfTheRectangleAsAnExactBlock)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(24, 4, 4));
    SetPixel24(dib, 1, 1, 255, 0, 0);
    SetPixel24(dib, 2, 1, 0, 0, 255);
    SetPixel24(dib, 0, 0, 0, 255, 0);  // outside the source rectangle: never drawn
    QImage canvas = Canvas();
    {
        QPainter painter(&canvas);
        // Two source pixels over 6 columns and one row over 3 make blocks of 3 by 3: red covers x
        // 2 to 4 and blue x 5 to 7, with no blending at the border.
        DrawDib(painter, dib, QRect(2, 2, 6, 3), QRect(1, 1, 2, 1), DrawDibScale::Nearest);
    }
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            QRgb expected = kGrey;
            if (y >= 2 && y < 5 && x >= 2 && x < 5)
                expected = qRgb(255, 0, 0);
            else if (y >= 2 && y < 5 && x >= 5 && x < 8)
                expected = qRgb(0, 0, 255);
            EXPECT_EQ(canvas.pixel(x, y), expected) << x << "," << y;
        }
}

TEST(DrawDibTest, NearestLeavesOutTheSourceOffThePicture)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(24, 2, 2));
    // Painted black so that the picture differs from the grey left around it.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            SetPixel24(dib, x, y, 0, 0, 0);
    QImage canvas = Canvas();
    {
        QPainter painter(&canvas);
        // Source (-1, -1, 3, 3) at zoom 2: the picture's pixels land 2 pixels in.
        DrawDib(painter, dib, QRect(0, 0, 6, 6), QRect(-1, -1, 3, 3), DrawDibScale::Nearest);
    }
    EXPECT_EQ(canvas.pixel(1, 1), kGrey);
    // Source pixel 0 lands at (0 + 1) * 2 = 2, and the two picture pixels cover 2 to 5. Columns
    // and rows 0 and 1 belong to source position -1, which does not exist, and keep the canvas
    // colour.
    EXPECT_EQ(canvas.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(6, 6), kGrey);
}

} // namespace
