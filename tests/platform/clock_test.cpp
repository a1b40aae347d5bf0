/*
 * Checks that waits can be faked, cut short and scaled. The virtual clock moves its own time
 * forward instead of waiting; the steady clock really blocks until the time is up or a CancelToken
 * ends the wait, which is also how WorkerThread stops its body.
 */
#include "platform/clock.h"
#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Clock, VirtualClockAdvancesOnSleepAndRecordsIt)
{
    platform::VirtualClock clock;
    // Makes platform::clock() return the virtual clock within this scope.
    platform::ScopedClock scoped(clock);
    EXPECT_EQ(platform::clock().nowMs(), 0);
    EXPECT_TRUE(platform::clock().sleepMs(500));
    EXPECT_TRUE(platform::clock().sleepMs(200));
    EXPECT_EQ(platform::clock().nowMs(), 700);
    EXPECT_EQ(clock.sleeps(), (std::vector<qint64>{500, 200}));
}

TEST(Clock, CancelledSleepReturnsFalse)
{
    platform::VirtualClock clock;
    platform::CancelToken token;
    // Cancelled before the sleep starts: the wait must fail at once and leave the time at 0.
    token.cancel();
    EXPECT_FALSE(clock.sleepMs(5000, &token));
    EXPECT_EQ(clock.nowMs(), 0);
}

TEST(Clock, CancelWakesARealSleeper)
{
    platform::SteadyClock clock;
    platform::CancelToken token;
    bool completed = true;
    std::thread sleeper([&] { completed = clock.sleepMs(60'000, &token); });
    // Gives the sleeper time to enter its wait. The result is read only after join(), so it needs
    // no atomic.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    token.cancel();
    sleeper.join();  // would hang for a minute if the cancel did not wake it
    EXPECT_FALSE(completed);
}

TEST(Clock, ScaledClockShortensRealTime)
{
    platform::ScaledClock clock(100);
    EXPECT_EQ(clock.realDuration(2000), std::chrono::milliseconds(20));
}

TEST(WorkerThread, StopAndJoinEndsACancellableWait)
{
    platform::WorkerThread worker;
    std::atomic<bool> sawStop{false};
    worker.start([&](const platform::CancelToken& stop) {
        platform::SteadyClock().sleepMs(60'000, &stop);
        sawStop = stop.cancelled();
    });
    worker.stopAndJoin();
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(worker.running());
}

}  // namespace
