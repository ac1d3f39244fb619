#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/Geometry.h"

// Polygon helpers of the face builder.

// The Newell normal of a closed polygon, not normalised: its length is twice the area of the
// polygon's projection onto the plane it best fits. Zero for fewer than three vertices or a
// polygon without area.
CVector3 NewellNormal(const CVector3* vertices, size_t count);

// The largest distance of a vertex from the plane through the vertices' centroid with the unit
// normal given.
double PlaneDeviation(const CVector3* vertices, size_t count, const CVector3& unitNormal);

// Splits a polygon of count >= 3 vertices into count - 2 triangles of its own vertices, each
// wound as the polygon is (counter-clockwise about normal). Ear clipping in the plane of the
// normal, so concave polygons split correctly; a polygon with more than kMaxEarClipVertices
// vertices, or whose projection has no ear left (it crosses itself), is finished as a fan.
// Appends index triples into vertices to out.
inline constexpr size_t kMaxEarClipVertices = 512;
void SplitIntoTriangles(const CVector3* vertices, size_t count, const CVector3& normal,
                        std::vector<std::array<uint32_t, 3>>& out);
