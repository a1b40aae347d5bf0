/*
 * Drives a real chart widget with synthetic mouse events and checks the axis ranges and the
 * signals that follow. The right button zooms and the left one scrolls until a test changes that;
 * a drag down-right pushes a zoom level and a drag up-left pops one. Expected ranges are worked
 * out from pixels through the axes themselves, so they do not depend on the margins of the plot.
 * Taps are told apart from drags by time and movement.
 */
#include "platform/widgets/chart_base.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A shown 400 x 300 chart with both axes on 0..100.
class ChartBaseTest : public ::testing::Test {
protected:
    // The replot lays out the axis rectangle. Without it the conversions between pixels and
    // coordinates in the tests would not match the shown size.
    ChartBaseTest()
    {
        chart.resize(400, 300);
        chart.xAxis->setRange(0, 100);
        chart.yAxis->setRange(0, 100);
        chart.show();
        chart.replot();
    }

    // Goes through the midpoint, so the chart sees a move under way before the pointer reaches its
    // end.
    void drag(Qt::MouseButton button, QPoint from, QPoint to)
    {
        QTest::mousePress(&chart, button, {}, from);
        QTest::mouseMove(&chart, (from + to) / 2);
        QTest::mouseMove(&chart, to);
        QTest::mouseRelease(&chart, button, {}, to);
    }

    platform::ChartBase chart{nullptr, QStringLiteral("Chart")};
};

TEST_F(ChartBaseTest, DraggingDownRightWithTheZoomButtonZoomsAndUpLeftUndoes)
{
    QSignalSpy zoomed(&chart, &platform::ChartBase::zoomed);
    QSignalSpy undone(&chart, &platform::ChartBase::undoneZoom);
    const QPoint a(100, 80);
    const QPoint b(250, 200);
    // These are taken before the drag, since zooming changes what a pixel means. Pixel y grows
    // downwards, so the lower point b gives the lower bound of the y range.
    const QCPRange wantX(chart.xAxis->pixelToCoord(a.x()), chart.xAxis->pixelToCoord(b.x()));
    const QCPRange wantY(chart.yAxis->pixelToCoord(b.y()), chart.yAxis->pixelToCoord(a.y()));

    drag(Qt::RightButton, a, b);
    EXPECT_EQ(zoomed.count(), 1);
    EXPECT_EQ(chart.zoomDepth(), 1);
    EXPECT_NEAR(chart.xAxis->range().lower, wantX.lower, 1e-9);
    EXPECT_NEAR(chart.xAxis->range().upper, wantX.upper, 1e-9);
    EXPECT_NEAR(chart.yAxis->range().lower, wantY.lower, 1e-9);
    EXPECT_NEAR(chart.yAxis->range().upper, wantY.upper, 1e-9);

    // A second level on top of the first, so that the undo below has to return to the earlier zoom
    // and not straight to the full range.
    drag(Qt::RightButton, a, a + QPoint(100, 100));
    EXPECT_EQ(chart.zoomDepth(), 2);
    drag(Qt::RightButton, b, a);
    EXPECT_EQ(undone.count(), 1);
    EXPECT_EQ(chart.zoomDepth(), 1);
    EXPECT_NEAR(chart.xAxis->range().lower, wantX.lower, 1e-9) << "back to the first zoom";
    drag(Qt::RightButton, b, a);
    EXPECT_EQ(chart.zoomDepth(), 0);
    // The saved range is put back rather than recomputed, so this comparison needs no tolerance.
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 100));
    EXPECT_EQ(chart.yAxis->range(), QCPRange(0, 100));
}

TEST_F(ChartBaseTest, TinyZoomDragDoesNothing)
{
    QSignalSpy zoomed(&chart, &platform::ChartBase::zoomed);
    // A move of 4 by 3 pixels counts as a slip of the hand, not as a zoom rectangle.
    drag(Qt::RightButton, QPoint(100, 100), QPoint(104, 103));
    EXPECT_EQ(zoomed.count(), 0);
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 100));
}

