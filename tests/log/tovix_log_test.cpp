/*
 * Checks the log component without charts or a window: its state after construction, its reaction
 * to bus messages, and two calculations. The fixture gives the component a bus of its own, and the
 * tests set public fields or append samples before calling the method under test.
 */
#include "log/widgets/tovix_log.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace {

class LogFields : public ::testing::Test {
protected:
    // Declared before the log, which subscribes to it on construction, so the bus outlives its
    // subscriber.
    TTovixBroadcaster bus;
    TTovixLog log{nullptr, nullptr, &bus};
};

}  // namespace

TEST_F(LogFields, Construction)
{
    ASSERT_EQ(bus.subscribers().size(), 1u);
    EXPECT_EQ(bus.subscribers()[0], &log);
    EXPECT_TRUE(log.Stopped);
    EXPECT_FALSE(log.Logging);
    EXPECT_FALSE(log.HasData);
    EXPECT_TRUE(log.AngleView);
    EXPECT_EQ(log.ForcedIdleRpm, 1200);
    EXPECT_EQ(log.ForcedIdleTps, 2);
    EXPECT_EQ(log.Fast, 2);
    EXPECT_EQ(log.Fine, 4);
    EXPECT_EQ(log.MafPulsations, 10);
    EXPECT_EQ(log.Thread(), nullptr);
    EXPECT_EQ(log.LiveTimer(), nullptr);
}

TEST_F(LogFields, SetupChartsCreatesTheStoppedLiveTimer)
{
    // The timer is created even when all four charts are null, and it must not run before logging
    // starts.
    log.SetupCharts(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(log.LiveTimer(), nullptr);
    EXPECT_EQ(log.LiveTimer()->interval(), 100);
    EXPECT_FALSE(log.LiveTimer()->isActive());
}

TEST_F(LogFields, OtherMessagesChangeNothing)
{
    log.ClearChannels();
    // Includes ids close to real traffic and two arbitrary ones, 0 and 99; none may start or stop
    // logging.
    for (qint32 id : {MSG_LIVE_DATA, MSG_BT_CONNECTED, MSG_LINK_LOST, MSG_FILE_CHOSEN, 0, 99}) {
        TBroadcastMessage m{id};
        SCOPED_TRACE(id);
        bus.Broadcast(m);
        EXPECT_TRUE(log.Stopped);
        EXPECT_FALSE(log.Logging);
        EXPECT_EQ(log.Thread(), nullptr);
    }
}

TEST_F(LogFields, TpsPercent)
{
    struct Case {
        qint32 closed, open, count, expected;
    } cases[] = {
        {0, 0, 137, 137}, {0, 0, -5, -5},
        {20, 220, 10, 0}, {20, 220, 120, 50}, {20, 220, 250, 100}, {20, 220, 21, 0},
        {220, 20, 100, 0}, {220, 20, 240, -10}, {220, 20, 20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.closed << ".." << c.open << " count " << c.count);
        log.TpsClosedCount = c.closed;
        log.TpsOpenCount = c.open;
        EXPECT_EQ(log.TpsPercent(c.count), c.expected);
    }
}

TEST_F(LogFields, SmoothO2WritesOnlyTheSmoothedChannel)
{
    // 100 samples: O2 = i, everything else 0.
    for (int i = 0; i < 100; ++i) {
        LogSample s{};
        s[logSlot(kLogO2)] = i;
        log.Channels.appendSample(s);
    }
    // The range includes 30 and excludes 80. On this ramp the smoothed value lags by one, so
    // sample 50 becomes 49, while samples 29 and 80 stay 0.
    log.SmoothO2(30, 80);
    const SampleChannel& out = log.Channels.Log[kLogO2Smoothed];
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(out.at(i), (i >= 30 && i < 80) ? i - 1 : 0) << i;
    EXPECT_EQ(log.Channels.Log[kLogO2].at(99), 99);
}
