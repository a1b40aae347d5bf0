#pragma once
// The .log file: a 15-byte header, then one record per sample and nothing after them.
// Files of format 1 carry 15-byte records; older files (a marked header of another format,
// 24 bytes long, or no marker at all) carry 8-byte records, which are still read.
#include "log/log_record.h"

#include <QString>
#include <QtGlobal>
#include <functional>

class QIODevice;

namespace logfile {

constexpr int kHeaderSize = 15;
constexpr int kOldHeaderSize = 24;
constexpr int kRecordSize = 15;
constexpr int kOldRecordSize = 8;
constexpr quint8 kFormat = 1;
// A week of samples at 50 a second: far beyond a real recording, and its channels still fit
// in the memory of an ordinary machine.
constexpr qint64 kMaxSamples = qint64(50) * 3600 * 24 * 7;

struct LogFileHeader {
    qint32 TpsClosedCount = 0;
    qint32 TpsOpenCount = 0;
    int HeaderSize = kHeaderSize;   // where the records start
    int RecordSize = kOldRecordSize;
};

// The name a log is saved under: ".log" appended unless the name ends in exactly ".log".
QString completedName(const QString& name);

// 15 bytes: the two counts' low bytes, "ToViX", 0, reserved zeros, format 1, reserved zeros.
void encodeHeader(qint32 tpsClosedCount, qint32 tpsOpenCount, uchar* out);
// Reads the 15 bytes at `in`: the counts, and where and how large the records are.
LogFileHeader decodeHeader(const uchar* in);

// Where a record keeps each channel. Byte fields hold the low 8 bits; the angle (live channel 1,
// read back into log channel 5 as well) is 16 bits big-endian; signed fields are a magnitude
// byte and a sign byte (0x80 when negative; any other byte than 0 reads as negative).
enum class FieldKind { Byte, Angle, Signed };
struct RecordField {
    int Channel;  // log channel
    int Offset;
    FieldKind Kind;
    bool InOldRecords;  // within the 8 bytes of the older records; else read as 0 from them
};
inline constexpr RecordField kFields[] = {
    {0, 0, FieldKind::Byte, true},     {1, 1, FieldKind::Byte, true},    {2, 2, FieldKind::Byte, true},
    {3, 3, FieldKind::Byte, true},     {4, 4, FieldKind::Byte, true},    {5, 5, FieldKind::Angle, true},
    {6, 7, FieldKind::Byte, true},     {7, 8, FieldKind::Signed, false}, {8, 10, FieldKind::Byte, false},
    {9, 11, FieldKind::Byte, false},   {12, 12, FieldKind::Byte, false}, {13, 13, FieldKind::Signed, false},
};

// A field's value from its first byte `a` and, for the angle and signed fields, its second `b`.
constexpr qint32 fieldValue(FieldKind kind, uchar a, uchar b)
{
    switch (kind) {
    case FieldKind::Byte:
        return a;
    case FieldKind::Angle:
        return (qint32(a) << 8) | b;
    case FieldKind::Signed:
        return b ? -qint32(a) : qint32(a);
    }
    return 0;
}

// The first byte of a field holding `v`, and the second of the angle and signed fields.
constexpr uchar fieldFirstByte(FieldKind kind, qint32 v)
{
    switch (kind) {
    case FieldKind::Byte:
        break;
    case FieldKind::Angle:
        return uchar(v >> 8);
    case FieldKind::Signed:
        return uchar(v < 0 ? -qint64(v) : v);
    }
    return uchar(v);
}
constexpr uchar fieldSecondByte(FieldKind kind, qint32 v)
{
    return kind == FieldKind::Angle ? uchar(v) : v < 0 ? 0x80 : 0;
}

inline qint32 readField(const uchar* record, int offset, FieldKind kind)
{
    return fieldValue(kind, record[offset], kind == FieldKind::Byte ? 0 : record[offset + 1]);
}

inline void writeField(qint32 v, uchar* record, int offset, FieldKind kind)
{
    record[offset] = fieldFirstByte(kind, v);
    if (kind != FieldKind::Byte)
        record[offset + 1] = fieldSecondByte(kind, v);
}

// One 15-byte record; the angle field takes LogRecord::Angle.
inline void encodeRecord(const LogRecord& r, uchar* out)
{
    for (const RecordField& f : kFields)
        writeField(f.Kind == FieldKind::Angle ? r.Angle : r.Log[f.Channel], out, f.Offset, f.Kind);
}

// One record of `recordSize` bytes (15, or the older 8).
inline void decodeRecord(const uchar* in, int recordSize, LogRecord& r)
{
    for (const RecordField& f : kFields)
        r.Log[f.Channel] = recordSize == kRecordSize || f.InOldRecords ? readField(in, f.Offset, f.Kind) : 0;
    r.Angle = r.Log[5];
}

// Fills `count` records of 15 bytes at `out` with samples first .. first + count - 1.
using RecordEncoder = std::function<void(qint64 first, qint64 count, uchar* out)>;

// Writes a whole log through a save file, so a failure leaves an existing file as it was.
// Returns the text to show, empty on success.
QString writeLogFile(const QString& path, qint32 tpsClosedCount, qint32 tpsOpenCount, qint64 count,
                     const RecordEncoder& encode);

struct LogFileReader {
    // The file is open, its size acceptable: the caller empties its log now.
    std::function<void()> Opened;
    // The header is read; `records` whole records follow (a trailing part record is dropped).
    std::function<void(const LogFileHeader& header, qint64 records)> Header;
    // `count` records of header.RecordSize bytes each, in file order.
    std::function<void(const uchar* records, qint64 count)> Records;
};

// Reads a log file through the reader's callbacks, records in blocks. Returns the text to show,
// empty on success. A file that cannot be opened, or holds more than `maxSamples` records,
// changes nothing (Opened is not called); a file shorter than a header is reported after Opened.
QString readLogFile(const QString& path, const LogFileReader& reader, qint64 maxSamples = kMaxSamples);
// The same from a device open for reading; `path` names it in the messages.
QString readLogFile(QIODevice& file, const QString& path, const LogFileReader& reader,
                    qint64 maxSamples = kMaxSamples);

}  // namespace logfile
