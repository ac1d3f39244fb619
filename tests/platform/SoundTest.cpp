/*
 * Drives the sound layer through its MCI-style commands and PlaySound, and checks the results,
 * notifications, error texts and saved or rendered files. A test opens a device by type and file,
 * sends commands to the returned id, and then waits for the end to arrive as an event at a
 * recording window. Most of the tests use the silent back-end, whose clock stands in for real
 * playback; two render real MIDI through FluidSynth into a file and are skipped without a sound
 * font. Back-end, recording input, sound fonts and log are settings outside the fixture, so they
 * are set before each test and put back after it.
 */
#include "platform/Sound.h"

#include "platform/Messages.h"
#include "platform/Prompt.h"
#include "platform/base/MidiFile.h"
#include "platform/base/WaveFile.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gui/WaitFor.h"

#include <QtCore/QObject>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/resource.h>
#include <sys/stat.h>

using vireon::test::CTempFolder;
using vireon::test::MakeMidiFile;
using vireon::test::MakeWaveFile;
using vireon::test::WaitFor;

namespace {

// A window that records the notifications it receives.
class CNotifyWindow : public QObject {
public:
    // Keeps the arrival order, which the tests compare. Events of other types go on to QObject, so
    // normal event handling still works.
    bool event(QEvent* event) override
    {
        if (static_cast<UINT>(event->type()) != GetMciNotifyMessage())
            return QObject::event(event);
        // The cast relies on the type check above: only events with the notify message's type are
        // read as CMessageEvent.
        auto* message = static_cast<CMessageEvent*>(event);
        m_received.emplace_back(message->wParam, static_cast<MCIDEVICEID>(message->lParam));
        return true;
    }

    std::vector<std::pair<WPARAM, MCIDEVICEID>> m_received;
};

class SoundTest : public testing::Test {
protected:
    // These settings outlive a single test, so each test starts by choosing them again; the
    // cleared log lets a test compare the whole log.
    void SetUp() override
    {
        SoundTesting::SelectBackend(SoundTesting::Backend::Silent);
        SoundTesting::SetRecordingInputAvailable(TRUE);
        SoundTesting::ClearLog();
    }
    // Runs while m_window and m_folder still exist, so devices are shut down before the window
    // they notify and the files they use go away. The settings are reset after that for the next
    // test.
    void TearDown() override
    {
        SoundShutdown();
        SoundTesting::SetRecordingInputAvailable(TRUE);
        SoundTesting::SetSoundFontCandidates({});
        SoundTesting::SelectBackend(SoundTesting::Backend::Silent);
    }

    // Returns the new device id, or 0 when the open fails, so 0 must never be a valid id. The
    // error code is passed out only if the caller asks for it.
    MCIDEVICEID Open(const char* type, const std::string& file, MCIERROR* error = nullptr)
    {
        MCI_OPEN_PARMS open;
        open.lpstrDeviceType = type;
        open.lpstrElementName = file;
        const MCIERROR result = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT, &open);
        if (error)
            *error = result;
        return result == 0 ? open.wDeviceID : 0;
    }

    // A failed query marks the test as failed but does not stop it, so the method can be called
    // inside WaitFor conditions and expressions.
    DWORD Status(MCIDEVICEID id, DWORD item)
    {
        MCI_STATUS_PARMS status;
        status.dwItem = item;
        EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &status), 0u);
        return status.dwReturn;
    }

    // Without MCI_WAIT the command returns while the sound is still playing, and without MCI_FROM
    // or MCI_TO it plays from the current position to the end. The result arrives later in
    // m_window, so the caller has to run the event loop, as WaitFor does.
    MCIERROR PlayNotify(MCIDEVICEID id)
    {
        MCI_PLAY_PARMS play;
        play.dwCallback = &m_window;
        return mciSendCommand(id, MCI_PLAY, MCI_NOTIFY, &play);
    }

    CTempFolder m_folder;
    CNotifyWindow m_window;
};

} // namespace

