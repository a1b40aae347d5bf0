// The byte stream: its fixed time-outs, the purge, the flags and the two report boxes.
#include "link/protocol.h"
#include "link/rxtx.h"
#include "bus_recorder.h"
#include "platform/dialogs.h"
#include "platform/ui_dispatch.h"
#include "sim/sim_link.h"

#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(RxTx, StartsDisconnectedWithTheLinkFreeAndSubscribesAfterEarlierReceivers)
{
    platform::VirtualClock clock;
    platform::ScopedClock scoped(clock);
    TTovixBroadcaster bus;
    testsupport::BusRecorder first;
    // Subscribed before the TRXTX exists, whose constructor subscribes itself and so lands behind
    // it in the list.
    bus.Subscribe(&first);
    TBTMethod link(&bus, std::make_unique<sim::SimBluetooth>());
    TRXTX rxtx(&link, &bus);
    EXPECT_FALSE(rxtx.ConverterConnected);
    EXPECT_TRUE(rxtx.LinkFree());
    EXPECT_EQ(rxtx.BtMethod, &link);
    EXPECT_EQ(bus.subscribers(), (std::vector<TMessageReceiver*>{&first, &rxtx}));
    // None of these messages changes the two flags. In particular, MSG_BT_CONNECTED alone does not
    // mark the converter as connected.
    for (qint32 id : {MSG_BT_CONNECTED, MSG_LINK_LOST, MSG_CONNECTION_LOG}) {
        TBroadcastMessage m{id};
        rxtx.Dispatch(m);
        EXPECT_FALSE(rxtx.ConverterConnected);
        EXPECT_TRUE(rxtx.LinkFree());
    }
}

TEST(RxTx, WriteSendsTheBytesInOneWrite)
{
    sim::SimLink sim;
    // The pointer form and the QByteArray form behave alike: each call is one write of its own and
    // returns the number of bytes.
    EXPECT_EQ(sim.rxtx.Write("fius", 4), 4);
    EXPECT_EQ(sim.rxtx.Write(QByteArrayLiteral("fiub")), 4);
    EXPECT_EQ(sim.writes(), (std::vector<QByteArray>{"fius", "fiub"}));
}

TEST(RxTx, ReadWaitsTwoSecondsPerReceive)
{
    sim::SimLink sim;
    char reply[3];
    EXPECT_EQ(sim.rxtx.Read(reply, 3), 0);
    // With nothing arriving, one receive runs into its time-out and the read returns 0 rather than
    // raising.
    EXPECT_EQ(sim.clock.nowMs(), 2000);
    sim.rxtx.Write(QByteArrayLiteral("fiusfiuv"));
    EXPECT_EQ(sim.rxtx.Read(reply, 3), 3);
    // The length is given explicitly because the reply contains a zero byte, which would end a
    // plain C string.
    EXPECT_EQ(QByteArray(reply, 3), QByteArray("\x03\x00\x12", 3));
}

TEST(RxTx, ReadAvailableKeepsTheFirstBytesAndCountsAll)
{
    sim::SimLink sim;
    sim.converter->setVersionReply(QByteArray("\x07\x08", 2));
    sim.rxtx.Write(QByteArrayLiteral("fiusfiuv"));
    char byte = 0;
    // Two bytes arrive and there is room for one: the first is stored, the result is 2 and the
    // other byte is gone. The next call therefore finds nothing.
    EXPECT_EQ(sim.rxtx.ReadAvailable(&byte, 1), 2);
    EXPECT_EQ(byte, 7);
    EXPECT_EQ(sim.rxtx.ReadAvailable(&byte, 1), 0);
    // The first call took no time because its bytes were already there; the whole 1000 ms is the
    // silent second call.
    EXPECT_EQ(sim.clock.nowMs(), 1000);
}

