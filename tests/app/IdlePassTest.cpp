// The idle pass's questions: the splash's end, the render engine and the gallery drive, each
// ending the pass, before the idle tasks.
#include "tests/app/ShellFixture.h"

#include "app/SplashWnd.h"
#include "app/TipDialog.h"
#include "doc/UpdateHint.h"
#include "gallery/GalleryBar.h"
#include "gallery/GallerySettings.h"
#include "platform/IdleTask.h"
#include "platform/base/TickCount.h"
#include "res/resource.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "renderhost/RenderKitList.h"

#include <QtCore/QCoreApplication>

#include <filesystem>

namespace vireon::test {
namespace {

// The two question texts tell the scripted answers apart: each expected box is given one of them
// together with the button it returns.
const QString kResetEngine = QStringLiteral(
    "Your screen resolution or hardware configuration has been changed.\nDo you want to reset to the appropriate "
    "render engine?");
const QString kDriveNotReady = QStringLiteral("The KVA CD-ROM is not accessible. The device is not ready");

// Counts its steps and does not take itself off the task list, so the test that adds it must
// remove it again.
class CCountingTask : public CIdleTask {
public:
    void Step() override { ++m_steps; }
    int m_steps = 0;
};

// Starts the shell for each test with a hint counter attached as a view. The drive flag and the
// render kit list are global, so TearDown puts both back; a test that fails midway then leaves no
// question behind for the next one.
class IdlePassTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Without the splash a pass goes straight to the other questions. The one test that needs
        // a splash creates its own.
        ASSERT_TRUE(Start({QStringLiteral("-nologo")}));
        m_app->Doc()->AddView(&m_counter);
        // A flag left TRUE would raise the drive question in tests that script no answer to it.
        g_bGalleryDriveNotReady = FALSE;
    }
    void TearDown() override
    {
        g_bGalleryDriveNotReady = FALSE;
        // The counter is a member of the fixture, so it leaves the document's view list while the
        // document can still be reached through m_app.
        m_app->Doc()->RemoveView(&m_counter);
        Finish();
        // The program folder's own kit again, for the tests that follow.
        GetRenderKitList().ScanRenderKits();
        GetRenderKitList().SelectRenderKit(0);
        // With recommended equal to current, the engine question no longer applies.
        GetRenderKitList().SetRecommendedKit(GetRenderKitList().GetCurrentKit());
        ShellTest::TearDown();
    }

    // Two copies of the real plug-in, a.so current and b.so recommended.
    void TwoKits()
    {
        // Both files are the same plug-in, so either one can be loaded and only the list entry
        // differs. The tests rely on a.so being kit 0 and b.so kit 1.
        const std::string plugin = QCoreApplication::applicationDirPath().toStdString() + "/softrast.so";
        std::filesystem::create_directories(Path("kits"));
        std::filesystem::copy_file(plugin, Path("kits/a.so"));
        std::filesystem::copy_file(plugin, Path("kits/b.so"));
        CRenderKitList& kits = GetRenderKitList();
        ASSERT_TRUE(kits.ScanRenderKits(Path("kits").string()));
        ASSERT_TRUE(kits.SelectRenderKit(0));
        // Current is kit 0 and recommended is kit 1. This difference is what makes the next idle
        // pass ask.
        kits.SetRecommendedKit(kits.GetKit(1));
    }

    // Whether each gallery bar of the frame has been asked to rebuild its previews since the
    // marks were cleared: a rebuild asks for a purging scan.
    std::vector<bool> Refreshed()
    {
        std::vector<bool> refreshed;
        for (CControlBar* bar : m_app->Frame()->GetControlBars())
            if (auto* gallery = dynamic_cast<CGalleryBar*>(bar))
                refreshed.push_back(gallery->m_bPurge != FALSE);
        return refreshed;
    }
    // Resets the marks directly, without a scan, so a later TRUE comes from the pass under test.
    void ClearRefreshMarks()
    {
        for (CControlBar* bar : m_app->Frame()->GetControlBars())
            if (auto* gallery = dynamic_cast<CGalleryBar*>(bar))
                gallery->m_bPurge = FALSE;
    }

