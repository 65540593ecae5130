/*
 * Checks the auto-reset event through its wait results. A timeout of 0 polls the state without
 * blocking, and a successful wait consumes the signal, so the order of calls within a test
 * matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/win/Event.h"
#include "platform/win/Process.h"

using namespace platform::win;

TEST(AutoResetEvent, ASetLetsOneWaiterThroughAndClearsItself) {
    EventHandle event = CreateAutoResetEvent(false);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "created not signalled";
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "the wait took the signal";
    SetEvent(event);
    ResetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(CreateAutoResetEvent(true), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(EventHandle(), 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(EventHandle()));
}

TEST(AutoResetEvent, WaitersWithoutLimitPassOneAtATime) {
    EventHandle event = CreateAutoResetEvent(false);
    std::atomic<int> inside{0}, maxInside{0}, done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            WaitForSingleObject(event, INFINITE);
            const int now = ++inside;
            int seen = maxInside.load();
            // A failed exchange reloads seen, so the loop ends once this thread's count is stored
            // or another thread has stored one at least as large.
            while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
            }
            --inside;
            ++done;
            // Signalled only after inside has gone down, or the next thread could be counted
            // together with this one.
            SetEvent(event);
        });
    EXPECT_EQ(done.load(), 0);
    // One set starts the chain: each thread that passes signals for the next.
    SetEvent(event);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(done.load(), 4);
    EXPECT_EQ(maxInside.load(), 1);
}
