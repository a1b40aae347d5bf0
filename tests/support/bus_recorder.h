#pragma once
// A bus receiver that keeps what the tests ask about: every id in order, the connection log
// texts, counts of the connection, link-lost, log-stop and live-data records, and the last live
// data. OnMessage runs for each record after it was kept.
#include "bus/broadcaster.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace testsupport {

struct BusRecorder : TMessageReceiver {
    BusRecorder() = default;
    // Subscribes at once; construct it first where it is to hear before the components.
    explicit BusRecorder(TTovixBroadcaster& bus) { bus.Subscribe(this); }

    void Dispatch(TBroadcastMessage& m) override
    {
        ids.push_back(m.Msg);
        switch (m.Msg) {
        case MSG_CONNECTION_LOG:
            Logs << static_cast<TTextMessage&>(m).Text;
            break;
        case MSG_BT_CONNECTED:
            ++ConnectedMessages;
            break;
        case MSG_LINK_LOST:
            ++linkLost;
            break;
        case MSG_LOG_STOP:
            ++logStop;
            break;
        case MSG_LIVE_DATA:
            ++liveData;
            lastLive = static_cast<TLiveDataMessage&>(m);
            break;
        default:
            break;
        }
        if (OnMessage)
            OnMessage(m);
    }
    // The latest connection log text.
    QString Last() const { return Logs.isEmpty() ? QString() : Logs.last(); }

    std::vector<qint32> ids;
    QStringList Logs;
    int ConnectedMessages = 0;
    int linkLost = 0;
    int logStop = 0;
    int liveData = 0;
    TLiveDataMessage lastLive;
    std::function<void(TBroadcastMessage&)> OnMessage;
};

}  // namespace testsupport
