/*
 * Takes a connection handshake step by step: look up services, open and connect the socket,
 * silence the device, ask its version, resume a live stream. The steps keep no state of their own;
 * they pass results through the given TBTMethod, in Services, its socket, DeviceTest and
 * RestartLiveAfterReconnect. The drain has to come before the version query, because the query
 * takes whatever bytes arrive next as the reply. Lookup and opening report failure by exception,
 * the drain by returning false, and the version query through the length it returns.
 */
#include "link/handshake_steps.h"

#include "link/bt_method.h"
#include "link/protocol.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace handshake {

const QString kAdvice = QStringLiteral(
    "\n\n Проверьте включено ли питание устройства или перезапустите адаптер Bluetooth\n Please check power supply "
    "of the device or  try to restart Bluetooth adater");
const QString kServicesError = QStringLiteral("\n\n  GetServices_exception: \n");
const QString kConnectionError = QStringLiteral("\n ConnectionToAddress_exception:\n ");
const QString kRightLength = QStringLiteral("\nOK!");
const QString kWrongLength = QStringLiteral("\nОШИБКА/FALSE!");

namespace {

// A device that keeps streaming after the stop word is no converter: give up on it.
constexpr qint64 kDrainLimitMs = 10000;
constexpr int kDrainLimitBytes = 4096;
constexpr qint32 kDrainReceiveMs = 500;
constexpr qint32 kVersionReceiveMs = 1000;
constexpr qint64 kLiveRestartSettleMs = 300;

// Zero padding keeps each group at its full width: 5 with two digits gives "05".
QString hex(quint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// Sends the characters without the terminating zero, so "fius" goes out as 4 bytes.
void sendWord(TBTMethod& link, const char* word)
{
    link.Send(word, qint32(std::strlen(word)));
}

}  // namespace

QString uuidLine(const QUuid& Uuid)
{
    // data4 holds the last two groups: bytes 0-1 print as "8000", bytes 2-7 as the tail.
    QString tail;
    for (int i = 2; i < 8; ++i)
        tail += hex(Uuid.data4[i], 2);
    return QStringLiteral("\nUUID: '") + hex(Uuid.data1, 8) + ' ' + hex(Uuid.data2, 4) + ' ' + hex(Uuid.data3, 4) +
           ' ' + hex(Uuid.data4[0], 2) + hex(Uuid.data4[1], 2) + ' ' + tail + QStringLiteral("'\n");
}

bool isSerialPort(const QUuid& Uuid)
{
    return Uuid.data1 == platform::kSerialPortServiceUuid.data1;
}

// The last decimal digit is the minor number: 105 gives 10.5 and 7 gives 0.7.
QString firmwareText(quint8 Version)
{
    return QStringLiteral("\nПрошивка/Firmvare V:%1.%2").arg(Version / 10).arg(Version % 10);
}

QString verdictText(qint32 Received, qint32 Expected)
{
    return Received == Expected ? kRightLength : kWrongLength;
}

platform::TBluetoothDevicePtr lookUpServices(TBTMethod& Link, qint32 Index)
{
    const auto devices = Link.PairedDevices;
    if (!devices || Index < 0 || size_t(Index) >= devices->size())
        throw platform::Exception(QStringLiteral("Argument out of range"));
    // The index is checked first, so a refused one leaves the link's Services as they were.
    platform::TBluetoothDevicePtr device = devices->at(size_t(Index));
    Link.Services = device->GetServices();
    return device;
}

void openAndConnect(TBTMethod& Link, const platform::TBluetoothDevicePtr& Device, const QUuid& Service)
{
    const auto socket = Link.OpenServiceSocket(Device, Service, false);
    if (!socket)
        throw platform::EBluetoothSocketException(QStringLiteral("Bluetooth is switched off"));
    socket->Connect();
}

bool drainWithStopWord(TBTMethod& Link, const platform::CancelToken& Stop)
{
    sendWord(Link, protocol::kStop);
    const qint64 start = platform::clock().nowMs();
    int drained = 0;
    char byte = 0;
    // A receive that brings no byte ends the loop as silence. The limits are tested only after a
    // byte has come: at one byte every 400 ms, the 25th arrives at 10 s and the drain gives up.
    while (Link.Receive(&byte, 1, kDrainReceiveMs) == 1) {
        ++drained;
        if (drained >= kDrainLimitBytes || platform::clock().nowMs() - start >= kDrainLimitMs || Stop.cancelled())
            return false;
        sendWord(Link, protocol::kStop);
    }
    // Silence alone is not enough: a stop that fired during the last wait still makes the drain
    // fail.
    return !Stop.cancelled();
}

qint32 queryVersion(TBTMethod& Link)
{
    sendWord(Link, protocol::kVersion);
    auto& test = Link.DeviceTest;
    // The reply lands in a buffer as large as the record's, so no length asked for can overrun it.
    std::array<quint8, sizeof(test.VersionReply)> reply{};
    const auto wanted = qint32(std::clamp<qsizetype>(test.VersionReplyExpected, 0, qsizetype(reply.size())));
    const qint32 received = Link.Receive(reply.data(), wanted, kVersionReceiveMs);
    test.VersionReplyReceived = received;
    // Only the received bytes are overwritten. After a shorter reply the tail of VersionReply
    // still holds older data, so readers must go by VersionReplyReceived.
    std::copy_n(reply.begin(), received, test.VersionReply.begin());
    return received;
}

void restartLiveStream(TBTMethod& Link, bool ShortReply, const platform::CancelToken& Stop)
{
    const bool restart = Link.RestartLiveAfterReconnect && Link.LiveStreamOn;
    if (restart)
        sendWord(Link, protocol::kLiveStart);
    // With the flag set but LiveStreamOn false, nothing is sent; a short reply still clears the
    // flag, while a full one leaves it set.
    if (ShortReply) {
        Link.RestartLiveAfterReconnect = false;
    } else if (restart) {
        // The live-data reader goes on reading frames once the flag drops: let the stream begin.
        platform::clock().sleepMs(kLiveRestartSettleMs, &Stop);
        Link.RestartLiveAfterReconnect = false;
    }
}

}  // namespace handshake
