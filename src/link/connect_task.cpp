// The earlier connection chain of TBTMethod: the connection task, the two watchdogs that start
// it again until the link is up, and the device query of the task.
#include "link/connect_task.h"

#include "link/bt_method.h"
#include "link/connect_procedure.h"
#include "link/handshake_steps.h"
#include "platform/ui_dispatch.h"

namespace {

// The task's device query: reports in the link's mode, accepts a one-byte reply as it is and a
// full one with the device code under test, and restarts a live stream the lost link broke.
class LinkQuery : public ServiceQuery {
public:
    using ServiceQuery::ServiceQuery;

protected:
    void Show(const QString& Text) override { Link.ReportStep(Text); }
    void ShowKept(const QString& Text) override
    {
        if (!Link.BroadcastMode)
            Link.BroadcastLog += Text;
        Link.ReportStep(Text);
    }
    bool Accepts(qint32 Received) const override
    {
        return Received == 1 ||
               (Received == Link.DeviceTest.VersionReplyExpected && ReplyCode() == Link.DeviceTest.TestDeviceCode);
    }
    void Accepted(bool ShortReply) override { handshake::restartLiveStream(Link, ShortReply, Stop); }
};

// The task's attempts query with the task's own device query.
class TaskAttempts : public LinkAttempts {
public:
    using LinkAttempts::LinkAttempts;

protected:
    bool TryConnectServices(qint32 Index) override { return LinkQuery(Link, Stop).Run(Index); }
};

}  // namespace

// ---- TConnectTask ----

TConnectTask::TConnectTask(std::function<void(const platform::CancelToken&)> Procedure)
    : procedure_(std::move(Procedure))
{
}

TConnectTask::~TConnectTask() = default;

void TConnectTask::Start()
{
    startedAtMs_ = platform::clock().nowMs();
    setStatus(TTaskStatus::WaitingToRun);
    worker_.start([this](const platform::CancelToken& stop) {
        setStatus(TTaskStatus::Running);
        TTaskStatus end = TTaskStatus::Completed;
        try {
            procedure_(stop);
        } catch (const platform::Exception&) {
            // The task ends quietly; its watchdog starts the next one.
        } catch (...) {
            end = TTaskStatus::Exception;
        }
        setStatus(stop.cancelled() ? TTaskStatus::Canceled : end);
    }, QStringLiteral("bt-task"));
}

TTaskStatus TConnectTask::Status() const
{
    return status_;
}

bool TConnectTask::Active() const
{
    const TTaskStatus s = status_;
    return s == TTaskStatus::WaitingToRun || s == TTaskStatus::Running;
}

void TConnectTask::setStatus(TTaskStatus Status)
{
    {
        std::lock_guard lock(mutex_);
        status_ = Status;
    }
    changed_.notify_all();
}

void TConnectTask::WaitEnded(const platform::CancelToken& Stop) const
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        const TTaskStatus s = status_;
        return Stop.cancelled() ||
               s == TTaskStatus::Completed || s == TTaskStatus::Canceled || s == TTaskStatus::Exception;
    });
}

