// Start-up: the order of the steps, the document and frame it makes, and how it fails.
#include "tests/app/ShellFixture.h"

#include "app/SplashWnd.h"
#include "doc/WriteSceneFile.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "platform/Profile.h"
#include "tests/support/SceneBuilders.h"
#include "renderhost/RenderKitList.h"
#include "model/TextureCache.h"
#include "model/UndoManager.h"
#include "platform/base/ProgramDir.h"
#include "res/resource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>

namespace vireon::test {
namespace {

const QString kNoRenderLibrary = QStringLiteral("An appropriate render library cannot be found");

// A file that is missing or cannot be opened reads as empty, so a before and after comparison also
// holds when the file never existed.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ShellTest, StartsWithTheSceneNamedOnTheCommandLine)
{
    // Written compressed so that the document's compress flag, checked below, has to come from the
    // file; a new scene has it off.
    WriteScene("house.wrl", true);
    ASSERT_TRUE(Start({QPath("house.wrl")}));
    ASSERT_NE(m_app->Frame(), nullptr);
    EXPECT_TRUE(m_app->Frame()->isVisible());
    EXPECT_EQ(m_app->Frame()->windowTitle(), QStringLiteral("Morvane Vireon - house"));
    EXPECT_TRUE(m_app->Doc()->GetCompressFlag());
    // The failing starts below expect any other value here, so this tells a completed start from
    // one that was cut short.
    EXPECT_EQ(m_app->m_nCmdShow, -1);
    EXPECT_TRUE(m_app->Frame()->acceptDrops());
    EXPECT_EQ(Finish(), 0);
}

// Ends without Finish, which leaves the application to TearDown.
TEST_F(ShellTest, StartsWithANewSceneAndTakesTheNoLogoSwitch)
{
    ASSERT_TRUE(Start({QStringLiteral("-nologo")}));
    EXPECT_FALSE(m_app->m_cmdInfo.m_bShowSplash);
    EXPECT_EQ(m_app->Frame()->windowTitle(), QStringLiteral("Morvane Vireon - Untitled"));
    EXPECT_FALSE(m_app->Doc()->GetCompressFlag());
}

TEST_F(ShellTest, SettingsAreLoadedBeforeTheDocumentIsMade)
{
    // A ground scene named in the profile reaches the new scene.
    CGroupNode ground;
    // The link order matters, because the children are compared by position further down.
    Link(&ground, MakeNamedPosit("Tree"));
    Link(&ground, MakeNamedPosit("Bench"));
    ASSERT_EQ(WriteSceneFile(&ground, Path("garden.wgr").c_str(), 0), 0);
    {
        CProfile profile(IniPath());
        // The profile holds the name without the .wgr extension, and the folder with a closing
        // slash.
        profile.WriteProfileString("General", "Ground", "garden");
        profile.WriteProfileString("General", "GroundPath", QString::fromStdString(Folder().string()) + "/");
        // The settings must be on disk before Start, since the application reads them through a
        // profile object of its own.
        ASSERT_TRUE(profile.Sync());
    }
    ASSERT_TRUE(Start());
    std::vector<CSceneNode*> children;
    for (CSceneNode* child : m_app->Doc()->GetSceneRoot()->GetChildren())
        children.push_back(child);
    ASSERT_EQ(children.size(), 3u);  // the free camera, then the ground's children
    // The casts rely on the positions: index 0 is the camera and is left alone, and the two ground
    // nodes follow in the order they were linked.
    EXPECT_EQ(static_cast<CPositNode*>(children[1])->GetName(), "Tree");
    EXPECT_EQ(static_cast<CPositNode*>(children[2])->GetName(), "Bench");
}

TEST_F(ShellTest, TheSceneLibraryHasTheCacheAndTheUndoLogBeforeTheSceneIsRead)
{
    WriteScene("house.wrl");
    // Created after the scene file is written, so that writing it leaves no entry in the log.
    CRecordingSceneLibrary library;
    ASSERT_TRUE(Start({QPath("house.wrl")}));
    const std::vector<std::string> expected = {"pixbank: the process cache", "logger: the undo log",
                                               "read " + Path("house.wrl").string()};
    // The whole log is compared, so an extra library call fails the test as much as a wrong order
    // does.
    EXPECT_EQ(ShellLog(), expected);
}

TEST_F(ShellTest, BuiltInLayoutsAreRegisteredInOrderUpToEight)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_app->GetBuiltInLayouts(), (std::vector<UINT>{132, 134, 133}));

