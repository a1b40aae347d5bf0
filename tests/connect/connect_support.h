#pragma once
// What the connection tests share: a bus receiver that keeps the connection log, and a link to
// simulated converters under a virtual clock with the accepted codes of the program's start-up.
#include "bus/broadcaster.h"
#include "platform/bluetooth.h"
#include "sim/sim_link.h"

#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>

struct LogRecorder : TMessageReceiver {
    void Dispatch(TBroadcastMessage& Message) override
    {
        if (Message.Msg == MSG_CONNECTION_LOG)
            Logs << static_cast<TTextMessage&>(Message).Text;
        if (Message.Msg == MSG_BT_CONNECTED)
            ++ConnectedMessages;
        if (OnMessage)
            OnMessage(Message);
    }
    QString Last() const { return Logs.isEmpty() ? QString() : Logs.last(); }

    QStringList Logs;
    int ConnectedMessages = 0;
    std::function<void(TBroadcastMessage&)> OnMessage;
};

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

    sim::SimLink sim{false};
    LogRecorder recorder;
};

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// One paired device whose socket plays a script: after the stop word it still delivers
// `pending` bytes, one per receive, each `msPerByte` apart (-1: for ever, like a GPS), then
// answers the version query with 03 00 12. With `blockUntilClosed` a receive waits (in real
// time) until the socket is closed, as a radio link that went quiet does.
class ScriptedBluetooth : public platform::TBluetooth {
public:
    struct Socket : platform::TBluetoothSocket {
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
    struct Device : platform::TBluetoothDevice {
        QString DeviceName() const override { return QStringLiteral("Chatty"); }
        QString Address() const override { return QStringLiteral("00:00:00:00:00:01"); }
        platform::TBluetoothServiceList GetServices() override { return {{QString(), platform::kSerialPortServiceUuid}}; }
    };

    void SetEnabled(bool) override {}
    bool Enabled() const override { return true; }
    bool Connected() const override { return true; }
    void DiscoverDevices(qint32) override {}
    void SetSocketTimeout(qint32) override {}
    std::shared_ptr<platform::TBluetoothDeviceList> PairedDevices() override
    {
        return std::make_shared<platform::TBluetoothDeviceList>(
            platform::TBluetoothDeviceList{std::make_shared<Device>()});
    }
    std::shared_ptr<platform::TBluetoothSocket> CreateClientSocket(const platform::TBluetoothDevicePtr&, const QUuid&,
                                                                   bool) override
    {
        return socket;
    }

    std::shared_ptr<Socket> socket = std::make_shared<Socket>();
};
