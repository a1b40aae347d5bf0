/*
 * Checks the checksum and the decoding of a single live frame held in memory, with no reader or
 * link. Most frames come from one helper that packs eight words and closes them with a valid
 * checksum, which the tests then damage or decode into a sample. The checksum is tied down by
 * fixed values, by comparison with a second implementation and by flipping single bits. Decoding
 * is checked slot by slot, so a swapped channel or a wrong sign shows.
 */
#include "link/protocol.h"
#include "log/live_frame.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <random>
#include <vector>

namespace {

// Words are stored low byte first in bytes 0 to 15, and bytes 16 and 17 stay 0. The checksum
// covers those two as well, so it has to be computed last, over 18 bytes.
std::vector<quint8> frameOfWords(const std::array<quint16, 8>& words)
{
    std::vector<quint8> f(kLiveFrameSize, 0);
    for (int w = 0; w < 8; ++w) {
        f[2 * w] = words[w] & 0xFF;
        f[2 * w + 1] = words[w] >> 8;
    }
    f[18] = LiveFrameCrc8(f.data(), 18);
    return f;
}

}  // namespace

TEST(LiveFrameCrc, CheckValues)
{
    const QByteArray digits("123456789");
    EXPECT_EQ(LiveFrameCrc8(reinterpret_cast<const quint8*>(digits.constData()), 9), 0xD9);
    const std::vector<quint8> zeros(18, 0x00), ones(18, 0xFF);
    // Zeros do not give 0, so a frame of nothing but zeros fails the check.
    EXPECT_EQ(LiveFrameCrc8(zeros.data(), 18), 0x56);
    EXPECT_EQ(LiveFrameCrc8(ones.data(), 18), 0xE4);
}

// protocol::crc8 is the bit-by-bit register form the converter documents.
TEST(LiveFrameCrc, EqualsTheShiftRegisterForm)
{
    std::mt19937 rng(7);
    // Length 0 is included: data() may then be null, and both forms must still agree without
    // reading a byte.
    for (int n : {0, 1, 9, 18, 19, 64}) {
        for (int round = 0; round < 50; ++round) {
            std::vector<quint8> bytes(n);
            for (auto& b : bytes)
                b = static_cast<quint8>(rng());
            SCOPED_TRACE(n);
            ASSERT_EQ(LiveFrameCrc8(bytes.data(), bytes.size()), protocol::crc8(bytes.data(), bytes.size()));
        }
    }
}

TEST(LiveFrameCrc, MatchesOnlyAnIntactFrame)
{
    std::vector<quint8> zeros(kLiveFrameSize, 0);
    zeros[18] = 0x56;
    EXPECT_TRUE(LiveFrameCrcMatches(zeros.data()));
    std::vector<quint8> ones(kLiveFrameSize, 0xFF);
    ones[18] = 0xE4;
    EXPECT_TRUE(LiveFrameCrcMatches(ones.data()));

    auto frame = frameOfWords({1, 2, 3, 4, 5, 6, 7, 8});
    // The intact frame has to pass first, or the rejections below would prove nothing.
    ASSERT_TRUE(LiveFrameCrcMatches(frame.data()));
    // All 19 * 8 = 152 single-bit changes are tried, including those in the checksum byte itself.
    for (int byte = 0; byte < kLiveFrameSize; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            auto bad = frame;
            bad[byte] ^= quint8(1u << bit);
            SCOPED_TRACE(byte * 8 + bit);
            EXPECT_FALSE(LiveFrameCrcMatches(bad.data()));
        }
    }
}

TEST(LiveFrameDecode, ChannelsInTheFramesOrder)
{
    const auto frame = frameOfWords({1, 2, 3, 4, 5, 6, 7, 8});
    const auto words = LiveFrameWords(frame.data());
    EXPECT_EQ(words, (std::array<quint16, 8>{1, 2, 3, 4, 5, 6, 7, 8}));

    const LogSample s = FrameSample(frame.data(), false);
    const std::array<qint32, 8> live{1, 2, 3, 5, 6, 4, 7, 8};
    for (int k = 0; k < kLiveChannelCount; ++k)
        EXPECT_EQ(s[liveSlot(k)], live[k]) << "live channel " << k;
    EXPECT_EQ(s[logSlot(0)], 1);  // byte 0
    // Log channel 6 (O2) is 0 as well: word 2 = 3, shifted right by two.
    for (int k = 1; k < kLogChannelCount; ++k)
        EXPECT_EQ(s[logSlot(k)], 0) << "log channel " << k;
}

TEST(LiveFrameDecode, WordsAreUnsignedLittleEndian)
{
    // The words at or above 0x8000 would turn negative if read as signed, and 0x12FE would become
    // 0xFE12 with its bytes swapped.
    const auto frame = frameOfWords({0x12FE, 0xFFFF, 0x03FF, 0x00FF, 0x0200, 0x0100, 0x8000, 0});
    const LogSample s = FrameSample(frame.data(), false);
    EXPECT_EQ(s[liveSlot(0)], 0x12FE);
    EXPECT_EQ(s[logSlot(0)], 0xFE);     // only the low byte of word 0
    EXPECT_EQ(s[liveSlot(1)], 65535);   // never negative
    EXPECT_EQ(s[logSlot(kLogO2)], 255); // 1023 >> 2
    EXPECT_EQ(s[liveSlot(3)], 0x0200);  // OUT1 = word 4
    EXPECT_EQ(s[liveSlot(4)], 0x0100);  // OUT2 = word 5
    EXPECT_EQ(s[liveSlot(5)], 0x00FF);  // AT = word 3
    EXPECT_EQ(s[liveSlot(6)], 0x8000);
}

TEST(LiveFrameDecode, MarkerAndGapSamples)
{
    const auto frame = frameOfWords({});
    EXPECT_EQ(FrameSample(frame.data(), false)[logSlot(kLogMarker)], 0);
    const qint32 marker = FrameSample(frame.data(), true)[logSlot(kLogMarker)];
    EXPECT_GT(marker, 0);
    EXPECT_LE(marker, 255);
    // A held marker must differ from the gap's value, or the two could not be told apart in the
    // log.
    EXPECT_NE(marker, kGapMarkerValue);

    const LogSample gap = GapSample();
    for (int s = 0; s < kSampleChannelCount; ++s)
        EXPECT_EQ(gap[s], s == logSlot(kLogMarker) ? 50 : 0) << "slot " << s;
}
