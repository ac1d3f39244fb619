// Walking and flying: the key table, keys and mouse drags to motion, one step's rotation order,
// the probe points, collision against small walls, the camera alignments and the drag cursors.

#include "view3d/Navigation.h"

#include <QtCore/Qt>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The modifier decides between two meanings of the same digit. Key_4 with the keypad modifier
// moves left, while the plain Key_4 looks down. Key_2 likewise moves backward on the keypad and
// rolls without it. Keys that match no entry must give 0, as the plain plus key does although its
// keypad twin rises.
TEST(NavigationKeys, TheTableMapsKeysToMotionBitsFirstMatchWinning)
{
    const uint32_t kp = Qt::KeypadModifier;
    const struct {
        int key;
        uint32_t modifiers;
        uint32_t bit;
    } cases[] = {
        {Qt::Key_Up, 0, kMotionForward},       {Qt::Key_8, 0, kMotionForward},     {Qt::Key_8, kp, kMotionForward},
        {Qt::Key_Down, 0, kMotionBackward},    {Qt::Key_2, kp, kMotionBackward},   {Qt::Key_5, kp, kMotionBackward},
        {Qt::Key_Left, 0, kMotionLeft},        {Qt::Key_4, kp, kMotionLeft},       {Qt::Key_Right, 0, kMotionRight},
        {Qt::Key_6, kp, kMotionRight},         {Qt::Key_Plus, kp, kMotionRise},    {Qt::Key_Minus, kp, kMotionSink},
        {Qt::Key_Plus, 0, 0},                  {Qt::Key_Home, 0, kMotionTurnLeft}, {Qt::Key_7, 0, kMotionTurnLeft},
        {Qt::Key_PageUp, 0, kMotionTurnRight}, {Qt::Key_9, kp, kMotionTurnRight},  {Qt::Key_4, 0, kMotionLookDown},
        {Qt::Key_3, 0, kMotionLookUp},         {Qt::Key_1, 0, kMotionRollNegative}, {Qt::Key_2, 0, kMotionRollPositive},
        {Qt::Key_Exclam, 0, kMotionRollNegative}, {Qt::Key_W, 0, kMotionWiden},   {Qt::Key_T, 0, kMotionNarrow},
        {Qt::Key_Shift, 0, kMotionShift},      {Qt::Key_Control, 0, kMotionCtrl},  {Qt::Key_Clear, kp, 0},
        {Qt::Key_A, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MotionBitOfKey(c.key, c.modifiers), c.bit) << std::hex << c.key << " " << c.modifiers;
}

// One set of held keys with the whole record it must produce. The velocity is along the camera's
// own axes, so forward is negative z.
struct KeyCase {
    uint32_t motion;
    uint32_t flags;
    CVector3 local;
    double yaw, pitch, roll, fov;
};

// Opposite keys do not cancel: forward with backward still gives z = -8, and left with right gives
// x = -8. Shift triples a rate, from 8 to 24 for walking and from 1 to 3 for turning, but sets no
// flag when held alone. Ctrl leaves the walking speed at 8.
TEST(NavigationKeys, HeldKeysGiveTheVelocitiesAndRates)
{
    const KeyCase cases[] = {
        {kMotionForward, MotionRecord::kLocalZ, {0, 0, -8}, 0, 0, 0, 0},
        {kMotionForward | kMotionBackward, MotionRecord::kLocalZ, {0, 0, -8}, 0, 0, 0, 0},
        {kMotionForward | kMotionShift, MotionRecord::kLocalZ, {0, 0, -24}, 0, 0, 0, 0},
        {kMotionBackward | kMotionCtrl, MotionRecord::kLocalZ, {0, 0, 8}, 0, 0, 0, 0},
        {kMotionLeft | kMotionRight, MotionRecord::kLocalX, {-8, 0, 0}, 0, 0, 0, 0},
        {kMotionSink, MotionRecord::kLocalY, {0, -8, 0}, 0, 0, 0, 0},
        {kMotionTurnLeft, MotionRecord::kYaw, {}, 1, 0, 0, 0},
        {kMotionTurnRight | kMotionShift, MotionRecord::kYaw, {}, -3, 0, 0, 0},
        {kMotionLookDown, MotionRecord::kPitch, {}, 0, -1, 0, 0},
        {kMotionLookUp, MotionRecord::kPitch, {}, 0, 1, 0, 0},
        {kMotionRollNegative, MotionRecord::kRoll, {}, 0, 0, -1, 0},
        {kMotionRollPositive, MotionRecord::kRoll, {}, 0, 0, 1, 0},
        {kMotionWiden | kMotionNarrow | kMotionShift, MotionRecord::kFov, {}, 0, 0, 0, -0.3},
        {kMotionShift, 0, {}, 0, 0, 0, 0},
    };
    for (const KeyCase& c : cases) {
        // A fresh record for each case, so the comparisons below also prove that fields the keys
        // do not concern keep their initial zero.
        MotionRecord r;
        r.SetFromKeys(c.motion);
        SCOPED_TRACE(c.motion);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_TRUE(r.localVelocity == c.local);
        EXPECT_EQ(r.yawRate, c.yaw);
        EXPECT_EQ(r.pitchRate, c.pitch);
        EXPECT_EQ(r.rollRate, c.roll);
        EXPECT_EQ(r.fovRate, c.fov);
    }
}

// Pixels turn into rates by two factors: 0.2 per pixel for movement and 0.015 for rotation. A
// plain drag of dx = 40 yaws by -40 x 0.015 = -0.6, and dy = -10 walks by -10 x 0.2 = -2, which is
// forward. The modifiers only choose which motions the two directions feed.
TEST(NavigationMouse, DragsWalkSlideLookAndOrbit)
{
    // OrbitPoint returns a reference to shared state. It has to be set before SetFromMouse runs,
    // because the orbit cases expect to find this point in the record as their centre.
    OrbitPoint() = {1, 2, 3};
    struct {
        uint32_t motion;
        int dx, dy;
        uint32_t flags;
        CVector3 local;
        double yaw, pitch, roll, orbit;
        CVector3 axis;
    } cases[] = {
        {0, 40, 0, MotionRecord::kLocalZ | MotionRecord::kYaw, {0, 0, 0}, -0.6, 0, 0, 0, {}},
        {0, 0, -10, MotionRecord::kLocalZ | MotionRecord::kYaw, {0, 0, -2}, -0.0, 0, 0, 0, {}},
        {kMotionShift | kMotionCtrl, 10, 20, MotionRecord::kLocalX | MotionRecord::kLocalY, {2, -4, 0}, 0, 0, 0, 0, {}},
        {kMotionCtrl, 10, 20, MotionRecord::kPitch, {}, 0, -0.3, 0, 0, {}},
        {kMotionOrbit, 10, 20, MotionRecord::kLocalZ | MotionRecord::kOrbitCamera, {0, 0, 4}, 0, 0, 0, 0.15, kUnitY},
        {kMotionOrbit | kMotionShift, 10, 20, MotionRecord::kRoll | MotionRecord::kOrbitCamera, {}, 0, 0, -0.15, 0.3, kUnitX},
        {kMotionOrbit | kMotionCtrl, 10, 20, MotionRecord::kYaw | MotionRecord::kPitch, {}, -0.15, -0.3, 0, 0, {}},
        {0, 0, 0, 0, {}, 0, 0, 0, 0, {}},
    };
    // The first two cases expect both walking and yaw flags although one of the deltas is zero.
    // Only a drag without any movement, the last case, leaves the flags empty.
    for (const auto& c : cases) {
        MotionRecord r;
        r.SetFromMouse(c.motion | kMotionDrag, c.dx, c.dy);
        SCOPED_TRACE(testing::Message() << c.motion << " " << c.dx << " " << c.dy);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_NEAR(r.localVelocity.x, c.local.x, 1e-12);
        EXPECT_NEAR(r.localVelocity.y, c.local.y, 1e-12);
        EXPECT_NEAR(r.localVelocity.z, c.local.z, 1e-12);
        EXPECT_NEAR(r.yawRate, c.yaw, 1e-12);
        EXPECT_NEAR(r.pitchRate, c.pitch, 1e-12);
        EXPECT_NEAR(r.rollRate, c.roll, 1e-12);
        EXPECT_NEAR(r.orbitRate, c.orbit, 1e-12);
        // Axis and centre have a meaning only for an orbiting record, so the other cases leave
        // them unchecked.
        if (r.flags & MotionRecord::kOrbitCamera) {
            EXPECT_TRUE(r.orbitAxis == c.axis);
            EXPECT_TRUE(r.orbitCenter == (CVector3{1, 2, 3}));
        }
    }
}

// Each rotation is about an axis that the earlier ones have already turned, so another order would
// end in a different frame.
TEST(NavigationStep, YawThenPitchThenRollAboutTheAxesTheyLeave)
{
    MotionRecord r;
    r.flags = MotionRecord::kYaw | MotionRecord::kPitch | MotionRecord::kRoll;
    r.yawRate = 1.0;
    r.pitchRate = 0.5;
    r.rollRate = 0.25;
    // The expected frame is built by hand with rate x time for a step of 0.1: yaw 1.0 gives 0.1,
    // pitch 0.5 gives 0.05 and roll 0.25 gives 0.025.
    CFrame expected = kIdentityFrame;
    expected.RotateLocalY(0.1);
    expected.RotateLocalX(0.05);
    expected.RotateLocalZ(0.025);
    const CFrame f = ApplyMotion(kIdentityFrame, r, 0.1);
    for (const auto& [a, b] : {std::pair{f.X, expected.X}, {f.Y, expected.Y}, {f.Z, expected.Z}})
        EXPECT_TRUE(a.IsNear(b)) << a.x << " " << a.y << " " << a.z;
    // A positive yaw turns the view to the left (towards -x), a positive pitch raises it.
    CFrame yawed = ApplyMotion(kIdentityFrame, MotionRecord{.flags = MotionRecord::kYaw, .yawRate = 1.0}, 0.1);
    // The camera looks along -Z, so the sign is checked on the negated axis. After a yaw of 0.1
    // its x is -sin(0.1), about -0.1.
    EXPECT_LT((-yawed.Z).x, 0.0);
    CFrame pitched = ApplyMotion(kIdentityFrame, MotionRecord{.flags = MotionRecord::kPitch, .pitchRate = 1.0}, 0.1);
    EXPECT_GT((-pitched.Z).y, 0.0);
}

// The first probe is the camera itself. The other four lie 0.6 in front of it, moved right, left,
// up and down by 0.3 when the second argument is 1.0.
TEST(NavigationStep, ProbePointsLieAHalfVisibleHeightAroundTheSpotInFront)
{
    CVector3 p[5];
    GetProbePoints(kIdentityFrame, 1.0, p);
    // The float 0.6f widened to double differs slightly from the double 0.6, so the expected
    // points start from the same float constant.
    const double d = double(0.6f);
    EXPECT_TRUE(p[0] == kZeroVector);
    EXPECT_TRUE(p[1] == (CVector3{0.5 * d, 0, -d}));
    EXPECT_TRUE(p[2] == (CVector3{-0.5 * d, 0, -d}));
    EXPECT_TRUE(p[3] == (CVector3{0, 0.5 * d, -d}));
    EXPECT_TRUE(p[4] == (CVector3{0, -0.5 * d, -d}));
}

// Walls as planes z = value facing +z (or x = value facing +x) over a range: the caster of the
// collision test.
struct CWall {
    int axis;  // 0 x, 2 z
    double value;
    // Height is not limited: a wall blocks at every y.
    double lo, hi;  // along the other horizontal axis
};

// The returned caster holds its own copy of the walls, so it stays usable after the argument is
// gone. When nothing is hit it returns false and leaves distance and normal as they were.
RayCaster Walls(std::vector<CWall> walls)
{
    return [walls](const CVector3& o, const CVector3& d, double& distance, CVector3& normal) {
        // With a unit direction, t is a true distance whatever the length of d. A ray from z = 0
        // along (0, 0, -3) meets the wall at z = -2 with t = -2 / -1 = 2.
        const CVector3 u = Normalize(d);
        bool hit = false;
        for (const CWall& w : walls) {
            const double du = w.axis == 0 ? u.x : u.z, ou = w.axis == 0 ? o.x : o.z;
            // Walls stop only rays that run against their normal, so one can be passed from
            // behind. This also keeps a ray parallel to the wall, with du = 0, out of the division
            // below.
            if (!(du < 0))
                continue;
            const double t = (w.value - ou) / du;
            const CVector3 p = o + u * t;
            const double along = w.axis == 0 ? p.z : p.x;
            // Walls behind the origin give t <= 0 and are dropped. The test of hit comes first
            // because distance holds no valid value until a wall has been found; after that only a
            // nearer wall replaces it.
            if (t > 0 && along >= w.lo && along <= w.hi && (!hit || t < distance)) {
                hit = true;
                distance = t;
                normal = w.axis == 0 ? kUnitX : kUnitZ;
            }
        }
        return hit;
    };
}

// A level camera at height 0. The yaw is in radians, and positive values turn it left.
CFrame At(double x, double z, double yaw = 0)
{
    CFrame f = kIdentityFrame;
    f.O = {x, 0, z};
    f.RotateLocalY(yaw);
    return f;
}

TEST(NavigationCollision, BlockedHalvedSlidAndKept)
{
    // One wall across the path at z = -2, facing the camera and 20 wide, so its ends play no part
    // in the moves below.
    const RayCaster wall = Walls({{2, -2, -10, 10}});
    CFrame result;
    // Free: the whole move.
    ASSERT_TRUE(ResolveMove(At(0, 0), At(0, -0.5), 0.75, wall, result));
    EXPECT_TRUE(result == At(0, -0.5));
    // Straight at the wall from 1.5 away, 2.4 long: halved to 1.2, blocked again (probes reach
    // 0.6 further), then 0.6 is too short: nothing slides straight on, so the camera stays.
    EXPECT_FALSE(ResolveMove(At(0, -1.3), At(0, -3.7), 0.75, wall, result));
    // A long move far from the wall halves once: 4 of 8 reaches z = -4 + ... with the probes in
    // front of the wall.
    ASSERT_TRUE(ResolveMove(At(0, 8), At(0, -4), 0.75, wall, result));
    // Half of the 12 units from z = 8 to z = -4 ends at z = 2. The front probes are then at z =
    // 1.4, well before the wall.
    EXPECT_NEAR(result.O.z, 2.0, 1e-12);
    // At 45 degrees the move slides along the wall: x keeps going, z stays.
    const CFrame from = At(0, -1.3, M_PI / 4);
    // The target keeps the orientation of the start, so only the position can cause the collision.
    // At z = -1.8 the upper and lower front probes would be at -1.8 - 0.6 x cos 45°, about -2.22,
    // which is behind the wall.
    CFrame to = from;
    to.O += CVector3{-0.5, 0, -0.5};
    ASSERT_TRUE(ResolveMove(from, to, 0.75, wall, result));
    // The part of the move that points into the wall is removed and the part along it is kept
    // whole, so x still covers its full 0.5.
    EXPECT_NEAR(result.O.x, -0.5, 1e-12);
    EXPECT_NEAR(result.O.z, -1.3, 1e-12);
    EXPECT_TRUE(result.Z == to.Z);
    // Turning on the spot close to a wall is blocked by the swinging front probes.
    const RayCaster side = Walls({{0, -0.3, -10, 10}});
    // The position does not change here, yet the turn swings the upper and lower front probes to x
    // = -0.6 x sin(1.2), about -0.56, which is past the wall at -0.3.
    EXPECT_FALSE(ResolveMove(At(0, 0), At(0, 0, 1.2), 0.75, side, result));
    // A doorway lets the probes through.
    const RayCaster door = Walls({{2, -2, -10, -0.5}, {2, -2, 0.5, 10}});
    // The two pieces leave a gap from x = -0.5 to 0.5. The side probes fit into it, so the camera
    // may pass z = -2 without being shortened.
    ASSERT_TRUE(ResolveMove(At(0, -1.3), At(0, -2.5), 0.75, door, result));
    EXPECT_TRUE(result == At(0, -2.5));
}

// The frame starts with yaw, pitch and roll all set, so that each alignment has something to
// remove.
TEST(NavigationAlign, HorizontalLevelsTheRollAndVerticalTheViewWithTheStraightDownFallback)
{
    CFrame f = At(1, 2, 0.5);
    f.RotateLocalX(0.3);
    f.RotateLocalZ(0.4);
    // Copied first, because the alignment changes the frame in place and must leave the viewing
    // direction alone.
    const CVector3 z = f.Z;
    AlignFrameHorizontal(f);
    // A side axis without a y part means that the horizon is level.
    EXPECT_NEAR(f.X.y, 0.0, 1e-15);
    EXPECT_TRUE(f.Z == z);
    AlignFrameVertical(f);
    // Levelling the view after the roll leaves both X and Z horizontal, so Y can only point
    // straight up.
    EXPECT_NEAR(f.Z.y, 0.0, 1e-15);
    EXPECT_NEAR(f.Y.y, 1.0, 1e-12);
    // Looking straight down: Z = (0, 1, 0) uses the fallback axis.
    CFrame down{kZeroVector, kUnitX, {0, 0, -1}, kUnitY};
    // With Z parallel to the world's up direction, the two give no horizontal side axis. The
    // fallback must return a usable frame, here the one that went in.
    AlignFrameHorizontal(down);
    EXPECT_TRUE(down.X == kUnitX);
    EXPECT_TRUE(down.Y == (CVector3{0, 0, -1}));
}

// A plain drag has a separate cursor for each of its eight directions. Orbiting shares indices 0
// and 1 with it for vertical drags, where both modes move along the view. The result is -1 when
// there is no movement or the drag bit is missing, even if dx is 20.
TEST(NavigationCursor, EightDirectionsModesAndTheArrow)
{
    const struct {
        uint32_t motion;
        int dx, dy, index;
    } cases[] = {
        {kMotionDrag, 20, 0, 11},  {kMotionDrag, 20, 20, 7},  {kMotionDrag, 0, 20, 1},   {kMotionDrag, -20, 20, 6},
        {kMotionDrag, -20, 0, 10}, {kMotionDrag, -20, -20, 4}, {kMotionDrag, 0, -20, 0}, {kMotionDrag, 20, -20, 5},
        {kMotionDrag | kMotionCtrl, 0, -20, 12}, {kMotionDrag | kMotionCtrl, 0, 20, 13},
        {kMotionDrag | kMotionShift, 20, 0, 3},  {kMotionDrag | kMotionShift, -20, 0, 2},
        {kMotionDrag | kMotionShift, 0, 20, 9},  {kMotionDrag | kMotionShift, 0, -20, 8},
        {kMotionDrag | kMotionOrbit, 20, 0, 15}, {kMotionDrag | kMotionOrbit, 0, 20, 1},
        {kMotionDrag | kMotionOrbit, -20, 0, 14}, {kMotionDrag | kMotionOrbit, 0, -20, 0},
        {kMotionDrag | kMotionOrbit | kMotionShift, 20, 0, 19}, {kMotionDrag | kMotionOrbit | kMotionShift, -20, 0, 18},
        {kMotionDrag | kMotionOrbit | kMotionCtrl, 20, 0, 3}, {kMotionDrag | kMotionOrbit | kMotionCtrl, 0, -20, 12},
        {kMotionDrag, 0, 0, -1},   {0, 20, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DragCursorIndex(c.motion, c.dx, c.dy), c.index) << c.motion << " " << c.dx << " " << c.dy;
}

} // namespace
