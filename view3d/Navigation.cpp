/*
 * Turns held keys and mouse drags into velocities and turn rates, integrates them into a camera
 * frame, and cuts the resulting move short at obstacles. SetFromKeys expects a cleared record, and
 * SetFromMouse must follow it because the drag overwrites fields the keys filled. ApplyMotion then
 * gives the wanted frame, and ResolveMove tests it through a caller-supplied ray caster. The
 * camera looks along its own -Z, so going forward is a negative local z velocity. State outside
 * the record is the orbit point and the replaceable clock, which a mutex guards.
 */
#include "view3d/Navigation.h"

#include <QtCore/Qt>

#include <chrono>
#include <cmath>
#include <mutex>

namespace {

constexpr double kKeySpeed = 8.0;        // units per second
constexpr double kKeyTurn = 1.0;         // radians per second
constexpr double kFovSpeed = 0.3;        // per second
constexpr double kMouseTurn = 0.015;     // radians per second per pixel
constexpr double kMouseSpeed = 0.2;      // units per second per pixel
// The float 0.6 widened to double lies slightly above 0.6, so this is not the same number as
// kShortestHalving.
constexpr double kProbeDistance = double(0.6f);
constexpr double kShortestHalving = 0.6;
constexpr double kShortestSlide = 0.01;

std::mutex g_clockLock;
std::function<uint64_t()> g_clock;

} // namespace

// Shifted 5 and 6 pass through unchanged: those digits carry a motion on the keypad but none on
// the main row.
int UnshiftedKey(int key)
{
    switch (key) {
    case Qt::Key_Exclam: return Qt::Key_1;
    case Qt::Key_At: return Qt::Key_2;
    case Qt::Key_NumberSign: return Qt::Key_3;
    case Qt::Key_Dollar: return Qt::Key_4;
    case Qt::Key_Ampersand: return Qt::Key_7;
    case Qt::Key_Asterisk: return Qt::Key_8;
    case Qt::Key_ParenLeft: return Qt::Key_9;
    default: return key;
    }
}

// The first table ignores the keypad flag, so 7, 8 and 9 act alike in both places. The digits 2
// and 4 differ: keypad 4 moves left, main-row 4 looks down.
uint32_t MotionBitOfKey(int key, uint32_t modifiers)
{
    const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
    key = UnshiftedKey(key);
    switch (key) {
    case Qt::Key_Up: return kMotionForward;
    case Qt::Key_8: return kMotionForward;
    case Qt::Key_Down: return kMotionBackward;
    case Qt::Key_Left: return kMotionLeft;
    case Qt::Key_Right: return kMotionRight;
    case Qt::Key_Home: return kMotionTurnLeft;
    case Qt::Key_7: return kMotionTurnLeft;
    case Qt::Key_PageUp: return kMotionTurnRight;
    case Qt::Key_9: return kMotionTurnRight;
    case Qt::Key_W: return kMotionWiden;
    case Qt::Key_T: return kMotionNarrow;
    case Qt::Key_Shift: return kMotionShift;
    case Qt::Key_Control: return kMotionCtrl;
    default: break;
    }
    // Ends with 0 for other keypad keys, so keypad 1 and 3 never reach the main-row table below.
    if (keypad) {
        switch (key) {
        case Qt::Key_2: return kMotionBackward;
        case Qt::Key_5: return kMotionBackward;
        case Qt::Key_4: return kMotionLeft;
        case Qt::Key_6: return kMotionRight;
        case Qt::Key_Plus: return kMotionRise;
        case Qt::Key_Minus: return kMotionSink;
        default: return 0;
        }
    }
    switch (key) {
    case Qt::Key_4: return kMotionLookDown;
    case Qt::Key_3: return kMotionLookUp;
    case Qt::Key_1: return kMotionRollNegative;
    case Qt::Key_2: return kMotionRollPositive;
    default: return 0;
    }
}

// When both keys of a pair are held, one wins instead of cancelling: forward, left, sink, turn
// left, look down, negative roll and narrow.
void MotionRecord::SetFromKeys(uint32_t motion)
{
    // Shift triples moves and turns, so forward becomes 24 units per second; the field-of-view
    // rate below stays unscaled.
    const double k = (motion & kMotionShift) ? 3.0 : 1.0;
    if (motion & (kMotionForward | kMotionBackward)) {
        flags |= kLocalZ;
        localVelocity.z = (motion & kMotionForward) ? -kKeySpeed * k : kKeySpeed * k;
    }
    if (motion & (kMotionLeft | kMotionRight)) {
        flags |= kLocalX;
        localVelocity.x = (motion & kMotionLeft) ? -kKeySpeed * k : kKeySpeed * k;
    }
    if (motion & (kMotionRise | kMotionSink)) {
        flags |= kLocalY;
        localVelocity.y = (motion & kMotionSink) ? -kKeySpeed * k : kKeySpeed * k;
    }
    if (motion & (kMotionTurnLeft | kMotionTurnRight)) {
        flags |= kYaw;
        yawRate = (motion & kMotionTurnLeft) ? kKeyTurn * k : -kKeyTurn * k;
    }
    if (motion & (kMotionLookDown | kMotionLookUp)) {
        flags |= kPitch;
        pitchRate = (motion & kMotionLookDown) ? -kKeyTurn * k : kKeyTurn * k;
    }
    if (motion & (kMotionRollNegative | kMotionRollPositive)) {
        flags |= kRoll;
        rollRate = (motion & kMotionRollNegative) ? -kKeyTurn * k : kKeyTurn * k;
    }
    if (motion & (kMotionWiden | kMotionNarrow)) {
        flags |= kFov;
        fovRate = (motion & kMotionNarrow) ? -kFovSpeed : kFovSpeed;
    }
}

