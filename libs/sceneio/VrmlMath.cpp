/*
 * Splits an affine frame into translation, rotation, scale and scale orientation, puts such parts
 * back together, and tests and triangulates planar polygons. Decomposition goes through the
 * eigenvectors of M^T M, and its two rotations leave as axis and angle; composition reads them
 * back through the inverse conversion. Triangulation first asks the drawability test about the
 * outer contour, then flattens everything to 2D, joins the holes into one ring and clips ears. The
 * functions keep no state between calls, so they can be called in any order.
 */
#include "libs/sceneio/VrmlMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Mat = double[3][3];

bool IsFiniteFrame(const CFrame& f)
{
    for (const CVector3* v : {&f.O, &f.X, &f.Y, &f.Z})
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z))
            return false;
    return true;
}

// Eigen decomposition of a symmetric 3x3 matrix by Jacobi rotations: a = V diag(w) V^T.
void JacobiEigen(Mat a, double w[3], Mat v)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v[i][j] = i == j ? 1.0 : 0.0;
    // One rotation zeroes one off-diagonal pair but partly refills the others, so sweeps repeat
    // until the sum is negligible, 50 at most. The matrix passed as a is overwritten, since an
    // array parameter is a pointer.
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (off < 1e-300)
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0.0)
                    continue;
                // t is the smaller root of t^2 + 2*theta*t - 1 = 0, so a rotation never exceeds 45
                // degrees. With diagonal 2, 2 and off-diagonal 1, theta is 0 and t is 1, which
                // leaves 1 and 3 on the diagonal.
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                // Columns are rotated first, then rows, which together keep a symmetric. Both old
                // values are read before either is written.
                for (int k = 0; k < 3; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    // The eigenvalues come out unsorted; w[i] belongs to column i of v, and callers must keep that
    // pairing.
    for (int i = 0; i < 3; ++i)
        w[i] = a[i][i];
}

CVector3 Column(const Mat m, int j) { return {m[0][j], m[1][j], m[2][j]}; }

double Det(const CVector3& a, const CVector3& b, const CVector3& c) { return Dot(a, Cross(b, c)); }

} // namespace

void MatrixToAxisAngle(const CVector3& x, const CVector3& y, const CVector3& z, double out[4])
{
    // m[row][col] with columns x, y, z.
    const double m00 = x.x, m10 = x.y, m20 = x.z, m01 = y.x, m11 = y.y, m21 = y.z, m02 = z.x, m12 = z.y, m22 = z.z;
    // For a rotation the trace is 1 + 2 cos(angle), positive below 120 degrees. Beyond that the
    // branch for the largest diagonal element is taken, so that the divisor s stays well away from
    // zero. The columns must be orthonormal and right-handed.
    const double trace = m00 + m11 + m22;
    double qw, qx, qy, qz;
    if (trace > 0) {
        const double s = std::sqrt(trace + 1.0) * 2;
        qw = 0.25 * s;
        qx = (m21 - m12) / s;
        qy = (m02 - m20) / s;
        qz = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2;
        qw = (m21 - m12) / s;
        qx = 0.25 * s;
        qy = (m01 + m10) / s;
        qz = (m02 + m20) / s;
    } else if (m11 > m22) {
        const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2;
        qw = (m02 - m20) / s;
        qx = (m01 + m10) / s;
        qy = 0.25 * s;
        qz = (m12 + m21) / s;
    } else {
        const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2;
        qw = (m10 - m01) / s;
        qx = (m02 + m20) / s;
        qy = (m12 + m21) / s;
        qz = 0.25 * s;
    }
    const double len = std::sqrt(qx * qx + qy * qy + qz * qz);
    // No rotation means no axis, so +Z with angle 0 is written. The negated test also catches NaN.
    if (!(len > 1e-15) || !std::isfinite(len)) {
        out[0] = 0, out[1] = 0, out[2] = 1, out[3] = 0;
        return;
    }
    // q and -q are the same rotation; making qw non-negative keeps the angle within 0 to pi.
    if (qw < 0)
        qw = -qw, qx = -qx, qy = -qy, qz = -qz;
    out[0] = qx / len, out[1] = qy / len, out[2] = qz / len;
    // Using both len and qw keeps small angles accurate. For a quarter turn about Z both are
    // 0.7071, giving 2 * atan2(0.7071, 0.7071) = pi/2.
    out[3] = 2 * std::atan2(len, qw);
}

