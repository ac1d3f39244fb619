#include "platform/base/ThreadPriority.h"

#include <cerrno>
#include <optional>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

id_t CurrentThreadId()
{
    return static_cast<id_t>(::syscall(SYS_gettid));
}

// The nice value, or nothing when the system does not answer (-1 is a valid nice value, so
// errno tells the failure apart).
std::optional<int> ReadNice()
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, CurrentThreadId());
    if (errno != 0)
        return std::nullopt;
    return nice;
}

} // namespace

int GetCurrentThreadNice()
{
    return ReadNice().value_or(0);
}

bool LowerCurrentThreadPriority(int niceIncrement)
{
    const std::optional<int> nice = ReadNice();
    if (!nice)
        return false;
    int target = *nice + niceIncrement;
    if (target > 19)
        target = 19;
    return ::setpriority(PRIO_PROCESS, CurrentThreadId(), target) == 0;
}