TEST_F(SoundTest, MusicPlaysToItsEndAndNotifiesItsWindow)
{
    // Three beats of 100000 microseconds each make the 300 ms.
    m_folder.Put("tune.mid", MakeMidiFile(3, 100000));  // 300 ms
    const MCIDEVICEID id = Open("sequencer", m_folder.Path("tune.mid"));
    ASSERT_NE(id, 0u);
    MCI_SET_PARMS set;
    // With the time format set, lengths and positions below are read in milliseconds.
    EXPECT_EQ(mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &set), 0u);
    EXPECT_EQ(Status(id, MCI_STATUS_LENGTH), 300u);
    ASSERT_EQ(PlayNotify(id), 0u);
    ASSERT_TRUE(WaitFor([&] { return !m_window.m_received.empty(); }));
    EXPECT_EQ(m_window.m_received[0], std::make_pair(MCI_NOTIFY_SUCCESSFUL, id));
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), 300u);
    // Seek back and play again: the same end comes again, and only one each time.
    EXPECT_EQ(mciSendCommand(id, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT), 0u);
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), 0u);
    ASSERT_EQ(PlayNotify(id), 0u);
    ASSERT_TRUE(WaitFor([&] { return m_window.m_received.size() == 2; }));
    // Handles events a few more times after the second notification, so that a duplicate would
    // have a chance to arrive and be counted.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(m_window.m_received.size(), 2u);
    EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, MCI_WAIT), 0u);
    EXPECT_EQ(SoundTesting::OpenDeviceCount(), 0);
}

// Each play that asks for a notification gets exactly one, whatever ends it. The 10 s tune is far
// longer than the commands take, so no play can reach its natural end and report success.
TEST_F(SoundTest, AStopACloseOrANewPlayNeverReportsSuccess)
{
    m_folder.Put("long.mid", MakeMidiFile(20));  // 10 s
    const MCIDEVICEID id = Open("sequencer", m_folder.Path("long.mid"));
    ASSERT_NE(id, 0u);

    ASSERT_EQ(PlayNotify(id), 0u);
    // A second play on a device that is still playing replaces the first, whose notification
    // becomes MCI_NOTIFY_SUPERSEDED.
    ASSERT_EQ(PlayNotify(id), 0u);
    ASSERT_EQ(mciSendCommand(id, MCI_STOP, MCI_WAIT), 0u);
    ASSERT_EQ(PlayNotify(id), 0u);
    ASSERT_EQ(mciSendCommand(id, MCI_CLOSE, MCI_WAIT), 0u);
    // The notifications are counted only after the close, so those of a closed device must still
    // be delivered, with its old id.
    ASSERT_TRUE(WaitFor([&] { return m_window.m_received.size() == 3; }));
    // In order: the first play is replaced by the second, the second is ended by the stop, and the
    // third by the close.
    const std::vector<std::pair<WPARAM, MCIDEVICEID>> expected = {
        {MCI_NOTIFY_SUPERSEDED, id}, {MCI_NOTIFY_ABORTED, id}, {MCI_NOTIFY_ABORTED, id}};
    EXPECT_EQ(m_window.m_received, expected);
    // Further commands on the closed id fail.
    EXPECT_EQ(mciSendCommand(id, MCI_PLAY, 0), MCIERR_INVALID_DEVICE_ID);
}

