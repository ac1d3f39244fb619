// The plan's coordinate system: conversions, snapping, zoom tests, fitting, the saved view, the
// wheel turn and the angle text, with the numbers a pane of a given size must show.

#include "plan/PlanGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The empty box stands for a scene without objects in calls that work out the extent again.
constexpr CBox3 kNoObjects = kEmptyBox;

// A plan whose top pane is cx × cy pixels, showing the origin at its centre at zoom.
CPlanGeometry Centred(int cx, int cy, double zoom = kDefaultZoom)
{
    // The order matters: the visible box spans pixels divided by zoom, so zoom and pane size come
    // before centring, and the extent is taken last, from the finished visible box. A pane of 200
    // × 100 at zoom 10 shows x from -10 to 10 and z from -5 to 5.
    CPlanGeometry g;
    g.m_dZoom = zoom;
    g.SetPaneSize(kTopPane, cx, cy);
    g.CentreTopPaneOnOrigin();
    g.m_extent = g.GetExtentBox(kNoObjects);
    return g;
}

double Size(double a, double b)
{
    return b - a;
}

TEST(PlanGeometryTest, ConversionsRoundHalfUpFromTheVisibleCorner)
{
    CPlanGeometry g;
    g.m_visible = {0, 0, 10, 20, 0, 0};
    // At the default zoom of 12.8, one unit is 12.8 pixels and rounds to 13. Going back gives 13 /
    // 12.8 = 1.015625, so a round trip through pixels does not return the starting value.
    EXPECT_EQ(g.PlanToClientX(1.0), 13);
    EXPECT_DOUBLE_EQ(g.ClientToPlan(kTopPane, 13, 0).x, 1.015625);
    EXPECT_EQ(g.LengthToPixels(1.0), 13);
    EXPECT_DOUBLE_EQ(g.PixelsToLength(64), 5.0);

    // The elevation pane counts down from the maximum height.
    g.SetElevationPane(true);
    g.m_dZoom = 10;
    g.m_visible.maxY = 0.0;
    // Rounding comes before the sign is turned round. (-0.05 - 0) * 10 = -0.5 rounds up to 0,
    // while -0.6 rounds to -1 and becomes pixel 1. Rounding the positive distance of 0.5 would
    // give 1 for the first point.
    EXPECT_EQ(g.PlanToClientY(kElevationPane, -0.05), 0);
    EXPECT_EQ(g.PlanToClientY(kElevationPane, -0.06), 1);
    EXPECT_DOUBLE_EQ(g.ClientToPlan(kElevationPane, 0, 5).y, -0.5);
    g.m_visible.maxY = 2.0;

    // Rectangles come out with left < right and top < bottom in both panes.
    const CBox3 box{1, 1.5, 3, 2, 0.5, 1};
    const CRect top = g.RectToClient(kTopPane, CPlanGeometry::BoxToRect(kTopPane, box));
    EXPECT_EQ(top, CRect(10, 10, 20, 30));
    const CRect side = g.RectToClient(kElevationPane, CPlanGeometry::BoxToRect(kElevationPane, box));
    EXPECT_EQ(side, CRect(10, 5, 20, 15));
}

TEST(PlanGeometryTest, PointsAndSegmentsFillFromTheEnd)
{
    CPlanGeometry g;
    g.m_dZoom = 10;
    g.m_visible = {0, 0, 10, 10, 0, 0};
    const CPoint2D points[] = {{0, 0}, {1, 2}};
    POINT out[2];
    // The last two arguments are a pixel offset added after the conversion: (1, 2) becomes (10,
    // 20) and then (13, 24).
    g.PointsToClient(kTopPane, out, points, 2, 3, 4);
    EXPECT_EQ(out[0], (POINT{3, 4}));
    EXPECT_EQ(out[1], (POINT{13, 24}));
    const PlanSegment segments[] = {{0, 0, 1, 0}, {2, 0, 3, 0}};
    POINT ends[4];
    // Each segment takes two output points, so the array needs twice the segment count. The order
    // is reversed: the first segment's start is in the last slot and the last segment's end in
    // slot 0, with the two ends of a segment still side by side.
    g.SegmentsToClient(kTopPane, segments, 2, 0, 0, ends);
    EXPECT_EQ(ends[3].x, 0);
    EXPECT_EQ(ends[2].x, 10);
    EXPECT_EQ(ends[1].x, 20);
    EXPECT_EQ(ends[0].x, 30);
}