    CHintCounter m_counter;
};

TEST_F(IdlePassTest, YesSwitchesTheEngineRefreshesThePreviewsAndTellsTheViewsOnce)
{
    TwoKits();
    CRenderKitList& kits = GetRenderKitList();
    ClearRefreshMarks();
    // The frame has six gallery bars. Checking the count and the cleared marks first gives the
    // later comparison a known start; adding a gallery bar changes the six here and below.
    ASSERT_EQ(Refreshed(), std::vector<bool>(6, false));
    m_prompts.ExpectMessageBox(kResetEngine, IDYES);
    EXPECT_TRUE(m_app->OnIdle(1));
    EXPECT_EQ(kits.GetCurrentKit(), kits.GetKit(1));
    EXPECT_EQ(kits.GetRecommendedKit(), kits.GetKit(1));
    EXPECT_EQ(Refreshed(), std::vector<bool>(6, true));
    EXPECT_EQ(m_counter.Count(kHintRenderEngine), 1);
    // FALSE means there was neither a question nor an idle task. The switch made current and
    // recommended agree, so nothing is left to ask.
    EXPECT_FALSE(m_app->OnIdle(1));  // asked once
    EXPECT_EQ(m_prompts.Received().size(), 1u);
}

// The answer No is remembered by moving the recommendation back to the current kit, here from kit
// 1 to kit 0. Setting the recommendation to kit 1 once more therefore brings the question back.
TEST_F(IdlePassTest, NoKeepsTheEngineAndIsNotAskedAgainUntilTheRecommendationChanges)
{
    TwoKits();
    CRenderKitList& kits = GetRenderKitList();
    m_prompts.ExpectMessageBox(kResetEngine, IDNO);
    EXPECT_TRUE(m_app->OnIdle(1));
    EXPECT_EQ(kits.GetCurrentKit(), kits.GetKit(0));
    EXPECT_EQ(kits.GetRecommendedKit(), kits.GetKit(0));
    EXPECT_EQ(m_counter.Count(kHintRenderEngine), 0);
    EXPECT_FALSE(m_app->OnIdle(1));

    kits.SetRecommendedKit(kits.GetKit(1));  // the display changed again
    m_prompts.ExpectMessageBox(kResetEngine, IDNO);
    EXPECT_TRUE(m_app->OnIdle(1));
    EXPECT_EQ(m_prompts.Received().size(), 2u);
}

TEST_F(IdlePassTest, AFailedSwitchKeepsTheEngineAndSendsNoHint)
{
    TwoKits();
    CRenderKitList& kits = GetRenderKitList();
    // Removed after the scan: the list still offers kit 1, but its file is gone when the switch
    // tries to load it. The recommendation then falls back to kit 0, as after a No.
    std::filesystem::remove(Path("kits/b.so"));
    ClearRefreshMarks();
    m_prompts.ExpectMessageBox(kResetEngine, IDYES);
    EXPECT_TRUE(m_app->OnIdle(1));
    EXPECT_EQ(kits.GetCurrentKit(), kits.GetKit(0));
    EXPECT_EQ(kits.GetRecommendedKit(), kits.GetKit(0));
    EXPECT_EQ(Refreshed(), std::vector<bool>(6, false));
    EXPECT_EQ(m_counter.Count(kHintRenderEngine), 0);
}

