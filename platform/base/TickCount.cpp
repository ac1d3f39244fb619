/*
 * Returns steady-clock milliseconds, unless a test has stored a value in g_testTicks, which then
 * answers instead until it is cleared.
 */
#include "platform/base/TickCount.h"

#include <atomic>
#include <chrono>

namespace {

// UINT64_MAX stands for "not set".
std::atomic<uint64_t> g_testTicks{UINT64_MAX};

} // namespace

uint64_t GetTickCount64()
{
    // Loaded once, so the value tested is the value returned even if another thread stores
    // meanwhile.
    const uint64_t set = g_testTicks.load(std::memory_order_relaxed);
    if (set != UINT64_MAX)
        return set;
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetTickCountForTesting(std::optional<uint64_t> ticks)
{
    g_testTicks.store(ticks.value_or(UINT64_MAX), std::memory_order_relaxed);
}
