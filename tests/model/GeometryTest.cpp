/*
 * Checks the geometry types by value: layout at compile time, then vector, rotation, box, frame
 * and polygon functions at run time. Expected values are small hand-worked numbers compared
 * exactly where the arithmetic allows it, and within a stated tolerance where rounding enters.
 * Many frame tests start from one deliberately skewed frame, so a shortcut that holds for pure
 * rotations alone, such as inverting by transposing, shows up as a failure. Functions that come in
 * pairs are run one after the other and must give back their input. The last test uses vectors of
 * vertices as ordinary containers, including freeing one on another thread.
 */
#include "model/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// These types must stay plain data: a constructor with a body, a virtual method or an owning
// member added to one of them stops the build here rather than changing how it copies.
static_assert(std::is_trivially_copyable_v<CVector3> && std::is_trivially_default_constructible_v<CVector3>);
static_assert(std::is_trivially_copyable_v<CVector3F> && std::is_trivially_copyable_v<CPoint2D>);
static_assert(std::is_trivially_copyable_v<CPoint2DZ> && std::is_trivially_copyable_v<CBox3>);
static_assert(std::is_trivially_copyable_v<CFrame> && std::is_trivially_default_constructible_v<CFrame>);
static_assert(std::is_trivially_copyable_v<CFrameF>);
static_assert(!std::is_polymorphic_v<CVector3> && !std::is_polymorphic_v<CFrame>);
// Twelve packed numbers, four vectors of three, with no padding. Code that views a frame as an
// array of doubles or floats can hold only while this does.
static_assert(sizeof(CFrame) == 12 * sizeof(double) && sizeof(CFrameF) == 12 * sizeof(float));
// Being inside a static_assert, this also requires the constants and the vector comparison to be
// usable at compile time.
static_assert(kIdentityFrame.X == kUnitX && kIdentityFrame.O == kZeroVector);

// A quarter turn in radians. Its cosine in double is about 6e-17 rather than 0, which is why tests
// using it compare within 1e-15.
constexpr double kQuarter = std::numbers::pi / 2;

