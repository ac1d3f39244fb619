/*
 * Checks the integer and colour helpers: the rounding and limits of MulDiv, the byte order of a
 * COLORREF, and the palette role behind each system colour index. The last test changes the
 * application palette and restores it at its end.
 */
#include "platform/SysColor.h"
#include "platform/WinTypes.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(MulDivTest, RoundsHalvesAwayFromZeroInSixtyFourBits)
{
    struct Case {
        int number, numerator, denominator, expected;
    };
    // For example, 18 * 96 / 72 = 24 exactly, and -2 * 1 / 3 = -0.67 rounds to -1. So -1 is also a
    // valid result, and a caller cannot take it as a sure sign of overflow or a zero divisor.
    const Case cases[] = {
        {18, 96, 72, 24},
        {18, 200, 72, 50},
        {5, 1, 2, 3},          // 2.5
        {-5, 1, 2, -3},        // -2.5
        {5, -1, 2, -3},
        {-5, -1, 2, 3},
        {5, 1, -2, -3},
        {7, 1, 2, 4},          // 3.5
        {3, 1, 2, 2},          // 1.5
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {-2, 1, 3, -1},
        {0, 5, 7, 0},
        {100000, 100000, 100000, 100000},  // the product needs more than 32 bits
        {INT_MAX, 2, 2, INT_MAX},
        {INT_MIN, 1, 1, INT_MIN},
        {INT_MAX, 2, 1, -1},   // the result does not fit
        {12, 34, 0, -1},       // a zero divisor
        {0, 0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST(ColorRefTest, HoldsRedInTheLowByte)
{
    constexpr COLORREF color = RGB(0x12, 0x34, 0x56);
    // Red 0x12 is the lowest byte and blue 0x56 the third, the reverse of the order in a QRgb.
    static_assert(color == 0x00563412);
    EXPECT_EQ(GetRValue(color), 0x12);
    EXPECT_EQ(GetGValue(color), 0x34);
    EXPECT_EQ(GetBValue(color), 0x56);
    EXPECT_EQ(ColorRefFromQColor(QColorFromColorRef(color)), color);
}

TEST(SysColorTest, EachSystemColourReadsItsPaletteRole)
{
    const QPalette saved = QGuiApplication::palette();
    QPalette palette = saved;
    const std::pair<int, QPalette::ColorRole> table[] = {
        {COLOR_BTNFACE, QPalette::Button},   {COLOR_BTNSHADOW, QPalette::Dark},
        {COLOR_BTNHIGHLIGHT, QPalette::Light}, {COLOR_BTNTEXT, QPalette::ButtonText},
        {COLOR_WINDOW, QPalette::Base},      {COLOR_WINDOWTEXT, QPalette::WindowText},
        {COLOR_WINDOWFRAME, QPalette::Shadow},
    };
    // The counter gives each role its own colour: the first gets 10, 20, 31 and the seventh 70,
    // 140, 37. The second loop has to walk the table in the same order to expect the same values.
    int n = 1;
    for (const auto& [index, role] : table)
        palette.setColor(QPalette::Active, role, QColor(10 * n, 20 * n, 30 + n)), ++n;
    QGuiApplication::setPalette(palette);
    n = 1;
    for (const auto& [index, role] : table) {
        EXPECT_EQ(GetSysColor(index), RGB(10 * n, 20 * n, 30 + n)) << "system colour " << index;
        EXPECT_EQ(GetSysQColor(index), palette.color(QPalette::Active, role));
        ++n;
    }
    // An index without a palette role reads as black.
    EXPECT_EQ(GetSysColor(999), RGB(0, 0, 0));
    QGuiApplication::setPalette(saved);
}

} // namespace