TEST(RxTx, PurgeDropsWhatIsBufferedAndWaitsForHalfASecondOfSilence)
{
    sim::SimLink sim;
    // Even with nothing to drop, a purge costs its full 500 ms, since only silence ends it.
    sim.rxtx.Purge();
    EXPECT_EQ(sim.clock.nowMs(), 500);

    sim.converter->setVersionReply(QByteArray("\x01\x02\x03\x04\x05", 5));
    sim.rxtx.Write(QByteArrayLiteral("fiusfiuv"));
    char reply[6];
    EXPECT_EQ(sim.rxtx.Read(reply, 6), 5);  // short: the five bytes stay undelivered
    EXPECT_EQ(sim.link.Undelivered().size(), 5);
    const qint64 before = sim.clock.nowMs();
    sim.rxtx.Purge();
    EXPECT_TRUE(sim.link.Undelivered().isEmpty());
    EXPECT_EQ(sim.clock.nowMs() - before, 500);
}

// Bytes that came before the purge (an ended burst left by a short read) are dropped whatever
// their number; only what arrives during the purge counts towards its limit.
TEST(RxTx, PurgeCountsOnlyTheBytesThatArriveDuringIt)
{
    // Each case would exceed the limit if buffered bytes counted: the first holds twice the limit,
    // the second the limit plus half of it, one and a half times in all.
    const struct {
        const char* name;
        qsizetype buffered;  // left by a short read before the purge
        qsizetype arriving;  // arrives at the purge's first receive; 0: the converter is silent
    } cases[] = {
        {"an ended burst twice the limit", 2 * TRXTX::kPurgeLimitBytes, 0},
        {"an ended burst at the limit and a tail within it", TRXTX::kPurgeLimitBytes, TRXTX::kPurgeLimitBytes / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimLink sim;
        sim.converter->setVersionReply(QByteArray(c.buffered, 'b'));
        sim.rxtx.Write(QByteArrayLiteral("fiusfiuv"));
        // One byte more than will come, so the read ends short and leaves the whole burst
        // undelivered for the purge.
        QByteArray reply(c.buffered + 1, 0);
        ASSERT_EQ(sim.rxtx.Read(reply.data(), static_cast<qint32>(reply.size())), c.buffered);
        ASSERT_EQ(sim.link.Undelivered().size(), c.buffered);
        // This second reply is not read, so it is still on its way when the purge starts.
        if (c.arriving > 0) {
            sim.converter->setVersionReply(QByteArray(c.arriving, 'a'));
            sim.rxtx.Write(QByteArrayLiteral("fiusfiuv"));
        }
        const qint64 before = sim.clock.nowMs();
        EXPECT_NO_THROW(sim.rxtx.Purge());
        // Arriving bytes take no time on this clock, so in both cases the purge lasts exactly one
        // silent time-out.
        EXPECT_EQ(sim.clock.nowMs() - before, TRXTX::kPurgeTimeoutMs);
        EXPECT_TRUE(sim.link.Undelivered().isEmpty());
        // The next exchange finds a clean link.
        sim.rxtx.Write(QByteArrayLiteral("fiusfiur"));
        // A byte left over from the burst would come in front of this 34-byte reply and shift it.
        EXPECT_EQ(sim.read(34), protocol::encodeParameters(sim::SimConverter::defaultParameters()));
    }
}

TEST(RxTx, PurgeGivesUpOnAConverterThatNeverFallsSilent)
{
    const QString notSilent = QString::fromUtf8(
        "Converter doesn't stop sending. Please stop the live stream or restart the converter.\n\n"
        "Конвертер не прекращает передачу. Остановите поток данных или перезапустите конвертер");
    // Two separate limits end a purge. Streamed frames come too often for the needed silence and
    // use up the time, with up to 20 ms allowed on top. The flood brings three times the byte
    // limit at once, so it ends without the clock moving.
    const struct {
        const char* name;
        QByteArray reply;     // to "fiusfiuv"; empty: the converter streams
        qint64 minMs, maxMs;  // how long the purge lasts on the converter's clock
    } cases[] = {
        {"a live stream: the time runs out first", {}, TRXTX::kPurgeLimitMs, TRXTX::kPurgeLimitMs + 20},
        {"a flood: the byte count runs out first", QByteArray(3 * TRXTX::kPurgeLimitBytes, 'x'), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimLink sim;
        if (c.reply.isEmpty()) {
            sim.rxtx.Write(QByteArrayLiteral("fiusfiul"));
        } else {
            sim.converter->setVersionReply(c.reply);
            sim.rxtx.Write(QByteArrayLiteral("fiusfiuv"));
        }
        const qint64 before = sim.clock.nowMs();
        try {
            sim.rxtx.Purge();
            // Returning normally is the failure here. The exception is caught by hand, not with
            // EXPECT_THROW, because its text is compared too.
            ADD_FAILURE() << "the purge came back as if the converter were silent";
        } catch (const EConverterNotSilent& e) {
            EXPECT_EQ(e.message(), notSilent);
        }
        EXPECT_GE(sim.clock.nowMs() - before, c.minMs);
        EXPECT_LE(sim.clock.nowMs() - before, c.maxMs);
    }
}

TEST(LinkLease, TestingAndTakingTheLinkIsOneStep)
{
    sim::SimLink sim;
    TRXTX& link = sim.rxtx;
    // The lease is the only way the link is held here: it converts to true while it holds the
    // link, and the link stays taken until it is released or destroyed.
    TLinkLease reading = link.TryAcquire(QStringLiteral("reading"));
    ASSERT_TRUE(reading);
    EXPECT_FALSE(link.LinkFree());
    // A refused attempt returns an empty lease and leaves the holder's text alone, so BusyText
    // still names the reader.
    EXPECT_FALSE(link.TryAcquire(QStringLiteral("writing")));
    EXPECT_EQ(link.BusyText(), QStringLiteral("reading"));  // what the refused writer shows

    // Moving empties the source without freeing the link in between, so nobody can slip in during
    // a handover.
    TLinkLease handedOver = std::move(reading);  // to a worker thread, say
    EXPECT_FALSE(reading);
    EXPECT_FALSE(link.LinkFree());
    handedOver.Release();
    EXPECT_TRUE(link.LinkFree());
    {
        const TLinkLease scoped = link.TryAcquire(QStringLiteral("calibrating"));
        EXPECT_TRUE(scoped);
    }
    EXPECT_TRUE(link.LinkFree());

    // Many users trying at once: never two holders.
    std::atomic<int> holders{0}, taken{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> users;
    for (int t = 0; t < 8; ++t) {
        users.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // The lease lives until the end of the if, so `holders` goes down before the link
                // is freed. The other way round, the next user could be counted while this one
                // still was, and a correct lock would look broken.
                if (const TLinkLease lease = link.TryAcquire(QStringLiteral("user"))) {
                    if (++holders > 1)
                        overlap = true;
                    ++taken;
                    --holders;
                }
            }
        });
    }
    for (auto& u : users)
        u.join();
    EXPECT_FALSE(overlap);
    // Without this the check above could pass with nobody ever getting the link. Most of the 16000
    // attempts may well be refused, so no exact number is expected.
    EXPECT_GT(taken, 0);
    EXPECT_TRUE(link.LinkFree());
}