    // A second application, never started, is enough to test the limit. Seven ids are followed by
    // 132, which makes eight; 134 and 133 are then dropped, so 132 stays last.
    CKvaApp app;
    for (UINT id = 1; id <= 7; ++id)
        app.RegisterBuiltInLayout(id);
    for (UINT id : {132u, 134u, 133u})
        app.RegisterBuiltInLayout(id);
    EXPECT_EQ(app.GetBuiltInLayouts().size(), CKvaApp::kMaxLayouts);
    EXPECT_EQ(app.GetBuiltInLayouts().back(), 132u);
}

TEST_F(ShellTest, NoRenderPluginEndsStartUpBeforeAnyFrame)
{
    // Built by hand because Start would set the program folder to one with a render plug-in. The
    // temporary folder used here has none.
    m_app = std::make_unique<CShellApp>();
    m_app->m_programDir = Folder().string() + "/";
    m_prompts.ExpectMessageBox(kNoRenderLibrary, IDOK);
    EXPECT_FALSE(m_app->InitInstance());
    ASSERT_EQ(m_prompts.Received().size(), 1u);
    EXPECT_EQ(m_prompts.Received()[0].Buttons(), static_cast<UINT>(MB_OK));
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    // ExitInstance is called even after a failed InitInstance and must then return a code other
    // than 0.
    EXPECT_NE(Finish(), 0);
    // Start-up stopped before the settings, so neither it nor the exit may have created the
    // settings file.
    EXPECT_FALSE(QFileInfo::exists(IniPath()));
}

TEST_F(ShellTest, AKitThatCannotBeLoadedAfterTheScanEndsStartUpAfterTheSettings)
{
    const QString plugin = QPath("softrast.so");
    // The copy lets the scan find a plug-in in the temporary folder; removing it later makes only
    // the load fail.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/softrast.so"), plugin));
    m_app = std::make_unique<CShellApp>();
    m_app->m_programDir = Folder().string() + "/";
    // Shows that start-up got as far as the settings. A failure in the scan would give the same
    // message but leave this false.
    bool settingsRan = false;
    // The tip settings come before the render settings: the plug-in goes between scan and load.
    m_app->SetSettingsStep(CKvaApp::kTipSettings, [&] { QFile::remove(plugin); settingsRan = true; }, {});
    m_prompts.ExpectMessageBox(kNoRenderLibrary, IDOK);
    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_TRUE(settingsRan);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    // Read after the failed start and before the exit, so a difference afterwards could only come
    // from Finish writing settings.
    const QByteArray before = ReadAll(IniPath());
    EXPECT_NE(Finish(), 0);
    EXPECT_EQ(ReadAll(IniPath()), before);
    // The registry is scanned again from the program's own folder for the next tests.
    InitProgramDir();
    // The kit list is shared by the process and was last filled from the temporary folder, so
    // later tests depend on this scan.
    EXPECT_TRUE(GetRenderKitList().ScanRenderKits());
}

TEST_F(ShellTest, ACommandLineFileThatCannotBeOpenedEndsStartUpWithOneMessage)
{
    struct Case {
        const char* what;
        std::string argument;
        QString message;  // empty: the document's own "Cannot open" message
    };
    Put("empty.wrl", "");
    std::filesystem::create_directories(Path("folder.wrl"));
    const std::vector<Case> cases = {
        {"missing", Path("missing.wrl").string(), QString()},
        {"folder", Path("folder.wrl").string(), QString()},
        {"empty file", Path("empty.wrl").string(), QStringLiteral("empty.wrl, line 1: the file is empty")},
    };
    // Each pass starts and finishes an application of its own, so a case also shows that the
    // failure before it left nothing in the way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QString::fromStdString(c.argument);
        // Queued before Start, because the message appears while InitInstance is running.
        m_prompts.ExpectMessageBox(c.message.isEmpty() ? QStringLiteral("Cannot open the scene %1.").arg(path) : c.message,
                                   IDOK);
        EXPECT_FALSE(Start({path}));
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
        EXPECT_EQ(g_pSplashWnd, nullptr);  // the failed start took its splash along
        EXPECT_EQ(m_app->Doc(), nullptr);
        EXPECT_NE(m_app->m_nCmdShow, -1);
        const QByteArray before = ReadAll(IniPath());
        EXPECT_NE(Finish(), 0);
        EXPECT_EQ(ReadAll(IniPath()), before);
        // An unused prompt would otherwise stay queued and be taken for the next case's.
        EXPECT_EQ(m_prompts.Remaining(), 0u);
    }
}

// An empty argument must not be taken as a file name: no message is expected, and the start ends
// with an untitled scene.
TEST_F(ShellTest, AnEmptyArgumentIsSkipped)
{
    ASSERT_TRUE(Start({QString()}));
    EXPECT_EQ(m_app->Frame()->windowTitle(), QStringLiteral("Morvane Vireon - Untitled"));
}

} // namespace
} // namespace vireon::test
