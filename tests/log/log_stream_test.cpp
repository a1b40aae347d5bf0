/*
 * Runs the log's reader thread against a scripted socket and checks what it sends, stores and
 * broadcasts. A start broadcast makes the log send "fiusfiul", the socket answers with the
 * prepared stream, and the reader turns frames into samples. When the bytes run out it reports a
 * lost link and appends gap samples. Most counts are therefore checked after that loss, when the
 * number of samples has settled. The reader works on its own thread, so samples are read under the
 * channel lock and its progress is waited for.
 */
#include "bus_recorder.h"
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "log/widgets/log_thread.h"
#include "log/widgets/tovix_log.h"
#include "platform/dialogs.h"
#include "platform/ui_dispatch.h"
#include "live_frames.h"
#include "scripted_socket.h"
#include "sim/sim_bluetooth.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QTimer>

using namespace testsupport;

namespace {

// The log on a scripted converter: after "fiusfiul" the converter sends `stream`.
class LogStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        bt.OpenServiceSocket(nullptr, platform::kSerialPortServiceUuid, false);
        bt.Connected = true;
        bt.LiveStreamOn = true;
        rx.ConverterConnected = true;
        // The stream is looked up when the start word goes out, so a test may set it after set-up.
        // It is also queued after the purge, which would otherwise discard it.
        socket->onSend([this](const QByteArray& bytes) {
            if (bytes == "fiusfiul")
                socket->feed(stream);
        });
        log.SetupCharts(nullptr, nullptr, nullptr, nullptr);
    }

    void start()
    {
        TLogStartMessage m;
        m.O2SensorType = 2;
        bus.Broadcast(m);
    }
    void stop()
    {
        TBroadcastMessage m{MSG_LOG_STOP};
        bus.Broadcast(m);
    }
    qsizetype samples() const
    {
        std::lock_guard lock(log.Channels.Lock);
        return log.Channels.Log[0].size();
    }
    // Sample i of every channel, live 0..7 then log 0..13.
    LogSample sampleAt(qsizetype i) const
    {
        std::lock_guard lock(log.Channels.Lock);
        LogSample s{};
        for (int slot = 0; slot < kSampleChannelCount; ++slot)
            s[slot] = log.Channels.slot(slot).at(i);
        return s;
    }
    // The reader broadcasts MSG_LINK_LOST before it appends the gap samples.
    bool linkLostWith(int times, qsizetype n)
    {
        // times is the total since the recorder's counter was last 0, and n must match exactly, so
        // samples beyond it make the wait fail.
        return testsupport::waitUntil([&] { return recorder.linkLost == times && samples() == n; });
    }
    bool readerEnded() const { return log.Thread() && !log.Thread()->Running(); }
    std::vector<QByteArray> sent() const { return socket->sent(); }

    platform::VirtualClock clock;
    platform::ScopedClock scopedClock{clock};
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs scopedDialogs{dialogs};
    // Declared ahead of recorder, bt, rx and log, which are all given its address, so it is
    // destroyed after them.
    TTovixBroadcaster bus;
    BusRecorder recorder{bus};
    std::shared_ptr<ScriptedSocket> socket = std::make_shared<ScriptedSocket>();
    TBTMethod bt{&bus, std::make_unique<sim::SimBluetooth>(socket)};
    TRXTX rx{&bt, &bus};
    TTovixLog log{nullptr, &rx, &bus};
    QByteArray stream;
};

}  // namespace

