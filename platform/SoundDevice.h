#pragma once

// The devices behind the sound service (internal to platform/Sound*).

#include "platform/Sound.h"
#include "platform/base/MidiFile.h"
#include "platform/base/WaveFile.h"

#include <chrono>
#include <memory>
#include <string>

// Real timing for a device that plays in silence: the position runs from a start to an end.
class CPlayClock {
public:
    void Start(DWORD from, DWORD to);
    // The position now, at most the end.
    DWORD Position() const;
    bool Reached() const { return Position() >= m_to; }

private:
    std::chrono::steady_clock::time_point m_start;
    DWORD m_from = 0;
    DWORD m_to = 0;
};

// One open device. Positions and lengths are milliseconds; the service checks every range
// before it calls Play, Record or Seek.
class CSoundDevice {
public:
    virtual ~CSoundDevice() = default;

    virtual bool IsWave() const = 0;
    virtual DWORD Length() = 0;
    virtual DWORD Position() = 0;
    // Starts playing from..to, stopping what runs first.
    virtual MCIERROR Play(DWORD from, DWORD to) = 0;
    // Starts recording at from, up to to (0: until stopped).
    virtual MCIERROR Record(DWORD /*from*/, DWORD /*to*/) { return MCIERR_UNSUPPORTED_FUNCTION; }
    // Stops what runs and moves the position.
    virtual void Seek(DWORD to) = 0;
    // Stops playing or recording; the position stays where it was.
    virtual void Stop() = 0;
    virtual MCIERROR SetRecordFormat(const CWaveFormat& /*format*/) { return MCIERR_UNSUPPORTED_FUNCTION; }
    virtual const CWaveFormat* RecordFormat() const { return nullptr; }
    virtual MCIERROR Save(const std::string& /*path*/) { return MCIERR_UNSUPPORTED_FUNCTION; }
    virtual bool IsRunning() = 0;
    // True once when a play or recording reached its end; the device has stopped then.
    virtual bool PollEnded() = 0;
};

// How the devices make sound, as the service chose it.
struct CSoundBackendChoice {
    SoundTesting::Backend backend = SoundTesting::Backend::Automatic;
    std::string midiFile;
    bool recordingInput = true;
    std::vector<std::string> soundFonts;
};

// The sequencer on a checked MIDI file: FluidSynth, or silent timing under the silent
// back-end. Fails with MCIERR_HARDWARE when no sound font can be loaded.
MCIERROR OpenSequencer(const CSoundBackendChoice& choice, std::string bytes, const CMidiInfo& info,
                       std::unique_ptr<CSoundDevice>& device);
// Deletes FluidSynth's driver and synthesizer once no sequencer is left.
void ShutdownSequencers();

// The wave device on a sound (empty for a new recording): Qt Multimedia output where a device
// exists and the back-end allows, else silent timing.
std::unique_ptr<CSoundDevice> OpenWaveDevice(const CSoundBackendChoice& choice, CWaveData data,
                                             bool newRecording);
