// The wave reader on any bytes: an accepted sound has a supported format and whole frames
// inside the bytes, every sample lies in -1..1, and it converts and writes back without fault.

#include "platform/base/WaveFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CWaveData wave;
    if (!ParseWave(bytes, wave))
        return 0;
    if (!wave.format.IsSupported() || wave.bytes.size() > size ||
        wave.bytes.size() % wave.format.BlockAlign() != 0)
        std::abort();
    const size_t frames = wave.FrameCount();
    for (size_t f = 0; f < frames && f < 4096; ++f) {
        for (unsigned c = 0; c < wave.format.nChannels; ++c) {
            const float v = wave.Sample(f, c);
            if (!(v >= -1.0f && v <= 1.0f))
                std::abort();
        }
    }
    CWaveData again;
    if (!ParseWave(WriteWaveBytes(wave), again) || again.bytes != wave.bytes)
        std::abort();
    if (frames <= 44100) {
        const CWaveData mono = ConvertWave(wave, CWaveFormat{1, 11025, 8, false});
        if (mono.bytes.size() != mono.FrameCount())
            std::abort();
    }
    return 0;
}
