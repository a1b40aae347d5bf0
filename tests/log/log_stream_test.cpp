#include "bus_recorder.h"
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "log/log_thread.h"
#include "log/tovix_log.h"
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
        return testsupport::waitUntil([&] { return recorder.linkLost == times && samples() == n; });
    }
    bool readerEnded() const { return log.Thread() && !log.Thread()->Running(); }
    std::vector<QByteArray> sent() const { return socket->sent(); }

    platform::VirtualClock clock;
    platform::ScopedClock scopedClock{clock};
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs scopedDialogs{dialogs};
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
    EXPECT_EQ(sent(), std::vector<QByteArray>{"fiusfiul"});
    EXPECT_FALSE(log.Stopped);
    EXPECT_TRUE(log.Logging);
    EXPECT_EQ(log.O2SensorType, 2);
    EXPECT_EQ(log.Thread()->O2SensorType(), 2);
    EXPECT_TRUE(log.LiveTimer()->isActive());

    // The first read's frame is dropped; the others land in the frame's order.
    ASSERT_TRUE(linkLostWith(1, 29 + TLogThread::kGapSamples));
    ASSERT_EQ(samples(), 29 + TLogThread::kGapSamples);
    EXPECT_TRUE(log.HasData);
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
    bt.RestartLiveAfterReconnect = false;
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
    stream += frames(1, 5);
    start();
    ASSERT_TRUE(linkLostWith(1, 6));
    EXPECT_EQ(samples(), 6);
    EXPECT_EQ(sampleAt(0), GapSample());
}

TEST_F(LogStream, NoAnswerStopsTheStreamWithoutABox)
{
    start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.logStop == 1; }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return readerEnded(); }));
    EXPECT_EQ(samples(), 0);
    EXPECT_FALSE(log.HasData);
    EXPECT_TRUE(log.Stopped);
    EXPECT_EQ(sent(), (std::vector<QByteArray>{"fiusfiul", "fius"}));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(recorder.linkLost, 0);
}

TEST_F(LogStream, LinkErrorsShowOneBoxAndStopTheStream)
{
    struct Case {
        const char* name;
        int framesBeforeError;  // -1: the first read fails
        bool stopWordFails;
    } cases[] = {
        {"mid-stream", 20, false},
        {"mid-stream, stop word cannot be sent", 20, true},
        {"on the first read", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.logStop = 0;
        dialogs.clear();
        socket->failReceive({});
        socket->failSend(false);
        // The link breaks once the converter has taken the start word.
        socket->onSend([&](const QByteArray& bytes) {
            if (bytes != "fiusfiul")
                return;
            if (c.framesBeforeError >= 0)
                socket->feed(frames(0, c.framesBeforeError + 1));
            socket->failReceive(QStringLiteral("Connection reset by peer"), c.framesBeforeError >= 0);
            socket->failSend(c.stopWordFails);
        });
        start();
        ASSERT_TRUE(testsupport::waitUntil([&] { return readerEnded(); }));
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Connection reset by peer")});
        EXPECT_EQ(recorder.logStop, 1);
        EXPECT_TRUE(log.Stopped);
        EXPECT_FALSE(log.Logging);
        EXPECT_EQ(samples(), std::max(c.framesBeforeError, 0));
        EXPECT_TRUE(rx.LinkFree);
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
    EXPECT_EQ(sampleAt(30)[logSlot(kLogO2Smoothed)], 30);  // mean of 11 .. 50 = 30.5
    EXPECT_EQ(sampleAt(85)[logSlot(kLogO2Smoothed)], 72);  // (66 + ... + 100) / 40
    EXPECT_EQ(sampleAt(86)[logSlot(kLogO2Smoothed)], 0);
}

TEST_F(LogStream, AFailedStartRollsBack)
{
    socket->failSend(true);
    EXPECT_THROW(start(), platform::EBluetoothSocketException);
    EXPECT_TRUE(log.Stopped);
    EXPECT_FALSE(log.Logging);
    EXPECT_EQ(log.Thread(), nullptr);
    EXPECT_FALSE(log.LiveTimer()->isActive());
}

TEST_F(LogStream, AStopWithoutALinkStillEndsLogging)
{
    stream = frames(0, 60);
    start();
    ASSERT_TRUE(linkLostWith(1, 65));
    socket->failSend(true);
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

TEST_F(LogStream, TheReaderWaitsForTheLinkToBeFree)
{
    stream = frames(0, 5);
    rx.LinkFree = false;  // a parameter read holds the link
    start();
    for (int i = 0; i < 20; ++i)
        platform::processEventsUntil([] { return false; }, 1);
    EXPECT_EQ(recorder.linkLost, 0);
    EXPECT_EQ(samples(), 0);
    rx.LinkFree = true;
    ASSERT_TRUE(linkLostWith(1, 10));
    EXPECT_EQ(samples(), 4 + 6);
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
            TTovixLog log(nullptr, &rx, &bus);
            TLogStartMessage m;
            bus.Broadcast(m);
            // The reader hands MSG_LINK_LOST to this thread, which does not run it before closing.
            while (socket->pendingBytes() > 0)
                std::this_thread::yield();
            if (shutDownFirst)
                platform::beginShutdown();
        }
        platform::resetShutdownForTests();
        EXPECT_EQ(recorder.linkLost, 0);
        EXPECT_TRUE(dialogs.messages().isEmpty());
    }
}
