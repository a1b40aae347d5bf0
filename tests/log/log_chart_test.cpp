// The log charts: set-up, legend, plotting and the double-tap pick.
#include "log_chart_fixture.h"

#include "log/log_plot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

namespace {

class LogCharts : public testing::Test, protected LogWithCharts {
protected:
    // n samples in which sample m holds m % 256 in every channel.
    void record(int n)
    {
        std::lock_guard lock(log.Channels.Lock);
        for (int i = 0; i < n; ++i) {
            LogSample s;
            s.fill(i % 256);
            log.Channels.appendSample(s);
        }
    }

    // Captions are matched exactly and the first match wins. An unknown caption gives null, so a
    // caller that dereferences the result has to check it first.
    QAbstractButton* button(const QString& caption)
    {
        for (QAbstractButton* b : log.LegendButtons)
            if (b->text() == caption)
                return b;
        return nullptr;
    }
};

TEST_F(LogCharts, SetUpGivesFifteenSeriesInTheirChartsAndOrder)
{
    const char* logTitles[] = {"MAF", "TPS", "Converter", "Tab",  "Marker", "Enrichment", "RPM/100",
                               "O2",  "Corr", "IAT",      "ECT",  "O2SM",   "LogCorr"};
    const bool logShown[] = {true, false, false, false, false, false, false, true, false, false, false, true, true};
    // Asserted rather than expected, because graph(i) gives null past the last graph and the loop
    // dereferences it.
    ASSERT_EQ(chartLog.graphCount(), 13);
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chartLog.graph(i)->name(), QString::fromLatin1(logTitles[i]));
        EXPECT_EQ(chartLog.graph(i)->visible(), logShown[i]);
        EXPECT_EQ(chartLog.graph(i)->pen().width(), 2);
        EXPECT_EQ(chartLog.graph(i)->dataCount(), 0);
    }
    ASSERT_EQ(chartO2.graphCount(), 2);
    EXPECT_EQ(chartO2.graph(0)->name(), QStringLiteral("O2"));
    EXPECT_EQ(chartO2.graph(1)->name(), QStringLiteral("O2SM"));
    EXPECT_EQ(chartLog.graph(0)->pen().color().rgba(), 0xFF4466A3u);
    EXPECT_EQ(chartO2.graph(1)->pen().color().rgba(), 0xFF86E89Cu);
    // Series runs over both charts, so its index is not a graph index: 13 graphs in one chart and
    // 2 in the other make 15 series, and entry 14 is graph 12 of chartLog.
    EXPECT_EQ(log.Series[8], chartO2.graph(0));
    EXPECT_EQ(log.Series[14], chartLog.graph(12));
    EXPECT_EQ(chartO2.yAxis->label(), QStringLiteral("O2"));
    EXPECT_FALSE(chartLog.legend->visible());
    ASSERT_NE(log.LiveTimer(), nullptr);
    EXPECT_FALSE(log.LiveTimer()->isActive());
    EXPECT_EQ(log.LiveTimer()->interval(), 100);
}

TEST_F(LogCharts, LegendShowsFiveButtonsInTheirSlots)
{
    ASSERT_EQ(log.LegendButtons.size(), 14);
    // The slots are 33 pixels apart from y = 8, and hidden buttons keep theirs: O2 is in slot 7, 8
    // + 7 * 33 = 239, and "*****" in slot 13, 8 + 13 * 33 = 437.
    const struct {
        const char* caption;
        int y;
        bool pressed;
    } visible[] = {{"MAF", 8, true}, {"O2", 239, true}, {"O2SM", 371, true}, {"LogCorr", 404, true},
                   {"*****", 437, false}};
    int shown = 0;
    // isVisibleTo asks whether the button would show if the legend did, so the count holds even
    // with no window on screen.
    for (QAbstractButton* b : log.LegendButtons)
        shown += b->isVisibleTo(&legend);
    EXPECT_EQ(shown, 5);
    for (const auto& v : visible) {
        SCOPED_TRACE(v.caption);
        QAbstractButton* b = button(QString::fromLatin1(v.caption));
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisibleTo(&legend));
        EXPECT_EQ(b->geometry(), QRect(legend.x() + 5, v.y, 70, 25));
        EXPECT_EQ(b->isChecked(), v.pressed);
    }
}

