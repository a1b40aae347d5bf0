/*
 * Turns log samples into chart points and pixel positions back into log positions, keeping no
 * state between calls. plotRange gives a half-open range, which plotPoints walks, asking the
 * callbacks for each sample and its table value. Each pass appends one key and one value per
 * series, so an index that pickPoint finds in Keys fits every series.
 */
#include "log/log_plot.h"

#include "platform/number_format.h"

#include <cmath>

namespace logplot {

qint32 timeStep(qint64 samples)
{
    // Whole division: 859 samples still give 1 and 860 give 2. The floor of 1 keeps a walk by this
    // step moving.
    return qint32(std::max<qint64>(1, samples / kPointsPerStep));
}

QString timeLabel(double ms)
{
    const qint64 total = std::llround(ms);
    // The parts come from the magnitude, so -1500 ms reads "-0:0:1:500" with a single sign in
    // front.
    const qint64 t = total < 0 ? -total : total;
    return QStringLiteral("%1%2:%3:%4:%5")
        .arg(total < 0 ? QStringLiteral("-") : QString())
        .arg(t / 3600000)
        .arg(t / 60000 % 60)
        .arg(t / 1000 % 60)
        .arg(t % 1000);
}

double timeTickStepMs(double rangeMs, int ticks)
{
    static constexpr double kSteps[] = {
        1e3, 2e3, 5e3, 10e3, 15e3, 30e3,                       // seconds
        60e3, 120e3, 300e3, 600e3, 900e3, 1800e3,              // minutes
        3600e3, 7200e3, 3 * 3600e3, 6 * 3600e3, 12 * 3600e3,   // hours
        24 * 3600e3};
    const double wanted = rangeMs / std::max(ticks, 1);
    for (double s : kSteps)
        if (s >= wanted)
            return s;
    // Past a day the step is a whole number of days: a wanted 30 hours becomes 48.
    return std::ceil(wanted / kSteps[std::size(kSteps) - 1]) * kSteps[std::size(kSteps) - 1];
}

double converterDegrees(qint32 angle)
{
    return platform::roundTo(angle / 10.0, 1);
}

double enrichmentPercent(qint32 value)
{
    return platform::roundHalfEven((value - 128) / 1.28);
}

double o2Volts(qint32 value)
{
    return platform::roundTo(value * 5.0 / 256, 2);
}

PlotRange plotRange(qint64 samples, qint64 from, qint64 to, qint32 step)
{
    PlotRange r;
    r.Step = std::max(step, 1);
    r.First = std::max<qint64>(0, from - r.Step);
    // Last is exclusive and can fall below First in a short log; points() is then 0 and plotPoints
    // returns empty series.
    r.Last = std::min(to + r.Step, samples - kTailSamples);
    return r;
}

PlotPoints plotPoints(const PlotRange& range, const SampleReader& sample, const TableLookup& table)
{
    PlotPoints p;
    const qint64 n = range.points();
    p.Keys.reserve(n);
    for (auto& v : p.Values)
        v.reserve(n);
    LogRecord r;
    for (qint64 m = range.First; m < range.Last; m += range.Step) {
        sample(m, r);
        p.Keys.append(sampleTimeMs(m));
        // The order must be that of PlotSeries, since the position here is the index into Values.
        const double values[kPlotSeriesCount] = {
            converterDegrees(r.Angle), double(r.Log[4]), double(table(r.Log[3], r.Log[4])),
            double(r.Log[1]),          enrichmentPercent(r.Log[2]), double(r.Log[5]),
            o2Volts(r.Log[6]),         double(r.Log[7]),            double(r.Log[8]),
            double(r.Log[9]),          o2Volts(r.Log[12]),          double(r.Log[13]),
        };
        for (int s = 0; s < kPlotSeriesCount; ++s)
            p.Values[s].append(values[s]);
    }
    return p;
}

std::optional<TapPoint> tapPoint(qint32 pressX, qint32 pressY, const AxisSpan& time, const AxisSpan& value)
{
    // The value axis runs upward: its minimum is the lower (larger) pixel row.
    if (pressX > time.MaxPx || pressX < time.MinPx || pressY > value.MinPx || pressY < value.MaxPx)
        return std::nullopt;
    // A press exactly on an axis of no length passes the bounds test and would divide by zero
    // below.
    if (time.MaxPx == time.MinPx || value.MinPx == value.MaxPx)
        return std::nullopt;
    TapPoint p;
    p.TimeMs = time.Min + (pressX - time.MinPx) * (time.Max - time.Min) / (time.MaxPx - time.MinPx);
    p.TimeMs = std::max(p.TimeMs, 0.0);
    p.Value = platform::roundHalfEven(value.Min + (value.MinPx - pressY) * (value.Max - value.Min)
                                                      / (value.MinPx - value.MaxPx));
    return p;
}

qsizetype pickPoint(const QVector<double>& keys, double timeMs)
{
    // An empty or single-point series has no pair and gives -1. With keys 0 and 20, a time of 9
    // picks point 0 and 10 picks point 1.
    for (qsizetype i = 0; i + 1 < keys.size(); ++i) {
        const double middle = (keys[i] + keys[i + 1]) / 2;
        if (keys[i] <= timeMs && timeMs < middle)
            return i;
        if (middle <= timeMs && timeMs <= keys[i + 1])
            return i + 1;
    }
    return -1;
}

}  // namespace logplot
