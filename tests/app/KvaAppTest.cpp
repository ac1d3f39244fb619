/*
 * Drives the application object without a shell: its settings steps, exit, start-up, idle passes
 * and the choice of events that count as idle messages. Settings steps are replaced by lambdas, so
 * a test sees when a load or save runs. Loading and saving hold a lock whose file path is derived
 * from the profile's path; a probe lock and a helper process observe it from outside. Tests that
 * use the profile call SetRegistryKey first, except the start-up test, where InitInstance sets the
 * key.
 */
#include "platform/IdleTask.h"
#include "app/KvaApp.h"
#include "platform/IdleDriver.h"
#include "platform/Messages.h"
#include "platform/Profile.h"
#include "platform/ProfileLock.h"
#include "platform/base/ProgramDir.h"
#include "tests/support/gui/PrivateProfile.h"
#include "tests/support/gui/ProfileLockHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test gets a profile folder of its own.
class KvaAppTest : public testing::Test {
protected:
    // The folder name is the key the tests pass to SetRegistryKey, so the two have to change
    // together.
    QString IniPath() const { return m_profile.Folder() + QStringLiteral("/Morvane/Vireon.ini"); }

    CPrivateProfile m_profile;
};

// Whether another holder would have to wait for the profile lock now.
bool ProfileLockIsHeld(const QString& iniPath)
{
    // A second lock object on the same file fails even within this process, so a settings step can
    // probe the lock its own application holds. The zero timeout makes it answer at once.
    QLockFile probe(CProfileLock::LockFilePath(iniPath));
    if (!probe.tryLock(0))
        return true;
    probe.unlock();
    return false;
}

// Replaces every step by a fake that logs its calls and whether it found the lock held.
void InstallLoggingSteps(CKvaApp& app, std::vector<std::string>& log, const QString& iniPath)
{
    // The reference matters: the steps are changed in the application's own table, not in copies.
    for (auto& step : app.GetSettingsSteps()) {
        const std::string name = step.name;
        // The name and path are captured by value because the lambdas outlive this loop; the log
        // is captured by reference and must outlive the application's use of the steps. The
        // UNLOCKED suffix spoils the comparison with the expected log, so one check covers both
        // order and locking.
        step.load = [&log, name, iniPath] { log.push_back("load " + name + (ProfileLockIsHeld(iniPath) ? "" : " UNLOCKED")); };
        step.save = [&log, name, iniPath] { log.push_back("save " + name + (ProfileLockIsHeld(iniPath) ? "" : " UNLOCKED")); };
    }
}

TEST_F(KvaAppTest, SettingsStepsLoadAndSaveInTheFixedOrderUnderTheLock)
{
    CKvaApp app;
    app.SetRegistryKey(QStringLiteral("Morvane"));
    ASSERT_EQ(app.GetSettingsSteps().size(), static_cast<size_t>(CKvaApp::kSettingsStepCount));
    std::vector<std::string> log;
    InstallLoggingSteps(app, log, IniPath());
    app.LoadSettings();
    app.SaveSettings();
    const std::vector<std::string> names = {"Document", "Tips", "Plan", "Galleries", "3D View", "Render engine",
                                            "Texture Mapper", "Paint Bar", "Color Bar", "Layouts", "Recent files"};
    std::vector<std::string> expected;
    for (const char* half : {"load ", "save "})
        for (const std::string& name : names)
            expected.push_back(half + name);
    // 22 entries: eleven loads, then eleven saves. Saving follows the same order as loading, not
    // the reverse.
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(ProfileLockIsHeld(IniPath()));
}

// The first load finds no value and gets the default 25, the save writes 40, and the other profile
// object writes 12. The last load must give 12; a value cached from the save would give 40.
TEST_F(KvaAppTest, StepsReadAndWriteTheProfileFileAsItIsAtThatMoment)
{
    CKvaApp app;
    app.SetRegistryKey(QStringLiteral("Morvane"));
    int loaded = 0;
    app.SetSettingsStep(CKvaApp::kDocumentSettings,
                        [&] { loaded = app.GetProfileInt("General", "UndoSize", 25); },
                        [&] { app.WriteProfileInt("General", "UndoSize", 40); });
    app.LoadSettings();
    EXPECT_EQ(loaded, 25);
    app.SaveSettings();
    EXPECT_TRUE(QFileInfo::exists(IniPath()));
    {
        CProfile other(IniPath());  // another instance changes the file in between
        other.WriteProfileInt("General", "UndoSize", 12);
    }
    app.LoadSettings();
    EXPECT_EQ(loaded, 12);
}

