#pragma once

#include "model/Geometry.h"

class CSceneNode;
class CFacesetNode;

// Measuring subtrees: the box the plan editor fits its view to and places pasted and dropped
// objects with, and the bounds used when an object is saved or edited on its own.

// The box of the face vertices below node, taken through frame: the node's own frame is not
// applied, and a face set given as node is not measured itself. Posits compose their frames;
// pictures, cameras and call nodes add nothing, their content included. Empty (kEmptyBox)
// when nothing is measured.
void GetNodeBoundingBox(const CSceneNode* node, CBox3& box, const CFrame& frame);
// Widens box by node's contribution taken through frame (a posit's own frame included). An
// empty axis of box takes the first point as both of its bounds.
void AccumulateNodeBox(const CSceneNode* node, const CFrame& frame, CBox3& box);

// The bounds of the face vertices below node as two corners. With a null frame the corners
// start at (1e30, 1e30, 1e30) and (-1e30, -1e30, -1e30) and node is measured in its own
// coordinates; with a frame the corners are extended as they stand and a posit's or picture's
// own frame is composed into it. Pictures count; cameras add nothing. True when max exceeds
// min strictly on all three axes.
bool GetBounds(const CSceneNode* node, CVector3& min, CVector3& max, const CFrame* frame);
// The face-set part on its own, with the same rule for a null frame.
bool GetFacesetBounds(const CFacesetNode* faceset, CVector3& min, CVector3& max, const CFrame* frame);

// The corners GetBounds starts from when it is given no frame.
inline constexpr double kBoundsStart = 1e30;
// True when the corners hold at least one point (max >= min on every axis), whatever the
// extents; a flat or single-point object has bounds, a subtree without faces has none.
bool HasBounds(const CVector3& min, const CVector3& max);
