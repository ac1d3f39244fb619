#pragma once

#include <functional>

#include "model/Geometry.h"
#include "model/SolidOperation.h"

class CContour;
class CFace;

// The target side of the face splitting: a scene face that the tool cut receives the section
// polygon as a hole, its outline and holes are re-traced into loops, and the face is replaced
// by the pieces outside the section (or, when collecting, inside it). The steps below are
// called by CShapeMesh::SplitTouchedTargets and work in the arrays of the run's state; they are
// declared here so that tests can drive them one by one.

// Edges of a target contour this short or shorter are merged into the next edge.
inline constexpr double kTargetShortEdge = 1e-5;

// Appends the contour's edges as pieces (outline edges as wound, hole edges backwards, so that
// holes run clockwise about the normal) and cuts them and every earlier piece at their
// crossings. Returns the number of pieces added.
int CollectTargetIntervals(CSolidOpState& state, const CContour& contour, bool hole, const CVector3& normal);

// Makes the link's face and holes from the traced loops: the old face is reused for a loop of
// its own outline, new faces take its whole appearance, holes the tool swallowed are dropped,
// and the old face is removed when no loop reused it.
void EmitTargetFaces(CSolidOpState& state, TargetFaceLink& link);

// Gives a new face (not yet in the scene, so nothing is recorded) the whole appearance of
// another: every appearance field with a texture reference of its own, a copy of the mapping
// and the moving-texture values.
void CopyFaceLook(const CFace& from, CFace& to);

// A test seam: asked once per traced target loop; answering true makes that trace count as a
// piece that closes no loop. Tests only; set it while no operation runs.
void SetTargetRetraceFailHook(std::function<bool()> hook);
