/*
 * Exercises CEvent in both reset modes, with timeouts in milliseconds and WaitAny reporting an
 * index or -1. Most checks run on one thread with zero or short timeouts; two tests use threads to
 * show that Set wakes a blocked waiter and that one Set releases one waiter.
 */
#include "platform/base/Event.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(Event, AutoResetLetsOneWaitThroughPerSet)
{
    CEvent event;
    EXPECT_FALSE(event.TryWait()) << "created clear";
    event.Set();
    event.Set();  // setting a set event changes nothing
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.TryWait()) << "the wait that saw it cleared it";
    EXPECT_FALSE(event.Wait(20));

    CEvent initiallySet(CEvent::ResetMode::kAuto, true);
    EXPECT_TRUE(initiallySet.TryWait());
    EXPECT_FALSE(initiallySet.TryWait());
}

TEST(Event, ManualResetStaysSetUntilReset)
{
    CEvent event(CEvent::ResetMode::kManual);
    EXPECT_FALSE(event.TryWait());
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.TryWait());
    event.Reset();  // resetting a clear event changes nothing
    EXPECT_FALSE(event.Wait(10));
}

TEST(Event, WaitTimesOutAfterAboutTheTimeGiven)
{
    CEvent event;
    const auto start = Clock::now();
    EXPECT_FALSE(event.Wait(50));
    // The bound is 5 ms below the requested 50 to allow for timer rounding. There is no upper
    // bound, as a busy machine may wake the thread late.
    EXPECT_GE(Clock::now() - start, 45ms);
}

TEST(Event, SetFromAnotherThreadWakesTheWaiter)
{
    CEvent event;
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        event.Set();
    });
    EXPECT_TRUE(event.Wait(5000));
    setter.join();
}

TEST(Event, WaitAnyPrefersTheLowerIndexAndTakesOnlyThatOne)
{
    CEvent quit;
    CEvent work;
    work.Set();
    quit.Set();
    EXPECT_EQ(CEvent::WaitAny({&quit, &work}, 0), 0) << "when both are set, the first wins";
    EXPECT_EQ(CEvent::WaitAny({&quit, &work}, 0), 1) << "the second stays set";
    EXPECT_EQ(CEvent::WaitAny({&quit, &work}, 10), -1);

    CEvent manual(CEvent::ResetMode::kManual, true);
    // The second WaitAny above cleared work, so the first set event in this list is at index 1.
    EXPECT_EQ(CEvent::WaitAny({&work, &manual}, 0), 1);
    EXPECT_TRUE(manual.TryWait()) << "a manual-reset event stays set";
}

TEST(Event, EachSetReleasesExactlyOneOfManyWaiters)
{
    CEvent event;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            if (event.Wait(3000))
                woken.fetch_add(1);
        });
    }
    for (int i = 0; i < 2; ++i) {
        event.Set();
        const auto deadline = Clock::now() + 3s;
        // Wait for the wake before the next Set: two Sets in a row could merge into one, because
        // setting a set event changes nothing.
        while (woken.load() < i + 1 && Clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }
    // Gives a wrongly released third waiter time to show up in the count.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(woken.load(), 2);
    // Frees the two waiters left. If these Sets merge, the last one ends on its own 3-second
    // timeout, so the joins still return.
    event.Set();
    event.Set();
    for (std::thread& t : waiters)
        t.join();
}

} // namespace
