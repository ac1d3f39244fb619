#pragma once

#include <vector>

#include "model/Geometry.h"

// A Transform's fields: the frame is T * R * SO * S * SO^-1 with the axes as columns.
struct CVrmlTransform {
    CVector3 translation{0, 0, 0};
    double rotation[4] = {0, 0, 1, 0};          // unit axis, angle
    double scaleOrientation[4] = {0, 0, 1, 0};  // unit axis, angle
    CVector3 scale{1, 1, 1};
};

// The polar decomposition of a frame. Axes with a negative determinant are mirrored back (the
// last singular direction flipped) and zero scales become a tiny positive one, since VRML
// requires scale > 0; such frames travel exactly in our extension. False for those frames and
// for non-finite ones (which give the identity).
bool DecomposeFrame(const CFrame& frame, CVrmlTransform& out);
CFrame ComposeTransform(const CVrmlTransform& t);

// A rotation matrix (columns) to a unit axis and angle, and back.
void MatrixToAxisAngle(const CVector3& x, const CVector3& y, const CVector3& z, double out[4]);
void AxisAngleToMatrix(const double axisAngle[4], CVector3& x, CVector3& y, CVector3& z);

// Triangles covering a planar polygon with holes (holes left open): indices into the
// concatenation of the outer contour's vertices and each hole's, in order. The triangles keep
// the outer contour's winding. Empty when the polygon is degenerate.
std::vector<int> TriangulateWithHoles(const std::vector<const std::vector<CVector3>*>& contours);

// True when the polygon is convex (all turns the same way about its normal).
bool IsConvexPolygon(const std::vector<CVector3>& vertices);
// True when the polygon has three distinct vertices that are not collinear.
bool IsDrawablePolygon(const std::vector<CVector3>& vertices);
