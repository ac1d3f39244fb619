#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "model/BlockPool.h"

// Plain value types in which the whole system measures: points and directions in double
// precision, their float twins for the render side, 2-D outline points, axis-aligned boxes and
// frames (an origin and three axes). All are trivially copyable, own nothing and have no
// virtual operations. The scene's height axis is y.
//
// Each operation has one implementation; other spellings (members, operators, out-argument
// forms) forward to it. The small operations live here so that callers in inner loops pay
// nothing for the types.

struct CVector3 {
    double x, y, z;

    // Leaves the coordinates unset: vertex arrays are always filled after construction.
    CVector3() = default;
    constexpr CVector3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    constexpr CVector3& operator+=(const CVector3& b);
    constexpr CVector3& operator-=(const CVector3& b);
    constexpr CVector3& operator*=(double s);
    constexpr CVector3& operator/=(double s);

    // This divided by its length, with no test for zero (see Normalize for the tested form).
    CVector3 Normalized() const;
    // (this · d) · d, for a unit direction d.
    constexpr CVector3 ProjectOnto(const CVector3& d) const;
    // True when every coordinate differs by strictly less than kNearTolerance.
    bool IsNear(const CVector3& b) const;
};

// Vertex arrays come by the hundred thousand, one or more for every face: std::vector<CVector3>
// takes its storage from the model's block pool, as faces, holes and mappings do, instead of
// one heap allocation (and the heap's bookkeeping in the freed block) per contour. Arrays
// larger than the pool's blocks go to the heap as usual. Only where the storage comes from
// changes: the container's interface and behaviour are the standard ones.
template <>
class std::allocator<CVector3> {
public:
    using value_type = CVector3;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = std::true_type;

    constexpr allocator() noexcept = default;
    constexpr allocator(const allocator&) noexcept = default;
    template <class U>
    constexpr allocator(const std::allocator<U>&) noexcept {}

    [[nodiscard]] CVector3* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(CVector3))
            throw std::bad_array_new_length();
        return static_cast<CVector3*>(AllocatePoolBlock(n * sizeof(CVector3)));
    }
    void deallocate(CVector3* p, std::size_t n) noexcept { FreePoolBlock(p, n * sizeof(CVector3)); }

    friend constexpr bool operator==(const allocator&, const allocator&) noexcept { return true; }
};

// Single-precision twin handed to render plug-ins.
struct CVector3F {
    float x, y, z;

    CVector3F() = default;
    constexpr CVector3F(double x_, double y_, double z_)
        : x(static_cast<float>(x_)), y(static_cast<float>(y_)), z(static_cast<float>(z_)) {}
};

// A plan outline point.
struct CPoint2D {
    double x, y;

    CPoint2D() = default;
    constexpr CPoint2D(double x_, double y_) : x(x_), y(y_) {}

    // Rotation given the sine s and cosine c of the angle: x' = x·c − y·s, y' = x·s + y·c.
    void Rotate(CPoint2D& out, double s, double c) const;
};

// A 2-D point with a third value that 2-D operations carry along unchanged.
struct CPoint2DZ {
    double x, y, z;

    CPoint2DZ() = default;
    constexpr CPoint2DZ(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    void Rotate(CPoint2DZ& out, double s, double c) const;
};

// Axis-aligned box. An axis whose minimum exceeds its maximum is empty; kEmptyBox is empty on
// every axis.
struct CBox3 {
    double minX, maxY, maxZ, maxX, minY, minZ;
};

// A placement: a local point p stands in the parent at O + X·p.x + Y·p.y + Z·p.z. The axes are
// the columns of the rotation-and-scale part and are neither unit nor orthogonal in general.
struct CFrame {
    CVector3 O, X, Y, Z;

    CFrame() = default;
    constexpr CFrame(const CVector3& o, const CVector3& x, const CVector3& y, const CVector3& z)
        : O(o), X(x), Y(y), Z(z) {}

    // Exact equality of the twelve doubles, compared as numbers (so −0 equals +0).
    constexpr bool operator==(const CFrame& b) const;

