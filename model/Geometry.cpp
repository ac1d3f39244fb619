/*
 * Works out rotations, box unions, frame changes and polygon tests for the value types, keeping no
 * state between calls. Frame edits go through two basic steps: ComposeFrames carries a frame into
 * its parent, and RelativeFrame takes it back out by Cramer's rule. A turn about a point or a new
 * direction is built from these two. Functions with an out parameter finish the result in locals
 * before writing it, so the output may be one of the inputs.
 */
#include "model/Geometry.h"

#include <algorithm>

void CPoint2D::Rotate(CPoint2D& out, double s, double c) const
{
    const CPoint2D r{x * c - y * s, x * s + y * c};
    out = r;
}

void CPoint2DZ::Rotate(CPoint2DZ& out, double s, double c) const
{
    CPoint2D r;
    CPoint2D{x, y}.Rotate(r, s, c);
    out = {r.x, r.y, z};
}

CVector3F Cross(const CVector3F& a, const CVector3F& b)
{
    const CVector3 r = Cross(CVector3{a.x, a.y, a.z}, CVector3{b.x, b.y, b.z});
    return {r.x, r.y, r.z};
}

namespace {

// One axis of UnionBox: empty operands (minimum above maximum) are ignored.
void UnionAxis(double& outMin, double& outMax, double aMin, double aMax, double bMin, double bMax)
{
    const bool aEmpty = aMin > aMax;
    const bool bEmpty = bMin > bMax;
    // Two empty operands may hold different reversed bounds; the result is reset to (1, −1) so
    // that it still reads as empty.
    if (aEmpty && bEmpty) {
        outMin = 1.0;
        outMax = -1.0;
    } else if (aEmpty) {
        outMin = bMin;
        outMax = bMax;
    } else if (bEmpty) {
        outMin = aMin;
        outMax = aMax;
    } else {
        outMin = std::min(aMin, bMin);
        outMax = std::max(aMax, bMax);
    }
}

void WidenAxis(double& min, double& max, double v)
{
    // Without this case the reversed bounds would leak into the box: widening (1, −1) by 5 must
    // give (5, 5), not (1, 5).
    if (min > max) {
        min = max = v;
    } else {
        min = std::min(min, v);
        max = std::max(max, v);
    }
}

} // namespace

bool UnionBox(CBox3& out, const CBox3& a, const CBox3& b)
{
    CBox3 r;
    UnionAxis(r.minX, r.maxX, a.minX, a.maxX, b.minX, b.maxX);
    UnionAxis(r.minY, r.maxY, a.minY, a.maxY, b.minY, b.maxY);
    UnionAxis(r.minZ, r.maxZ, a.minZ, a.maxZ, b.minZ, b.maxZ);
    out = r;
    // A flat box, such as a horizontal face with minY equal to maxY, also returns true although
    // its bounds in out are valid.
    return r.maxY - r.minY <= 0.0 || r.maxX - r.minX <= 0.0 || r.maxZ - r.minZ <= 0.0;
}

void WidenBox(CBox3& box, const CVector3& p)
{
    WidenAxis(box.minX, box.maxX, p.x);
    WidenAxis(box.minY, box.maxY, p.y);
    WidenAxis(box.minZ, box.maxZ, p.z);
}

CVector3 InverseTransformVector(const CVector3& v, const CFrame& f)
{
    // Y × Z is perpendicular to Y and Z, so the dot product with it leaves only v's X share,
    // scaled by the determinant. With X = (2, 0, 0), Y and Z unit axes and v = (6, 0, 0), that is
    // 6 / 2 = 3.
    const CVector3 yz = Cross(f.Y, f.Z);
    const double det = Dot(f.X, yz);
    return {Dot(v, yz) / det, Dot(v, Cross(f.Z, f.X)) / det, Dot(v, Cross(f.X, f.Y)) / det};
}

CVector3 InverseTransformPoint(const CVector3& p, const CFrame& f)
{
    return InverseTransformVector(p - f.O, f);
}

