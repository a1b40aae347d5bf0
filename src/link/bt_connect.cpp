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

// The handshake of the connection loop: its texts go to the connection log; a reply of one or
// two bytes is an older converter's, taken as it is, and a full one must carry an accepted code.
class CurrentHandshake : public ServiceQuery {
public:
    using ServiceQuery::ServiceQuery;

protected:
    void Show(const QString& Text) override
    {
        Link.BroadcastLog += Text;
        Link.PostConnectionLog();
    }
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

bool TBTMethod::Stopping() const
{
    return Connector.token().cancelled();
}

bool TBTMethod::Pause(qint64 Ms)
{
    return platform::clock().sleepMs(Ms, &Connector.token());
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

bool TBTMethod::ConnectToDevice(qint32 Index, const QString& SuccessText)
{
    if (!TryConnectServices_Br_Not_Equal_0_Check_Only(Index))
        return false;
    if (DeviceTest.VersionReplyReceived == DeviceTest.VersionReplyExpected) {
        BroadcastLog += SuccessText;
        PostConnectionLog();
    }
    // The address first: whoever sees Connected finds it already stored.
    SetRememberedAddress(PairedDevices->at(size_t(Index))->Address());
    Connected = true;
    PostBtConnected();
    return true;
}

void TBTMethod::ConnectLoopTask()
{
    if (Connected && Socket()) {
        try {
            CloseSocket();
        } catch (const platform::Exception&) {
        }
    }
    Connected = false;
    while (!Connected && !Stopping()) {
        LabelLog = QStringLiteral("\n\n\nПопытка подключения/ Connection attempt#: ") + QString::number(AttemptCount);
        PublishAttemptLog();
        ++AttemptCount;

        RefreshPairedDevices();
        if (!PairedDevices || PairedDevices->empty()) {
            AppendNoPairedDevicesLog();
            Pause(5000);
            return;
        }

        TargetAddress = RememberedAddress();
        LabelLog += QStringLiteral("\nПокдлючаюсь к:\nTrying to connect to: \n") + TargetAddress;
        PublishAttemptLog();

        for (qint32 i = 0; qint32(PairedDevices->size()) > i && !Stopping(); ++i) {
            const platform::TBluetoothDevicePtr device = PairedDevices->at(size_t(i));
            if (device->Address() != TargetAddress)
                continue;
            BroadcastLog += QStringLiteral("\n DEVICE FOUND: ") + device->DeviceName() + ' ' + device->Address();
            PostConnectionLog();
            if (ConnectToDevice(i, QStringLiteral("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! :)\nSUCCESSFULLY CONNECTED! :)")))
                break;
        }
        if (Connected || Stopping())
            return;

        BroadcastLog +=
            QStringLiteral("\n\n Устройство не найдено, делаю автопоиск: \nDevice not found, trying to autosearch\n...");
        PostConnectionLog();
        for (qint32 i = 0; qint32(PairedDevices->size()) > i && !Stopping(); ++i) {
            if (ConnectToDevice(i, QStringLiteral("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! \nSUCCESSFULLY CONNECTED! \n   :)")))
                break;
        }
        if (Connected || Stopping())
            return;

        BroadcastLog += QStringLiteral("\n\nУСТРОЙСТВО НЕ НАЙДЕНО! \nDEVICE NOT FOUND! \n   :(");
        PostConnectionLog();
        if (!Pause(2000))
            return;
    }
}

bool TBTMethod::TryConnectServices_Br_Not_Equal_0_Check_Only(qint32 Index)
{
    return CurrentHandshake(*this, Connector.token()).Run(Index);
}
