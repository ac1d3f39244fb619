// The MIDI check on any bytes: an accepted file has a header within its bounds, a tempo map in
// tick order, and timing that turns ticks into milliseconds and back without fault.

#include "platform/base/MidiFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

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
    return 0;
}