void AxisAngleToMatrix(const double aa[4], CVector3& x, CVector3& y, CVector3& z)
{
    double ax = aa[0], ay = aa[1], az = aa[2];
    const double len = std::sqrt(ax * ax + ay * ay + az * az);
    // A zero axis or a non-finite value yields the identity instead of spreading NaN through the
    // frame.
    if (!(len > 0) || !std::isfinite(len) || !std::isfinite(aa[3])) {
        x = kUnitX, y = kUnitY, z = kUnitZ;
        return;
    }
    ax /= len, ay /= len, az /= len;
    const double c = std::cos(aa[3]), s = std::sin(aa[3]), t = 1 - c;
    x = {t * ax * ax + c, t * ax * ay + s * az, t * ax * az - s * ay};
    y = {t * ax * ay - s * az, t * ay * ay + c, t * ay * az + s * ax};
    z = {t * ax * az + s * ay, t * ay * az - s * ax, t * az * az + c};
}

// Returns true only if the parts reproduce the frame up to rounding. A non-finite frame leaves out
// at its defaults; a mirrored or singular one still fills out with an approximation, but returns
// false.
bool DecomposeFrame(const CFrame& frame, CVrmlTransform& out)
{
    out = CVrmlTransform{};
    if (!IsFiniteFrame(frame))
        return false;
    out.translation = frame.O;
    const CVector3 cols[3] = {frame.X, frame.Y, frame.Z};
    // M^T M = V diag(s^2) V^T.
    Mat mtm, v;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            mtm[i][j] = Dot(cols[i], cols[j]);
    double w[3];
    JacobiEigen(mtm, w, v);
    CVector3 vc[3] = {Column(v, 0), Column(v, 1), Column(v, 2)};
    // A negated eigenvector is still an eigenvector, so this makes V a proper rotation, as
    // MatrixToAxisAngle needs.
    if (Det(vc[0], vc[1], vc[2]) < 0)
        vc[2] = vc[2] * -1.0;
    bool exact = true;
    const double det = Det(frame.X, frame.Y, frame.Z);
    if (!(det > 0))
        exact = false;
    double s[3];
    CVector3 uc[3];
    for (int i = 0; i < 3; ++i) {
        // Rounding can push an eigenvalue that should be zero slightly negative, and its square
        // root would be NaN.
        s[i] = std::sqrt(std::max(0.0, w[i]));
        // M v_i = s_i u_i
        const CVector3 mv = frame.X * vc[i].x + frame.Y * vc[i].y + frame.Z * vc[i].z;
        if (s[i] > 1e-300)
            uc[i] = mv / s[i];
        else
            uc[i] = {0, 0, 0};
    }
    // Complete a rotation U from what is known (singular or mirrored frames).
    if (Length(uc[0]) < 0.5)
        uc[0] = Length(uc[1]) > 0.5 ? Normalize(Cross(uc[1], uc[2])) : vc[0];
    // Each computed u is either about unit length or exactly zero, so 0.5 tells them apart. The
    // helper axis is chosen not to be nearly parallel to uc[0], which would make the cross product
    // vanish.
    if (Length(uc[1]) < 0.5 || std::fabs(Dot(uc[0], uc[1])) > 0.5) {
        CVector3 any = std::fabs(uc[0].x) < 0.9 ? kUnitX : kUnitY;
        uc[1] = Normalize(Cross(uc[0], any));
        uc[1] = Normalize(Cross(Cross(uc[0], uc[1]), uc[0]));
    }
    const CVector3 third = Cross(uc[0], uc[1]);
    // With X = (-1,0,0) and Y, Z unchanged, third is (0,0,-1), opposite to uc[2]. Taking third
    // gives a half turn about Y with scale 1, and exact is already false from the determinant.
    if (Length(uc[2]) < 0.5 || Dot(third, uc[2]) < 0) {
        uc[2] = third;  // a mirrored frame: shown with its mirror removed
    }
    // The floor keeps every scale factor positive, so a flattened axis becomes very thin instead
    // of zero.
    for (double& si : s)
        if (!(si > 1e-12))
            si = 1e-12, exact = false;
    // R = U V^T: columns R e_j = sum_i u_i (v_i)_j.
    CVector3 r[3];
    for (int j = 0; j < 3; ++j) {
        // Takes component j of each eigenvector, that is, row j of V.
        const double vj[3] = {j == 0 ? vc[0].x : j == 1 ? vc[0].y : vc[0].z, j == 0 ? vc[1].x : j == 1 ? vc[1].y : vc[1].z,
                              j == 0 ? vc[2].x : j == 1 ? vc[2].y : vc[2].z};
        r[j] = uc[0] * vj[0] + uc[1] * vj[1] + uc[2] * vj[2];
    }
    MatrixToAxisAngle(r[0], r[1], r[2], out.rotation);
    MatrixToAxisAngle(vc[0], vc[1], vc[2], out.scaleOrientation);
    out.scale = {s[0], s[1], s[2]};
    return exact;
}

