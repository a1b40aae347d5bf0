/*
 * Exercises the two ways of handing a call to the UI thread: one blocks the caller until the call
 * has run, the other queues it and returns. The test body is itself the UI thread, so a queued
 * call runs only when the body turns the event loop, through waitUntil or processEvents. Worker
 * threads play the callers, and their results come back through atomics or are read after a join.
 */
#include "platform/errors.h"
#include "platform/ui_dispatch.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <atomic>
#include <thread>

namespace {

// Shutdown is process-wide state; left set, it would make synchronize throw in later tests. A
// destructor resets it even when the test leaves early.
struct ShutdownReset {
    ~ShutdownReset() { platform::resetShutdownForTests(); }
};

TEST(UiDispatch, SynchronizeRunsInlineOnUiThread)
{
    bool ran = false;
    platform::synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(UiDispatch, SynchronizeFromWorkerRunsOnUiThreadAndRethrows)
{
    std::atomic<bool> onUi{false};
    std::atomic<bool> caught{false};
    std::atomic<bool> done{false};
    QString message;
    std::thread worker([&] {
        platform::synchronize([&] { onUi = platform::onUiThread(); });
        try {
            platform::synchronize([] { throw platform::Exception("broken link"); });
        } catch (const platform::Exception& e) {
            caught = true;
            message = e.message();
        }
        done = true;
    });
    // The worker blocks inside synchronize until this thread handles its call, so joining before
    // this wait would deadlock.
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(onUi);
    EXPECT_TRUE(caught);
    EXPECT_EQ(message, "broken link");
}

TEST(UiDispatch, ShutdownWakesWaitingWorkerAndRefusesNewCalls)
{
    ShutdownReset reset;
    std::atomic<bool> refused{false};
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        try {
            platform::synchronize([&] { ran = true; });
        } catch (const platform::ShutdownError&) {
            refused = true;
        }
    });
    // The UI thread never processes the queued call; closing must still release the worker.
    platform::beginShutdown();
    // Joining needs no event loop here. Whether the worker queued its call before or after the
    // shutdown began, it ends with ShutdownError.
    worker.join();
    EXPECT_TRUE(refused);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran) << "an abandoned call must not run later";

    std::thread late([&] {
        EXPECT_THROW(platform::synchronize([] {}), platform::ShutdownError);
    });
    late.join();
}

TEST(UiDispatch, PostedCallsRunLaterInOrderFromAnyThread)
{
    QStringList order;
    platform::post([&] { order << "ui-1"; });
    EXPECT_TRUE(order.isEmpty()) << "post never runs inline";
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i)
            platform::post([&order, i] { order << QString("worker-%1").arg(i); });
    });
    // Posting does not wait, so the worker can finish while nothing has run yet. Joining before
    // "ui-2" is posted fixes the expected order.
    worker.join();
    platform::post([&] { order << "ui-2"; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, QStringList({"ui-1", "worker-1", "worker-2", "worker-3", "ui-2"}));
}

TEST(UiDispatch, WhatAWorkerWroteBeforeHandingACallOverIsWrittenBeforeTheCallReadsIt)
{
    // Plain data, allocated and written by the worker and read by the calls on the UI thread.
    // The event queue orders the two; the race detector run checks it can see that order too.
    int postedSaw = 0;
    int synchronizedSaw = 0;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The posted call may outlive this scope, so it shares ownership of its value. The
        // synchronized one can borrow by reference, because the worker stays in this scope until
        // the call returns.
        auto posted = std::make_shared<int>(7);
        platform::post([posted, &postedSaw] { postedSaw = *posted; });
        auto synchronized = std::make_unique<int>(8);
        platform::synchronize([&] { synchronizedSaw = *synchronized; });
        done = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(postedSaw, 7);
    EXPECT_EQ(synchronizedSaw, 8);
}

TEST(UiDispatch, PostWithDestroyedContextIsDropped)
{
    bool ran = false;
    auto* context = new QObject;
    platform::post(context, [&] { ran = true; });
    // The context dies while the call is still queued, before any event is processed.
    delete context;
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
