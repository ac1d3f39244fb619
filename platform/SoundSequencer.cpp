// The "sequencer" device: one FluidSynth synthesizer for the run with a General MIDI sound font,
// one player per open device; or silent timing under the silent back-end.

#include "platform/SoundDevice.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// OpenSequencer hands out one of two devices, and the choice is made at opening. The silent one
// runs on a clock alone; the FluidSynth one first has the shared host build its settings,
// synthesizer, sound font and driver. After that, Play, Seek and Stop control a device, and its
// owner must keep calling PollEnded, since no callback reports an end. The host counts the open
// FluidSynth devices, and ShutdownSequencers frees the synthesizer only when that count is zero.
constexpr const char* kSoundFontFolder = "/usr/share/sounds/sf2";

// The two fixed names come first whether or not they exist, as LoadSoundFont skips missing files.
// Further .sf2 files follow sorted, because a directory is listed in no particular order.
std::vector<std::string> SystemSoundFonts()
{
    std::vector<std::string> fonts = {std::string(kSoundFontFolder) + "/FluidR3_GM.sf2",
                                      std::string(kSoundFontFolder) + "/TimGM6mb.sf2"};
    std::vector<std::string> others;
    std::error_code error;
    // With the error argument a missing folder gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(kSoundFontFolder, error)) {
        const std::string path = entry.path().string();
        if (entry.path().extension() == ".sf2" && std::find(fonts.begin(), fonts.end(), path) == fonts.end())
            others.push_back(path);
    }
    std::sort(others.begin(), others.end());
    fonts.insert(fonts.end(), others.begin(), others.end());
    return fonts;
}

void CollectDriver(void* data, const char* /*name*/, const char* option)
{
    static_cast<std::vector<std::string>*>(data)->push_back(option);
}

// The synthesizer, its sound font and its audio driver, made at the first sequencer.
class CFluidHost {
public:
    ~CFluidHost() { Shutdown(); }

    fluid_synth_t* Synth() const { return m_synth; }

    // False when no sound font loads.
    bool Ensure(const CSoundBackendChoice& choice)
    {
        // An existing synthesizer is kept as it is, so a different choice of font or driver takes
        // effect only after Shutdown.
        if (m_synth)
            return true;
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        m_settings = new_fluid_settings();
        if (!m_settings)
            return false;
        fluid_settings_setint(m_settings, "synth.reverb.active", 0);
        fluid_settings_setint(m_settings, "synth.chorus.active", 0);
        m_synth = new_fluid_synth(m_settings);
        if (!m_synth || !LoadSoundFont(choice)) {
            // Clears the half-built state, so that the next Ensure starts afresh instead of
            // finding a synthesizer without a font.
            Shutdown();
            return false;
        }
        OpenDriver(choice);
        return true;
    }

    // The order matters: the driver draws sound from the synthesizer, and both were made from the
    // settings, so the settings go last. The null pointers make a second call harmless.
    void Shutdown()
    {
        if (m_driver)
            delete_fluid_audio_driver(m_driver);
        m_driver = nullptr;
        if (m_synth)
            delete_fluid_synth(m_synth);
        m_synth = nullptr;
        if (m_settings)
            delete_fluid_settings(m_settings);
        m_settings = nullptr;
    }

    // Counts open CFluidSequencer objects, playing or not.
    int m_nPlayers = 0;

private:
    bool LoadSoundFont(const CSoundBackendChoice& choice)
    {
        const std::vector<std::string> fonts =
            choice.soundFonts.empty() ? SystemSoundFonts() : choice.soundFonts;
        for (const std::string& font : fonts) {
            std::error_code error;
            if (!std::filesystem::is_regular_file(font, error))
                continue;
            // The first font that loads wins; the 1 resets the presets so that the channels use
            // it.
            if (fluid_synth_sfload(m_synth, font.c_str(), 1) != FLUID_FAILED)
                return true;
        }
        return false;
    }