void TConnectTask::Wake() const
{
    // Taking the lock orders the waker's cancellation before a waiter's next look at it.
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

void TConnectTask::Stop(const std::function<void()>& Wake)
{
    worker_.stop(Wake);
}

void TConnectTask::Join()
{
    worker_.join();
}

// ---- TBTMethod: the chain ----

std::shared_ptr<TConnectTask> TBTMethod::ConnectTask() const
{
    std::lock_guard lock(chainMutex_);
    return connectTask_;
}

bool TBTMethod::ConnectToBtThroughTask()
{
    auto lease = Procedures.TryTake();
    return lease && startChain(std::move(lease), &TBTMethod::ConnectToBtWatchdogTask);
}

bool TBTMethod::ConnectToAddressThroughTask(const TBtTestDeviceIDAndConnectionStruct& Test)
{
    // The record is taken only once the link is ours: a running procedure reads it.
    auto lease = Procedures.TryTake();
    if (!lease)
        return false;
    DeviceTest.SetVersionReplyExpected(Test.VersionReplyExpected);
    DeviceTest.SetTestDeviceCode(Test.TestDeviceCode);
    return startChain(std::move(lease), &TBTMethod::ConnectToAddressWatchdogTask);
}

bool TBTMethod::startChain(ProcedureSlot::Lease Lease, void (TBTMethod::*Watchdog)(const platform::CancelToken&))
{
    // The watchdog of a chain before has let the link go; its thread is ending.
    chainWatchdog_.join();
    {
        std::lock_guard lock(chainMutex_);
        chainLease_ = Lease;
    }
    startTask(Lease, true);
    chainWatchdog_.start([this, Lease, Watchdog](const platform::CancelToken& Stop) mutable {
        const auto held = std::move(Lease);
        (this->*Watchdog)(Stop);
    }, QStringLiteral("bt-watchdog"));
    return true;
}

bool TBTMethod::CreateTaskConnectAndStart()
{
    ProcedureSlot::Lease lease;
    {
        std::lock_guard lock(chainMutex_);
        lease = chainLease_.lock();
    }
    // Within a running chain the task shares the watchdog's hold on the link.
    const bool fresh = !lease;
    if (fresh && !(lease = Procedures.TryTake()))
        return false;
    return startTask(std::move(lease), fresh);
}

bool TBTMethod::startTask(ProcedureSlot::Lease Lease, bool Fresh)
{
    if (const auto previous = ConnectTask()) {
        // A task that let a fresh hold go is at its very end.
        if (Fresh)
            previous->Join();
        else if (previous->Active())
            return false;
    }
    auto task = std::make_shared<TConnectTask>([this, Lease](const platform::CancelToken& Stop) mutable {
        const auto held = std::move(Lease);
        ConnectAndStartTask(Stop);
    });
    {
        std::lock_guard lock(chainMutex_);
        connectTask_ = task;
    }
    task->Start();
    return true;
}

void TBTMethod::ConnectAndStartTask(const platform::CancelToken& Stop)
{
    TaskAttempts(*this, Stop).Run();
}

void TBTMethod::ConnectToAddressWatchdogTask(const platform::CancelToken& Stop)
{
    watchConnectTask(Stop);
}

void TBTMethod::ConnectToBtWatchdogTask(const platform::CancelToken& Stop)
{
    watchConnectTask(Stop);
}

void TBTMethod::watchConnectTask(const platform::CancelToken& Stop)
{
    while (!Stop.cancelled() && !platform::shuttingDown()) {
        const auto task = ConnectTask();
        if (!task)
            return;
        task->WaitEnded(Stop);
        if (Stop.cancelled() || task->Status() == TTaskStatus::Canceled || Connected)
            return;
        if (!spaceRestart(task->StartedAtMs(), Stop))
            return;
        CreateTaskConnectAndStart();
    }
}

bool TBTMethod::TryConnectServices(qint32 Index)
{
    queryStop_.reset();
    const auto lease = Procedures.TryTake();
    return lease && LinkQuery(*this, queryStop_).Run(Index);
}

void TBTMethod::stopEarlierChain()
{
    // The watchdog first, so that it starts no task after the one stopped below.
    chainWatchdog_.stop([this] {
        if (const auto task = ConnectTask())
            task->Wake();
    });
    if (const auto task = ConnectTask())
        task->Stop([this] { WakeSocketWait(); });
    // A query called on its own, and a connection thread, which the slot stops and joins.
    queryStop_.cancel();
    Procedures.StopHolder([this] { WakeSocketWait(); });
    if (Procedures.Taken())
        WakeSocketWait();
}

void TBTMethod::ReportStep(const QString& Text)
{
    if (BroadcastMode) {
        BroadcastLog += Text;
        PostConnectionLog();
        return;
    }
    showAfterLabelText(StatusLabel, LabelLog, Text);
}

void TBTMethod::ShowLogInLabel()
{
    showInLabel(StatusLabel, LabelLog);
}
