#include "platform/base/NoCase.h"

#include <gtest/gtest.h>

namespace {

struct NoCaseCase {
    const char* a;
    const char* b;
    int order;  // sign of CompareNoCase(a, b)
};

TEST(NoCase, FoldsAsciiLettersOnly)
{
    const NoCaseCase cases[] = {
        {"Wood.BMP", "wood.bmp", 0},
        {"C:\\Tex\\Brick", "c:\\tex\\brick", 0},
        {"", "", 0},
        {"abc", "abd", -1},
        {"abc", "ab", 1},
        {"ab", "ABC", -1},
        // Bytes outside ASCII are compared as they stand: no locale folding of UTF-8.
        {"\xc3\x84pfel", "\xc3\xa4pfel", -1},
        {"\xc3\x84", "\xc3\x84", 0},
        // '[' (0x5B) lies between 'Z' and 'a': folding must not place it among the letters.
        {"[", "a", -1},
        {"[", "A", -1},
        // Bytes above 0x7F order after ASCII (unsigned comparison).
        {"\xe9", "z", 1},
    };
    for (const auto& c : cases) {
        const int r = CompareNoCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(EqualsNoCase(c.a, c.b), c.order == 0) << c.a << " vs " << c.b;
        if (c.order == 0) {
            EXPECT_EQ(HashNoCase(c.a), HashNoCase(c.b)) << c.a;
        }
    }
}

TEST(NoCase, StartsWith)
{
    EXPECT_TRUE(StartsWithNoCase("C:\\Gallery\\Wood", "c:\\gallery"));
    EXPECT_TRUE(StartsWithNoCase("abc", ""));
    EXPECT_FALSE(StartsWithNoCase("ab", "abc"));
    EXPECT_FALSE(StartsWithNoCase("xabc", "abc"));
}

} // namespace
