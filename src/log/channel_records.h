#pragma once
// Records to and from the log component's sample channels: the log channels a record carries
// (log 5, the RPM channel, is filled from the angle) and live channel 1. The caller holds the
// channel lock.
#include "log/log_file.h"
#include "log/log_record.h"
#include "log/sample_channels.h"

#include <algorithm>
#include <type_traits>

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

// Calls f with the kind as a compile-time constant, so a loop over one field's values carries
// no switch.
template <class F>
void withKind(logfile::FieldKind kind, F&& f)
{
    using K = logfile::FieldKind;
    switch (kind) {
    case K::Byte:
        return f(std::integral_constant<K, K::Byte>{});
    case K::Angle:
        return f(std::integral_constant<K, K::Angle>{});
    case K::Signed:
        return f(std::integral_constant<K, K::Signed>{});
    }
}

inline const SampleChannel& fieldChannel(const TLogChannels& ch, const logfile::RecordField& f)
{
    return f.Kind == logfile::FieldKind::Angle ? ch.Live[kAngleLiveChannel] : ch.Log[f.Channel];
}

// Encodes samples first .. first + count - 1 as 15-byte records at `out`, one channel at a time.
inline void writeRecords(const TLogChannels& ch, qint64 first, qint64 count, uchar* out)
{
    for (const logfile::RecordField& f : logfile::kFields) {
        const SampleChannel& from = fieldChannel(ch, f);
        withKind(f.Kind, [&](auto kind) {
            uchar* p = out;
            for (qint64 i = first; i < first + count; ++i, p += logfile::kRecordSize)
                logfile::writeField(from.at(i), p, f.Offset, kind);
        });
    }
}

// Appends `count` records of `recordSize` bytes, one channel at a time: a tight loop per
// channel instead of thirteen scattered appends per record.
inline void appendRecords(TLogChannels& ch, const uchar* in, qint64 count, int recordSize)
{
    const auto column = [&](SampleChannel& to, const logfile::RecordField& f) {
        if (recordSize != logfile::kRecordSize && !f.InOldRecords) {
            to.appendBlock(count, [](auto* out, qsizetype n) { std::fill_n(out, n, 0); });
            return;
        }
        withKind(f.Kind, [&](auto kind) {
            const uchar* p = in;
            to.appendBlock(count, [&](auto* out, qsizetype n) {
                for (qsizetype i = 0; i < n; ++i, p += recordSize)
                    out[i] = logfile::readField(p, f.Offset, kind);
            });
        });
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
