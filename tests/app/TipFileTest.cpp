// The tip file reader and the tip area's band height.
#include "app/TipDialog.h"
#include "app/TipFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using namespace std::string_literals;

// Each row goes to FindTip as the raw bytes of a whole file. The index counts tip lines from 0;
// empty lines and lines led by a semicolon, a space or a tab do not count. So with three such
// lines ahead of One, index 1 is still Two.
TEST(TipFileTest, FindsTheTipAtTheIndexAmongCommentsAndBlankLines)
{
    struct Case {
        const char* what;
        // A std::string because two rows hold a NUL byte: their s suffix keeps the full length,
        // where a plain literal would be cut at the NUL.
        std::string bytes;
        int32_t index;
        bool found;
        std::string text;
        // The index FindTip settled on. Past the end it restarts at 0 and is not taken modulo the
        // count: index 5 of two tips gives 0, where 5 % 2 would give 1.
        int32_t used;
    };
    const Case cases[] = {
        {"CR LF", "; tips\r\nOne\r\nTwo\r\n", 1, true, "Two", 1},
        {"CR LF first", "; tips\r\nOne\r\nTwo\r\n", 0, true, "One", 0},
        {"LF only", "One\nTwo\nThree\n", 2, true, "Three", 2},
        {"no line end at the end", "One\nTwo", 1, true, "Two", 1},
        {"a CR later in an LF file ends nothing early", "One\nTwo\nThree\rtail\n", 1, true, "Two", 1},
        {"the CR itself ends a tip", "One\nTwo\nThree\rtail\n", 2, true, "Three", 2},
        {"comment and blank-led lines", ";c\n c\n\tc\nOne\n;\nTwo\n", 1, true, "Two", 1},
        {"empty lines are skipped", "One\n\n\nTwo\n", 1, true, "Two", 1},
        {"a NUL byte is text", "On\0e\nTwo\n"s, 1, true, "Two", 1},
        {"a NUL byte inside the tip", "On\0e\nTwo\n"s, 0, true, "On\0e"s, 0},
        {"invalid UTF-8 reads as Windows-1252", "\x93quoted\x94\n", 0, true, "\xE2\x80\x9Cquoted\xE2\x80\x9D", 0},
        {"valid UTF-8 stays", "Gr\xC3\xBC\xC3\x9F" "e\n", 0, true, "Gr\xC3\xBC\xC3\x9F" "e", 0},
        {"index beyond the count wraps to the first", "One\nTwo\n", 5, true, "One", 0},
        {"a negative index reads as 0", "One\nTwo\n", -3, true, "One", 0},
        {"the 32-bit maximum wraps", "One\nTwo\n", INT32_MAX, true, "One", 0},
        {"no tip line", "; only\n \n", 3, false, "", 0},
        {"nothing at all", "", 0, false, "", 0},
    };
    for (const Case& c : cases) {
        const CTipFound found = FindTip(c.bytes, c.index);
        EXPECT_EQ(found.bFound, c.found) << c.what;
        EXPECT_EQ(found.text, c.text) << c.what;
        EXPECT_EQ(found.nIndex, c.used) << c.what;
    }
}

// A negative index counts as 0, so -7 is followed by 1. At INT32_MAX the value stays put, as
// adding 1 would overflow a signed integer.
TEST(TipFileTest, TheNextIndexSaturates)
{
    EXPECT_EQ(NextTipIndex(0), 1);
    EXPECT_EQ(NextTipIndex(41), 42);
    EXPECT_EQ(NextTipIndex(-7), 1);
    EXPECT_EQ(NextTipIndex(INT32_MAX), INT32_MAX);
}

// 38 + 6 = 44 is the floor, still in force at 120. At 200 the heading is 50 high, which gives 56.
TEST(TipFileTest, TheBandIsTheHeadingHeightAtLeast38Plus6)
{
    EXPECT_EQ(TipBandHeight(96), 44);
    EXPECT_EQ(TipBandHeight(120), 44);
    EXPECT_EQ(TipBandHeight(200), 56);
}

} // namespace
