#include "log/live_values.h"
#include "log/sample_channels.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

void fill(SampleChannel& c, const std::vector<qint32>& values)
{
    for (qint32 v : values)
        c.append(v);
}

}  // namespace

TEST(SampleChannel, AppendReadSetAcrossChunks)
{
    SampleChannel c;
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(c.last(), 0);
    const qsizetype n = 3 * SampleChannel::kChunkSize + 5;
    for (qsizetype i = 0; i < n; ++i)
        c.append(static_cast<qint32>(i * 7 - 1000));
    ASSERT_EQ(c.size(), n);
    for (qsizetype i : {qsizetype(0), SampleChannel::kChunkSize - 1, SampleChannel::kChunkSize, n - 1})
        EXPECT_EQ(c.at(i), i * 7 - 1000) << i;
    EXPECT_EQ(c.last(), (n - 1) * 7 - 1000);
    c.set(SampleChannel::kChunkSize, -5);
    EXPECT_EQ(c.at(SampleChannel::kChunkSize), -5);
    EXPECT_EQ(c.at(SampleChannel::kChunkSize + 1), (SampleChannel::kChunkSize + 1) * 7 - 1000);

    c.clear();
    EXPECT_EQ(c.size(), 0);
    EXPECT_EQ(c.memoryBytes(), 0);
    c.append(9);
    EXPECT_EQ(c.at(0), 9);
}

TEST(SampleChannel, MemoryStaysNearFourBytesASample)
{
    SampleChannel c;
    const qsizetype n = 40 * SampleChannel::kChunkSize + 1;
    for (qsizetype i = 0; i < n; ++i)
        c.append(1);
    // Payload plus one part-filled chunk and the chunk table.
    EXPECT_LE(c.memoryBytes(), 4 * n + 4 * SampleChannel::kChunkSize + 1024);
}

TEST(TLogChannels, AppendSampleFillsEveryChannelInSlotOrder)
{
    TLogChannels ch;
    LogSample s{};
    for (int i = 0; i < kSampleChannelCount; ++i)
        s[i] = 100 + i;
    ch.appendSample(s);
    ch.appendSample(GapSample());
    for (int k = 0; k < kLiveChannelCount; ++k) {
        ASSERT_EQ(ch.Live[k].size(), 2);
        EXPECT_EQ(ch.Live[k].at(0), 100 + k);
    }
    for (int k = 0; k < kLogChannelCount; ++k) {
        ASSERT_EQ(ch.Log[k].size(), 2);
        EXPECT_EQ(ch.Log[k].at(0), 108 + k);
        EXPECT_EQ(ch.Log[k].at(1), k == 1 ? 50 : 0);
    }
    ch.clear();
    for (int s2 = 0; s2 < kSampleChannelCount; ++s2)
        EXPECT_TRUE(ch.slot(s2).empty());
}

TEST(SmoothMovingMean40, WindowAndBounds)
{
    struct Case {
        const char* name;
        std::vector<qint32> o2;
        qsizetype start, end;
        std::vector<std::pair<qsizetype, qint32>> expected;  // index in the output -> value
        qsizetype untouchedFrom, untouchedTo;               // output indices that keep -1
    };
    std::vector<qint32> forty100(40, 100);
    std::vector<qint32> ramp79(40, 0);
    ramp79[39] = 79;
    std::vector<qint32> ramp;
    for (int i = 0; i < 100; ++i)
        ramp.push_back(i);
    const Case cases[] = {
        {"start below 20 changes nothing", ramp, 19, 100, {}, 0, 100},
        {"one window of 100", forty100, 20, 21, {{20, 100}}, 21, 40},
        {"79 div 40", ramp79, 20, 21, {{20, 1}}, 0, 20},
        // mean of i-20 .. i+19 of 0..99 is i - 0.5, truncated: i - 1
        {"ramp 30..79", ramp, 30, 80, {{30, 29}, {79, 78}}, 80, 100},
        {"end past the data is limited", ramp, 30, 100, {{80, 79}}, 81, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SampleChannel o2, out;
        fill(o2, c.o2);
        fill(out, std::vector<qint32>(c.o2.size(), -1));
        SmoothMovingMean40(o2, out, c.start, c.end);
        for (const auto& [i, v] : c.expected)
            EXPECT_EQ(out.at(i), v) << "index " << i;
        for (qsizetype i = c.untouchedFrom; i < c.untouchedTo; ++i)
            EXPECT_EQ(out.at(i), -1) << "index " << i;
    }
}

TEST(SmoothMovingMean40, EqualsTheDirectSumOverChunkBorders)
{
    SampleChannel o2, out;
    const qsizetype n = SampleChannel::kChunkSize + 300;
    for (qsizetype i = 0; i < n; ++i) {
        o2.append(static_cast<qint32>((i * 37) % 256));
        out.append(0);
    }
    SmoothMovingMean40(o2, out, 30, n - 20);
    for (qsizetype i = 30; i < n - 20; ++i) {
        qint64 sum = 0;
        for (qsizetype j = i - 20; j <= i + 19; ++j)
            sum += o2.at(j);
        ASSERT_EQ(out.at(i), sum / 40) << i;
    }
    EXPECT_EQ(out.at(29), 0);
    EXPECT_EQ(out.at(n - 20), 0);
}

TEST(LiveValues, NothingBeforeTheFirstSample)
{
    TLogChannels ch;
    TLiveDataMessage m;
    m.O2Bar = 77;
    EXPECT_FALSE(BuildLiveDataMessage(ch, m));
    EXPECT_EQ(m.O2Bar, 77);
}

TEST(LiveValues, NewestSampleOfEachChannel)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TLogChannels ch;
    quint8 frame[kLiveFrameSize] = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 0, 0, 0};
    LogSample first = FrameSample(frame, false);
    first[logSlot(kLogO2)] = 40;
    ch.appendSample(first);
    ch.appendSample(FrameSample(frame, false));

    TLiveDataMessage m;
    ASSERT_TRUE(BuildLiveDataMessage(ch, m));
    EXPECT_EQ(m.Msg, MSG_LIVE_DATA);
    EXPECT_EQ(m.LiveValues, (std::array<qint32, 8>{1, 2, 3, 5, 6, 4, 7, 8}));
    EXPECT_EQ(m.O2Raw, 0);
    EXPECT_EQ(m.O2Bar, 0);
    EXPECT_EQ(m.O2Colour, 0xFF0080FFu);
    EXPECT_EQ(m.O2Text, QStringLiteral("0V"));

    // After a lost link the newest sample is a gap sample.
    ch.appendSample(GapSample());
    ASSERT_TRUE(BuildLiveDataMessage(ch, m));
    EXPECT_EQ(m.LiveValues, (std::array<qint32, 8>{}));
    EXPECT_EQ(m.O2Raw, 0);
    QLocale::setDefault(QLocale::c());
}
