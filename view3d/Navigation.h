// Walking and flying in the 3D view: the motion bits, the key table, the motion record that one
// navigation step applies, the probe points of the collision test, the camera alignments and
// the drag cursor choice. The view (WorldView.h) drives them; everything here is plain data and
// functions so that the tables can be tested on their own.
#pragma once

#include "model/Geometry.h"

#include <cstdint>
#include <functional>

// Motion bits (CWorldView::m_nMotion).
enum MotionBits : uint32_t {
    kMotionForward = 0x0001,
    kMotionBackward = 0x0002,
    kMotionLeft = 0x0004,
    kMotionRight = 0x0008,
    kMotionRise = 0x0010,
    kMotionSink = 0x0020,
    kMotionTurnLeft = 0x0040,
    kMotionTurnRight = 0x0080,
    kMotionLookDown = 0x0100,
    kMotionLookUp = 0x0200,
    kMotionRollNegative = 0x0400,
    kMotionRollPositive = 0x0800,
    kMotionWiden = 0x1000,
    kMotionNarrow = 0x2000,
    kMotionShift = 0x4000,
    kMotionCtrl = 0x8000,
    kMotionDrag = 0x10000,
    kMotionTimed = 0x20000,
    kMotionOrbit = 0x40000,
};
inline constexpr uint32_t kMotionKeysMask = 0x3FFF;
inline constexpr uint32_t kMotionKeysOrDragMask = 0x13FFF;
inline constexpr uint32_t kMotionActiveMask = 0x33FFF;

// The motion bit of a key (Qt key code and modifiers, as a key event carries them), 0 for a key
// the table does not hold. First match wins; "keypad" keys carry Qt::KeypadModifier.
uint32_t MotionBitOfKey(int key, uint32_t modifiers);
// The key as the table holds it: the shifted digits of a US layout as their digits, so that a
// key pressed with Shift and released without it is the same key.
int UnshiftedKey(int key);

// What one navigation step applies.
struct MotionRecord {
    enum Flags : uint32_t {
        kLocalZ = 0x1,
        kLocalX = 0x2,
        kLocalY = 0x4,
        kLocalMask = 0x7,
        kWorld = 0x8,
        kYaw = 0x10,
        kPitch = 0x20,
        kRoll = 0x40,
        kOrbitWorld = 0x80,
        kOrbitCamera = 0x100,
        kFov = 0x1000,
        kTimed = 0x2000,
    };

    uint32_t flags = 0;
    CVector3 localVelocity = kZeroVector;  // units per second along the camera's own axes
    CVector3 worldVelocity = kZeroVector;  // units per second along the world axes
    double pitchRate = 0.0;                // radians per second about the camera's X axis
    double yawRate = 0.0;                  // about its Y axis
    double rollRate = 0.0;                 // about its Z axis
    CVector3 orbitCenter = kZeroVector;
    CVector3 orbitAxis = kZeroVector;
    double orbitRate = 0.0;
    double fovRate = 0.0;                  // field-of-view change per second
    double remaining = 0.0;                // seconds left of a timed move
    uint32_t lastTick = 0;
    // A flight's end: the step that ends the timed move puts the camera exactly there, since
    // integrating the motion lands near the target but not on it.
    bool hasTarget = false;
    CFrame target = kIdentityFrame;

    void Clear() { *this = MotionRecord(); }
    // Fills the record from the held keys (the record cleared beforehand by the caller).
    void SetFromKeys(uint32_t motion);
    // Adds the mouse drag of (dx, dy) pixels; fields set here replace those of the keys.
    void SetFromMouse(uint32_t motion, int dx, int dy);
};

// The orbit pivot of a drag begun in object edit mode (program-wide, as one drag runs at once).
CVector3& OrbitPoint();

// Applies the record to the frame for dt seconds (steps 4 to 8 of a navigation step: move,
// world move, yaw, pitch, roll in that order about the axes left by the previous rotation,
// orbit, orthonormalisation).
CFrame ApplyMotion(const CFrame& camera, const MotionRecord& record, double dt);

// The five probe points of a camera frame: the eye, then 0.6 in front of it offset by half the
// visible height there along +X, -X, +Y and -Y.
void GetProbePoints(const CFrame& frame, double fov, CVector3 points[5]);

// Camera > Align Horizontal and Align Vertical on a camera frame.
void AlignFrameHorizontal(CFrame& frame);
void AlignFrameVertical(CFrame& frame);

// The drag cursor's index (0..19, -1 the arrow) for a drag offset and the motion bits.
int DragCursorIndex(uint32_t motion, int dx, int dy);

// The navigation clock in milliseconds (steady); tests replace it to move time by exact amounts.
// Null restores the real clock.
uint64_t NavigationNow();
void SetNavigationClock(std::function<uint64_t()> clock);

// The blocked test of one move: casts the segment from each probe point of the old frame to
// the same probe of the new one; true at the first segment that meets a face nearer than its
// length. normal receives the world normal of that face. The caster answers the nearest hit
// distance and normal of a ray (origin, direction), or false without a hit.
using RayCaster = std::function<bool(const CVector3& origin, const CVector3& direction, double& distance,
                                     CVector3& normal)>;
bool IsMoveBlocked(const CFrame& from, const CFrame& to, double fov, const RayCaster& cast, CVector3& normal);
// Collision: the frame the camera takes for the wanted move from `from` to `to`: the whole move,
// a halved one, one slid along the obstacle, or false (the camera stays, turn and all).
bool ResolveMove(const CFrame& from, const CFrame& to, double fov, const RayCaster& cast, CFrame& result);
