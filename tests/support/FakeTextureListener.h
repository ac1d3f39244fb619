#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "model/TextureListener.h"

namespace vireon::test {

// A listener that only queues, as a window posts a message; the test handles the queue later on
// its own thread.
class CFakeTextureListener final : public CTextureListener {
public:
    using Notification = std::pair<uintptr_t, uintptr_t>;  // handle, device texture

    void OnTextureLoaded(uintptr_t handle, uintptr_t deviceTexture) override;

    // Waits until at least count notifications are queued; false after the time-out.
    bool WaitForCount(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::deque<Notification> TakeAll();
    size_t GetCount();

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<Notification> m_queue;  // guarded by m_lock
};

} // namespace vireon::test
