// The rectangle tracker: handles outside the rectangle, the handle mask, and tracking as a state
// machine that can be committed or cancelled.

#include "platform/RectTracker.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

namespace {

class CRightBottomTracker : public CRectTracker {
public:
    using CRectTracker::CRectTracker;
    // Each set bit enables the handle with that hit code. The left and top handles are left out,
    // so they can be neither hit nor dragged.
    UINT GetHandleMask() const override { return 1u << hitBottomRight | 1u << hitRight | 1u << hitBottom; }
    // Gets the rectangle as it was before the change, so the number of entries is the number of
    // changes reported.
    void OnChangedRect(const CRect& old) override { changes.push_back(old); }
    std::vector<CRect> changes;
};

TEST(RectTrackerTest, HitTestFindsOutsideHandlesOfTheMaskAndTheInside)
{
    CRightBottomTracker tracker(CRect(10, 10, 50, 40), CRectTracker::hatchedBorder | CRectTracker::resizeOutside);
    // The handles lie outside the rectangle and are 6 units wide. The one on the right is centred
    // on the edge, around y = (10 + 40) / 2 = 25. The point (7, 7) is where the top left handle
    // would be, but the mask excludes it.
    struct Case {
        POINT at;
        int hit;
    } const cases[] = {{{52, 42}, CRectTracker::hitBottomRight}, {{52, 25}, CRectTracker::hitRight},
                       {{30, 43}, CRectTracker::hitBottom},      {{7, 7}, CRectTracker::hitNothing},
                       {{30, 25}, CRectTracker::hitMiddle},      {{60, 60}, CRectTracker::hitNothing}};
    for (const Case& c : cases)
        EXPECT_EQ(tracker.HitTest(c.at), c.hit) << c.at.x << "," << c.at.y;
    EXPECT_EQ(tracker.GetHandleRect(CRectTracker::hitBottomRight), CRect(50, 40, 56, 46));
    // A handle outside the mask cannot start tracking.
    EXPECT_FALSE(tracker.BeginTrack(CRectTracker::hitTopLeft, {8, 8}));
}

TEST(RectTrackerTest, TrackingMovesTheHandleAndCommitsOrCancels)
{
    CRightBottomTracker tracker(CRect(10, 10, 50, 40), CRectTracker::resizeOutside);
    ASSERT_TRUE(tracker.BeginTrack(CRectTracker::hitBottomRight, {52, 42}));
    EXPECT_TRUE(tracker.IsTracking());
    // The edges move by the distance from the starting point, not to the pointer itself: (72, 32)
    // is 20 right of and 10 above (52, 42), so the right edge goes from 50 to 70 and the bottom
    // from 40 to 30.
    tracker.TrackMove({72, 32});
    EXPECT_EQ(tracker.m_rect, CRect(10, 10, 70, 30));
    ASSERT_EQ(tracker.changes.size(), 1u);
    EXPECT_TRUE(tracker.EndTrack());
    EXPECT_FALSE(tracker.IsTracking());

    ASSERT_TRUE(tracker.BeginTrack(CRectTracker::hitRight, {72, 20}));
    tracker.TrackMove({100, 20});
    // Restores the rectangle from before this drag, which had moved the right edge by 28. Tracking
    // is then over, so EndTrack has nothing to commit.
    tracker.CancelTrack();
    EXPECT_EQ(tracker.m_rect, CRect(10, 10, 70, 30));
    EXPECT_FALSE(tracker.EndTrack());

    // A handle dragged across the other edge keeps the rectangle a handle wide.
    ASSERT_TRUE(tracker.BeginTrack(CRectTracker::hitRight, {72, 20}));
    // Moving 58 to the left would put the right edge at 12, only 2 from the left edge at 10; the
    // width is held at 6.
    tracker.TrackMove({14, 20});
    EXPECT_EQ(tracker.m_rect.Width(), 6);
    EXPECT_TRUE(tracker.EndTrack());
}

TEST(RectTrackerTest, DrawsTheHatchedBorderOutsideAndTheHandles)
{
    QImage image(80, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    CRightBottomTracker tracker(CRect(10, 10, 50, 40), CRectTracker::hatchedBorder | CRectTracker::resizeOutside);
    {
        // The painter's scope ends before the pixels are read, so that drawing is finished by
        // then.
        QPainter painter(&image);
        tracker.Draw(painter);
    }
    EXPECT_EQ(image.pixel(53, 43), qRgb(0, 0, 0));   // the corner handle
    EXPECT_EQ(image.pixel(30, 25), qRgb(255, 255, 255));  // the inside stays
    int dark = 0;
    // The band sampled is 40 by 5, or 200 pixels. More than 20 dark ones show that something was
    // drawn, and fewer than 200 that it is a hatch and not a solid fill.
    for (int x = 10; x < 50; ++x)
        for (int y = 5; y < 10; ++y)
            dark += image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(dark, 20);  // hatching in the band above
    EXPECT_LT(dark, 200);
    // Below the bottom handle, which ends at y = 46, nothing may be painted.
    EXPECT_EQ(image.pixel(30, 50), qRgb(255, 255, 255));
}

} // namespace
