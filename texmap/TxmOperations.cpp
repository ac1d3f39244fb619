/*
 * Moves the texture coordinates of a mapping's three points by affine maps. Each operation
 * computes all three new pairs in double precision before one shared function checks them and
 * writes them back, so a refusal leaves the mapping as it was. One helper applies a function to
 * each pair; another splits a pair into its foot on the pin line and the offset from it, and
 * changes only the offset. No state is kept between calls.
 */
#include "texmap/TxmOperations.h"

#include <algorithm>
#include <cmath>

namespace {

// Relative size below which a divisor counts as zero.
constexpr double kRelativeEpsilon = 1e-9;

CUv operator+(const CUv& a, const CUv& b) { return {a.u + b.u, a.v + b.v}; }
CUv operator-(const CUv& a, const CUv& b) { return {a.u - b.u, a.v - b.v}; }
CUv operator*(const CUv& a, double k) { return {a.u * k, a.v * k}; }
double Dot(const CUv& a, const CUv& b) { return a.u * b.u + a.v * b.v; }
double Cross(const CUv& a, const CUv& b) { return a.u * b.v - a.v * b.u; }
double Length(const CUv& a) { return std::hypot(a.u, a.v); }
CUv Clamped(const CUv& a) { return {ClampComponent(a.u), ClampComponent(a.v)}; }

// The rotation R(φ) given c = cos φ and s = sin φ: (c·u + s·v, −s·u + c·v).
CUv Rotate(const CUv& d, double c, double s) { return {c * d.u + s * d.v, -s * d.u + c * d.v}; }

// The cosine clamped into [-1, 1] and the sine τ·√(1 − c²) that goes with it.
void Angle(double cosine, double tau, double& c, double& s)
{
    // Rounding can push a cosine just past 1, and the root below would then be NaN.
    c = std::clamp(cosine, -1.0, 1.0);
    s = tau * std::sqrt(1.0 - c * c);
}

CUv UvOf(const TextureMapPoint& p) { return {p.u, p.v}; }

// Whether a divisor is usable next to values of the given size.
bool Usable(double divisor, double scale)
{
    // The floor of 1 makes the limit absolute for small values; larger ones raise it. Pins at
    // (1000, 0) and (1000.01, 0) have a squared distance of 0.0001 against a limit of about 0.002,
    // so they count as one point.
    return std::isfinite(divisor) && std::fabs(divisor) > kRelativeEpsilon * std::max(1.0, scale);
}

// Stores the three new pairs when every one is finite as a float; otherwise nothing changes.
BOOL Store(TextureMapping& mapping, const CUv (&uv)[3])
{
    float stored[3][2];
    for (int i = 0; i < 3; ++i) {
        const double values[2] = {uv[i].u, uv[i].v};
        for (int k = 0; k < 2; ++k) {
            // Written as a negated comparison so that NaN is refused too.
            if (!(std::fabs(values[k]) <= std::numeric_limits<float>::max()))
                return FALSE;
            stored[i][k] = static_cast<float>(values[k]);
        }
    }
    for (int i = 0; i < 3; ++i) {
        mapping.points[i].u = stored[i][0];
        mapping.points[i].v = stored[i][1];
    }
    return TRUE;
}

// Applies f to every point's (u, v) and stores the result.
template <class F>
BOOL MapEach(TextureMapping& mapping, F f)
{
    CUv uv[3];
    for (int i = 0; i < 3; ++i)
        uv[i] = f(UvOf(mapping.points[i]));
    return Store(mapping, uv);
}

// Each point q goes to F(q) + change(q − F(q)), F the foot on the pin line; FALSE when the pins
// are one point.
template <class F>
BOOL AcrossPinLine(const TextureMapping& mapping, const CUv& pin0, const CUv& pin1, CUv (&uv)[3], F change)
{
    for (int i = 0; i < 3; ++i) {
        const CUv q = UvOf(mapping.points[i]);
        CUv f;
        if (!PinLineFoot(q, pin0, pin1, f))
            return FALSE;
        uv[i] = f + change(q - f);
    }
    return TRUE;
}

} // namespace

double ClampComponent(double value)
{
    if (std::fabs(value) <= 0.001)
        return value < 0.0 ? -0.001 : 0.001;
    return value;
}

