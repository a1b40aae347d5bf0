// The connection side of TBTMethod: the device handshake, the connection loop and the watchdog
// that restarts the loop until the link is up.
#include "link/bt_connect.h"

#include "link/bt_method.h"
#include "link/protocol.h"
#include "platform/ui_dispatch.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

const QString kAdvice = QStringLiteral(
    "\n\n Проверьте включено ли питание устройства или перезапустите адаптер Bluetooth\n Please check power supply "
    "of the device or  try to restart Bluetooth adater");

// A command word as it goes out: its letters without the closing NUL.
template <std::size_t N>
constexpr qint32 wordLength(const char (&)[N])
{
    return qint32(N - 1);
}

// A device that keeps streaming after the stop word is no converter: give up on it.
constexpr qint64 kDrainLimitMs = 10000;
constexpr int kDrainLimitBytes = 4096;
// How long a stop on the UI thread serves the loop's UI steps before it leaves the join to later.
constexpr int kStopWaitMs = 10000;
// A loop that ends at once is not restarted faster than this.
constexpr qint64 kRestartSpacingMs = 2000;

QString hex(quint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

QString uuidLine(const QUuid& u)
{
    QString d4;
    for (int i = 2; i < 8; ++i)
        d4 += hex(u.data4[i], 2);
    return QStringLiteral("\nUUID: '") + hex(u.data1, 8) + ' ' + hex(u.data2, 4) + ' ' + hex(u.data3, 4) + ' ' +
           hex(u.data4[0], 2) + hex(u.data4[1], 2) + ' ' + d4 + QStringLiteral("'\n");
}

QString firmwareText(quint8 version)
{
    return QStringLiteral("\nПрошивка/Firmvare V:%1.%2").arg(version / 10).arg(version % 10);
}

}  // namespace

bool ConnectWorker::start(std::function<void(const platform::CancelToken&)> body)
{
    if (active_.exchange(true))
        return false;
    thread_.start([this, body = std::move(body)](const platform::CancelToken& stop) {
        struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag = false; }
        } done{active_};
        body(stop);
    }, QStringLiteral("bt-connect"));
    return true;
}

void ConnectWorker::stop(const std::function<void()>& wake)
{
    thread_.requestStop();
    if (wake && thread_.running())
        wake();
    // Every wait of the run is cancellable or bounded by a D-Bus time-out, so a run ends within
    // seconds. One that does not waits for a UI step that is open further up this stack (a
    // message box of a bus receiver): it ends when that box closes, and the destructor joins it.
    if (platform::onUiThread() && QCoreApplication::instance()
        && !platform::processEventsUntil([this] { return !thread_.running(); }, kStopWaitMs))
        return;
    thread_.join();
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
    // A handshake waits in its socket's connect or receive; closing the socket ends the wait.
    // A link that is up is left alone.
    Connector.stop([this] {
        if (!Connected)
            CloseSocket();
    });
}

void TBTMethod::StartConnect()
{
    ConnectToBtThroughTask_Br_Not_Equal_0_Check_Only();
}

void TBTMethod::ConnectToBtThroughTask_Br_Not_Equal_0_Check_Only()
{
    Connector.start([this](const platform::CancelToken& Stop) { ReconnectWatchdogTask(Stop); });
}

