/*
 * Checks how scene reading and writing report trouble: a parse error becomes a question to the
 * user, and an exception from the scene library becomes a negative return value. Scripted prompts
 * and a fake library stand in for the user and the real parser.
 */
#include "app/SceneIoCalls.h"
#include "model/GroupNode.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/app/FakeSceneLibrary.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace vireon::test {
namespace {

TEST(SceneIoCallsTest, TheParsePromptOffersToContinueWithNoAsTheDefault)
{
    CScriptedPrompts prompts;
    prompts.ExpectMessageBox(QStringLiteral("line 3: bad\n\nIgnore error and continue parsing?"), IDYES);
    EXPECT_TRUE(ParseErrorPrompt("line 3: bad", 1));
    // Buttons count from zero, so default button 1 of a Yes/No box is No.
    const CPromptRequest& question = prompts.Received()[0];
    EXPECT_EQ(question.Buttons(), MB_YESNO);
    EXPECT_EQ(question.Icon(), MB_ICONEXCLAMATION);
    EXPECT_EQ(question.DefaultButton(), 1);

    prompts.ExpectMessageBox(QStringLiteral("line 3: bad\n\nIgnore error and continue parsing?"), IDNO);
    EXPECT_FALSE(ParseErrorPrompt("line 3: bad", 1));
    prompts.ExpectMessageBox(QStringLiteral("line 9: the file ends early"), IDOK);
    // With 0 as second argument there is nothing to continue: the box has only OK, and the answer
    // is false.
    EXPECT_FALSE(ParseErrorPrompt("line 9: the file ends early", 0));
    EXPECT_EQ(prompts.Received()[2].Buttons(), MB_OK);
}

TEST(SceneIoCallsTest, AFaultInsideTheLibraryBecomesAnErrorAndReleasesTheLock)
{
    CScopedModelGlobals globals;
    CFakeSceneLibrary library;
    library.Script("/faulty.wrl", CFakeSceneLibrary::Throws());
    library.m_throwOnWrite = true;
    CGroupNode group;
    EXPECT_EQ(ReadSceneLocked(&group, "/faulty.wrl", nullptr), -1);
    {
        // The write runs with the lock already held by its caller, whereas the read above is
        // called without it.
        std::lock_guard lock(SceneIoLock);
        EXPECT_EQ(WriteSceneFile(&group, "/tmp/faulty.wrl", 0), -10);
    }
    // Another thread gets the lock: nothing was left holding it.
    auto other = std::async(std::launch::async, [] {
        std::unique_lock lock(SceneIoLock, std::try_to_lock);
        return lock.owns_lock();
    });
    EXPECT_TRUE(other.get());
}

} // namespace
} // namespace vireon::test
