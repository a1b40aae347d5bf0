// The log tab's charts in the main window: the O2 chart following the log chart, the gestures,
// the log setup panel and the dashboard chart.
#include "log/widgets/tovix_log.h"
#include "platform/widgets/axis_scaling.h"
#include "platform/widgets/chart_base.h"
#include "tabbed_form_fixture.h"

#include <QFileInfo>
#include <QToolButton>

namespace {

// Gives the tests a log of known content and a hand for the mouse. plotLog comes first in the
// gesture tests, because it shows the tab and lays out the axes that plotArea and drag rely on.
class LogChartsInWindow : public TabbedFormTest {
protected:
    // Shows the log tab with a plotted log of n samples.
    void plotLog(int n)
    {
        showForm();
        form->MTabControl->setCurrentIndex(2);
        TTovixLog& log = *form->Log;
        {
            // The channels are shared data under a lock. The block ends before the plotting, so
            // the lock is held only while samples are appended.
            std::lock_guard lock(log.Channels.Lock);
            for (int i = 0; i < n; ++i) {
                // Every channel gets the same slow ramp: each value lasts five samples, and after
                // 255, at sample 1280, it begins again at 0.
                LogSample s;
                s.fill((i / 5) % 256);
                log.Channels.appendSample(s);
            }
        }
        log.PlotFrom = 0;
        log.PlotTo = n - 20;
        // Comes before Plot, which is handed the PlotStep in force after this call.
        log.SetTimeStep(n - 20);
        log.Plot(log.PlotStep);
        // QCustomPlot lays out its axis rectangles on a replot, so without it plotArea could
        // return an outdated rectangle.
        form->ChartLog->replot();
        form->ChartO2->replot();
    }

    // Compares both ends exactly, with no tolerance: the O2 chart must take over the range itself
    // and not work out one of its own.
    void expectInStep()
    {
        EXPECT_EQ(form->ChartO2->xAxis->range(), form->ChartLog->xAxis->range());
    }

    // A drag on the log chart with a button, in steps, as a hand would do it.
    void drag(Qt::MouseButton button, QPoint from, QPoint to)
    {
        QWidget* w = form->ChartLog;
        QTest::mousePress(w, button, {}, from);
        // Four equal steps, the last one at the target: over 200 pixels the moves arrive at 50,
        // 100, 150 and 200.
        for (int i = 1; i <= 4; ++i) {
            // Built by hand so the event reports the button as held: a move has no button that
            // caused it, hence NoButton, and the held one goes into the argument after it.
            QMouseEvent move(QEvent::MouseMove, from + (to - from) * i / 4, w->mapToGlobal(from + (to - from) * i / 4),
                             Qt::NoButton, button, {});
            QApplication::sendEvent(w, &move);
        }
        QTest::mouseRelease(w, button, {}, to);
    }

