#pragma once
// Records to and from the log component's sample channels: the log channels a record carries
// (log 5, the RPM channel, is filled from the angle) and live channel 1. The caller holds the
// channel lock.
#include "log/log_file.h"
#include "log/log_record.h"
#include "log/sample_channels.h"

#include <algorithm>

namespace channelrecords {

// The log channels of a record; 10 and 11 are neither stored nor drawn.
inline constexpr int kLogChannels[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13};
inline constexpr int kAngleLiveChannel = 1;

inline void read(const TLogChannels& ch, qsizetype i, LogRecord& r)
{
    for (int c : kLogChannels)
        r.Log[c] = ch.Log[c].at(i);
    r.Angle = ch.Live[kAngleLiveChannel].at(i);
}

// Encodes samples first .. first + count - 1 as 15-byte records at `out`.
void writeRecords(const TLogChannels& ch, qint64 first, qint64 count, uchar* out);

// Appends `count` records of `recordSize` bytes (15, or the older 8).
void appendRecords(TLogChannels& ch, const uchar* in, qint64 count, int recordSize);

// The byte columns of records: column k of `columns` (each `stride` bytes apart) gets byte k of
// each of `count` records of `recordSize` bytes, k < recordSize. toColumns and fromColumns are the
// two directions of one transposition, done 16 records at a time where the processor allows.
void toColumns(const uchar* records, qsizetype count, int recordSize, uchar* columns, qsizetype stride);
// Writes `count` 15-byte records from columns 0..14, and nothing past their end.
void fromColumns(const uchar* columns, qsizetype stride, qsizetype count, uchar* records);

// Samples that every channel of a record holds.
inline qsizetype count(const TLogChannels& ch)
{
    qsizetype n = ch.Live[kAngleLiveChannel].size();
    for (int c : kLogChannels)
        n = std::min(n, ch.Log[c].size());
    return n;
}

}  // namespace channelrecords
