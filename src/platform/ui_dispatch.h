#pragma once
// How worker threads reach the UI thread. Never use Qt::BlockingQueuedConnection for this:
// it deadlocks when the UI thread is waiting for the worker.
#include <QObject>
#include <functional>

namespace platform {

// Records the calling thread as the UI thread. Call once, after the QApplication exists.
void initUiThread();
bool onUiThread();

// Runs `fn` on the UI thread and waits for it. Runs inline on the UI thread. An exception
// thrown by `fn` is rethrown in the caller. Once closing has begun (beginShutdown) a call that
// has not started yet is abandoned and ShutdownError is raised instead.
void synchronize(const std::function<void()>& fn);

// Queues `fn` for the UI thread and returns at once, also on the UI thread itself.
// Queued calls run in the order they were posted. With a context object the call is dropped
// when the context has been destroyed before it runs.
void post(std::function<void()> fn);
void post(QObject* context, std::function<void()> fn);

// Runs `work` to its end. On the UI thread `work` runs on a helper thread while the UI thread
// keeps running queued calls and timers (user input waits until `work` is done), so a slow
// exchange with the converter never freezes the window; on any other thread it runs inline.
// An exception of `work` is rethrown here. `work` must not touch widgets.
void runServed(const std::function<void()>& work);
// One turn of serving for a wait on the UI thread: runs queued calls and timers, not user input.
// Does nothing on other threads.
void serveUi();

// Closing has begun: synchronize refuses from now on and wakes every waiting worker.
void beginShutdown();
bool shuttingDown();
// Tests that build and close several windows in one process start afresh.
void resetShutdownForTests();

// Runs queued UI calls until `done` is true or `timeoutMs` of real time passed (tests).
bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000);

}  // namespace platform
