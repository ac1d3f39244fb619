/*
 * Builds frames from VRML rotations, Transform fields and viewpoints, and converts the viewing
 * angle. RotationFrame supplies the turning part with its origin at 0; the other two build on it
 * and set the origin last.
 */
#include "libs/sceneio/VrmlFrames.h"

#include <cmath>

namespace {

// 3 x 3 matrices as frames with the origin at 0: the axes are the columns.
CFrame Multiply(const CFrame& a, const CFrame& b)
{
    // The product's columns are b's axes carried through a, so b acts first on a vector.
    return {kZeroVector, TransformVector(b.X, a), TransformVector(b.Y, a), TransformVector(b.Z, a)};
}

CFrame Transposed(const CFrame& m)
{
    return {kZeroVector, {m.X.x, m.Y.x, m.Z.x}, {m.X.y, m.Y.y, m.Z.y}, {m.X.z, m.Y.z, m.Z.z}};
}

} // namespace

CFrame RotationFrame(const CVrmlRotation& r)
{
    const double len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    if (!(len > 0) || !std::isfinite(len) || !std::isfinite(r.angle))
        return kIdentityFrame;
    const double x = r.x / len, y = r.y / len, z = r.z / len;
    const double c = std::cos(r.angle), s = std::sin(r.angle), t = 1 - c;
    // The rows here are the frame's axes: a quarter turn about Z gives X = (0, 1, 0).
    return {kZeroVector,
            {t * x * x + c, t * x * y + s * z, t * x * z - s * y},
            {t * x * y - s * z, t * y * y + c, t * y * z + s * x},
            {t * x * z + s * y, t * y * z - s * x, t * z * z + c}};
}

CFrame TransformFrame(const CVrmlTransformFields& f)
{
    const CFrame r = RotationFrame(f.rotation);
    const CFrame sr = RotationFrame(f.scaleOrientation);
    const CFrame s{kZeroVector, {f.scale.x, 0, 0}, {0, f.scale.y, 0}, {0, 0, f.scale.z}};
    // A rotation's transpose is its inverse, which undoes the scale orientation after scaling.
    CFrame m = Multiply(Multiply(Multiply(r, sr), s), Transposed(sr));
    // The translation part: T + C - M * C.
    m.O = f.translation + f.center - TransformVector(f.center, m);
    return m;
}

CFrame ViewpointFrame(const CVector3& position, const CVrmlRotation& orientation)
{
    CFrame frame = RotationFrame(orientation);
    frame.O = position;
    return frame;
}

double ViewpointFieldOfView(double angle, bool& inRange)
{
    constexpr double kPi = 3.14159265358979323846;
    // NaN fails both comparisons and so takes the default.
    inRange = angle > 0 && angle < kPi;
    return 2 * std::tan((inRange ? angle : kDefaultFieldOfView) / 2);
}
