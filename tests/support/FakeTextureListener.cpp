/*
 * Queues notifications under one lock, so that a test thread can wait for them and take them in
 * order of arrival.
 */
#include "tests/support/FakeTextureListener.h"

namespace vireon::test {

void CFakeTextureListener::OnTextureLoaded(uintptr_t handle, uintptr_t deviceTexture)
{
    {
        std::lock_guard lock(m_lock);
        m_queue.emplace_back(handle, deviceTexture);
    }
    m_arrived.notify_all();
}

bool CFakeTextureListener::WaitForCount(size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_lock);
    // Counts what is queued now, not what ever arrived: after TakeAll the count starts again from
    // zero.
    return m_arrived.wait_for(lock, timeout, [&] { return m_queue.size() >= count; });
}

std::deque<CFakeTextureListener::Notification> CFakeTextureListener::TakeAll()
{
    std::lock_guard lock(m_lock);
    std::deque<Notification> taken;
    taken.swap(m_queue);
    return taken;
}

size_t CFakeTextureListener::GetCount()
{
    std::lock_guard lock(m_lock);
    return m_queue.size();
}

} // namespace vireon::test
