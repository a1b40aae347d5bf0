#pragma once
// The connection task of the earlier connection chain: one run of the attempt loop on a thread
// of its own, with a status that its watchdog reads.
#include "link/bt_connect.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

enum class TTaskStatus { Created, WaitingToRun, Running, Completed, WaitingForChildren, Canceled, Exception };

class TConnectTask {
public:
    explicit TConnectTask(std::function<void(const platform::CancelToken&)> Procedure);
    ~TConnectTask();  // stops and joins
    TConnectTask(const TConnectTask&) = delete;
    TConnectTask& operator=(const TConnectTask&) = delete;

    void Start();
    TTaskStatus Status() const;
    // Started and not yet ended.
    bool Active() const;
    qint64 StartedAtMs() const { return startedAtMs_; }
    // Waits without polling until the task has ended or `Stop` fired; Wake makes it look again.
    void WaitEnded(const platform::CancelToken& Stop) const;
    void Wake() const;
    // Cancels the run (it ends at its next wait, as Canceled), calls `Wake` for a blocking call
    // of the run, and joins it.
    void Stop(const std::function<void()>& Wake = {});
    // Waits for the run to end (serving the UI thread meanwhile when called there).
    void Join();

private:
    void setStatus(TTaskStatus Status);

    std::function<void(const platform::CancelToken&)> procedure_;
    std::atomic<TTaskStatus> status_{TTaskStatus::Created};
    std::atomic<qint64> startedAtMs_{0};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    ConnectWorker worker_;  // last: joined before the rest goes
};