    bool OpenFileDriver(const std::string& path)
    {
        fluid_settings_setstr(m_settings, "audio.driver", "file");
        fluid_settings_setstr(m_settings, "audio.file.name", path.c_str());
        fluid_settings_setstr(m_settings, "audio.file.type", "raw");
        m_driver = new_fluid_audio_driver(m_settings, m_synth);
        return m_driver != nullptr;
    }

    // The default driver first, then every other one FluidSynth offers; when none opens the
    // file driver writes into nothing, so that music keeps its timing and its end.
    void OpenDriver(const CSoundBackendChoice& choice)
    {
        if (choice.backend == SoundTesting::Backend::MidiToFile) {
            OpenFileDriver(choice.midiFile);
            return;
        }
        // The final 0 keeps a value that the user has already set.
        setenv("JACK_NO_START_SERVER", "1", 0);
        m_driver = new_fluid_audio_driver(m_settings, m_synth);
        if (m_driver)
            return;
        char* defaultDriver = nullptr;
        fluid_settings_dupstr(m_settings, "audio.driver", &defaultDriver);
        const std::string skipped = defaultDriver ? defaultDriver : "";
        // The name is a copy allocated by FluidSynth, so it is freed with fluid_free once it is in
        // the string.
        fluid_free(defaultDriver);
        std::vector<std::string> drivers;
        fluid_settings_foreach_option(m_settings, "audio.driver", &drivers, CollectDriver);
        for (const std::string& driver : drivers) {
            // The default has just failed, and "file" is held back for the last resort below.
            if (driver == skipped || driver == "file")
                continue;
            fluid_settings_setstr(m_settings, "audio.driver", driver.c_str());
            m_driver = new_fluid_audio_driver(m_settings, m_synth);
            if (m_driver)
                return;
        }
        OpenFileDriver("/dev/null");
    }

    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_audio_driver_t* m_driver = nullptr;
};

CFluidHost& Host()
{
    // Never deleted, so no destructor runs at program exit; ShutdownSequencers does the freeing.
    static CFluidHost* host = new CFluidHost;
    return *host;
}

class CFluidSequencer final : public CSoundDevice {
public:
    CFluidSequencer(std::string bytes, const CMidiInfo& info) : m_bytes(std::move(bytes)), m_info(info)
    {
        ++Host().m_nPlayers;
    }
    ~CFluidSequencer() override
    {
        // Must come before the count drops, as Stop still uses the synthesizer.
        Stop();
        --Host().m_nPlayers;
    }

    bool IsWave() const override { return false; }
    DWORD Length() override { return m_info.LengthMs(); }

    DWORD Position() override
    {
        if (!m_player)
            return m_pos;
        const int tick = fluid_player_get_current_tick(m_player);
        const auto at = static_cast<DWORD>(m_info.TickToMs(static_cast<uint64_t>(std::max(tick, 0))));
        // Keeps the answer inside the range played. After Play(5000, 8000) a player still at tick
        // 0 reads as 5000, and one past the end reads as 8000.
        return std::clamp(at, m_from, m_to);
    }

    MCIERROR Play(DWORD from, DWORD to) override
    {
        Stop();
        m_from = from;
        m_to = to;
        m_pos = from;
        // An empty range such as 3000 to 3000 makes no player; the flag lets the next PollEnded
        // report the end as for any other play.
        if (from >= to) {
            m_ended = true;
            return 0;
        }
        fluid_synth_t* synth = Host().Synth();
        m_player = new_fluid_player(synth);
        if (!m_player)
            return MCIERR_HARDWARE;
        // One pass through the file, without repeats.
        fluid_player_set_loop(m_player, 1);
        if (fluid_player_add_mem(m_player, m_bytes.data(), m_bytes.size()) != FLUID_OK ||
            fluid_player_play(m_player) != FLUID_OK) {
            delete_fluid_player(m_player);
            m_player = nullptr;
            return MCIERR_HARDWARE;
        }
        // The player counts in ticks held in an int, so the time is converted and capped.
        if (from > 0)
            fluid_player_seek(m_player, static_cast<int>(std::min<uint64_t>(m_info.MsToTick(from), INT32_MAX)));
        return 0;
    }

