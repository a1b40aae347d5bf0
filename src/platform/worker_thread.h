#pragma once
// A worker thread that can be told to stop and is always joined: its owner stops and joins it
// before anything the worker uses is destroyed.
#include "platform/clock.h"

#include <QString>
#include <atomic>
#include <functional>
#include <thread>

namespace platform {

class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread();  // requests a stop and joins
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts `body` on a new thread; a previous run is stopped and joined first.
    // `body` gets the stop token; exceptions escaping it are swallowed (workers catch their own).
    void start(std::function<void(const CancelToken&)> body, const QString& name = {});
    void requestStop();
    void join();           // waits for the body to return (no-op when not started or on itself)
    void stopAndJoin() { requestStop(); join(); }
    bool running() const { return running_.load(); }
    bool stopRequested() const { return stop_.cancelled(); }
    const CancelToken& token() const { return stop_; }

private:
    std::thread thread_;
    CancelToken stop_;
    std::atomic<bool> running_{false};
};

}  // namespace platform
