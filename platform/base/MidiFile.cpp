/*
 * Validates a Standard MIDI File and collects what is needed to convert between ticks and
 * milliseconds. CheckMidiFile loads the file and passes the bytes to CheckMidiBytes, which checks
 * the header and sends each track chunk through WalkTrack. The walk gathers tempo changes and the
 * last tick into one CMidiInfo shared by the tracks. TickToMs and MsToTick then step through those
 * tempo changes, which must be sorted by tick.
 */
#include "platform/base/MidiFile.h"

#include "platform/base/FileIo.h"

#include <algorithm>

namespace {

// Microseconds per quarter note, which is 120 beats a minute; it applies until the first tempo
// event.
constexpr uint32_t kDefaultTempo = 500000;

uint32_t Be32(const char* p)
{
    return (uint32_t{static_cast<uint8_t>(p[0])} << 24) |
           (uint32_t{static_cast<uint8_t>(p[1])} << 16) |
           (uint32_t{static_cast<uint8_t>(p[2])} << 8) | uint32_t{static_cast<uint8_t>(p[3])};
}

uint16_t Be16(const char* p)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(p[0]) << 8) | static_cast<uint8_t>(p[1]));
}

// Reads a variable-length number of at most 4 bytes; false when it runs past end or is longer.
bool ReadNumber(std::string_view track, size_t& pos, uint32_t& value)
{
    // Each byte adds 7 bits, and a set top bit means that another follows: 81 48 gives 1 * 128 +
    // 72 = 200.
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= track.size())
            return false;
        const auto byte = static_cast<uint8_t>(track[pos++]);
        value = (value << 7) | (byte & 0x7Fu);
        if ((byte & 0x80u) == 0)
            return true;
    }
    return false;
}

// Walks one track's events; false at the first fault.
bool WalkTrack(std::string_view track, CMidiInfo& info)
{
    size_t pos = 0;
    uint64_t tick = 0;
    // The last channel status, or 0 for none. An event that starts with a data byte reuses it, and
    // pos then stays on that byte because it belongs to the event's data.
    uint8_t running = 0;
    while (pos < track.size()) {
        uint32_t delta;
        if (!ReadNumber(track, pos, delta))
            return false;
        tick += delta;
        if (pos >= track.size())
            return false;
        uint8_t status = static_cast<uint8_t>(track[pos]);
        if (status & 0x80u) {
            ++pos;
        } else {
            if (running == 0)
                return false;
            status = running;
        }
        if (status == 0xFF) {
            if (pos >= track.size())
                return false;
            const auto type = static_cast<uint8_t>(track[pos++]);
            uint32_t length;
            // The length is compared with the bytes left, so a large value cannot wrap pos past
            // the end.
            if (!ReadNumber(track, pos, length) || length > track.size() - pos)
                return false;
            if (type == 0x51 && length == 3) {
                // Three bytes, highest first: 07 A1 20 is 500000.
                const uint32_t tempo = (uint32_t{static_cast<uint8_t>(track[pos])} << 16) |
                                       (uint32_t{static_cast<uint8_t>(track[pos + 1])} << 8) |
                                       uint32_t{static_cast<uint8_t>(track[pos + 2])};
                // A tempo of 0 is dropped because MsToTick divides by the tempo.
                if (tempo != 0)
                    info.tempos.emplace_back(tick, tempo);
            }
            pos += length;
            // End of track: bytes after it in the chunk are not looked at.
            if (type == 0x2F)
                break;
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t length;
            if (!ReadNumber(track, pos, length) || length > track.size() - pos)
                return false;
            pos += length;
            // A system exclusive event cancels the running status, so the next channel event must
            // bring its own.
            running = 0;
        } else if (status >= 0xF0) {
            return false;
        } else {
            const uint8_t kind = status & 0xF0u;
            // Program change and channel pressure carry one data byte, the other channel messages
            // two.
            const size_t data = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            if (data > track.size() - pos)
                return false;
            pos += data;
            running = status;
        }
    }
    // Tracks run in parallel from tick 0, so the longest one sets the end.
    info.nEndTick = std::max(info.nEndTick, tick);
    return true;
}

} // namespace