TEST_F(KvaAppTest, LoadSettingsWaitsWhileASecondProcessHoldsTheLock)
{
    auto helper = StartProfileLockHelper(IniPath(), "hold", 300);
    ASSERT_TRUE(WaitForHelperLock(IniPath()));
    ASSERT_TRUE(ProfileLockIsHeld(IniPath()));

    CKvaApp app;
    app.SetRegistryKey(QStringLiteral("Morvane"));
    bool releasedBeforeLoad = false;
    // Looks for the helper's file inside the step. After LoadSettings returns the file could be
    // there whether or not the load had waited.
    app.SetSettingsStep(CKvaApp::kDocumentSettings,
                        [&] { releasedBeforeLoad = QFileInfo::exists(IniPath() + QStringLiteral(".releasing")); }, {});
    {
        // The go-ahead comes last, once the lock is known to be held and the step is in place.
        // Given earlier, the helper could let go before LoadSettings had anything to wait for.
        QFile go(IniPath() + QStringLiteral(".go"));
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    }
    app.LoadSettings();
    // The step ran only after the helper had announced that it lets go.
    EXPECT_TRUE(releasedBeforeLoad);
    EXPECT_TRUE(helper->waitForFinished(10000));
    EXPECT_EQ(helper->exitCode(), 0);
}

TEST_F(KvaAppTest, ExitSavesTheSettingsOnlyWhenTheMainWindowWasShown)
{
    CKvaApp app;
    app.SetRegistryKey(QStringLiteral("Morvane"));
    int saves = 0;
    app.SetSettingsStep(CKvaApp::kStdProfileSettings, {}, [&] { ++saves; });
    app.ExitInstance();
    EXPECT_EQ(saves, 0);
    // With the value from construction the first exit saved nothing; -1 counts as a window that
    // has been shown.
    app.m_nCmdShow = -1;
    app.ExitInstance();
    EXPECT_EQ(saves, 1);
}

TEST_F(KvaAppTest, InitInstanceSetsTheProgramFolderParsesAndLoads)
{
    class CTestApp : public CKvaApp {
    public:
        // Overrides the start-up hook so that InitInstance works on a temporary folder instead of
        // the test program's own.
        void InitProgramDir() override { SetProgramDir(m_folder.path().toStdString()); }
        QTemporaryDir m_folder;
    };
    CTestApp app;
    // Start-up needs a render plug-in in the program folder.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/softrast.so"),
                            app.m_folder.filePath(QStringLiteral("softrast.so"))));
    int loads = 0;
    app.SetSettingsStep(CKvaApp::kDocumentSettings, [&] { ++loads; }, {});
    EXPECT_TRUE(app.InitInstance());
    // The stored program folder ends in a slash although it was set without one.
    EXPECT_EQ(GetProgramDir(), app.m_folder.path().toStdString() + "/");
    EXPECT_EQ(app.m_strRegistryKey, QStringLiteral("Morvane"));
    EXPECT_EQ(app.GetProfileFilePath(), IniPath());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(app.m_pszAppName, QStringLiteral("Vireon"));
    // The program folder is process-wide and now names a folder that is deleted with app, so it is
    // set back for later tests.
    InitProgramDir();
}

TEST_F(KvaAppTest, IdleTasksStepFromTheSecondPassOn)
{
    class CCountingTask : public CIdleTask {
    public:
        void Step() override
        {
            // The task removes itself from inside its own step, which the pass over the task list
            // has to tolerate.
            if (++m_steps == 2)
                Remove();
        }
        int m_steps = 0;
    };
    CKvaApp app;
    CCountingTask task;
    AddIdleTask(&task);
    CIdleDriver& driver = app.GetIdleDriver();
    driver.Restart();
    // Pass 0 refreshes command states, passes 1 and 2 step the task, which then is gone.
    EXPECT_EQ(driver.RunPasses(), 3);
    EXPECT_EQ(task.m_steps, 2);
    // The blink tick's pass only refreshes command states.
    EXPECT_TRUE(app.OnIdle(-1));
}

TEST_F(KvaAppTest, TimerTicksAndPrivateMessagesAreNotIdleMessages)
{
    CKvaApp app;
    QObject receiver;
    QTimerEvent tick(1);
    // If a timer tick counted, a running timer would keep setting off new idle passes with nothing
    // to do.
    EXPECT_FALSE(app.IsIdleMessage(&receiver, &tick));
    CMessageEvent privatePost(RegisterPrivateMessage("KVA_TestAppPrivate"), 0, 0, true);
    EXPECT_FALSE(app.IsIdleMessage(&receiver, &privatePost));
    // This post differs from the one before only in its name and in how the message was
    // registered; that alone decides the answer.
    CMessageEvent publicPost(RegisterWindowMessage("KVA_TestAppPublic"), 0, 0, true);
    EXPECT_TRUE(app.IsIdleMessage(&receiver, &publicPost));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(app.IsIdleMessage(&receiver, &key));
    QEvent paint(QEvent::UpdateRequest);
    EXPECT_FALSE(app.IsIdleMessage(&receiver, &paint));
}

} // namespace
