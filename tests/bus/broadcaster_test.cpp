/*
 * Pins down how a broadcast reaches its subscribers: in the order they subscribed, and finished by
 * the time Broadcast() returns. A broadcast sent from inside a delivery runs to its end before the
 * outer one moves on, and an exception from a subscriber ends the round and reaches the caller.
 * The recorders of a test write to one shared log, so the order of its entries is the order of
 * delivery.
 */
#include "bus/broadcaster.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Records "<record><subscriber>" for every delivery, e.g. "A1".
struct Recorder : TMessageReceiver {
    Recorder(QString name, QStringList& log) : name(std::move(name)), log(log) {}
    void Dispatch(TBroadcastMessage& m) override
    {
        // Message 0 shows as A and 1 as B. The entry is written before the hook runs, so a
        // delivery that throws or broadcasts again is already logged.
        log << QString(QChar('A' + m.Msg)) + name;
        if (onDispatch)
            onDispatch(m);
    }
    QString name;
    QStringList& log;
    std::function<void(TBroadcastMessage&)> onDispatch;
};

TEST(Broadcaster, DeliversInSubscriptionOrderAndNestedBroadcastsFirst)
{
    QStringList log;
    TTovixBroadcaster bus;
    Recorder r1("1", log), r2("2", log), r3("3", log);
    bus.Subscribe(&r1);
    bus.Subscribe(&r2);
    bus.Subscribe(&r3);
    r1.onDispatch = [&](TBroadcastMessage& m) {
        // Without this check the nested message 1 would send another one from its own delivery,
        // without end.
        if (m.Msg == 0) {
            TBroadcastMessage b{1};
            bus.Broadcast(b);
        }
    };
    TBroadcastMessage a{0};
    bus.Broadcast(a);
    EXPECT_EQ(log, QStringList({"A1", "B1", "B2", "B3", "A2", "A3"}));
}

TEST(Broadcaster, NoSubscriberDeliversNothing)
{
    TTovixBroadcaster bus;
    TBroadcastMessage m{MSG_LINK_LOST};
    bus.Broadcast(m);  // nothing to assert beyond not crashing; then a later one reaches only its own
    QStringList log;
    Recorder r("1", log);
    bus.Subscribe(&r);
    TBroadcastMessage b{1};
    bus.Broadcast(b);
    EXPECT_EQ(log, QStringList({"B1"}));
}

TEST(Broadcaster, SubscriberErrorPassesToCaller)
{
    QStringList log;
    TTovixBroadcaster bus;
    Recorder r1("1", log), r2("2", log);
    r1.onDispatch = [](TBroadcastMessage&) { throw std::runtime_error("boom"); };
    bus.Subscribe(&r1);
    bus.Subscribe(&r2);
    TBroadcastMessage m{0};
    EXPECT_THROW(bus.Broadcast(m), std::runtime_error);
    EXPECT_EQ(log, QStringList({"A1"}));
}

TEST(Broadcaster, TextRecordReachesEveryReceiverWhole)
{
    TTovixBroadcaster bus;
    QStringList texts;
    struct TextReader : TMessageReceiver {
        QStringList* out;
        void Dispatch(TBroadcastMessage& m) override
        {
            // The message number alone tells the real type, so it must be checked before the cast.
            // The record travels by reference, which keeps its Text from being sliced off.
            if (m.Msg == MSG_CONNECTION_LOG)
                *out << static_cast<TTextMessage&>(m).Text;
        }
    } a, b;
    a.out = b.out = &texts;
    bus.Subscribe(&a);
    bus.Subscribe(&b);
    TTextMessage msg;
    msg.Msg = MSG_CONNECTION_LOG;
    msg.Text = QStringLiteral("Попытка 1");
    bus.Broadcast(msg);
    EXPECT_EQ(texts, QStringList({"Попытка 1", "Попытка 1"}));
}

}  // namespace