// Each failed open must return no id, give the error for its cause and leave no device behind. A
// missing file is told apart from one with bad contents, and an unknown device type is reported as
// such even with an empty file name.
TEST_F(SoundTest, OpeningAFileThatIsNotSoundFailsWithItsText)
{
    m_folder.Put("bad.mid", "MThd junk");
    m_folder.Put("bad.wav", "RIFF junk");
    struct Case {
        const char* type;
        std::string file;
        MCIERROR error;
        const char* text;
    } cases[] = {
        {"sequencer", m_folder.Path("none.mid"), MCIERR_FILE_NOT_FOUND, "The file cannot be opened."},
        {"sequencer", m_folder.Path("bad.mid"), MCIERR_INVALID_MIDI_FILE, "The file is not a valid MIDI file."},
        {"sequencer", "/dev/zero", MCIERR_INVALID_MIDI_FILE, "The file is not a valid MIDI file."},
        {"waveaudio", m_folder.Path("bad.wav"), MCIERR_INVALID_FILE, "The file is not a valid wave file."},
        {"waveaudio", m_folder.Path("none.wav"), MCIERR_FILE_NOT_FOUND, "The file cannot be opened."},
        {"cdaudio", "", MCIERR_INVALID_DEVICE_NAME, "The device type is not known."},
    };
    for (const Case& c : cases) {
        MCIERROR error = 0;
        EXPECT_EQ(Open(c.type, c.file, &error), 0u) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
        char text[500];
        // Turns the code into text through the buffer form, which reports success when the text
        // fits.
        ASSERT_TRUE(mciGetErrorString(error, text, sizeof text));
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(SoundTesting::OpenDeviceCount(), 0);
    // Four bytes cannot hold the message, so the call reports failure instead of success with a
    // cut text.
    char small[4];
    EXPECT_FALSE(mciGetErrorString(MCIERR_INVALID_FILE, small, sizeof small));
    // A code that is not known gives an empty text in the string form.
    EXPECT_EQ(mciGetErrorString(12345), "");
    EXPECT_EQ(mciGetErrorString(MCIERR_HARDWARE), "No audio device is available.");
    EXPECT_EQ(mciGetErrorString(MCIERR_NO_RECORDING_DEVICE), "No recording device is available.");
    EXPECT_EQ(mciGetErrorString(MCIERR_FILE_NOT_SAVED), "The sound could not be saved.");
}

TEST_F(SoundTest, AWaveSoundPlaysARangeAndSeeks)
{
    // 11025 frames at 22050 frames a second last 500 ms.
    m_folder.Put("tone.wav", MakeWaveFile(2, 22050, 16, 22050 / 2));  // 500 ms
    const MCIDEVICEID id = Open("waveaudio", m_folder.Path("tone.wav"));
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Status(id, MCI_STATUS_LENGTH), 500u);
    MCI_SEEK_PARMS seek;
    seek.dwTo = 400;
    EXPECT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO | MCI_WAIT, &seek), 0u);
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), 400u);
    // One millisecond past the end is refused; the end itself, 500, is where a full play stops.
    seek.dwTo = 501;
    EXPECT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO | MCI_WAIT, &seek), MCIERR_OUTOFRANGE);
    // From the current position to the end.
    ASSERT_EQ(PlayNotify(id), 0u);
    ASSERT_TRUE(WaitFor([&] { return !m_window.m_received.empty(); }));
    EXPECT_EQ(m_window.m_received[0].first, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), 500u);
    MCI_PLAY_PARMS play;
    play.dwCallback = &m_window;
    play.dwFrom = 100;
    play.dwTo = 200;
    // With both flags the play covers only 100 to 200 ms, and reaching 200 counts as a successful
    // end although the sound goes on to 500.
    ASSERT_EQ(mciSendCommand(id, MCI_PLAY, MCI_NOTIFY | MCI_FROM | MCI_TO, &play), 0u);
    ASSERT_TRUE(WaitFor([&] { return m_window.m_received.size() == 2; }));
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), 200u);
    // dwTo is still 200 here, so the range would start after its end.
    play.dwFrom = 300;
    EXPECT_EQ(mciSendCommand(id, MCI_PLAY, MCI_FROM | MCI_TO, &play), MCIERR_OUTOFRANGE);
    // The start is valid again, but 600 lies past the 500 ms length.
    play.dwFrom = 0;
    play.dwTo = 600;
    EXPECT_EQ(mciSendCommand(id, MCI_PLAY, MCI_FROM | MCI_TO, &play), MCIERR_OUTOFRANGE);
    // A wave device opened from an existing file does not take the record command; the recording
    // tests open with an empty file name instead.
    EXPECT_EQ(mciSendCommand(id, MCI_RECORD, MCI_WAIT, &play), MCIERR_UNRECOGNIZED_COMMAND);
}

