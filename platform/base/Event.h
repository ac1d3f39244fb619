#pragma once

#include <initializer_list>

// A Win32-style event on an eventfd, so that a worker can wait on events and other descriptors
// (inotify, sockets) together with poll. An auto-reset event lets exactly one waiter through per
// Set and then is clear again; a manual-reset event stays set until Reset. Setting an event that
// is already set changes nothing. Every operation may be called from any thread.
class CEvent {
public:
    enum class ResetMode { kAuto, kManual };

    // Throws std::system_error when the descriptor cannot be made.
    explicit CEvent(ResetMode mode = ResetMode::kAuto, bool initiallySet = false);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    // Waits until the event is set or the time-out (milliseconds, negative for none) has
    // passed; true when it was set. An auto-reset event is cleared by the wait that sees it.
    bool Wait(int timeoutMs = -1);
    // Without waiting: true when set (and, auto-reset, cleared by this call).
    bool TryWait();

    // For callers that poll the descriptor themselves: readable while the event is set. After
    // poll reported it, TryWait takes the signal.
    int GetFd() const { return m_fd; }

    // Waits until one of the events is set; the index of that event, or -1 after the time-out.
    // When several are set the lowest index wins, and only that one is taken.
    static int WaitAny(std::initializer_list<CEvent*> events, int timeoutMs = -1);

private:
    int m_fd;
    ResetMode m_mode;
};