CFrame RelativeFrame(const CFrame& f, const CFrame& ref)
{
    // InverseTransformVector for the four vectors, with the reference's cross products and
    // determinant worked out once: the same operations on the same values, so the same result.
    const CVector3 yz = Cross(ref.Y, ref.Z);
    const CVector3 zx = Cross(ref.Z, ref.X);
    const CVector3 xy = Cross(ref.X, ref.Y);
    const double det = Dot(ref.X, yz);
    // The twelve products first, then their quotients in one loop, which the compiler does two
    // at a time: each quotient is still the correctly rounded one.
    const CVector3 o = f.O - ref.O;
    // Only the origin has the reference origin subtracted; the axes are directions. The order here
    // fixes which quotients form which vector below.
    const CVector3* vectors[4] = {&o, &f.X, &f.Y, &f.Z};
    double products[12];
    for (int i = 0; i < 4; ++i) {
        products[3 * i] = Dot(*vectors[i], yz);
        products[3 * i + 1] = Dot(*vectors[i], zx);
        products[3 * i + 2] = Dot(*vectors[i], xy);
    }
    double quotients[12];
    for (int i = 0; i < 12; ++i)
        quotients[i] = products[i] / det;
    return {{quotients[0], quotients[1], quotients[2]},
            {quotients[3], quotients[4], quotients[5]},
            {quotients[6], quotients[7], quotients[8]},
            {quotients[9], quotients[10], quotients[11]}};
}

CFrame ToFrame(const CFrameF& f)
{
    const auto wide = [](const CVector3F& v) { return CVector3{v.x, v.y, v.z}; };
    return {wide(f.O), wide(f.X), wide(f.Y), wide(f.Z)};
}

CFrameF ToFrameF(const CFrame& f)
{
    const auto narrow = [](const CVector3& v) { return CVector3F{v.x, v.y, v.z}; };
    return {narrow(f.O), narrow(f.X), narrow(f.Y), narrow(f.Z)};
}

void RelativeFrameF(CFrameF& out, const CFrameF& f, const CFrameF& ref)
{
    out = ToFrameF(RelativeFrame(ToFrame(f), ToFrame(ref)));
}

// The axis must be unit length. Each column is the image of one unit axis: a quarter turn about Y
// sends X to (0, 0, −1) and Z to (1, 0, 0).
CFrame RotateAboutAxis(const CVector3& axis, double angle)
{
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    const double t = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    return {kZeroVector,
            {x * x * t + c, x * y * t + z * s, x * z * t - y * s},
            {x * y * t - z * s, y * y * t + c, y * z * t + x * s},
            {x * z * t + y * s, y * z * t - x * s, z * z * t + c}};
}

void OrbitFrame(CFrame& f, const CVector3& pivot, const CVector3& axis, double angle)
{
    // The rotation frame turns about the parent's origin, so the pivot is moved there first and
    // back afterwards.
    f.O -= pivot;
    f = ComposeFrames(f, RotateAboutAxis(axis, angle));
    f.O += pivot;
}

// Suited to small drift only: a length of 1.01 becomes about 0.99985, but a squared length of 3
// gives a zero axis and a larger one flips it.
void OrthonormalizeFrame(CFrame& f)
{
    // (3 − |v|²) / 2 is one Newton step of 1/|v| from 1: exact when |v| is already 1.
    f.X *= (3.0 - LengthSquared(f.X)) / 2.0;
    // The cross product drops whatever part of Y leans along X, so Z is square to X before Y is
    // rebuilt from both.
    f.Z = Cross(f.X, f.Y);
    f.Z *= (3.0 - LengthSquared(f.Z)) / 2.0;
    f.Y = Cross(f.Z, f.X);
}

void AdjustCameraFrame(CFrame& f, const CVector3& p, const CVector3& q)
{
    const CVector3 a = TransformVector(p, f);
    const CVector3 d = q - f.O;
    const CVector3 n = Cross(a, d);
    // A zero cross product means the two directions are parallel or opposite, or one has no
    // length. No turning axis is defined then, and f is only translated.
    if (n.x != 0.0 || n.y != 0.0 || n.z != 0.0) {
        // A and B share the axis n through O; the step from A to B turns a's direction into d's.
        const CVector3 nz = Normalize(n);
        const CVector3 ax = Normalize(a);
        const CVector3 bx = Normalize(d);
        const CFrame from{f.O, ax, Cross(nz, ax), nz};
        const CFrame to{f.O, bx, Cross(nz, bx), nz};
        f = ComposeFrames(RelativeFrame(f, from), to);
        OrthonormalizeFrame(f);
    }
    // The turn keeps p's distance from O, so the remainder is made up here: with O at zero, p at
    // distance 2 and q = (0, 0, 5), f moves by (0, 0, 3).
    f.O += q - TransformPoint(p, f);
}

