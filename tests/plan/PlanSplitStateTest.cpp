// The split state word of the layouts and the rules for the two rows' heights.

#include "plan/PlanSplitState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PlanSplitState, EncodesTheRowsOrTheRulerFlag)
{
    struct Case {
        bool bElevation;
        int h0, h1;
        bool bRuler;
        uint32_t expected;
    };
    const Case cases[] = {
        {true, 300, 300, false, 0x80FFFFFFu},  // equal rows
        {true, 400, 200, false, 0xC0800000u},  // a top row twice the elevation row
        {true, 300, 300, true, 0x80FFFFFFu},   // with an elevation pane, never the ruler bit
        {false, 300, 0, false, 0u},
        {false, 300, 0, true, 0x20000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeSplitState(c.bElevation, c.h0, c.h1, c.bRuler), c.expected) << c.h0 << " " << c.h1;
    // An elevation row twice the top row: bit 30 clear, the inverse ratio.
    EXPECT_EQ(EncodeSplitState(true, 200, 400, false), 0x80000000u + 8388608u);
}

TEST(PlanSplitState, DecodesTheFlagsAndTheRatio)
{
    CSplitStateFlags f = DecodeSplitState(0x80FFFFFFu);
    EXPECT_TRUE(f.bSplit);
    EXPECT_TRUE(f.bHasRatio);
    EXPECT_EQ(f.dRatio, 1.0);
    f = DecodeSplitState(0xC0800000u);
    EXPECT_TRUE(f.bSplit);
    EXPECT_NEAR(f.dRatio, 0.5, 1e-7);
    // The split bit with a zero ratio leaves the plan unsplit.
    f = DecodeSplitState(0x80000000u);
    EXPECT_FALSE(f.bSplit);
    EXPECT_FALSE(f.bHasRatio);
    // The ruler flag alone keeps the ratio.
    f = DecodeSplitState(0x20000000u);
    EXPECT_FALSE(f.bSplit);
    EXPECT_TRUE(f.bRulerShown);
    EXPECT_FALSE(f.bHasRatio);
    // A layout's word comes back bit for bit through its ratio.
    for (uint32_t word : {0xC07CC5EAu, 0x80FFFFFFu, 0xC0800000u, 0x80123456u})
        EXPECT_EQ(EncodeSplitRatio(DecodeSplitState(word).dRatio), word) << std::hex << word;
}

TEST(PlanSplitState, TheSplitterRatioStaysPositiveAndFinite)
{
    EXPECT_DOUBLE_EQ(SplitterRatio(0, 600), (600.0 - 30) / 30);
    EXPECT_DOUBLE_EQ(SplitterRatio(200, 600), 2.0);
    for (int y : {-500, -1, 1, 599, 600, 5000}) {
        const double r = SplitterRatio(y, 600);
        EXPECT_TRUE(std::isfinite(r)) << y;
        EXPECT_GT(r, 0) << y;
    }
}

TEST(PlanSplitState, RowsAreDividedAgainOnlyWhenTheRatioDrifted)
{
    int h0 = 300;
    int h1 = 300;
    EXPECT_FALSE(RedivideRows(1.05, h0, h1));
    EXPECT_EQ(h0, 300);
    h0 = 400;
    h1 = 200;
    EXPECT_TRUE(RedivideRows(1.0, h0, h1));
    EXPECT_EQ(h0, 300);
    EXPECT_EQ(h1, 300);
    h0 = 100;
    h1 = 500;
    EXPECT_TRUE(RedivideRows(2.0, h0, h1));
    EXPECT_EQ(h0, 200);
    EXPECT_EQ(h1, 400);
    EXPECT_NEAR(static_cast<double>(h1) / h0, 2.0, 0.1);
}

} // namespace
