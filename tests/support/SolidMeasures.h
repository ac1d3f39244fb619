#pragma once

#include <vector>

#include "model/FacesetNode.h"

namespace vireon::test {

// The volume a closed face set encloses, by the divergence theorem over its faces (holes
// subtracted from their face): positive when every face is wound counter-clockwise seen from
// outside, negative when the solid is inside out.
double EnclosedVolume(const CFacesetNode& faceset);
// The sum of EnclosedVolume over the face sets of a subtree.
double SceneVolume(CSceneNode* root);

// For a prism between z = -depth / 2 and z = +depth / 2 (caps and vertical walls): the indices
// of the faces whose normal (FaceNormal) does not point out of the solid, or is zero. The
// cross-section is taken from the contours that lie in the plane z = +depth / 2, read by the
// even-odd rule, so a wrong winding cannot hide itself.
std::vector<int> FacesNotFacingOut(const CFacesetNode& prism, double depth);

} // namespace vireon::test
