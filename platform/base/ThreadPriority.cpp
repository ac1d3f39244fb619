#include "platform/base/ThreadPriority.h"

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

id_t CurrentThreadId()
{
    return static_cast<id_t>(::syscall(SYS_gettid));
}

} // namespace

int GetCurrentThreadNice()
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, CurrentThreadId());
    return errno == 0 ? nice : 0;
}

bool LowerCurrentThreadPriority(int niceIncrement)
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, CurrentThreadId());
    if (errno != 0)
        return false;
    int target = nice + niceIncrement;
    if (target > 19)
        target = 19;
    return ::setpriority(PRIO_PROCESS, CurrentThreadId(), target) == 0;
}
