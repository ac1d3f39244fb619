#pragma once

#include <string>
#include <vector>

#include "model/FacesetNode.h"

// The closed-shell check of the solid operation's results, free of the test framework so that
// the fuzz targets use it too (tests use it through SolidOracle.h).
namespace vireon::test {

// Every directed edge of the face sets taken together (outer contours as wound, hole contours
// reversed, since holes keep the outer contour's winding) is matched once by its reverse
// within tolerance. Where splitting leaves a T-junction, an edge counts as matched when
// collinear reverse pieces cover it exactly, without overlap. No directed edge may be covered
// twice in its own direction either. Returns an empty string when that holds, otherwise a
// description of the first edge that fails, to 17 digits.
// With touching, solids in one face set may touch each other along an edge or a side (two
// solids joined that touched before, an island added into a cavity against its wall): an
// edge then only has to be covered as often in reverse as in its own direction (itself
// included), and edges matched exactly by a reverse edge are taken as closed first.
std::string FindOpenEdge(const std::vector<const CFacesetNode*>& facesets, double tolerance = 2e-5,
                         bool touching = false);

// The face sets of a subtree, in walk order (parent before children).
std::vector<CFacesetNode*> CollectFacesets(CSceneNode* node);

} // namespace vireon::test
