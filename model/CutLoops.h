#pragma once

#include <cmath>
#include <cstdint>

#include "model/Geometry.h"
#include "model/SolidOperation.h"

class CContour;

// The loop machinery shared by both sides of the face splitting: directed pieces in the
// state's interval array are linked end to start into closed loops (always taking the
// leftmost turn), the loops are arranged in a containment tree, and a loop becomes a contour.
// All of them work in the arrays of the run's state.

// Two points closer than this on every axis are one point of a loop. Pieces that meet at a
// point are cut from different faces, whose vertices may lie off their planes by up to the
// plane tolerance (5e-6), so their ends agree only to about that; the tolerance is just
// above it, and well below the size of the smallest real feature the operation keeps apart
// (a corner poking through a face by a little more than the plane tolerance).
inline constexpr double kCutPointTolerance = 6e-6;
// The tolerance of the 2-D containment tests.
inline constexpr double kCutAreaTolerance = 5e-6;
// Mean width (twice the area over the perimeter) below which a loop is flat: it encloses
// nothing and only runs out and back along a line. A width, not an area, so that a small
// loop of real extent, such as a corner poking through a face by a hair, is never taken
// for a flat one; the two sides of the splitting, which see such a corner in loops of
// different shapes, then agree.
inline constexpr double kCutFlatWidth = 1e-9;

// Whether a and b lie within kCutPointTolerance of each other on every axis. Inline: the loop
// tracer asks it of every candidate piece.
inline bool SameCutPoint(const CVector3& a, const CVector3& b)
{
    return std::fabs(a.x - b.x) <= kCutPointTolerance && std::fabs(a.y - b.y) <= kCutPointTolerance &&
           std::fabs(a.z - b.z) <= kCutPointTolerance;
}

// Links the pieces from position i on into one loop about the reference normal, moving them
// so that the loop's pieces are consecutive from position i, and appends the loop. Returns the
// number of positions consumed: the loop's piece count, or 1 when piece i closes no loop.
int TraceCutLoop(CSolidOpState& state, int i, const CVector3& normal);

// Chooses the two coordinates kept for 2-D tests in a plane with this normal (the largest
// component is dropped) and stores them as the state's u and v axes.
void ChooseProjectionAxes(CSolidOpState& state, const CVector3& normal);

// Whether every start point of the inner loop's pieces lies inside the outer loop's polygon or
// on its boundary (within kCutAreaTolerance), in the projection axes. A flat outer loop
// contains nothing.
bool LoopInsideLoop(const CSolidOpState& state, int outer, int inner);

// Gives every loop its parent, the smallest earlier-built loop containing it.
void BuildLoopTree(CSolidOpState& state);

// The contour whose points are the start points of the loop's pieces, in loop order or, when
// reversed, from the last to the first.
void LoopToContour(const CSolidOpState& state, int loop, CContour& contour, bool reversed);