TEST_F(IdlePassTest, TheDriveQuestionRetriesUntilTheDriveIsReadyOrTheUserCancels)
{
    CShellFrame* frame = m_app->Frame();
    // Bars with a source folder are re-applied: that finds their main folder again.
    const QString marked = QStringLiteral("/marked/");
    std::vector<CGalleryBar*> bars{&frame->m_wndScenesBar, &frame->m_wndTextureBar, &frame->m_wndMoviesBar};
    // Puts a marker into each main folder that no real lookup yields, then gives the chosen bars a
    // source folder. A bar that is re-applied overwrites its marker.
    auto mark = [&](std::initializer_list<CGalleryBar*> withSource) {
        for (CGalleryBar* bar : bars)
            bar->m_strMainFolder = marked;
        for (CGalleryBar* bar : withSource)
            bar->m_strSourceFolder = QStringLiteral("/media/cdrom/gallery/");
    };
    // One entry for each bar in the order scenes, textures, movies; true where the marker has
    // gone.
    auto applied = [&] {
        std::vector<bool> result;
        for (CGalleryBar* bar : bars)
            result.push_back(bar->m_strMainFolder != marked);
        return result;
    };

    // Retry that finds the drive ready asks no more.
    mark({&frame->m_wndTextureBar, &frame->m_wndMoviesBar});
    g_bGalleryDriveNotReady = TRUE;
    m_prompts.ExpectMessageBox(kDriveNotReady, IDRETRY);
    EXPECT_TRUE(m_app->OnIdle(1));
    EXPECT_FALSE(g_bGalleryDriveNotReady);
    EXPECT_EQ(applied(), (std::vector<bool>{false, true, true}));
    // Re-applying uses up the source folder. That is why the second half, which gives one only to
    // the texture bar, expects the movies bar to be left alone.
    EXPECT_TRUE(frame->m_wndMoviesBar.m_strSourceFolder.isEmpty());
    EXPECT_FALSE(m_app->OnIdle(1));

    // Retry that finds it not ready again asks again; Cancel stops. Each Retry re-applies
    // only the galleries with a source folder.
    mark({&frame->m_wndTextureBar});
    // One retry will still find the drive away: the first box gets Retry, the galleries are
    // re-applied, the flag is up again and the second box gets Cancel.
    CShellFrame::s_nDriveStaysAway = 1;
    g_bGalleryDriveNotReady = TRUE;
    m_prompts.ExpectMessageBox(kDriveNotReady, IDRETRY).ExpectMessageBox(kDriveNotReady, IDCANCEL);
    EXPECT_TRUE(m_app->OnIdle(1));
    EXPECT_FALSE(g_bGalleryDriveNotReady);
    EXPECT_EQ(applied(), (std::vector<bool>{false, true, false}));
    // One box from the first half and two from the second.
    EXPECT_EQ(m_prompts.Received().size(), 3u);
    EXPECT_FALSE(m_app->OnIdle(1));
}

// The splash, the engine question, the drive question and a task are all pending at once, and each
// pass deals with just one, in that order.
TEST_F(IdlePassTest, TheFirstQuestionThatAppliesEndsThePassBeforeTheIdleTasks)
{
    TwoKits();
    CCountingTask task;
    AddIdleTask(&task);
    g_bTipOnStartUp = FALSE;
    // The splash is created at tick 0 and the clock is then set to exactly its minimum time, so it
    // is due at the first pass without any real waiting.
    SetTickCountForTesting(0);
    new CSplashWnd;
    SetTickCountForTesting(kSplashMinimumTime);
    g_bGalleryDriveNotReady = TRUE;

    EXPECT_TRUE(m_app->OnIdle(1));  // the splash goes
    EXPECT_EQ(g_pSplashWnd, nullptr);
    // The engine and the drive question were both due already, yet no box came up: ending the
    // splash used up the pass.
    EXPECT_TRUE(m_prompts.Received().empty());
    m_prompts.ExpectMessageBox(kResetEngine, IDNO);
    EXPECT_TRUE(m_app->OnIdle(1));  // the render engine
    EXPECT_TRUE(g_bGalleryDriveNotReady);
    m_prompts.ExpectMessageBox(kDriveNotReady, IDCANCEL);
    EXPECT_TRUE(m_app->OnIdle(1));  // the drive
    EXPECT_EQ(task.m_steps, 0);
    EXPECT_TRUE(m_app->OnIdle(1));  // the task
    EXPECT_EQ(task.m_steps, 1);
    // The task lives on this test's stack, so it must be off the global list before the test
    // returns.
    RemoveIdleTask(&task);
    g_bTipOnStartUp = TRUE;
}

} // namespace
} // namespace vireon::test
