#include "log/live_frame.h"

namespace {

using CrcTable = std::array<quint8, 256>;

constexpr CrcTable makeCrcTable()
{
    CrcTable table{};
    for (int i = 0; i < 256; ++i) {
        unsigned r = static_cast<unsigned>(i);
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80) ? ((r << 1) ^ 0x07) : (r << 1);
        table[i] = static_cast<quint8>(r);
    }
    return table;
}

// kCrc[k][x]: the CRC of x followed by k zero bytes. The CRC is linear, so eight bytes at a time
// are kCrc[7][crc ^ b0] ^ kCrc[6][b1] ^ ... ^ kCrc[0][b7], with an eighth of the dependent
// look-ups of one byte at a time.
constexpr int kSlice = 8;

constexpr std::array<CrcTable, kSlice> makeSlicedTables()
{
    std::array<CrcTable, kSlice> tables{};
    tables[0] = makeCrcTable();
    for (int k = 1; k < kSlice; ++k)
        for (int x = 0; x < 256; ++x)
            tables[k][x] = tables[0][tables[k - 1][x]];
    return tables;
}

constexpr std::array<CrcTable, kSlice> kCrc = makeSlicedTables();

// The preset 0xFF followed by the appended zero byte of the register form comes to this
// initial value of the table form.
constexpr quint8 kCrcInit = 0xF3;

inline quint8 crc8(const quint8* data, std::size_t count)
{
    quint8 crc = kCrcInit;
    std::size_t i = 0;
    for (; i + kSlice <= count; i += kSlice) {
        quint8 next = kCrc[kSlice - 1][crc ^ data[i]];
        for (int j = 1; j < kSlice; ++j)
            next ^= kCrc[kSlice - 1 - j][data[i + j]];
        crc = next;
    }
    for (; i < count; ++i)
        crc = kCrc[0][crc ^ data[i]];
    return crc;
}

}  // namespace

quint8 LiveFrameCrc8(const quint8* data, std::size_t count)
{
    return crc8(data, count);
}

bool LiveFrameCrcMatches(const quint8* frame)
{
    // With the length known here the loop unrolls completely.
    return crc8(frame, kLiveFrameSize - 1) == frame[kLiveFrameSize - 1];
}

std::array<quint16, 8> LiveFrameWords(const quint8* frame)
{
    std::array<quint16, 8> words{};
    for (int w = 0; w < 8; ++w)
        words[w] = FrameWord(frame, w);
    return words;
}

LogSample FrameSample(const quint8* frame, bool markerOn)
{
    LogSample sample{};
    for (int s = 0; s < kSampleChannelCount; ++s) {
        switch (kFrameSlots[s].field) {
        case FrameField::Word:
            sample[s] = FrameWord(frame, kFrameSlots[s].word);
            break;
        case FrameField::Byte0:
            sample[s] = frame[0];
            break;
        case FrameField::Marker:
            sample[s] = FrameMarker(markerOn);
            break;
        case FrameField::O2:
            sample[s] = FrameO2(frame);
            break;
        case FrameField::Zero:
            break;
        }
    }
    return sample;
}

LogSample GapSample()
{
    LogSample sample{};
    sample[logSlot(kLogMarker)] = kGapMarkerValue;
    return sample;
}
