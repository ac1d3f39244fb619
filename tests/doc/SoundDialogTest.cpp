// The Attach Sound dialog on the silent wave device: what it shows for a node without a sound,
// playing a file to its end, recording and saving, Browse forgetting a recording and emptying
// an invalid file, and the document's Attach, Play and Detach Sound commands.
#include "tests/doc/KvaDocFixture.h"

#include "doc/SoundDialog.h"
#include "model/PositNode.h"
#include "platform/CmdUI.h"
#include "platform/Sound.h"
#include "platform/base/WaveFile.h"
#include "platform/StringTable.h"
#include "platform/SysColorBitmapButton.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/ScriptedPrompts.h"
#include "tests/support/gui/WaitFor.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>

#include <filesystem>
#include <fstream>
#include <memory>

namespace vireon::test {
namespace {

// Runs the sound dialog without real audio. A test registers a handler for IDD_SOUND first and
// then calls DoModal or dispatches a command; the handler works the shown dialog and its return
// value becomes the dialog's result. File dialogs and message boxes are scripted the same way, and
// have to be announced before the click that brings them up.
class SoundDialogTest : public KvaDocTest {
protected:
    void SetUp() override
    {
        KvaDocTest::SetUp();
        // The backend, the recording input and the log belong to SoundTesting and not to the
        // fixture, so they are set again before each test; one test switches the input off.
        SoundTesting::SelectBackend(SoundTesting::Backend::Silent);
        SoundTesting::SetRecordingInputAvailable(TRUE);
        SoundTesting::ClearLog();
        // 0.6 s of tone at 11025 Hz.
        std::ofstream(Path("bell.wav"), std::ios::binary) << MakeWaveFile(1, 11025, 8, 6615);
        // Begins with the RIFF tag but has no wave data after it, so the file exists and is still
        // refused as invalid.
        std::ofstream(Path("broken.wav"), std::ios::binary) << "RIFF....nonsense";
    }
    void TearDown() override
    {
        // Dialogs made in the test body are destroyed by now, so a count above 0 means that one of
        // them left its device open.
        EXPECT_EQ(SoundTesting::OpenDeviceCount(), 0);
        KvaDocTest::TearDown();
    }
    static bool Enabled(CDialog& dialog, UINT nID) { return IsDlgItemEnabled(dialog, nID); }
    static QString Text(CDialog& dialog, UINT nID) { return GetDlgItemText(dialog, nID); }

