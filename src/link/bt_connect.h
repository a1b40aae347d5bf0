#pragma once
// The thread of a connection procedure: the connection loop with its watchdog, and the
// procedures of the earlier connection chain.
#include "platform/clock.h"
#include "platform/worker_thread.h"

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

class ConnectWorker {
public:
    ConnectWorker() = default;
    ~ConnectWorker() { stop(); }  // the thread's own destructor joins whatever stop left running
    ConnectWorker(const ConnectWorker&) = delete;
    ConnectWorker& operator=(const ConnectWorker&) = delete;

    // How long a join on the UI thread serves the run's UI steps before it leaves the join to later.
    static constexpr int kStopWaitMs = 10000;

    // Starts `body` on a thread called `name` unless a run is queued or running; false when one is.
    bool start(std::function<void(const platform::CancelToken&)> body, const QString& name = QStringLiteral("bt-connect"));
    // Cancels the run and, while it runs, calls `wake` to end a blocking call of the run.
    void requestStop(const std::function<void()>& wake = {});
    // requestStop, then join.
    void stop(const std::function<void()>& wake = {});
    // Waits for the run to end and joins it. On the UI thread it keeps serving the run's calls to
    // the UI thread meanwhile, so a run that waits for the UI thread cannot hold the join up; it
    // gives up after `uiWaitMs` (false), leaving the join to a later call or the destructor.
    bool join(int uiWaitMs = kStopWaitMs);
    bool active() const { return active_; }
    // The cancellation of the current run (never cancelled outside one).
    const platform::CancelToken& token() const { return thread_.token(); }

private:
    platform::WorkerThread thread_;
    std::atomic<bool> active_{false};
    std::mutex joinMutex_;  // the link and the thread's owner may both join it
};

// A watchdog does not restart a run that ended at once faster than this.
inline constexpr qint64 kRestartSpacingMs = 2000;
// Waits until kRestartSpacingMs have passed since `startedMs`; false when `stop` fired.
bool spaceRestart(qint64 startedMs, const platform::CancelToken& stop);
