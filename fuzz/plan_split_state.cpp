// A 32-bit split state as a layout record holds it (four bytes, little-endian), decoded and
// applied to every pair of row heights a plan of 1 to 4000 pixels can have after a resize: the
// ratio must stay finite and positive, and the re-divided rows non-negative and summing to
// the total.

#include "plan/PlanSplitState.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint32_t word = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8)
                          | (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
    const CSplitStateFlags flags = DecodeSplitState(word);
    const double ratio = flags.bHasRatio ? flags.dRatio : 1.0;
    if (!std::isfinite(ratio) || !(ratio > 0))
        std::abort();
    // The total and the top row's height come from the following bytes, when there are any.
    const int total = size >= 6 ? 1 + (data[4] | (data[5] << 8)) % 4000 : 600;
    const int top = size >= 8 ? (data[6] | (data[7] << 8)) % (total + 1) : total / 2;
    int h0 = top;
    int h1 = total - top;
    RedivideRows(ratio, h0, h1);
    if (h0 < 0 || h1 < 0 || h0 + h1 != total)
        std::abort();
    DivideRows(ratio, total, h0, h1);
    if (h0 < 0 || h1 < 0 || h0 + h1 != total)
        std::abort();
    // What the plan would store again for those rows decodes to a usable ratio.
    const uint32_t again = EncodeSplitState(h0 > 0 && h1 > 0, h0, h1, flags.bRulerShown);
    const CSplitStateFlags back = DecodeSplitState(again);
    if (back.bHasRatio && (!std::isfinite(back.dRatio) || !(back.dRatio > 0)))
        std::abort();
    const double splitter = SplitterRatio(static_cast<int>(word & 0xFFFF) - 0x8000, total);
    if (!std::isfinite(splitter) || !(splitter > 0))
        std::abort();
    return 0;
}