    CScriptedDialogs m_dialogs;
    CScriptedPrompts m_prompts;
};

TEST_F(SoundDialogTest, WithoutSoundOnlyRecordAndBrowseWork)
{
    CSoundDialog dialog;
    m_dialogs.Expect(IDD_SOUND, [](CDialog& shown) {
        // A null QString compares equal to an empty one, so this holds for an edit field without
        // text.
        EXPECT_EQ(qobject_cast<QLineEdit*>(shown.GetDlgItem(IDC_SOUND_FILE))->text(), QString());
        // The cast checks that the control is the program's own button class and not a plain push
        // button.
        EXPECT_NE(dynamic_cast<CSysColorBitmapButton*>(shown.GetDlgItem(IDC_SOUND_PLAY)), nullptr);
        EXPECT_FALSE(Enabled(shown, IDC_SOUND_PLAY));
        EXPECT_FALSE(Enabled(shown, IDC_SOUND_STOP));
        EXPECT_TRUE(Enabled(shown, IDC_SOUND_RECORD));
        EXPECT_TRUE(Enabled(shown, IDC_SOUND_BROWSE));
        EXPECT_FALSE(Enabled(shown, ID_HELP));
        EXPECT_EQ(Text(shown, IDC_SOUND_LENGTH_TEXT), QStringLiteral("Length\n0.00 sec"));
        EXPECT_EQ(Text(shown, IDC_SOUND_POSITION_TEXT), QStringLiteral("Position\n0.00 sec"));
        ClickDlgButton(shown, IDOK);
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.GetSoundFile().isEmpty());
}

TEST_F(SoundDialogTest, PlaysToTheEndAndComesBackToTheStart)
{
    CSoundDialog dialog;
    dialog.m_strSoundFile = QPathOf("bell.wav");
    // ExpectDialog hands the handler the derived dialog, which gives access to IsPlaying and the
    // other state questions without a cast.
    m_dialogs.ExpectDialog<CSoundDialog>(IDD_SOUND, [](CSoundDialog& sound) {
        CDialog& shown = sound;
        EXPECT_EQ(Text(shown, IDC_SOUND_LENGTH_TEXT), QStringLiteral("Length\n0.60 sec"));
        EXPECT_TRUE(Enabled(shown, IDC_SOUND_PLAY));
        ClickDlgButton(shown, IDC_SOUND_PLAY);
        EXPECT_TRUE(sound.IsPlaying());
        EXPECT_TRUE(sound.IsTimerRunning());
        EXPECT_TRUE(Enabled(shown, IDC_SOUND_STOP));
        // OK is blocked while the sound plays; it works again after the end, which the click below
        // depends on.
        EXPECT_FALSE(Enabled(shown, IDOK));
        auto* slider = qobject_cast<QSlider*>(shown.GetDlgItem(IDC_SOUND_POSITION));
        int highest = 0;
        // The condition is evaluated again and again until playback ends, and it samples the
        // slider on the way. The highest value has to be kept, because the slider is back at 0
        // once the sound has finished.
        EXPECT_TRUE(WaitFor([&] {
            highest = std::max(highest, slider->value());
            return !sound.IsPlaying();
        }));
        // The slider moved with the sound, then went back with the text.
        EXPECT_GT(highest, 100);
        EXPECT_EQ(slider->value(), 0);
        EXPECT_EQ(Text(shown, IDC_SOUND_POSITION_TEXT), QStringLiteral("Position\n0.00 sec"));
        EXPECT_FALSE(sound.IsTimerRunning());
        EXPECT_TRUE(Enabled(shown, IDC_SOUND_PLAY));
        ClickDlgButton(shown, IDOK);
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetSoundFile(), QPathOf("bell.wav"));
}

TEST_F(SoundDialogTest, RecordingIsSavedBeforeOk)
{
    CSoundDialog dialog;
    m_dialogs.Expect(IDD_SOUND, [&](CDialog& shown) {
        // Expect passes the base class; the cast is valid because the dialog shown here is the
        // CSoundDialog declared above.
        auto& sound = static_cast<CSoundDialog&>(shown);
        ClickDlgButton(shown, IDC_SOUND_RECORD);
        EXPECT_TRUE(sound.IsRecording());
        EXPECT_EQ(qobject_cast<QLineEdit*>(shown.GetDlgItem(IDC_SOUND_FILE))->text(), QStringLiteral("<Untitled>"));
        // While recording, the length shown is the 60 second limit. The true length replaces it
        // after Stop.
        EXPECT_EQ(Text(shown, IDC_SOUND_LENGTH_TEXT), QStringLiteral("Length\n60.00 sec"));
        EXPECT_TRUE(WaitFor([&] { return sound.GetPosition() >= 300; }));
        ClickDlgButton(shown, IDC_SOUND_STOP);
        // Polls for the end of recording instead of relying on Stop to take effect within the
        // click.
        EXPECT_TRUE(WaitFor([&] { return !sound.IsRecording(); }));
        // The exact length depends on timing, so the test checks just that the limit is no longer
        // shown.
        EXPECT_NE(Text(shown, IDC_SOUND_LENGTH_TEXT), QStringLiteral("Length\n60.00 sec"));
        // OK asks where to save; cancelling keeps the dialog open.
        m_prompts.ExpectFileDialog(PromptKind::FileSave, QString());
        ClickDlgButton(shown, IDOK);
        EXPECT_FALSE(shown.IsEnded());
        // The second OK finds the recording still unsaved and asks again; this time a name is
        // given, the file is written and the dialog ends.
        m_prompts.ExpectFileDialog(PromptKind::FileSave, QPathOf("voice.wav"));
        ClickDlgButton(shown, IDOK);
        EXPECT_TRUE(shown.IsEnded());
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetSoundFile(), QPathOf("voice.wav"));
    EXPECT_TRUE(std::filesystem::exists(Path("voice.wav")));
    // Entry 0 is the cancelled save dialog. value(0) gives an empty string if there are no
    // filters, where indexing would be out of range, and left(10) is the length of "Wave files".
    EXPECT_EQ(m_prompts.Received()[0].filters.value(0).left(10), QStringLiteral("Wave files"));
}

TEST_F(SoundDialogTest, BrowseForgetsTheRecordingAndEmptiesAnInvalidFile)
{
    CSoundDialog dialog;
    m_dialogs.Expect(IDD_SOUND, [&](CDialog& shown) {
        auto& sound = static_cast<CSoundDialog&>(shown);
        ClickDlgButton(shown, IDC_SOUND_RECORD);
        ClickDlgButton(shown, IDC_SOUND_STOP);
        EXPECT_TRUE(WaitFor([&] { return !sound.IsRecording(); }));
        m_prompts.ExpectFileDialog(PromptKind::FileOpen, QPathOf("broken.wav"));
        // The scripted order is the file dialog first, then the error box that opening the broken
        // file causes.
        m_prompts.ExpectMessageBox(QString::fromStdString(mciGetErrorString(MCIERR_INVALID_FILE)), IDOK);
        ClickDlgButton(shown, IDC_SOUND_BROWSE);
        // The refused file leaves the dialog with neither a file nor a recording. The recording
        // was given up for the chosen file and doesn't come back when that file fails.
        EXPECT_TRUE(sound.GetSoundFile().isEmpty());
        EXPECT_FALSE(sound.HasUnsavedRecording());
        m_prompts.ExpectFileDialog(PromptKind::FileOpen, QPathOf("bell.wav"));
        ClickDlgButton(shown, IDC_SOUND_BROWSE);
        EXPECT_EQ(Text(shown, IDC_SOUND_LENGTH_TEXT), QStringLiteral("Length\n0.60 sec"));
        // No question: the recording is forgotten.
        ClickDlgButton(shown, IDOK);
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetSoundFile(), QPathOf("bell.wav"));
}

// Checks the five buttons in each device state. The rows build on one another: the first is the
// state in which the dialog opens, and the other two begin with a click and end with Stop, so the
// next row starts from a stopped device.
TEST_F(SoundDialogTest, ButtonsFollowTheDeviceState)
{
    struct Row {
        const char* state;
        bool play, stop, record, browse, ok;
    } const rows[] = {
        {"stopped", true, false, true, true, true},
        {"playing", false, true, false, false, false},
        {"recording", false, true, false, false, false},
    };
    CSoundDialog dialog;
    dialog.m_strSoundFile = QPathOf("bell.wav");
    // Slows the device clock to a hundredth: the 0.6 s bell now takes 60 s, so it can't end by
    // itself while the playing row is being checked.
    SoundTesting::SetTimeScale(0.01);
    m_dialogs.ExpectDialog<CSoundDialog>(IDD_SOUND, [&](CSoundDialog& sound) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.state);
            if (std::string(row.state) == "playing")
                ClickDlgButton(sound, IDC_SOUND_PLAY);
            if (std::string(row.state) == "recording")
                ClickDlgButton(sound, IDC_SOUND_RECORD);
            EXPECT_EQ(Enabled(sound, IDC_SOUND_PLAY), row.play);
            EXPECT_EQ(Enabled(sound, IDC_SOUND_STOP), row.stop);
            EXPECT_EQ(Enabled(sound, IDC_SOUND_RECORD), row.record);
            EXPECT_EQ(Enabled(sound, IDC_SOUND_BROWSE), row.browse);
            EXPECT_EQ(Enabled(sound, IDOK), row.ok);
            if (std::string(row.state) != "stopped") {
                ClickDlgButton(sound, IDC_SOUND_STOP);
                // Without this wait the next row could click a button that is still disabled.
                EXPECT_TRUE(WaitFor([&] { return !sound.IsPlaying() && !sound.IsRecording(); }));
            }
        }
        // The last row leaves an unsaved recording. Cancel drops it without a question, so no save
        // dialog is scripted.
        return IDCANCEL;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(SoundDialogTest, RecordingStopsByItselfAtTheLimit)
{
    // The silent device's clock runs 400 times as fast: 60 s pass in 150 ms.
    SoundTesting::SetTimeScale(400);
    // Held by pointer so that the test can destroy the dialog before its end and then look at the
    // device count.
    auto dialog = std::make_unique<CSoundDialog>();
    m_dialogs.ExpectDialog<CSoundDialog>(IDD_SOUND, [&](CSoundDialog& sound) {
        ClickDlgButton(sound, IDC_SOUND_RECORD);
        EXPECT_TRUE(sound.IsRecording());
        EXPECT_TRUE(WaitFor([&] { return !sound.IsRecording(); }));
        // Here the recording did run for the full 60 seconds, so the length is the real one and
        // not just the limit.
        EXPECT_EQ(Text(sound, IDC_SOUND_LENGTH_TEXT), QStringLiteral("Length\n60.00 sec"));
        EXPECT_EQ(Text(sound, IDC_SOUND_POSITION_TEXT), QStringLiteral("Position\n0.00 sec"));
        EXPECT_FALSE(sound.IsTimerRunning());
        EXPECT_TRUE(sound.HasUnsavedRecording());
        EXPECT_TRUE(Enabled(sound, IDC_SOUND_PLAY));
        EXPECT_TRUE(Enabled(sound, IDOK));
        // The device stays open after the recording stops, since the recording has not been saved
        // to a file yet.
        EXPECT_EQ(SoundTesting::OpenDeviceCount(), 1);
        // Cancel loses the recording without a question.
        return IDCANCEL;
    });
    EXPECT_EQ(dialog->DoModal(), IDCANCEL);
    // Closing the dialog closes its device.
    dialog.reset();
    EXPECT_EQ(SoundTesting::OpenDeviceCount(), 0);
}

TEST_F(SoundDialogTest, AFailedSaveKeepsTheDialogAndTheRecording)
{
    std::ofstream(Path("plain")) << "a regular file";
    CSoundDialog dialog;
    m_dialogs.ExpectDialog<CSoundDialog>(IDD_SOUND, [&](CSoundDialog& sound) {
        ClickDlgButton(sound, IDC_SOUND_RECORD);
        // Makes sure there is enough sound for the length check on the saved file at the end.
        EXPECT_TRUE(WaitFor([&] { return sound.GetPosition() >= 200; }));
        ClickDlgButton(sound, IDC_SOUND_STOP);
        EXPECT_TRUE(WaitFor([&] { return !sound.IsRecording(); }));
        // A folder path through a regular file cannot be written, even by root.
        m_prompts.ExpectFileDialog(PromptKind::FileSave, QPathOf("plain/voice.wav"));
        // The failed save shows this box after the file dialog. The dialog must then stay open
        // with the recording, or the user would lose it to a bad path.
        m_prompts.ExpectMessageBox(QString::fromStdString(mciGetErrorString(MCIERR_FILE_NOT_SAVED)), IDOK);
        ClickDlgButton(sound, IDOK);
        EXPECT_FALSE(sound.IsEnded());
        EXPECT_TRUE(sound.HasUnsavedRecording());
        EXPECT_EQ(Text(sound, IDC_SOUND_FILE), QStringLiteral("<Untitled>"));
        // Saving again with a good path must work, which shows that the failed attempt didn't harm
        // the recording.
        m_prompts.ExpectFileDialog(PromptKind::FileSave, QPathOf("voice.wav"));
        ClickDlgButton(sound, IDOK);
        EXPECT_TRUE(sound.IsEnded());
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetSoundFile(), QPathOf("voice.wav"));
    CWaveData saved;
    // An ASSERT, because the format checks below mean nothing if the file could not be read.
    ASSERT_EQ(ReadWaveFile(Path("voice.wav"), saved), WaveReadResult::Ok);
    EXPECT_EQ(saved.format.nChannels, 1u);
    EXPECT_EQ(saved.format.nSamplesPerSec, 11025u);
    EXPECT_EQ(saved.format.wBitsPerSample, 8u);
    // The test waited for position 200 before Stop, so at least 200 ms must have reached the file:
    // 2205 samples at 11025 Hz.
    EXPECT_GE(saved.LengthMs(), 200u);
}

// Record gives up the open file before it learns that there is no input. The dialog has to undo
// that: name, length and Play button are those of bell.wav again, and there is no recording to
// save.
TEST_F(SoundDialogTest, RecordingWithoutAnInputDeviceBringsTheFileBack)
{
    SoundTesting::SetRecordingInputAvailable(FALSE);
    CSoundDialog dialog;
    dialog.m_strSoundFile = QPathOf("bell.wav");
    m_dialogs.ExpectDialog<CSoundDialog>(IDD_SOUND, [&](CSoundDialog& sound) {
        m_prompts.ExpectMessageBox(QString::fromStdString(mciGetErrorString(MCIERR_NO_RECORDING_DEVICE)), IDOK);
        ClickDlgButton(sound, IDC_SOUND_RECORD);
        EXPECT_FALSE(sound.IsRecording());
        EXPECT_FALSE(sound.HasUnsavedRecording());
        EXPECT_EQ(Text(sound, IDC_SOUND_FILE), QPathOf("bell.wav"));
        EXPECT_EQ(Text(sound, IDC_SOUND_LENGTH_TEXT), QStringLiteral("Length\n0.60 sec"));
        EXPECT_TRUE(Enabled(sound, IDC_SOUND_PLAY));
        // No save is asked for.
        ClickDlgButton(sound, IDOK);
        EXPECT_TRUE(sound.IsEnded());
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetSoundFile(), QPathOf("bell.wav"));
}

TEST_F(SoundDialogTest, DocumentAttachesPlaysAndDetaches)
{
    CTestDoc& doc = NewDoc(1);
    CPositNode* object = AddChild(doc.GetSceneRoot(), MakeNamedPosit("Bell"));
    doc.SetCurrentNode(object);
    // The command runs the dialog inside the dispatch below, so the handler must be registered
    // beforehand.
    m_dialogs.Expect(IDD_SOUND, [&](CDialog& shown) {
        m_prompts.ExpectFileDialog(PromptKind::FileOpen, QPathOf("bell.wav"));
        ClickDlgButton(shown, IDC_SOUND_BROWSE);
        ClickDlgButton(shown, IDOK);
        return IDOK;
    });
    ASSERT_TRUE(AfxDispatchCommand(&doc, ID_OBJECT_ATTACH_SOUND));
    // An ASSERT, since the next line dereferences the optional sound.
    ASSERT_TRUE(object->GetSound());
    EXPECT_EQ(*object->GetSound(), PathOf("bell.wav"));
    // Index 0 is the newest undo step: it reads Attach Sound here and Detach Sound after the last
    // command.
    EXPECT_EQ(LoadString(GetCurrentUndoManager()->GetUndoNameId(0)), QStringLiteral("Attach Sound"));
    ASSERT_FALSE(m_hints.empty());
    EXPECT_EQ(m_hints.back().hint, kHintSound);
    EXPECT_EQ(m_hints.back().record, object);

    // The same file in other letters records nothing and sends no hint.
    const size_t hints = m_hints.size();
    const int32_t undoCount = GetCurrentUndoManager()->GetUndoCount();
    // The name is changed directly with live switched off. The hint and undo counts taken above
    // are compared after the command, so this change must not add to them either.
    object->SetLive(0);
    object->SetSound(QPathOf("BELL.WAV").toStdString());
    object->SetLive(1);
    m_dialogs.Expect(IDD_SOUND, [&](CDialog& shown) {
        // Writes the field directly instead of going through Browse. The whole path is in capitals
        // here, while the object has just the file name in capitals, so the two differ in the
        // folder part and must still count as the same file.
        static_cast<CSoundDialog&>(shown).m_strSoundFile = QPathOf("bell.wav").toUpper();
        return IDOK;
    });
    // The object now names BELL.WAV, which doesn't exist where file names are case-sensitive, so
    // the dialog reports it on opening. The script has to expect that box.
    m_prompts.ExpectMessageBox(QString::fromStdString(mciGetErrorString(MCIERR_FILE_NOT_FOUND)), IDOK);
    AfxDispatchCommand(&doc, ID_OBJECT_ATTACH_SOUND);
    EXPECT_EQ(m_hints.size(), hints);
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), undoCount);
    object->SetLive(0);
    // Puts the real name back, so that Play Sound below finds the file.
    object->SetSound(PathOf("bell.wav"));
    object->SetLive(1);

    // Emptied so that the first log entry is the one made by the Play command and not by the
    // dialogs before it.
    SoundTesting::ClearLog();
    ASSERT_TRUE(AfxDispatchCommand(&doc, ID_OBJECT_PLAY_SOUND));
    const std::vector<std::string> log = SoundTesting::Log();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().find("playsound"), std::string::npos);

    ASSERT_TRUE(AfxDispatchCommand(&doc, ID_OBJECT_DETACH_SOUND));
    EXPECT_FALSE(object->GetSound());
    EXPECT_EQ(LoadString(GetCurrentUndoManager()->GetUndoNameId(0)), QStringLiteral("Detach Sound"));
    // A null name ends the sound started by Play, before TearDown counts the open devices.
    PlaySound(nullptr, SND_PURGE);
}

TEST_F(SoundDialogTest, OkWithoutAFileOnAnObjectWithoutASoundChangesNothing)
{
    CTestDoc& doc = NewDoc(1);
    CPositNode* object = AddChild(doc.GetSceneRoot(), MakeNamedPosit("Quiet"));
    doc.SetCurrentNode(object);
    // Drops the hints from building the document, so that an empty list at the end speaks for the
    // command alone.
    m_hints.clear();
    const int32_t undoCount = GetCurrentUndoManager()->GetUndoCount();
    m_dialogs.Expect(IDD_SOUND, [](CDialog& shown) {
        ClickDlgButton(shown, IDOK);
        return IDOK;
    });
    ASSERT_TRUE(AfxDispatchCommand(&doc, ID_OBJECT_ATTACH_SOUND));
    // An empty file name on an object without a sound is no change, so there must be no hint, no
    // undo step and no modified mark.
    EXPECT_FALSE(object->GetSound());
    EXPECT_TRUE(m_hints.empty());
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), undoCount);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(SoundDialogTest, CommandsNeedAnObject)
{
    CTestDoc& doc = NewDoc(0);
    // The scene root is a node but not an object that can carry a sound, so the three commands
    // have to be disabled for it.
    doc.SetCurrentNode(doc.GetSceneRoot());
    for (UINT nID : {ID_OBJECT_ATTACH_SOUND, ID_OBJECT_PLAY_SOUND, ID_OBJECT_DETACH_SOUND}) {
        CCmdUI ui;
        ui.m_nID = nID;
        // The result tells that a handler answered for the command. Without this check, a command
        // that nobody handles could look the same as one that was disabled on purpose.
        EXPECT_TRUE(ui.DoUpdate(&doc, TRUE)) << nID;
        EXPECT_FALSE(ui.m_bEnabled) << nID;
    }
}

} // namespace
} // namespace vireon::test
