/*
 * Lowers the priority inside a worker thread and checks that the calling thread keeps its own.
 */
#include "platform/base/ThreadPriority.h"

#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(ThreadPriority, LowersOnlyTheCallingThread)
{
    const int before = GetCurrentThreadNice();
    int inThread = before;
    bool lowered = false;
    std::thread worker([&] {
        const int start = GetCurrentThreadNice();
        lowered = LowerCurrentThreadPriority(5);
        inThread = GetCurrentThreadNice() - start;
    });
    worker.join();
    ASSERT_TRUE(lowered);
    // Nice values end at 19, so a start at 16 can rise by only 3.
    EXPECT_EQ(inThread, before >= 14 ? 19 - before : 5);
    EXPECT_EQ(GetCurrentThreadNice(), before) << "the calling thread of the test is unchanged";
}

} // namespace
