// The frame's handlers that need the real application: context help and the end of the sounds
// with the program.

#include "tests/app/ShellFixture.h"

#include "app/TextureMonitor.h"
#include "doc/BackgroundMusic.h"
#include "model/TextureLoader.h"
#include "platform/CmdUI.h"
#include "platform/Sound.h"
#include "res/resource.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/gui/TestArtifacts.h"
#include "tests/support/gui/WaitFor.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTreeWidget>
#include <QtTest/QTest>

#include <QtCore/QPointer>

#include <algorithm>

namespace vireon::test {
namespace {

// Help depends on what is tracked at that moment: with no menu open the request is for the finder,
// and with an item active it is for that item's command.
TEST_F(ShellTest, ContextHelpAsksForTheHoveredMenuCommandOrTheHelpFinder)
{
    ASSERT_TRUE(Start({QStringLiteral("-nologo")}));
    CShellFrame* frame = m_app->Frame();
    EXPECT_TRUE(frame->OnCommandHelp(0));
    EXPECT_EQ(m_app->GetLastHelpRequest(), (CHelpRequest{0, HELP_FINDER}));

    QMenu* file = frame->menuBar()->actions().first()->menu();
    ASSERT_NE(file, nullptr);
    // popup returns at once, unlike exec, so the test can go on working with the open menu; the
    // event pass lets it appear.
    file->popup(frame->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    QAction* item = nullptr;
    // Keeps the first entry that is neither a separator nor without a command id; the item ==
    // nullptr test stops later entries from replacing it.
    for (QAction* action : file->actions())
        if (!action->isSeparator() && GetCommandId(action) != 0 && item == nullptr)
            item = action;
    ASSERT_NE(item, nullptr);
    // Takes the place of the mouse resting on the item, without depending on a real pointer
    // position.
    file->setActiveAction(item);
    EXPECT_EQ(frame->GetTrackedMenuCommand(), GetCommandId(item));
    frame->OnCommandHelp(0);
    // The context request carries the command id raised by 0x10000, so command 0x20 would be asked
    // for as 0x10020.
    EXPECT_EQ(m_app->GetLastHelpRequest(), (CHelpRequest{0x10000 + GetCommandId(item), HELP_CONTEXTPOPUP}));
    file->hide();
    // The tracked command is read only after the events that follow hiding have run.
    QApplication::processEvents();
    EXPECT_EQ(frame->GetTrackedMenuCommand(), 0u);
    EXPECT_EQ(Finish(), 0);
}

TEST_F(ShellTest, AnOpenedSceneWithMusicPlaysItAndANewSceneStopsIt)
{
    // The backend is chosen before Start because the scene named on the command line opens its
    // music during start-up. Clearing the log makes its first entry belong to this test.
    SoundTesting::SelectBackend(SoundTesting::Backend::Silent);
    SoundTesting::ClearLog();
    Put("tune.mid", MakeMidiFile(20));
    // The scene names its sound by a relative url, so tune.mid is put in the same folder as the
    // scene.
    Put("concert.wrl", "#VRML V2.0 utf8\nSound { source AudioClip { url \"tune.mid\" } }\n"
                       "Transform { children Shape { geometry Box {} } }\n");
    ASSERT_TRUE(Start({QStringLiteral("-nologo"), QPath("concert.wrl")}));
    ASSERT_NE(g_nBackgroundMidiDevice, 0u);
    const std::vector<std::string> log = SoundTesting::Log();
    ASSERT_FALSE(log.empty());
    // rfind with position 0 can match only at the start, so a result of 0 means that the entry
    // begins with this text.
    EXPECT_EQ(log.front().rfind("open sequencer ", 0), 0u) << log.front();
    EXPECT_NE(log.front().find("tune.mid"), std::string::npos) << log.front();

    // File > New replaces the scene; its root goes, and the music with it.
    m_app->Doc()->SetModifiedFlag(FALSE);
    // Run before Finish, so the checks that follow show that replacing the scene ends the music
    // while the program is still running.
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
    // The answer is queued before the command runs, because the file dialog is asked for inside
    // Run.
    m_prompts.ExpectFileDialog(PromptKind::FileOpen, QPath("tune.mid"));
    ASSERT_TRUE(Run(ID_FILE_ATTACH_MIDI));
    EXPECT_NE(g_nBackgroundMidiDevice, 0u);
    EXPECT_EQ(SoundTesting::OpenDeviceCount(), 1);
    // The mark is cleared so that closing has no changes to ask about; no save prompt is scripted
    // here.
    m_app->Doc()->SetModifiedFlag(FALSE);
    m_app->Frame()->close();
    // The device is checked only after both close and ExitInstance, so the test requires silence
    // at the end without fixing which of the two brings it.
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(g_nBackgroundMidiDevice, 0u);
    EXPECT_EQ(SoundTesting::OpenDeviceCount(), 0);
}

// Through the program: the shortcut opens one texture monitor listing the program's texture
// cache, and File > Exit ends the music before the frame goes.
TEST_F(ShellTest, TheMonitorListsTheProgramsTexturesAndExitEndsTheMusic)
{
    SoundTesting::SelectBackend(SoundTesting::Backend::Silent);
    SoundTesting::ClearLog();
    Put("tune.mid", MakeMidiFile(20));
    Put("concert.wrl", "#VRML V2.0 utf8\nSound { source AudioClip { url \"tune.mid\" } }\n"
                       "Transform { children Shape { geometry Box {} } }\n");
    // A loader of the test's own stands as the program's texture cache.
    CTextureLoader textures;
    // Installed before Start so that the program finds this loader from its first step. The loader
    // is declared earlier and therefore outlives the installation.
    CScopedTextureCache installed(&textures);
    CTextureLoader* loader = &textures;
    ASSERT_TRUE(Start({QStringLiteral("-nologo"), QPath("concert.wrl")}));
    ASSERT_NE(g_nBackgroundMidiDevice, 0u);
    // One texture is acquired with the path of a scene and one without, so the list has to show
    // both kinds. Both handles are released before the exit.
    const TextureHandle brick = loader->Acquire("brick.bmp", std::string_view("/home/ann/worlds/house.wrl"));
    const TextureHandle wood = loader->Acquire("wood.bmp", std::nullopt);

    CShellFrame* frame = m_app->Frame();
    frame->activateWindow();
    QApplication::processEvents();
    // Keys go to the widget that has the focus, as typed ones would; the frame takes them when
    // nothing has it.
    QWidget* focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : frame;
    // Searches the frame's whole widget tree afresh at each call, so it sees monitors opened since
    // the last one.
    auto monitors = [&] {
        std::vector<CTextureMonitor*> found;
        for (QWidget* child : frame->findChildren<QWidget*>())
            if (auto* monitor = dynamic_cast<CTextureMonitor*>(child))
                found.push_back(monitor);
        return found;
    };
    // The shortcut is sent twice on purpose: the second press must not open a second monitor, and
    // the count of 1 below checks that.
    QTest::keySequence(focus, QKeySequence(QStringLiteral("Ctrl+Alt+Shift+M")));
    QApplication::processEvents();
    QTest::keySequence(focus, QKeySequence(QStringLiteral("Ctrl+Alt+Shift+M")));
    QApplication::processEvents();
    ASSERT_EQ(monitors().size(), 1u);
    CTextureMonitor* monitor = monitors().front();
    QTreeWidget* list = monitor->GetList();
    const std::vector<CTextureEntryInfo> entries = loader->ReadEntries();
    // A fatal check, because the loop below dereferences a row for every entry and topLevelItem
    // returns null past the end. Rows are compared by index, so the list must also keep the
    // loader's order.
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(list->topLevelItem(static_cast<int>(i))->text(0).toStdString(), entries[i].name);
        EXPECT_EQ(list->topLevelItem(static_cast<int>(i))->text(4),
                  CTextureMonitor::StatusText(static_cast<int>(entries[i].state)));
    }
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    EXPECT_TRUE(names.contains(QStringLiteral("brick.bmp")));
    EXPECT_TRUE(names.contains(QStringLiteral("wood.bmp")));
    monitor->resize(600, 160);
    QApplication::processEvents();
    EXPECT_FALSE(WriteTestArtifact(monitor->grab().toImage(), QStringLiteral("shell-texture-monitor.png")).isEmpty());
    loader->Release(brick);
    loader->Release(wood);

    // File > Exit: the sounds are purged and every device closed, and nothing is posted after.
    m_app->Doc()->SetModifiedFlag(FALSE);
    // A QPointer turns null when its widget is destroyed, which lets the test see the frame go
    // without touching a dead object.
    QPointer<QWidget> gone = frame;
    // The id is saved now because the exit sets the global back to 0, and the log entry to look
    // for contains the number.
    const MCIDEVICEID music = g_nBackgroundMidiDevice;
    ASSERT_TRUE(Run(ID_APP_EXIT));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    const std::vector<std::string> log = SoundTesting::Log();
    const auto purge = std::find(log.begin(), log.end(), "purge");
    // Fatal, since with no purge entry the last loop would run over an empty range and pass
    // without checking anything.
    ASSERT_NE(purge, log.end()) << testing::PrintToString(log);
    // The search begins at the purge, so a close logged earlier does not count. For device 3 the
    // entry would be "close 3".
    EXPECT_NE(std::find(purge, log.end(), "close " + std::to_string(music)), log.end());
    EXPECT_EQ(SoundTesting::OpenDeviceCount(), 0);
    EXPECT_EQ(g_nBackgroundMidiDevice, 0u);
    for (auto it = purge; it != log.end(); ++it)
        EXPECT_NE(it->rfind("end ", 0), 0u) << *it;
    EXPECT_EQ(Finish(), 0);
}

} // namespace
} // namespace vireon::test
