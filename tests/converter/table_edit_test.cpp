#include "converter/widgets/table.h"
#include "converter_test_support.h"
#include "platform/widgets/axis_scaling.h"
#include "platform/dialogs.h"

#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <qcustomplot.h>

using namespace convertertest;

namespace {

// A table bound to a chart of a real size, as the window binds it.
class TableWithChart : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(600, 400);
        table.Init(&chart, "Tab1", 0xFFFF0000, {}, {}, {});
        table.OnTpsParamsChanged = [this] { ++changes; };
        chart.replot();
    }

    // Presses the chart at the pixel of a chart value, then double clicks there.
    void doubleClickAt(double x, double y)
    {
        table.OnChartMouseDown(static_cast<float>(chart.xAxis->coordToPixel(x)),
                               static_cast<float>(chart.yAxis->coordToPixel(y)));
        table.OnChartClick(&chart);
    }

    void select(int series) { table.LegendButtons[series]->setChecked(true); }

    double drawn(int graph, int point) const { return chart.graph(graph)->data()->at(point)->value; }

    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs scopedDialogs{dialogs};
    QCustomPlot chart;
    Table table;
    int changes = 0;
};

}  // namespace

TEST_F(TableWithChart, ChartDrawsTheTableInPercentOf255)
{
    ASSERT_EQ(chart.graph(0)->dataCount(), 256);
    ASSERT_EQ(chart.graph(1)->dataCount(), 64);
    ASSERT_EQ(chart.graph(2)->dataCount(), 64);
    ASSERT_EQ(chart.graph(3)->dataCount(), 256);
    EXPECT_DOUBLE_EQ(chart.graph(0)->data()->at(255)->key, 100);
    EXPECT_NEAR(chart.graph(1)->data()->at(63)->key, 98.82, 0.005);
    table.SetCell(20, 255);
    table.SetCell(21, 51);
    table.SetCell(table.IatFirst() + 1, -5);
    EXPECT_DOUBLE_EQ(drawn(0, 20), 100);
    EXPECT_DOUBLE_EQ(drawn(0, 21), 20);
    EXPECT_NEAR(drawn(1, 1), -1.96, 0.005);
    EXPECT_EQ(changes, 0);  // the TPS set is told only about its own cells
    table.SetCell(3, 51);
    table.Undo();
    EXPECT_EQ(changes, 2);
}

TEST_F(TableWithChart, DoubleClickSetsThePointOfTheChosenSeries)
{
    select(3);  // "Trained"
    table.SetCell(128, 40);
    doubleClickAt(50.2, 60);  // 153 is above the table's 40
    EXPECT_EQ(table.TrainedValues[128], 40);
    EXPECT_EQ(table.TrainedMask[128], 255);

    select(0);
    doubleClickAt(0, 50);  // the left edge picks cell 0
    EXPECT_EQ(table.GetCell(0), 127);
    EXPECT_EQ(table.LearnedMask[0], 255);
    doubleClickAt(105, 105);  // right of x = 100, still inside the plot: cell 255
    EXPECT_EQ(table.GetCell(255), 255);

    // A second double click without a new press, and one outside the plot, change nothing.
    const Table::TableSnapshot before = table.Snapshot();
    table.OnChartClick(&chart);
    doubleClickAt(120, 50);
    EXPECT_EQ(table.Snapshot(), before);
}

TEST_F(TableWithChart, InterpolationAfterChartEditsWhenSwitchedOn)
{
    QToolButton interpolation;
    interpolation.setCheckable(true);
    interpolation.setChecked(true);
    table.OnInterpolateClick(&interpolation);
    ASSERT_TRUE(table.InterpolationOn);
    table.SetPointFromChart(10, 20 * 100.0f / 255);  // 20, cut from 19.9999...: 19 or 20
    const qint32 at10 = table.GetCell(10);
    table.SetPointFromChart(20, 40 * 100.0f / 255 + 0.01f);
    EXPECT_EQ(table.GetCell(20), 40);
    EXPECT_EQ(table.GetCell(15), (at10 + 40 + 1) / 2);  // on the line between them

    interpolation.setChecked(false);
    table.OnInterpolateClick(&interpolation);
    EXPECT_FALSE(table.InterpolationOn);
    EXPECT_EQ(table.LearnedMask[10], 0);
    table.Undo();  // the marks come back
    EXPECT_EQ(table.LearnedMask[10], 255);
    EXPECT_EQ(table.LearnedMask[20], 255);
}

TEST_F(TableWithChart, LogEditReinterpolatesAroundTheLearnedCell)
{
    table.SetExtrapolationMode(1);
    table.SetCell(100, 50, 0, 1);  // one learned cell: the line through the origin
    EXPECT_EQ(table.GetCell(3), 2);
    EXPECT_EQ(table.GetCell(255), 128);
    EXPECT_EQ(table.LearnedMask[100], 255);
    EXPECT_DOUBLE_EQ(drawn(0, 255), 128 * 100.0 / 255);
    table.Undo();
    EXPECT_EQ(join(table.TpsParams), join(standard()));
    EXPECT_EQ(table.LearnedMask[100], 0);
}

