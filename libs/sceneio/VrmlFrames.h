#pragma once

#include "model/Geometry.h"

// VRML's placements as our frames: rotations, Transform, Viewpoint.

// An SFRotation: an axis and an angle in radians about it, right-handed.
struct CVrmlRotation {
    double x = 0, y = 0, z = 1, angle = 0;
};

// The rotation as a frame with the origin at 0. The axis is normalised; a zero or non-finite
// axis gives the identity.
CFrame RotationFrame(const CVrmlRotation& rotation);

// A Transform's frame: T * C * R * SR * S * SR^-1 * C^-1 applied to the children's points, with
// T the translation, C the center, R the rotation, SR the scaleOrientation and S the scale.
struct CVrmlTransformFields {
    CVector3 translation{0, 0, 0};
    CVrmlRotation rotation;
    CVector3 scale{1, 1, 1};
    CVrmlRotation scaleOrientation;
    CVector3 center{0, 0, 0};
};
CFrame TransformFrame(const CVrmlTransformFields& fields);

// A Viewpoint's frame: at position, turned by orientation (VRML views look along -Z with +Y up,
// as our cameras do).
CFrame ViewpointFrame(const CVector3& position, const CVrmlRotation& orientation);

// VRML's default fieldOfView, pi / 4.
inline constexpr double kDefaultFieldOfView = 0.785398163397448309616;
// Our field of view (the height of the visible field at unit distance) from VRML's angle, which
// applies to the smaller side of the view: 2 tan(angle / 2). An angle outside (0, pi) gives the
// default's value and clears inRange.
double ViewpointFieldOfView(double angle, bool& inRange);
