/*
 * Builds MIDI and wave files as byte strings in memory. The MIDI side appends events to a track
 * string and then wraps it in big-endian headers, while the wave side fills float samples and
 * leaves their encoding to the WaveFile functions. No state is kept between calls.
 */
#include "tests/support/SoundFiles.h"

#include "platform/base/WaveFile.h"

#include <cmath>

namespace vireon::test {

namespace {

void PutBe32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void PutBe16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xFF));
}

// Seven bits go in each byte, with the high bit set on all but the last. The low group is stored
// first and the higher ones are inserted before it, so 480 becomes 0x83 0x60 and 0 stays one zero
// byte.
void PutNumber(std::string& out, uint32_t v)
{
    std::string bytes(1, static_cast<char>(v & 0x7F));
    while (v >>= 7)
        bytes.insert(bytes.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    out += bytes;
}

} // namespace

std::string MakeMidiFromTrack(const std::string& track, uint16_t format, uint16_t tracks,
                              uint16_t division)
{
    std::string out = "MThd";
    PutBe32(out, 6);
    PutBe16(out, format);
    PutBe16(out, tracks);
    PutBe16(out, division);
    // The same track is repeated, so the number of chunks matches the count in the header.
    for (uint16_t i = 0; i < tracks; ++i) {
        out += "MTrk";
        PutBe32(out, static_cast<uint32_t>(track.size()));
        out += track;
    }
    return out;
}

std::string MakeMidiFile(int notes, uint32_t tempo)
{
    std::string track;
    // The explicit length is needed because the literal starts with a zero byte, which would
    // otherwise end the string.
    track += std::string("\x00\xFF\x51\x03", 4);
    track.push_back(static_cast<char>((tempo >> 16) & 0xFF));
    track.push_back(static_cast<char>((tempo >> 8) & 0xFF));
    track.push_back(static_cast<char>(tempo & 0xFF));
    track += std::string("\x00\xC0\x00", 3);  // piano
    for (int i = 0; i < notes; ++i) {
        const char key = static_cast<char>(60 + i % 12);
        PutNumber(track, 0);
        track += std::string("\x90", 1) + key + '\x64';
        PutNumber(track, 480);
        track += std::string("\x80", 1) + key + '\x40';
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    return MakeMidiFromTrack(track);
}

std::string MakeWaveFile(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames,
                         double amplitude)
{
    CWaveData wave;
    wave.format = CWaveFormat{channels, rate, bits, false};
    std::vector<float> samples;
    samples.reserve(size_t{frames} * channels);
    // Each frame's value is repeated once per channel, giving interleaved samples.
    for (uint32_t f = 0; f < frames; ++f) {
        const auto v = static_cast<float>(amplitude * std::sin(2 * M_PI * 440.0 * f / rate));
        for (uint16_t c = 0; c < channels; ++c)
            samples.push_back(v);
    }
    AppendSamples(wave, samples.data(), samples.size());
    return WriteWaveBytes(wave);
}

} // namespace vireon::test