TEST_F(LogCharts, LegendButtonsToggleTheirSeriesAndTheMarks)
{
    QTest::mouseClick(button(QStringLiteral("MAF")), Qt::LeftButton);
    EXPECT_FALSE(chartLog.graph(0)->visible());
    QTest::mouseClick(button(QStringLiteral("MAF")), Qt::LeftButton);
    EXPECT_TRUE(chartLog.graph(0)->visible());

    // Both charts have a series named O2. This button hides the one in chartLog and leaves its
    // namesake in chartO2 alone.
    QTest::mouseClick(button(QStringLiteral("O2")), Qt::LeftButton);
    EXPECT_FALSE(chartLog.graph(7)->visible());
    EXPECT_TRUE(chartO2.graph(0)->visible());

    QTest::mouseClick(button(QStringLiteral("*****")), Qt::LeftButton);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(chartLog.graph(i)->scatterStyle().shape(), QCPScatterStyle::ssCircle) << i;
    EXPECT_EQ(chartO2.graph(0)->scatterStyle().shape(), QCPScatterStyle::ssNone);
    QTest::mouseClick(button(QStringLiteral("*****")), Qt::LeftButton);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(chartLog.graph(i)->scatterStyle().shape(), QCPScatterStyle::ssNone) << i;
}

TEST_F(LogCharts, TimeAxisLabelsTheTimeOfEachSample)
{
    auto ticker = chartLog.xAxis->ticker();
    QVector<double> ticks;
    QVector<double> subTicks;
    QVector<QString> labels;
    // Keys are milliseconds. A range of 4000 gives ticks 1000 apart with sub-ticks every 100, so
    // the second tick is labelled one second.
    ticker->generate(QCPRange(0, 4000), QLocale(), QLatin1Char('g'), 0, ticks, &subTicks, &labels);
    ASSERT_FALSE(ticks.isEmpty());
    EXPECT_EQ(ticks[0], 0);
    EXPECT_EQ(ticks[1], 1000);
    EXPECT_EQ(labels[1], QStringLiteral("0:0:1:0"));
    EXPECT_EQ(subTicks[1] - subTicks[0], 100);
    // A range that starts at 24 hours shows that the hours go on counting and do not fall back to
    // 0. The null pointer means that no sub-ticks are wanted.
    ticker->generate(QCPRange(86400e3, 86400e3 + 3600e3), QLocale(), QLatin1Char('g'), 0, ticks, nullptr, &labels);
    EXPECT_EQ(labels[0], QStringLiteral("24:0:0:0"));
}

TEST_F(LogCharts, PressIsKeptOnlyWhileALogIsPlotted)
{
    // A press at (120, 50) could not leave these values behind, so finding them again proves that
    // nothing was stored while HasData is false.
    log.PressX = 7;
    log.PressY = 8;
    QTest::mousePress(&chartLog, Qt::LeftButton, {}, QPoint(120, 50));
    QTest::mouseRelease(&chartLog, Qt::LeftButton, {}, QPoint(120, 50));
    EXPECT_EQ(log.PressX, 7);
    EXPECT_EQ(log.PressY, 8);
    log.HasData = true;
    // The handler is called directly to pass fractions: they are cut off, not rounded, so 33.99 is
    // kept as 33.
    log.OnChartMouseDown(120.9, 33.99);
    EXPECT_EQ(log.PressX, 120);
    EXPECT_EQ(log.PressY, 33);
}

TEST_F(LogCharts, PlotDrawsLogsOf118SamplesOrMore)
{
    // The plot leaves out the last 20 samples, so 118 samples give 98 points, the fewest that are
    // drawn. 117 would give 97, and nothing is drawn.
    record(117);
    plotWhole();
    EXPECT_EQ(chartLog.graph(1)->dataCount(), 0);
    EXPECT_FALSE(log.HasData);

    // record appends, so without the clearing the log would hold 117 + 118 = 235 samples.
    log.ClearChannels();
    record(118);
    plotWhole();
    EXPECT_TRUE(log.HasData);
    EXPECT_TRUE(chartLog.graph(2)->visible());  // "Converter" is shown once drawn
    for (int position = 0; position < 13; ++position) {
        SCOPED_TRACE(position);
        const bool undrawn = position == 0 || position == 7 || position == 11;  // MAF, O2, O2SM
        EXPECT_EQ(chartLog.graph(position)->dataCount(), undrawn ? 0 : 98);
    }
    EXPECT_EQ(chartO2.graph(0)->dataCount(), 98);
    // The last of the 98 points is sample 97, at 97 * 20 ms = 1940 ms, which is also where both
    // time axes end.
    EXPECT_EQ(logplot::timeLabel((chartLog.graph(1)->data()->constEnd() - 1)->key), QStringLiteral("0:0:1:940"));
    EXPECT_EQ(chartLog.xAxis->range(), QCPRange(0, 1940));
    EXPECT_EQ(chartO2.xAxis->range(), QCPRange(0, 1940));

    // A shorter log afterwards leaves the charts as they were.
    log.ClearChannels();
    record(117);
    plotWhole();
    EXPECT_EQ(chartLog.graph(1)->dataCount(), 98);
}