TEST_F(LogStream, StartPurgesSendsTheStartWordAndRuns)
{
    socket->feed("stale bytes");
    stream = frames(0, 30);
    start();
    EXPECT_FALSE(log.Stopped);
    EXPECT_TRUE(log.Logging);
    EXPECT_EQ(log.O2SensorType, 2);
    EXPECT_EQ(log.Thread()->O2SensorType(), 2);
    EXPECT_TRUE(log.LiveTimer()->isActive());

    // The first read's frame is dropped; the others land in the frame's order.
    ASSERT_TRUE(linkLostWith(1, 29 + TLogThread::kGapSamples));
    ASSERT_EQ(samples(), 29 + TLogThread::kGapSamples);
    EXPECT_EQ(sent(), std::vector<QByteArray>{"fiusfiul"});
    EXPECT_TRUE(socket->pendingBytes() == 0);  // the stale bytes went with the purge
    EXPECT_TRUE(log.HasData);
    // Frame 0 was the dropped one, so sample i carries the number i + 1.
    for (qsizetype i = 0; i < 29; ++i) {
        const LogSample s = sampleAt(i);
        ASSERT_EQ(s[liveSlot(0)], i + 1);
        ASSERT_EQ(s[logSlot(0)], i + 1);
        ASSERT_EQ(s[logSlot(kLogO2)], i + 1);
    }

    stop();
    EXPECT_EQ(sent().back(), "fius");
    EXPECT_TRUE(log.Stopped);
    EXPECT_FALSE(log.Logging);
    EXPECT_FALSE(log.LiveTimer()->isActive());
    EXPECT_TRUE(testsupport::waitUntil([&] { return readerEnded(); }));
    EXPECT_EQ(recorder.logStop, 1);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(LogStream, ShortReadDeclaresTheLinkLostAndMarksTheGap)
{
    // Of the four whole frames the first is dropped and three become samples. The 12 bytes of the
    // fifth make the read come up short.
    stream = frames(0, 4) + frame(4).left(12);
    start();
    ASSERT_TRUE(linkLostWith(1, 3 + 6));
    EXPECT_FALSE(bt.Connected);
    EXPECT_TRUE(bt.RestartLiveAfterReconnect);
    ASSERT_EQ(samples(), 3 + 6);
    for (qsizetype i = 3; i < 9; ++i)
        EXPECT_EQ(sampleAt(i), GapSample()) << i;

    // No live values while the link is being re-established.
    log.OnTimer();
    EXPECT_EQ(recorder.liveData, 0);

    // The reconnection restarts the stream: the 12 bytes are read first, so the reader
    // realigns, then appends again and counts afresh.
    socket->feed(frame(4).mid(12) + frames(5, 30));
    // The reader resumes once this flag is cleared. The bytes are fed first, so that it finds them
    // as soon as it goes on.
    bt.RestartLiveAfterReconnect = false;
    // The 31 are frame 4, completed by its missing bytes, and the 30 new frames. No frame is
    // dropped after a reconnection.
    ASSERT_TRUE(linkLostWith(2, 9 + 31 + 6));
    EXPECT_EQ(samples(), 9 + 31 + 6);
    EXPECT_EQ(sampleAt(9)[liveSlot(0)], 4);
    EXPECT_EQ(recorder.logStop, 0);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(LogStream, TwoHundredBadFramesLoseTheLinkWithoutTestingTheNext)
{
    stream = frame(0);
    for (int i = 0; i < 200; ++i)
        stream += frame(i, true) + QByteArray(1, '\0');
    // These good frames would add samples if the reader went on past the two hundred bad ones. The
    // expected count has room for the six gap samples only.
    stream += frames(1, 5);
    start();
    ASSERT_TRUE(linkLostWith(1, 6));
    EXPECT_EQ(samples(), 6);
    EXPECT_EQ(sampleAt(0), GapSample());
}

TEST_F(LogStream, NoAnswerStopsTheStreamWithoutABox)
{
    start();
    // Silence before the first frame does not count as a lost link: the stop is broadcast without
    // the test asking for it, no gap samples are added and the reader ends.
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.logStop == 1; }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return readerEnded(); }));
    EXPECT_EQ(samples(), 0);
    EXPECT_FALSE(log.HasData);
    EXPECT_TRUE(log.Stopped);
    EXPECT_EQ(sent(), (std::vector<QByteArray>{"fiusfiul", "fius"}));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(recorder.linkLost, 0);
}

