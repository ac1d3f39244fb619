#pragma once

#include <cstdint>
#include <optional>

// Milliseconds of a steady clock. 64 bits: a deadline compared with it never goes wrong by a
// wrap of the count.
uint64_t GetTickCount64();

// Tests set the time (nothing: the steady clock again).
void SetTickCountForTesting(std::optional<uint64_t> ticks);
