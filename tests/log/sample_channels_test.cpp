#include "log/live_values.h"
#include "log/sample_channels.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>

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

TEST(SampleChannel, AppendBlockFillsRunsInOrderAcrossChunks)
{
    constexpr qsizetype kChunk = SampleChannel::kChunkSize;
    // Appends `n` samples counting on from `next`, checking that every run is whole and in order.
    const auto appendCount = [](SampleChannel& c, qsizetype n, qint32& next) {
        qsizetype filled = 0;
        c.appendBlock(n, [&](auto* to, qsizetype count) {
            EXPECT_GT(count, 0);
            for (qsizetype i = 0; i < count; ++i)
                to[i] = next++;
            filled += count;
        });
        EXPECT_EQ(filled, n);
    };
    SampleChannel c;
    qint32 next = 0;
    appendCount(c, 0, next);
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(c.memoryBytes(), 0);

    c.append(next++);
    appendCount(c, kChunk - 2, next);                // ends one short of the chunk's end
    appendCount(c, 2 * kChunk + 3, next);            // crosses two chunk borders
    appendCount(c, 0, next);
    c.append(next++);
    ASSERT_EQ(c.size(), 3 * kChunk + 3);
    for (qsizetype i : {qsizetype(0), kChunk - 2, kChunk - 1, kChunk, 3 * kChunk - 1, 3 * kChunk + 2})
        EXPECT_EQ(c.at(i), i) << i;
    EXPECT_EQ(c.last(), 3 * kChunk + 2);

    // Reading back in runs from inside a chunk, across both borders, sees each sample once.
    for (const auto& [first, count] : {std::pair{kChunk - 3, 2 * kChunk + 4}, std::pair{qsizetype(5), qsizetype(0)},
                                       std::pair{3 * kChunk, qsizetype(3)}}) {
        qsizetype expected = first;
        c.forEachRun(first, count, [&](const auto* from, qsizetype n) {
            EXPECT_GT(n, 0);
            for (qsizetype i = 0; i < n; ++i)
                EXPECT_EQ(from[i], expected++);
        });
        EXPECT_EQ(expected, first + count);
    }
}

