#pragma once
// The arithmetic of the log charts: which samples become chart points, their times and
// values, and the texts of the time axis. Time runs in milliseconds from the log's start,
// one sample every 20 ms.
#include "log/log_record.h"

#include <QString>
#include <QVector>
#include <QtGlobal>
#include <array>
#include <functional>
#include <optional>

namespace logplot {

constexpr int kSampleMs = 20;
// Logs shorter than this are not drawn.
constexpr qint64 kMinPlotSamples = 118;
// The newest samples of a log are never drawn.
constexpr qint64 kTailSamples = 20;
// A window longer than this many points is thinned by SetTimeStep's rule.
constexpr qint32 kPointsPerStep = 430;

// Samples per chart point for a window of `samples`: samples div 430, at least 1.
qint32 timeStep(qint64 samples);

inline double sampleTimeMs(qint64 sample) { return double(sample) * kSampleMs; }

// "h:m:s:z" without leading zeros ("0:0:1:940", "25:0:0:0"); hours count on past a day.
// Pure arithmetic, so the text is the same in every time zone.
QString timeLabel(double ms);
// A tick step in milliseconds for a visible range: a whole number of seconds (at least one),
// minutes or hours that gives about `ticks` labels.
double timeTickStepMs(double rangeMs, int ticks);

// The drawn series in the order their points are added.
enum PlotSeries {
    Converter,   // throttle angle in degrees, 1 decimal
    Tps,         // log channel 4
    Tab,         // the table value at the index in log channel 3
    Marker,      // log channel 1
    Enrichment,  // (log channel 2 - 128) / 1.28, whole
    Rpm,         // log channel 5
    O2,          // log channel 6 in volts, 2 decimals
    Corr,        // log channel 7
    Iat,         // log channel 8
    Ect,         // log channel 9
    O2Smoothed,  // log channel 12 in volts, 2 decimals
    LogCorr,     // log channel 13
    kPlotSeriesCount
};

double converterDegrees(qint32 angle);
double enrichmentPercent(qint32 value);
double o2Volts(qint32 value);

// The samples m = First, First + Step, ... below Last.
struct PlotRange {
    qint64 First = 0;
    qint64 Last = 0;
    qint32 Step = 1;
    qint64 points() const { return Last > First ? (Last - First + Step - 1) / Step : 0; }
};
// The range drawn for the window from .. to of a log of `samples`: one step of margin on
// each side, clipped to the log without its last 20 samples.
PlotRange plotRange(qint64 samples, qint64 from, qint64 to, qint32 step);

struct PlotPoints {
    QVector<double> Keys;  // milliseconds
    std::array<QVector<double>, kPlotSeriesCount> Values;
};

using SampleReader = std::function<void(qint64 sample, LogRecord& out)>;
using TableLookup = std::function<qint32(qint32 index, qint32 second)>;

PlotPoints plotPoints(const PlotRange& range, const SampleReader& sample, const TableLookup& table);

// One axis as drawn: its visible range and the pixels of its two ends.
struct AxisSpan {
    double Min = 0;
    double Max = 0;
    double MinPx = 0;
    double MaxPx = 0;
};

// Where a press lies on the log chart: the time and the value (whole, halves to even) under
// it; nothing when it lies outside the plot area. A time before the start reads as 0.
struct TapPoint {
    double TimeMs = 0;
    double Value = 0;
};
std::optional<TapPoint> tapPoint(qint32 pressX, qint32 pressY, const AxisSpan& time, const AxisSpan& value);

// The point of a series (keys ascending) that a time picks: point i for X[i] <= t below the
// middle of X[i] and X[i+1], point i + 1 from that middle up to X[i+1]; -1 when no pair of
// points encloses t.
qsizetype pickPoint(const QVector<double>& keys, double timeMs);

}  // namespace logplot
