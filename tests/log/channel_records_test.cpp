#include "log/channel_records.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<uchar> randomBytes(qsizetype n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<uchar> bytes(static_cast<std::size_t>(n));
    for (uchar& b : bytes)
        b = uchar(gen());
    return bytes;
}

// Counts around the 16-record groups of the transposition.
const qsizetype kCounts[] = {0, 1, 15, 16, 17, 31, 32, 33, 1023, 1024, 1025, 1041};

TEST(RecordColumns, EachColumnHoldsOneByteOfEveryRecordAndTransposesBackExactly)
{
    for (int recordSize : {logfile::kRecordSize, logfile::kOldRecordSize}) {
        for (qsizetype count : kCounts) {
            SCOPED_TRACE(testing::Message() << recordSize << "-byte records: " << count);
            const std::vector<uchar> records = randomBytes(count * recordSize, unsigned(count));
            const qsizetype stride = count + 3;
            std::vector<uchar> columns(static_cast<std::size_t>(stride * recordSize), 0xA5);
            channelrecords::toColumns(records.data(), count, recordSize, columns.data(), stride);
            for (qsizetype i = 0; i < count; ++i)
                for (int k = 0; k < recordSize; ++k)
                    ASSERT_EQ(columns[k * stride + i], records[i * recordSize + k]) << "record " << i << " byte " << k;
            for (int k = 0; k < recordSize; ++k)
                for (qsizetype i = count; i < stride; ++i)
                    ASSERT_EQ(columns[k * stride + i], 0xA5) << "written past column " << k;

            if (recordSize != logfile::kRecordSize)
                continue;
            // Back to records, with guard bytes after the last one.
            std::vector<uchar> back(records.size() + 16, 0x5A);
            channelrecords::fromColumns(columns.data(), stride, count, back.data());
            EXPECT_TRUE(std::equal(records.begin(), records.end(), back.begin()));
            EXPECT_TRUE(std::all_of(back.end() - 16, back.end(), [](uchar b) { return b == 0x5A; }));
        }
    }
}

// Every record decoded into the channels reads back as decodeRecord reads it, and encoding the
// channels again gives what encodeRecord makes of those values.
TEST(ChannelRecords, BlocksDecodeAndEncodeAsSingleRecordsDo)
{
    // Across two chunks of the channels, with a tile and a group left part full.
    const qsizetype count = SampleChannel::kChunkSize + 1024 + 37;
    for (int recordSize : {logfile::kRecordSize, logfile::kOldRecordSize}) {
        SCOPED_TRACE(recordSize);
        const std::vector<uchar> records = randomBytes(count * recordSize, unsigned(recordSize));
        TLogChannels channels;
        // In two calls, the second starting within a chunk.
        channelrecords::appendRecords(channels, records.data(), 1000, recordSize);
        channelrecords::appendRecords(channels, records.data() + 1000 * recordSize, count - 1000, recordSize);
        ASSERT_EQ(channelrecords::count(channels), count);

        std::vector<LogRecord> expected(static_cast<std::size_t>(count));
        for (qsizetype i = 0; i < count; ++i) {
            logfile::decodeRecord(records.data() + i * recordSize, recordSize, expected[i]);
            LogRecord got;
            channelrecords::read(channels, i, got);
            got.Log[10] = got.Log[11] = 0;  // not carried
            ASSERT_EQ(got, expected[i]) << "record " << i;
        }

        for (qsizetype first : {qsizetype(0), qsizetype(5), SampleChannel::kChunkSize - 3}) {
            const qsizetype n = count - first;
            std::vector<uchar> encoded(static_cast<std::size_t>(n * logfile::kRecordSize + 16), 0x5A);
            channelrecords::writeRecords(channels, first, n, encoded.data());
            for (qsizetype i = 0; i < n; ++i) {
                uchar one[logfile::kRecordSize];
                logfile::encodeRecord(expected[first + i], one);
                ASSERT_TRUE(std::equal(one, one + logfile::kRecordSize, encoded.data() + i * logfile::kRecordSize))
                    << "record " << first + i;
            }
            EXPECT_TRUE(std::all_of(encoded.end() - 16, encoded.end(), [](uchar b) { return b == 0x5A; }));
        }
    }
}

// Channels holding any value their element type allows (a recording writes more than a loaded
// log), or widened by a value past it, encode as encodeRecord encodes what they read back.
TEST(ChannelRecords, AnyStoredValueEncodesAsASingleRecordDoes)
{
    using E = SampleChannel::Element;
    const auto range = [](E e) -> std::pair<qint32, qint32> {
        switch (e) {
        case E::U8:
            return {0, 255};
        case E::U16:
            return {0, 65535};
        case E::I16:
            return {-32768, 32767};
        case E::I32:
            break;
        }
        return {-100000, 100000};
    };
    // none widened; a signed channel, the angle's and a 16-bit byte channel widened
    for (int widened : {-1, logSlot(7), 1, logSlot(6)}) {
        SCOPED_TRACE(widened);
        TLogChannels channels;
        std::mt19937 gen(unsigned(widened + 2));
        const qsizetype count = SampleChannel::kChunkSize + 100;
        for (qsizetype i = 0; i < count; ++i) {
            LogSample s{};
            for (int slot = 0; slot < kSampleChannelCount; ++slot) {
                const auto [lo, hi] = range(channels.slot(slot).element());
                // the extremes first, then anything between
                s[slot] = i == 0 ? lo : i == 1 ? hi : std::uniform_int_distribution<qint32>(lo, hi)(gen);
            }
            if (i == 2 && widened >= 0)
                s[widened] = range(channels.slot(widened).element()).second + 1;
            channels.appendSample(s);
        }
        ASSERT_EQ(widened >= 0, widened >= 0 && channels.slot(widened).element() == E::I32);

        for (qsizetype first : {qsizetype(0), qsizetype(3)}) {
            const qsizetype n = count - first;
            std::vector<uchar> encoded(static_cast<std::size_t>(n * logfile::kRecordSize));
            channelrecords::writeRecords(channels, first, n, encoded.data());
            for (qsizetype i = 0; i < n; ++i) {
                LogRecord r;
                channelrecords::read(channels, first + i, r);
                uchar one[logfile::kRecordSize];
                logfile::encodeRecord(r, one);
                ASSERT_TRUE(std::equal(one, one + logfile::kRecordSize, encoded.data() + i * logfile::kRecordSize))
                    << "record " << first + i;
            }
        }
    }
}

}  // namespace
