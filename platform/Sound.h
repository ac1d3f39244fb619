#pragma once

#include "platform/WinTypes.h"

#include <string>
#include <vector>

class QObject;

// The program's sound service: MCI-style devices ("sequencer" plays MIDI files through
// FluidSynth, "waveaudio" plays and records ".wav" files through Qt Multimedia), PlaySound for
// short sounds, and a silent device that stands in wherever no audio exists. Every call runs on
// the user-interface thread; the ends of plays and recordings reach the callback window as the
// posted message "MM_MCINOTIFY" (flags in the first parameter, device id in the second).

using MCIDEVICEID = UINT;
using MCIERROR = DWORD;

// Commands.
inline constexpr UINT MCI_OPEN = 0x0803;
inline constexpr UINT MCI_CLOSE = 0x0804;
inline constexpr UINT MCI_PLAY = 0x0806;
inline constexpr UINT MCI_SEEK = 0x0807;
inline constexpr UINT MCI_STOP = 0x0808;
inline constexpr UINT MCI_SET = 0x080D;
inline constexpr UINT MCI_RECORD = 0x080F;
inline constexpr UINT MCI_SAVE = 0x0813;
inline constexpr UINT MCI_STATUS = 0x0814;

// Flags of every command.
inline constexpr DWORD MCI_NOTIFY = 0x00000001;
inline constexpr DWORD MCI_WAIT = 0x00000002;
inline constexpr DWORD MCI_FROM = 0x00000004;
inline constexpr DWORD MCI_TO = 0x00000008;
// MCI_OPEN.
inline constexpr DWORD MCI_OPEN_ELEMENT = 0x00000200;
inline constexpr DWORD MCI_OPEN_TYPE = 0x00002000;
// MCI_SEEK.
inline constexpr DWORD MCI_SEEK_TO_START = 0x00000100;
inline constexpr DWORD MCI_SEEK_TO_END = 0x00000200;
// MCI_SET.
inline constexpr DWORD MCI_SET_TIME_FORMAT = 0x00000400;
inline constexpr DWORD MCI_WAVE_SET_FORMATTAG = 0x00010000;
inline constexpr DWORD MCI_WAVE_SET_CHANNELS = 0x00020000;
inline constexpr DWORD MCI_WAVE_SET_SAMPLESPERSEC = 0x00040000;
inline constexpr DWORD MCI_WAVE_SET_AVGBYTESPERSEC = 0x00080000;
inline constexpr DWORD MCI_WAVE_SET_BLOCKALIGN = 0x00100000;
inline constexpr DWORD MCI_WAVE_SET_BITSPERSAMPLE = 0x00200000;
inline constexpr DWORD MCI_FORMAT_MILLISECONDS = 0;
// MCI_STATUS.
inline constexpr DWORD MCI_STATUS_ITEM = 0x00000100;
inline constexpr DWORD MCI_STATUS_LENGTH = 0x00000001;
inline constexpr DWORD MCI_STATUS_POSITION = 0x00000002;
// MCI_SAVE.
inline constexpr DWORD MCI_SAVE_FILE = 0x00000100;
// MCI_CLOSE of every open device.
inline constexpr MCIDEVICEID MCI_ALL_DEVICE_ID = 0xFFFFFFFF;

// Notification flags (the first parameter of "MM_MCINOTIFY").
inline constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 1;
inline constexpr WPARAM MCI_NOTIFY_SUPERSEDED = 2;
inline constexpr WPARAM MCI_NOTIFY_ABORTED = 4;
inline constexpr WPARAM MCI_NOTIFY_FAILURE = 8;

// Errors (0 is success); mciGetErrorString gives each one's text.
inline constexpr MCIERROR MCIERR_BASE = 256;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = MCIERR_BASE + 1;
inline constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
inline constexpr MCIERROR MCIERR_HARDWARE = MCIERR_BASE + 6;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
inline constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = MCIERR_BASE + 18;
inline constexpr MCIERROR MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 19;
inline constexpr MCIERROR MCIERR_OUTOFRANGE = MCIERR_BASE + 26;
inline constexpr MCIERROR MCIERR_FILE_NOT_SAVED = MCIERR_BASE + 30;
inline constexpr MCIERROR MCIERR_BAD_TIME_FORMAT = MCIERR_BASE + 37;
inline constexpr MCIERROR MCIERR_INVALID_FILE = MCIERR_BASE + 40;
inline constexpr MCIERROR MCIERR_MISSING_PARAMETER = MCIERR_BASE + 61;
// The service's own.
inline constexpr MCIERROR MCIERR_INVALID_MIDI_FILE = MCIERR_BASE + 256;
inline constexpr MCIERROR MCIERR_NO_RECORDING_DEVICE = MCIERR_BASE + 257;

