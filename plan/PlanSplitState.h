#pragma once

#include <cstdint>

// The plan's 32-bit split state kept in the layouts, and the rules for the heights of the two
// rows, as plain functions so that the layouts, the tests and the fuzz target need no window.
//
// Bit 31: the elevation pane is wanted; bit 30: the ratio below is the elevation row's height
// over the top row's (else its inverse); bits 0-23: that fraction × 16777215; bit 29: the
// height ruler is wanted (written only without an elevation pane).

inline constexpr uint32_t kSplitStateSplit = 0x80000000u;
inline constexpr uint32_t kSplitStateRatioBelowOne = 0x40000000u;
inline constexpr uint32_t kSplitStateRuler = 0x20000000u;
inline constexpr uint32_t kSplitStateFraction = 0x00FFFFFFu;
// The smallest height a row keeps; a row that would end below it is deleted.
inline constexpr int kMinRowHeight = 10;
// The drift of the rows' ratio that a resize corrects.
inline constexpr double kRatioDrift = 0.1;

// The state of a plan with rows of heights h0 (top) and h1 (elevation) when bElevation is set,
// otherwise of a plan with only the top row and the ruler shown or not.
uint32_t EncodeSplitState(bool bElevation, int h0, int h1, bool bRulerShown);

// The ratio part of a split state: bit 31, bit 30 when the ratio is below 1, the fraction.
uint32_t EncodeSplitRatio(double dRatio);

struct CSplitStateFlags {
    bool bSplit = false;
    bool bRulerShown = false;
    // Set only when the state carries a ratio; otherwise the previous ratio is kept.
    bool bHasRatio = false;
    double dRatio = 1.0;
};
CSplitStateFlags DecodeSplitState(uint32_t nState);

// The ratio the splitter bar gives when it is dragged to client y in a plan of client height H:
// y is kept within 1 … H − 1 (0 counts as 30), so the ratio is always positive and finite.
double SplitterRatio(int y, int nHeight);

// The rows re-divided for the ratio (elevation over top) when they drifted by more than 0.1;
// answers whether they changed. The sum stays.
bool RedivideRows(double dRatio, int& h0, int& h1);
// The rows split from a total at the ratio: h0 = floor(t / (ratio + 1) + 0.5), h1 = t − h0.
void DivideRows(double dRatio, int nTotal, int& h0, int& h1);
