/*
 * Checks how message numbers are handed out and how posted and sent messages reach a QObject.
 * CReceiver stands at the receiving end: it notes the value and thread of a delivery and writes an
 * answer into the event, which a send hands back. Posts wait in Qt's queue, so the tests call
 * sendPostedEvents themselves before they look at what arrived. A QCoreApplication must already
 * exist when they run.
 */
#include "platform/Messages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Records the messages it receives and answers a send with twice its wParam.
class CReceiver : public QObject {
public:
    explicit CReceiver(UINT message) : m_message(message) {}

    bool event(QEvent* event) override
    {
        if (static_cast<UINT>(event->type()) != m_message)
            return QObject::event(event);
        // The type comparison above is what justifies this cast: an event carrying a registered
        // number is taken to be a CMessageEvent.
        auto* message = static_cast<CMessageEvent*>(event);
        m_received.push_back(message->wParam);
        m_threads.push_back(QThread::currentThread());
        message->m_lResult = static_cast<LRESULT>(message->wParam * 2);
        return true;
    }

    UINT m_message;
    std::vector<WPARAM> m_received;
    std::vector<QThread*> m_threads;
};

TEST(MessagesTest, OneNameGivesOneType)
{
    const UINT first = RegisterWindowMessage("KVA_TestMessage");
    EXPECT_EQ(RegisterWindowMessage("KVA_TestMessage"), first);
    EXPECT_NE(RegisterWindowMessage("KVA_OtherTestMessage"), first);
    // The number doubles as a Qt event type, so it has to stay out of the range Qt uses for its
    // own events.
    EXPECT_GE(first, static_cast<UINT>(QEvent::User));
    EXPECT_TRUE(IsRegisteredMessage(static_cast<int>(first)));
    EXPECT_FALSE(IsPrivateMessage(static_cast<int>(first)));
    const UINT privateMessage = RegisterPrivateMessage("KVA_TestPrivate");
    EXPECT_TRUE(IsPrivateMessage(static_cast<int>(privateMessage)));
    EXPECT_FALSE(IsRegisteredMessage(QEvent::Timer));
}

TEST(MessagesTest, PostsFromAWorkerArriveInOrderOnTheUserInterfaceThread)
{
    const UINT message = RegisterWindowMessage("KVA_TestWorkerPost");
    CReceiver receiver(message);
    std::thread worker([&] {
        for (WPARAM i = 0; i < 100; ++i)
            PostMessage(&receiver, message, i, 0);
    });
    // Joining first guarantees that the 100 posts are queued before the queue is emptied. The
    // receiver belongs to the thread that made it, so its handler runs here and not in the worker.
    worker.join();
    QCoreApplication::sendPostedEvents(&receiver);
    ASSERT_EQ(receiver.m_received.size(), 100u);
    for (WPARAM i = 0; i < 100; ++i)
        EXPECT_EQ(receiver.m_received[i], i);
    for (QThread* thread : receiver.m_threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST(MessagesTest, SendReturnsTheAnswer)
{
    const UINT message = RegisterWindowMessage("KVA_TestSend");
    CReceiver receiver(message);
    EXPECT_EQ(SendMessage(&receiver, message, 21, 0), 42);
    EXPECT_EQ(receiver.m_received.size(), 1u);
    // The start value -1 tells a returned 0 from a call that never ran. A send from another thread
    // is not delivered: it gives 0 instead of 10, and the count stays at 1.
    LRESULT fromWorker = -1;
    std::thread worker([&] { fromWorker = SendMessage(&receiver, message, 5, 0); });
    worker.join();
    EXPECT_EQ(fromWorker, 0);
    EXPECT_EQ(receiver.m_received.size(), 1u);
}

TEST(MessagesTest, PostToADeletedTargetIsDropped)
{
    const UINT message = RegisterWindowMessage("KVA_TestDeleted");
    auto* receiver = new CReceiver(message);
    EXPECT_TRUE(PostMessage(receiver, message, 1, 0));
    // Qt removes the pending events of a QObject when it is destroyed, so the flush that follows
    // has nothing to deliver to freed memory.
    delete receiver;
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(PostMessage(nullptr, message, 1, 0));
    EXPECT_FALSE(PostMessage(QCoreApplication::instance(), QEvent::User + 4000, 1, 0));
}

} // namespace
