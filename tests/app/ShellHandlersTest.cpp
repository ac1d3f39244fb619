// The frame's handlers that need the real application: context help and the end of the sounds
// with the program.

#include "tests/app/ShellFixture.h"

#include "doc/BackgroundMusic.h"
#include "platform/CmdUI.h"
#include "platform/Sound.h"
#include "res/resource.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/gui/WaitFor.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

namespace vireon::test {
namespace {

TEST_F(ShellTest, ContextHelpAsksForTheHoveredMenuCommandOrTheHelpFinder)
{
    ASSERT_TRUE(Start({QStringLiteral("-nologo")}));
    CShellFrame* frame = m_app->Frame();
    EXPECT_TRUE(frame->OnCommandHelp(0));
    EXPECT_EQ(m_app->GetLastHelpRequest(), (CHelpRequest{0, HELP_FINDER}));

    QMenu* file = frame->menuBar()->actions().first()->menu();
    ASSERT_NE(file, nullptr);
    file->popup(frame->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    QAction* item = nullptr;
    for (QAction* action : file->actions())
        if (!action->isSeparator() && GetCommandId(action) != 0 && item == nullptr)
            item = action;
    ASSERT_NE(item, nullptr);
    file->setActiveAction(item);
    EXPECT_EQ(frame->GetTrackedMenuCommand(), GetCommandId(item));
    frame->OnCommandHelp(0);
    EXPECT_EQ(m_app->GetLastHelpRequest(), (CHelpRequest{0x10000 + GetCommandId(item), HELP_CONTEXTPOPUP}));
    file->hide();
    QApplication::processEvents();
    EXPECT_EQ(frame->GetTrackedMenuCommand(), 0u);
    EXPECT_EQ(Finish(), 0);
}

TEST_F(ShellTest, AnOpenedSceneWithMusicPlaysItAndANewSceneStopsIt)
{
    SoundTesting::SelectBackend(SoundTesting::Backend::Silent);
    SoundTesting::ClearLog();
    Put("tune.mid", MakeMidiFile(20));
    Put("concert.wrl", "#VRML V2.0 utf8\nSound { source AudioClip { url \"tune.mid\" } }\n"
                       "Transform { children Shape { geometry Box {} } }\n");
    ASSERT_TRUE(Start({QStringLiteral("-nologo"), QPath("concert.wrl")}));
    ASSERT_NE(g_nBackgroundMidiDevice, 0u);
    const std::vector<std::string> log = SoundTesting::Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().rfind("open sequencer ", 0), 0u) << log.front();
    EXPECT_NE(log.front().find("tune.mid"), std::string::npos) << log.front();

    // File > New replaces the scene; its root goes, and the music with it.
    m_app->Doc()->SetModifiedFlag(FALSE);
    ASSERT_TRUE(Run(ID_FILE_NEW));
    EXPECT_EQ(g_nBackgroundMidiDevice, 0u);
    EXPECT_EQ(SoundTesting::OpenDeviceCount(), 0);
    EXPECT_EQ(Finish(), 0);
}

TEST_F(ShellTest, TheMusicEndsWithTheProgram)
{
    SoundTesting::SelectBackend(SoundTesting::Backend::Silent);
    Put("tune.mid", MakeMidiFile(20));
    ASSERT_TRUE(Start({QStringLiteral("-nologo")}));
    m_prompts.ExpectFileDialog(PromptKind::FileOpen, QPath("tune.mid"));
    ASSERT_TRUE(Run(ID_FILE_ATTACH_MIDI));
    EXPECT_NE(g_nBackgroundMidiDevice, 0u);
    EXPECT_EQ(SoundTesting::OpenDeviceCount(), 1);
    m_app->Doc()->SetModifiedFlag(FALSE);
    m_app->Frame()->close();
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(g_nBackgroundMidiDevice, 0u);
    EXPECT_EQ(SoundTesting::OpenDeviceCount(), 0);
}

} // namespace
} // namespace vireon::test