void TBTMethod::ReconnectWatchdogTask(const platform::CancelToken& Stop)
{
    platform::Clock& clock = platform::clock();
    while (!Stop.cancelled()) {
        const qint64 started = clock.nowMs();
        CreateTaskConnectAndStart_Br_Not_Equal_0_Check_Only();
        if (Connected || Stop.cancelled() || platform::shuttingDown())
            return;
        const qint64 spent = clock.nowMs() - started;
        if (spent < kRestartSpacingMs && !clock.sleepMs(kRestartSpacingMs - spent, &Stop))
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
    Connected = true;
    RememberedAddress = PairedDevices->at(size_t(Index))->Address();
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

        TargetAddress = RememberedAddress;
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

bool TBTMethod::DrainWithStopWord()
{
    Send(protocol::kStop, wordLength(protocol::kStop));
    const qint64 start = platform::clock().nowMs();
    int drained = 0;
    char byte = 0;
    while (Receive(&byte, 1, 500) == 1) {
        ++drained;
        if (drained >= kDrainLimitBytes || platform::clock().nowMs() - start >= kDrainLimitMs || Stopping())
            return false;
        Send(protocol::kStop, wordLength(protocol::kStop));
    }
    return true;
}

bool TBTMethod::TryConnectServices_Br_Not_Equal_0_Check_Only(qint32 Index)
{
    platform::TBluetoothDevicePtr device;
    Services.clear();
    try {
        if (!PairedDevices || Index < 0 || size_t(Index) >= PairedDevices->size())
            throw platform::Exception(QStringLiteral("Argument out of range"));
        device = PairedDevices->at(size_t(Index));
        Services = device->GetServices();
    } catch (const platform::Exception& e) {
        BroadcastLog += QStringLiteral("\n\n  GetServices_exception: \n") + e.message() + kAdvice;
        PostConnectionLog();
        Pause(5000);
        return false;
    }
    if (Services.empty())
        return false;

    BroadcastLog += '\n' + device->DeviceName();
    PostConnectionLog();
    for (size_t s = 0; s < Services.size() && !Stopping(); ++s) {
        const QUuid uuid = Services[s].UUID;
        BroadcastLog += '\n' + uuidLine(uuid);
        PostConnectionLog();
        // Devices vary the rest of the serial-port UUID; its first group is what counts.
        if (uuid.data1 != platform::kSerialPortServiceUuid.data1)
            continue;
        try {
            const auto socket = OpenServiceSocket(device, uuid, false);
            if (!socket)
                throw platform::EBluetoothSocketException(QStringLiteral("Bluetooth is switched off"));
            socket->Connect();
            if (!DrainWithStopWord()) {
                BroadcastLog += QStringLiteral("\nОШИБКА/FALSE!");
                PostConnectionLog();
                break;
            }

            Send(protocol::kVersion, wordLength(protocol::kVersion));
            std::array<quint8, 257> reply{};
            const qint32 received = Receive(reply.data(), DeviceTest.VersionReplyExpected, 1000);
            DeviceTest.VersionReplyReceived = received;
            BroadcastLog += received == DeviceTest.VersionReplyExpected ? QStringLiteral("\nOK!")
                                                                        : QStringLiteral("\nОШИБКА/FALSE!");
            std::copy_n(reply.begin(), received, DeviceTest.VersionReply.begin());
            PostConnectionLog();

            const auto& version = DeviceTest.VersionReply;
            if (received == 1 || received == 2) {
                BroadcastLog += firmwareText(version[0]);
                PostConnectionLog();
                if (RestartLiveAfterReconnect && LiveStreamOn)
                    Send(protocol::kLiveStart, wordLength(protocol::kLiveStart));
                RestartLiveAfterReconnect = false;
                return true;
            }
            const qint32 code = version[0] + 256 * version[1];
            if (received != 0 && std::find(AcceptedDeviceCodes.begin(), AcceptedDeviceCodes.end(), code) !=
                                     AcceptedDeviceCodes.end()) {
                BroadcastLog += firmwareText(version[2]);
                PostConnectionLog();
                if (RestartLiveAfterReconnect && LiveStreamOn) {
                    Send(protocol::kLiveStart, wordLength(protocol::kLiveStart));
                    Pause(300);
                    RestartLiveAfterReconnect = false;
                }
                return true;
            }
            CloseSocket();
        } catch (const platform::Exception& e) {
            BroadcastLog += QStringLiteral("\n ConnectionToAddress_exception:\n ") + e.message() + kAdvice;
            PostConnectionLog();
            Pause(5000);
            break;
        }
    }
    CloseSocket();
    return false;
}