// The tolerance is absolute and applies to each component separately, so callers with large
// coordinates must scale it themselves.
void ExpectNear(const CVector3& actual, const CVector3& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectNear(const CFrame& actual, const CFrame& expected, double tolerance)
{
    ExpectNear(actual.O, expected.O, tolerance);
    ExpectNear(actual.X, expected.X, tolerance);
    ExpectNear(actual.Y, expected.Y, tolerance);
    ExpectNear(actual.Z, expected.Z, tolerance);
}

// Compares by field name and exactly, so it does not depend on the order in which the box stores
// its bounds.
void ExpectBoxEq(const CBox3& a, const CBox3& b)
{
    EXPECT_EQ(a.minX, b.minX);
    EXPECT_EQ(a.maxX, b.maxX);
    EXPECT_EQ(a.minY, b.minY);
    EXPECT_EQ(a.maxY, b.maxY);
    EXPECT_EQ(a.minZ, b.minZ);
    EXPECT_EQ(a.maxZ, b.maxZ);
}

// The braces follow the storage order of CBox3: minX, maxY, maxZ, maxX, minY, minZ. Cube(2, 3)
// therefore gives {2, 3, 3, 3, 2, 2}; writing the bounds as min/max pairs would produce a
// different box without a compile error.
CBox3 Cube(double lo, double hi)
{
    return {lo, hi, hi, hi, lo, lo};
}

// A frame that scales, shears and moves: nothing about it is orthonormal.
const CFrame kSheared{{1.5, -2.0, 0.25}, {2.0, 0.3, -0.1}, {0.4, 0.5, 0.2}, {-0.3, 0.1, 3.0}};

TEST(Geometry, VectorOperations)
{
    // Values are integers and binary fractions, so results are exact and EXPECT_EQ is fair. By
    // hand, Dot is 7.5 and Cross is (-14, -12.5, 13).
    const CVector3 a{1, 2, 3};
    const CVector3 b{-4, 5, 0.5};
    EXPECT_EQ(a + b, CVector3(-3, 7, 3.5));
    EXPECT_EQ(a - b, CVector3(5, -3, 2.5));
    EXPECT_EQ(a * 2.0, CVector3(2, 4, 6));
    EXPECT_EQ(2.0 * a, a * 2.0);
    EXPECT_EQ(a / 2.0, CVector3(0.5, 1, 1.5));
    EXPECT_EQ(Dot(a, b), -4 + 10 + 1.5);
    EXPECT_EQ(Cross(a, b), CVector3(2 * 0.5 - 3 * 5, 3 * -4 - 1 * 0.5, 1 * 5 - 2 * -4));
    EXPECT_EQ(Cross(kUnitX, kUnitY), kUnitZ);
    EXPECT_EQ(LengthSquared(a), 14.0);
    EXPECT_EQ(Length(CVector3(3, 0, 4)), 5.0);
    CVector3 c = a;
    c += b;
    EXPECT_EQ(c, a + b);
    c /= 2.0;
    EXPECT_EQ(c, (a + b) / 2.0);
    // Projection keeps the part along the given axis as a vector: (2, 3, 4) along y has length 3,
    // giving (0, 3, 0).
    EXPECT_EQ(CVector3(2, 3, 4).ProjectOnto(kUnitY), CVector3(0, 3, 0));
}

TEST(Geometry, Normalize)
{
    // The free function must return zero for zero input, whereas the member form divides by the
    // length regardless. Callers that can meet a zero vector need the free one.
    EXPECT_EQ(Normalize(kZeroVector), kZeroVector);
    ExpectNear(Normalize(CVector3(3, 0, 4)), CVector3(0.6, 0, 0.8), 1e-15);
    EXPECT_EQ(CVector3(3, 0, 4).Normalized(), Normalize(CVector3(3, 0, 4)));
    // The member form does not test for zero.
    EXPECT_TRUE(std::isnan(kZeroVector.Normalized().x));
}

TEST(Geometry, IsNearIsStrictOnEachAxis)
{
    struct Case {
        CVector3 b;
        bool near;
    };
    // The limit applies per axis and excludes the limit itself: 0.00256 is not near, 0.00255 is.
    // The vector with 0.00255 on three axes is about 0.0044 long and still counts as near, which a
    // test on distance would reject.
    const Case cases[] = {
        {{0.00256, 0, 0}, false}, {{0, 0.00256, 0}, false}, {{0, 0, -0.00256}, false},
        {{0.00255, 0, 0}, true},  {{0, -0.00255, 0}, true}, {{0.00255, 0.00255, 0.00255}, true},
        {{0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kZeroVector.IsNear(c.b), c.near) << c.b.x << ' ' << c.b.y << ' ' << c.b.z;
        // Nearness must not depend on which vector is asked.
        EXPECT_EQ(c.b.IsNear(kZeroVector), c.near);
    }
}

TEST(Geometry, Rotations)
{
    const double s = std::sin(0.3), c = std::cos(0.3);
    const CVector3 v{1, 2, 3};
    // The sine and cosine are passed in, in that order. A positive turn about x takes y towards z,
    // and one about y takes z towards x, which fixes the signs of the sine terms.
    EXPECT_EQ(RotateX(v, s, c), CVector3(1, 2 * c - 3 * s, 3 * c + 2 * s));
    EXPECT_EQ(RotateY(v, s, c), CVector3(1 * c + 3 * s, 2, 3 * c - 1 * s));

    CPoint2D r;
    // The result goes to the first argument and the point itself is the source. A positive angle
    // takes x towards y.
    CPoint2D{1, 2}.Rotate(r, s, c);
    EXPECT_EQ(r.x, 1 * c - 2 * s);
    EXPECT_EQ(r.y, 1 * s + 2 * c);
    CPoint2DZ rz;
    CPoint2DZ{1, 2, 7}.Rotate(rz, s, c);
    EXPECT_EQ(rz.x, r.x);
    EXPECT_EQ(rz.y, r.y);
    // Rotation in the plane must carry the extra z through untouched.
    EXPECT_EQ(rz.z, 7);
}

TEST(Geometry, FloatTwins)
{
    const CVector3F a{1.0, 2.0, 0.1};
    // The double 0.1 is narrowed on construction, so the stored value equals 0.1f and not 0.1.
    EXPECT_EQ(a.z, 0.1f);
    const CVector3F c = Cross(a, CVector3F{0.0, 0.0, 1.0});
    EXPECT_EQ(c.x, 2.0f);
    EXPECT_EQ(c.y, -1.0f);
    EXPECT_EQ(c.z, 0.0f);
}

TEST(Geometry, UnionBoxIgnoresEmptyOperands)
{
    struct Case {
        const char* name;
        CBox3 a, b, expected;
        bool degenerate;
    };
    // An axis is empty when its minimum exceeds its maximum. [2,3] lies to one side of zero, so
    // bounds leaking from an empty operand would pull the result away from it, which a box around
    // zero could hide. The flag returned is true when the result has no extent along some axis:
    // the flat case has minY and maxY both 0.
    const Case cases[] = {
        {"empty with empty", kEmptyBox, kEmptyBox, kEmptyBox, true},
        {"empty with [-2,2]", kEmptyBox, Cube(-2, 2), Cube(-2, 2), false},
        {"empty with [2,3]", kEmptyBox, Cube(2, 3), Cube(2, 3), false},
        {"[2,3] with empty", Cube(2, 3), kEmptyBox, Cube(2, 3), false},
        {"two boxes", Cube(-1, 0.5), Cube(0, 2), Cube(-1, 2), false},
        {"flat result", {0, 0, 1, 1, 0, 0}, {0.5, 0, 0.5, 0.5, 0, 0}, {0, 0, 1, 1, 0, 0}, true},
        // Only the y axis is empty in both: it stays (1, -1).
        {"axis empty in both", {0, -1, 1, 1, 1, 0}, {2, -1, 3, 3, 1, 2}, {0, -1, 3, 3, 1, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBox3 out;
        EXPECT_EQ(UnionBox(out, c.a, c.b), c.degenerate);
        ExpectBoxEq(out, c.expected);
    }
}

TEST(Geometry, UnionBoxIntoAnOperand)
{
    CBox3 box = kEmptyBox;
    // The output may be the same object as either operand. If bounds were written before both
    // operands had been read, the later ones would be computed from half-updated data. The union
    // grows from empty to [2,3], then to [-1,3].
    EXPECT_FALSE(UnionBox(box, box, Cube(2, 3)));
    EXPECT_FALSE(UnionBox(box, Cube(-1, 0), box));
    ExpectBoxEq(box, Cube(-1, 3));
}

TEST(Geometry, WidenBoxFromEmpty)
{
    CBox3 box = kEmptyBox;
    // The first point replaces the empty bounds, leaving a box of zero size at that point.
    WidenBox(box, {2, 3, 4});
    ExpectBoxEq(box, {2, 3, 4, 2, 3, 4});
    // Each axis widens on its own: x drops its minimum to -1, y raises its maximum to 5 and z
    // raises its maximum to 4.5, while the other three bounds stay.
    WidenBox(box, {-1, 5, 4.5});
    ExpectBoxEq(box, {-1, 5, 4.5, 2, 3, 4});
    // This point is inside on each axis, so nothing may change.
    WidenBox(box, {0, 4, 4.2});
    ExpectBoxEq(box, {-1, 5, 4.5, 2, 3, 4});
}

TEST(Geometry, FrameEqualityComparesNumbers)
{
    CFrame a = kIdentityFrame;
    CFrame b = kIdentityFrame;
    // Negative zero equals zero as a number but has different bits, so comparing the frames as raw
    // memory would fail here.
    b.O = {-0.0, 0.0, -0.0};
    b.X.y = -0.0;
    EXPECT_TRUE(a == b);
    // The next double above 1 is enough to make frames differ, so equality has no tolerance.
    b.Z.z = std::nextafter(1.0, 2.0);
    EXPECT_FALSE(a == b);
    CFrame n = kIdentityFrame;
    n.O.x = std::nan("");
    // NaN is unequal to itself, and a frame holding one must follow that rule even when compared
    // with itself.
    EXPECT_FALSE(n == n);
}

TEST(Geometry, ComposeWithIdentity)
{
    // Exact equality is expected because the identity contributes factors of 1 and 0 and adds an
    // origin of 0.
    EXPECT_EQ(ComposeFrames(kIdentityFrame, kSheared), kSheared);
    EXPECT_EQ(ComposeFrames(kSheared, kIdentityFrame), kSheared);
    EXPECT_EQ(RelativeFrame(kSheared, kIdentityFrame), kSheared);
    CFrame out;
    ComposeFrames(out, kSheared, kIdentityFrame);
    EXPECT_EQ(out, kSheared);
}

TEST(Geometry, TransformsRoundTripOnAShearedFrame)
{
    // The tolerance grows with the point: for (1e3, -1e3, 0.5), about 1414 long, it is roughly
    // 1.4e-9, since rounding error scales with the coordinates.
    const CVector3 points[] = {{0, 0, 0}, {1, 2, 3}, {-7.5, 0.25, 12}, {1e3, -1e3, 0.5}};
    for (const CVector3& p : points) {
        ExpectNear(InverseTransformPoint(TransformPoint(p, kSheared), kSheared), p, 1e-12 * (1 + Length(p)));
        ExpectNear(TransformPoint(InverseTransformPoint(p, kSheared), kSheared), p, 1e-12 * (1 + Length(p)));
        ExpectNear(InverseTransformVector(TransformVector(p, kSheared), kSheared), p, 1e-12 * (1 + Length(p)));
    }
    // A point picks up the origin and a vector does not: (1, 0, 0) as a point lands on O + X =
    // (3.5, -1.7, 0.15), while (0, 1, 0) as a vector gives Y alone.
    EXPECT_EQ(TransformPoint({1, 0, 0}, kSheared), kSheared.O + kSheared.X);
    EXPECT_EQ(TransformVector({0, 1, 0}, kSheared), kSheared.Y);
}

TEST(Geometry, ComposeAndRelativeRoundTrip)
{
    CFrame inner = kIdentityFrame;
    inner.O = {3, -1, 2};
    inner.RotateLocalY(0.7);
    // Stretching one axis makes the inner frame no longer a pure rotation, so its inverse has to
    // account for length as well.
    inner.X *= 2.5;
    const CFrame composed = ComposeFrames(inner, kSheared);
    // RelativeFrame undoes ComposeFrames for the same second argument, and the next line checks
    // the opposite order.
    ExpectNear(RelativeFrame(composed, kSheared), inner, 1e-12);
    ExpectNear(ComposeFrames(RelativeFrame(kSheared, inner), inner), kSheared, 1e-12);
    // A point goes through the composition as through the two frames in turn.
    const CVector3 p{0.5, -2, 4};
    ExpectNear(TransformPoint(p, composed), TransformPoint(TransformPoint(p, inner), kSheared), 1e-12);

    CFrameF out;
    RelativeFrameF(out, ToFrameF(composed), ToFrameF(kSheared));
    // Float carries about seven digits, hence a far wider tolerance than the double version of
    // this round trip.
    ExpectNear(ToFrame(out), inner, 1e-5);
}

TEST(Geometry, QuarterTurns)
{
    CFrame f = kIdentityFrame;
    f.RotateLocalZ(kQuarter);
    ExpectNear(f.X, {0, 1, 0}, 1e-15);
    ExpectNear(f.Y, {-1, 0, 0}, 1e-15);
    // The axis turned about must be left exactly as it was, not merely close.
    EXPECT_EQ(f.Z, kUnitZ);

    CFrame g = kIdentityFrame;
    g.O = {1, 0, 0};
    // TurnAboutY swings the origin around the y axis along with the axes, so (1, 0, 0) goes to (0,
    // 0, -1). TurnAxesAboutY below gives the same X but leaves the origin in place.
    g.TurnAboutY(kQuarter);
    ExpectNear(g.O, {0, 0, -1}, 1e-15);
    ExpectNear(g.X, {0, 0, -1}, 1e-15);

    CFrame h = kIdentityFrame;
    h.O = {1, 0, 0};
    h.TurnAxesAboutY(kQuarter);
    EXPECT_EQ(h.O, CVector3(1, 0, 0));
    ExpectNear(h.X, {0, 0, -1}, 1e-15);

    CFrame k = kIdentityFrame;
    k.O = {0, 1, 0};
    k.TurnAboutX(kQuarter);
    ExpectNear(k.O, {0, 0, 1}, 1e-15);
    ExpectNear(k.Z, {0, -1, 0}, 1e-15);
}

TEST(Geometry, MoveLocalFollowsTheAxes)
{
    CFrame f = kSheared;
    // The step is measured in the frame's own axes, scale included: O + X + 2Z = (2.9, -1.5,
    // 6.15).
    f.MoveLocal({1, 0, 2});
    EXPECT_EQ(f.GetOrigin(), kSheared.O + TransformVector({1, 0, 2}, kSheared));
    EXPECT_EQ(f.X, kSheared.X);
}

TEST(Geometry, RotateAboutUnitAxesMatchesLocalRotations)
{
    using Rotate = void (CFrame::*)(double);
    struct Case {
        CVector3 axis;
        Rotate rotate;
    };
    const Case cases[] = {
        {kUnitX, &CFrame::RotateLocalX}, {kUnitY, &CFrame::RotateLocalY}, {kUnitZ, &CFrame::RotateLocalZ}};
    for (const Case& c : cases) {
        for (double angle : {0.0, 0.3, -1.2, kQuarter, 2.9}) {
            CFrame local = kIdentityFrame;
            (local.*c.rotate)(angle);
            ExpectNear(RotateAboutAxis(c.axis, angle), local, 1e-15);

            CFrame moved = kSheared;
            (moved.*c.rotate)(angle);
            // Composing with the rotation as the inner frame applies it before the skewed frame,
            // which is what turning about a local axis means. Swapping the arguments would turn
            // about the outer axes instead.
            ExpectNear(ComposeFrames(RotateAboutAxis(c.axis, angle), kSheared), moved, 1e-14);
        }
    }
    CFrame out;
    RotateAboutAxis(out, kUnitY, 0.4);
    EXPECT_EQ(out, RotateAboutAxis(kUnitY, 0.4));
}

TEST(Geometry, OrbitFrameKeepsTheDistanceToThePivot)
{
    const CVector3 pivot{2, 1, -3};
    const CVector3 axis = Normalize(CVector3(1, 2, -0.5));
    for (double angle : {0.1, 1.0, -2.5, std::numbers::pi}) {
        CFrame f = kSheared;
        OrbitFrame(f, pivot, axis, angle);
        // The origin starts at (-0.5, -3, 3.25) from the pivot, about 4.45 away, and must stay at
        // that distance for each angle.
        EXPECT_NEAR(Length(f.O - pivot), Length(kSheared.O - pivot), 1e-12);
        // The component along the axis is kept as well: the origin turns about the line.
        EXPECT_NEAR(Dot(f.O - pivot, axis), Dot(kSheared.O - pivot, axis), 1e-12);
        // The axes turn rigidly.
        EXPECT_NEAR(Length(f.X), Length(kSheared.X), 1e-12);
        // X and Z are not perpendicular to begin with (their dot product is -0.87), so this
        // catches an orbit that straightens the axes as it turns them.
        EXPECT_NEAR(Dot(f.X, f.Z), Dot(kSheared.X, kSheared.Z), 1e-12);
    }
    CFrame g = kSheared;
    OrbitFrame(g, pivot, axis, 0.0);
    ExpectNear(g, kSheared, 1e-12);
}

TEST(Geometry, OrthonormalizeFrame)
{
    CFrame f = RotateAboutAxis(Normalize(CVector3(1, 1, 1)), 0.8);
    f.O = {5, 6, 7};
    // Disturbs each axis by a few 1e-4, a small drift from orthonormal. The correction is a single
    // step, so a larger disturbance would leave a larger error.
    f.X += {1e-4, -2e-4, 0.5e-4};
    f.Y += {-1e-4, 1e-4, 3e-4};
    f.Z += {2e-4, 0, -1e-4};
    OrthonormalizeFrame(f);
    EXPECT_EQ(f.O, CVector3(5, 6, 7));
    // One Newton step leaves a length error of the order of the square of the skew (1e-4).
    EXPECT_NEAR(Length(f.X), 1, 1e-6);
    EXPECT_NEAR(Length(f.Y), 1, 1e-6);
    EXPECT_NEAR(Length(f.Z), 1, 1e-6);
    // Perpendicularity is held to rounding error, much tighter than the lengths above.
    EXPECT_NEAR(Dot(f.X, f.Y), 0, 1e-15);
    EXPECT_NEAR(Dot(f.Y, f.Z), 0, 1e-15);
    EXPECT_NEAR(Dot(f.Z, f.X), 0, 1e-15);
    EXPECT_NEAR(Dot(Cross(f.X, f.Y), f.Z), 1, 1e-6);  // right-handed

    // Orthonormal frames come back unchanged.
    const CFrame exact[] = {
        kIdentityFrame,
        {{1, 2, 3}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {{0, 0, 0}, {0.6, 0.8, 0}, {-0.8, 0.6, 0}, {0, 0, 1}},
    };
    for (const CFrame& e : exact) {
        // Works on a copy so the untouched original remains for an exact comparison, origin
        // included.
        CFrame g = e;
        OrthonormalizeFrame(g);
        EXPECT_EQ(g, e);
    }
}

TEST(Geometry, AdjustCameraFramePutsPOnQ)
{
    CFrame f = RotateAboutAxis(Normalize(CVector3(0.2, 1, 0.1)), 0.6);
    f.O = {4, 1.5, -2};
    const CVector3 p{0.5, 0.2, -3};
    const CVector3 q{-1, 1.2, 5};
    // p is given in the frame's own coordinates and q in outer ones. They lie at different
    // distances from their origins, so turning alone cannot bring p onto q and the origin has to
    // move too.
    AdjustCameraFrame(f, p, q);
    ExpectNear(TransformPoint(p, f), q, 1e-12);
    // The frame stays rigid and right-handed.
    EXPECT_NEAR(Length(f.X), 1, 1e-12);
    EXPECT_NEAR(Dot(f.X, f.Y), 0, 1e-12);
    EXPECT_NEAR(Dot(Cross(f.X, f.Y), f.Z), 1, 1e-12);
    // The rotation is about O: the distance from O to p keeps its length.
    EXPECT_NEAR(Length(TransformVector(p, f)), Length(p), 1e-12);
}

TEST(Geometry, AdjustCameraFrameOnTheLineOnlyTranslates)
{
    CFrame f{{1, 2, 3}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
    const CVector3 p{1, 2, 0};
    // The offset from the origin to p in outer coordinates: X + 2Y = (0, 2, -1).
    const CVector3 a = TransformVector(p, f);
    // Each q lies on the line through O and p, where there is no turn to make. A negative t puts q
    // beyond O, and even then the frame must not flip. For t = 2, q is (1, 6, 1) and the origin
    // moves by one offset to (1, 4, 2).
    for (double t : {2.0, 0.5, -3.0}) {
        CFrame g = f;
        const CVector3 q = f.O + a * t;
        AdjustCameraFrame(g, p, q);
        EXPECT_EQ(g.X, f.X);
        EXPECT_EQ(g.Y, f.Y);
        EXPECT_EQ(g.Z, f.Z);
        EXPECT_EQ(TransformPoint(p, g), q);
    }
}

TEST(Geometry, FindFacingEdgeRun)
{
    const CPoint2D square[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const CPoint2D pentagon[] = {{0, 0}, {-1, 2}, {1, 4}, {3, 2}, {2, 0}};
    struct Case {
        const char* name;
        const CPoint2D* points;
        int count;
        CPoint2D p;
        bool found;
        int first, last;
    };
    // Edge i runs from vertex i to the next one. The result gives the start vertex of the first
    // edge facing p and the end vertex of the last. From (-1, -1) the square shows edges 3 and 0,
    // so the answer is 3 to 1 across the wrap. The -7 values show that both outputs stay untouched
    // when no edge faces p.
    const Case cases[] = {
        {"wraps through vertex 0", square, 4, {-1, -1}, true, 3, 1},
        {"run in the middle", square, 4, {2, 2}, true, 1, 3},
        {"single edge", square, 4, {2, 0.5}, true, 2, 3},
        {"inside", square, 4, {0.5, 0.5}, false, -7, -7},
        {"pentagon, wrap of three edges", pentagon, 5, {1, -5}, true, 3, 1},
        {"empty polygon", square, 0, {-1, -1}, false, -7, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int first = -7, last = -7;
        EXPECT_EQ(FindFacingEdgeRun(c.points, c.count, c.p, first, last), c.found);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

TEST(Geometry, PolygonNormal)
{
    // Clockwise seen from +z.
    const CVector3 triangle[] = {{0, 0, 0}, {0, 2, 0}, {2, 0, 0}};
    CVector3 n;
    // The first edge crossed with the second is (0, 0, -4), so the normal is opposite to the
    // right-hand rule for the vertex order. It is also brought to unit length.
    PolygonNormal(n, triangle, 3);
    EXPECT_EQ(n, kUnitZ);

    const CVector3 square[] = {{0, 0, 5}, {0, 0, 6}, {0, 1, 6}, {0, 1, 5}};
    PolygonNormal(n, square, 4);
    ExpectNear(n, {1, 0, 0}, 1e-15);

    for (int count : {0, 1, 2}) {
        // Loaded with a value the function would not return, so a skipped write cannot pass for a
        // zero normal.
        n = {9, 9, 9};
        PolygonNormal(n, triangle, count);
        EXPECT_EQ(n, kZeroVector) << count;
    }
    PolygonNormal(n, nullptr, 0);
    EXPECT_EQ(n, kZeroVector);
    // Points on one line enclose no area, so there is no direction to normalise and the result
    // must be zero rather than NaN.
    const CVector3 collinear[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    PolygonNormal(n, collinear, 3);
    EXPECT_EQ(n, kZeroVector);
}

} // namespace

// Vertex arrays take their storage from the block pool (the heap above its largest block); as
// containers they behave as the standard says, from a few vertices to many, across copies,
// moves, growth and swaps, and from other threads.
TEST(Geometry, VertexArraysBehaveAsStandardVectors)
{
    for (size_t count : {size_t(0), size_t(1), size_t(3), size_t(10), size_t(11), size_t(1000)}) {
        SCOPED_TRACE(count);
        std::vector<CVector3> grown;
        for (size_t i = 0; i < count; ++i)
            grown.push_back(CVector3(double(i), -double(i), 0.5));
        std::vector<CVector3> copy = grown;
        std::vector<CVector3> moved = std::move(grown);
        ASSERT_EQ(copy, moved);
        // Inserting at the front shifts the existing vertices and may need a larger block; erasing
        // then shifts them back. The contents must survive both, and the request to shrink as
        // well.
        copy.insert(copy.begin(), CVector3(7, 8, 9));
        copy.erase(copy.begin());
        copy.shrink_to_fit();
        EXPECT_EQ(copy, moved);
        std::vector<CVector3> other(2, CVector3(1, 1, 1));
        other.swap(copy);
        EXPECT_EQ(other, moved);
        // After the swap this vector holds the two-element contents, so both vectors are checked
        // to have exchanged storage.
        ASSERT_EQ(copy.size(), 2u);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(moved[i], CVector3(double(i), -double(i), 0.5));
    }
    // Freed on another thread than the one that made them.
    auto made = std::make_unique<std::vector<CVector3>>(4, CVector3(1, 2, 3));
    // The join comes before the check, so the pointer is not read while the other thread is
    // resetting it.
    std::thread([&] { made.reset(); }).join();
    EXPECT_FALSE(made);
}
