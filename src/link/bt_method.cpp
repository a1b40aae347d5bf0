/*
 * Owns the adapter and the current socket, and moves bytes between that socket and the link's
 * users. Incoming bytes gather in BtReceiveBuffer, and BtReceiveCursor separates those delivered
 * from those pending; Receive and ReceiveInPlace both fill it through awaitPending and advance it
 * through consume. Socket operations pass through onSocket, where a failure clears Connected if
 * the failed socket is still the current one. Separate mutexes guard sending, receiving, the
 * socket pointer and the remembered address, so a waiting receive does not hold up a send or a
 * close. The last methods pass connection progress to the broadcaster or the label.
 */
#include "link/bt_method.h"

#include "link/connect_procedure.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/ui_dispatch.h"

#include <algorithm>
#include <cstring>

namespace {
// Delivered bytes are dropped once this many have gathered before the cursor, so hours of live
// frames never pile up.
constexpr qsizetype kCompactAfter = 64 * 1024;
}  // namespace

void TBtTestDeviceIDAndConnectionStruct::SetVersionReplyExpected(qint32 Count)
{
    // The upper bound is the array's size: 257 passes, 0 and 258 throw. The previous length is
    // kept when this throws.
    if (Count < 1 || Count > static_cast<qint32>(VersionReply.size()))
        throw platform::Exception(QStringLiteral("Version reply length out of range: %1").arg(Count));
    VersionReplyExpected = Count;
}

TBTMethod::TBTMethod(TTovixBroadcaster* Broadcaster, std::unique_ptr<platform::TBluetooth> Adapter)
    : Bluetooth(Adapter ? std::move(Adapter) : platform::createBluetooth()), Broadcaster(Broadcaster)
{
    // A failure to enable the adapter is shown but does not abort construction, so the link object
    // exists even without a working adapter.
    try {
        Bluetooth->SetEnabled(true);
    } catch (const platform::Exception& e) {
        platform::showMessage(e.message());
    }
}

TBTMethod::~TBTMethod()
{
    // The chain's tasks use this object's members, so they end before member destruction starts.
    // The connection loop needs no call here: Connector is the last member and is therefore
    // destroyed first.
    stopEarlierChain();
}

void TBTMethod::AddAcceptedDeviceCode(qint32 Code)
{
    AcceptedDeviceCodes.push_back(Code);
}

std::shared_ptr<platform::TBluetoothDeviceList> TBTMethod::RefreshPairedDevices()
{
    try {
        if (!Bluetooth->Connected())
            return nullptr;
        Bluetooth->DiscoverDevices(2000);
        Bluetooth->SetSocketTimeout(2000);
        auto devices = Bluetooth->PairedDevices();
        // A missing list leaves the previous one in place, so a caller that reads PairedDevices
        // instead of the result may go on with the older devices.
        if (devices)
            PairedDevices = devices;
        return devices;
    } catch (const platform::Exception& e) {
        platform::showMessage(e.message());
        return nullptr;
    }
}

std::shared_ptr<platform::TBluetoothSocket> TBTMethod::OpenServiceSocket(const platform::TBluetoothDevicePtr& Device,
                                                                         const QUuid& Service, bool Secure)
{
    // The old socket goes first. If creating the new one throws, the link is left with no socket
    // rather than with the old one.
    ReleaseSocket();
    auto created = Bluetooth->CreateClientSocket(Device, Service, Secure);
    std::lock_guard lock(socketMutex_);
    socket_ = created;
    return created;
}

std::shared_ptr<platform::TBluetoothSocket> TBTMethod::Socket() const
{
    std::lock_guard lock(socketMutex_);
    return socket_;
}

void TBTMethod::CloseSocket()
{
    if (auto s = Socket())
        s->Close();
}

void TBTMethod::ReleaseSocket()
{
    std::shared_ptr<platform::TBluetoothSocket> previous;
    {
        std::lock_guard lock(socketMutex_);
        // Only the swap happens under the lock; the close follows outside it, so a slow close
        // cannot block threads that ask for the socket.
        previous.swap(socket_);
    }
    if (previous)
        previous->Close();
}

QString TBTMethod::RememberedAddress() const
{
    std::lock_guard lock(addressMutex_);
    return rememberedAddress_;
}

void TBTMethod::SetRememberedAddress(const QString& Address)
{
    std::lock_guard lock(addressMutex_);
    rememberedAddress_ = Address;
}

void TBTMethod::socketFailed(const std::shared_ptr<platform::TBluetoothSocket>& Failed)
{
    // A late failure of a replaced socket must not mark its successor as down, hence the
    // comparison. For a null argument it holds only while there is still no socket.
    if (Socket() == Failed)
        Connected = false;
}

template <class Operation>
auto TBTMethod::onSocket(const std::shared_ptr<platform::TBluetoothSocket>& S, Operation&& Op)
{
    try {
        // Only socket exceptions affect Connected; any other exception passes through and leaves
        // the flag as it was.
        return Op(*S);
    } catch (const platform::EBluetoothSocketException&) {
        socketFailed(S);
        throw;
    }
}

std::shared_ptr<platform::TBluetoothSocket> TBTMethod::requireSocket()
{
    auto s = Socket();
    if (!s) {
        socketFailed(nullptr);
        throw platform::EBluetoothSocketException(QStringLiteral("Socket is closed"));
    }
    return s;
}

std::unique_lock<std::recursive_mutex> TBTMethod::LockSender()
{
    return std::unique_lock(senderMutex_);
}

