// The scroll view: default steps, bars shown only when needed, and a clamped position.

#include "platform/ScrollView.h"

#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

namespace {

TEST(ScrollViewTest, DefaultStepsAreATenthAndAHundredthOfTheTotal)
{
    CScrollView view;
    view.resize(100, 80);
    view.SetScrollSizes(MM_TEXT, {1012, 524});
    // Both steps are rounded down: 1012 / 10 gives 101 and 524 / 10 gives 52, then 1012 / 100
    // gives 10 and 524 / 100 gives 5.
    EXPECT_EQ(view.GetPageSize(), (CSize{101, 52}));
    EXPECT_EQ(view.GetLineSize(), (CSize{10, 5}));
    view.SetScrollSizes(MM_TEXT, {50, 40}, {7, 8}, {2, 3});
    EXPECT_EQ(view.GetPageSize(), (CSize{7, 8}));
    EXPECT_EQ(view.GetLineSize(), (CSize{2, 3}));
}

TEST(ScrollViewTest, BarsShowOnlyWhileTheAreaIsLargerAndThePositionStaysInRange)
{
    CScrollView view;
    view.resize(200, 150);
    view.SetScrollSizes(MM_TEXT, {150, 100});
    EXPECT_FALSE(view.GetScrollBarCtrl(0)->isVisibleTo(&view));
    EXPECT_FALSE(view.GetScrollBarCtrl(1)->isVisibleTo(&view));
    EXPECT_EQ(view.GetClientRect(), CRect(0, 0, 200, 150));
    // An area that fits in the view leaves no room to scroll, so the position is held at 0 on both
    // axes.
    view.ScrollToPosition({40, 40});
    EXPECT_EQ(view.GetScrollPosition(), (POINT{0, 0}));

    view.SetScrollSizes(MM_TEXT, {500, 100});
    EXPECT_TRUE(view.GetScrollBarCtrl(0)->isVisibleTo(&view));
    EXPECT_FALSE(view.GetScrollBarCtrl(1)->isVisibleTo(&view));
    const CRect client = view.GetClientRect();
    EXPECT_EQ(client.Width(), 200);
    // The horizontal bar takes its height from the client area, while the width stays whole
    // because no vertical bar shows.
    EXPECT_LT(client.Height(), 150);
    view.ScrollToPosition({1000, 30});
    // The largest x is 500 - 200 = 300; y stays 0 because the height of 100 still fits.
    EXPECT_EQ(view.GetScrollPosition(), (POINT{300, 0}));
    view.ScrollToPosition({-5, 0});
    EXPECT_EQ(view.GetScrollPosition(), (POINT{0, 0}));
}

} // namespace