TEST_F(LogStream, AFailedSocketIsALostLinkLikeSilence)
{
    struct Case {
        const char* name;
        int framesBeforeError;  // -1: the first read fails
        QString receiveError;   // empty: the start word cannot be sent
    } cases[] = {
        {"reset mid-stream", 20, QStringLiteral("Connection reset by peer")},
        {"closed by the device mid-stream", 20, QStringLiteral("Connection closed by the device")},
        {"closed on the first read", -1, QStringLiteral("Connection closed by the device")},
        {"the start word cannot be sent", -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the counters, flags and socket failures have to be put
        // back before each.
        recorder.linkLost = recorder.logStop = 0;
        bt.Connected = true;
        bt.RestartLiveAfterReconnect = false;
        socket->failReceive({});
        socket->failSend(c.receiveError.isEmpty());
        socket->onSend([&](const QByteArray& bytes) {
            if (bytes != "fiusfiul")
                return;
            if (c.framesBeforeError >= 0)
                socket->feed(frames(0, c.framesBeforeError + 1));
            // The second argument is true only when frames were fed. The expected counts need
            // those frames to be read before the error takes effect.
            socket->failReceive(c.receiveError, c.framesBeforeError >= 0);
        });
        start();
        const qsizetype before = std::max(c.framesBeforeError, 0);
        ASSERT_TRUE(linkLostWith(1, before + TLogThread::kGapSamples));
        EXPECT_FALSE(bt.Connected);
        EXPECT_TRUE(bt.RestartLiveAfterReconnect);
        EXPECT_TRUE(bt.LiveStreamOn);
        EXPECT_EQ(sampleAt(before), GapSample());
        EXPECT_FALSE(rx.LinkFree());  // the stream keeps the link while it waits

        // The reconnection restarts the converter's stream: reading resumes.
        socket->failReceive({});
        socket->failSend(false);
        socket->feed(frames(100, 10));
        // Cleared last, because the reader may go on at once, and by then the errors must be gone
        // and the frames queued.
        bt.RestartLiveAfterReconnect = false;
        // With 20 samples before the error this is 20 + 6 + 10 + 6 = 42, and otherwise 22. All ten
        // new frames count.
        ASSERT_TRUE(linkLostWith(2, before + 6 + 10 + 6));
        EXPECT_EQ(sampleAt(before + 6)[liveSlot(0)], 100);
        EXPECT_EQ(recorder.logStop, 0);
        EXPECT_TRUE(dialogs.messages().isEmpty());

        // The reader has to end before the next case, so that the next start finds the link free.
        stop();
        ASSERT_TRUE(testsupport::waitUntil([&] { return readerEnded(); }));
        EXPECT_TRUE(rx.LinkFree());
    }
}

TEST_F(LogStream, StopAfterAHundredSamplesSmoothsTheO2Channel)
{
    stream = frames(0, 101);
    start();
    ASSERT_TRUE(linkLostWith(1, 106));
    stop();
    // n = 106 with the gap samples: indices 30 .. 85 are smoothed, the rest keep 0.
    // O2 sample i is i + 1 up to 99, then the gap samples' 0.
    EXPECT_EQ(log.PlotFrom, 0);
    EXPECT_EQ(log.PlotTo, 86);
    EXPECT_EQ(sampleAt(29)[logSlot(kLogO2Smoothed)], 0);
    // Sample i is the mean of samples i - 20 to i + 19 with the fraction cut off. For 85 these are
    // the 35 values 66 to 100 and five gap samples of 0, so 2905 / 40 = 72.6 becomes 72.
    EXPECT_EQ(sampleAt(30)[logSlot(kLogO2Smoothed)], 30);  // mean of 11 .. 50 = 30.5
    EXPECT_EQ(sampleAt(85)[logSlot(kLogO2Smoothed)], 72);  // (66 + ... + 100) / 40
    EXPECT_EQ(sampleAt(86)[logSlot(kLogO2Smoothed)], 0);
}

TEST_F(LogStream, AStopWithoutALinkStillEndsLogging)
{
    stream = frames(0, 60);
    start();
    ASSERT_TRUE(linkLostWith(1, 65));
    socket->failSend(true);
    // The failure to send the stop word reaches the caller through the broadcast, yet the log must
    // still finish its own part: the flags, the plot range and the smoothing.
    EXPECT_THROW(stop(), platform::EBluetoothSocketException);
    EXPECT_TRUE(log.Stopped);
    EXPECT_FALSE(log.Logging);
    EXPECT_EQ(log.PlotTo, 65 - 20);
    EXPECT_NE(sampleAt(30)[logSlot(kLogO2Smoothed)], 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return readerEnded(); }));
}

TEST_F(LogStream, ANewStartReplacesTheRunningReader)
{
    stream = frames(0, 11);
    start();
    ASSERT_TRUE(linkLostWith(1, 16));
    TLogThread* first = log.Thread();
    stream = frames(100, 6);
    start();
    // This is the second loss in total. Six frames give five samples and six gap samples, so the
    // 16 from the first run are gone.
    ASSERT_TRUE(linkLostWith(2, 11));
    EXPECT_NE(log.Thread(), first);
    ASSERT_EQ(samples(), 5 + 6);
    EXPECT_EQ(sampleAt(0)[liveSlot(0)], 101);
}