// An empty file name opens a new, empty wave, which takes its format from MCI_SET before
// recording. The range's end acts as the limit, and reaching it reports success just as the end of
// a play does.
TEST_F(SoundTest, ARecordingStopsAtItsLimitAndSavesAsAskedFor)
{
    const MCIDEVICEID id = Open("waveaudio", "");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Status(id, MCI_STATUS_LENGTH), 0u);
    MCI_WAVE_SET_PARMS set;
    set.nChannels = 1;
    set.nSamplesPerSec = 11025;
    // The derived fields must agree with the others: one channel of 8 bits makes 1 byte a block,
    // and 11025 blocks a second make 11025 bytes a second.
    set.nAvgBytesPerSec = 11025;
    set.nBlockAlign = 1;
    set.wBitsPerSample = 8;
    const DWORD setFlags = MCI_WAIT | MCI_SET_TIME_FORMAT | MCI_WAVE_SET_CHANNELS | MCI_WAVE_SET_SAMPLESPERSEC |
                           MCI_WAVE_SET_AVGBYTESPERSEC | MCI_WAVE_SET_BLOCKALIGN | MCI_WAVE_SET_BITSPERSAMPLE;
    ASSERT_EQ(mciSendCommand(id, MCI_SET, setFlags, &set), 0u);
    MCI_RECORD_PARMS record;
    record.dwCallback = &m_window;
    record.dwFrom = 0;
    record.dwTo = 300;
    ASSERT_EQ(mciSendCommand(id, MCI_RECORD, MCI_NOTIFY | MCI_FROM | MCI_TO, &record), 0u);
    ASSERT_TRUE(WaitFor([&] { return !m_window.m_received.empty(); }));
    EXPECT_EQ(m_window.m_received[0], std::make_pair(MCI_NOTIFY_SUCCESSFUL, id));
    EXPECT_EQ(Status(id, MCI_STATUS_LENGTH), 300u);

    MCI_SAVE_PARMS save;
    save.lpfilename = m_folder.Path("take.wav");
    ASSERT_EQ(mciSendCommand(id, MCI_SAVE, MCI_SAVE_FILE | MCI_WAIT, &save), 0u);
    CWaveData saved;
    ASSERT_EQ(ReadWaveFile(save.lpfilename, saved), WaveReadResult::Ok);
    EXPECT_EQ(saved.format, (CWaveFormat{1, 11025, 8, false}));
    // 300 ms at 11025 frames a second is 3307.5 frames, rounded down to 3307.
    EXPECT_EQ(saved.FrameCount(), 3307u);

    // Saving does not create missing folders: it fails, and the folder still does not exist
    // afterwards.
    save.lpfilename = m_folder.Path("no such folder/take.wav");
    EXPECT_EQ(mciSendCommand(id, MCI_SAVE, MCI_SAVE_FILE | MCI_WAIT, &save), MCIERR_FILE_NOT_SAVED);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("no such folder")));

    // A block of 2 bytes contradicts one 8-bit channel, which needs 1, so the whole set command is
    // refused.
    set.nBlockAlign = 2;
    EXPECT_EQ(mciSendCommand(id, MCI_SET, setFlags, &set), MCIERR_OUTOFRANGE);
}

// The 60 s limit is never reached; the stop ends the recording early, which reports
// MCI_NOTIFY_ABORTED but keeps the sound recorded so far.
TEST_F(SoundTest, AStoppedRecordingKeepsWhatWasRecorded)
{
    const MCIDEVICEID id = Open("waveaudio", "");
    ASSERT_NE(id, 0u);
    MCI_RECORD_PARMS record;
    record.dwCallback = &m_window;
    record.dwTo = 60000;
    ASSERT_EQ(mciSendCommand(id, MCI_RECORD, MCI_NOTIFY | MCI_FROM | MCI_TO, &record), 0u);
    // Stops only once at least 100 ms are recorded, which gives the length check below a firm
    // lower bound.
    ASSERT_TRUE(WaitFor([&] { return Status(id, MCI_STATUS_POSITION) >= 100; }));
    ASSERT_EQ(mciSendCommand(id, MCI_STOP, MCI_WAIT), 0u);
    ASSERT_TRUE(WaitFor([&] { return !m_window.m_received.empty(); }));
    EXPECT_EQ(m_window.m_received[0].first, MCI_NOTIFY_ABORTED);
    const DWORD length = Status(id, MCI_STATUS_LENGTH);
    EXPECT_GE(length, 100u);
    EXPECT_LT(length, 60000u);
}

// The scale speeds up the clock only: lengths and positions still count the sound's own
// milliseconds, so the recording is 60000 long however quickly it ended.
TEST_F(SoundTest, TheSilentClockRunsAtTheTestsScale)
{
    // 1000 times as fast: a minute's recording and a 30 s sound end at once.
    SoundTesting::SetTimeScale(1000);
    const MCIDEVICEID id = Open("waveaudio", "");
    ASSERT_NE(id, 0u);
    MCI_RECORD_PARMS record;
    record.dwCallback = &m_window;
    record.dwTo = 60000;
    ASSERT_EQ(mciSendCommand(id, MCI_RECORD, MCI_NOTIFY | MCI_FROM | MCI_TO, &record), 0u);
    ASSERT_TRUE(WaitFor([&] { return !m_window.m_received.empty(); }));
    EXPECT_EQ(m_window.m_received[0], std::make_pair(MCI_NOTIFY_SUCCESSFUL, id));
    EXPECT_EQ(Status(id, MCI_STATUS_LENGTH), 60000u);
    MCI_SEEK_PARMS seek;
    // Puts the position back to 0, so that the play covers the whole recording and its end is a
    // second notification.
    ASSERT_EQ(mciSendCommand(id, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT, &seek), 0u);
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), 0u);
    ASSERT_EQ(PlayNotify(id), 0u);
    ASSERT_TRUE(WaitFor([&] { return m_window.m_received.size() == 2; }));
    EXPECT_EQ(m_window.m_received[1], std::make_pair(MCI_NOTIFY_SUCCESSFUL, id));
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), 60000u);
    ASSERT_EQ(mciSendCommand(id, MCI_CLOSE, MCI_WAIT), 0u);

    // Choosing the back-end again brings real time back.
    SoundTesting::SelectBackend(SoundTesting::Backend::Silent);
    const MCIDEVICEID again = Open("waveaudio", "");
    // This recording asks for no notification, so the window is taken out of the reused
    // parameters.
    record.dwCallback = nullptr;
    ASSERT_EQ(mciSendCommand(again, MCI_RECORD, MCI_FROM | MCI_TO, &record), 0u);
    // Updates the position at once instead of waiting for the event loop. Far less than a minute
    // has passed since the record command, so in real time the position must be below the limit.
    SoundTesting::PollNow();
    EXPECT_LT(Status(again, MCI_STATUS_POSITION), 60000u);
    ASSERT_EQ(mciSendCommand(again, MCI_CLOSE, MCI_WAIT), 0u);
}

