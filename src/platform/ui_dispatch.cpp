#include "platform/ui_dispatch.h"

#include "platform/errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace {

std::atomic<QThread*> uiThread{nullptr};
std::atomic<bool> closing{false};

// All pending synchronize() calls wait on this, so beginShutdown can wake them.
std::mutex waitMutex;
std::condition_variable waitCv;

enum class CallState { Pending, Running, Done, Abandoned };

struct SyncCall {
    std::function<void()> fn;
    CallState state = CallState::Pending;
    std::exception_ptr error;
};

QObject* dispatchTarget()
{
    return QCoreApplication::instance();
}

// Qt's event queue hands a queued call over to the UI thread safely, but inside Qt's own
// libraries, where the race detector cannot see it. So every call is queued under a lock that
// it takes again before it runs: what the poster wrote before posting is then visibly written
// before the call reads it, and the detector checks the rest.
std::mutex postMutex;

void queueHandedOver(QObject* receiver, std::function<void()> fn)
{
    std::lock_guard lock(postMutex);
    QMetaObject::invokeMethod(receiver, [fn = std::move(fn)] {
        { std::lock_guard handedOver(postMutex); }
        fn();
    }, Qt::QueuedConnection);
}

}  // namespace

void initUiThread()
{
    uiThread = QThread::currentThread();
}

bool onUiThread()
{
    QThread* ui = uiThread.load();
    if (!ui && QCoreApplication::instance())
        ui = QCoreApplication::instance()->thread();
    return ui == QThread::currentThread();
}

void synchronize(const std::function<void()>& fn)
{
    if (onUiThread()) {
        fn();
        return;
    }
    if (closing)
        throw ShutdownError();
    QObject* target = dispatchTarget();
    if (!target)
        throw ShutdownError();

    auto call = std::make_shared<SyncCall>();
    call->fn = fn;
    // Queued under the lock the call takes first (see queueHandedOver), held into the wait.
    std::unique_lock waiting(waitMutex);
    QMetaObject::invokeMethod(target, [call] {
        {
            std::lock_guard lock(waitMutex);
            // Closing began before the call started: its worker abandons it, even when the
            // worker has not woken up yet to say so.
            if (call->state == CallState::Abandoned || closing)
                return;
            call->state = CallState::Running;
        }
        try {
            call->fn();
        } catch (...) {
            call->error = std::current_exception();
        }
        {
            std::lock_guard lock(waitMutex);
            call->state = CallState::Done;
        }
        waitCv.notify_all();
    }, Qt::QueuedConnection);
    waitCv.wait(waiting, [&] {
        return call->state == CallState::Done || (closing && call->state == CallState::Pending);
    });
    if (call->state != CallState::Done) {
        call->state = CallState::Abandoned;
        throw ShutdownError();
    }
    if (call->error)
        std::rethrow_exception(call->error);
}

void post(std::function<void()> fn)
{
    if (QObject* target = dispatchTarget())
        queueHandedOver(target, std::move(fn));
}

void post(QObject* context, std::function<void()> fn)
{
    if (context)
        queueHandedOver(context, std::move(fn));
}

void serveUi()
{
    if (onUiThread() && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void runServed(const std::function<void()>& work)
{
    if (!onUiThread() || !QCoreApplication::instance()) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr error;
    std::thread helper([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
    });
    for (;;) {
        serveUi();
        std::unique_lock lock(mutex);
        if (finished.wait_for(lock, std::chrono::milliseconds(2), [&] { return done; }))
            break;
    }
    helper.join();
    if (error)
        std::rethrow_exception(error);
}

void beginShutdown()
{
    {
        std::lock_guard lock(waitMutex);
        closing = true;
    }
    waitCv.notify_all();
}

bool shuttingDown()
{
    return closing;
}

void resetShutdownForTests()
{
    std::lock_guard lock(waitMutex);
    closing = false;
}

bool processEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace platform
