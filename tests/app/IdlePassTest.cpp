// The idle pass's questions: the splash's end, the render engine and the gallery drive, each
// ending the pass, before the idle tasks.
#include "tests/app/ShellFixture.h"

#include "app/SplashWnd.h"
#include "app/TipDialog.h"
#include "app/doc/UpdateHint.h"
#include "gallery/GalleryBar.h"
#include "gallery/GallerySettings.h"
#include "platform/IdleTask.h"
#include "platform/base/TickCount.h"
#include "res/resource.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "view3d/render/RenderKitList.h"

#include <QtCore/QCoreApplication>

#include <filesystem>

namespace vireon::test {
namespace {

const QString kResetEngine = QStringLiteral(
    "Your screen resolution or hardware configuration has been changed.\nDo you want to reset to the appropriate "
    "render engine?");
const QString kDriveNotReady = QStringLiteral("The KVA CD-ROM is not accessible. The device is not ready");

class CCountingTask : public CIdleTask {
public:
    void Step() override { ++m_steps; }
    int m_steps = 0;
};

class IdlePassTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(Start({QStringLiteral("-nologo")}));
        m_app->Doc()->AddView(&m_counter);
        g_bGalleryDriveNotReady = FALSE;
    }
    void TearDown() override
    {
        g_bGalleryDriveNotReady = FALSE;
        m_app->Doc()->RemoveView(&m_counter);
        Finish();
        // The program folder's own kit again, for the tests that follow.
        GetRenderKitList().ScanRenderKits();
        GetRenderKitList().SelectRenderKit(0);
        GetRenderKitList().SetRecommendedKit(GetRenderKitList().GetCurrentKit());
        ShellTest::TearDown();
    }

    // Two copies of the real plug-in, a.so current and b.so recommended.
    void TwoKits()
    {
        const std::string plugin = QCoreApplication::applicationDirPath().toStdString() + "/softrast.so";
        std::filesystem::create_directories(Path("kits"));
        std::filesystem::copy_file(plugin, Path("kits/a.so"));
        std::filesystem::copy_file(plugin, Path("kits/b.so"));
        CRenderKitList& kits = GetRenderKitList();
        ASSERT_TRUE(kits.ScanRenderKits(Path("kits").string()));
        ASSERT_TRUE(kits.SelectRenderKit(0));
        kits.SetRecommendedKit(kits.GetKit(1));
    }

    // The preview rebuilds of every gallery bar of the frame.
    std::vector<int> RefreshCounts()
    {
        std::vector<int> counts;
        for (CControlBar* bar : m_app->Frame()->GetControlBars())
            if (auto* gallery = dynamic_cast<CGalleryBar*>(bar))
                counts.push_back(gallery->m_nRefreshPreviewsCount);
        return counts;
    }

    CHintCounter m_counter;
};

TEST_F(IdlePassTest, YesSwitchesTheEngineRefreshesThePreviewsAndTellsTheViewsOnce)
{
    TwoKits();
    CRenderKitList& kits = GetRenderKitList();
    std::vector<int> refreshes = RefreshCounts();
    ASSERT_EQ(refreshes.size(), 6u);
    m_prompts.ExpectMessageBox(kResetEngine, IDYES);
    EXPECT_TRUE(m_app->OnIdle(1));
    EXPECT_EQ(kits.GetCurrentKit(), kits.GetKit(1));
    EXPECT_EQ(kits.GetRecommendedKit(), kits.GetKit(1));
    for (int& count : refreshes)
        ++count;
    EXPECT_EQ(RefreshCounts(), refreshes);
    EXPECT_EQ(m_counter.Count(kHintRenderEngine), 1);
    EXPECT_FALSE(m_app->OnIdle(1));  // asked once
    EXPECT_EQ(m_prompts.Received().size(), 1u);
}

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
    std::filesystem::remove(Path("kits/b.so"));
    const std::vector<int> refreshes = RefreshCounts();
    m_prompts.ExpectMessageBox(kResetEngine, IDYES);
    EXPECT_TRUE(m_app->OnIdle(1));
    EXPECT_EQ(kits.GetCurrentKit(), kits.GetKit(0));
    EXPECT_EQ(kits.GetRecommendedKit(), kits.GetKit(0));
    EXPECT_EQ(RefreshCounts(), refreshes);
    EXPECT_EQ(m_counter.Count(kHintRenderEngine), 0);
}