// Opening an empty wave needs no input device, so the open succeeds and the error comes only from
// the record command.
TEST_F(SoundTest, WithoutAnInputDeviceRecordingFails)
{
    SoundTesting::SetRecordingInputAvailable(FALSE);
    const MCIDEVICEID id = Open("waveaudio", "");
    ASSERT_NE(id, 0u);
    MCI_RECORD_PARMS record;
    record.dwTo = 1000;
    const MCIERROR error = mciSendCommand(id, MCI_RECORD, MCI_FROM | MCI_TO, &record);
    EXPECT_EQ(error, MCIERR_NO_RECORDING_DEVICE);
    EXPECT_EQ(mciGetErrorString(error), "No recording device is available.");
}

// A new sound is accepted while the last one, 1 s long, may still be playing. A missing file
// fails, and the default beep then sounds unless SND_NODEFAULT is given.
TEST_F(SoundTest, PlaySoundPlaysOneSoundAtATime)
{
    m_folder.Put("a.wav", MakeWaveFile(1, 8000, 8, 8000));
    std::vector<UINT> beeps;
    // The recorder refers to the local vector, so the previous one has to be put back before this
    // test returns.
    const auto previous = SetMessageBeepRecorder([&](UINT type) { beeps.push_back(type); });
    EXPECT_TRUE(PlaySound(m_folder.Path("a.wav").c_str(), SND_ASYNC | SND_FILENAME | SND_NODEFAULT));
    EXPECT_TRUE(PlaySound(m_folder.Path("a.wav").c_str(), SND_ASYNC | SND_FILENAME | SND_NODEFAULT));
    EXPECT_FALSE(PlaySound(m_folder.Path("none.wav").c_str(), SND_ASYNC | SND_FILENAME | SND_NODEFAULT));
    EXPECT_TRUE(beeps.empty());
    EXPECT_FALSE(PlaySound(m_folder.Path("none.wav").c_str(), SND_ASYNC | SND_FILENAME));
    EXPECT_EQ(beeps.size(), 1u);
    // No name is needed to purge, and the call succeeds.
    EXPECT_TRUE(PlaySound(nullptr, SND_PURGE));
    SetMessageBeepRecorder(previous);
    const std::string file = m_folder.Path("a.wav");
    // Failed calls are logged too, in the same way with or without the beep, so both calls for the
    // missing file appear.
    const std::vector<std::string> expected = {"playsound " + file, "playsound " + file,
                                               "playsound " + m_folder.Path("none.wav").string() + " failed",
                                               "playsound " + m_folder.Path("none.wav").string() + " failed",
                                               "purge"};
    EXPECT_EQ(SoundTesting::Log(), expected);
}

// Ids are the smallest free numbers, starting at 1. Shutdown frees them all, and the second call
// finds nothing open and must do no harm.
TEST_F(SoundTest, ShutdownClosesEverythingAndMayRunTwice)
{
    m_folder.Put("tune.mid", MakeMidiFile(20));
    const MCIDEVICEID first = Open("sequencer", m_folder.Path("tune.mid"));
    const MCIDEVICEID second = Open("sequencer", m_folder.Path("tune.mid"));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    // Only the first device plays, so the one abort notification must carry its id and not the
    // second's.
    ASSERT_EQ(PlayNotify(first), 0u);
    SoundShutdown();
    SoundShutdown();
    EXPECT_EQ(SoundTesting::OpenDeviceCount(), 0);
    ASSERT_TRUE(WaitFor([&] { return !m_window.m_received.empty(); }));
    EXPECT_EQ(m_window.m_received[0], std::make_pair(MCI_NOTIFY_ABORTED, first));
    // Ids are handed out again from the smallest.
    EXPECT_EQ(Open("sequencer", m_folder.Path("tune.mid")), 1u);
}

