/*
 * Packs the wanted split of a plan into one 32-bit word, unpacks it again and divides a pixel
 * height between the two rows. Encoding stores whichever of the ratio and its inverse is at most
 * 1, so that the fraction fits 24 bits, and decoding turns it back. The functions share no state
 * and hand everything over through arguments and results.
 */
#include "plan/PlanSplitState.h"

#include <algorithm>
#include <cmath>

uint32_t EncodeSplitState(bool bElevation, int h0, int h1, bool bRulerShown)
{
    if (!bElevation)
        return bRulerShown ? kSplitStateRuler : 0u;
    // Fraction 0, for an elevation row without height, decodes as no split; fraction 1, for a top
    // row without height, decodes as the ratio 16777215.
    if (h0 <= 0 || h1 <= 0)
        return h1 <= 0 ? kSplitStateSplit | kSplitStateRatioBelowOne : kSplitStateSplit | 1u;
    return EncodeSplitRatio(static_cast<double>(h1) / static_cast<double>(h0));
}

uint32_t EncodeSplitRatio(double r)
{
    // The negated test also catches NaN, which compares false with everything.
    if (!(r > 0) || !std::isfinite(r))
        r = 1.0;
    if (r < 1.0) {
        const auto q = static_cast<uint32_t>(std::floor(r * 16777215.0 + 0.5));
        return (kSplitStateSplit | kSplitStateRatioBelowOne) + std::min(q, kSplitStateFraction);
    }
    // A ratio of 3 is stored as 16777215 / 3 = 5592405, which decodes to exactly 3.
    const auto q = static_cast<uint32_t>(std::floor(16777215.0 / r + 0.5));
    return kSplitStateSplit + std::clamp<uint32_t>(q, 1u, kSplitStateFraction);
}

CSplitStateFlags DecodeSplitState(uint32_t nState)
{
    CSplitStateFlags flags;
    flags.bSplit = (nState & kSplitStateSplit) != 0;
    flags.bRulerShown = (nState & kSplitStateRuler) != 0;
    if (flags.bSplit) {
        const uint32_t q = nState & kSplitStateFraction;
        if (q == 0) {
            flags.bSplit = false;
        } else {
            const double f = q * (1.0 / 16777215.0);
            flags.bHasRatio = true;
            flags.dRatio = (nState & kSplitStateRatioBelowOne) != 0 ? f : 1.0 / f;
        }
    }
    return flags;
}

double SplitterRatio(int y, int nHeight)
{
    if (y == 0)
        y = 30;
    // Below 2 the bounds 1 and nHeight - 1 would cross, which std::clamp does not allow.
    if (nHeight < 2)
        return 1.0;
    y = std::clamp(y, 1, nHeight - 1);
    return static_cast<double>(nHeight - y) / y;
}

void DivideRows(double dRatio, int nTotal, int& h0, int& h1)
{
    if (!(dRatio > 0) || !std::isfinite(dRatio))
        dRatio = 1.0;
    nTotal = std::max(nTotal, 0);
    // Ratio 2 over 300 pixels: 300 / 3 + 0.5 floors to 100 for the top row and leaves 200.
    const double top = std::floor(nTotal / (dRatio + 1.0) + 0.5);
    h0 = static_cast<int>(std::clamp(top, 0.0, static_cast<double>(nTotal)));
    h1 = nTotal - h0;
}

bool RedivideRows(double dRatio, int& h0, int& h1)
{
    if (h0 <= 0 || h1 <= 0 || !(dRatio > 0) || !std::isfinite(dRatio))
        return false;
    // The quotient whose target is at least 1 is compared: rows 100 and 150 at ratio 1 give 0.67
    // against 1, a drift of 0.33, and become 125 and 125.
    const bool drifted = dRatio > 1.0 ? std::abs(static_cast<double>(h1) / h0 - dRatio) > kRatioDrift
                                      : std::abs(static_cast<double>(h0) / h1 - 1.0 / dRatio) > kRatioDrift;
    if (!drifted)
        return false;
    DivideRows(dRatio, h0 + h1, h0, h1);
    return true;
}
