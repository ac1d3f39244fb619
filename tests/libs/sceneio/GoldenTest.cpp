// The VRML text of one small scene, compared with a reviewed file.

#include <gtest/gtest.h>

#include <cstdlib>

#include "libs/sceneio/SceneIo.h"
#include "tests/libs/sceneio/SceneFixture.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using namespace vireon::test;

TEST(SceneGolden, SmallSceneWritesTheReviewedText)
{
    // Declared before scene, so scene is destroyed first and the globals last.
    CScopedModelGlobals globals;
    CTempFolder temp("sceneio");
    auto scene = BuildGoldenScene(temp.Folder());
    const fs::path file = temp.Path("golden.wrl");
    ASSERT_EQ(SIOWriteScene(scene.get(), file.c_str(), 0), 0);
    const fs::path golden = fs::path(VIREON_FIXTURES) / "sceneio" / "golden_small.wrl";
    // With this variable set, the run's own output replaces the stored text before the comparison,
    // which then says nothing about correctness; the changed file has to be judged by eye.
    if (std::getenv("VIREON_UPDATE_GOLDEN"))
        WriteFileBytes(golden, ReadFileBytes(file));
    EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(golden));
}
