// The log component's charts: set-up, legend, plotting and the double-tap pick.
#include "log/widgets/log_charts.h"

#include "log/channel_records.h"
#include "log/log_plot.h"
#include "log/widgets/tovix_log.h"

#include "converter/widgets/table.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

namespace logcharts {

double TimeTicker::getTickStep(const QCPRange& range)
{
    return logplot::timeTickStepMs(range.size(), tickCount());
}

int TimeTicker::getSubTickCount(double)
{
    return 9;
}

QString TimeTicker::getTickLabel(double tick, const QLocale&, QChar, int)
{
    return logplot::timeLabel(tick);
}

void followTimeRange(const QCustomPlot& leader, QCustomPlot& follower)
{
    // Both ends at once, so a range wholly past the old one is taken as it is.
    follower.xAxis->setRange(leader.xAxis->range());
}

}  // namespace logcharts

namespace {

struct SeriesLook {
    const char* title;
    QRgb colour;
    bool inChartO2;
    bool shown;
};

// In field order; each chart takes its series in this order.
constexpr SeriesLook kSeries[TTovixLog::kSeriesCount] = {
    {"MAF", 0xFF4466A3, false, true},        {"TPS", 0xFF9000FF, false, false},
    {"Converter", 0xFFFF8000, false, false}, {"Tab", 0xFFB00000, false, false},
    {"Marker", 0xFFFF0000, false, false},    {"Enrichment", 0xFFFFFF00, false, false},
    {"RPM/100", 0xFFA8D3FF, false, false},   {"O2", 0xFF01D10C, false, true},
    {"O2", 0xFF01D10C, true, true},          {"Corr", 0xFFBADCC0, false, false},
    {"IAT", 0xFFEC9FE4, false, false},       {"ECT", 0xFFED8481, false, false},
    {"O2SM", 0xFF86E89C, false, true},       {"O2SM", 0xFF86E89C, true, true},
    {"LogCorr", 0xFFC9A5A8, false, true},
};

// The series (field index) each plotted value goes to.
constexpr int kPlottedSeries[logplot::kPlotSeriesCount] = {
    2,   // Converter
    1,   // TPS
    3,   // Tab
    4,   // Marker
    5,   // Enrichment
    6,   // RPM/100
    8,   // O2 of ChartO2
    9,   // Corr
    10,  // IAT
    11,  // ECT
    13,  // O2SM of ChartO2
    14,  // LogCorr
};
constexpr int kConverterSeries = 2;
constexpr int kTpsSeries = 1;
constexpr const char* kMarksCaption = "*****";
constexpr int kLegendButtonWidth = 70;
constexpr int kLegendButtonHeight = 25;
constexpr int kLegendPitch = 33;
constexpr int kLegendTop = 8;

const QColor kAxisText(0xFFC0C0C0);
const QColor kAxisLine(0xFF808080);

void styleAxis(QCPAxis* axis)
{
    axis->setBasePen(QPen(kAxisLine));
    axis->setTickPen(QPen(kAxisLine));
    axis->setSubTickPen(QPen(kAxisLine));
    axis->setTickLabels(true);
    axis->setTickLabelColor(kAxisText);
    axis->setLabelColor(kAxisText);
    QFont font = axis->labelFont();
    font.setPointSize(12);
    axis->setLabelFont(font);
}

void styleChart(QCustomPlot* chart, const QString& valueTitle)
{
    chart->clearPlottables();
    chart->setBackground(QBrush(QColor(0xFF000000)));
    chart->axisRect()->setBackground(QBrush(QColor(0xFF000000)));
    chart->legend->setVisible(false);
    // Wide antialiased polylines with many turns take Qt's stroker seconds per redraw; drawn as
    // separate segments they take milliseconds and look the same at this width.
    chart->setPlottingHint(QCP::phFastPolylines, true);

    QCPAxis* value = chart->yAxis;
    styleAxis(value);
    value->setLabel(valueTitle);
    value->setTickLength(10, 10);
    value->setSubTickLength(0, 5);
    value->ticker()->setTickCount(5);

    QCPAxis* time = chart->xAxis;
    styleAxis(time);
    time->setLabel(QString());
    time->setTicker(QSharedPointer<logcharts::TimeTicker>::create());
    time->setTickLength(0, 10);
    time->setSubTickLength(0, 3);
    time->setRange(0, 1000);
}

}  // namespace

