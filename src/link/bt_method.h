#pragma once
// The Bluetooth link to the converter: paired devices, the serial-port socket, the version
// handshake, the connection task, and byte transfer through one receive buffer.
#include "bus/broadcaster.h"
#include "link/bt_connect.h"
#include "link/procedure_slot.h"
#include "platform/bluetooth.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TConnectTask;

// The device code that the earlier device queries accept in a full reply, and the version reply
// of the last handshake.
struct TBtTestDeviceIDAndConnectionStruct {
    quint16 TestDeviceCode = 0;
    std::array<quint8, 257> VersionReply{};
    qint32 VersionReplyExpected = 0;
    qint32 VersionReplyReceived = 0;
    void SetTestDeviceCode(quint16 Code) { TestDeviceCode = Code; }
    // The reply is received into VersionReply, so a length outside 1..257 is refused.
    void SetVersionReplyExpected(qint32 Count);
};

class TBTMethod {
public:

    // Without an adapter the back end chosen by CONVERTER_LINK is created.
    explicit TBTMethod(TTovixBroadcaster* Broadcaster, std::unique_ptr<platform::TBluetooth> Adapter = nullptr);
    ~TBTMethod();
    TBTMethod(const TBTMethod&) = delete;
    TBTMethod& operator=(const TBTMethod&) = delete;

    void AddAcceptedDeviceCode(qint32 Code);
    // The paired devices, or nullptr when the adapter is off or gives no list (PairedDevices
    // then keeps its value). Failures are shown in a message box.
    std::shared_ptr<platform::TBluetoothDeviceList> RefreshPairedDevices();
    // Closes and releases the previous socket; the new one is not connected yet.
    std::shared_ptr<platform::TBluetoothSocket> OpenServiceSocket(const platform::TBluetoothDevicePtr& Device,
                                                                  const QUuid& Service, bool Secure);
    // The current socket, or nullptr. Callers keep their copy while they use it, so a socket
    // closed meanwhile raises in their call instead of disappearing under it.
    std::shared_ptr<platform::TBluetoothSocket> Socket() const;
    // Closes the socket if there is one; it stays the link's socket and raises on use.
    void CloseSocket();
    // Closes the socket and forgets it.
    void ReleaseSocket();

    // The byte operations raise EBluetoothSocketException when the socket fails (closed, reset,
    // broken); a failure of the link's current socket also clears Connected, so the flag tells
    // the truth from then on.
    // Writes all `Count` bytes in one send.
    void Send(const void* Data, qint32 Count);
    // Reads exactly `Count` bytes through the receive buffer. `TimeoutMs` bounds each single
    // socket receive; a short read returns what came and leaves it to be delivered first next time.
    qint32 Receive(void* Data, qint32 Count, qint32 TimeoutMs);
    // Reads in place: waits as Receive does until at least `Count` bytes are pending, then
    // take(data, n) sees all n pending bytes and returns how many of them it read (0..n); the
    // rest are delivered first next time. Returns how many were pending: fewer than `Count` is a
    // short read, which calls no `take` and reads nothing. `take` runs under the receive lock.
    qsizetype ReceiveInPlace(qint32 Count, qint32 TimeoutMs,
                             const std::function<qsizetype(const quint8*, qsizetype)>& Take);
    // One socket receive, bypassing the receive buffer: copies up to `Count` bytes, returns how
    // many came (the rest is dropped).
    qint32 ReceiveOnce(void* Data, qint32 Count, qint32 TimeoutMs);
    // Marks every byte received and not yet delivered as delivered, without touching the socket.
    void DropUndelivered();
    // Holds back other senders while one command's writes go out; Send takes it too.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> LockSender();

    // Cancels the connection task and the watchdog.
    void StopTasks();
    qint32 BytesRead() const { return DeviceTest.VersionReplyReceived; }
    qint32 DeviceVariant() const { return DeviceTest.VersionReply[0] + 256 * DeviceTest.VersionReply[1]; }

    // The four steps of the connection task that run on the UI thread; callable from any thread.
    void PostConnectionLog();
    void PublishAttemptLog();
    void AppendNoPairedDevicesLog();
    void PostBtConnected();

    // Bytes received and not yet delivered (for tests and diagnostics).
    QByteArray Undelivered() const;
    // Bytes the receive buffer holds, delivered ones not yet dropped included.
    qsizetype ReceiveBufferSize() const;

    std::vector<qint32> AcceptedDeviceCodes;
    std::shared_ptr<platform::TBluetoothDeviceList> PairedDevices;
    std::unique_ptr<platform::TBluetooth> Bluetooth;
    platform::TBluetoothServiceList Services;
    QString BroadcastLog;
    // The device that answered last; the connection task stores it before it sets Connected, so
    // a thread that sees Connected reads the new address.
    QString RememberedAddress() const;
    void SetRememberedAddress(const QString& Address);
    TTovixBroadcaster* Broadcaster = nullptr;
    quint32 AttemptCount = 1;
    QString LabelLog;
    QString TargetAddress;
    std::atomic<bool> RestartLiveAfterReconnect{false};
    std::atomic<bool> LiveStreamOn{false};
    TBtTestDeviceIDAndConnectionStruct DeviceTest;
    std::atomic<bool> Connected{false};

private:
    std::shared_ptr<platform::TBluetoothSocket> requireSocket();
    // Runs one operation of `Socket`; its failure marks the link down if it is still the link's socket.
    template <class Operation>
    auto onSocket(const std::shared_ptr<platform::TBluetoothSocket>& Socket, Operation&& Op);
    void socketFailed(const std::shared_ptr<platform::TBluetoothSocket>& Failed);
    // Receives until at least `Count` bytes are pending or one socket receive used up the
    // time-out; returns the pending bytes (caller holds receiveMutex_).
    qsizetype awaitPending(qint32 Count, qint32 TimeoutMs);
    // Marks the next `Count` pending bytes delivered (caller holds receiveMutex_).
    void consume(qsizetype Count);

