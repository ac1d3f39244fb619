#pragma once

#include "model/CutLoops.h"
#include "model/ShapeMesh.h"
#include "model/SolidOperation.h"

class CContour;
class CFace;
class CFacesetNode;

// The tool side of the face splitting: a tool face is cut by the planes of the target faces it
// crosses, its pieces on the kept side become scene faces in the target face sets, and its
// edges learn whether a kept region reaches them. The steps below are called by
// CShapeMesh::SplitToolFace in this order and work in the arrays of the run's state; they are
// declared here so that tests can drive them one by one.

// Tolerance of a point against a plane while cutting (an absolute distance).
inline constexpr double kCutPlaneTolerance = 5e-6;
// The chord tolerance per unit of chord length. Chord positions are t = (X - A) . (B - A),
// which is distance along the chord times |B - A|, so the tolerance in positions is this
// factor times |B - A|: 5e-6 of *distance* along the chord, whatever its length.
inline constexpr double kChordToleranceFactor = 5e-6;

// The chord in which the link's plane cuts tool face t, into the state's chord fields. False
// when there is none (the face does not cross the plane, or the chord is 1e-5 long or less).
// Raises CSolidOpError when the face's boundary passes the plane from front to back more than
// once: the face is not convex, and its chord would be wrong.
bool PlaneCutSegment(const CShapeMesh& mesh, CSolidOpState& state, int t, const CVector3& normal, double constant);

// Appends the pieces of the chord's line that lie inside the contour (which lies in the
// target plane), positioned against tool face t's plane; returns the number appended.
int ClipSegmentByContour(const CShapeMesh& mesh, CSolidOpState& state, int t, const CContour& contour,
                         CFacesetNode* owner);
// Repairs reversed pieces from position s on by exchanging ends with a forward piece that
// spans them, dropping pieces that become too short.
void NormalizeIntervals(CSolidOpState& state, int s);
// Cuts the hole pieces (from h on) out of the outer pieces (from s to h - 1) and removes them.
void SubtractHoleIntervals(CSolidOpState& state, int s, int h);
// Pieces from s that reach the chord's ends within tolerance are moved onto them and learn the
// tool edges they start and end on (-1 where they end inside the face).
void ClampIntervalsToChord(CSolidOpState& state, int s);
// Appends tool face t's boundary, one piece per edge split at the cut pieces' ends, directed
// as the face winds (reversed in extract mode).
void BuildFaceCutGraph(const CShapeMesh& mesh, CSolidOpState& state, int t, int mode);
// Checks that loop orientations alternate down the tree, allowing one loop of boundary
// pieces only to be skipped (stored as the state's skipped loop). False when invalid.
bool ValidateLoopTree(CSolidOpState& state);
// Gives the loops their owners (merging face sets one kept region reaches) and tool face t's
// edges their states. False on a conflict with a state an edge already has.
bool AssignEdgeStates(CShapeMesh& mesh, CSolidOpState& state, int t);
// Makes the scene faces and holes of the loops below parent (-1 for the roots).
void EmitLoopFaces(CShapeMesh& mesh, CSolidOpState& state, int t, int parent, CFace* host);