TEST(LinkLease, AcquireWaitsForTheHolderWithinItsBound)
{
    sim::SimLink sim;
    TLinkLease held = sim.rxtx.TryAcquire(QStringLiteral("writing"));

    const qint64 before = sim.clock.nowMs();
    // Giving up is not an error: after its 3000 ms the call returns an empty lease, which the
    // caller has to test.
    EXPECT_FALSE(sim.rxtx.Acquire(QStringLiteral("reading"), 3000));
    EXPECT_GE(sim.clock.nowMs() - before, 3000);
    platform::CancelToken stop;
    // Cancelled before the call, so even a wait without a bound comes back, and without the link.
    stop.cancel();
    EXPECT_FALSE(sim.rxtx.Acquire(QStringLiteral("reading"), TRXTX::kWaitForever, &stop));

    // A worker that waits gets the link once the holder lets it go.
    std::atomic<bool> got{false};
    const qint64 beforeWorker = sim.clock.nowMs();
    // The lease is a temporary that is gone once its bool has been stored, so the worker frees the
    // link again straight away.
    std::thread worker([&] { got = bool(sim.rxtx.Acquire(QStringLiteral("stream"), TRXTX::kWaitForever)); });
    // The worker is the only other user of this clock. Once the time has changed, it is known to
    // be waiting, and the check that it has nothing yet means something.
    while (sim.clock.nowMs() == beforeWorker)  // its wait moves the clock
        std::this_thread::yield();
    EXPECT_FALSE(got);
    // Must come before the join: the worker waits without a bound and would never end while the
    // link is held.
    held.Release();
    worker.join();
    EXPECT_TRUE(got);
    EXPECT_TRUE(sim.rxtx.LinkFree());  // the worker's lease ended with it
}