TEST_F(IdlePassTest, TheDriveQuestionRetriesUntilTheDriveIsReadyOrTheUserCancels)
{
    CShellFrame* frame = m_app->Frame();
    frame->m_wndTextureBar.m_strSourcePath = QStringLiteral("/media/cdrom/textures");
    frame->m_wndMoviesBar.m_strSourcePath = QStringLiteral("/media/cdrom/movies");
    auto applied = [frame] {
        return std::vector<int>{frame->m_wndScenesBar.m_nApplySettingsCount, frame->m_wndTextureBar.m_nApplySettingsCount,
                                frame->m_wndMoviesBar.m_nApplySettingsCount};
    };
    const std::vector<int> before = applied();

    // Retry that finds the drive ready asks no more.
    g_bGalleryDriveNotReady = TRUE;
    m_prompts.ExpectMessageBox(kDriveNotReady, IDRETRY);
    EXPECT_TRUE(m_app->OnIdle(1));
    EXPECT_FALSE(g_bGalleryDriveNotReady);
    EXPECT_EQ(applied(), (std::vector<int>{before[0], before[1] + 1, before[2] + 1}));
    EXPECT_FALSE(m_app->OnIdle(1));

    // Retry that finds it not ready again asks again; Cancel stops. Each Retry re-applies
    // only the galleries with a source path.
    frame->m_wndTextureBar.m_strSourcePath = QStringLiteral("/media/cdrom/textures");
    const std::vector<int> second = applied();
    CShellFrame::s_nDriveStaysAway = 1;
    g_bGalleryDriveNotReady = TRUE;
    m_prompts.ExpectMessageBox(kDriveNotReady, IDRETRY).ExpectMessageBox(kDriveNotReady, IDCANCEL);
    EXPECT_TRUE(m_app->OnIdle(1));
    EXPECT_FALSE(g_bGalleryDriveNotReady);
    EXPECT_EQ(applied(), (std::vector<int>{second[0], second[1] + 1, second[2]}));
    EXPECT_EQ(m_prompts.Received().size(), 3u);
    EXPECT_FALSE(m_app->OnIdle(1));
}

TEST_F(IdlePassTest, TheFirstQuestionThatAppliesEndsThePassBeforeTheIdleTasks)
{
    TwoKits();
    CCountingTask task;
    AddIdleTask(&task);
    g_bTipOnStartUp = FALSE;
    SetTickCountForTesting(0);
    new CSplashWnd;
    SetTickCountForTesting(kSplashMinimumTime);
    g_bGalleryDriveNotReady = TRUE;

    EXPECT_TRUE(m_app->OnIdle(1));  // the splash goes
    EXPECT_EQ(g_pSplashWnd, nullptr);
    EXPECT_TRUE(m_prompts.Received().empty());
    m_prompts.ExpectMessageBox(kResetEngine, IDNO);
    EXPECT_TRUE(m_app->OnIdle(1));  // the render engine
    EXPECT_TRUE(g_bGalleryDriveNotReady);
    m_prompts.ExpectMessageBox(kDriveNotReady, IDCANCEL);
    EXPECT_TRUE(m_app->OnIdle(1));  // the drive
    EXPECT_EQ(task.m_steps, 0);
    EXPECT_TRUE(m_app->OnIdle(1));  // the task
    EXPECT_EQ(task.m_steps, 1);
    RemoveIdleTask(&task);
    g_bTipOnStartUp = TRUE;
}

} // namespace
} // namespace vireon::test