TEST_F(LogStream, LiveValuesFollowTheNewestSample)
{
    log.OnTimer();
    EXPECT_EQ(recorder.liveData, 0);  // nothing before the first good frame

    stream = frames(0, 3);
    start();
    ASSERT_TRUE(linkLostWith(1, 8));
    log.OnTimer();
    EXPECT_EQ(recorder.liveData, 0);  // nothing while the link is being re-established
    stop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return readerEnded(); }));
    // While this flag was set, OnTimer broadcast nothing although samples were there. Clearing it
    // lets the live values through, even after the stop.
    bt.RestartLiveAfterReconnect = false;
    log.OnTimer();
    ASSERT_EQ(recorder.liveData, 1);
    // The newest sample is the last gap sample.
    EXPECT_EQ(recorder.lastLive.LiveValues, (std::array<qint32, 8>{}));
    EXPECT_EQ(recorder.lastLive.O2Raw, 0);

    {
        std::lock_guard lock(log.Channels.Lock);
        LogSample s{};
        s[liveSlot(1)] = 900;
        s[logSlot(kLogO2)] = 40;
        log.Channels.appendSample(s);
    }
    log.OnTimer();
    ASSERT_EQ(recorder.liveData, 2);
    EXPECT_EQ(recorder.lastLive.LiveValues[1], 900);
    EXPECT_EQ(recorder.lastLive.O2Raw, 40);
    EXPECT_EQ(recorder.lastLive.O2Bar, 199);
    EXPECT_EQ(recorder.lastLive.O2Colour, 0xFF00DD00u);
}

TEST_F(LogStream, TheStreamTakesTheLinkWhenItIsFreeAndHoldsItToTheEnd)
{
    stream = frames(0, 5);
    TLinkLease held = rx.TryAcquire(QStringLiteral("a parameter read"));
    start();
    // The predicate never holds, so each call runs to its limit and the reader gets twenty chances
    // to touch the socket too early.
    for (int i = 0; i < 20; ++i)
        platform::processEventsUntil([] { return false; }, 1);
    EXPECT_TRUE(sent().empty());  // not even the purge's reads: the holder's reply stays its own
    EXPECT_EQ(samples(), 0);
    held.Release();
    ASSERT_TRUE(linkLostWith(1, 4 + 6));
    EXPECT_EQ(sent(), std::vector<QByteArray>{"fiusfiul"});
    // Between the frame reads nobody else gets the link.
    EXPECT_FALSE(rx.TryAcquire(QStringLiteral("a parameter read")));
    EXPECT_EQ(rx.BusyText(), TLogThread::LinkBusyText());
    stop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return readerEnded(); }));
    EXPECT_TRUE(rx.LinkFree());
}

TEST_F(LogStream, AStopWhileWaitingForTheLinkSendsNoStartWord)
{
    stream = frames(0, 5);
    TLinkLease held = rx.TryAcquire(QStringLiteral("a parameter write"));
    start();
    stop();
    // Released only after the stop, so the reader must notice that it was stopped before it sends
    // the start word. The one "fius" comes from the stop itself.
    held.Release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return readerEnded(); }));
    EXPECT_EQ(sent(), std::vector<QByteArray>{"fius"});
    EXPECT_TRUE(rx.LinkFree());
}

TEST(LogClosing, DestroyingTheLogStopsAndJoinsAReaderThatWaitsForTheUiThread)
{
    for (bool shutDownFirst : {false, true}) {
        SCOPED_TRACE(shutDownFirst ? "after the shut-down began" : "while the program runs");
        platform::VirtualClock clock;
        platform::ScopedClock scopedClock(clock);
        platform::ScriptedDialogs dialogs;
        platform::ScopedDialogs scopedDialogs(dialogs);
        TTovixBroadcaster bus;
        BusRecorder recorder(bus);
        auto socket = std::make_shared<ScriptedSocket>();
        TBTMethod bt(&bus, std::make_unique<sim::SimBluetooth>(socket));
        bt.OpenServiceSocket(nullptr, platform::kSerialPortServiceUuid, false);
        bt.LiveStreamOn = true;
        TRXTX rx(&bt, &bus);
        socket->onSend([&](const QByteArray& b) {
            if (b == "fiusfiul")
                socket->feed(frames(0, 5));
        });
        {
            // The log dies at the end of this block while the socket, rx and bus still exist. A
            // destructor that merely joined the reader would hang, because the reader is waiting
            // for this very thread.
            TTovixLog log(nullptr, &rx, &bus);
            TLogStartMessage m;
            bus.Broadcast(m);
            // The reader hands MSG_LINK_LOST to this thread, which does not run it before closing.
            while (socket->pendingBytes() > 0)
                std::this_thread::yield();
            if (shutDownFirst)
                platform::beginShutdown();
        }
        // The shut-down state is not tied to the block, so left set it would carry over into the
        // next round and later tests.
        platform::resetShutdownForTests();
        // A message still waiting when the log was destroyed must be dropped, not delivered late.
        EXPECT_EQ(recorder.linkLost, 0);
        EXPECT_TRUE(dialogs.messages().isEmpty());
    }
}