void TTovixLog::SetupCharts(QCustomPlot* ChartLogChart, QCustomPlot* ChartO2Chart, Table* Tab, QScrollArea* Legend)
{
    liveTimer_ = std::make_unique<QTimer>();
    liveTimer_->setInterval(100);
    QObject::connect(liveTimer_.get(), &QTimer::timeout, [this] { OnTimer(); });

    ChartLog = ChartLogChart;
    ChartO2 = ChartO2Chart;
    TableComp = Tab;
    LegendBox = Legend;

    // Both charts or none: the other parts of the component also run without charts.
    if (ChartLog && ChartO2) {
        styleChart(ChartLog, QString());
        styleChart(ChartO2, QStringLiteral("O2"));
        for (int i = 0; i < kSeriesCount; ++i) {
            const SeriesLook& look = kSeries[i];
            QCPGraph* graph = (look.inChartO2 ? ChartO2 : ChartLog)->addGraph();
            graph->setName(QString::fromLatin1(look.title));
            graph->setPen(QPen(QColor::fromRgba(look.colour), 2));
            graph->setVisible(look.shown);
            Series[i] = graph;
        }
        for (int position = 0; position < ChartLog->graphCount(); ++position)
            ChartLog->graph(position)->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
        if (LegendBox)
            buildLegend();
        // The timer lives exactly as long as the log: connections made in its context end with it.
        QObject::connect(ChartLog, &QCustomPlot::mousePress, liveTimer_.get(), [this](QMouseEvent* event) {
            OnChartMouseDown(event->position().x(), event->position().y());
        });
    }

    ClearChannels();
    Logging = false;
    HasData = false;
}

void TTovixLog::buildLegend()
{
    // One toggle per log-chart series in its position's slot, then the marks toggle.
    QWidget* column = LegendBox->widget();
    if (!column) {
        column = new QWidget;
        column->setMinimumSize(LegendBox->width(), kLegendPitch * 14 + kLegendTop);
        LegendBox->setWidget(column);
        LegendBox->setWidgetResizable(true);
    }
    const auto addButton = [&](const QString& caption, int tag, int slot, bool pressed, bool visible) {
        auto* button = new QToolButton(column);
        button->setText(caption);
        button->setProperty("Tag", tag);
        button->setCheckable(true);
        button->setChecked(pressed);
        button->setGeometry(LegendBox->x() + 5, kLegendPitch * slot + kLegendTop, kLegendButtonWidth,
                            kLegendButtonHeight);
        button->setVisible(visible);
        QObject::connect(button, &QToolButton::clicked, liveTimer_.get(), [this, button] { OnLegendClick(button); });
        LegendButtons.append(button);
    };
    const int count = ChartLog->graphCount();
    for (int position = 0; position < count; ++position) {
        const QCPGraph* graph = ChartLog->graph(position);
        addButton(graph->name(), position, position, true, graph->visible());
    }
    addButton(QString::fromLatin1(kMarksCaption), 0, count, false, true);
}

void TTovixLog::OnLegendClick(QAbstractButton* Sender)
{
    const bool pressed = Sender->isChecked();
    if (Sender->text() == QLatin1String(kMarksCaption)) {
        const QCPScatterStyle marks(pressed ? QCPScatterStyle::ssCircle : QCPScatterStyle::ssNone);
        for (int i = 0; i < ChartLog->graphCount(); ++i)
            ChartLog->graph(i)->setScatterStyle(marks);
    } else {
        ChartLog->graph(Sender->property("Tag").toInt())->setVisible(pressed);
    }
    ChartLog->replot(QCustomPlot::rpQueuedReplot);
}

void TTovixLog::OnChartMouseDown(double X, double Y)
{
    if (!HasData)
        return;
    PressX = qint32(X);
    PressY = qint32(Y);
}

