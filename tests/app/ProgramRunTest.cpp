// The built program, started as a user starts it: offscreen, with a scene path relative to the
// folder it is started in; a termination request closes it like File > Exit.
#include "tests/support/TempFolder.h"

#include "doc/WriteSceneFile.h"
#include "model/GroupNode.h"
#include "tests/support/SceneBuilders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace vireon::test {
namespace {

class ProgramRunTest : public testing::Test, protected CTempFolder {
protected:
    std::unique_ptr<QProcess> StartProgram(const QStringList& args)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(Path("config").string()));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(QString::fromStdString(Folder().string()));
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/vireon"), args);
        return process;
    }
};

TEST_F(ProgramRunTest, StartsOnARelativeSceneAndEndsWithZeroWhenClosed)
{
    CGroupNode scene;
    Link(&scene, MakeNamedPosit("Tower"));
    ASSERT_EQ(WriteSceneFile(&scene, Path("house.wrl").c_str(), 0), 0);

    auto process = StartProgram({QStringLiteral("house.wrl")});
    ASSERT_TRUE(process->waitForStarted(10000));
    // Start-up reads the settings, the plug-in and the scene; give it time, then ask it to end
    // as the desktop does.
    EXPECT_FALSE(process->waitForFinished(3000)) << "the program ended by itself";
    ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
    ASSERT_TRUE(process->waitForFinished(30000));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);

    // The run was shown, so the settings were saved with the scene in the recent files.
    QSettings ini(QString::fromStdString(Path("config/Morvane/Vireon.ini").string()), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("Recent File List/File1")).toString().toStdString(), Path("house.wrl").string());
}

} // namespace
} // namespace vireon::test
