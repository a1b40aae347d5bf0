#pragma once
// The converter's command protocol: command words, the parameter encoding and the live frame.
#include <QByteArray>
#include <QtGlobal>
#include <array>
#include <cstddef>

namespace protocol {

// Four-letter words; "fius" also stops whatever the converter is sending.
inline constexpr char kStop[] = "fius";
inline constexpr char kVersion[] = "fiusfiuv";
inline constexpr char kLiveStart[] = "fiusfiul";
inline constexpr char kReadParameters[] = "fiusfiur";
inline constexpr char kWriteParameters[] = "fiusfiuw";
inline constexpr char kCalibrateClosed[] = "fiusfiug";
inline constexpr char kCalibrateOpen[] = "fiusfiuz";
inline constexpr char kReferenceSwitch[] = "fiusfiuk";
inline constexpr char kUpdate[] = "fiub";
inline constexpr char kLiveTable[] = "fiut";
inline constexpr char kCorrection[] = "fiuc";
inline constexpr char kCorrectionMode2[] = "fiug";
inline constexpr char kReset[] = "fiuk";
inline constexpr char kFirmware[] = "fiud";

inline constexpr int kParameterCount = 17;
inline constexpr int kParameterBytes = 2 * kParameterCount;
inline constexpr int kLiveFrameSize = 19;
inline constexpr quint8 kFirmwareBlockAccepted = 0x11;

using Parameters = std::array<qint16, kParameterCount>;

// Signed 16-bit values, high byte first.
QByteArray encodeParameters(const Parameters& values);
Parameters decodeParameters(const QByteArray& bytes);  // needs kParameterBytes bytes

// The payloads of the live table commands.
// "fiuc": the low byte of the correction's magnitude, then 1 when it is negative, else 0.
QByteArray encodeCorrection(qint32 correction);
// "fiug": always 00 FF.
QByteArray encodeCorrectionMode2();
// "fiut": the low byte of each parameter, in index order.
QByteArray encodeLiveTable(const Parameters& values);
// "fiub" with one byte: the argument's low byte.
QByteArray encodeByteCommand(qint32 byte);

// The live frame's check: a register preset to 0xFF takes the bytes and one zero byte, most
// significant bit first, reducing by 0x107 (CRC-8, polynomial 0x07, initial value 0xF3).
quint8 crc8(const quint8* data, std::size_t count);
// True when byte 18 of the 19-byte frame is the check of bytes 0-17.
bool liveFrameValid(const quint8* frame);

}  // namespace protocol
