#pragma once

#include "model/Geometry.h"

class CSceneNode;
class CPositNode;

// Moving whole subtrees. Both change the nodes directly and record nothing: their callers
// pass nodes that are not part of the document (a clone being saved, an object being taken
// out of object edit mode).

// Applies F to the subtree: a posit's frame becomes ComposeFrames(frame, F) (with keepAxes
// only its origin moves, and its children take the difference so their world placement is
// the same); a picture's frame is composed in both modes; face-set vertices, hole vertices and
// texture-mapping points are taken through F; a camera's frame is composed and then made
// orthonormal again; groups pass F to their children.
void TransformSubtree(CSceneNode* node, const CFrame& F, bool keepAxes);

// Folds the posit's frame into its content and moves the content so that the centre of its
// bounds in the parent's coordinates lands on P; the posit's frame becomes the identity. An
// object without faces is moved by P. A flat object is centred like any other.
void CenterObjectAt(CPositNode* node, const CVector3& P);