void MotionRecord::SetFromMouse(uint32_t motion, int dx, int dy)
{
    // A drag without offset leaves the key values alone. Otherwise even a zero component replaces
    // them: (0, 10) without modifiers sets z velocity 2 and yaw rate 0, which stops a held turn
    // key.
    if (dx == 0 && dy == 0)
        return;
    const double a = kMouseTurn, v = kMouseSpeed;
    const bool shift = (motion & kMotionShift) != 0;
    const bool ctrl = (motion & kMotionCtrl) != 0;
    // The offset acts as a speed, not a distance: dx = 100 turns at -1.5 radians per second for as
    // long as it is reported. Shift is tested before Ctrl and wins when both are held.
    if (!(motion & kMotionOrbit)) {
        if (shift) {
            flags |= kLocalX | kLocalY;
            localVelocity.x = dx * v;
            localVelocity.y = -dy * v;
        } else if (ctrl) {
            flags |= kPitch;
            pitchRate = -dy * a;
        } else {
            flags |= kLocalZ | kYaw;
            localVelocity.z = dy * v;
            yawRate = -dx * a;
        }
        return;
    }
    if (shift) {
        flags |= kRoll | kOrbitCamera;
        rollRate = -dx * a;
        orbitCenter = OrbitPoint();
        orbitAxis = kUnitX;
        orbitRate = dy * a;
    } else if (ctrl) {
        flags |= kYaw | kPitch;
        pitchRate = -dy * a;
        yawRate = -dx * a;
    } else {
        flags |= kLocalZ | kOrbitCamera;
        orbitCenter = OrbitPoint();
        orbitAxis = kUnitY;
        orbitRate = dx * a;
        localVelocity.z = dy * v;
    }
}

// Returned by reference so that callers can set it; SetFromMouse copies the value, so a later
// change does not reach a record already filled.
CVector3& OrbitPoint()
{
    static CVector3 point = kZeroVector;
    return point;
}

CFrame ApplyMotion(const CFrame& camera, const MotionRecord& r, double dt)
{
    // The field-of-view rate and the remaining time are not handled here; they are left to the
    // caller.
    CFrame f = camera;
    if (r.flags & MotionRecord::kLocalMask)
        f.MoveLocal(r.localVelocity * dt);
    if (r.flags & MotionRecord::kWorld)
        f.O += r.worldVelocity * dt;
    if (r.flags & MotionRecord::kYaw)
        f.RotateLocalY(r.yawRate * dt);
    if (r.flags & MotionRecord::kPitch)
        f.RotateLocalX(r.pitchRate * dt);
    if (r.flags & MotionRecord::kRoll)
        f.RotateLocalZ(r.rollRate * dt);
    // A world orbit takes precedence over a camera orbit. The camera orbit's axis is converted
    // with the frame as already turned above, not with the starting camera.
    if (r.flags & MotionRecord::kOrbitWorld)
        OrbitFrame(f, r.orbitCenter, r.orbitAxis, r.orbitRate * dt);
    else if (r.flags & MotionRecord::kOrbitCamera)
        OrbitFrame(f, r.orbitCenter, TransformVector(r.orbitAxis, f), r.orbitRate * dt);
    // Repeated small rotations accumulate rounding, which would slowly skew or scale the axes.
    OrthonormalizeFrame(f);
    return f;
}

// The order matters, as IsMoveBlocked pairs old and new probes by index. With fov = 1 the four
// outer points lie 0.3 from the centre line.
void GetProbePoints(const CFrame& frame, double fov, CVector3 points[5])
{
    points[0] = frame.O;
    const CVector3 c = frame.O - frame.Z * kProbeDistance;
    const double h = fov * kProbeDistance * 0.5;
    points[1] = c + frame.X * h;
    points[2] = c - frame.X * h;
    points[3] = c + frame.Y * h;
    points[4] = c - frame.Y * h;
}

// Keeps Z, the viewing line, and rebuilds X as the horizontal direction across it, which removes
// roll. Z = (0, 0, 1) gives X = (1, 0, 0) and Y = (0, 1, 0).
void AlignFrameHorizontal(CFrame& f)
{
    const CVector3 w{f.Z.z, 0.0, -f.Z.x};
    // Within about 6 degrees of vertical the horizontal part of Z is too short to give a steady
    // direction, so X is taken across Z in the XY plane.
    if (LengthSquared(w) > 0.01)
        f.X = w / Length(w);
    else
        f.X = Normalize(CVector3{f.Z.y, -f.Z.x, 0.0});
    f.Y = Normalize(Cross(f.Z, f.X));
}

