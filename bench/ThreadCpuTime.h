// The calling thread's processor time, for benchmarks that time their own spans: on a shared
// machine it does not count the time other programs take.
#pragma once

#include <ctime>

namespace benchclock {

// This thread's processor time in nanoseconds.
inline double CpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

} // namespace benchclock
