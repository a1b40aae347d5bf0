#include "log/live_frame.h"

#include <algorithm>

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

// kCrc[k][x]: the CRC of x followed by k zero bytes. The CRC is linear, so a block of n bytes
// is kCrc[n - 1][crc ^ b0] ^ kCrc[n - 2][b1] ^ ... ^ kCrc[0][b(n-1)]: one look-up per byte, none
// waiting for another. A block is a frame's checked bytes long, so a frame is one block.
constexpr int kBlock = kLiveFrameSize - 1;

constexpr std::array<CrcTable, kBlock> makeShiftedTables()
{
    std::array<CrcTable, kBlock> tables{};
    tables[0] = makeCrcTable();
    for (int k = 1; k < kBlock; ++k)
        for (int x = 0; x < 256; ++x)
            tables[k][x] = tables[0][tables[k - 1][x]];
    return tables;
}

constexpr std::array<CrcTable, kBlock> kCrc = makeShiftedTables();

// The preset 0xFF followed by the appended zero byte of the register form comes to this
// initial value of the table form.
constexpr quint8 kCrcInit = 0xF3;

// The CRC after `crc` takes the n bytes at `data`, 0 < n <= kBlock.
inline quint8 crcBlock(quint8 crc, const quint8* data, std::size_t n)
{
    quint8 next = kCrc[n - 1][crc ^ data[0]];
    for (std::size_t j = 1; j < n; ++j)
        next ^= kCrc[n - 1 - j][data[j]];
    return next;
}

}  // namespace

quint8 LiveFrameCrc8(const quint8* data, std::size_t count)
{
    quint8 crc = kCrcInit;
    for (std::size_t i = 0; i < count; i += kBlock)
        crc = crcBlock(crc, data + i, std::min<std::size_t>(kBlock, count - i));
    return crc;
}

bool LiveFrameCrcMatches(const quint8* frame)
{
    return LiveFrameCrcRun(frame, 1) == 1;
}

qsizetype LiveFrameCrcRun(const quint8* frames, qsizetype count)
{
    // The frames' look-ups are independent of each other, so the checks of consecutive frames
    // overlap.
    for (qsizetype n = 0; n < count; ++n, frames += kLiveFrameSize) {
        if (crcBlock(kCrcInit, frames, kBlock) != frames[kLiveFrameSize - 1])
            return n;
    }
    return count;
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