// Keeps X and makes Z horizontal, so the view becomes level. If X itself is nearly vertical, Z is
// taken across it in the YZ plane.
void AlignFrameVertical(CFrame& f)
{
    const CVector3 w{-f.X.z, 0.0, f.X.x};
    if (LengthSquared(w) > 0.01)
        f.Z = w / Length(w);
    else
        f.Z = Normalize(CVector3{0.0, -f.X.z, f.X.y});
    f.Y = Normalize(Cross(f.Z, f.X));
}

int DragCursorIndex(uint32_t motion, int dx, int dy)
{
    if (!(motion & kMotionDrag) || (dx == 0 && dy == 0))
        return -1;
    const bool shift = (motion & kMotionShift) != 0;
    const bool ctrl = (motion & kMotionCtrl) != 0;
    // The four-way choices split at the diagonals.
    const auto four = [&](int downLeft, int downRight, int upLeft, int upRight) {
        // The two tests give left, down, up and right, in the order of the parameters, with
        // positive dy as down: (-10, 0) picks downLeft and (0, 10) picks downRight.
        if (dy > dx)
            return -dy > dx ? downLeft : downRight;
        return -dy > dx ? upLeft : upRight;
    };
    if (motion & kMotionOrbit) {
        if (shift)
            return four(18, 17, 16, 19);
        if (ctrl)
            return four(2, 13, 12, 3);
        return four(14, 1, 0, 15);
    }
    if (shift)
        return four(2, 9, 8, 3);
    // Ctrl turns dy into pitch alone, so dx has no say in the cursor.
    if (ctrl)
        return dy < 0 ? 12 : 13;
    // Eight sectors, split at slopes of 1/2 and 2. For example (10, 0) gives 11, (10, -10) gives
    // 5, (0, -10) gives 0 and (-10, 10) gives 6.
    if (dx >= 2 * dy) {
        if (-dy > 2 * dx)
            return dy > 2 * dx ? 4 : 0;
        return -2 * dy > dx ? 5 : 11;
    }
    if (-dy > 2 * dx)
        return -2 * dy > dx ? 10 : 6;
    return dy > 2 * dx ? 1 : 7;
}

uint64_t NavigationNow()
{
    {
        // The replacement clock runs while the lock is held, so it must not call NavigationNow or
        // SetNavigationClock.
        std::lock_guard lock(g_clockLock);
        if (g_clock)
            return g_clock();
    }
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetNavigationClock(std::function<uint64_t()> clock)
{
    std::lock_guard lock(g_clockLock);
    g_clock = std::move(clock);
}

// Pure turns are tested too, since the outer probes sweep even when the eye stays put. The caster
// must report distances in world units although the direction it gets is not a unit vector. On
// false, normal is left unchanged.
bool IsMoveBlocked(const CFrame& from, const CFrame& to, double fov, const RayCaster& cast, CVector3& normal)
{
    CVector3 a[5], b[5];
    GetProbePoints(from, fov, a);
    GetProbePoints(to, fov, b);
    for (int i = 0; i < 5; ++i) {
        const CVector3 segment = b[i] - a[i];
        const double length = Length(segment);
        double distance = 0.0;
        CVector3 n;
        if (length > 0.0 && cast(a[i], segment, distance, n) && distance < length) {
            normal = n;
            return true;
        }
    }
    return false;
}

bool ResolveMove(const CFrame& from, const CFrame& to, double fov, const RayCaster& cast, CFrame& result)
{
    CVector3 normal = kZeroVector;
    if (!IsMoveBlocked(from, to, fov, cast, normal)) {
        result = to;
        return true;
    }
    // Shorter and slid attempts change the position alone and keep the full wanted turn.
    CFrame t = to;
    // The whole move has just failed, so this starts at half: a move of 4 tries 2 and then 1, and
    // stops before 0.5.
    CVector3 d = (to.O - from.O) * 0.5;
    // Shorter moves, halving while longer than 0.6; the slide uses the face of the last
    // blocked test.
    while (Length(d) > kShortestHalving) {
        t.O = from.O + d;
        if (!IsMoveBlocked(from, t, fov, cast, normal)) {
            result = t;
            return true;
        }
        d = d * 0.5;
    }
    // Along the obstacle, halving while longer than 0.01.
    const CVector3 n = normal;
    CVector3 s = to.O - from.O;
    // Removes the part of the move going into the face, which needs a unit normal: (3, 0, -4)
    // against (0, 0, 1) leaves (3, 0, 0). A head-on move or a pure turn leaves nothing to slide.
    s = s - n * Dot(s, n);
    while (Length(s) > kShortestSlide) {
        t.O = from.O + s;
        // Kept apart from normal so that a second obstacle does not alter the slide direction.
        CVector3 hit;
        if (!IsMoveBlocked(from, t, fov, cast, hit)) {
            result = t;
            return true;
        }
        s = s * 0.5;
    }
    return false;
}