BOOL IsUvTriangleUsable(const TextureMapping& mapping)
{
    const CUv w0 = UvOf(mapping.points[0]);
    const CUv a = UvOf(mapping.points[1]) - w0;
    const CUv b = UvOf(mapping.points[2]) - w0;
    const double lengths = Length(a) * Length(b);
    if (!std::isfinite(lengths) || !std::isfinite(Cross(a, b)) || !(lengths > 0.0))
        return FALSE;
    // The cross product over the product of the lengths is the sine. Edges (1, 0) and (1, 0.005)
    // give about 0.005 and are refused.
    return std::fabs(Cross(a, b)) / lengths > 0.01 ? TRUE : FALSE;
}

BOOL PinLineFoot(const CUv& q, const CUv& p0, const CUv& p1, CUv& foot)
{
    const CUv e = p1 - p0;
    const double ee = Dot(e, e);
    if (!Usable(ee, Dot(p0, p0) + Dot(p1, p1)))
        return FALSE;
    // u comes from projecting q onto the line, v from the offset being perpendicular to e. For the
    // line through (0, 0) and (1, 1) and q = (1, 0), x = 1/2 and y = 0 + 0.5 · 1 / 1 = 0.5. A
    // horizontal line has e.v = 0 and cannot be divided by it, so v is the line's own.
    const double x = (e.u * ((q.v - p0.v) * e.v + q.u * e.u) + p0.u * e.v * e.v) / ee;
    const double y = e.v == 0.0 ? p0.v : q.v + (q.u - x) * e.u / e.v;
    foot = {x, y};
    return std::isfinite(x) && std::isfinite(y) ? TRUE : FALSE;
}

BOOL DragTranslate(TextureMapping& mapping, const CUv& s, const CUv& m, BOOL bMoveU, BOOL bMoveV)
{
    // Taken from the pointer back to the start: the place now under the pointer goes from m to m +
    // (s − m) = s, so the texture follows the pointer.
    const CUv d = s - m;
    return MapEach(mapping, [&](CUv uv) {
        if (bMoveU)
            uv.u += d.u;
        if (bMoveV)
            uv.v += d.v;
        return uv;
    });
}

BOOL DragAroundPin(TextureMapping& mapping, const CUv& s, const CUv& m, const CUv& pin, BOOL bTurn, BOOL bScale)
{
    // Clamping keeps both offsets from having zero length, even with the pointer on the pin, so
    // the divisions below are defined.
    const CUv a = Clamped(s - pin);
    const CUv b = Clamped(m - pin);
    const CUv g = m - s;
    const double sigma = a.u * b.u < 0.0 && a.v * b.v < 0.0 ? -1.0 : 1.0;
    const double k = sigma * Length(a) / Length(b);
    // Picks the turn that carries b onto a. With the pin at the origin, s = (1, 0) and m = (0, 1),
    // tau is 1 and Rotate takes (0, 1) to about (1, 0), which is s.
    const double tau = a.v * g.u - a.u * g.v < 0.0 ? 1.0 : -1.0;
    double c, sn;
    Angle(Dot(a, b) / (Length(a) * Length(b)), tau, c, sn);
    return MapEach(mapping, [&](CUv uv) {
        CUv d = uv - pin;
        if (bTurn)
            d = Rotate(d, c, sn);
        if (bScale)
            d = d * k;
        return pin + d;
    });
}

BOOL DragAcrossPinLine(TextureMapping& mapping, const CUv& s, const CUv& m, const CUv& pin0, const CUv& pin1,
                       BOOL bTurn, BOOL bScale)
{
    CUv fs, fm;
    if (!PinLineFoot(s, pin0, pin1, fs) || !PinLineFoot(m, pin0, pin1, fm))
        return FALSE;
    const CUv a = Clamped(s - fs);
    const CUv b = Clamped(m - fm);
    const CUv c = Clamped(m - fs);
    // Both offsets stand square to the pin line, so opposite signs are taken as the pointer having
    // crossed it; k is then negative and the texture flips over.
    const double sigma = a.u * b.u >= 0.0 && a.v * b.v >= 0.0 ? 1.0 : -1.0;
    const double k = sigma * Length(a) / Length(b);
    const double tau = c.u * a.v - c.v * a.u < 0.0 ? 1.0 : -1.0;
    double cs, sn;
    Angle(Dot(c, a) / (Length(c) * Length(a)), tau, cs, sn);
    CUv uv[3];
    const bool placed = AcrossPinLine(mapping, pin0, pin1, uv, [&](CUv d) {
        if (bTurn)
            d = Rotate(d, cs, sn);
        if (bScale)
            d = d * k;
        return d;
    });
    if (!placed)
        return FALSE;
    TextureMapping next = mapping;
    // A turn can lay the offsets almost along the pin line and flatten the triangle, so the result
    // is tried on a copy first.
    if (!Store(next, uv) || !IsUvTriangleUsable(next))
        return FALSE;
    mapping = next;
    return TRUE;
}