// The candidate list holds a single path that does not exist. The MIDI file itself is valid, so
// the open must fail with the hardware error and not the one for a bad file. TearDown puts the
// candidates back.
TEST_F(SoundTest, WithoutASoundFontTheSequencerDoesNotOpen)
{
    SoundTesting::SelectBackend(SoundTesting::Backend::MidiToFile, m_folder.Path("out.raw"));
    SoundTesting::SetSoundFontCandidates({m_folder.Path("none.sf2")});
    m_folder.Put("tune.mid", MakeMidiFile(1));
    MCIERROR error = 0;
    EXPECT_EQ(Open("sequencer", m_folder.Path("tune.mid"), &error), 0u);
    EXPECT_EQ(error, MCIERR_HARDWARE);
}

// Checks the real rendering from end to end: the tune's end is notified as with the silent
// back-end, and the output file holds enough sound that is not silence.
TEST_F(SoundTest, FluidSynthRendersTheMusicAndItsEndComes)
{
    if (!std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2") &&
        !std::filesystem::exists("/usr/share/sounds/sf2/FluidR3_GM.sf2"))
        GTEST_SKIP() << "no General MIDI sound font installed";
    const std::string rendered = m_folder.Path("out.raw");
    SoundTesting::SelectBackend(SoundTesting::Backend::MidiToFile, rendered);
    // Two beats of 150000 microseconds each make the 300 ms.
    m_folder.Put("tune.mid", MakeMidiFile(2, 150000));  // 300 ms
    const MCIDEVICEID id = Open("sequencer", m_folder.Path("tune.mid"));
    ASSERT_NE(id, 0u);
    ASSERT_EQ(PlayNotify(id), 0u);
    ASSERT_TRUE(WaitFor([&] { return !m_window.m_received.empty(); }));
    EXPECT_EQ(m_window.m_received[0], std::make_pair(MCI_NOTIFY_SUCCESSFUL, id));
    EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, MCI_WAIT), 0u);
    // The file is read only after the device is closed and the sound layer shut down, so that the
    // output has been finished.
    SoundShutdown();
    std::ifstream in(rendered, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 4 * 44100 / 10 is 17640 bytes: a tenth of a second at 44100 frames a second with 4 bytes a
    // frame, well under the tune's 300 ms.
    ASSERT_GT(bytes.size(), 4u * 44100 / 10);
    int peak = 0;
    // The condition i + 1 < size skips an odd last byte, which would make only half a sample.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Joins two bytes, low byte first, into a signed 16-bit sample. The casts to uint8_t keep
        // a byte of 0x80 or more from extending its sign over the other one: 0x0C then 0xFE gives
        // 0xFE0C, which is -500 and counts as a peak of 500.
        const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    EXPECT_GT(peak, 500);
}

// A stop keeps the position, so each play goes on where the last one ended. A seek to the middle
// then moves the start of the next play.
TEST_F(SoundTest, FluidSynthStopsAndRestartsInTheMiddle)
{
    if (!std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2") &&
        !std::filesystem::exists("/usr/share/sounds/sf2/FluidR3_GM.sf2"))
        GTEST_SKIP() << "no General MIDI sound font installed";
    SoundTesting::SelectBackend(SoundTesting::Backend::MidiToFile, m_folder.Path("out.raw"));
    m_folder.Put("long.mid", MakeMidiFile(40));  // 20 s
    const MCIDEVICEID id = Open("sequencer", m_folder.Path("long.mid"));
    ASSERT_NE(id, 0u);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(PlayNotify(id), 0u);
        // The bounds are 100, 200 and 300 ms. They grow with each round, so the position has to
        // carry on over the stops.
        ASSERT_TRUE(WaitFor([&] { return Status(id, MCI_STATUS_POSITION) >= 100u * (round + 1); }));
        ASSERT_EQ(mciSendCommand(id, MCI_STOP, MCI_WAIT), 0u);
    }
    const DWORD stopped = Status(id, MCI_STATUS_POSITION);
    EXPECT_GE(stopped, 300u);
    // Staying below the 20 s length shows that the tune was stopped and did not run out.
    EXPECT_LT(stopped, 20000u);
    MCI_SEEK_PARMS seek;
    seek.dwTo = 10000;
    ASSERT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO | MCI_WAIT, &seek), 0u);
    ASSERT_EQ(PlayNotify(id), 0u);
    // Strictly greater, because the seek alone already gives 10000; only playing moves the
    // position past it.
    ASSERT_TRUE(WaitFor([&] { return Status(id, MCI_STATUS_POSITION) > 10000u; }));
    EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, MCI_WAIT), 0u);
    // Three stops and one close each end a play early, which makes four aborts.
    ASSERT_TRUE(WaitFor([&] { return m_window.m_received.size() == 4; }));
    for (const auto& [flags, device] : m_window.m_received)
        EXPECT_EQ(flags, MCI_NOTIFY_ABORTED);
}