    void Seek(DWORD to) override
    {
        // Stop stores the player's position in m_pos, so it has to run before the new one is set.
        Stop();
        m_pos = to;
    }

    void Stop() override
    {
        // Drops an end not yet reported, so a stopped play doesn't count as finished.
        m_ended = false;
        if (!m_player)
            return;
        // Read while the player still exists; without it Position would return the old m_pos.
        m_pos = Position();
        delete_fluid_player(m_player);
        m_player = nullptr;
        // The synthesizer outlives the player, so notes still held would go on sounding.
        fluid_synth_all_notes_off(Host().Synth(), -1);
    }

    bool IsRunning() override { return m_player != nullptr || m_ended; }

    bool PollEnded() override
    {
        if (m_ended) {
            m_ended = false;
            return true;
        }
        if (!m_player)
            return false;
        const bool done = fluid_player_get_status(m_player) == FLUID_PLAYER_DONE;
        // A play to the file's end waits for the player itself to finish, while a shorter one ends
        // by position. In a file of 60000 ms, a play to 20000 ends once Position gives 20000.
        if (!done && (m_to >= Length() || Position() < m_to))
            return false;
        Stop();
        // Replaces what Stop stored, as a finished player's last tick may convert to slightly less
        // than the end.
        m_pos = m_to;
        return true;
    }

private:
    std::string m_bytes;
    CMidiInfo m_info;
    fluid_player_t* m_player = nullptr;
    DWORD m_from = 0;
    DWORD m_to = 0;
    DWORD m_pos = 0;
    bool m_ended = false;
};

// Plays in silence with the file's own timing.
class CSilentSequencer final : public CSoundDevice {
public:
    explicit CSilentSequencer(const CMidiInfo& info) : m_length(info.LengthMs()) {}

    bool IsWave() const override { return false; }
    DWORD Length() override { return m_length; }
    // The clock counts only while playing; at rest m_pos holds the position.
    DWORD Position() override { return m_playing ? m_clock.Position() : m_pos; }

    MCIERROR Play(DWORD from, DWORD to) override
    {
        m_clock.Start(from, to);
        m_playing = true;
        return 0;
    }

    void Seek(DWORD to) override
    {
        m_playing = false;
        m_pos = to;
    }

    void Stop() override
    {
        // The clock is read before the flag drops, and a second Stop leaves m_pos alone.
        if (m_playing)
            m_pos = m_clock.Position();
        m_playing = false;
    }

    bool IsRunning() override { return m_playing; }

    bool PollEnded() override
    {
        if (!m_playing || !m_clock.Reached())
            return false;
        m_pos = m_clock.Position();
        m_playing = false;
        return true;
    }

private:
    DWORD m_length;
    DWORD m_pos = 0;
    bool m_playing = false;
    CPlayClock m_clock;
};

} // namespace

MCIERROR OpenSequencer(const CSoundBackendChoice& choice, std::string bytes, const CMidiInfo& info,
                       std::unique_ptr<CSoundDevice>& device)
{
    if (choice.backend == SoundTesting::Backend::Silent) {
        device = std::make_unique<CSilentSequencer>(info);
        return 0;
    }
    // Must succeed before a device is made, because Play takes the synthesizer from the host
    // unchecked. On failure the caller's pointer stays untouched.
    if (!Host().Ensure(choice))
        return MCIERR_HARDWARE;
    device = std::make_unique<CFluidSequencer>(std::move(bytes), info);
    return 0;
}

void ShutdownSequencers()
{
    // Open devices may hold players tied to the synthesizer, so it stays until the last one is
    // gone. The next OpenSequencer can then build a new one with its own choice.
    if (Host().m_nPlayers == 0)
        Host().Shutdown();
}
