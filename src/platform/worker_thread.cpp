/*
 * Runs one body at a time on its own thread, with a stop token shared between owner and worker.
 */
#include "platform/worker_thread.h"

#include <pthread.h>

namespace platform {

WorkerThread::~WorkerThread()
{
    stopAndJoin();
}

void WorkerThread::start(std::function<void(const CancelToken&)> body, const QString& name)
{
    stopAndJoin();
    stop_.reset();
    // Set before the thread exists; set afterwards, it could overwrite the false of a body that
    // has already returned.
    running_ = true;
    const std::string threadName = name.left(15).toStdString();
    thread_ = std::thread([this, body = std::move(body), threadName] {
        if (!threadName.empty())
            pthread_setname_np(pthread_self(), threadName.c_str());
        try {
            body(stop_);
        } catch (...) {
        }
        running_ = false;
    });
}

void WorkerThread::requestStop()
{
    stop_.cancel();
}

void WorkerThread::join()
{
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

}  // namespace platform
