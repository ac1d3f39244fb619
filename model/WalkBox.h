#pragma once

#include "model/Geometry.h"

class CSceneNode;

// Boxes kept per face set and per group for the solid operation's walk, so that a shape
// applied in one corner of a large world visits only the face sets near it.
//
// A node's walk box holds the outer-contour vertices of the faces the walk reaches from it,
// in the node's own coordinates: a face set's own faces; for a group (the root and posits
// included), its face-set children and its plain-group children, the way the walk descends.
// Boxes are computed when first asked and kept until marked stale. Every insertion into and
// removal from a face list or child list marks its owner and the owner's ancestors stale
// (the face and node edit actions, their undo and redo, readers and tree operations all go
// through those lists); moving vertices in place (TransformSubtree), a posit's frame change
// and a change of the live flag mark the nodes they change. A stale box is recomputed, never
// trusted. A box with a non-finite vertex coordinate spans everything.

// The node's walk box, computed first when it is stale. Empty (min above max) when the walk
// would visit no vertex below the node.
void GetWalkBox(const CSceneNode* node, CVector3& min, CVector3& max);
// Marks the node's box stale without touching its ancestors: for a node whose parent link
// may be out of date (a live flag change, a frame change).
void MarkOwnWalkBoxStale(const CSceneNode* node);
// Whether the node's box is kept and current; for tests.
bool IsWalkBoxCurrent(const CSceneNode* node);
