/*
 * Checks the arithmetic between stored table values and chart coordinates, in both directions.
 * Values become percent of 255 for drawing, and a click goes back from pixels to chart values or
 * to the nearest drawn cell. The axis windows of the dashboard are built on the same percent
 * scale. The functions are called with plain numbers and keep no state between calls, so the cases
 * can run in any order.
 */
#include "converter/maf_chart.h"

#include <gtest/gtest.h>

namespace {

// Where the table chart draws its 256 cells.
std::vector<double> tableCells()
{
    std::vector<double> xs;
    for (int i = 0; i < 256; ++i)
        xs.push_back(mafchart::percentOf255(i));
    return xs;
}

}  // namespace

TEST(MafChart, ValuesStandInPercentOf255)
{
    EXPECT_DOUBLE_EQ(mafchart::percentOf255(255), 100);
    EXPECT_DOUBLE_EQ(mafchart::percentOf255(51), 20);
    EXPECT_NEAR(mafchart::percentOf255(1), 0.392, 0.001);
    // 251 is the low byte of -5. The conversion does not read the sign back, so this form stands
    // near the top of the chart, while a true -5 stands below zero.
    EXPECT_NEAR(mafchart::percentOf255(251), 98.43, 0.005);  // a correction stored as its low byte
    EXPECT_NEAR(mafchart::percentOf255(-5), -1.96, 0.005);
    EXPECT_NEAR(mafchart::percentOf255(4 * 63), 98.82, 0.005);
}

TEST(MafChart, PickFindsTheCellWhoseHalfWayMarksEncloseTheClick)
{
    // The cells stand 100 / 255 = 0.392 apart, so the mark between cells 0 and 1 lies at 0.196:
    // 0.19 still picks cell 0 and 0.2 picks cell 1. Outside the first and last points there is no
    // margin, and 100.1 finds nothing.
    const std::vector<double> cells = tableCells();
    const struct {
        float x;
        int cell;
    } cases[] = {{50.2f, 128}, {0.0f, 0}, {0.19f, 0}, {0.2f, 1}, {100.0f, 255}, {99.9f, 255}, {100.1f, -1}, {-0.1f, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(mafchart::nearestPoint(cells, c.x), c.cell) << c.x;
    EXPECT_EQ(mafchart::nearestPoint({}, 0), -1);
    EXPECT_EQ(mafchart::nearestPoint({5.0}, 5), -1);  // no pair of points
}

TEST(MafChart, PixelsOfThePlotAreaBecomeChartValues)
{
    // A plot 440 pixels wide from x = 60 and 330 high from y = 10, both axes 0..110.
    const mafchart::PlotArea plot{60, 500, 340, 10};
    const mafchart::Range axis{0, 110};
    const struct {
        const char* name;
        float px, py;
        bool inside;
        float x, y;
    } cases[] = {
        {"bottom left corner", 60, 340, true, 0, 0},
        {"top right corner: past 100 counts as 100", 500, 10, true, 100, 110},
        {"middle", 280, 175, true, 55, 55},
        {"left of the plot", 59, 100, false, 0, 0},
        {"below the plot", 100, 341, false, 0, 0},
        {"right of the plot", 501, 100, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = mafchart::valueAt(c.px, c.py, plot, axis, axis);
        ASSERT_EQ(v.has_value(), c.inside);
        if (v) {
            EXPECT_FLOAT_EQ(v->x, c.x);
            EXPECT_FLOAT_EQ(v->y, c.y);
        }
    }
    // The click lies on the edges, but a plot without width has no scale to divide by, so there is
    // no value.
    EXPECT_FALSE(mafchart::valueAt(60, 10, mafchart::PlotArea{60, 60, 340, 10}, axis, axis));
    EXPECT_FALSE(mafchart::valueAt(60, 10, mafchart::PlotArea{}, axis, axis));
}

TEST(MafChart, DashboardWindowAroundTheCorrectionRange)
{
    // The window runs from 10 below begin to 10 above end, in percent: 50 and 100 are 19.61 and
    // 39.22, which gives 9.61..49.22. For 100 and 40 that would be 29.22..25.69, upside down, so
    // the lower bound is taken 10 below end instead: 5.69.
    const struct {
        qint32 begin, end;
        float lower, upper;
    } cases[] = {{50, 100, 9.61f, 49.22f}, {100, 50, 29.22f, 29.61f}, {100, 40, 5.69f, 25.69f}, {0, 0, -10, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end);
        const mafchart::Range r = mafchart::correctionWindow(c.begin, c.end);
        EXPECT_NEAR(r.lower, c.lower, 0.005);
        EXPECT_NEAR(r.upper, c.upper, 0.005);
    }
    const mafchart::Range output = mafchart::outputWindow(0);
    EXPECT_FLOAT_EQ(output.lower, -10);
    EXPECT_FLOAT_EQ(output.upper, 10);
}
