#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Standard MIDI files: the check every file passes before the synthesizer reads it, and the
// timing the check learns on its way (the tempo map and the length). Plain code without Qt.

inline constexpr size_t kMaxMidiFileBytes = size_t{16} << 20;

struct CMidiInfo {
    uint16_t nFormat = 0;
    uint16_t nTracks = 0;
    // Ticks per quarter note, or with the high bit set the SMPTE frames and ticks per frame.
    uint16_t wDivision = 0;
    // The tick of the last event of the longest track.
    uint64_t nEndTick = 0;
    // The tempo changes (tick, microseconds per quarter note), in tick order.
    std::vector<std::pair<uint64_t, uint32_t>> tempos;

    double TickToMs(uint64_t tick) const;
    uint64_t MsToTick(double ms) const;
    uint32_t LengthMs() const { return static_cast<uint32_t>(TickToMs(nEndTick)); }
};

enum class MidiCheckResult { Ok, CannotOpen, Invalid };

// Reads and checks a MIDI file: CannotOpen when it cannot be opened or read; Invalid when it is
// not a regular file of at most kMaxMidiFileBytes or fails the check. On Ok, bytes holds the
// file (so that the checked bytes are those played) and info its timing.
MidiCheckResult CheckMidiFile(const std::filesystem::path& path, std::string& bytes,
                              CMidiInfo& info);
// The check itself: "MThd" of at least 6 bytes, format 0 to 2, at least one track and a
// non-zero division; every "MTrk" inside the file; every event of every track walked, with
// variable-length numbers of at most 4 bytes, running status, and meta and SysEx lengths
// inside the track.
bool CheckMidiBytes(std::string_view bytes, CMidiInfo& info);