    // The inner rectangle, without the margins that hold the axis labels, so positions taken from
    // it fall on the plot.
    QRect plotArea() { return form->ChartLog->axisRect()->rect(); }
};

TEST_F(LogChartsInWindow, ZoomScrollAndUndoKeepTheO2ChartInStep)
{
    plotLog(3000);
    const QCPRange whole = form->ChartLog->xAxis->range();
    const QRect area = plotArea();

    // Zoom into the second quarter of the time axis.
    drag(Qt::RightButton, QPoint(area.left() + area.width() / 4, area.top() + 10),
         QPoint(area.left() + area.width() / 2, area.bottom() - 10));
    const QCPRange zoomed = form->ChartLog->xAxis->range();
    // The drag covers a quarter of the axis, so the new range is well below the half asked for
    // here.
    EXPECT_LT(zoomed.size(), whole.size() / 2);
    expectInStep();

    // One long scroll to the left moves the window wholly past where it was.
    drag(Qt::LeftButton, QPoint(area.right() - 5, area.center().y()), QPoint(area.left() - 60, area.center().y()));
    const QCPRange scrolled = form->ChartLog->xAxis->range();
    // The drag is longer than the plot area is wide, so the range moves by more than its own
    // length and no longer overlaps the old one.
    EXPECT_GT(scrolled.lower, zoomed.upper);
    expectInStep();

    // Up and to the left undoes the zoom.
    drag(Qt::RightButton, QPoint(area.center().x(), area.center().y()), QPoint(area.left() + 20, area.top() + 20));
    // The undo goes back to the full range exactly, although a scroll came after the zoom.
    EXPECT_EQ(form->ChartLog->xAxis->range(), whole);
    expectInStep();
}

TEST_F(LogChartsInWindow, ChosenLogFilesAreSavedAndLoadedBackAndPlotted)
{
    plotLog(1000);
    TFileChosenMessage save;
    save.Save = true;
    save.Extension = QStringLiteral("log");
    // Named without an extension; the log adds .log and keeps the full name in FileName.
    save.FileName = scratch.filePath(QStringLiteral("drive"));
    form->Broadcaster->Broadcast(save);
    const QString saved = scratch.filePath(QStringLiteral("drive.log"));
    // 15 bytes plus 15 for each of the 1000 samples, 15015 in all.
    EXPECT_EQ(QFileInfo(saved).size(), 15 + 15 * 1000);
    EXPECT_EQ(form->Log->FileName, saved);

    // Empties the channels, so the points counted below can only come from the file.
    form->Log->ClearChannels();
    TFileChosenMessage load;
    load.Extension = QStringLiteral("log");
    load.FileName = saved;
    form->Broadcaster->Broadcast(load);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    EXPECT_TRUE(form->Log->HasData);
    // 490 points are what the 980 samples of the plotted range give at a step of 2.
    EXPECT_EQ(form->ChartLog->graph(1)->dataCount(), 490);
    EXPECT_EQ(form->ChartO2->graph(0)->dataCount(), 490);
    EXPECT_EQ(form->ChartO2->xAxis->range(), form->ChartLog->xAxis->range());
}

TEST_F(LogChartsInWindow, WithTheToggleOnPlusMinusTheLeftButtonZooms)
{
    plotLog(3000);
    const QCPRange whole = form->ChartLog->xAxis->range();
    const QRect area = plotArea();
    click("ZoomMoveLog_sbtn");
    EXPECT_EQ(form->ZoomMoveLog_sbtn->text(), QStringLiteral("+/-"));
    drag(Qt::LeftButton, QPoint(area.left() + 20, area.top() + 10), QPoint(area.center().x(), area.bottom() - 10));
    // The drag spans a little under half of the axis, so 0.6 leaves some slack. A scroll would
    // have kept the size, so a smaller range proves that the left button zoomed.
    EXPECT_LT(form->ChartLog->xAxis->range().size(), whole.size() * 0.6);
    expectInStep();
    click("ZoomMoveLog_sbtn");
    EXPECT_EQ(form->ZoomMoveLog_sbtn->text(), QStringLiteral("←/→"));
}

// A follower that sets one end after the other can pass through a range whose lower end lies above
// its upper one. Jumps past both ends, upwards and downwards, show that the two ends are taken
// together.
TEST_F(LogChartsInWindow, RangeThatJumpsPastTheOldOneIsTakenWhole)
{
    plotLog(3000);
    form->ChartO2->xAxis->setRange(0, 1000);
    form->ChartLog->xAxis->setRange(40000, 50000);  // both ends beyond the follower's maximum
    // Setting the range in code is not a gesture, so the signal a gesture would send is emitted by
    // hand.
    emit form->ChartLog->scrolled();
    expectInStep();
    form->ChartLog->xAxis->setRange(-5000, -1000);  // and both below its minimum
    emit form->ChartLog->zoomed();
    expectInStep();
}

TEST_F(LogChartsInWindow, LongTapOnTheLogChartFlipsTheThreeBars)
{
    plotLog(200);
    QWidget* bars[] = {form->LogTop_rect, form->Rectangle18, form->Rectangle9};
    // The same tap works both ways: the first hides the bars to give the chart room, the second
    // brings them back.
    emit form->ChartLog->longTap(QPoint(10, 10));
    for (QWidget* bar : bars)
        EXPECT_TRUE(bar->isHidden()) << bar->objectName().toStdString();
    emit form->ChartLog->longTap(QPoint(10, 10));
    for (QWidget* bar : bars)
        EXPECT_FALSE(bar->isHidden()) << bar->objectName().toStdString();
}

TEST_F(LogChartsInWindow, DoubleTapChangesNothingWithoutAPickablePoint)
{
    showForm();
    // The handler must also cope with a chart that has no points to pick from.
    emit form->ChartLog->doubleTap(QPoint(100, 100));  // nothing plotted yet
    plotLog(500);
    const QCPRange range = form->ChartLog->xAxis->range();
    const int points = form->ChartLog->graph(1)->dataCount();
    QTest::mouseDClick(form->ChartLog, Qt::LeftButton, {}, plotArea().center());
    EXPECT_EQ(form->Log->PressX, 0);  // the press was used up
    EXPECT_EQ(form->ChartLog->xAxis->range(), range);
    EXPECT_EQ(form->ChartLog->graph(1)->dataCount(), points);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(LogChartsInWindow, SetupPanelFadesInWithTheButtonBlinkingAndOutAgain)
{
    showForm();
    form->MTabControl->setCurrentIndex(2);
    ASSERT_TRUE(form->LogSetup_layt->isHidden());
    form->LogSetup_rectClick(form->LogSetup_rect);
    ASSERT_TRUE(settle([&] { return platform::opacity(form->LogSetup_layt) == 1.0; }));
    EXPECT_FALSE(form->LogSetup_layt->isHidden());
    EXPECT_TRUE(form->LogSetupRect_ani->isRunning());

    form->LogSetup_rectClick(form->LogSetup_rect);
    // The panel is hidden only at the end of the fade, so the test waits for that before it looks
    // at the opacity and the button.
    ASSERT_TRUE(settle([&] { return form->LogSetup_layt->isHidden(); }));
    EXPECT_EQ(platform::opacity(form->LogSetup_layt), 0.0);
    EXPECT_FALSE(form->LogSetupRect_ani->isRunning());
    // The blinking may stop at any colour, so the button must be put back to its resting gradient.
    EXPECT_EQ(form->LogSetup_rect->fill(), platform::Shape::Fill::RadialGradient);
    EXPECT_EQ(form->LogSetup_rect->fillColour(), QColor(0xFF2E2F30));
    EXPECT_EQ(form->LogSetup_rect->fillColour2(), QColor(0xFF5E5F63));
}

TEST_F(LogChartsInWindow, DashChartLongTapHidesItAndTheButtonShowsIt)
{
    showForm();
    form->MTabControl->setCurrentIndex(3);
    form->DashChart_rect->show();
    form->DashChart->show();
    emit form->DashChart->longTap(QPoint(5, 5));
    EXPECT_TRUE(form->DashChart->isHidden());
    // Unlike the bars of the log tab this is no toggle: a hidden chart comes back only through the
    // button.
    emit form->DashChart->longTap(QPoint(5, 5));  // hidden: nothing
    EXPECT_TRUE(form->DashChart->isHidden());
    QToolButton* button = child<QToolButton>("SpeedButton3");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(form->DashChart->isHidden());
}

TEST_F(LogChartsInWindow, DashChartClickInvertsEachAxisScaling)
{
    showForm();
    form->MTabControl->setCurrentIndex(3);
    form->DashChart_rect->show();
    form->DashChart->show();
    QCPAxis* x = form->DashChart->xAxis;
    QCPAxis* y = form->DashChart->yAxis;
    // The two mixed cases show that each axis flips by itself: true and false become false and
    // true, not one value shared by both.
    const struct {
        bool xBefore, yBefore;
    } cases[] = {{true, true}, {false, false}, {true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xBefore << c.yBefore);
        platform::setAutomatic(x, c.xBefore);
        platform::setAutomatic(y, c.yBefore);
        QTest::mouseClick(form->DashChart, Qt::LeftButton, {}, form->DashChart->rect().center());
        EXPECT_EQ(platform::isAutomatic(x), !c.xBefore);
        EXPECT_EQ(platform::isAutomatic(y), !c.yBefore);
    }
}

}  // namespace
