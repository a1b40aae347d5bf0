#pragma once
// What the connection tests share: a bus receiver that keeps the connection log, and a link to
// simulated converters under a virtual clock with the accepted codes of the program's start-up.
#include "app/core/broadcaster.h"
#include "sim/sim_link.h"

#include <QStringList>
#include <functional>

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
