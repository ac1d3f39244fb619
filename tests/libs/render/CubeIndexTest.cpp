// The 8-bit frame's colour indexes against their definition.
#include "libs/render/SoftRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(CubeIndexTest, EveryColourGetsTheIndexOfItsNearestCubeLevels)
{
    // 10 + 36 r + 6 g + b, each channel at the nearest of 0, 50, ..., 250 (ties go up), for
    // every colour, whatever the fourth byte, at row lengths around the vector widths.
    const auto level = [](uint32_t byte) { return std::min<uint32_t>(5, (byte + 25) / 50); };
    std::vector<uint32_t> colours(1 << 16);
    std::vector<uint8_t> indexes(colours.size() + 1);
    for (uint32_t red = 0; red < 256; ++red) {
        for (uint32_t i = 0; i < colours.size(); ++i)
            colours[i] = (i * 0x9Eu & 0xFF000000u) | red << 16 | i;
        indexes.back() = 0xEE;
        ConvertToCubeIndexes(colours.data(), indexes.data(), int(colours.size()));
        ASSERT_EQ(indexes.back(), 0xEE); // nothing written past the row
        for (uint32_t i = 0; i < colours.size(); ++i) {
            const uint32_t c = colours[i];
            const uint32_t expected = 10 + 36 * level((c >> 16) & 0xFF) + 6 * level((c >> 8) & 0xFF) + level(c & 0xFF);
            ASSERT_EQ(indexes[i], expected) << std::hex << c;
        }
    }
    for (int n : {0, 1, 7, 15, 16, 17, 31, 33, 320}) {
        std::vector<uint32_t> row(size_t(n) + 1, 0x00FFFFFFu);
        std::vector<uint8_t> out(size_t(n) + 1, 0xEE);
        ConvertToCubeIndexes(row.data(), out.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(out[size_t(i)], 225);
        EXPECT_EQ(out[size_t(n)], 0xEE);
    }
    // Rows of mixed colours whose lengths end in every position of the wide steps, each pixel
    // at its own place.
    for (int n = 0; n <= 100; ++n) {
        std::vector<uint32_t> row(size_t(n) + 1);
        for (int i = 0; i <= n; ++i)
            row[size_t(i)] = uint32_t(i + 1) * 0x9E3779B9u;
        std::vector<uint8_t> out(size_t(n) + 1, 0xEE);
        ConvertToCubeIndexes(row.data(), out.data(), n);
        for (int i = 0; i < n; ++i) {
            const uint32_t c = row[size_t(i)];
            const uint32_t expected = 10 + 36 * level((c >> 16) & 0xFF) + 6 * level((c >> 8) & 0xFF) + level(c & 0xFF);
            ASSERT_EQ(out[size_t(i)], expected) << "length " << n << " pixel " << i;
        }
        ASSERT_EQ(out[size_t(n)], 0xEE) << "length " << n;
    }
}
