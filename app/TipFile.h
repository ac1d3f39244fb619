#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The tip file "kva.tip": one tip per line. Lines end at a carriage return, a line feed or
// both; a line that is empty or starts with a blank, a tab or ";" is not a tip. The bytes are
// read by the file's size (a NUL byte is text like any other) and decoded as UTF-8 when valid,
// otherwise as Windows-1252.

struct CTipFound {
    bool bFound = false;   // false when the file holds no tip line
    std::string text;      // the tip, UTF-8, without its line end
    int32_t nIndex = 0;    // the index of the tip found: the one asked for, or 0 after a wrap
};

// The tip at nTipIndex (a negative index reads as 0). When the file ends before that tip, the
// index wraps to the first tip. One pass over the bytes, and one more after a wrap.
CTipFound FindTip(std::string_view bytes, int32_t nTipIndex);

// nIndex + 1, kept at the 32-bit maximum; a negative index reads as 0 first.
int32_t NextTipIndex(int32_t nIndex);
