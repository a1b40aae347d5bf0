#pragma once
// The live frame the converter streams after "fiusfiul": 19 bytes, eight little-endian words,
// two spare bytes and a CRC-8, back to back with no start marker.
#include "link/protocol.h"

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

// The eight words of a frame in frame order.
std::array<quint16, 8> LiveFrameWords(const quint8* frame);

// One sample of all 22 channels: live channels 0..7 at [0..7], log channels 0..13 at [8..21].
using LogSample = std::array<qint32, kSampleChannelCount>;
constexpr int liveSlot(int channel) { return channel; }
constexpr int logSlot(int channel) { return kLiveChannelCount + channel; }

// The sample a good frame adds: live channels take words 0, 1, 2, 4, 5, 3, 6, 7; log channel 0
// byte 0; log channel 1 the marker; log channel 6 the O2 reading (sensor type 0); the rest 0.
LogSample FrameSample(const quint8* frame, bool markerOn);

// The sample that marks a lost link: 0 everywhere but the marker channel.
LogSample GapSample();
