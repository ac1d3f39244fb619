// Scenes written in every form and read back give equal graphs, and writing again gives the
// same bytes.

#include <gtest/gtest.h>

#include <cstdlib>

#include "libs/sceneio/SceneIo.h"
#include "model/FacesetNode.h"
#include "tests/libs/sceneio/SceneFixture.h"
#include "tests/support/LocaleGuard.h"
#include "tests/support/SceneDump.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using namespace vireon::test;

namespace {

struct FormCase {
    const char* file;
    uint32_t flags;
    int readResult;
};

constexpr FormCase kForms[] = {
    {"scene.wrl", 0, 0},
    {"packed.wrl", kSceneWriteCompress, 1},
    {"scene.k4t", 0, 0},
    {"scene.hvq", 0, 1},
};

// Looks at direct children only, which is where MakeReadingRoot puts the free camera.
int CountFreeCameras(const CGroupNode& group)
{
    int n = 0;
    for (const CSceneNode* child : group.GetChildren())
        if (child->GetType() == kNodeCamera && static_cast<const CCameraNode*>(child)->IsFree())
            ++n;
    return n;
}

class SceneRoundTrip : public ::testing::TestWithParam<FormCase> {
protected:
    CScopedModelGlobals globals;
    CTempFolder temp{"sceneio"};
};

// The fixture scene marks no camera as free, while the root read into has one. The equal snapshots
// and equal bytes therefore also show that neither the snapshot nor the writer includes the free
// camera.
TEST_P(SceneRoundTrip, GivesEqualGraphsAndStableBytes)
{
    const FormCase& form = GetParam();
    auto scene = BuildFixtureScene(temp.Folder());
    const CSceneSnapshot expected = TakeFileSnapshot(*scene, temp.Folder());
    const fs::path file = temp.Path(form.file);
    ASSERT_EQ(SIOWriteScene(scene.get(), file.c_str(), form.flags), 0);

    auto read = MakeReadingRoot();
    ASSERT_EQ(SIOReadScene(read.get(), file.c_str(), nullptr), form.readResult);
    EXPECT_EQ(CountFreeCameras(*read), 1);
    // Other code takes the head child to be the free camera, so the nodes read must come after it.
    EXPECT_TRUE(static_cast<const CCameraNode*>(read->GetChildren().GetHead())->IsFree());
    EXPECT_EQ(TakeFileSnapshot(*read, temp.Folder()), expected);

    const std::string first = ReadFileBytes(file);
    // Keeps the outputs for checks outside the test build (other VRML readers, fuzz seeds).
    if (const char* keep = std::getenv("VIREON_SCENEIO_KEEP"))
        WriteFileBytes(fs::path(keep) / form.file, first);
    // The prefix goes in front so that the extension, and with it the format, stays the same.
    const fs::path again = temp.Path(std::string("again_") + form.file);
    ASSERT_EQ(SIOWriteScene(read.get(), again.c_str(), form.flags), 0);
    EXPECT_EQ(ReadFileBytes(again), first);
}

INSTANTIATE_TEST_SUITE_P(Forms, SceneRoundTrip, ::testing::ValuesIn(kForms),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // scene.wrl becomes scene_wrl.
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });

TEST(SceneLocale, TextDoesNotDependOnTheLocale)
{
    CScopedModelGlobals globals;
    CTempFolder temp{"sceneio"};
    auto scene = BuildFixtureScene(temp.Folder());
    ASSERT_EQ(SIOWriteScene(scene.get(), temp.Path("c.wrl").c_str(), 0), 0);
    const CSceneSnapshot expected = TakeFileSnapshot(*scene, temp.Folder());
    // Active until the end of the test, so the second write and the read both run under it. The
    // first write came before and serves as the reference.
    CLocaleGuard comma(CLocaleGuard::CommaDecimalNames());
    if (!comma.Active())
        GTEST_SKIP() << "no comma-decimal locale installed";
    ASSERT_EQ(SIOWriteScene(scene.get(), temp.Path("comma.wrl").c_str(), 0), 0);
    EXPECT_EQ(ReadFileBytes(temp.Path("comma.wrl")), ReadFileBytes(temp.Path("c.wrl")));
    auto read = MakeReadingRoot();
    ASSERT_EQ(SIOReadScene(read.get(), temp.Path("c.wrl").c_str(), nullptr), 0);
    EXPECT_EQ(TakeFileSnapshot(*read, temp.Folder()), expected);
}

