/*
 * Checks the conversions between numbers and text: FormatGcvt and FormatG write doubles,
 * ParseDouble and ParseUnsigned read a prefix and return how many characters they used. The case
 * tables are run by helper functions, so the last test can repeat them under a locale with a
 * decimal comma and expect identical results. A random test feeds FormatGcvt's output back through
 * ParseDouble.
 */
#include "platform/base/NumberText.h"

#include "tests/support/LocaleGuard.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

using vireon::test::CLocaleGuard;

struct GcvtCase {
    double value;
    int digits;
    const char* text;
};

// Fixed form is used from 0.1 up to as many integer digits as were asked for; other nonzero values
// get an exponent of at least three digits. With 12 digits, -123456789012.3 stays fixed, while
// -1234567890123 has 13 integer digits and becomes -1.23456789012e+012. The point stays even with
// no decimals after it ("4."), except where the integer digits use up the whole count ("123").
const GcvtCase kGcvtCases[] = {
    {4, 10, "4."},
    {1, 8, "1."},
    {0.25, 8, "0.25"},
    {0.5, 16, "0.5"},
    {-314150, 7, "-314150."},
    {-1234567890.123, 12, "-1234567890.12"},
    {-123456789012.3, 12, "-123456789012"},
    {-1234567890123, 12, "-1.23456789012e+012"},
    {-0.1234567890123, 12, "-0.123456789012"},
    {-0.01234567890123, 12, "-1.23456789012e-002"},
    {1e20, 10, "1.e+020"},
    {0.05, 16, "5.e-002"},
    {0, 16, "0."},
    // Corners: both zeros read "0."; exact binary ties round away from zero; a carry that
    // adds a digit moves the value to the next decade and the form follows the rounded value.
    {-0.0, 8, "0."},
    {0.125, 2, "0.13"},
    {-0.125, 2, "-0.13"},
    {2.5, 1, "3"},
    {99999.5, 5, "1.e+005"},
    {9.5, 1, "1.e+001"},
    {0.35, 1, "0.3"},  // 0.35 lies just below the tie in binary
    {1.387778780781446e-17, 16, "1.387778780781446e-017"},
    {1e308, 17, "1.e+308"},
    {5e-324, 17, "4.9406564584124654e-324"},
    {123.456, 3, "123"},
    {0.999999999, 3, "1."},
};

// Returns void because ASSERT_TRUE leaves the function with a plain return.
void ExpectGcvtCases()
{
    for (const GcvtCase& c : kGcvtCases) {
        const auto text = FormatGcvt(c.value, c.digits);
        ASSERT_TRUE(text.has_value()) << c.value;
        EXPECT_EQ(*text, c.text) << "value " << c.value << " digits " << c.digits;
    }
}

TEST(FormatGcvt, WritesTheOldRuntimeForms)
{
    ExpectGcvtCases();
}

TEST(FormatGcvt, RefusesNonFiniteValuesAndBadDigitCounts)
{
    EXPECT_FALSE(FormatGcvt(std::numeric_limits<double>::infinity(), 10));
    EXPECT_FALSE(FormatGcvt(-std::numeric_limits<double>::infinity(), 10));
    EXPECT_FALSE(FormatGcvt(std::numeric_limits<double>::quiet_NaN(), 10));
    EXPECT_FALSE(FormatGcvt(1, 0));
    // Digit counts from 1 to 17 are accepted, so 0 and 18 are the nearest refused ones.
    EXPECT_FALSE(FormatGcvt(1, 18));
}

TEST(FormatGcvt, SeventeenDigitsRoundTripAndSixteenStayWithinOneULPScale)
{
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937_64 random(12345);
    for (int i = 0; i < 20000; ++i) {
        double x;
        do {
            // Reinterpreting random bits spreads the values over all exponents and includes
            // subnormals; infinities and NaNs are drawn again because FormatGcvt refuses them.
            x = std::bit_cast<double>(random());
        } while (!std::isfinite(x));
        const auto text17 = FormatGcvt(x, 17);
        ASSERT_TRUE(text17);
        double back = 0;
        ASSERT_EQ(ParseDouble(*text17, back), text17->size()) << *text17;
        // Seventeen significant digits identify a double uniquely, so the comparison is exact.
        EXPECT_EQ(back, x) << *text17;

        // Keeps the relative check far from the subnormal range, where doubles have fewer
        // significant bits.
        if (x != 0 && std::fabs(x) > std::numeric_limits<double>::min() * 1e16) {
            const auto text16 = FormatGcvt(x, 16);
            ASSERT_TRUE(text16);
            ASSERT_EQ(ParseDouble(*text16, back), text16->size()) << *text16;
            // Rounding to 16 digits shifts a value by at most 5e-16 of its size, and parsing adds
            // about 1e-16, which stays under the limit.
            EXPECT_LE(std::fabs(back - x) / std::fabs(x), 1e-15) << *text16;
        }
    }
}

