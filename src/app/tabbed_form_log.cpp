// The log tab's chart handlers: the O2 chart following the log chart, the gestures on the log
// chart, the log setup panel, and the dashboard chart's gestures and axis toggle.
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "log/widgets/log_charts.h"
#include "log/widgets/tovix_log.h"
#include "platform/widgets/axis_scaling.h"
#include "platform/widgets/chart_base.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QToolButton>
#include <memory>

namespace {

// Wires the chart gestures and the log setup button to their handlers, mostly through
// formui::guarded. Scrolling, zooming or undoing a zoom on the log chart ends in one handler that
// moves the O2 chart along. The setup panel runs as a chain: click, picture animation, then a fade
// whose direction depends on whether the panel is hidden, with the button blinking from the
// opening until the closing fade ends. On the dashboard a long tap hides the chart, SpeedButton3
// brings it back, and a click toggles its axes.
const QColor kLogSetupBlink{0xFFFA2E2E};
const QColor kLogSetupFill{0xFF2E2F30};
const QColor kLogSetupFill2{0xFF5E5F63};

// A press and release of the left button without a drag between them.
void onClick(platform::ChartBase* chart, std::function<void()> handler)
{
    // Shared by both lambdas, so it lives as long as their connections. The far-off point stands
    // for "no left press", which keeps a later release near the chart from counting as a click.
    auto pressedAt = std::make_shared<QPoint>(-1000, -1000);
    QObject::connect(chart, &QCustomPlot::mousePress, chart, [pressedAt](QMouseEvent* e) {
        *pressedAt = e->button() == Qt::LeftButton ? e->position().toPoint() : QPoint(-1000, -1000);
    });
    QObject::connect(chart, &QCustomPlot::mouseRelease, chart, [pressedAt, handler](QMouseEvent* e) {
        // The distance is the sum of both offsets: a release 3 pixels across and 4 down from the
        // press counts as 7 against kTapSlop.
        if (e->button() == Qt::LeftButton
            && (e->position().toPoint() - *pressedAt).manhattanLength() <= platform::ChartBase::kTapSlop)
            formui::guarded(handler);
    });
}

}  // namespace

void TTabbedForm::buildLogChartControls()
{
    LogSetup_ani = formui::pictureAnimation(LogSetup_rect, QStringLiteral("LogSetup_ani"));
    formui::bindFinish(LogSetup_ani, this, &TTabbedForm::LogSetup_aniFinish);
    LogSetupRect_ani = formui::colourAnimation(
        LogSetup_rect, QStringLiteral("LogSetupRect_ani"), Qt::white, kLogSetupBlink,
        [this](const QColor& c) { LogSetup_rect->setFillColour(c); }, 500);
    // With the loop, the colour runs to the blink colour and back until the animation is stopped;
    // it has no end of its own.
    LogSetupRect_ani->setAutoReverse(true);
    LogSetupRect_ani->setLoop(true);
    LogSetupLayout_ani = formui::fadeAnimation(LogSetup_layt, QStringLiteral("LogSetupLayout_ani"), 0.0, 1.0, 300);
    formui::bindFinish(LogSetupLayout_ani, this, &TTabbedForm::LogSetupLayout_aniFinish);
    formui::bindClick(LogSetup_rect, this, &TTabbedForm::LogSetup_rectClick);

    connect(ChartLog, &platform::ChartBase::scrolled, this, [this] { formui::guarded([this] { ChartLogScroll(ChartLog); }); });
    connect(ChartLog, &platform::ChartBase::zoomed, this, [this] { formui::guarded([this] { ChartLogZoom(ChartLog); }); });
    connect(ChartLog, &platform::ChartBase::undoneZoom, this,
            [this] { formui::guarded([this] { ChartLogUndoZoom(ChartLog); }); });
    connect(ChartLog, &platform::ChartBase::doubleTap, this,
            [this] { formui::guarded([this] { ChartLogGesture(ChartLog, platform::kGestureDoubleTap); }); });
    connect(ChartLog, &platform::ChartBase::longTap, this,
            [this] { formui::guarded([this] { ChartLogGesture(ChartLog, platform::kGestureLongTap); }); });

    connect(DashChart, &platform::ChartBase::longTap, this,
            [this] { formui::guarded([this] { DashChartGesture(DashChart, platform::kGestureLongTap); }); });
    onClick(DashChart, [this] { DashChartClick(DashChart); });
    // A child of the frame around the chart, not of the chart itself, so it stays reachable while
    // the chart is hidden.
    SpeedButton3 = new QToolButton(DashChart_rect);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("⟳"));
    SpeedButton3->setFixedSize(48, 48);
    if (auto* stack = qobject_cast<QGridLayout*>(DashChart_rect->layout()))
        stack->addWidget(SpeedButton3, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { formui::guarded([this] { SpeedButton3Click(SpeedButton3); }); });
}

