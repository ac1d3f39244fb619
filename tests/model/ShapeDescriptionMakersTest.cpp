/*
 * Checks the makers that turn a plan outline into convex shape parts: solid prism, room, walls and
 * pyramid. Good outlines are judged by counts, by vertices scaled back to plan units and by the
 * closed, oriented and convex tests; refused ones must return 0 and leave the shape with no parts
 * and no name. Plan x and y become model x and z, and the height becomes y. Outlines run clockwise
 * and may carry redundant points or inward corners, but not crossings or a reversed order. The
 * last test swaps the global string lookup behind the shape names and puts it back.
 */
#include "model/ShapeDescription.h"

#include "model/ModelStrings.h"
#include "tests/model/ShapeSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace vireon::test;

namespace {

// Clockwise in plan (x, y): each corner's turn (next - p) x (p - previous) is positive.
const std::vector<CPoint2D> kRectangle4x2 = {{0, 0}, {0, 2}, {4, 2}, {4, 0}};

void ExpectSolidParts(const CShapeDescription& shape)
{
    for (const CShapePart& part : shape.m_parts) {
        // The indices are checked first, and a failure leaves the helper, because the two tests
        // after it follow them into the vertices.
        ASSERT_TRUE(part.HasValidIndices());
        EXPECT_TRUE(part.IsClosedAndOriented());
        EXPECT_TRUE(part.IsConvex());
    }
}

void ExpectFailedEmpty(const CShapeDescription& shape)
{
    EXPECT_EQ(shape.GetPartCount(), 0);
    EXPECT_TRUE(shape.m_name.empty());
}

// The part's vertices back in plan units (before normalisation), sorted.
std::vector<std::tuple<double, double, double>> RealVertices(const CShapeDescription& shape, int part,
                                                             const CVector3& origin = CVector3(0, 0, 0))
{
    std::vector<std::tuple<double, double, double>> out;
    for (const CVector3& v : shape.m_parts[part].m_vertices) {
        // Scaling to the unit box and back can leave a last-digit error. Rounding to 1e-9 removes
        // it so that whole tuples can be compared exactly, and the sort makes the result
        // independent of vertex order.
        auto round = [](double d) { return std::round(d * 1e9) / 1e9; };
        out.emplace_back(round(origin.x + v.x * shape.m_defaultScale.x), round(origin.y + v.y * shape.m_defaultScale.y),
                         round(origin.z + v.z * shape.m_defaultScale.z));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<CPoint2D> SmoothedCircle(int count, double radius, double wobble)
{
    // Clockwise in plan (x, y) means decreasing angle; the wobble adds small inward turns.
    std::vector<CPoint2D> points;
    for (int i = 0; i < count; ++i) {
        const double a = -2 * std::numbers::pi * i / count;
        // Every third point is pulled in by wobble. For 160 points on radius 10 the chord between
        // two unmoved neighbours passes at 9.992, so a point at 9.95 lies inside it and makes an
        // inward turn; with wobble 0 the outline is convex.
        const double r = radius + (i % 3 == 0 ? -wobble : 0);
        points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return points;
}

} // namespace

TEST(ShapeDescriptionMakersTest, RectanglePrism)
{
    ShapePtr shape = MakeShape();
    ASSERT_EQ(shape->BuildSolidPrism(kRectangle4x2.data(), 4, 3), 1);
    EXPECT_EQ(shape->m_name, "Solid prism");
    ASSERT_EQ(shape->GetPartCount(), 1);
    const CShapePart& part = shape->m_parts[0];
    EXPECT_EQ(part.GetVertexCount(), 8);
    EXPECT_EQ(part.GetFaceCount(), 6);
    EXPECT_EQ(part.m_indexCount, 24);
    EXPECT_DOUBLE_EQ(shape->m_defaultScale.x, 4);
    EXPECT_DOUBLE_EQ(shape->m_defaultScale.y, 3);
    EXPECT_DOUBLE_EQ(shape->m_defaultScale.z, 2);
    for (const CVector3& v : part.m_vertices) {
        EXPECT_TRUE(v.x == 0 || v.x == 1);
        EXPECT_TRUE(v.y == 0 || v.y == 1);
        EXPECT_TRUE(v.z == 0 || v.z == 1);
    }
    ExpectSolidParts(*shape);
}

TEST(ShapeDescriptionMakersTest, RedundantOutlinePointsGiveTheSamePrism)
{
    ShapePtr plain = MakeShape();
    ASSERT_EQ(plain->BuildSolidPrism(kRectangle4x2.data(), 4, 3), 1);
    const std::vector<std::vector<CPoint2D>> outlines = {
        {{0, 0}, {0, 2}, {0, 2.00001}, {4, 2}, {4, 0}},  // a coincident pair
        {{0, 0}, {0, 2}, {4, 2}, {4, 0}, {0, 0}},        // a closing click
        {{0, 0}, {0, 1}, {0, 2}, {4, 2}, {4, 0}},        // a collinear middle point
        {{0, 0}, {0, 2}, {4, 2}, {4, 0}, {0, 0.00001}},  // a closing click within 4e-5
    };
    for (const auto& outline : outlines) {
        ShapePtr shape = MakeShape();
        ASSERT_EQ(shape->BuildSolidPrism(outline.data(), static_cast<int>(outline.size()), 3), 1);
        ASSERT_EQ(shape->m_parts[0].GetVertexCount(), 8);
        EXPECT_EQ(shape->m_parts[0].GetFaceCount(), 6);
        EXPECT_EQ(RealVertices(*shape, 0), RealVertices(*plain, 0));
        // m_indexCount follows the points passed in, 6 for each (two caps and a four-cornered
        // side), not the corners kept: 5 points give 30 although the six faces that remain use 24.
        EXPECT_EQ(shape->m_parts[0].m_indexCount, 6 * static_cast<int>(outline.size()));
        ExpectSolidParts(*shape);
    }
}

TEST(ShapeDescriptionMakersTest, RoomHasAnOuterAndAnInvertedInnerPart)
{
    const std::vector<CPoint2D> square = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
    ShapePtr room = MakeShape();
    ASSERT_EQ(room->BuildRoom(square.data(), 4, 3, 0.5, 0.2, 0.3), 1);
    EXPECT_EQ(room->m_name, "Room");
    ASSERT_EQ(room->GetPartCount(), 2);
    EXPECT_EQ(room->m_parts[0].m_inverted, 0);
    EXPECT_EQ(room->m_parts[1].m_inverted, 1);
    // Sorted by x, then y, then z, so front is the lowest corner and back the highest.
    const auto outer = RealVertices(*room, 0);
    EXPECT_EQ(outer.front(), std::make_tuple(0.0, 0.0, 0.0));
    EXPECT_EQ(outer.back(), std::make_tuple(4.0, 3.0, 4.0));
    const auto inner = RealVertices(*room, 1);
    ASSERT_EQ(inner.size(), 8u);
    // Inset by 0.5 in plan; in height the cavity runs from 0.2 to 3 - 0.3 = 2.7.
    EXPECT_EQ(inner.front(), std::make_tuple(0.5, 0.2, 0.5));
    EXPECT_EQ(inner.back(), std::make_tuple(3.5, 2.7, 3.5));
    ExpectSolidParts(*room);

    ShapePtr full = MakeShape();
    // 2 below and 1 above use up the height of 3. No cavity is left, so a solid prism is made,
    // name included.
    ASSERT_EQ(full->BuildRoom(square.data(), 4, 3, 0.5, 2, 1), 1);
    EXPECT_EQ(full->m_name, "Solid prism");
    EXPECT_EQ(full->GetPartCount(), 1);

    ShapePtr walls = MakeShape();
    ASSERT_EQ(walls->BuildWalls(square.data(), 4, 3, 0.5), 1);
    EXPECT_EQ(walls->m_name, "Room");
    const auto wallInner = RealVertices(*walls, 1);
    // With walls alone the cavity runs over the full height, 0 to 3.
    EXPECT_EQ(wallInner.front(), std::make_tuple(0.5, 0.0, 0.5));
    EXPECT_EQ(wallInner.back(), std::make_tuple(3.5, 3.0, 3.5));

    // Walls too thick for the outline: the inset collapses and a solid prism is made.
    ShapePtr thick = MakeShape();
    ASSERT_EQ(thick->BuildWalls(square.data(), 4, 3, 2.5), 1);
    EXPECT_EQ(thick->m_name, "Solid prism");
}

TEST(ShapeDescriptionMakersTest, InsetOutlineDropsCornersThatCollapse)
{
    // A square with a small chamfer at one corner: inset by 0.5 the chamfer edge vanishes.
    const std::vector<CPoint2D> outline = {{0, 0}, {0, 4}, {3.9, 4}, {4, 3.9}, {4, 0}};
    std::vector<CPoint2D> out(outline.size());
    // The chamfer edge is about 0.14 long, and an inset of 0.5 between two 45 degree turns
    // shortens it by about 0.41, so it vanishes and its neighbours meet at (3.5, 3.5). Corners are
    // only dropped, so the output needs no more room than the input.
    ASSERT_EQ(InsetOutline(out.data(), outline.data(), 5, 0.5), 4);
    const CPoint2D expected[] = {{0.5, 0.5}, {0.5, 3.5}, {3.5, 3.5}, {3.5, 0.5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(out[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(out[i].y, expected[i].y, 1e-12) << i;
    }
}

TEST(ShapeDescriptionMakersTest, TrianglePyramid)
{
    const std::vector<CPoint2D> triangle = {{0, 0}, {0, 3}, {3, 0}};
    ShapePtr shape = MakeShape();
    ASSERT_EQ(shape->BuildSolidPyramid(triangle.data(), 3, 2), 1);
    EXPECT_EQ(shape->m_name, "Solid pyramid");
    const CShapePart& part = shape->m_parts[0];
    ASSERT_EQ(part.GetVertexCount(), 4);
    EXPECT_EQ(part.GetFaceCount(), 4);
    EXPECT_EQ(part.m_indexCount, 12);
    // Apex first, above the centroid (1, 1) at the full height.
    EXPECT_NEAR(part.m_vertices[0].x * shape->m_defaultScale.x, 1, 1e-12);
    EXPECT_NEAR(part.m_vertices[0].z * shape->m_defaultScale.z, 1, 1e-12);
    EXPECT_DOUBLE_EQ(part.m_vertices[0].y, 1);
    for (int v = 1; v < 4; ++v)
        EXPECT_DOUBLE_EQ(part.m_vertices[v].y, 0);
    ExpectSolidParts(*shape);
}

TEST(ShapeDescriptionMakersTest, UnusableHeightsAndThicknessesFail)
{
    // NaN compares false with everything, so a plain height <= 0 test would let it through;
    // infinity needs a check of its own as well.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double height : {0.0, -1.0, nan, inf}) {
        ShapePtr prism = MakeShape();
        EXPECT_EQ(prism->BuildSolidPrism(kRectangle4x2.data(), 4, height), 0) << height;
        ExpectFailedEmpty(*prism);
        ShapePtr room = MakeShape();
        EXPECT_EQ(room->BuildRoom(kRectangle4x2.data(), 4, height, 0.1, 0.1, 0.1), 0) << height;
        ExpectFailedEmpty(*room);
        ShapePtr walls = MakeShape();
        EXPECT_EQ(walls->BuildWalls(kRectangle4x2.data(), 4, height, 0.1), 0) << height;
        ShapePtr pyramid = MakeShape();
        EXPECT_EQ(pyramid->BuildSolidPyramid(kRectangle4x2.data(), 4, height), 0) << height;
        ExpectFailedEmpty(*pyramid);
    }
    for (double thickness : {-0.1, nan, inf}) {
        ShapePtr room = MakeShape();
        // The bad value takes each of the three thickness places in turn, with the others at a
        // usable 0.1. Zero is not among the values refused here.
        EXPECT_EQ(room->BuildRoom(kRectangle4x2.data(), 4, 3, thickness, 0.1, 0.1), 0);
        EXPECT_EQ(room->BuildRoom(kRectangle4x2.data(), 4, 3, 0.1, thickness, 0.1), 0);
        EXPECT_EQ(room->BuildRoom(kRectangle4x2.data(), 4, 3, 0.1, 0.1, thickness), 0);
        ExpectFailedEmpty(*room);
    }
    const std::vector<CPoint2D> notFinite = {{0, 0}, {0, nan}, {4, 2}, {4, 0}};
    ShapePtr shape = MakeShape();
    EXPECT_EQ(shape->BuildSolidPrism(notFinite.data(), 4, 3), 0);
    EXPECT_EQ(shape->BuildSolidPyramid(notFinite.data(), 4, 3), 0);
    ExpectFailedEmpty(*shape);
}

TEST(ShapeDescriptionMakersTest, TooFewPointsOrCounterClockwiseFail)
{
    const std::vector<CPoint2D> two = {{0, 0}, {1, 1}};
    // The 4 by 2 rectangle of the other tests in reverse order, so the direction alone makes it
    // fail.
    const std::vector<CPoint2D> counter = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
    for (const auto& outline : {two, counter}) {
        ShapePtr shape = MakeShape();
        EXPECT_EQ(shape->BuildSolidPrism(outline.data(), static_cast<int>(outline.size()), 3), 0);
        EXPECT_EQ(shape->BuildSolidPyramid(outline.data(), static_cast<int>(outline.size()), 3), 0);
        ExpectFailedEmpty(*shape);
    }
}

TEST(ShapeDescriptionMakersTest, InwardTurnsGiveConvexPartsOnly)
{
    // An L shape, clockwise, with its reflex corner at (2, 2).
    const std::vector<CPoint2D> lShape = {{0, 0}, {0, 4}, {2, 4}, {2, 2}, {4, 2}, {4, 0}};
    const std::vector<CPoint2D> smoothed = SmoothedCircle(160, 10, 0.05);
    // Inward corners are dropped, so each part is convex even though it then covers more than the
    // outline; the L loses its notch.
    for (const auto& outline : {lShape, smoothed}) {
        const int n = static_cast<int>(outline.size());
        ShapePtr prism = MakeShape();
        ASSERT_EQ(prism->BuildSolidPrism(outline.data(), n, 3), 1);
        ExpectSolidParts(*prism);
        ShapePtr room = MakeShape();
        ASSERT_EQ(room->BuildRoom(outline.data(), n, 3, 0.25, 0.2, 0.3), 1);
        EXPECT_EQ(room->GetPartCount(), 2);
        ExpectSolidParts(*room);
        ShapePtr pyramid = MakeShape();
        ASSERT_EQ(pyramid->BuildSolidPyramid(outline.data(), n, 3), 1);
        ExpectSolidParts(*pyramid);
    }
    ShapePtr lPrism = MakeShape();
    ASSERT_EQ(lPrism->BuildSolidPrism(lShape.data(), 6, 3), 1);
    EXPECT_EQ(lPrism->m_parts[0].GetVertexCount(), 10); // the reflex corner is gone
}

TEST(ShapeDescriptionMakersTest, SelfCrossingOutlineFailsEveryMaker)
{
    // The second and fourth edges cross at (2, 2).
    const std::vector<CPoint2D> bowTie = {{0, 0}, {0, 4}, {4, 0}, {4, 4}};
    // A pentagram turns the same way at every corner but winds round twice.
    std::vector<CPoint2D> star;
    for (int i = 0; i < 5; ++i) {
        // Each step turns 144 degrees, so five steps make 720 degrees, two full rounds. A test of
        // the corner turns alone would accept it.
        const double a = -4 * std::numbers::pi * i / 5;
        star.push_back({std::cos(a), std::sin(a)});
    }
    for (const auto& outline : {bowTie, star}) {
        const int n = static_cast<int>(outline.size());
        // One shape goes through all four makers, so each must leave it empty for the next.
        ShapePtr shape = MakeShape();
        EXPECT_EQ(shape->BuildSolidPrism(outline.data(), n, 3), 0);
        ExpectFailedEmpty(*shape);
        EXPECT_EQ(shape->BuildRoom(outline.data(), n, 3, 0.1, 0.1, 0.1), 0);
        ExpectFailedEmpty(*shape);
        EXPECT_EQ(shape->BuildWalls(outline.data(), n, 3, 0.1), 0);
        ExpectFailedEmpty(*shape);
        EXPECT_EQ(shape->BuildSolidPyramid(outline.data(), n, 3), 0);
        ExpectFailedEmpty(*shape);
    }
}

TEST(ShapeDescriptionMakersTest, OutlineReaching32768VerticesFails)
{
    // 16384 kept corners would need 32768 prism vertices.
    const std::vector<CPoint2D> big = SmoothedCircle(16384, 1000, 0);
    ShapePtr shape = MakeShape();
    EXPECT_EQ(shape->BuildSolidPrism(big.data(), 16384, 3), 0);
    ExpectFailedEmpty(*shape);
    const std::vector<CPoint2D> fits = SmoothedCircle(16383, 1000, 0);
    // 16383 corners give 32766 vertices, the largest even count below 32768. The shape that just
    // failed is used again and must build normally.
    EXPECT_EQ(shape->BuildSolidPrism(fits.data(), 16383, 3), 1);
    EXPECT_EQ(shape->m_parts[0].GetVertexCount(), 32766);
}

TEST(ShapeDescriptionMakersTest, NamesComeFromTheInstalledStringTable)
{
    SetModelStringLookup([](uint32_t id) -> std::optional<std::string> {
        if (id == kStringSolidPrism)
            return "Prisme";
        // No value means the id has no installed text, and the built-in string is used, as Room
        // shows below.
        return std::nullopt;
    });
    ShapePtr shape = MakeShape();
    ASSERT_EQ(shape->BuildSolidPrism(kRectangle4x2.data(), 4, 3), 1);
    EXPECT_EQ(shape->m_name, "Prisme");
    EXPECT_EQ(LoadModelString(kStringRoom), "Room");
    // The lookup is global, and other tests here compare the built-in names, so it has to be
    // removed before this one ends. An id without any string gives an empty one.
    SetModelStringLookup({});
    EXPECT_EQ(LoadModelString(kStringSolidPrism), "Solid prism");
    EXPECT_EQ(LoadModelString(kStringSolidPyramid), "Solid pyramid");
    EXPECT_EQ(LoadModelString(1), "");
}