void TBTMethod::Send(const void* Data, qint32 Count)
{
    // The mutex is recursive, so a caller that already holds LockSender for a group of writes can
    // call Send without deadlocking itself.
    const auto lock = LockSender();
    const QByteArray bytes(static_cast<const char*>(Data), std::max(Count, 0));
    onSocket(requireSocket(), [&](platform::TBluetoothSocket& s) { s.SendData(bytes); });
}

void TBTMethod::consume(qsizetype Count)
{
    BtReceiveCursor += Count;
    // With the cursor at 65500, consuming 100 gives 65600, which reaches the limit of 65536: those
    // 65600 bytes are removed and the cursor returns to 0. Pending bytes move to the front, so
    // pointers into the buffer are no longer valid afterwards.
    if (BtReceiveCursor >= kCompactAfter) {
        BtReceiveBuffer.remove(0, BtReceiveCursor);
        BtReceiveCursor = 0;
    }
}

qsizetype TBTMethod::awaitPending(qint32 Count, qint32 TimeoutMs)
{
    auto pending = [this] { return BtReceiveBuffer.size() - BtReceiveCursor; };
    // When enough bytes are pending, the socket is not needed at all, so buffered data can still
    // be read after it has closed.
    if (pending() < Count) {
        const auto socket = requireSocket();
        qint64 start = platform::clock().nowMs();
        // Each pass may take up to the time-out; only a pass that used it all ends the read.
        while (pending() < Count) {
            BtReceiveBuffer.append(onSocket(socket, [&](platform::TBluetoothSocket& s) { return s.ReceiveData(TimeoutMs); }));
            const qint64 now = platform::clock().nowMs();
            // With a time-out of 500 ms, a pass that brings part of the data after 100 ms restarts
            // the measurement, and a pass that takes 500 ms ends the loop. The whole wait can
            // therefore exceed TimeoutMs while data trickles in.
            if (now - start >= TimeoutMs)
                break;
            start = now;
        }
    }
    return pending();
}

qint32 TBTMethod::Receive(void* Data, qint32 Count, qint32 TimeoutMs)
{
    if (Count <= 0)
        return 0;
    std::lock_guard lock(receiveMutex_);
    const auto available = static_cast<qint32>(std::min<qsizetype>(awaitPending(Count, TimeoutMs), Count));
    // A short read hands the bytes over but keeps them, so the next read delivers them first.
    std::memcpy(Data, BtReceiveBuffer.constData() + BtReceiveCursor, available);
    // With 5 bytes pending and 8 asked for, 5 are copied and returned but the cursor stays, so the
    // caller gets the same 5 again at the start of its next read.
    if (available == Count)
        consume(Count);
    return available;
}

qsizetype TBTMethod::ReceiveInPlace(qint32 Count, qint32 TimeoutMs,
                                     const std::function<qsizetype(const quint8*, qsizetype)>& Take)
{
    std::lock_guard lock(receiveMutex_);
    const qsizetype pending = awaitPending(Count, TimeoutMs);
    if (pending >= Count && pending > 0) {
        const auto* data = reinterpret_cast<const quint8*>(BtReceiveBuffer.constData()) + BtReceiveCursor;
        // The clamp keeps the cursor inside the buffer whatever Take returns. Take must not keep
        // the pointer, since consume may shift the data, and must not call another receiving
        // method, since the receive lock is not recursive.
        consume(std::clamp<qsizetype>(Take(data, pending), 0, pending));
    }
    return pending;
}

qint32 TBTMethod::ReceiveOnce(void* Data, qint32 Count, qint32 TimeoutMs)
{
    std::lock_guard lock(receiveMutex_);
    const QByteArray got =
        onSocket(requireSocket(), [&](platform::TBluetoothSocket& s) { return s.ReceiveData(TimeoutMs); });
    // The copy is limited to Count but the result is not: if 10 bytes arrive for a Count of 4, 4
    // are copied and 10 is returned.
    if (Count > 0)
        std::memcpy(Data, got.constData(), std::min<qsizetype>(got.size(), Count));
    return static_cast<qint32>(got.size());
}

void TBTMethod::DropUndelivered()
{
    std::lock_guard lock(receiveMutex_);
    consume(BtReceiveBuffer.size() - BtReceiveCursor);
}

QByteArray TBTMethod::Undelivered() const
{
    std::lock_guard lock(receiveMutex_);
    return BtReceiveBuffer.mid(BtReceiveCursor);
}

qsizetype TBTMethod::ReceiveBufferSize() const
{
    std::lock_guard lock(receiveMutex_);
    return BtReceiveBuffer.size();
}

void TBTMethod::PostConnectionLog()
{
    TTextMessage message;
    message.Msg = MSG_CONNECTION_LOG;
    message.Text = BroadcastLog;
    platform::synchronize([&] {
        if (Broadcaster)
            Broadcaster->Broadcast(message);
    });
}

void TBTMethod::PublishAttemptLog()
{
    if (!BroadcastMode) {
        ShowLogInLabel();
        return;
    }
    // Replaces the broadcast log instead of extending it. LinkAttempts puts a new header in
    // LabelLog at the start of an attempt, so the steps of the previous attempt disappear here.
    BroadcastLog = LabelLog;
    PostConnectionLog();
}

void TBTMethod::AppendNoPairedDevicesLog()
{
    const QString text = '\n' + connect_texts::kNoPairedDevices;
    if (!BroadcastMode) {
        // Receives the combined text only because the helper needs a target; LabelLog stays
        // unchanged.
        QString shown;
        showAfterLabelText(StatusLabel, shown, text);
        return;
    }
    BroadcastLog += text;
    PostConnectionLog();
}

void TBTMethod::PostBtConnected()
{
    TBroadcastMessage message{MSG_BT_CONNECTED};
    platform::synchronize([&] {
        if (Broadcaster)
            Broadcaster->Broadcast(message);
    });
}