struct ParseCase {
    const char* text;
    size_t used;  // 0: refused
    double value;
};

// Text after a valid number is left for the caller: "1.5, 2" uses 3 characters. Out-of-range
// values and hexadecimal are refused outright, so "1e999" does not become infinity and "0x10" is
// not read as 0.
const ParseCase kParseCases[] = {
    {"-.5", 3, -0.5},
    {"5.", 2, 5},
    {"1e3", 3, 1000},
    {"1.5E-3", 6, 0.0015},
    {"1.5, 2", 3, 1.5},
    {"+2", 2, 2},
    {"12abc", 2, 12},
    {"1e", 1, 1},  // an exponent without digits is not part of the number
    {"", 0, 0},
    {"-", 0, 0},
    {".", 0, 0},
    {"e5", 0, 0},
    {"inf", 0, 0},
    {"-inf", 0, 0},
    {"nan", 0, 0},
    {"-nan", 0, 0},
    {"0x10", 0, 0},
    {"1e999", 0, 0},
    {"-1e999", 0, 0},
    {" 1", 0, 0},
    {"--1", 0, 0},
    {"1,5", 1, 1},
};

void ExpectParseCases()
{
    for (const ParseCase& c : kParseCases) {
        // A start value that no case yields shows that a refusal leaves the output untouched.
        double value = 42;
        const size_t used = ParseDouble(c.text, value);
        EXPECT_EQ(used, c.used) << '"' << c.text << '"';
        EXPECT_EQ(value, c.used ? c.value : 42.0) << '"' << c.text << '"';
    }
}

TEST(ParseDouble, AcceptsDecimalNumbersOnly)
{
    ExpectParseCases();
}

struct UnsignedCase {
    const char* text;
    size_t used;
    uint32_t value;
};

// 4294967296 is one above the 32-bit maximum and is refused; it neither wraps to 0 nor stops after
// nine digits.
const UnsignedCase kUnsignedCases[] = {
    {"255", 3, 255},
    {"4294967295", 10, 4294967295u},
    {"07 ", 2, 7},
    {"", 0, 0},
    {"+1", 0, 0},
    {"-1", 0, 0},
    {"4294967296", 0, 0},
    {"x1", 0, 0},
};

void ExpectUnsignedCases()
{
    for (const UnsignedCase& c : kUnsignedCases) {
        uint32_t value = 99;
        EXPECT_EQ(ParseUnsigned(c.text, value), c.used) << '"' << c.text << '"';
        EXPECT_EQ(value, c.used ? c.value : 99u) << '"' << c.text << '"';
    }
}

TEST(ParseUnsigned, AcceptsDecimalDigitsWithinThirtyTwoBits)
{
    ExpectUnsignedCases();
}

TEST(FormatG, MatchesPrintfInTheCLocale)
{
    EXPECT_EQ(FormatG(1), "1");
    EXPECT_EQ(FormatG(0.5), "0.5");
    EXPECT_EQ(FormatG(1e20), "1e+20");
    EXPECT_EQ(FormatG(123456789), "1.23457e+08");
    EXPECT_EQ(FormatG(0.0001), "0.0001");
    EXPECT_EQ(FormatG(0.00001), "1e-05");
    EXPECT_EQ(FormatG(-2.25), "-2.25");
    EXPECT_EQ(FormatG(3.14159265, 3), "3.14");
}

TEST(NumberText, IgnoresTheProcessLocale)
{
    CLocaleGuard comma(CLocaleGuard::CommaDecimalNames());
    ASSERT_TRUE(comma.Active()) << "a comma-decimal locale is needed (tools/bootstrap.sh makes de_DE.UTF-8)";
    // Confirms that the locale is really in force, since otherwise the repeated tables would prove
    // nothing. The "1,5" case matters most here: a parser that follows the locale would use all
    // three characters.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    ExpectGcvtCases();
    ExpectParseCases();
    ExpectUnsignedCases();
    EXPECT_EQ(FormatG(0.5), "0.5");
}

} // namespace