// Inverse of DecomposeFrame. With no rotation, scale (2,1,1) and a scaleOrientation of a quarter
// turn about Z, the first scale axis points along +Y, so the result stretches Y by 2 and leaves X
// alone.
CFrame ComposeTransform(const CVrmlTransform& t)
{
    CVector3 r[3], so[3];
    AxisAngleToMatrix(t.rotation, r[0], r[1], r[2]);
    AxisAngleToMatrix(t.scaleOrientation, so[0], so[1], so[2]);
    const double s[3] = {t.scale.x, t.scale.y, t.scale.z};
    // A = SO * S * SO^T, then M = R * A.
    CFrame f;
    f.O = t.translation;
    CVector3* out[3] = {&f.X, &f.Y, &f.Z};
    for (int j = 0; j < 3; ++j) {
        // A e_j = sum_i so_i * s_i * (so_i)_j
        CVector3 a{0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            const double soij = j == 0 ? so[i].x : j == 1 ? so[i].y : so[i].z;
            a += so[i] * (s[i] * soij);
        }
        *out[j] = r[0] * a.x + r[1] * a.y + r[2] * a.z;
    }
    return f;
}

bool IsDrawablePolygon(const std::vector<CVector3>& vertices)
{
    if (vertices.size() < 3)
        return false;
    CVector3 normal{0, 0, 0};
    // The fan's cross products add up to a vector of twice the area. In a concave polygon the
    // triangles lying outside point the other way and cancel. A unit square gives 1 + 1 = 2.
    for (size_t i = 1; i + 1 < vertices.size(); ++i)
        normal += Cross(vertices[i] - vertices[0], vertices[i + 1] - vertices[0]);
    const double area2 = Length(normal);
    return std::isfinite(area2) && area2 > 1e-12;
}

bool IsConvexPolygon(const std::vector<CVector3>& vertices)
{
    const size_t n = vertices.size();
    if (n <= 3)
        return true;
    CVector3 normal{0, 0, 0};
    for (size_t i = 1; i + 1 < n; ++i)
        normal += Cross(vertices[i] - vertices[0], vertices[i + 1] - vertices[0]);
    // Each corner's turn is compared with the overall normal, so either winding works. Collinear
    // or repeated points give a zero product and pass.
    for (size_t i = 0; i < n; ++i) {
        const CVector3& a = vertices[i];
        const CVector3& b = vertices[(i + 1) % n];
        const CVector3& c = vertices[(i + 2) % n];
        if (Dot(Cross(b - a, c - b), normal) < 0)
            return false;
    }
    return true;
}