// The O2 chart shows the log chart's time range after every move of it.
void TTabbedForm::ChartLogScroll(QObject*)
{
    logcharts::followTimeRange(*ChartLog, *ChartO2);
    // Queued, so a burst of scroll steps does not force a full redraw for each one.
    ChartO2->replot(QCustomPlot::rpQueuedReplot);
}

void TTabbedForm::ChartLogZoom(QObject* Sender)
{
    ChartLogScroll(Sender);
}

void TTabbedForm::ChartLogUndoZoom(QObject* Sender)
{
    ChartLogScroll(Sender);
}

void TTabbedForm::ChartLogGesture(QObject*, int GestureId)
{
    if (GestureId == platform::kGestureDoubleTap) {
        if (Log)
            Log->OnChartGesture();
    } else if (GestureId == platform::kGestureLongTap) {
        // The three bars around the chart go together, following the top bar.
        const bool show = LogTop_rect->isHidden();
        for (QWidget* bar : {static_cast<QWidget*>(LogTop_rect), static_cast<QWidget*>(Rectangle18),
                             static_cast<QWidget*>(Rectangle9)})
            bar->setVisible(show);
    }
}

void TTabbedForm::LogSetup_rectClick(QObject*)
{
    LogSetup_ani->start();
}

void TTabbedForm::LogSetup_aniFinish(platform::Animation*)
{
    LogSetup_ani->stop();
    // The panel stays unhidden during its closing fade, so this test reads it as open until
    // LogSetupLayout_aniFinish hides it.
    if (!LogSetup_layt->isHidden()) {
        LogSetupLayout_ani->setStartValue(1.0);
        LogSetupLayout_ani->setStopValue(0.0);
    } else {
        LogSetupRect_ani->start();
        // Shown before the fade starts, as a hidden panel would leave the change of opacity
        // unseen.
        LogSetup_layt->show();
        LogSetupLayout_ani->setStartValue(0.0);
        LogSetupLayout_ani->setStopValue(1.0);
    }
    LogSetupLayout_ani->start();
}

void TTabbedForm::LogSetupLayout_aniFinish(platform::Animation*)
{
    LogSetupLayout_ani->stop();
    // The stop value tells which fade has ended: 1.0 after opening, where the panel stays and the
    // blinking goes on, 0.0 after closing. Both are assigned as exact constants, so the direct
    // comparison holds.
    if (LogSetupLayout_ani->stopValue().toDouble() != 0.0)
        return;
    LogSetup_layt->hide();
    LogSetupRect_ani->stop();
    // The blinking may stop at any colour between its two ends, so the button's resting gradient
    // is put back after the stop; set earlier, the next blink step could overwrite it.
    LogSetup_rect->setFill(platform::Shape::Fill::RadialGradient, kLogSetupFill, kLogSetupFill2);
}

void TTabbedForm::DashChartGesture(QObject*, int GestureId)
{
    if (GestureId == platform::kGestureLongTap && !DashChart->isHidden())
        DashChart->hide();
}

void TTabbedForm::SpeedButton3Click(QObject*)
{
    DashChart->show();
}

void TTabbedForm::DashChartClick(QObject*)
{
    // Each axis flips its own state. If x is automatic and y is not, one click leaves x fixed and
    // y automatic instead of bringing them into line.
    for (QCPAxis* axis : {DashChart->xAxis, DashChart->yAxis})
        platform::setAutomatic(axis, !platform::isAutomatic(axis));
    DashChart->replot(QCustomPlot::rpQueuedReplot);
}
