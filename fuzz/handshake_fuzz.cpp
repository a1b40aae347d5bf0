// The version handshake, fed what a device answers on its serial port. Byte 0: bit 0 a stream
// was running when the link was lost, bit 1 the live stream is on, bit 2 the link breaks once
// the bytes are taken (else it falls silent). Byte 1: the reply length expected, less one.
// Byte 2: how many of the remaining bytes wait on the port before the stop word goes out; the
// rest comes when the version query is sent.
#include "fuzz_check.h"
#include "link/bt_method.h"
#include "platform/bluetooth.h"
#include "platform/clock.h"
#include "platform/ui_dispatch.h"
#include "scripted_socket.h"
#include "sim/sim_bluetooth.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::initUiThread();  // the connection log is published inline
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool restart = (data[0] & 1) != 0;
    const bool liveOn = (data[0] & 2) != 0;
    const bool breaks = (data[0] & 4) != 0;
    const qint32 expected = qint32(data[1]) + 1;
    const QByteArray rest(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    const QByteArray waiting = rest.left(data[2]);
    const QByteArray reply = rest.mid(waiting.size());

    platform::VirtualClock clock;
    platform::ScopedClock scopedClock(clock);
    auto socket = std::make_shared<testsupport::ScriptedSocket>();
    socket->feed(waiting);
    socket->onSend([&](const QByteArray& sent) {
        if (sent == "fiusfiuv") {
            socket->feed(reply);
            if (breaks)
                socket->failReceive(QStringLiteral("Connection reset by peer"), true);
        }
    });
    auto adapter = std::make_unique<sim::SimBluetooth>(socket);
    adapter->addDevice(QStringLiteral("TPS converter"), QStringLiteral("00:11:22:33:44:55"), nullptr);
    TBTMethod bt(nullptr, std::move(adapter));
    bt.DeviceTest.SetVersionReplyExpected(expected);
    for (qint32 code : {0, 3, 4, 4})
        bt.AddAcceptedDeviceCode(code);
    bt.RestartLiveAfterReconnect = restart;
    bt.LiveStreamOn = liveOn;
    FUZZ_CHECK(bt.RefreshPairedDevices() != nullptr);

    const bool accepted = bt.TryConnectServices_Br_Not_Equal_0_Check_Only(0);
    socket->onSend({});
    const qint32 received = bt.DeviceTest.VersionReplyReceived;
    FUZZ_CHECK(received >= 0 && received <= expected);
    FUZZ_CHECK(!bt.BroadcastLog.isEmpty());
    const auto sent = socket->sent();
    const bool queried = std::find(sent.begin(), sent.end(), QByteArray("fiusfiuv")) != sent.end();
    if (accepted)
        FUZZ_CHECK(queried && received > 0 && bt.Socket() != nullptr);
    if (queried) {
        // The drain took every byte that waited: the reply is what came after the query.
        FUZZ_CHECK(received <= reply.size());
        FUZZ_CHECK(std::equal(bt.DeviceTest.VersionReply.begin(), bt.DeviceTest.VersionReply.begin() + received,
                              reinterpret_cast<const quint8*>(reply.constData())));
    }
    return 0;
}
