// The connection side of TBTMethod: the device handshake, the connection loop and the watchdog
// that restarts the loop until the link is up.
#include "link/bt_connect.h"

#include "link/bt_method.h"
#include "link/connect_procedure.h"
#include "link/handshake_steps.h"
#include "platform/ui_dispatch.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// The handshake of the connection loop: its texts go to the connection log (the link's broadcast
// mode, which the program never leaves); a reply of one or two bytes is an older converter's,
// taken as it is, and a full one must carry an accepted code.
class CurrentHandshake : public ServiceQuery {
public:
    using ServiceQuery::ServiceQuery;

protected:
    void Show(const QString& Text) override { Link.ReportStep(Text); }
    QString ServiceLine(const platform::TBluetoothService& Service) const override
    {
        return '\n' + handshake::uuidLine(Service.UUID);
    }
    QString ReplyReport(qint32 Received) const override
    {
        return handshake::verdictText(Received, Link.DeviceTest.VersionReplyExpected);
    }
    bool ShortReply(qint32 Received) const override { return Received == 1 || Received == 2; }
    bool Accepts(qint32 Received) const override
    {
        const auto& codes = Link.AcceptedDeviceCodes;
        return ShortReply(Received) ||
               (Received != 0 && std::find(codes.begin(), codes.end(), qint32(ReplyCode())) != codes.end());
    }
    void Accepted(bool ShortReply) override { handshake::restartLiveStream(Link, ShortReply, Stop); }
};

// The connection loop's attempts: its own handshake, and a success text only after a full reply.
class LoopAttempts : public LinkAttempts {
public:
    using LinkAttempts::LinkAttempts;

protected:
    void ShowSuccess(const QString& Text) override
    {
        if (Link.DeviceTest.VersionReplyReceived == Link.DeviceTest.VersionReplyExpected)
            Show(Text);
    }
    bool TryConnectServices(qint32 Index) override { return Link.TryConnectServices_Br_Not_Equal_0_Check_Only(Index); }
};

}  // namespace

bool spaceRestart(qint64 startedMs, const platform::CancelToken& stop)
{
    platform::Clock& clock = platform::clock();
    const qint64 spent = clock.nowMs() - startedMs;
    return spent >= kRestartSpacingMs || clock.sleepMs(kRestartSpacingMs - spent, &stop);
}

bool ConnectWorker::start(std::function<void(const platform::CancelToken&)> body, const QString& name)
{
    if (active_.exchange(true))
        return false;
    thread_.start([this, body = std::move(body)](const platform::CancelToken& stop) {
        struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag = false; }
        } done{active_};
        body(stop);
    }, name);
    return true;
}

void ConnectWorker::requestStop(const std::function<void()>& wake)
{
    thread_.requestStop();
    if (wake && thread_.running())
        wake();
}

void ConnectWorker::stop(const std::function<void()>& wake)
{
    requestStop(wake);
    join();
}

bool ConnectWorker::join(int uiWaitMs)
{
    // Every wait of the run is cancellable or bounded by a D-Bus time-out, so a stopped run ends
    // within seconds. One that does not waits for a UI step that is open further up this stack
    // (a message box of a bus receiver): it ends when that box closes, and the destructor joins it.
    if (platform::onUiThread() && QCoreApplication::instance()
        && !platform::processEventsUntil([this] { return !thread_.running(); }, uiWaitMs))
        return false;
    std::lock_guard lock(joinMutex_);
    thread_.join();
    return true;
}

void TBTMethod::StopTasks()
{
    stopEarlierChain();
    Connector.stop([this] { WakeSocketWait(); });
}

void TBTMethod::WakeSocketWait()
{
    // A handshake waits in its socket's connect or receive; closing the socket ends the wait.
    // A link that is up is left alone.
    if (!Connected)
        CloseSocket();
}

void TBTMethod::StartConnect()
{
    ConnectToBtThroughTask_Br_Not_Equal_0_Check_Only();
}

void TBTMethod::ConnectToBtThroughTask_Br_Not_Equal_0_Check_Only()
{
    // The loop has the link while it runs; no other connection procedure may start meanwhile.
    auto lease = Procedures.TryTake();
    if (!lease)
        return;
    Connector.start([this, lease](const platform::CancelToken& Stop) mutable {
        const auto held = std::move(lease);
        ReconnectWatchdogTask(Stop);
    });
}

void TBTMethod::ReconnectWatchdogTask(const platform::CancelToken& Stop)
{
    while (!Stop.cancelled()) {
        const qint64 started = platform::clock().nowMs();
        CreateTaskConnectAndStart_Br_Not_Equal_0_Check_Only();
        if (Connected || Stop.cancelled() || platform::shuttingDown())
            return;
        if (!spaceRestart(started, Stop))
            return;
    }
}

void TBTMethod::CreateTaskConnectAndStart_Br_Not_Equal_0_Check_Only()
{
    try {
        ConnectLoopTask();
    } catch (...) {
        // The run ends quietly on any failure; the watchdog starts the next one.
    }
}

void TBTMethod::ConnectLoopTask()
{
    LoopAttempts(*this, Connector.token()).Run();
}

bool TBTMethod::TryConnectServices_Br_Not_Equal_0_Check_Only(qint32 Index)
{
    return CurrentHandshake(*this, Connector.token()).Run(Index);
}