TEST(SampleChannel, ClearKeepsChunksForReuseUpToTheLimit)
{
    constexpr qsizetype kChunk = SampleChannel::kChunkSize;
    SampleChannel c;
    for (qsizetype i = 0; i < 3 * kChunk; ++i)
        c.append(1);
    const qsizetype held = c.memoryBytes();

    c.clear(2);
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(c.last(), 0);
    EXPECT_LT(c.memoryBytes(), held);
    const qsizetype kept = c.memoryBytes();
    EXPECT_GE(kept, 2 * kChunk * qsizetype(sizeof(qint32)));

    // The kept chunks take the new samples; none of the old values shows through.
    for (qsizetype i = 0; i < kChunk + 1; ++i)
        c.append(qint32(-i));
    EXPECT_EQ(c.memoryBytes(), kept);
    ASSERT_EQ(c.size(), kChunk + 1);
    for (qsizetype i : {qsizetype(0), kChunk - 1, kChunk})
        EXPECT_EQ(c.at(i), -i) << i;
    EXPECT_EQ(c.last(), -kChunk);
    // Past the kept chunks the channel grows again.
    while (c.size() < 2 * kChunk)
        c.append(0);
    c.append(7);
    EXPECT_GT(c.memoryBytes(), kept);
    EXPECT_EQ(c.at(2 * kChunk), 7);
    EXPECT_EQ(c.at(kChunk), -kChunk);

    TLogChannels ch;
    ch.Log[0].append(5);
    ch.clear();
    EXPECT_TRUE(ch.Log[0].empty());
    EXPECT_GT(ch.Log[0].memoryBytes(), 0);  // kept for the next log
    ch.Log[0].append(6);
    EXPECT_EQ(ch.Log[0].at(0), 6);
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

// A long channel (hundreds of chunks, most of them from 2 MiB slabs): its values across the
// chunks, widened and reused, and its memory, which counts a slab in full.
TEST(SampleChannel, ALongChannelKeepsItsValuesAndCountsItsMemory)
{
    constexpr qsizetype kChunk = SampleChannel::kChunkSize;
    constexpr qsizetype kSlab = qsizetype(2) << 20;
    const qsizetype n = 250 * kChunk + 3;  // within kKeptChunks
    const auto value = [](qsizetype i, qint32 offset) { return qint32((i * 7 + offset) & 0xFFFF); };
    const auto expectValues = [&](const SampleChannel& c, qint32 offset) {
        ASSERT_EQ(c.size(), n);
        for (qsizetype i = 0; i < n; i += kChunk / 2) {
            EXPECT_EQ(c.at(i), value(i, offset)) << i;
            EXPECT_EQ(c.at(std::min(n - 1, i + kChunk / 2 - 1)), value(std::min(n - 1, i + kChunk / 2 - 1), offset)) << i;
        }
    };
    const auto fill = [&](SampleChannel& c, qint32 offset) {
        for (qsizetype i = 0; i < n; ++i)
            c.append(value(i, offset));
    };

    SampleChannel c(SampleChannel::Element::U16);
    fill(c, 0);
    expectValues(c, 0);
    const qsizetype held = c.memoryBytes();
    EXPECT_GE(held, 2 * n);
    EXPECT_LE(held, 2 * n + kSlab + 2 * kChunk + 4096);  // at most a slab not yet filled

    // Emptied keeping every chunk, it refills without a chunk more (only its tables may grow).
    c.clear(SampleChannel::kKeptChunks);
    EXPECT_GE(c.memoryBytes(), 2 * n);
    fill(c, 1);
    expectValues(c, 1);
    EXPECT_LT(c.memoryBytes(), held + 2 * kChunk);

    // Emptied keeping fewer chunks than its slabs hold, it gives the slabs back.
    c.clear(100);
    EXPECT_LE(c.memoryBytes(), 100 * 2 * kChunk + 4096);
    fill(c, 2);
    expectValues(c, 2);

    // Widened, every value stays, and emptying frees all of it.
    c.append(70000);
    EXPECT_EQ(c.element(), SampleChannel::Element::I32);
    EXPECT_EQ(c.at(n), 70000);
    for (qsizetype i = 0; i < n; i += kChunk / 2)
        EXPECT_EQ(c.at(i), value(i, 2)) << i;
    EXPECT_GE(c.memoryBytes(), 4 * n);
    c.clear();
    EXPECT_LE(c.memoryBytes(), 4096);
}

TEST(SampleChannel, NarrowChannelsNeverCutAValue)
{
    using E = SampleChannel::Element;
    struct Case {
        E element;
        qint32 lowest, highest;  // what the element holds
    };
    for (const Case& c : {Case{E::U8, 0, 255}, Case{E::U16, 0, 65535}, Case{E::I16, -32768, 32767}}) {
        SCOPED_TRACE(int(c.element));
        SampleChannel ch(c.element);
        ch.append(c.lowest);
        ch.append(c.highest);
        EXPECT_EQ(ch.element(), c.element);
        EXPECT_EQ(ch.at(0), c.lowest);
        EXPECT_EQ(ch.at(1), c.highest);

        // A value past the element's range, appended or set, widens the channel; the samples
        // already stored keep their values, across chunks and through zero chunks.
        while (ch.size() < 2 * SampleChannel::kChunkSize + 3)
            ch.append(0);
        ch.append(c.highest + 1);
        EXPECT_EQ(ch.element(), E::I32);
        ch.set(SampleChannel::kChunkSize + 1, c.lowest - 1);
        EXPECT_EQ(ch.at(0), c.lowest);
        EXPECT_EQ(ch.at(1), c.highest);
        EXPECT_EQ(ch.at(SampleChannel::kChunkSize + 1), c.lowest - 1);
        EXPECT_EQ(ch.at(SampleChannel::kChunkSize), 0);
        EXPECT_EQ(ch.last(), c.highest + 1);

        // Emptied, it stores its own element again.
        ch.clear(SampleChannel::kKeptChunks);
        EXPECT_EQ(ch.element(), c.element);
        ch.append(c.highest);
        EXPECT_EQ(ch.at(0), c.highest);
    }

    // What each channel of a log receives fits it: 16-bit words, the angle, the O2 reading,
    // signed fields, bytes.
    TLogChannels ch;
    LogSample s{};
    for (int k = 0; k < kLiveChannelCount; ++k)
        s[liveSlot(k)] = 65535 - k;
    for (int k = 0; k < kLogChannelCount; ++k)
        s[logSlot(k)] = 255;
    s[logSlot(5)] = 65535;
    s[logSlot(kLogO2)] = s[logSlot(kLogO2Smoothed)] = 16383;
    s[logSlot(7)] = -255;
    s[logSlot(13)] = -255;
    ch.appendSample(s);
    for (int slot = 0; slot < kSampleChannelCount; ++slot) {
        EXPECT_EQ(ch.slot(slot).at(0), s[slot]) << "slot " << slot;
        EXPECT_NE(ch.slot(slot).element(), SampleChannel::Element::I32) << "slot " << slot;
    }
    EXPECT_LT(ch.memoryBytes(), kSampleChannelCount * SampleChannel::kChunkSize * 2 + 4096);
}

TEST(SampleChannel, ChunksOfZerosCostNothingUntilANonzeroValueArrives)
{
    constexpr qsizetype kChunk = SampleChannel::kChunkSize;
    SampleChannel c(SampleChannel::Element::U8);
    for (qsizetype i = 0; i < 10 * kChunk + 5; ++i)
        c.append(0);
    // Only the chunk being written holds memory.
    const qsizetype oneChunk = c.memoryBytes();
    EXPECT_LT(oneChunk, kChunk + 1024);
    for (qsizetype i : {qsizetype(0), kChunk, 10 * kChunk + 4})
        EXPECT_EQ(c.at(i), 0) << i;
    qsizetype seen = 0;
    c.forEachRun(3, 10 * kChunk, [&](const auto* from, qsizetype n) {
        seen += std::count(from, from + n, 0);
    });
    EXPECT_EQ(seen, 10 * kChunk);

    // Writing zeros into them changes nothing; a nonzero value gives its chunk memory, and the
    // rest of that chunk still reads 0.
    c.set(2 * kChunk + 7, 0);
    const std::vector<qint32> values{0, 9, 0};
    c.assign(4 * kChunk - 1, values.data(), qsizetype(values.size()));
    EXPECT_EQ(c.memoryBytes(), oneChunk + kChunk);  // the chunk holding the 9
    c.set(2 * kChunk + 7, 200);
    EXPECT_EQ(c.memoryBytes(), oneChunk + 2 * kChunk);
    EXPECT_EQ(c.at(2 * kChunk + 7), 200);
    EXPECT_EQ(c.at(4 * kChunk), 9);
    for (qsizetype i : {2 * kChunk, 3 * kChunk - 1, 4 * kChunk - 1, 4 * kChunk + 1, 5 * kChunk - 1})
        EXPECT_EQ(c.at(i), 0) << i;

    // A full chunk that took a nonzero value keeps it even when zeros follow.
    SampleChannel d(SampleChannel::Element::U8);
    d.append(1);
    for (qsizetype i = 1; i < 3 * kChunk; ++i)
        d.append(0);
    EXPECT_EQ(d.at(0), 1);
    EXPECT_EQ(d.memoryBytes() / kChunk, 2);  // the first chunk and the one being written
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
