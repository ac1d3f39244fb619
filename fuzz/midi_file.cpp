// The MIDI check on any bytes: an accepted file has a header within its bounds, a tempo map in
// tick order, and timing that turns ticks into milliseconds and back without fault. The bytes
// it accepts then go to FluidSynth as the sequencer gives them: loaded from memory into a
// player and sequenced for a bounded number of rendered blocks. One synthesizer serves the
// run; it has no sound font, since reading and sequencing need none.

#include "platform/base/MidiFile.h"

#include <fluidsynth.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int kBlockFrames = 256;
constexpr int kMaxBlocks = 64;

void Quiet(int, const char*, void*) {}

fluid_synth_t* Synth()
{
    static fluid_synth_t* synth = [] {
        for (int level = 0; level < LAST_LOG_LEVEL; ++level)
            fluid_set_log_function(level, &Quiet, nullptr);
        fluid_settings_t* settings = new_fluid_settings();
        // The player follows the rendered samples, so the blocks below drive it without a
        // timer thread.
        fluid_settings_setstr(settings, "player.timing-source", "sample");
        fluid_settings_setint(settings, "synth.cpu-cores", 1);
        fluid_settings_setint(settings, "synth.polyphony", 64);
        return new_fluid_synth(settings);
    }();
    return synth;
}

void Sequence(const uint8_t* data, size_t size)
{
    fluid_synth_t* synth = Synth();
    if (!synth)
        std::abort();
    fluid_player_t* player = new_fluid_player(synth);
    if (!player)
        std::abort();
    if (fluid_player_add_mem(player, data, size) == FLUID_OK && fluid_player_play(player) == FLUID_OK) {
        float left[kBlockFrames];
        float right[kBlockFrames];
        for (int block = 0; block < kMaxBlocks && fluid_player_get_status(player) == FLUID_PLAYER_PLAYING; ++block)
            fluid_synth_write_float(synth, kBlockFrames, left, 0, 1, right, 0, 1);
    }
    fluid_player_stop(player);
    delete_fluid_player(player);
    fluid_synth_all_sounds_off(synth, -1);
    fluid_synth_system_reset(synth);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CMidiInfo info;
    if (!CheckMidiBytes(bytes, info))
        return 0;
    if (size < 14 || info.nFormat > 2 || info.nTracks == 0 || info.wDivision == 0)
        std::abort();
    for (size_t i = 1; i < info.tempos.size(); ++i) {
        if (info.tempos[i - 1].first > info.tempos[i].first)
            std::abort();
    }
    const double length = info.TickToMs(info.nEndTick);
    if (!std::isfinite(length) || length < 0)
        std::abort();
    if (info.MsToTick(length / 2) > info.nEndTick + 1)
        std::abort();
    Sequence(data, size);
    return 0;
}
