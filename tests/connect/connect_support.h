#pragma once
// What the connection tests share: a link to simulated converters under a virtual clock with
// the accepted codes of the program's start-up, and a chatty device for the handshake.
#include "bus_recorder.h"
#include "platform/bluetooth.h"
#include "sim/sim_bluetooth.h"
#include "sim/sim_link.h"
#include "test_support.h"

#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>

// The connection log's own lines, as every connection procedure writes them.
inline const QString kHeader = QStringLiteral("\n\n\nПопытка подключения/ Connection attempt#: ");
inline const QString kTarget = QStringLiteral("\nПокдлючаюсь к:\nTrying to connect to: \n");
inline const QString kAutosearch =
    QStringLiteral("\n\n Устройство не найдено, делаю автопоиск: \nDevice not found, trying to autosearch\n...");
inline const QString kFirstSuccess = QStringLiteral("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! :)\nSUCCESSFULLY CONNECTED! :)");
inline const QString kSecondSuccess = QStringLiteral("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! \nSUCCESSFULLY CONNECTED! \n   :)");

// The paired converter of SimLink, not yet connected, with the start-up's settings.
struct ConnectSim {
    ConnectSim()
    {
        sim.bus.Subscribe(&recorder);
        for (qint32 code : {0, 3, 4, 4})
            sim.link.AddAcceptedDeviceCode(code);
        sim.link.DeviceTest.SetVersionReplyExpected(3);
    }
    ~ConnectSim() { sim.link.StopTasks(); }

    // Whether the link still holds an open socket: a send of nothing goes through.
    bool socketOpen()
    {
        try {
            sim.link.Send("", 0);
            return true;
        } catch (const platform::Exception&) {
            return false;
        }
    }

    sim::SimLink sim{false};
    testsupport::BusRecorder recorder;
};

using testsupport::bytes;

// The socket of a device that plays a script: after the stop word it still delivers
// `pending` bytes, one per receive, each `msPerByte` apart (-1: for ever, like a GPS), then
// answers the version query with 03 00 12. With `blockUntilClosed` a receive waits (in real
// time) until the socket is closed, as a radio link that went quiet does.
struct ChattySocket : platform::TBluetoothSocket {
    void Connect() override {}
    void Close() override
    {
        std::lock_guard lock(mutex);
        closed = true;
        changed.notify_all();
    }
    void SendData(const QByteArray& Data) override
    {
        std::lock_guard lock(mutex);
        if (closed)
            throw platform::EBluetoothSocketException(QStringLiteral("Socket is closed"));
        writes.push_back(Data);
        if (Data == "fiusfiuv")
            reply = bytes({0x03, 0x00, 0x12});
    }
    QByteArray ReceiveData(qint32 TimeoutMs) override
    {
        std::unique_lock lock(mutex);
        if (blockUntilClosed) {
            receiving = true;
            changed.notify_all();
            changed.wait(lock, [&] { return closed; });
        }
        if (closed)
            throw platform::EBluetoothSocketException(QStringLiteral("Socket is closed"));
        if (pending != 0) {
            --pending;
            platform::clock().waited(msPerByte);
            return "x";
        }
        if (!reply.isEmpty())
            return std::exchange(reply, QByteArray());
        platform::clock().waited(TimeoutMs);
        return {};
    }
    bool isReceiving()
    {
        std::lock_guard lock(mutex);
        return receiving;
    }

    std::mutex mutex;
    std::condition_variable changed;
    qint64 pending = 0;
    qint64 msPerByte = 0;
    bool blockUntilClosed = false;
    bool receiving = false;
    QByteArray reply;
    std::vector<QByteArray> writes;
    bool closed = false;
};

// The adapter with the chatty socket behind its one paired device.
inline std::unique_ptr<sim::SimBluetooth> chattyAdapter(std::shared_ptr<ChattySocket> socket)
{
    auto adapter = std::make_unique<sim::SimBluetooth>(std::move(socket));
    adapter->addDevice(QStringLiteral("Chatty"), QStringLiteral("00:00:00:00:00:01"), nullptr);
    return adapter;
}