namespace {

struct P2 {
    double x, y;
};

// Twice the signed area of o, a, b: positive for a left turn, zero when collinear.
double Cross2(const P2& o, const P2& a, const P2& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Expects a counter-clockwise triangle; points on its edges count as inside.
bool InTriangle(const P2& p, const P2& a, const P2& b, const P2& c)
{
    return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
}

// Only a proper crossing counts. Segments that share or touch an end point do not cross, so a
// bridge is not blocked by the edges meeting at its own ends.
bool SegmentsCross(const P2& a, const P2& b, const P2& c, const P2& d)
{
    const double d1 = Cross2(c, d, a), d2 = Cross2(c, d, b), d3 = Cross2(a, b, c), d4 = Cross2(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

} // namespace

// The result holds three indices per triangle, counted through all contours in order: after a
// four-point outer contour, the first hole starts at 4. It is empty when the outer contour is not
// drawable or a hole finds no bridge. The contour pointers must not be null.
std::vector<int> TriangulateWithHoles(const std::vector<const std::vector<CVector3>*>& contours)
{
    std::vector<int> triangles;
    if (contours.empty() || !IsDrawablePolygon(*contours[0]))
        return triangles;
    // Project onto the plane of the outer contour, counter-clockwise in 2D.
    const auto& outer = *contours[0];
    CVector3 normal{0, 0, 0};
    for (size_t i = 1; i + 1 < outer.size(); ++i)
        normal += Cross(outer[i] - outer[0], outer[i + 1] - outer[0]);
    normal = Normalize(normal);
    CVector3 u = std::fabs(normal.x) < 0.9 ? Cross(normal, kUnitX) : Cross(normal, kUnitY);
    u = Normalize(u);
    // u, v and normal form a right-handed set, and normal comes from the outer contour's own
    // winding, which is why that contour always lands counter-clockwise.
    const CVector3 v = Cross(normal, u);
    std::vector<P2> pts;
    std::vector<int> firstOf;
    for (const auto* contour : contours) {
        firstOf.push_back(static_cast<int>(pts.size()));
        for (const CVector3& p : *contour)
            pts.push_back({Dot(p, u), Dot(p, v)});
    }
    // The closing entry lets contour c span firstOf[c] up to firstOf[c + 1], the last one
    // included. Contours of 4 and 3 points give 0, 4, 7.
    firstOf.push_back(static_cast<int>(pts.size()));
    auto signedArea = [&](int c) {
        double a = 0;
        for (int i = firstOf[c]; i < firstOf[c + 1]; ++i) {
            const int j = i + 1 < firstOf[c + 1] ? i + 1 : firstOf[c];
            a += pts[i].x * pts[j].y - pts[j].x * pts[i].y;
        }
        return a;
    };
    // The ring: outer counter-clockwise, holes clockwise, each hole bridged in from its
    // rightmost vertex to a visible vertex of the ring.
    std::vector<int> ring;
    for (int i = firstOf[0]; i < firstOf[1]; ++i)
        ring.push_back(i);
    std::vector<int> holeOrder;
    // Holes of fewer than three points are not cut out, but their points still take up indices.
    for (size_t c = 1; c < contours.size(); ++c)
        if (firstOf[c + 1] - firstOf[c] >= 3)
            holeOrder.push_back(static_cast<int>(c));
    auto rightmost = [&](int c) {
        int best = firstOf[c];
        for (int i = firstOf[c]; i < firstOf[c + 1]; ++i)
            if (pts[i].x > pts[best].x)
                best = i;
        return best;
    };
    // A merged hole's vertices join the ring, so holes further left can bridge to it as well as to
    // the outer contour.
    std::sort(holeOrder.begin(), holeOrder.end(), [&](int a, int b) { return pts[rightmost(a)].x > pts[rightmost(b)].x; });
    for (int c : holeOrder) {
        const bool clockwise = signedArea(static_cast<int>(c)) < 0;
        std::vector<int> hole;
        for (int i = firstOf[c]; i < firstOf[c + 1]; ++i)
            hole.push_back(i);
        if (!clockwise)
            std::reverse(hole.begin(), hole.end());
        const int start = rightmost(c);
        // The splice below needs the hole to begin at its bridge vertex.
        const auto startPos = std::find(hole.begin(), hole.end(), start) - hole.begin();
        std::rotate(hole.begin(), hole.begin() + startPos, hole.end());
        // The nearest ring vertex whose bridge crosses no edge.
        int bestPos = -1;
        double bestDist = 0;
        for (size_t k = 0; k < ring.size(); ++k) {
            const P2& a = pts[start];
            const P2& b = pts[ring[k]];
            const double d = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
            if (bestPos >= 0 && d >= bestDist)
                continue;
            bool blocked = false;
            for (size_t e = 0; e < ring.size() && !blocked; ++e)
                blocked = SegmentsCross(a, b, pts[ring[e]], pts[ring[(e + 1) % ring.size()]]);
            // Tests the edges of all holes, including this one and those not merged yet, so a
            // bridge cannot cut through a hole still to come.
            for (int other : holeOrder) {
                for (int i = firstOf[other]; i < firstOf[other + 1] && !blocked; ++i) {
                    const int j = i + 1 < firstOf[other + 1] ? i + 1 : firstOf[other];
                    blocked = SegmentsCross(a, b, pts[i], pts[j]);
                }
            }
            if (!blocked)
                bestPos = static_cast<int>(k), bestDist = d;
        }
        if (bestPos < 0)
            return {};
        // Both bridge ends appear twice, so the ring walks in and back along the same line and
        // encloses no extra area. Ring 0 1 2 3 bridged at 2 to hole 6 5 4 7 becomes 0 1 2 6 5 4 7
        // 6 2 3.
        std::vector<int> merged(ring.begin(), ring.begin() + bestPos + 1);
        merged.insert(merged.end(), hole.begin(), hole.end());
        merged.push_back(hole.front());
        merged.insert(merged.end(), ring.begin() + bestPos, ring.end());
        ring = std::move(merged);
    }
    // Ear clipping.
    std::vector<int> poly = ring;
    size_t guard = 0;
    while (poly.size() > 3 && guard < poly.size() * poly.size() + 16) {
        ++guard;
        bool clipped = false;
        const size_t n = poly.size();
        for (size_t i = 0; i < n; ++i) {
            const int ia = poly[(i + n - 1) % n], ib = poly[i], ic = poly[(i + 1) % n];
            const P2 &a = pts[ia], &b = pts[ib], &c = pts[ic];
            // A reflex or flat corner cannot be an ear.
            if (Cross2(a, b, c) <= 0)
                continue;
            bool inside = false;
            for (size_t k = 0; k < n && !inside; ++k) {
                const int ip = poly[k];
                if (ip == ia || ip == ib || ip == ic)
                    continue;
                const P2& p = pts[ip];
                // Points that coincide with a corner are skipped, because InTriangle includes the
                // boundary and they would wrongly block ears beside a bridge.
                if ((p.x == a.x && p.y == a.y) || (p.x == b.x && p.y == b.y) || (p.x == c.x && p.y == c.y))
                    continue;
                inside = InTriangle(p, a, b, c);
            }
            if (inside)
                continue;
            triangles.insert(triangles.end(), {ia, ib, ic});
            // Removing the ear's tip shifts the later positions, so the scan restarts on the
            // shorter polygon.
            poly.erase(poly.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped)
            break;
    }
    // The last three vertices form a triangle only if they have positive area, so a collinear
    // remainder is dropped.
    if (poly.size() == 3 && Cross2(pts[poly[0]], pts[poly[1]], pts[poly[2]]) > 0)
        triangles.insert(triangles.end(), {poly[0], poly[1], poly[2]});
    return triangles;
}