TEST(LinkLease, AWaitOnTheUiThreadServesTheWindow)
{
    sim::SimLink sim;
    TLinkLease held = sim.rxtx.TryAcquire(QStringLiteral("writing"));
    // The holder lets go in a call queued for the UI thread: only a wait that serves it ends.
    platform::post([&] { held.Release(); });
    // The queued call can run only on this thread, which is busy inside Acquire. If the wait did
    // not serve the queue, the 60000 ms would run out and the lease would be empty.
    const TLinkLease got = sim.rxtx.Acquire(QStringLiteral("reading"), 60000);
    EXPECT_TRUE(got);
}

TEST(RxTx, ReportPortError)
{
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs scoped(dialogs);
    sim::SimLink sim;
    // A port error is shown with a fixed text in which "COM3" does not appear, while a socket
    // error is shown with its own message.
    sim.rxtx.ReportPortError(EComPort(QStringLiteral("COM3")));
    sim.rxtx.ReportPortError(platform::EBluetoothSocketException(QStringLiteral("Connection reset by peer")));
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("COM port doesn't open or used by other application \n"
                                          "COM порт не выбран или используется  другим приложением"),
                           QStringLiteral("Connection reset by peer")}));
}

TEST(RxTx, ReportLinkErrorLooksAtTheFirstLetterOfTheKind)
{
    const QString noAnswer = QStringLiteral(
        "Converter doesn't respond. Please check supply voltage,COM port cable, Bluetooth adapter.\n\n"
        "Конвертер не отвечает. Проверьте наличие питания, кабель COM порта, адаптер Bluetooth\n\n\n");
    // The byte counts appear only in the no-answer text, for example "5 of/из 17". An unknown or
    // an empty kind shows no box and changes nothing.
    struct {
        const char* kind;
        qint32 received, expected;
        QString text;  // empty: no box
        bool connectedAfter;
    } const cases[] = {
        {"ErrorConnect=", 0, 17, noAnswer + QStringLiteral("0 of/из 17 Recieved/Получено"), false},
        {"ErrorConnect=", 5, 17, noAnswer + QStringLiteral("5 of/из 17 Recieved/Получено"), false},
        {"VerificationError", 0, 0, QStringLiteral("Verification error.\n\nОшибка верификации.\n\n\n"), true},
        {"Other", 0, 0, {}, true},
        {"", 0, 0, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        platform::ScriptedDialogs dialogs;
        platform::ScopedDialogs scoped(dialogs);
        sim::SimLink sim;
        sim.rxtx.ReportLinkError(QString::fromLatin1(c.kind), c.received, c.expected);
        EXPECT_EQ(dialogs.messages(), c.text.isEmpty() ? QStringList{} : QStringList{c.text});
        EXPECT_EQ(sim.link.Connected, c.connectedAfter);
        // Holds in every case, also where `Connected` was cleared: the report drops the link's
        // flag and leaves this one to others.
        EXPECT_TRUE(sim.rxtx.ConverterConnected);
    }
}

}  // namespace
