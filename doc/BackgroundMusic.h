#pragma once

#include "platform/Sound.h"

// The background music of the scene: its root's MIDI file played on the sound service's
// sequencer, with the main window told of its end so that it can start again.

// The open sequencer device of the music, 0 when none.
extern MCIDEVICEID g_nBackgroundMidiDevice;

// The root's MIDI callback (declared with the document's hooks): stops the music that plays,
// then, while "PlayMIDI" is on and a file is named, opens and plays it with its end notified to
// the main window. Failures leave no music and are not reported.
void PlayBackgroundMidi(const char* path);

// Plays the music again from its start; on failure the device is closed.
void OnBackgroundMidiNotify();

// The main window's handling of "MM_MCINOTIFY": a successful end of the music replays it while
// "RepeatMIDI" is on.
void OnBackgroundMidiEnded(WPARAM flags, LPARAM device);
