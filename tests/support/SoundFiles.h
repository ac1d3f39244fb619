#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vireon::test {

// The bytes of a format 0 MIDI file of one track: notes of one tick division of 480 at the
// tempo given (microseconds per quarter), each note lasting a quarter, so that the file lasts
// notes × tempo / 1000 ms.
std::string MakeMidiFile(int notes, uint32_t tempo = 500000);
// A MIDI file from its raw track bytes (after "MTrk" and its size), with the header given.
std::string MakeMidiFromTrack(const std::string& track, uint16_t format = 0, uint16_t tracks = 1,
                              uint16_t division = 480);

// The bytes of a PCM wave file of a sine tone (or silence with amplitude 0).
std::string MakeWaveFile(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames,
                         double amplitude = 0.5);

} // namespace vireon::test
