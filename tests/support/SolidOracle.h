#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/FacesetNode.h"
#include "tests/support/SolidShellCheck.h"

namespace vireon::test {

// The checks every test of the solid operation makes on its results.

// The face set is a closed shell (FindOpenEdge, SolidShellCheck.h).
::testing::AssertionResult IsClosedSolid(const CFacesetNode& faceset, double tolerance = 2e-5);
// The same over several face sets taken together (a solid spread over face sets).
::testing::AssertionResult IsClosedSolid(const std::vector<const CFacesetNode*>& facesets,
                                         double tolerance = 2e-5);

} // namespace vireon::test