TEST_F(TableWithChart, UndoAndRedoWalkTheEdits)
{
    const Table::TableSnapshot start = table.Snapshot();
    table.Undo();  // nothing to undo right after Init
    EXPECT_EQ(table.Snapshot(), start);

    table.SetCell(300, 1);
    const Table::TableSnapshot first = table.Snapshot();
    table.SetCell(301, 2);
    const Table::TableSnapshot second = table.Snapshot();

    table.Undo();  // one press undoes one edit
    EXPECT_EQ(table.Snapshot(), first);
    table.Undo();
    EXPECT_EQ(table.Snapshot(), start);
    table.Undo();
    EXPECT_EQ(table.Snapshot(), start);
    table.Redo();
    EXPECT_EQ(table.Snapshot(), first);
    table.Redo();
    EXPECT_EQ(table.Snapshot(), second);
    table.Redo();  // nothing more to redo
    EXPECT_EQ(table.Snapshot(), second);

    table.Undo();
    table.Undo();
    table.SetCell(302, 3);  // an edit after undos drops what could be redone
    const Table::TableSnapshot third = table.Snapshot();
    table.Redo();
    EXPECT_EQ(table.Snapshot(), third);
    table.Undo();
    EXPECT_EQ(table.Snapshot(), start);
    EXPECT_EQ(table.UndoHistory.count(), 1);
}

TEST_F(TableWithChart, OneToOneIsUndoneAtOnce)
{
    table.SetCell(300, 7);
    table.SetCell(257, 99);
    const Table::TableSnapshot before = table.Snapshot();
    table.OneToOne();
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(table.GetCell(i), i);
    EXPECT_EQ(table.GetCell(300), 0);
    EXPECT_EQ(table.GetCell(257), 5);  // the settings take their defaults
    table.Undo();
    EXPECT_EQ(table.Snapshot(), before);
}

TEST_F(TableWithChart, CorrectionsReinterpolateAndRecordOneStep)
{
    for (int c : {30, 36, 40})
        table.SetCell(c, 100);
    table.LearnedMask[30] = table.LearnedMask[40] = 255;
    const Table::TableSnapshot before = table.Snapshot();
    table.ApplyCorrection(10, 34, 37, 1);  // the middle cell 36 (35.5 rounds to 36) becomes 110
    EXPECT_EQ(table.GetCell(36), 110);
    EXPECT_EQ(table.TrainedValues[36], 110);
    EXPECT_EQ(table.GetCell(33), 105);  // on the line from 100 at 30 to 110 at 36
    EXPECT_EQ(table.GetCell(38), 105);  // on the line from 110 at 36 to 100 at 40
    table.Undo();  // marks and trained values come back with the values
    EXPECT_EQ(table.Snapshot(), before);

    table.LiveIatPosition = 9;
    table.StepIatEctCorrection(-5, 0);
    EXPECT_EQ(table.GetCell(table.IatFirst() + 2), 251);
    table.ClearTrained(30, 30);
    EXPECT_EQ(table.LearnedMask[30], 0);
    table.Undo();
    EXPECT_EQ(table.LearnedMask[30], 255);
    table.Undo();
    EXPECT_EQ(table.GetCell(table.IatFirst() + 2), 0);
}

TEST_F(TableWithChart, LoadingAFileStartsANewHistory)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("t.tab");
    table.SaveTabFile(file);
    table.SetCell(300, 1);
    table.LoadTabFile(file);
    const Table::TableSnapshot loaded = table.Snapshot();
    table.Undo();
    EXPECT_EQ(table.Snapshot(), loaded);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(TableWithChart, DashboardChartFollowsTheTableAndTheWindow)
{
    QCustomPlot dash;
    dash.resize(600, 400);
    table.RefreshDashChart();  // not built yet: nothing
    EXPECT_EQ(dash.graphCount(), 0);
    table.InitDashChart(&dash);
    ASSERT_EQ(dash.graphCount(), 9);
    const char* titles[] = {"Tab1", "IATCorr", "ECTCorr", "Learned", "Beg", "End", "ConvOut", "IATCorr", "ECTCorr"};
    const bool active[] = {true, false, false, true, true, true, true, false, false};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(dash.graph(i)->name(), titles[i]) << i;
        EXPECT_EQ(dash.graph(i)->visible(), active[i]) << i;
    }
    EXPECT_EQ(dash.graph(0)->dataCount(), 256);

    for (QCPAxis* axis : {dash.xAxis, dash.yAxis})
        platform::setAutomatic(axis, false);
    table.SetCorrection(0, 50, 100, 3);
    EXPECT_NEAR(dash.xAxis->range().lower, 9.61, 0.005);
    EXPECT_NEAR(dash.xAxis->range().upper, 49.22, 0.005);
    EXPECT_NEAR(dash.yAxis->range().lower, -10, 0.005);
    EXPECT_NEAR(dash.yAxis->range().upper, 10, 0.005);
    EXPECT_NEAR(dash.graph(4)->data()->at(0)->key, 19.61, 0.005);  // "Beg"
    EXPECT_NEAR(dash.graph(5)->data()->at(1)->key, 39.22, 0.005);  // "End"

    table.SetCell(3, 255);
    EXPECT_DOUBLE_EQ(dash.graph(0)->data()->at(3)->value, 100);

    platform::setAutomatic(dash.xAxis, true);  // automatic axes fit the data
    table.RefreshDashChart();
    EXPECT_LE(dash.xAxis->range().lower, 0);
    EXPECT_GE(dash.xAxis->range().upper, 100);
}
