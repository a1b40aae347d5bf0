// The link component: counted reads through the receive buffer, single receives, sends, the
// adapter steps and the connection-log steps.
#include "bus_recorder.h"
#include "link/bt_method.h"
#include "platform/dialogs.h"
#include "sim/sim_bluetooth.h"
#include "sim/sim_link.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <deque>
#include <thread>

namespace {

using platform::EBluetoothSocketException;

// A socket that hands out scripted chunks at given virtual times and may fail at one.
class ScriptedSocket : public platform::TBluetoothSocket {
public:
    // One chunk, handed out whole by a single receive. Only the front of the script is looked at,
    // so arrivals must be listed in time order.
    struct Arrival {
        qint64 atMs;
        QByteArray bytes;  // empty: the channel breaks at that time
    };
    explicit ScriptedSocket(std::deque<Arrival> script) : script_(std::move(script)) {}
    void Connect() override {}
    void Close() override {}
    void SendData(const QByteArray& Data) override { sent += Data; }
    // Never blocks: it moves the current clock by the time a real receive would have waited.
    // Silence costs the whole time-out and gives an empty array, while an arrival costs only the
    // time up to it.
    QByteArray ReceiveData(qint32 TimeoutMs) override
    {
        ++receives;
        auto& clock = platform::clock();
        const qint64 now = clock.nowMs();
        // A chunk due exactly when the time-out ends is still delivered, because the comparison is
        // strict.
        if (script_.empty() || script_.front().atMs > now + TimeoutMs) {
            clock.waited(TimeoutMs);
            return {};
        }
        clock.waited(script_.front().atMs - now);
        // Copied before pop_front destroys the element. The entry is removed before the throw as
        // well, so a scripted break happens once.
        const Arrival next = script_.front();
        script_.pop_front();
        if (next.bytes.isEmpty())
            throw EBluetoothSocketException(QStringLiteral("Connection reset by peer"));
        return next.bytes;
    }
    // Counts calls that time out or throw too, so a test can tell bytes served from the buffer
    // from bytes fetched from the socket.
    int receives = 0;
    QByteArray sent;

private:
    std::deque<Arrival> script_;
};

// A link whose socket is already open, since byte operations without one raise. The socket is
// shared with the simulated adapter, so a test can still read its counters.
struct ScriptedLink {
    explicit ScriptedLink(std::deque<ScriptedSocket::Arrival> script)
        : socket(std::make_shared<ScriptedSocket>(std::move(script))), link(&bus, std::make_unique<sim::SimBluetooth>(socket))
    {
        link.OpenServiceSocket(nullptr, platform::kSerialPortServiceUuid, false);
    }
    // The order matters: the clock is installed before anything can ask for the time, and `link`
    // comes last because its constructor takes both `bus` and `socket`.
    platform::VirtualClock clock;
    platform::ScopedClock scoped{clock};
    TTovixBroadcaster bus;
    std::shared_ptr<ScriptedSocket> socket;
    TBTMethod link;
};

// Appends `count` one-byte arrivals to the script and returns the bytes joined, as a reader should
// see them. Letters start again at 'A' after 'Z', so byte 26 is 'A' again.
QByteArray repeatEvery(qint64 firstMs, qint64 periodMs, int count, std::deque<ScriptedSocket::Arrival>& script)
{
    QByteArray all;
    for (int i = 0; i < count; ++i) {
        const QByteArray b(1, static_cast<char>('A' + i % 26));
        script.push_back({firstMs + i * periodMs, b});
        all += b;
    }
    return all;
}

TEST(BtMethodReceive, CountedReadsFollowTheBufferAndTheTimeOutOfEachReceive)
{
    // One Receive call and what must hold after it. `nowAfter` is the absolute time on the case's
    // own clock, not the duration of the step.
    struct Step {
        qint32 count;
        qint32 timeoutMs;
        qint32 expected;  // -1: raises
        QByteArray bytes;
        qint64 nowAfter;
    };
    struct Case {
        const char* name;
        std::deque<ScriptedSocket::Arrival> script;
        std::vector<Step> steps;
        int receives;
        QByteArray undelivered;
    };
    std::deque<ScriptedSocket::Arrival> trickle;
    // Must run before `cases` is built, because the call fills `trickle` and the case takes a
    // copy. The last of the 34 bytes comes at 34 * 400 = 13600 ms, far beyond a single 500 ms
    // time-out; the read succeeds because every receive gets a fresh one.
    const QByteArray trickled = repeatEvery(400, 400, 34, trickle);
    // In the third case the first read wants 3 bytes, gets "ab" at once and waits another 1000 ms
    // in vain. It reports 2 but delivers nothing for good, so the next read gets "a" again without
    // a further receive, and "b" is left.
    const Case cases[] = {
        {"buffered bytes are served without the socket",
         {{0, "0123456789"}},
         {{1, 500, 1, "0", 0}, {4, 500, 4, "1234", 0}},
         1,
         "56789"},
        {"silence returns 0 after one whole time-out", {}, {{1, 500, 0, "", 500}}, 1, ""},
        {"a short read is delivered again first",
         {{0, "ab"}},
         {{3, 1000, 2, "ab", 1000}, {1, 1000, 1, "a", 1000}},
         2,
         "b"},
        {"a trickle within the time-out keeps the read going", trickle, {{34, 500, 34, trickled, 13600}}, 34, ""},
        {"a failure keeps what came", {{0, "xy"}, {100, ""}}, {{5, 500, -1, "", 100}}, 2, "xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink s(c.script);
        for (const Step& step : c.steps) {
            QByteArray data(step.count, '\0');
            if (step.expected < 0) {
                EXPECT_THROW(s.link.Receive(data.data(), step.count, step.timeoutMs), EBluetoothSocketException);
            } else {
                // A short read still copies what it has into the caller's array, although the same
                // bytes stay undelivered. A caller that keeps them and reads again would see them
                // twice.
                EXPECT_EQ(s.link.Receive(data.data(), step.count, step.timeoutMs), step.expected);
                EXPECT_EQ(data.left(step.expected), step.bytes);
            }
            EXPECT_EQ(s.clock.nowMs(), step.nowAfter);
        }
        EXPECT_EQ(s.socket->receives, c.receives);
        EXPECT_EQ(s.link.Undelivered(), c.undelivered);
    }
}

TEST(BtMethodReceive, ReadsInPlaceWaitAsCountedReadsDo)
{
    // `count` is the least that must be pending before `take` is called, not a limit on what it
    // sees: asking for 3 with ten bytes buffered shows all ten.
    struct Step {
        qint32 count;
        qsizetype takes;  // what `take` reads of what it sees
        qsizetype pending;
        QByteArray seen;  // what `take` saw; not called on a short read
        qint64 nowAfter;
    };
    struct Case {
        const char* name;
        std::deque<ScriptedSocket::Arrival> script;
        std::vector<Step> steps;
        QByteArray undelivered;
    };
    std::deque<ScriptedSocket::Arrival> trickle;
    const QByteArray trickled = repeatEvery(400, 400, 5, trickle);
    // In the last case "ab" is too short at 1000 ms and stays. "cd" at 1500 ms brings the total to
    // four, `take` sees "abcd" and uses three, so "d" remains.
    const Case cases[] = {
        {"everything pending is seen, the rest of what take left stays",
         {{0, "0123456789"}},
         {{3, 4, 10, "0123456789", 0}, {1, 6, 6, "456789", 0}},
         ""},
        {"silence is a short read after one whole time-out", {{0, "ab"}}, {{3, 2, 2, {}, 1000}}, "ab"},
        {"a trickle within the time-out keeps the read going", trickle, {{5, 5, 5, trickled, 2000}}, ""},
        {"a late piece completes a short read next time",
         {{0, "ab"}, {1500, "cd"}},
         {{3, 3, 2, {}, 1000}, {3, 3, 4, "abcd", 1500}},
         "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink s(c.script);
        for (const Step& step : c.steps) {
            // Empty at the start of each step, so it stays empty when a short read does not call
            // `take`.
            QByteArray seen;
            // The result is the number of bytes that were pending before `take` used any: 10 in
            // the first step, although 4 are taken. The view is copied while the callback runs.
            const qsizetype pending = s.link.ReceiveInPlace(step.count, 1000, [&](const quint8* data, qsizetype n) {
                seen = QByteArray(reinterpret_cast<const char*>(data), n);
                return step.takes;
            });
            EXPECT_EQ(pending, step.pending);
            EXPECT_EQ(seen, step.seen);
            EXPECT_EQ(s.clock.nowMs(), step.nowAfter);
        }
        EXPECT_EQ(s.link.Undelivered(), c.undelivered);
    }
}

TEST(BtMethodReceive, TheCursorMarksWhatWasDelivered)
{
    ScriptedLink s({{0, "0123456789"}});
    char data[8] = {};
    ASSERT_EQ(s.link.Receive(data, 1, 500), 1);
    // Delivered bytes are not cut from the buffer at once; the cursor alone separates them from
    // the undelivered rest.
    EXPECT_EQ(s.link.BtReceiveBuffer, "0123456789");
    EXPECT_EQ(s.link.BtReceiveCursor, 1);
    ASSERT_EQ(s.link.Receive(data, 4, 500), 4);
    EXPECT_EQ(s.link.BtReceiveCursor, 5) << "four buffered bytes move the cursor by four";
    EXPECT_EQ(s.socket->receives, 1);
    // Five bytes are left and six are wanted. All five are copied and counted, but the cursor
    // stays so that they can be read again.
    ASSERT_EQ(s.link.Receive(data, 6, 500), 5);
    EXPECT_EQ(s.link.BtReceiveCursor, 5) << "a short read leaves the cursor where it was";
}

TEST(BtMethodReceive, ReceiveOnceTakesOneReceiveAndBypassesTheBuffer)
{
    ScriptedLink s({{0, "ab"}, {500, "xyz"}, {500, "q"}});
    char byte[3] = {};
    EXPECT_EQ(s.link.Receive(byte, 3, 100), 2);  // "ab" stays buffered
    // The result is the size of the whole arrival, which can exceed the room given. Only 'x' is
    // stored here, so a caller must not take the result as the number of bytes in its array.
    EXPECT_EQ(s.link.ReceiveOnce(byte, 1, 1000), 3);
    EXPECT_EQ(byte[0], 'x');
    EXPECT_EQ(s.link.Undelivered(), "ab");
    EXPECT_EQ(s.link.Receive(byte, 3, 100), 3);
    // "ab" comes from the buffer and "q" from the socket. "yz" is missing because ReceiveOnce did
    // not keep the part that did not fit.
    EXPECT_EQ(QByteArray(byte, 3), "abq");
    EXPECT_EQ(s.link.ReceiveOnce(byte, 1, 100), 0);
}

TEST(BtMethodReceive, DeliveredBytesDoNotPileUp)
{
    std::deque<ScriptedSocket::Arrival> script;
    // Frames come 20 ms apart, well within the 2000 ms given to each read, so every read can be
    // complete.
    for (int i = 0; i < 5000; ++i)
        script.push_back({i * 20, sim::SimConverter::liveFrame(i)});
    ScriptedLink s(std::move(script));
    char frame[19];
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(s.link.Receive(frame, 19, 2000), 19);
        // Each frame is compared with its own number, so a byte lost or repeated while the buffer
        // is being tidied would show at once. ASSERT stops at the first mismatch, since all later
        // frames would be shifted too.
        ASSERT_EQ(QByteArray(frame, 19), sim::SimConverter::liveFrame(i));
    }
    EXPECT_LE(s.link.ReceiveBufferSize(), 1024 * 1024);
}

TEST(BtMethodSocket, WithoutASocketEveryByteOperationRaises)
{
    TTovixBroadcaster bus;
    TBTMethod link(&bus, std::make_unique<sim::SimBluetooth>());
    char byte = 0;
    // No socket was ever opened here. That is an error and not silence: the reads raise instead of
    // returning 0 after their time-out.
    EXPECT_THROW(link.Send("fius", 4), EBluetoothSocketException);
    EXPECT_THROW(link.Receive(&byte, 1, 10), EBluetoothSocketException);
    EXPECT_THROW(link.ReceiveOnce(&byte, 1, 10), EBluetoothSocketException);
}

TEST(BtMethodSocket, SendPutsExactlyTheBytesOnTheLink)
{
    sim::SimLink sim;
    sim.link.Send("fiusfiuv", 8);
    // Two commands passed in one Send go out as one write. The size is asserted first because the
    // next line indexes the list.
    ASSERT_EQ(sim.writes().size(), 1u);
    EXPECT_EQ(sim.writes()[0], "fiusfiuv");
}

TEST(BtMethodSocket, OpeningASocketClosesThePreviousOne)
{
    sim::SimLink sim;
    // This copy keeps the old socket object alive after the link has dropped it. It can therefore
    // still be called below, and the new socket cannot be given the same address.
    const auto first = sim.link.Socket();
    sim.connect();
    EXPECT_NE(sim.link.Socket(), first);
    EXPECT_THROW(first->SendData("fius"), EBluetoothSocketException);
    EXPECT_NO_THROW(sim.link.Send("fius", 4));
}

TEST(BtMethodSocket, ClosingTheSocketWakesAReaderWithTheSocketError)
{
    sim::SimLink sim;
    platform::SteadyClock steady;
    // Real time is needed here: on the virtual clock the 60 second wait would pass without
    // blocking, and there would be no waiting reader to wake.
    platform::ScopedClock realTime(steady);
    std::atomic<bool> raised{false};
    std::thread reader([&] {
        char byte;
        try {
            sim.link.Receive(&byte, 1, 60000);
        } catch (const EBluetoothSocketException&) {
            raised = true;
        }
    });
    // Gives the reader time to enter its receive before the socket is closed from this thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sim.link.CloseSocket();
    // The reader uses locals of this test by reference, so it must end before they do. If closing
    // did not wake it, the join would last the full 60 seconds and `raised` would stay false.
    reader.join();
    EXPECT_TRUE(raised);
}

TEST(BtMethodFields, StartingValues)
{
    // `false` leaves the link unconnected, so there is no socket and `Connected` is not set.
    sim::SimLink sim(false);
    EXPECT_TRUE(sim.link.AcceptedDeviceCodes.empty());
    EXPECT_EQ(sim.link.RememberedAddress(), "UNKNOWN_ADDRESS");
    EXPECT_EQ(sim.link.AttemptCount, 1u);
    EXPECT_EQ(sim.link.Broadcaster, &sim.bus);
    EXPECT_FALSE(sim.link.Connected);
    EXPECT_FALSE(sim.link.LiveStreamOn);
    EXPECT_FALSE(sim.link.RestartLiveAfterReconnect);
    EXPECT_EQ(sim.link.Socket(), nullptr);
    EXPECT_EQ(sim.link.PairedDevices, nullptr);
    EXPECT_TRUE(sim.link.BroadcastLog.isEmpty());
    EXPECT_TRUE(sim.bluetooth->Enabled());
    sim.link.AddAcceptedDeviceCode(4);
    sim.link.AddAcceptedDeviceCode(4);
    // Codes are appended as given; adding one twice keeps both.
    EXPECT_EQ(sim.link.AcceptedDeviceCodes, (std::vector<qint32>{4, 4}));
}

TEST(BtMethodFields, AnAdapterThatCannotBeSwitchedOnIsReportedAndTheLinkStillExists)
{
    // Installed before the link is built, because the constructor itself switches the adapter on
    // and shows the message. The error does not leave the constructor, so the object can still be
    // used.
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs scoped(dialogs);
    auto adapter = std::make_unique<sim::SimBluetooth>();
    adapter->enableError = QStringLiteral("Bluetooth is not available");
    TTovixBroadcaster bus;
    TBTMethod link(&bus, std::move(adapter));
    EXPECT_EQ(dialogs.messages(), QStringList{"Bluetooth is not available"});
    EXPECT_EQ(link.RefreshPairedDevices(), nullptr);
}

TEST(BtMethodFields, VersionReplyAndItsExpectedLength)
{
    sim::SimLink sim(false);
    // The variant is the first two bytes, low byte first: 01 02 gives 1 + 2 * 256 = 513. The third
    // byte plays no part.
    struct {
        std::array<quint8, 3> reply;
        qint32 variant;
    } const cases[] = {{{0x03, 0x00, 0x12}, 3}, {{0x04, 0x00, 0x12}, 4}, {{0x01, 0x02, 0x12}, 513}};
    for (const auto& c : cases) {
        std::copy(c.reply.begin(), c.reply.end(), sim.link.DeviceTest.VersionReply.begin());
        EXPECT_EQ(sim.link.DeviceVariant(), c.variant);
    }
    sim.link.DeviceTest.VersionReplyReceived = 2;
    EXPECT_EQ(sim.link.BytesRead(), 2);
    // 0 and 258 lie just outside what is accepted; 257, set below, is the largest length allowed.
    for (qint32 bad : {0, -1, 258})
        EXPECT_THROW(sim.link.DeviceTest.SetVersionReplyExpected(bad), platform::Exception) << bad;
    sim.link.DeviceTest.SetVersionReplyExpected(257);
    EXPECT_EQ(sim.link.DeviceTest.VersionReplyExpected, 257);
}

TEST(BtMethodAdapter, RefreshPairedDevices)
{
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs scoped(dialogs);
    sim::SimLink sim(false);
    const auto list = sim.link.RefreshPairedDevices();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(sim.link.PairedDevices, list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->at(0)->Address(), sim::SimLink::kAddress);

    // Three ways to get no list follow. A switched-off adapter and a missing list are silent, and
    // only an error raised by the adapter shows a message.
    sim.bluetooth->adapterOn = false;  // off: no list, no message, the old list stays
    EXPECT_EQ(sim.link.RefreshPairedDevices(), nullptr);
    sim.bluetooth->adapterOn = true;
    sim.bluetooth->giveNoList = true;
    EXPECT_EQ(sim.link.RefreshPairedDevices(), nullptr);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Reset so that the error set next is the only cause of the third failure.
    sim.bluetooth->giveNoList = false;
    sim.bluetooth->pairedDevicesError = QStringLiteral("D-Bus failure");
    EXPECT_EQ(sim.link.RefreshPairedDevices(), nullptr);
    EXPECT_EQ(dialogs.messages(), QStringList{"D-Bus failure"});
    // Checked after all three failures: a null result does not clear the stored list, so the two
    // can differ.
    EXPECT_EQ(sim.link.PairedDevices, list);
}

TEST(BtMethodLogSteps, BroadcastOnTheUiThreadFromAWorker)
{
    sim::SimLink sim(false);
    testsupport::BusRecorder recorder;
    sim.bus.Subscribe(&recorder);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The log text builds up from step to step. The first publishes "header", the second adds
        // the no-devices lines and broadcasts by itself, and the text added by hand goes out only
        // with PostConnectionLog.
        sim.link.LabelLog = QStringLiteral("header");
        sim.link.PublishAttemptLog();
        sim.link.AppendNoPairedDevicesLog();
        sim.link.BroadcastLog += QStringLiteral("\nmore");
        sim.link.PostConnectionLog();
        sim.link.PostBtConnected();
        done = true;
    });
    // Waits before joining, because a bare join would keep this thread from serving calls the
    // worker queues for it. EXPECT and not ASSERT: leaving the test with the thread unjoined would
    // terminate the program.
    EXPECT_TRUE(testsupport::waitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(recorder.ids, (std::vector<qint32>{MSG_CONNECTION_LOG, MSG_CONNECTION_LOG, MSG_CONNECTION_LOG, MSG_BT_CONNECTED}));
    const QString noDevices = QStringLiteral("header\nНе найдено спаренных блютуз устройств!\n Not found paired bluetooth devices!");
    // Three texts for four messages: MSG_BT_CONNECTED carries no log.
    EXPECT_EQ(recorder.Logs, (QStringList{"header", noDevices, noDevices + "\nmore"}));
}

}  // namespace
