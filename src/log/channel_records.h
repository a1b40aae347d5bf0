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

template <logfile::FieldKind Kind>
void appendColumn(SampleChannel& out, const uchar* in, qint64 count, int recordSize, int offset)
{
    for (qint64 i = 0; i < count; ++i, in += recordSize)
        out.append(logfile::readField(in, offset, Kind));
}

// Appends `count` records of `recordSize` bytes, one channel at a time: a tight loop per
// channel instead of thirteen scattered appends per record.
inline void appendRecords(TLogChannels& ch, const uchar* in, qint64 count, int recordSize)
{
    const auto column = [&](SampleChannel& out, const logfile::RecordField& f) {
        if (recordSize != logfile::kRecordSize && !f.InOldRecords) {
            for (qint64 i = 0; i < count; ++i)
                out.append(0);
            return;
        }
        switch (f.Kind) {
        case logfile::FieldKind::Byte:
            return appendColumn<logfile::FieldKind::Byte>(out, in, count, recordSize, f.Offset);
        case logfile::FieldKind::Angle:
            return appendColumn<logfile::FieldKind::Angle>(out, in, count, recordSize, f.Offset);
        case logfile::FieldKind::Signed:
            return appendColumn<logfile::FieldKind::Signed>(out, in, count, recordSize, f.Offset);
        }
    };
    for (const logfile::RecordField& f : logfile::kFields) {
        column(ch.Log[f.Channel], f);
        if (f.Kind == logfile::FieldKind::Angle)
            column(ch.Live[kAngleLiveChannel], f);
    }
}

// Samples that every channel of a record holds.
inline qsizetype count(const TLogChannels& ch)
{
    qsizetype n = ch.Live[kAngleLiveChannel].size();
    for (int c : kLogChannels)
        n = std::min(n, ch.Log[c].size());
    return n;
}

}  // namespace channelrecords
