/*
 * Keeps at most one MIDI device open, with its number in g_nBackgroundMidiDevice.
 * PlayBackgroundMidi closes the old device before it opens the next. Each play asks for a notice
 * to the main window, which OnBackgroundMidiEnded turns into a rewind and another play.
 */
#include "doc/BackgroundMusic.h"

#include "doc/DocumentHooks.h"
#include "doc/KvaDoc.h"
#include "platform/WinApp.h"

#include <QtWidgets/QWidget>

MCIDEVICEID g_nBackgroundMidiDevice = 0;

namespace {

void CloseBackgroundMidi()
{
    if (g_nBackgroundMidiDevice != 0)
        mciSendCommand(g_nBackgroundMidiDevice, MCI_CLOSE, 0);
    g_nBackgroundMidiDevice = 0;
}

MCIERROR PlayWithNotify(MCIDEVICEID device)
{
    MCI_PLAY_PARMS play;
    play.dwCallback = AfxGetMainWnd();
    return mciSendCommand(device, MCI_PLAY, MCI_NOTIFY, &play);
}

} // namespace

void PlayBackgroundMidi(const char* path)
{
    if (const auto& recorder = GetDocumentHookRecorders().playBackgroundMidi) {
        recorder(path);
        return;
    }
    // This comes before the tests of the path, so a null or empty path still stops the music.
    CloseBackgroundMidi();
    if (!CKvaDoc::s_nPlayMidi || path == nullptr || *path == '\0')
        return;
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "sequencer";
    open.lpstrElementName = path;
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, &open) != 0)
        return;
    g_nBackgroundMidiDevice = open.wDeviceID;
    if (PlayWithNotify(g_nBackgroundMidiDevice) != 0)
        CloseBackgroundMidi();
}

void OnBackgroundMidiNotify()
{
    if (g_nBackgroundMidiDevice == 0)
        return;
    if (mciSendCommand(g_nBackgroundMidiDevice, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT) != 0 ||
        PlayWithNotify(g_nBackgroundMidiDevice) != 0)
        CloseBackgroundMidi();
}

void OnBackgroundMidiEnded(WPARAM flags, LPARAM device)
{
    // The notice carries its device in the low word, so one from an earlier device does not
    // restart the present music. A play that was aborted or superseded lacks the success flag.
    if (CKvaDoc::s_nRepeatMidi && g_nBackgroundMidiDevice != 0 &&
        (static_cast<DWORD>(device) & 0xFFFFu) == g_nBackgroundMidiDevice &&
        (flags & MCI_NOTIFY_SUCCESSFUL))
        OnBackgroundMidiNotify();
}