TEST(PlanGeometryTest, RoundingSaturatesSoHugeAndNaNCoordinatesConvertSafely)
{
    CPlanGeometry g = Centred(800, 600);
    // Converting a double outside the integer range, or NaN, is undefined in C++, so the
    // conversion has to limit the value before the cast.
    for (double v : {1e12, -1e12, kNaN, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(v);
        const POINT p = g.PlanToClient(kTopPane, v, v);
        // The value is widened to 64 bits before abs, because the smallest 32-bit integer has no
        // positive counterpart in 32 bits.
        EXPECT_LE(std::abs(static_cast<int64_t>(p.x)), int64_t{1} << 30);
        EXPECT_LE(std::abs(static_cast<int64_t>(p.y)), int64_t{1} << 30);
        // The absolute value keeps left below right for -1e12 as well; NaN stays NaN.
        const double a = std::fabs(v);
        const CRect r = g.RectToClient(kTopPane, {-a, a, a, -a});
        EXPECT_GE(r.Width(), 0);
    }
    // NaN becomes 0 and large values stop at 2^30 on either side. Halves go up, so -0.5 gives 0
    // and -0.51 gives -1.
    EXPECT_EQ(RoundPixel(kNaN), 0);
    EXPECT_EQ(RoundPixel(1e12), 1 << 30);
    EXPECT_EQ(RoundPixel(-1e12), -(1 << 30));
    EXPECT_EQ(RoundPixel(-0.5), 0);
    EXPECT_EQ(RoundPixel(-0.51), -1);

    // A scene of 1e12 units gives scroll sizes clamped to 32 bits, not wrapped.
    g.m_extent = g.GetExtentBox({-1e12, 1, 1e12, 1e12, -1, -1e12});
    const CPaneScroll s = g.GetPaneScroll(kTopPane);
    EXPECT_GT(s.cxTotal, 0);
    EXPECT_GE(s.cxTotal, s.cxPage);
    EXPECT_GE(s.x, 0);
}

TEST(PlanGeometryTest, SnappingKeepsTheCornerAndMakesWholePixels)
{
    CPlanGeometry g;
    g.m_dZoom = 12.8;
    // Neither side is whole at first: x spans 4.71 units or 60.288 pixels, z spans 7.67 units or
    // 98.176 pixels. Snapping keeps the minimum corner and moves the maximum.
    g.m_visible = {0.3, 0, 7.77, 5.01, 0, 0.1};
    CBox3 v = g.m_visible;
    g.SnapBoxToPixels(v);
    EXPECT_EQ(v.minX, 0.3);
    EXPECT_EQ(v.minZ, 0.1);
    const double pixelsX = (v.maxX - v.minX) * 12.8;
    const double pixelsZ = (v.maxZ - v.minZ) * 12.8;
    EXPECT_NEAR(pixelsX, std::round(pixelsX), 1e-9);
    EXPECT_NEAR(pixelsZ, std::round(pixelsZ), 1e-9);
    // Without an elevation pane the heights are 0 to 0.
    EXPECT_EQ(v.maxY, 0.0);
    EXPECT_EQ(v.minY, 0.0);

    // In height the fixed edge is maxY, because the elevation pane counts its pixels down from
    // there; minY is the one that moves.
    g.SetElevationPane(true);
    g.m_visible.maxY = 4.04;
    g.m_visible.minY = -1.0;
    v = g.m_visible;
    g.SnapBoxToPixels(v);
    EXPECT_EQ(v.maxY, 4.04);
    const double pixelsY = (v.maxY - v.minY) * 12.8;
    EXPECT_NEAR(pixelsY, std::round(pixelsY), 1e-9);
}

TEST(PlanGeometryTest, ZoomTestsRefuseAtTheirLimits)
{
    struct Case {
        double zoom;
        bool in, out;
    };
    // A step is a factor of 1.2. 833.4 would go to 1000.08 and is refused, while 833.3 reaches
    // 999.96. Downwards, 0.12 would land at about 0.1 and is refused, while 0.13 gives about
    // 0.108.
    const Case cases[] = {{833.4, false, true}, {833.3, true, true}, {0.12, true, false}, {0.13, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        CPlanGeometry g = Centred(100, 80, c.zoom);
        // Both questions go to the same object, which works because asking does not change the
        // zoom. If ZoomIn raised 0.12 to 0.144, the ZoomOut after it would be allowed.
        EXPECT_EQ(g.ZoomIn(kNoObjects), c.in);
        EXPECT_EQ(g.ZoomOut(kNoObjects), c.out);
    }
}

TEST(PlanGeometryTest, ZoomOutMayReachTheSceneLimitButNotPassIt)
{
    // At zoom 1.2 a zoom-out gives zoom 1, so the extent box snaps to whole units from the
    // visible box's minimum x: 0 reaches exactly 1000, 0.001 reaches 1000.001.
    const CBox3 objects{-1000 / 1.2, 1, 1, 1000 / 1.2, -1, -1};
    for (double corner : {0.0, 0.001}) {
        SCOPED_TRACE(corner);
        CPlanGeometry g;
        g.m_dZoom = 1.2;
        g.SetPaneSize(kTopPane, 100, 100);
        // The x span of 100 / 1.2 is just what 100 pixels show at zoom 1.2, so the box agrees with
        // the pane size set before.
        g.m_visible = {corner, 0, 50, corner + 100 / 1.2, 0, -50};
        const CBox3 r = g.GetExtentBoxAt(1.0, g.VisibleCentre(), objects);
        EXPECT_NEAR(r.maxX, 1000 + corner, 1e-9);
        // The limit is inclusive: an extent reaching 1000 may still be zoomed out to, one reaching
        // 1000.001 may not.
        EXPECT_EQ(g.ZoomOut(objects), corner == 0.0);
    }
}

TEST(PlanGeometryTest, ZoomScalesAboutTheVisibleCentre)
{
    CPlanGeometry g = Centred(200, 100);
    // Moving both edges by 3 shifts the centre from 0 to 3 without changing the width. A view
    // centred on the origin could not show whether zooming holds the centre or the origin.
    g.m_visible.minX += 3;
    g.m_visible.maxX += 3;
    g.Zoom(1 / kZoomStep, kNoObjects);
    EXPECT_DOUBLE_EQ(g.m_dZoom, 12.8 * 1.2);
    EXPECT_NEAR(g.VisibleCentre().x, 3.0, 1e-12);
    // Width times zoom stays at the pane's 200 pixels: a larger zoom shows fewer units, not a
    // larger pane.
    EXPECT_NEAR(Size(g.m_visible.minX, g.m_visible.maxX) * g.m_dZoom, 200, 1e-9);
    g.Zoom(kZoomStep, kNoObjects);
    EXPECT_NEAR(g.m_dZoom, 12.8, 1e-12);
}

TEST(PlanGeometryTest, FitKeepsTheZoomInsideItsLimitsAndTheScrollRange)
{
    struct Case {
        const char* name;
        CBox3 box;
    };
    // Sides of zero or 0.01 length would ask for an infinite or huge zoom: 0.8 * 1000 / 0.01 is
    // already 80000. The limits have to catch these.
    const Case cases[] = {
        {"1 cm box", {0, 0.01, 0.01, 0.01, 0, 0}},
        {"point", {5, 1, 5, 5, 1, 5}},
        {"flat wall", {-4, 3, 0, 4, 0, 0}},
        {"point far from a big scene", {400, 0, 400, 400, 0, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlanGeometry g = Centred(1000, 700);
        // The scene around the fitted box spans 1000 units.
        const CBox3 scene{-500, 10, 500, 500, -10, -500};
        CBox3 objects = scene;
        // The scene must contain the fitted box, so the union is written back into objects, which
        // is also one of its inputs.
        UnionBox(objects, objects, c.box);
        g.FitToExtent(c.box, objects);
        EXPECT_GT(g.m_dZoom, kMinZoom);
        EXPECT_LT(g.m_dZoom, kMaxZoom);
        const CPaneScroll s = g.GetPaneScroll(kTopPane);
        // The whole scene counts here, not just the fitted box: 1000 units at a zoom near 1000
        // would need about a million pixels of scroll range.
        EXPECT_LE(s.cxTotal, kMaxScrollRange);
        EXPECT_LE(s.cyTotal, kMaxScrollRange);
        // The box's centre is at the view's centre.
        const CVector3 c0 = g.VisibleCentre();
        EXPECT_NEAR(c0.x, (c.box.minX + c.box.maxX) / 2, 1e-9);
        EXPECT_NEAR(c0.z, (c.box.minZ + c.box.maxZ) / 2, 1e-9);
    }

    // Alone, a point takes the largest zoom allowed.
    CPlanGeometry g = Centred(1000, 700);
    const CBox3 point{5, 1, 5, 5, 1, 5};
    // The box is the whole scene now, so no wide surroundings hold the zoom back, and it ends just
    // under the maximum.
    g.FitToExtent(point, point);
    EXPECT_GT(g.m_dZoom, 999.99);
    EXPECT_LT(g.m_dZoom, kMaxZoom);

    // A flat wall fits by its length: 0.8 of the width over 8 units.
    g = Centred(1000, 700);
    const CBox3 wall{-4, 3, 0, 4, 0, 0};
    // The wall runs from x = -4 to 4 and has no depth in z. The zero depth must not take part as a
    // divisor, which leaves 1000 * 0.8 / 8 = 100.
    g.FitToExtent(wall, wall);
    EXPECT_DOUBLE_EQ(g.m_dZoom, 1000 * 0.8 / 8);
}

TEST(PlanGeometryTest, SavedViewComesBack)
{
    CPlanGeometry g = Centred(300, 200);
    g.m_dZoom = 20;
    g.m_visible = g.VisibleBoxAt(20, {2, 0, -1});
    g.m_dAngle = 0.5;
    // Orientation and angle are separate members. Since the test sets them directly, it turns the
    // frame by the same 0.5 to keep them in step.
    OrbitFrame(g.m_orientation, kZeroVector, kUnitY, 0.5);
    const CFrame turned = g.m_orientation;
    g.SaveView();

    // Orientation, angle, zoom and position are all disturbed, so a member that RestoreView forgot
    // would show.
    g.m_orientation = kIdentityFrame;
    g.m_dAngle = 0;
    g.Zoom(0.5, kNoObjects);
    g.m_visible.minX += 40;
    g.m_visible.maxX += 40;
    g.RestoreView(kNoObjects);
    // Orientation, angle and zoom come back as stored and compare exactly. The box is checked with
    // a tolerance: its centre is (2, -1) and its width 300 / 20 = 15 units.
    EXPECT_EQ(g.m_orientation, turned);
    EXPECT_EQ(g.m_dAngle, 0.5);
    EXPECT_EQ(g.m_dZoom, 20);
    EXPECT_NEAR(g.VisibleCentre().x, 2, 1e-12);
    EXPECT_NEAR(g.VisibleCentre().z, -1, 1e-12);
    EXPECT_NEAR(Size(g.m_visible.minX, g.m_visible.maxX), 300 / 20.0, 1e-12);
}

TEST(PlanGeometryTest, WheelTurnKeepsTheWorldPointAtTheCentre)
{
    CPlanGeometry g = Centred(640, 480);
    // The view is moved away from the origin first, because a turn about the origin would keep an
    // origin-centred view in place by itself.
    g.m_visible.minX += 7.5;
    g.m_visible.maxX += 7.5;
    g.m_visible.minZ -= 2.5;
    g.m_visible.maxZ -= 2.5;
    // The same world point has other plan coordinates after the turn, so the centre is compared in
    // world coordinates, before and after.
    const CVector3 world = g.PlanToWorld(g.VisibleCentre());
    // The argument is the angle to reach, not the amount to add; the calls below pass m_dAngle
    // plus a small change for that reason.
    ASSERT_TRUE(g.WheelStep(std::numbers::pi / 2, kNoObjects));
    const CVector3 after = g.PlanToWorld(g.VisibleCentre());
    EXPECT_NEAR(after.x, world.x, 1e-9);
    EXPECT_NEAR(after.y, world.y, 1e-9);
    EXPECT_NEAR(after.z, world.z, 1e-9);
    const CFrame& f = g.m_orientation;
    // The turned frame must keep unit axes at right angles, or repeated turns would stretch or
    // skew the plan. Y is compared exactly because a turn about the vertical leaves it alone.
    EXPECT_NEAR(Dot(f.X, f.X), 1, 1e-12);
    EXPECT_NEAR(Dot(f.Z, f.Z), 1, 1e-12);
    EXPECT_NEAR(Dot(f.X, f.Z), 0, 1e-12);
    EXPECT_NEAR(Dot(f.X, f.Y), 0, 1e-12);
    EXPECT_EQ(f.Y, kUnitY);

    // A change of 0.001 radians or less changes nothing.
    const CPlanGeometry before = g;
    EXPECT_FALSE(g.WheelStep(g.m_dAngle + 0.001, kNoObjects));
    EXPECT_FALSE(g.WheelStep(g.m_dAngle - 0.0009, kNoObjects));
    EXPECT_EQ(g.m_orientation, before.m_orientation);
    EXPECT_EQ(g.m_dAngle, before.m_dAngle);
}

TEST(PlanGeometryTest, AngleTextsInWholeDegrees)
{
    struct Case {
        double angle;
        const char* text;
    };
    // The bytes C2 B0 are the degree sign in UTF-8. -0.004 radians is -0.23° and rounds to 0
    // without a minus sign, -0.011 is -0.63° and rounds to -1, and NaN is shown as 0.
    const Case cases[] = {
        {std::numbers::pi / 2, "90.00\xC2\xB0"}, {-std::numbers::pi, "-180.00\xC2\xB0"},
        {-0.004, "0.00\xC2\xB0"},                {-0.011, "-1.00\xC2\xB0"},
        {0.0, "0.00\xC2\xB0"},                   {kNaN, "0.00\xC2\xB0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatAngle(c.angle), c.text) << c.angle;
}

TEST(PlanGeometryTest, PaneSizeKeepsTheCentreAndScrollMovesInsideTheExtent)
{
    CPlanGeometry g = Centred(401, 300);
    const CVector3 centre = g.VisibleCentre();
    // 401 and 400 have the same half width in whole pixels; 402 does not.
    g.OnPaneSize(kTopPane, 400, 300, kNoObjects);
    const CBox3 at400 = g.m_visible;
    g.OnPaneSize(kTopPane, 401, 300, kNoObjects);
    // Integer halves of 400 and 401 are both 200, so the box stays exactly the same and does not
    // creep while a pane is resized. 402 has a half of 201 and widens the view at both ends.
    EXPECT_EQ(g.m_visible.minX, at400.minX);
    EXPECT_EQ(g.m_visible.maxX, at400.maxX);
    g.OnPaneSize(kTopPane, 402, 300, kNoObjects);
    EXPECT_LT(g.m_visible.minX, at400.minX);
    EXPECT_NEAR(g.VisibleCentre().x, centre.x, 1e-12);
    EXPECT_NEAR(g.VisibleCentre().z, centre.z, 1e-12);
    EXPECT_EQ(g.m_dZoom, kDefaultZoom);

    const CPaneScroll s = g.GetPaneScroll(kTopPane);
    // Scroll positions are pixels, so 10 of them move the centre by 10 / 12.8 = 0.78125 units. The
    // position read back equals the one set, so the scroll thumb stays where it was put.
    g.OnPaneScroll(kTopPane, s.x + 10, s.y);
    EXPECT_NEAR(g.VisibleCentre().x, centre.x + 10 / kDefaultZoom, 1e-9);
    EXPECT_EQ(g.GetPaneScroll(kTopPane).x, s.x + 10);
}

TEST(PlanGeometryTest, EnsureVisibleMovesOnlyTheCoordinatesOutside)
{
    CPlanGeometry g = Centred(200, 100, 10);
    const CBox3 before = g.m_visible;
    // The edge counts as inside.
    EXPECT_FALSE(g.EnsureVisible(kTopPane, {before.maxX, 0, before.minZ}, kNoObjects));
    // The view shows x from -10 to 10 and z from -5 to 5. Only x = 50 is outside, so x is centred
    // on 50, while z = 1 leaves both z edges exactly as they were.
    EXPECT_TRUE(g.EnsureVisible(kTopPane, {50, 0, 1}, kNoObjects));
    EXPECT_NEAR(g.VisibleCentre().x, 50, 1e-9);
    EXPECT_EQ(g.m_visible.minZ, before.minZ);
    EXPECT_EQ(g.m_visible.maxZ, before.maxZ);
}

} // namespace