    mutable std::mutex addressMutex_;
    QString rememberedAddress_ = QStringLiteral("UNKNOWN_ADDRESS");  // guarded by addressMutex_

    mutable std::mutex socketMutex_;
    std::shared_ptr<platform::TBluetoothSocket> socket_;
    std::recursive_mutex senderMutex_;
    // Serialises receivers; guards BtReceiveBuffer and BtReceiveCursor.
    mutable std::mutex receiveMutex_;

public:
    // The receive buffer: every byte Receive took from the socket, in arrival order. The bytes
    // from BtReceiveCursor on have not been delivered yet; delivered bytes are dropped once they
    // pile up. Guarded by the receive lock: read them only while no receive can run.
    QByteArray BtReceiveBuffer;
    qsizetype BtReceiveCursor = 0;

private:

    // ---- The earlier connection chain: a connection task with its watchdogs and its device
    // query (connect_task.cpp). Nothing in the window starts it. ----
public:
    // Start a connection task and a watchdog that starts a new one until the link is up. False,
    // and nothing started, while another connection procedure has the link.
    bool ConnectToBtThroughTask();
    // The same, taking the device code and the reply length to test for from `Test`.
    bool ConnectToAddressThroughTask(const TBtTestDeviceIDAndConnectionStruct& Test);
    // Starts a connection task (the attempt loop on a thread of its own). False while a task
    // runs or another connection procedure has the link.
    bool CreateTaskConnectAndStart();
    // The current connection task, or nullptr.
    std::shared_ptr<TConnectTask> ConnectTask() const;
    // Queries paired device `Index` for the earlier chain, reporting in the mode BroadcastMode
    // chooses: true when it answered as the converter of DeviceTest.TestDeviceCode (or with a
    // one-byte reply); its socket then stays open. False also when another procedure has the link.
    bool TryConnectServices(qint32 Index);
    // Label mode: StatusLabel shows LabelLog. The label is touched on the UI thread only, and a
    // missing label is left alone.
    void ShowLogInLabel();
    // Reports a step in the mode BroadcastMode chooses: appended to the broadcast connection log,
    // or to the label's text.
    void ReportStep(const QString& Text);
    // Ends a wait of a connection procedure on the socket: the socket of a link that is not up is
    // closed.
    void WakeSocketWait();

    // Who has the link: the connection loop, the earlier chain or a connection thread.
    ProcedureSlot Procedures;
    qint32 SelectedDevice = -1;  // index of the paired device that an earlier query accepted
    std::atomic<bool> BroadcastMode{true};
    QPointer<QObject> StatusLabel;  // a text control ("text" property); UI thread only

private:
    void ConnectAndStartTask(const platform::CancelToken& Stop);
    void ConnectToAddressWatchdogTask(const platform::CancelToken& Stop);
    void ConnectToBtWatchdogTask(const platform::CancelToken& Stop);
    void watchConnectTask(const platform::CancelToken& Stop);
    bool startChain(ProcedureSlot::Lease Lease, void (TBTMethod::*Watchdog)(const platform::CancelToken&));
    // `Fresh`: the lease was taken for this task alone, not shared with a running watchdog.
    bool startTask(ProcedureSlot::Lease Lease, bool Fresh);
    void stopEarlierChain();

    mutable std::mutex chainMutex_;
    std::shared_ptr<TConnectTask> connectTask_;
    std::weak_ptr<ProcedureSlot> chainLease_;  // the lease of the chain's running watchdog
    platform::CancelToken queryStop_;          // ends a TryConnectServices called on its own
    ConnectWorker chainWatchdog_;

    // ---- Connecting: the handshake, the connection loop and its watchdog (bt_connect.cpp) ----
public:
    // Starts the connection loop and its watchdog unless a loop is queued or running.
    void StartConnect();
    void ConnectToBtThroughTask_Br_Not_Equal_0_Check_Only();
    // Tries paired device `Index`: true when it answered as a converter; its socket stays open.
    bool TryConnectServices_Br_Not_Equal_0_Check_Only(qint32 Index);
    // A connection loop is queued or running.
    bool Connecting() const { return Connector.active(); }

private:
    void ReconnectWatchdogTask(const platform::CancelToken& Stop);
    void ConnectLoopTask();

public:
    // One connection run on the calling thread, the watchdog's for every run it starts: attempts
    // until a device answers, no device is paired, the run fails or the loop is being stopped.
    // A failure ends the run quietly; the watchdog decides whether another one follows.
    void CreateTaskConnectAndStart_Br_Not_Equal_0_Check_Only();

private:
    // Declared last: stopped and joined before anything the loop uses is destroyed.
    ConnectWorker Connector;
};
