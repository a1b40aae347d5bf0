#pragma once
// One sample of the channels that a .log file stores and the log charts draw.
#include <QtGlobal>
#include <array>

struct LogRecord {
    // Log channels 0..13 (10 and 11 are neither stored nor drawn; 5 is read back from Angle).
    std::array<qint32, 14> Log{};
    // Live channel 1: the throttle angle in tenths of a degree.
    qint32 Angle = 0;

    bool operator==(const LogRecord&) const = default;
};
