#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// RIFF WAVE sound files: the reader the wave device and PlaySound play from, the writer that
// saves a recording, and the conversion of samples between formats. Plain code without Qt.

// The files a reader accepts at most (a sound file is read whole).
inline constexpr size_t kMaxWaveFileBytes = size_t{256} << 20;

// The encoding of the samples: integer PCM (8 bits unsigned, 16, 24 or 32 bits signed) or
// IEEE float of 32 bits, interleaved by frame, little-endian.
struct CWaveFormat {
    uint16_t nChannels = 1;
    uint32_t nSamplesPerSec = 11025;
    uint16_t wBitsPerSample = 8;
    bool bFloat = false;

    uint32_t BlockAlign() const { return uint32_t{nChannels} * (wBitsPerSample / 8u); }
    uint32_t AvgBytesPerSec() const { return BlockAlign() * nSamplesPerSec; }
    // 1 to 8 channels, 1 000 to 384 000 samples per second, a supported encoding.
    bool IsSupported() const;
    bool operator==(const CWaveFormat&) const = default;
};

// A sound: its format and its whole frames.
struct CWaveData {
    CWaveFormat format;
    std::string bytes;

    size_t FrameCount() const;
    // The sample of a channel in a frame as a value in -1..1.
    float Sample(size_t frame, unsigned channel) const;
    // The length in milliseconds, rounded to the nearest.
    uint32_t LengthMs() const;
    // The frame at a time in milliseconds (not beyond the end).
    size_t FrameAtMs(uint64_t ms) const;
    uint32_t MsAtFrame(size_t frame) const;
};

enum class WaveReadResult { Ok, CannotOpen, Invalid };

// Reads a ".wav" file: CannotOpen when it cannot be opened or read; Invalid when it is not a
// regular file, is larger than kMaxWaveFileBytes or is not a wave file this reader takes.
WaveReadResult ReadWaveFile(const std::filesystem::path& path, CWaveData& out);
// The same from the bytes of a file; false when they are not a wave file this reader takes.
// Sizes are checked against the bytes present before anything is allocated; unknown chunks are
// skipped, a data chunk that claims more than there is is cut to what is there.
bool ParseWave(std::string_view bytes, CWaveData& out);

// The bytes of a canonical PCM or float wave file ("RIFF", "fmt ", "data").
std::string WriteWaveBytes(const CWaveData& wave);

// Streams a sound in another channel count and rate: channels are mixed down to mono (or a
// mono sound is copied to every channel; otherwise channel i takes channel i, and channels the
// source lacks take the mix), the rate is converted by linear interpolation.
class CWaveResampler {
public:
    CWaveResampler(const CWaveData& source, unsigned channels, uint32_t rate);

    // Starts at a source frame.
    void SeekToSourceFrame(size_t frame);
    // Stops at a source frame (exclusive), at most the sound's end.
    void SetEndSourceFrame(size_t frame);
    // Writes up to frames interleaved output frames into out; answers how many (0 at the end).
    size_t Render(float* out, size_t frames);
    bool AtEnd() const;
    // The source frame the next output frame starts from.
    size_t SourceFrame() const;

private:
    float SourceSample(size_t frame, unsigned channel) const;

    const CWaveData& m_source;
    unsigned m_channels;
    uint32_t m_rate;
    size_t m_endFrame;
    // The output frames produced since the last seek, and the source frame of that seek.
    uint64_t m_produced = 0;
    size_t m_startFrame = 0;
};

// The sound in another format (for saving a recording in the format asked for).
CWaveData ConvertWave(const CWaveData& source, const CWaveFormat& format);
// Appends float samples in -1..1 to a sound in its format.
void AppendSamples(CWaveData& wave, const float* samples, size_t count);
