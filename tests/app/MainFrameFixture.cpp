/*
 * Gives the test frame a command table that maps kFrameOwnCommand to OnFrameOwn.
 */
#include "tests/app/MainFrameFixture.h"

namespace vireon::test {

BEGIN_COMMAND_TABLE(CTestMainFrame, CMainFrame)
    ON_COMMAND(kFrameOwnCommand, OnFrameOwn)
END_COMMAND_TABLE()

} // namespace vireon::test
