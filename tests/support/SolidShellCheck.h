#pragma once

#include <string>
#include <vector>

#include "model/FacesetNode.h"

// The closed-shell check of the solid operation's results as a message, free of the test
// framework so that the fuzz targets use it too (tests use it through SolidOracle.h).
namespace vireon::test {

// The face sets taken together are a closed shell by the solid operation's own shell check
// (FindShellFault, model/SolidOperation.h): by its exact rule, or with touching by its rule
// for solids that touch along an edge or a side. Returns an empty string when they are,
// "no edges" when they hold no face, otherwise the first edge that fails, to 17 digits.
std::string FindOpenEdge(const std::vector<const CFacesetNode*>& facesets, double tolerance = 2e-5,
                         bool touching = false);

// The face sets of a subtree, in walk order (parent before children).
std::vector<CFacesetNode*> CollectFacesets(CSceneNode* node);

} // namespace vireon::test
