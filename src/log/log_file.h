#pragma once
// The .log file: a 15-byte header, then one record per sample and nothing after them.
// Files of format 1 carry 15-byte records; older files (a marked header of another format,
// 24 bytes long, or no marker at all) carry 8-byte records, which are still read.
#include "log/log_record.h"

#include <QString>
#include <QtGlobal>
#include <functional>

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

// 15 bytes: the angle big-endian, log channels 7 and 13 as a magnitude byte and a sign byte
// (0x80 when negative), every other channel as its low byte.
inline void encodeRecord(const LogRecord& r, uchar* out)
{
    const auto signedPair = [](qint32 v, uchar* p) {
        p[0] = uchar(v < 0 ? -qint64(v) : v);
        p[1] = v < 0 ? 0x80 : 0;
    };
    for (int c = 0; c < 5; ++c)
        out[c] = uchar(r.Log[c]);
    out[5] = uchar(r.Angle >> 8);
    out[6] = uchar(r.Angle);
    out[7] = uchar(r.Log[6]);
    signedPair(r.Log[7], out + 8);
    out[10] = uchar(r.Log[8]);
    out[11] = uchar(r.Log[9]);
    out[12] = uchar(r.Log[12]);
    signedPair(r.Log[13], out + 13);
}

// Reads one record of `recordSize` bytes (15, or the older 8 whose later channels read as 0).
// Log channel 5 takes the angle as well.
inline void decodeRecord(const uchar* in, int recordSize, LogRecord& r)
{
    const auto signedPair = [](const uchar* p) { return p[1] ? -qint32(p[0]) : qint32(p[0]); };
    for (int c = 0; c < 5; ++c)
        r.Log[c] = in[c];
    r.Angle = (qint32(in[5]) << 8) | in[6];
    r.Log[5] = r.Angle;
    r.Log[6] = in[7];
    if (recordSize == kRecordSize) {
        r.Log[7] = signedPair(in + 8);
        r.Log[8] = in[10];
        r.Log[9] = in[11];
        r.Log[12] = in[12];
        r.Log[13] = signedPair(in + 13);
    } else {
        r.Log[7] = r.Log[8] = r.Log[9] = r.Log[12] = r.Log[13] = 0;
    }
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

}  // namespace logfile