BOOL ScaleMapping(TextureMapping& mapping, BOOL bGrow, const CUv* pCentre)
{
    const CUv centre = pCentre != nullptr ? *pCentre : CUv{};
    return MapEach(mapping, [&](CUv uv) {
        const CUv d = uv - centre;
        // Smaller coordinates spread less of the texture over the same face, so growing divides;
        // two steps double the size.
        return centre + (bGrow ? d * (1.0 / kTxmSqrt2) : d * kTxmSqrt2);
    });
}

BOOL OrthogonalizeMapping(TextureMapping& mapping)
{
    const TextureMapPoint* m = mapping.points;
    const CVector3 m1(m[1].x, m[1].y, m[1].z);
    const CVector3 a = CVector3(m[0].x, m[0].y, m[0].z) - m1;
    const CVector3 b = CVector3(m[2].x, m[2].y, m[2].z) - m1;
    const double la = ::Length(a), lb = ::Length(b);
    const double scale = ::Length(m1);
    if (!Usable(la, scale) || !Usable(lb, scale))
        return FALSE;
    const CUv w = UvOf(m[2]) - UvOf(m[1]);
    // The turn's sign keeps the texture's handedness: the new edge at point 1 lies on the same
    // side of w as the old one. Only where the old mapping has none (collinear coordinates) does
    // the face's own x-y turn decide.
    const double handed = Cross(w, UvOf(m[0]) - UvOf(m[1]));
    double tau;
    if (handed < 0.0)
        tau = 1.0;
    else if (handed > 0.0)
        tau = -1.0;
    else
        tau = a.x * b.y - a.y * b.x >= 0.0 ? 1.0 : -1.0;
    double c, s;
    Angle(::Dot(a, b) / (la * lb), tau, c, s);
    // Points 1 and 2 keep their coordinates. With perpendicular face edges of length 2 (to point
    // 0) and 1 (to point 2), w = (1, 0) and a positive handed, tau is −1 and point 0 lands at
    // point 1 plus (0, 1) · 2.
    CUv uv[3] = {UvOf(m[1]) + Rotate(w, c, s) * (la / lb), UvOf(m[1]), UvOf(m[2])};
    return Store(mapping, uv);
}

BOOL InvertMapping(TextureMapping& mapping, const CUv& pin)
{
    return MapEach(mapping, [&](CUv uv) { return pin - (uv - pin); });
}

BOOL RotateMapping(TextureMapping& mapping, const CUv& pin)
{
    return MapEach(mapping, [&](CUv uv) {
        const CUv d = uv - pin;
        return pin + CUv{-d.v, d.u};
    });
}

BOOL MirrorMapping(TextureMapping& mapping, const CUv& pin0, const CUv& pin1)
{
    CUv uv[3];
    if (!AcrossPinLine(mapping, pin0, pin1, uv, [](CUv d) { return d * -1.0; }))
        return FALSE;
    return Store(mapping, uv);
}

BOOL AlignMapping(TextureMapping& mapping, CUv pins[2], BOOL bVertical)
{
    // Measuring from the lower pin (pins[0] on a tie) keeps d from pointing backwards along the
    // target axis, so the turn is at most a quarter.
    const int lower = bVertical ? (pins[1].v < pins[0].v ? 1 : 0) : (pins[1].u < pins[0].u ? 1 : 0);
    const CUv l = pins[lower];
    const CUv d = pins[1 - lower] - l;
    const double length = Length(d);
    if (!Usable(length, Length(l)))
        return FALSE;
    const double tau = bVertical ? (d.u > 0.0 ? -1.0 : 1.0) : (d.v < 0.0 ? -1.0 : 1.0);
    double c, s;
    // Horizontally, d = (3, 4) gives c = 0.6 and s = 0.8, and Rotate takes d to (5, 0).
    Angle((bVertical ? d.v : d.u) / length, tau, c, s);
    TextureMapping next = mapping;
    if (!MapEach(next, [&](CUv uv) { return Rotate(uv, c, s); }))
        return FALSE;
    const CUv newL = Rotate(l, c, s);
    const CUv newO = newL + Rotate(d, c, s);
    if (!std::isfinite(newO.u) || !std::isfinite(newO.v))
        return FALSE;
    mapping = next;
    pins[lower] = newL;
    pins[1 - lower] = newO;
    return TRUE;
}
