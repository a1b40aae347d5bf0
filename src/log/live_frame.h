#pragma once
// The live frame the converter streams after "fiusfiul": 19 bytes, eight little-endian words,
// two spare bytes and a CRC-8, back to back with no start marker.
#include "link/protocol.h"

#include <QtEndian>
#include <QtGlobal>
#include <array>
#include <cstddef>

constexpr int kLiveFrameSize = protocol::kLiveFrameSize;
constexpr int kLiveChannelCount = 8;
constexpr int kLogChannelCount = 14;
constexpr int kSampleChannelCount = kLiveChannelCount + kLogChannelCount;

// Log channels with a fixed role.
constexpr int kLogFrameByte0 = 0;
constexpr int kLogMarker = 1;
constexpr int kLogO2 = 6;
constexpr int kLogO2Smoothed = 12;

// The marker channel's value in a gap sample (a lost link) and in a frame taken while the
// marker key is held.
constexpr qint32 kGapMarkerValue = 50;
constexpr qint32 kMarkerValue = 100;

// CRC-8 of the converter: a shift register preset to 0xFF takes the bytes and then one zero
// byte, most significant bit first, with the polynomial 0x107. The same as CRC-8/0x07 with the
// initial value 0xF3, which is how it is computed here (a table, one step per byte).
quint8 LiveFrameCrc8(const quint8* data, std::size_t count);

// True when byte 18 holds the CRC-8 of bytes 0-17.
bool LiveFrameCrcMatches(const quint8* frame);
// How many of the `count` frames back to back at `frames` match their CRC before the first
// that does not (count when they all do).
qsizetype LiveFrameCrcRun(const quint8* frames, qsizetype count);

// The eight words of a frame in frame order.
std::array<quint16, 8> LiveFrameWords(const quint8* frame);

// One sample of all 22 channels: live channels 0..7 at [0..7], log channels 0..13 at [8..21].
using LogSample = std::array<qint32, kSampleChannelCount>;
constexpr int liveSlot(int channel) { return channel; }
constexpr int logSlot(int channel) { return kLiveChannelCount + channel; }

// Where each channel of a good frame's sample takes its value: live channels words 0, 1, 2, 4,
// 5, 3, 6, 7; log channel 0 byte 0; log channel 1 the marker; log channel 6 the O2 reading
// (sensor type 0); the rest 0.
enum class FrameField : quint8 { Word, Byte0, Marker, O2, Zero };
struct FrameSlot {
    FrameField field = FrameField::Zero;
    int word = 0;  // for FrameField::Word
};
constexpr std::array<FrameSlot, kSampleChannelCount> kFrameSlots = [] {
    std::array<FrameSlot, kSampleChannelCount> table{};
    constexpr std::array<int, kLiveChannelCount> kWordOfLiveChannel{0, 1, 2, 4, 5, 3, 6, 7};
    for (int k = 0; k < kLiveChannelCount; ++k)
        table[liveSlot(k)] = {FrameField::Word, kWordOfLiveChannel[k]};
    table[logSlot(kLogFrameByte0)].field = FrameField::Byte0;
    table[logSlot(kLogMarker)].field = FrameField::Marker;
    table[logSlot(kLogO2)].field = FrameField::O2;
    return table;
}();

// Word `word` (0..7) of a frame.
inline quint16 FrameWord(const quint8* frame, int word)
{
    return qFromLittleEndian<quint16>(frame + 2 * word);
}
// The O2 channel's value of a frame whose word 2 is `word2`: the reading in it, in the units of
// sensor type 0, which are the reading's own (O2RawToSensorUnits(reading, 0) == reading).
constexpr qint32 FrameO2OfWord(quint16 word2)
{
    return word2 >> 2;
}
// The O2 channel's value of a frame.
inline qint32 FrameO2(const quint8* frame)
{
    return FrameO2OfWord(FrameWord(frame, 2));
}
// The marker channel's value of a frame.
constexpr qint32 FrameMarker(bool markerOn) { return markerOn ? kMarkerValue : 0; }

// The sample a good frame adds (kFrameSlots).
LogSample FrameSample(const quint8* frame, bool markerOn);

// The sample that marks a lost link: 0 everywhere but the marker channel.
LogSample GapSample();
