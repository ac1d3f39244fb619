#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/FacesetNode.h"

namespace vireon::test {

// The checks every test of the solid operation makes on its results.

// Every directed edge of the face set (outer contours as wound, hole contours reversed, since
// holes keep the outer contour's winding) is matched once by its reverse within tolerance.
// Where splitting leaves a T-junction, an edge counts as matched when collinear reverse pieces
// cover it exactly, without overlap. No directed edge may be covered twice in its own
// direction either.
::testing::AssertionResult IsClosedSolid(const CFacesetNode& faceset, double tolerance = 2e-5);
// The same over several face sets taken together (a solid spread over face sets).
::testing::AssertionResult IsClosedSolid(const std::vector<const CFacesetNode*>& facesets,
                                         double tolerance = 2e-5);

// The face sets of a subtree, in walk order (parent before children).
std::vector<CFacesetNode*> CollectFacesets(CSceneNode* node);

} // namespace vireon::test