TEST_F(ChartBaseTest, DraggingWithTheScrollButtonMovesBothRanges)
{
    QSignalSpy scrolled(&chart, &platform::ChartBase::scrolled);
    // One pixel in axis units, measured before scrolling. Dragging 40 pixels to the right pulls
    // the content along, so the lower bound moves to -40 times this value while the size stays
    // 100.
    const double perPixelX = chart.xAxis->pixelToCoord(101) - chart.xAxis->pixelToCoord(100);
    drag(Qt::LeftButton, QPoint(200, 150), QPoint(240, 150));
    EXPECT_GE(scrolled.count(), 1);
    EXPECT_NEAR(chart.xAxis->range().lower, -40 * perPixelX, 1e-6);
    EXPECT_NEAR(chart.xAxis->range().size(), 100, 1e-9);
    EXPECT_NEAR(chart.yAxis->range().lower, 0, 1e-9);
    EXPECT_EQ(chart.zoomDepth(), 0);
}

TEST_F(ChartBaseTest, ZoomWinsWhenBothUseTheSameButtonAndDisabledDoesNothing)
{
    // Scrolling is on the left button already, so both actions now compete for it.
    chart.setZoomButton(Qt::LeftButton);
    QSignalSpy zoomed(&chart, &platform::ChartBase::zoomed);
    QSignalSpy scrolled(&chart, &platform::ChartBase::scrolled);
    drag(Qt::LeftButton, QPoint(100, 100), QPoint(200, 200));
    EXPECT_EQ(zoomed.count(), 1);
    EXPECT_EQ(scrolled.count(), 0);

    chart.setZoomEnabled(false);
    chart.setScrollEnabled(false);
    // The first drag has zoomed, so the range to keep is no longer 0..100.
    const QCPRange before = chart.xAxis->range();
    drag(Qt::LeftButton, QPoint(100, 100), QPoint(200, 200));
    drag(Qt::RightButton, QPoint(100, 100), QPoint(200, 200));
    EXPECT_EQ(zoomed.count(), 1);
    EXPECT_EQ(scrolled.count(), 0);
    EXPECT_EQ(chart.xAxis->range(), before);
}

TEST_F(ChartBaseTest, DoubleClickIsADoubleTap)
{
    QSignalSpy taps(&chart, &platform::ChartBase::doubleTap);
    QTest::mouseDClick(&chart, Qt::LeftButton, {}, QPoint(120, 90));
    ASSERT_EQ(taps.count(), 1);
    // The spy holds one argument list per emission; the first argument is the position.
    EXPECT_EQ(taps.first().first().toPoint(), QPoint(120, 90));
}

TEST_F(ChartBaseTest, HoldingStillIsALongTapAndMovingCancelsIt)
{
    QSignalSpy taps(&chart, &platform::ChartBase::longTap);
    QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(120, 90));
    // The button stays down while the wait turns the event loop, which lets the long-tap timer
    // fire.
    ASSERT_TRUE(testsupport::waitUntil([&] { return taps.count() == 1; }));
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(120, 90));
    EXPECT_EQ(taps.first().first().toPoint(), QPoint(120, 90));
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 100)) << "a held press neither scrolls nor zooms";

    QTest::mousePress(&chart, Qt::RightButton, {}, QPoint(120, 90));
    QTest::mouseMove(&chart, QPoint(160, 130));
    // The timer was stopped by the move: however long we wait, no second tap comes.
    testsupport::waitUntil([] { return false; }, platform::ChartBase::kLongTapMs + 300);
    // The release comes after the wait, so the press outlasts the long-tap time and only the move
    // can have prevented a tap.
    QTest::mouseRelease(&chart, Qt::RightButton, {}, QPoint(160, 130));
    EXPECT_EQ(taps.count(), 1);
}

}  // namespace