namespace {

// The bytes with a little-endian value of `size` bytes put at `offset`.
std::string Patched(std::string bytes, size_t offset, uint32_t value, size_t size)
{
    // Byte i takes bits 8 * i and up, so 0x55 in 2 bytes becomes 55 00. The offset and size must
    // lie within the string, as the index is not checked.
    for (size_t i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The same bytes with a big-endian value, as MIDI files keep them.
std::string PatchedBig(std::string bytes, size_t offset, uint32_t value, size_t size)
{
    // The first byte takes the highest bits: 7 in 2 bytes becomes 00 07. The same bounds rule
    // applies as in Patched.
    for (size_t i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * (size - 1 - i))) & 0xFF);
    return bytes;
}

} // namespace

// Starts from one good file of each kind and spoils one thing at a time, so that a refusal comes
// from that one fault. Each refusal must give the error of the device type and leave nothing open;
// the unchanged files must still open at the end.
TEST_F(SoundTest, OnlyGoodFilesOfEachKindOpen)
{
    const std::string wave = MakeWaveFile(1, 8000, 8, 800);
    // The patch offsets below depend on this layout: with "fmt " at 12, its size is at 16, the
    // encoding at 20 and the channel count at 22.
    ASSERT_EQ(wave.substr(12, 4), "fmt ");
    ASSERT_EQ(wave.substr(36, 4), "data");
    const std::string midi = MakeMidiFile(2);
    // The header before the track keeps the format at 8 and the track count at 10; the track's own
    // length follows its name, at 18.
    ASSERT_EQ(midi.substr(14, 4), "MTrk");
    m_folder.Put("good.wav", wave);
    m_folder.Put("good.mid", midi);
    std::filesystem::create_directory(m_folder.Path("folder.wav"));
    std::filesystem::create_directory(m_folder.Path("folder.mid"));
    // A plain blocking read-only open of a FIFO without a writer waits for one, so these cases
    // also show that the open command returns.
    ASSERT_EQ(mkfifo(m_folder.Path("pipe.wav").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(m_folder.Path("pipe.mid").c_str(), 0600), 0);
    for (const auto& [name, cap] : {std::pair{"big.wav", kMaxWaveFileBytes}, std::pair{"big.mid", kMaxMidiFileBytes}}) {
        // The character at index 4 tells the names apart: 'w' in "big.wav" and 'm' in "big.mid".
        m_folder.Put(name, name[4] == 'w' ? wave : midi);
        // Growing the file fills it with zeros after the good contents, and makes it exactly one
        // byte too large.
        std::filesystem::resize_file(m_folder.Path(name), cap + 1);
    }
    struct Case {
        const char* label;
        const char* type;
        std::string file;  // a file name in the folder, with the bytes to put there (none: as made above)
        std::string bytes;
    } cases[] = {
        {"empty wave", "waveaudio", "empty.wav", ""},
        {"truncated wave header", "waveaudio", "short.wav", wave.substr(0, 10)},
        {"wave chunk past the end", "waveaudio", "past.wav", Patched(wave, 16, 0x7FFFFFF0, 4)},
        {"no channels", "waveaudio", "mute.wav", Patched(wave, 22, 0, 2)},
        {"unknown encoding", "waveaudio", "adpcm.wav", Patched(wave, 20, 0x55, 2)},
        {"wave folder", "waveaudio", "folder.wav", ""},
        {"wave FIFO", "waveaudio", "pipe.wav", ""},
        {"wave over the cap", "waveaudio", "big.wav", ""},
        {"empty MIDI", "sequencer", "empty.mid", ""},
        {"truncated MIDI header", "sequencer", "short.mid", midi.substr(0, 10)},
        {"MIDI track past the end", "sequencer", "past.mid", PatchedBig(midi, 18, 0x7FFFFFF0, 4)},
        {"no tracks", "sequencer", "none.mid", PatchedBig(midi, 10, 0, 2)},
        {"unknown format", "sequencer", "format.mid", PatchedBig(midi, 8, 7, 2)},
        {"MIDI folder", "sequencer", "folder.mid", ""},
        {"MIDI FIFO", "sequencer", "pipe.mid", ""},
        {"MIDI over the cap", "sequencer", "big.mid", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Folders, FIFOs and the large files already exist and must not be written over; the other
        // cases are created here from their bytes.
        if (!std::filesystem::exists(m_folder.Path(c.file)))
            m_folder.Put(c.file, c.bytes);
        MCIERROR error = 0;
        EXPECT_EQ(Open(c.type, m_folder.Path(c.file), &error), 0u);
        const bool isWave = std::string(c.type) == "waveaudio";
        EXPECT_EQ(error, isWave ? MCIERR_INVALID_FILE : MCIERR_INVALID_MIDI_FILE);
        EXPECT_EQ(mciGetErrorString(error),
                  isWave ? "The file is not a valid wave file." : "The file is not a valid MIDI file.");
        EXPECT_EQ(SoundTesting::OpenDeviceCount(), 0);
    }
    for (const char* type : {"waveaudio", "sequencer"}) {
        const MCIDEVICEID id = Open(type, m_folder.Path(std::string(type) == "waveaudio" ? "good.wav" : "good.mid"));
        EXPECT_NE(id, 0u) << type;
        EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, MCI_WAIT), 0u);
    }
    EXPECT_EQ(SoundTesting::OpenDeviceCount(), 0);
}

