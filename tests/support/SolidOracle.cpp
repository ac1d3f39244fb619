/*
 * Turns the shell check's text into a GoogleTest result: empty text passes, other text becomes the
 * failure message, and a single face set is checked as a one-element list.
 */
#include "tests/support/SolidOracle.h"

namespace vireon::test {

::testing::AssertionResult IsClosedSolid(const std::vector<const CFacesetNode*>& facesets, double tolerance)
{
    const std::string fault = FindOpenEdge(facesets, tolerance);
    if (!fault.empty())
        return ::testing::AssertionFailure() << fault;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsClosedSolid(const CFacesetNode& faceset, double tolerance)
{
    return IsClosedSolid(std::vector<const CFacesetNode*>{&faceset}, tolerance);
}

} // namespace vireon::test