void TTovixLog::SetTimeStep(qint32 Samples)
{
    PlotStep = logplot::timeStep(Samples);
}

qint32 TTovixLog::TableValue(qint32 Index, qint32 Second) const
{
    return TableComp ? TableComp->GetCell(Index, Second) : 0;
}

void TTovixLog::SetTableValue(qint32 Index, qint32 Value, qint32 Third)
{
    if (TableComp)
        TableComp->SetCell(Index, Value, Third, 1);
}

void TTovixLog::ClearPlot()
{
    if (!Series[0])  // no charts set up
        return;
    for (QCPGraph* graph : Series)
        graph->data()->clear();
    plottedView_ = {};
    ChartLog->replot(QCustomPlot::rpQueuedReplot);
    ChartO2->replot(QCustomPlot::rpQueuedReplot);
}

void TTovixLog::Plot(qint32 Step)
{
    if (Logging || !Series[0])  // no charts set up
        return;
    logplot::PlotPoints points;
    qint64 samples = 0;
    {
        std::lock_guard lock(Channels.Lock);
        samples = Channels.Log[0].size();
        if (samples < logplot::kMinPlotSamples)
            return;
        points = logplot::plotPoints(
            logplot::plotRange(samples, PlotFrom, PlotTo, Step),
            [this](qint64 m, LogRecord& r) { channelrecords::read(Channels, m, r); },
            [this](qint32 index, qint32 second) { return TableValue(index, second); });
    }
    for (QCPGraph* graph : Series)
        graph->data()->clear();
    for (int s = 0; s < logplot::kPlotSeriesCount; ++s)
        Series[kPlottedSeries[s]]->setData(points.Keys, points.Values[s], true);
    if (!points.Keys.isEmpty()) {
        Series[kConverterSeries]->setVisible(true);
        AngleView = true;
    }
    HasData = true;

    // A new log or window is shown whole; a re-plot of the same one (a table change) keeps
    // the range the user zoomed or scrolled to.
    const PlottedView view{samples, PlotFrom, PlotTo};
    if (view != plottedView_ && !points.Keys.isEmpty()) {
        ChartLog->xAxis->setRange(0, points.Keys.back());
        ChartLog->yAxis->rescale(true);
        logcharts::followTimeRange(*ChartLog, *ChartO2);
    }
    plottedView_ = view;
    ChartO2->yAxis->rescale(true);
    // Drawn on the next event-loop turn, once for all changes made until then.
    ChartLog->replot(QCustomPlot::rpQueuedReplot);
    ChartO2->replot(QCustomPlot::rpQueuedReplot);
}

void TTovixLog::OnChartGesture()
{
    if (!HasData || !Series[0])
        return;
    const auto span = [](const QCPAxis* axis) {
        const QCPRange r = axis->range();
        return logplot::AxisSpan{r.lower, r.upper, axis->coordToPixel(r.lower), axis->coordToPixel(r.upper)};
    };
    const auto tap = logplot::tapPoint(PressX, PressY, span(ChartLog->xAxis), span(ChartLog->yAxis));
    if (!tap)
        return;
    PressX = 0;  // the press is used up

    // The pick walks the first series of the log chart.
    const QCPGraph* first = ChartLog->graph(0);
    QVector<double> keys;
    keys.reserve(first->dataCount());
    for (auto it = first->data()->constBegin(); it != first->data()->constEnd(); ++it)
        keys.append(it->key);
    const qsizetype picked = logplot::pickPoint(keys, tap->TimeMs);
    if (picked < 0)
        return;  // no point picked: nothing to set or draw
    const auto byte = [](double v) { return qint32(std::clamp(std::trunc(v), 0.0, 255.0)); };
    const qint32 index = byte((first->data()->constBegin() + picked)->value);
    const qint32 value = byte(tap->Value);
    const QCPGraph* tps = Series[kTpsSeries];
    const qint32 tpsValue = picked < tps->dataCount() ? qint32((tps->data()->constBegin() + picked)->value) : 0;
    SetTableValue(index, value, tpsValue);
    Plot(PlotStep);
}