// A save either replaces the target completely or leaves it as it was, with no partial or
// temporary file. Two failing saves are tried against the same old file before one that works.
TEST_F(SoundTest, ASaveThatCannotBeWrittenLeavesTheOldFile)
{
    const MCIDEVICEID id = Open("waveaudio", "");
    ASSERT_NE(id, 0u);
    MCI_RECORD_PARMS record;
    record.dwCallback = &m_window;
    record.dwFrom = 0;
    record.dwTo = 1000;
    ASSERT_EQ(mciSendCommand(id, MCI_RECORD, MCI_NOTIFY | MCI_FROM | MCI_TO, &record), 0u);
    ASSERT_TRUE(WaitFor([&] { return !m_window.m_received.empty(); }));
    const std::string old = MakeWaveFile(1, 8000, 8, 80);
    m_folder.Put("take.wav", old);
    MCI_SAVE_PARMS save;
    save.lpfilename = m_folder.Path("take.wav");

    // The file-size limit makes the write fail part-way, also for root.
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error that the save can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = limit;
    // Only the soft limit is lowered, so it can be raised again without special rights. One second
    // of 8-bit mono at 11025 frames a second needs over 11025 bytes, well past 4096.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const MCIERROR error = mciSendCommand(id, MCI_SAVE, MCI_SAVE_FILE | MCI_WAIT, &save);
    // The limit and the handler apply to the whole process, so they are restored before the
    // checks, which may write output of their own.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(error, MCIERR_FILE_NOT_SAVED);
    EXPECT_EQ(mciGetErrorString(error), "The sound could not be saved.");
    std::ifstream in(save.lpfilename, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
    // take.wav must be the only entry in the folder.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder.Folder()))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary file left behind";

    // A target whose parent is a regular file.
    save.lpfilename = m_folder.Path("take.wav/inner.wav");
    EXPECT_EQ(mciSendCommand(id, MCI_SAVE, MCI_SAVE_FILE | MCI_WAIT, &save), MCIERR_FILE_NOT_SAVED);
    in = std::ifstream(m_folder.Path("take.wav"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);

    // Then a save that can be written replaces it.
    save.lpfilename = m_folder.Path("take.wav");
    ASSERT_EQ(mciSendCommand(id, MCI_SAVE, MCI_SAVE_FILE | MCI_WAIT, &save), 0u);
    CWaveData saved;
    ASSERT_EQ(ReadWaveFile(save.lpfilename, saved), WaveReadResult::Ok);
    // No MCI_SET was sent, so this is the format a new recording has by default.
    EXPECT_EQ(saved.format, (CWaveFormat{1, 11025, 8, false}));
    EXPECT_NEAR(static_cast<double>(saved.LengthMs()), 1000.0, 1.0);
    EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, MCI_WAIT), 0u);
}