class ObjectRoundTrip : public ::testing::TestWithParam<const char*> {
protected:
    CScopedModelGlobals globals;
    CTempFolder temp{"sceneio"};
};

// Goes round twice, since a level added on each trip would make the second result differ from the
// first.
TEST_P(ObjectRoundTrip, ContentComesBackWithoutANewLevel)
{
    auto scene = BuildFixtureScene(temp.Folder());
    // The room as an object: its content, recentred by the caller.
    auto object = MakeIdentityPosit();
    // Relies on the fixture scene having its room as first child.
    CPositNode* room = static_cast<CPositNode*>(scene->GetChildren().GetHead());
    for (const CSceneNode* child : room->GetChildren()) {
        // Copies, so the scene keeps its own children; the parent link and the list entry are made
        // in separate steps.
        auto copy = child->Clone();
        copy->SetParent(object.get());
        object->GetChildren().AddTail(copy.release());
    }
    const CSceneSnapshot expected = TakeFileSnapshot(*object, temp.Folder());
    const fs::path file = temp.Path(std::string("object") + GetParam());
    ASSERT_EQ(SIOWriteScene(object.get(), file.c_str(), 0), 0);
    auto read = MakeIdentityPosit();
    // Either success value will do, 0 or 1, as only the content matters here.
    ASSERT_GE(SIOReadScene(read.get(), file.c_str(), nullptr), 0);
    EXPECT_EQ(TakeFileSnapshot(*read, temp.Folder()), expected);

    const fs::path second = temp.Path(std::string("second") + GetParam());
    ASSERT_EQ(SIOWriteScene(read.get(), second.c_str(), 0), 0);
    auto again = MakeIdentityPosit();
    ASSERT_GE(SIOReadScene(again.get(), second.c_str(), nullptr), 0);
    EXPECT_EQ(TakeFileSnapshot(*again, temp.Folder()), expected);
}

// Adding 1 skips the dot, which a test name may not contain.
INSTANTIATE_TEST_SUITE_P(Forms, ObjectRoundTrip, ::testing::Values(".vcd", ".k4t"),
                         [](const auto& info) { return std::string(info.param + 1); });

// Reads one file into a plain group and into a root, then clears the title, summary and music on
// the root. What is left has to match the group.
TEST(SceneIntoGroup, GivesTheContentWithoutTheRootTexts)
{
    CScopedModelGlobals globals;
    CTempFolder temp("sceneio");
    auto scene = BuildFixtureScene(temp.Folder());
    for (const char* name : {"g.wrl", "g.k4t"}) {
        const fs::path file = temp.Path(name);
        ASSERT_EQ(SIOWriteScene(scene.get(), file.c_str(), 0), 0);
        auto group = std::make_unique<CGroupNode>();
        ASSERT_EQ(SIOReadScene(group.get(), file.c_str(), nullptr), 0);
        auto asRoot = std::make_unique<CRootNode>();
        ASSERT_EQ(SIOReadScene(asRoot.get(), file.c_str(), nullptr), 0);
        asRoot->SetTitleText(std::nullopt);
        asRoot->SetSummaryText(std::nullopt);
        // A named variable, because ExchangeMidiFile needs an object to swap with; it holds the
        // old path afterwards.
        std::optional<std::string> none;
        asRoot->ExchangeMidiFile(none);
        // Same children, and nothing of the root's texts.
        CSceneSnapshot g = TakeFileSnapshot(*group, temp.Folder()), r = TakeFileSnapshot(*asRoot, temp.Folder());
        EXPECT_EQ(g.bytes, r.bytes) << name;
        // Compares from the first line break on, so the first lines may differ. Both texts must
        // contain a line break, or substr throws.
        EXPECT_EQ(g.rest.substr(g.rest.find('\n')), r.rest.substr(r.rest.find('\n'))) << name;
    }
}

} // namespace