double CMidiInfo::TickToMs(uint64_t tick) const
{
    // With the top bit set, the high byte is a negated frame rate and the low byte the ticks per
    // frame, and tempo plays no part. 0xE728 is 25 frames of 40 ticks, so 1000 ticks a second. The
    // value 29 stands for 29.97.
    if (wDivision & 0x8000u) {
        const int fps = -static_cast<int8_t>(wDivision >> 8);
        const double rate = (fps == 29 ? 29.97 : fps) * (wDivision & 0xFFu);
        return rate > 0 ? static_cast<double>(tick) * 1000.0 / rate : 0.0;
    }
    if (wDivision == 0)
        return 0.0;
    double ms = 0;
    uint64_t at = 0;
    uint32_t tempo = kDefaultTempo;
    // Adds up the stretches of constant tempo before tick. With 480 ticks per quarter and a change
    // to 250000 at tick 960, tick 1440 lies at 960 * 500000 / 1000 / 480 = 1000 ms plus 480 *
    // 250000 / 1000 / 480 = 250 ms.
    for (const auto& [changeTick, changeTempo] : tempos) {
        if (changeTick >= tick)
            break;
        ms += static_cast<double>(changeTick - at) * tempo / 1000.0 / wDivision;
        at = changeTick;
        tempo = changeTempo;
    }
    return ms + static_cast<double>(tick - at) * tempo / 1000.0 / wDivision;
}

uint64_t CMidiInfo::MsToTick(double ms) const
{
    if (ms <= 0)
        return 0;
    if (wDivision & 0x8000u) {
        const int fps = -static_cast<int8_t>(wDivision >> 8);
        const double rate = (fps == 29 ? 29.97 : fps) * (wDivision & 0xFFu);
        return static_cast<uint64_t>(ms * rate / 1000.0);
    }
    if (wDivision == 0)
        return 0;
    double spent = 0;
    uint64_t at = 0;
    uint32_t tempo = kDefaultTempo;
    // The same walk in reverse: for 1250 ms the first stretch uses up 1000 ms, and the remaining
    // 250 ms make 480 ticks after tick 960, so 1440. A fraction of a tick is cut off.
    for (const auto& [changeTick, changeTempo] : tempos) {
        const double segment = static_cast<double>(changeTick - at) * tempo / 1000.0 / wDivision;
        if (spent + segment >= ms)
            break;
        spent += segment;
        at = changeTick;
        tempo = changeTempo;
    }
    return at + static_cast<uint64_t>((ms - spent) * 1000.0 * wDivision / tempo);
}

bool CheckMidiBytes(std::string_view bytes, CMidiInfo& info)
{
    // Filled separately, so that info stays unchanged when the check fails.
    CMidiInfo result;
    if (bytes.size() < 8 || bytes.substr(0, 4) != "MThd")
        return false;
    const uint32_t headerSize = Be32(bytes.data() + 4);
    if (headerSize < 6 || headerSize > bytes.size() - 8)
        return false;
    result.nFormat = Be16(bytes.data() + 8);
    result.nTracks = Be16(bytes.data() + 10);
    result.wDivision = Be16(bytes.data() + 12);
    if (result.nFormat > 2 || result.nTracks == 0 || result.wDivision == 0)
        return false;
    if ((result.wDivision & 0x8000u) && (result.wDivision & 0xFFu) == 0)
        return false;
    // Uses the stated header size, which may be more than the 6 bytes read here.
    size_t pos = 8 + size_t{headerSize};
    unsigned tracks = 0;
    // Chunks of other kinds are skipped without being counted. The loop ends at the announced
    // number of tracks, and data after the last one is ignored.
    while (tracks < result.nTracks) {
        if (bytes.size() - pos < 8)
            return false;
        const std::string_view id = bytes.substr(pos, 4);
        const uint32_t size = Be32(bytes.data() + pos + 4);
        pos += 8;
        if (size > bytes.size() - pos)
            return false;
        if (id == "MTrk") {
            if (!WalkTrack(bytes.substr(pos, size), result))
                return false;
            ++tracks;
        }
        pos += size;
    }
    // Tracks are walked one after another, so their tempo changes arrive out of order. The stable
    // sort keeps file order at equal ticks, where the last change then takes effect.
    std::stable_sort(result.tempos.begin(), result.tempos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    info = std::move(result);
    return true;
}

MidiCheckResult CheckMidiFile(const std::filesystem::path& path, std::string& bytes,
                              CMidiInfo& info)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        return MidiCheckResult::CannotOpen;
    if (!std::filesystem::is_regular_file(status))
        return MidiCheckResult::Invalid;
    const auto size = std::filesystem::file_size(path, error);
    // Tested here because ReadWholeFile also refuses an oversized file, but its empty result would
    // be reported as CannotOpen.
    if (!error && size > kMaxMidiFileBytes)
        return MidiCheckResult::Invalid;
    auto read = ReadWholeFile(path, kMaxMidiFileBytes);
    if (!read)
        return MidiCheckResult::CannotOpen;
    if (!CheckMidiBytes(*read, info))
        return MidiCheckResult::Invalid;
    bytes = std::move(*read);
    return MidiCheckResult::Ok;
}
