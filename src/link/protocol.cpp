/*
 * Turns command arguments into payload bytes, turns parameter bytes back into values, and checks
 * live frames. The functions are stateless, and the two parameter conversions must keep the same
 * byte order to stay inverse.
 */
#include "link/protocol.h"

namespace protocol {

QByteArray encodeParameters(const Parameters& values)
{
    QByteArray bytes;
    bytes.reserve(kParameterBytes);
    for (qint16 v : values) {
        // Unsigned first, so the sign travels as plain bits: -2 becomes 0xFFFE and goes out as FF
        // FE.
        const auto u = static_cast<quint16>(v);
        bytes.append(static_cast<char>(u >> 8));
        bytes.append(static_cast<char>(u & 0xFF));
    }
    return bytes;
}

QByteArray encodeCorrection(qint32 correction)
{
    // In 64 bits: the magnitude of the lowest 32-bit value does not fit in 32.
    const qint64 magnitude = correction < 0 ? -static_cast<qint64>(correction) : correction;
    QByteArray bytes;
    // -300 has magnitude 0x12C and gives 2C 01, the same bytes as -44.
    bytes.append(static_cast<char>(magnitude & 0xFF));
    bytes.append(static_cast<char>(correction < 0 ? 1 : 0));
    return bytes;
}

QByteArray encodeCorrectionMode2()
{
    // The explicit length is needed: the first byte is zero and would otherwise end the string,
    // leaving an empty payload.
    return QByteArray("\x00\xFF", 2);
}

QByteArray encodeLiveTable(const Parameters& values)
{
    QByteArray bytes;
    bytes.reserve(kParameterCount);
    for (qint16 v : values)
        bytes.append(static_cast<char>(v & 0xFF));
    return bytes;
}

QByteArray encodeByteCommand(qint32 byte)
{
    return QByteArray(1, static_cast<char>(byte & 0xFF));
}

Parameters decodeParameters(const QByteArray& bytes)
{
    Parameters values{};
    // Short input leaves the remaining values zero, and an odd last byte is ignored.
    for (int i = 0; i < kParameterCount && 2 * i + 1 < bytes.size(); ++i) {
        const auto hi = static_cast<quint8>(bytes[2 * i]);
        const auto lo = static_cast<quint8>(bytes[2 * i + 1]);
        values[i] = static_cast<qint16>(static_cast<quint16>(hi << 8 | lo));
    }
    return values;
}

quint8 crc8(const quint8* data, std::size_t count)
{
    unsigned r = 0xFF;
    auto take = [&r](quint8 byte) {
        for (int bit = 7; bit >= 0; --bit) {
            r = (r << 1) | ((byte >> bit) & 1u);
            if (r & 0x100)
                r ^= 0x107;
        }
    };
    for (std::size_t i = 0; i < count; ++i)
        take(data[i]);
    // The zero byte pushes the last data bits through the reduction; with a count of 0 the result
    // is 0xF3.
    take(0);
    return static_cast<quint8>(r);
}

// The caller must supply all 19 bytes, as no length is checked here.
bool liveFrameValid(const quint8* frame)
{
    return crc8(frame, kLiveFrameSize - 1) == frame[kLiveFrameSize - 1];
}

}  // namespace protocol