TEST_F(LogCharts, ThousandSamplesGive490PointsAndTheirValues)
{
    // The window holds 980 of the 1000 samples, and 980 / 430 gives a step of 2, so the points are
    // samples 0, 2, ... 978, which makes 490.
    record(1000);
    plotWhole();
    const QCPGraph* tps = chartLog.graph(1);
    ASSERT_EQ(tps->dataCount(), 490);
    EXPECT_EQ(logplot::timeLabel((tps->data()->constEnd() - 1)->key), QStringLiteral("0:0:19:560"));
    // Sample 978 holds 978 % 256 = 210 everywhere.
    EXPECT_EQ((tps->data()->constEnd() - 1)->value, 210);
    EXPECT_EQ((chartLog.graph(5)->data()->constEnd() - 1)->value, 64);      // (210 - 128) / 1.28 = 64.06
    EXPECT_EQ((chartO2.graph(0)->data()->constEnd() - 1)->value, 4.1);      // 210 * 5 / 256 = 4.10
    EXPECT_EQ((chartLog.graph(2)->data()->constEnd() - 1)->value, 21);      // 210 / 10
    EXPECT_EQ((chartLog.graph(3)->data()->constEnd() - 1)->value, 0);       // no table: 0
}

TEST_F(LogCharts, PlotWhileRecordingChangesNothing)
{
    record(200);
    log.Logging = true;
    plotWhole();
    EXPECT_EQ(chartLog.graph(1)->dataCount(), 0);
    EXPECT_FALSE(log.HasData);
}

TEST_F(LogCharts, DoubleTapThatPicksNoPointChangesNothing)
{
    log.OnChartGesture();  // nothing plotted: nothing happens
    record(500);
    plotWhole();
    // The replot lays out the axis rectangle, whose pixel edges the taps below are measured from.
    chartLog.replot();
    const double keyBefore = chartLog.graph(1)->data()->constBegin()->key;
    const int xLeft = chartLog.axisRect()->left();
    log.PressX = xLeft - 3;  // left of the plot area
    log.PressY = chartLog.axisRect()->center().y();
    log.OnChartGesture();
    // A press outside the plot area is left as it was. One inside is used up: PressX goes back to
    // 0 even when no point is picked.
    EXPECT_EQ(log.PressX, xLeft - 3);
    log.PressX = chartLog.axisRect()->center().x();
    log.OnChartGesture();  // inside, but the first series holds no point to pick
    EXPECT_EQ(log.PressX, 0);
    EXPECT_EQ(chartLog.graph(1)->data()->constBegin()->key, keyBefore);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

}  // namespace

namespace {

TEST(LogChartsLifetime, ChartsAndButtonsThatOutliveTheLogReachNothing)
{
    QCustomPlot chartLog;
    QCustomPlot chartO2;
    QScrollArea legend;
    {
        // The log dies at the end of this block while the charts and buttons live on, so a
        // connection that survived it would call into a destroyed object.
        TTovixLog log(nullptr, nullptr, nullptr);
        log.SetupCharts(&chartLog, &chartO2, nullptr, &legend);
        // Set so that a press that still reached the log would not be turned away for want of
        // data.
        log.HasData = true;
    }
    QTest::mousePress(&chartLog, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(&chartLog, Qt::LeftButton, {}, QPoint(50, 50));
    const auto buttons = legend.widget()->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 14);
    buttons.front()->click();
    EXPECT_FALSE(buttons.front()->isChecked());  // toggled, and nothing else ran
}

}  // namespace
