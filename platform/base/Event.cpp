#include "platform/base/Event.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline for poll: -1 without one, never below 0.
int RemainingMs(bool hasDeadline, Clock::time_point deadline)
{
    if (!hasDeadline)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    return left > 0x7fffffff ? 0x7fffffff : static_cast<int>(left);
}

bool IsReadable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, 0);
        if (r >= 0)
            return r > 0 && (p.revents & POLLIN);
        if (errno != EINTR)
            return false;
    }
}

} // namespace

CEvent::CEvent(ResetMode mode, bool initiallySet) : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_mode(mode)
{
    if (m_fd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    if (initiallySet)
        Set();
}

CEvent::~CEvent()
{
    ::close(m_fd);
}

void CEvent::Set()
{
    // The counter only ever holds small values (one read clears it), so the write cannot block.
    const uint64_t one = 1;
    while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void CEvent::Reset()
{
    uint64_t value = 0;
    while (::read(m_fd, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool CEvent::TryWait()
{
    if (m_mode == ResetMode::kManual)
        return IsReadable(m_fd);
    // Reading clears the counter; of several threads woken by one Set only one read succeeds.
    uint64_t value = 0;
    for (;;) {
        if (::read(m_fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value))
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool CEvent::Wait(int timeoutMs)
{
    return WaitAny({this}, timeoutMs) == 0;
}

int CEvent::WaitAny(std::initializer_list<CEvent*> events, int timeoutMs)
{
    const bool hasDeadline = timeoutMs >= 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(hasDeadline ? timeoutMs : 0);
    std::vector<pollfd> fds;
    fds.reserve(events.size());
    for (CEvent* e : events)
        fds.push_back(pollfd{e->m_fd, POLLIN, 0});

    for (;;) {
        // Lowest index first, so that of two set events the first one wins.
        int index = 0;
        for (CEvent* e : events) {
            if (e->TryWait())
                return index;
            ++index;
        }
        const int timeout = RemainingMs(hasDeadline, deadline);
        if (hasDeadline && timeout == 0)
            return -1;
        for (pollfd& p : fds)
            p.revents = 0;
        const int r = ::poll(fds.data(), fds.size(), timeout);
        if (r < 0 && errno != EINTR)
            return -1;
        // Readable or not (another waiter may have taken the signal), try again in order.
    }
}
