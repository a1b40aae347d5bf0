/*
 * Pins down the arithmetic behind the log charts without a chart or a recorded log: the sampling
 * step, time labels, tick spacing, drawn values, and how a tap becomes a time, a value and a
 * point. Samples lie 20 ms apart, so a key is the sample number times 20. plotLog feeds plotRange
 * and plotPoints a made-up log in which the expected values follow from the sample number. The
 * tests share no state, except that one changes TZ for the whole process and puts it back.
 */
#include "log/log_plot.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <cstdlib>
#include <ctime>

namespace {

TEST(LogPlotStep, SamplesDivFourHundredThirtyAtLeastOne)
{
    // The count is divided by 430 and rounded down, but the step is never below 1: 859 still gives
    // 1, 860 gives 2, and 4319980 / 430 = 10046.5 gives 10046. A negative count gives 1 too.
    const struct {
        qint64 samples;
        qint32 step;
    } cases[] = {{-20, 1}, {0, 1}, {429, 1}, {859, 1}, {860, 2}, {980, 2}, {43000, 100}, {4320000 - 20, 10046}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        EXPECT_EQ(logplot::timeStep(c.samples), c.step);
    }
}

TEST(LogPlotTime, LabelsAreHoursMinutesSecondsMillisecondsWithoutLeadingZeros)
{
    // Sample 4503051 lies at 90061020 ms, which is 25 h, 1 min, 1 s and 20 ms, so the hours run
    // past 24. A time below zero gets a single minus sign in front.
    const struct {
        qint64 sample;
        const char* label;
    } cases[] = {{0, "0:0:0:0"},          {1, "0:0:0:20"},         {97, "0:0:1:940"},
                 {978, "0:0:19:560"},     {3000, "0:1:0:0"},       {180000, "1:0:0:0"},
                 {4320000, "24:0:0:0"},   {4500000 + 3051, "25:1:1:20"}, {-50, "-0:0:1:0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        EXPECT_EQ(logplot::timeLabel(logplot::sampleTimeMs(c.sample)), QString::fromUtf8(c.label));
    }
}

TEST(LogPlotTime, LabelsAreTheSameInAnotherTimeZone)
{
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Asia/Kathmandu");  // +5:45, no whole-hour offset to hide behind
    // tzset makes the C library take up the new TZ, so the call is repeated once the old value is
    // back.
    tzset();
    const QString label = logplot::timeLabel(logplot::sampleTimeMs(180000 + 3000 + 50 + 1));
    const QString midnight = logplot::timeLabel(0);
    if (saved.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
    EXPECT_EQ(label, QStringLiteral("1:1:1:20"));
    EXPECT_EQ(midnight, QStringLiteral("0:0:0:0"));
}

TEST(LogPlotTime, TickStepIsWholeSecondsMinutesOrHours)
{
    // A fifth of the range is raised to a round step of at least one second: 19560 / 5 = 3912
    // becomes 5000, and 60000 / 5 = 12000 becomes 15000.
    const struct {
        double rangeMs;
        double stepMs;
    } cases[] = {{500, 1000}, {4000, 1000}, {19560, 5000}, {60000, 15000}, {600000, 120000}, {86400e3, 6 * 3600e3},
                 {10 * 86400e3, 2 * 86400e3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rangeMs);
        EXPECT_EQ(logplot::timeTickStepMs(c.rangeMs, 5), c.stepMs);
    }
}

TEST(LogPlotValues, RoundedAsTheyAreDrawn)
{
    EXPECT_EQ(logplot::enrichmentPercent(128), 0);
    EXPECT_EQ(logplot::enrichmentPercent(0), -100);
    EXPECT_EQ(logplot::enrichmentPercent(255), 99);
    EXPECT_EQ(logplot::o2Volts(128), 2.5);
    EXPECT_EQ(logplot::o2Volts(255), 4.98);
    EXPECT_EQ(logplot::converterDegrees(900), 90);
    EXPECT_EQ(logplot::converterDegrees(123), 12.3);
}

// A log whose sample m holds m in every channel, with a table that answers 1000 + index.
logplot::PlotPoints plotLog(qint64 samples, qint64 from, qint64 to, qint32 step)
{
    return logplot::plotPoints(
        logplot::plotRange(samples, from, to, step),
        [](qint64 m, LogRecord& r) {
            r.Log.fill(qint32(m));
            r.Angle = qint32(m);
        },
        [](qint32 index, qint32) { return 1000 + index; });
}

TEST(LogPlotPoints, WindowStepAndLastPoint)
{
    // With 20 samples left off, 879 leaves 859 and a step of 1, while 880 leaves 860 and a step of
    // 2. One more sample halves the points, yet both logs end at sample 858.
    const struct {
        qint64 samples;
        int points;
        const char* last;
    } cases[] = {{118, 98, "0:0:1:940"}, {1000, 490, "0:0:19:560"}, {879, 859, "0:0:17:160"}, {880, 430, "0:0:17:160"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        const qint64 window = c.samples - logplot::kTailSamples;
        const auto p = plotLog(c.samples, 0, window, logplot::timeStep(window));
        ASSERT_EQ(p.Keys.size(), c.points);
        EXPECT_EQ(p.Keys.front(), 0);
        EXPECT_EQ(logplot::timeLabel(p.Keys.back()), QString::fromUtf8(c.last));
        for (const auto& values : p.Values)
            EXPECT_EQ(values.size(), c.points);
    }
}

TEST(LogPlotPoints, MarginOfOneStepOnEachSideOfAWindow)
{
    const auto p = plotLog(1000, 100, 200, 4);
    ASSERT_FALSE(p.Keys.isEmpty());
    EXPECT_EQ(p.Keys.front(), logplot::sampleTimeMs(96));
    EXPECT_EQ(p.Keys.back(), logplot::sampleTimeMs(200));
    // The points are samples 96, 100, ... 200, and (200 - 96) / 4 + 1 = 27.
    EXPECT_EQ(p.Keys.size(), 27);
}

TEST(LogPlotPoints, EachSeriesReadsItsChannel)
{
    // Starting at 0 with step 1 makes the point index the sample number. For 130, Enrichment is 2
    // / 1.28 = 1.56, drawn as 2, O2 is 130 * 5 / 256 = 2.539, drawn as 2.54, and Tab is the
    // table's 1000 + 130.
    const auto p = plotLog(200, 0, 180, 1);
    const qint64 m = 130;
    const struct {
        logplot::PlotSeries series;
        double value;
    } cases[] = {
        {logplot::Converter, 13}, {logplot::Tps, 130},         {logplot::Tab, 1130},  {logplot::Marker, 130},
        {logplot::Enrichment, 2}, {logplot::Rpm, 130},         {logplot::O2, 2.54},   {logplot::Corr, 130},
        {logplot::Iat, 130},      {logplot::Ect, 130},         {logplot::O2Smoothed, 2.54}, {logplot::LogCorr, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.series);
        EXPECT_DOUBLE_EQ(p.Values[c.series][m], c.value);
    }
}

}  // namespace

namespace {

// Time 0..10000 ms over pixels 50..450; value 0..400 over rows 300 (bottom) .. 100 (top).
constexpr logplot::AxisSpan kTime{0, 10000, 50, 450};
// The low value goes with the larger row because rows count downwards. One column is 25 ms and one
// row is 2 in value, so pixel (51, 299) reads as 25 ms and 2.
constexpr logplot::AxisSpan kValue{0, 400, 300, 100};

TEST(LogPlotTap, PressInsideThePlotAreaGivesTimeAndWholeValue)
{
    const struct {
        qint32 x, y;
        bool inside;
        double time, value;
    } cases[] = {
        {50, 300, true, 0, 0},      {450, 100, true, 10000, 400}, {250, 200, true, 5000, 200},
        {51, 299, true, 25, 2},     {49, 200, false, 0, 0},      {451, 200, false, 0, 0},
        {250, 301, false, 0, 0},    {250, 99, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const auto p = logplot::tapPoint(c.x, c.y, kTime, kValue);
        ASSERT_EQ(p.has_value(), c.inside);
        if (p) {
            EXPECT_DOUBLE_EQ(p->TimeMs, c.time);
            EXPECT_EQ(p->Value, c.value);
        }
    }
}

TEST(LogPlotTap, ValuesRoundHalvesToEvenAndTimesBeforeTheStartReadAsZero)
{
    const logplot::AxisSpan value{0.5, 2.5, 300, 100};  // row 200 is 1.5, row 100 is 2.5
    EXPECT_EQ(logplot::tapPoint(100, 200, kTime, value)->Value, 2);
    EXPECT_EQ(logplot::tapPoint(100, 100, kTime, value)->Value, 2);
    // Pixel 60 is ten columns in, at -2000 + 10 * 25 = -1750 ms, so the time is raised to 0.
    const logplot::AxisSpan scrolled{-2000, 8000, 50, 450};
    EXPECT_EQ(logplot::tapPoint(60, 200, scrolled, kValue)->TimeMs, 0);
}

TEST(LogPlotTap, PickTakesTheNearerOfTwoPoints)
{
    const QVector<double> keys{0, 20, 40, 60};
    // A time halfway between two points goes to the later one, and a time outside the keys picks
    // nothing.
    const struct {
        double t;
        qsizetype picked;
    } cases[] = {{0, 0}, {9.9, 0}, {10, 1}, {20, 1}, {29, 1}, {30, 2}, {60, 3}, {-1, -1}, {61, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(logplot::pickPoint(keys, c.t), c.picked);
    }
    // With fewer than two points nothing is picked, even where the time matches the only key
    // exactly.
    EXPECT_EQ(logplot::pickPoint({}, 0), -1);
    EXPECT_EQ(logplot::pickPoint({5}, 5), -1);
}

}  // namespace