namespace {

CFrame LocalRotation(const CVector3& x, const CVector3& y, const CVector3& z)
{
    return {kZeroVector, x, y, z};
}

} // namespace

void CFrame::TurnAboutX(double angle)
{
    const double s = std::sin(angle), c = std::cos(angle);
    O = RotateX(O, s, c);
    X = RotateX(X, s, c);
    Y = RotateX(Y, s, c);
    Z = RotateX(Z, s, c);
}

void CFrame::TurnAboutY(double angle)
{
    O = RotateY(O, std::sin(angle), std::cos(angle));
    TurnAxesAboutY(angle);
}

void CFrame::TurnAxesAboutY(double angle)
{
    const double s = std::sin(angle), c = std::cos(angle);
    X = RotateY(X, s, c);
    Y = RotateY(Y, s, c);
    Z = RotateY(Z, s, c);
}

// The rotations keep their own axis exactly as the unit vector, which RotateAboutAxis would
// only approximate through (1 − c) + c.
void CFrame::RotateLocalX(double angle)
{
    // The rotation is the inner frame and has a zero origin, so O stays and the old axes are
    // mixed: at a quarter turn the new Y is the old Z.
    const double s = std::sin(angle), c = std::cos(angle);
    *this = ComposeFrames(LocalRotation(kUnitX, {0.0, c, s}, {0.0, -s, c}), *this);
}

void CFrame::RotateLocalY(double angle)
{
    const double s = std::sin(angle), c = std::cos(angle);
    *this = ComposeFrames(LocalRotation({c, 0.0, -s}, kUnitY, {s, 0.0, c}), *this);
}

void CFrame::RotateLocalZ(double angle)
{
    const double s = std::sin(angle), c = std::cos(angle);
    *this = ComposeFrames(LocalRotation({c, s, 0.0}, {-s, c, 0.0}, kUnitZ), *this);
}

void PolygonNormal(CVector3& out, const CVector3* vertices, int count)
{
    CVector3 n = kZeroVector;
    if (count >= 3) {
        const CVector3& p0 = vertices[0];
        const CVector3* prev = &vertices[1];
        for (int i = 2; i < count; ++i) {
            // Fans triangles out from vertex 0 and sums their doubled area vectors; in a concave
            // outline the reversed triangles subtract, so the sum keeps the right direction.
            n += Cross(vertices[i] - p0, *prev - p0);
            prev = &vertices[i];
        }
    }
    out = Normalize(n);
}

bool FindFacingEdgeRun(const CPoint2D* points, int count, const CPoint2D& p, int& first, int& last)
{
    constexpr int kUnset = -1;
    int runFirst = kUnset;
    int runLast = kUnset;
    int previousEnd = kUnset;  // end vertex of the previous facing edge
    for (int i = 0; i < count; ++i) {
        const int next = i + 1 < count ? i + 1 : 0;
        const CPoint2D& a = points[i];
        const CPoint2D& b = points[next];
        const double c = (b.y - p.y) * (a.x - p.x) - (a.y - p.y) * (b.x - p.x);
        // An edge in line with P gives zero and does not count as facing.
        if (!(c > 0.0))
            continue;
        if (runFirst == 0 && previousEnd != i) {
            // A second run after a gap: it wraps past the end and joins the run at vertex 0.
            runFirst = i;
        } else {
            if (runFirst == kUnset)
                runFirst = i;
            // The end moves on only when this edge starts where the run ends. In a square where
            // edges 0 and 3 face P, last stays 1 and first becomes 3; if every edge faces P, both
            // are 0.
            if (runLast == kUnset || runLast == i)
                runLast = next;
        }
        previousEnd = next;
    }
    // On false, first and last keep the caller's values.
    if (runFirst == kUnset)
        return false;
    first = runFirst;
    last = runLast;
    return true;
}