// Parameters of the commands. The callback is the window that receives the notification.
struct MCI_GENERIC_PARMS {
    QObject* dwCallback = nullptr;
};

struct MCI_OPEN_PARMS {
    QObject* dwCallback = nullptr;
    MCIDEVICEID wDeviceID = 0;          // set by MCI_OPEN
    std::string lpstrDeviceType;        // "sequencer" or "waveaudio"
    std::string lpstrElementName;       // the file; empty for a new recording
};

struct MCI_PLAY_PARMS {
    QObject* dwCallback = nullptr;
    DWORD dwFrom = 0;
    DWORD dwTo = 0;
};

struct MCI_RECORD_PARMS {
    QObject* dwCallback = nullptr;
    DWORD dwFrom = 0;
    DWORD dwTo = 0;
};

struct MCI_SEEK_PARMS {
    QObject* dwCallback = nullptr;
    DWORD dwTo = 0;
};

struct MCI_SET_PARMS {
    QObject* dwCallback = nullptr;
    DWORD dwTimeFormat = MCI_FORMAT_MILLISECONDS;
};

struct MCI_WAVE_SET_PARMS {
    QObject* dwCallback = nullptr;
    DWORD dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    UINT wFormatTag = 1;
    UINT nChannels = 1;
    DWORD nSamplesPerSec = 11025;
    DWORD nAvgBytesPerSec = 11025;
    UINT nBlockAlign = 1;
    UINT wBitsPerSample = 8;
};

struct MCI_STATUS_PARMS {
    QObject* dwCallback = nullptr;
    DWORD dwReturn = 0;                 // set by MCI_STATUS
    DWORD dwItem = 0;
};

struct MCI_SAVE_PARMS {
    QObject* dwCallback = nullptr;
    std::string lpfilename;
};

// Sends a command to a device (MCI_OPEN: to none, 0). Each command takes its own parameter
// structure; a structure of another command gives MCIERR_UNRECOGNIZED_COMMAND.
MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags);
MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_GENERIC_PARMS* parms);
MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_OPEN_PARMS* parms);
MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_PLAY_PARMS* parms);
MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_RECORD_PARMS* parms);
MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_SEEK_PARMS* parms);
MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_SET_PARMS* parms);
MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_WAVE_SET_PARMS* parms);
MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_STATUS_PARMS* parms);
MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD flags, MCI_SAVE_PARMS* parms);

// The error's text into text (at most length characters with the terminating zero); FALSE
// for an unknown error or no room.
BOOL mciGetErrorString(MCIERROR error, char* text, UINT length);
std::string mciGetErrorString(MCIERROR error);

// The message type of "MM_MCINOTIFY".
UINT GetMciNotifyMessage();

// PlaySound flags.
inline constexpr DWORD SND_SYNC = 0x0000;
inline constexpr DWORD SND_ASYNC = 0x0001;
inline constexpr DWORD SND_NODEFAULT = 0x0002;
inline constexpr DWORD SND_PURGE = 0x0040;
inline constexpr DWORD SND_FILENAME = 0x00020000;

// Plays a ".wav" file (SND_FILENAME), at once returning with SND_ASYNC, else when it has
// played; a sound that is still playing stops first. A missing or bad file beeps, or is silent
// with SND_NODEFAULT, and answers FALSE. PlaySound(nullptr, ...) or SND_PURGE stops the sound.
BOOL PlaySound(const char* path, DWORD flags);

// Ends the service: every device closed, every sound stopped, the synthesizer and its driver
// deleted. Safe to call twice, before any use, and while the Qt application still exists.
void SoundShutdown();

// Test seams and the choice of back-end. The environment value VIREON_SOUND chooses it at the
// first use: "silent", or "midifile:PATH" (FluidSynth renders MIDI into PATH as raw 16-bit
// stereo 44.1 kHz, wave stays silent); otherwise the real back-ends where they open.
namespace SoundTesting {
enum class Backend { Automatic, Silent, MidiToFile };
// Closes every device and uses that back-end from now on.
void SelectBackend(Backend backend, const std::string& midiFile = {});
Backend CurrentBackend();
// The silent device's recording: FALSE answers as a machine without an input device.
void SetRecordingInputAvailable(BOOL available);
// The sound fonts the sequencer looks for, in order (empty: the system's).
void SetSoundFontCandidates(std::vector<std::string> paths);
// What the silent devices and PlaySound did, one line each ("open sequencer FILE -> 1",
// "play 1", "stop 1", "close 1", "playsound FILE", "purge").
std::vector<std::string> Log();
void ClearLog();
// The number of open devices.
int OpenDeviceCount();
// Runs the service's end check at once instead of waiting for its timer.
void PollNow();
} // namespace SoundTesting
