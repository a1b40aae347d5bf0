#pragma once
// The thread that runs the connection loop and restarts it until the link is up.
#include "platform/clock.h"
#include "platform/worker_thread.h"

#include <atomic>
#include <functional>

class ConnectWorker {
public:
    ConnectWorker() = default;
    ~ConnectWorker() { stop(); }  // the thread's own destructor joins whatever stop left running
    ConnectWorker(const ConnectWorker&) = delete;
    ConnectWorker& operator=(const ConnectWorker&) = delete;

    // Starts `body` unless a run is queued or running; false when one is.
    bool start(std::function<void(const platform::CancelToken&)> body);
    // Cancels the run, calls `wake` (to end a blocking call of the run) and joins it. On the UI
    // thread it keeps serving the run's calls to the UI thread meanwhile, so a run that waits for
    // the UI thread cannot hold the stop up.
    void stop(const std::function<void()>& wake = {});
    bool active() const { return active_; }
    // The cancellation of the current run (never cancelled outside one).
    const platform::CancelToken& token() const { return thread_.token(); }

private:
    platform::WorkerThread thread_;
    std::atomic<bool> active_{false};
};
