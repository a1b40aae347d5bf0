#pragma once
// Records to and from the log component's sample channels: the log channels a record carries
// (log 5, the RPM channel, is filled from the angle) and live channel 1. The caller holds the
// channel lock.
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

// Appends to the record's channels only: the other live channels and log channels 10 and 11
// stay as they are (empty after a load).
inline void append(TLogChannels& ch, const LogRecord& r)
{
    for (int c : kLogChannels)
        ch.Log[c].append(r.Log[c]);
    ch.Live[kAngleLiveChannel].append(r.Angle);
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