    constexpr CVector3 GetOrigin() const { return O; }
    // Moves the frame along its own axes: O += TransformVector(v, *this).
    constexpr void MoveLocal(const CVector3& v);
    // Turns origin and axes about the parent's X or Y axis through the parent's origin.
    void TurnAboutX(double angle);
    void TurnAboutY(double angle);
    // Turns only the axes about the parent's Y direction; the origin stays.
    void TurnAxesAboutY(double angle);
    // *this := ComposeFrames(R, *this), R the rotation about the local X, Y or Z axis.
    void RotateLocalX(double angle);
    void RotateLocalY(double angle);
    void RotateLocalZ(double angle);
};

// The camera frame handed to render plug-ins: the CFrame layout in floats.
struct CFrameF {
    CVector3F O, X, Y, Z;

    CFrameF() = default;
    constexpr CFrameF(const CVector3F& o, const CVector3F& x, const CVector3F& y, const CVector3F& z)
        : O(o), X(x), Y(y), Z(z) {}
};

// Program-wide constants.
inline constexpr CVector3 kZeroVector{0.0, 0.0, 0.0};
inline constexpr CVector3 kUnitX{1.0, 0.0, 0.0};
inline constexpr CVector3 kUnitY{0.0, 1.0, 0.0};
inline constexpr CVector3 kUnitZ{0.0, 0.0, 1.0};
// The default scale of plan objects.
inline constexpr CVector3 kUnitScale{1.0, 1.0, 1.0};
inline constexpr CPoint2D kOrigin2D{0.0, 0.0};
inline constexpr CFrame kIdentityFrame{kZeroVector, kUnitX, kUnitY, kUnitZ};
inline constexpr CBox3 kEmptyBox{1.0, -1.0, -1.0, -1.0, 1.0, 1.0};
// Points closer than this on every axis count as the same point (plan editor and 3D view).
inline constexpr double kNearTolerance = 0.00256;

// ---- Vector arithmetic -----------------------------------------------------------------------

constexpr CVector3 operator+(const CVector3& a, const CVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr CVector3 operator-(const CVector3& a, const CVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr CVector3 operator-(const CVector3& v) { return {-v.x, -v.y, -v.z}; }
constexpr CVector3 operator*(const CVector3& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
constexpr CVector3 operator*(double s, const CVector3& v) { return v * s; }
// No test of s.
constexpr CVector3 operator/(const CVector3& v, double s) { return {v.x / s, v.y / s, v.z / s}; }
// Exact, component-wise.
constexpr bool operator==(const CVector3& a, const CVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

constexpr CVector3& CVector3::operator+=(const CVector3& b) { return *this = *this + b; }
constexpr CVector3& CVector3::operator-=(const CVector3& b) { return *this = *this - b; }
constexpr CVector3& CVector3::operator*=(double s) { return *this = *this * s; }
constexpr CVector3& CVector3::operator/=(double s) { return *this = *this / s; }

constexpr double Dot(const CVector3& a, const CVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr CVector3 Cross(const CVector3& a, const CVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr double LengthSquared(const CVector3& v) { return Dot(v, v); }
inline double Length(const CVector3& v) { return std::sqrt(LengthSquared(v)); }

inline CVector3 CVector3::Normalized() const { return *this / Length(*this); }
// v divided by its length; a vector whose squared length is exactly 0 comes back unchanged.
inline CVector3 Normalize(const CVector3& v) { return LengthSquared(v) == 0.0 ? v : v.Normalized(); }
constexpr CVector3 CVector3::ProjectOnto(const CVector3& d) const { return d * Dot(*this, d); }
inline bool CVector3::IsNear(const CVector3& b) const
{
    return std::fabs(x - b.x) < kNearTolerance && std::fabs(y - b.y) < kNearTolerance &&
           std::fabs(z - b.z) < kNearTolerance;
}

// Rotations given the sine s and cosine c of the angle.
// About X: y' = y·c − z·s, z' = z·c + y·s.
constexpr CVector3 RotateX(const CVector3& v, double s, double c) { return {v.x, v.y * c - v.z * s, v.z * c + v.y * s}; }
// About Y: x' = x·c + z·s, z' = z·c − x·s.
constexpr CVector3 RotateY(const CVector3& v, double s, double c) { return {v.x * c + v.z * s, v.y, v.z * c - v.x * s}; }

// Computed in double precision, stored as floats.
CVector3F Cross(const CVector3F& a, const CVector3F& b);

// ---- Boxes -----------------------------------------------------------------------------------

// out := the smallest box containing a and b. On each axis an empty operand is ignored, and an
// axis empty in both stays empty as (1, −1). Returns true when the result has a non-positive
// extent on some axis. out may be a or b.
bool UnionBox(CBox3& out, const CBox3& a, const CBox3& b);
// Grows box to contain p; an empty axis takes p as both bounds.
void WidenBox(CBox3& box, const CVector3& p);

// ---- Frames ----------------------------------------------------------------------------------

constexpr bool CFrame::operator==(const CFrame& b) const { return O == b.O && X == b.X && Y == b.Y && Z == b.Z; }

// Local direction to parent: X·v.x + Y·v.y + Z·v.z.
constexpr CVector3 TransformVector(const CVector3& v, const CFrame& f) { return f.X * v.x + f.Y * v.y + f.Z * v.z; }
// Local point to parent: O + X·p.x + Y·p.y + Z·p.z.
constexpr CVector3 TransformPoint(const CVector3& p, const CFrame& f) { return f.O + f.X * p.x + f.Y * p.y + f.Z * p.z; }
// The local coordinates of a parent direction or point (Cramer's rule). The determinant is not
// tested: inverting a frame with linearly dependent axes is the caller's concern.
CVector3 InverseTransformVector(const CVector3& v, const CFrame& f);
CVector3 InverseTransformPoint(const CVector3& p, const CFrame& f);

// The frame that maps inner-local points to outer's parent.
constexpr CFrame ComposeFrames(const CFrame& inner, const CFrame& outer)
{
    return {TransformPoint(inner.O, outer), TransformVector(inner.X, outer), TransformVector(inner.Y, outer),
            TransformVector(inner.Z, outer)};
}
// out may be inner or outer.
constexpr void ComposeFrames(CFrame& out, const CFrame& inner, const CFrame& outer) { out = ComposeFrames(inner, outer); }

// f expressed in ref's coordinates: RelativeFrame(ComposeFrames(a, b), b) = a.
CFrame RelativeFrame(const CFrame& f, const CFrame& ref);
inline void RelativeFrame(CFrame& out, const CFrame& f, const CFrame& ref) { out = RelativeFrame(f, ref); }
// Float frames, computed in double precision and stored as floats.
void RelativeFrameF(CFrameF& out, const CFrameF& f, const CFrameF& ref);

CFrame ToFrame(const CFrameF& f);
CFrameF ToFrameF(const CFrame& f);

// Rotation frame with zero origin about a unit axis.
CFrame RotateAboutAxis(const CVector3& axis, double angle);
inline void RotateAboutAxis(CFrame& out, const CVector3& axis, double angle) { out = RotateAboutAxis(axis, angle); }
// Turns the frame, origin and axes, about the line through pivot along the unit axis, both in
// parent coordinates.
void OrbitFrame(CFrame& f, const CVector3& pivot, const CVector3& axis, double angle);
// Makes the axes unit and right-handed after incremental rotations: one Newton step towards
// unit length on X, Z := X × Y rescaled the same way, Y := Z × X. Exact on an orthonormal
// frame when |X| is exactly 1; the origin is not touched.
void OrthonormalizeFrame(CFrame& f);
// Turns and moves the rigid frame f so that its local point p lands on the parent point q:
// the rotation about O that turns p's direction into q's, then a translation.
void AdjustCameraFrame(CFrame& f, const CVector3& p, const CVector3& q);

constexpr void CFrame::MoveLocal(const CVector3& v) { O += TransformVector(v, *this); }

// ---- Polygons --------------------------------------------------------------------------------

// Unit normal of a polygon whose vertices run clockwise seen from the side the normal points
// to. Fewer than three vertices, or a degenerate polygon, give the zero vector.
void PolygonNormal(CVector3& out, const CVector3* vertices, int count);
// For a closed polygon and a point P, finds the run of consecutive edges that face P: P lies
// strictly to the left of the edge (outside, for a clockwise polygon). A run that wraps past the last vertex joins the run at the
// start. Returns false when no edge faces P; otherwise first and last receive the 0-based
// indices of the run's first and last vertex.
bool FindFacingEdgeRun(const CPoint2D* points, int count, const CPoint2D& p, int& first, int& last);
