#pragma once
// The message bus: components publish small records and every subscriber gets each record
// once, in the order in which it subscribed. Everything runs on the UI thread; workers hand
// their broadcasts over with platform::synchronize.
#include <QString>
#include <QtGlobal>
#include <array>
#include <vector>

constexpr qint32 MSG_LOG_START = 3;
constexpr qint32 MSG_LOG_STOP = 4;
constexpr qint32 MSG_LIVE_DATA = 6;
constexpr qint32 MSG_MAF_WINDOW = 7;
constexpr qint32 MSG_BT_CONNECTED = 9;
constexpr qint32 MSG_FILE_CHOSEN = 10;
constexpr qint32 MSG_LINK_LOST = 11;
constexpr qint32 MSG_CONNECTION_LOG = 12;

// Every record begins with its id; ids 4, 9 and 11 travel as this head alone.
struct TBroadcastMessage {
    qint32 Msg = 0;
};

struct TTextMessage : TBroadcastMessage {
    QString Text;
};

struct TFileChosenMessage : TBroadcastMessage {
    TFileChosenMessage() { Msg = MSG_FILE_CHOSEN; }
    bool Save = false;
    QString Extension;  // "tab", "log" or "enc", without the dot
    QString FileName;   // full path built by the file browser
};

struct TLogStartMessage : TBroadcastMessage {
    TLogStartMessage() { Msg = MSG_LOG_START; }
    qint32 O2SensorType = 0;  // item index of ComboBoxO2
};

struct TLiveDataMessage : TBroadcastMessage {
    TLiveDataMessage() { Msg = MSG_LIVE_DATA; }
    qint32 O2Raw = 0;
    QString O2Text;
    quint32 O2Colour = 0;  // ARGB
    qint32 O2Bar = 0;      // 0..255 is the gauge's full travel
    std::array<qint32, 8> LiveValues{};
};

// A bus receiver. Dispatch reads Msg, acts on the ids it handles and ignores the others.
class TMessageReceiver {
public:
    virtual ~TMessageReceiver() = default;
    virtual void Dispatch(TBroadcastMessage& Message) = 0;
};

class TTovixBroadcaster {
public:
    TTovixBroadcaster() = default;
    TTovixBroadcaster(const TTovixBroadcaster&) = delete;
    TTovixBroadcaster& operator=(const TTovixBroadcaster&) = delete;

    // Appends the receiver; no duplicate test and no removal (the bus does not own it).
    void Subscribe(TMessageReceiver* Receiver);
    // Hands the record to every subscriber, first subscribed first; a broadcast made by a
    // subscriber meanwhile is delivered completely before this one goes on. An exception
    // thrown by a subscriber passes out to the caller.
    void Broadcast(TBroadcastMessage& Message);

    const std::vector<TMessageReceiver*>& subscribers() const { return Subscribers; }

private:
    std::vector<TMessageReceiver*> Subscribers;
};
