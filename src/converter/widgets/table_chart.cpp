// The table chart and the dashboard chart: their look, their series drawn from the table, and
// the pick of a table point with the mouse.
#include "converter/maf_chart.h"
#include "converter/widgets/table.h"
#include "platform/widgets/axis_scaling.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QToolButton>
#include <qcustomplot.h>

namespace {

// The buttons form a column at the right edge: a 78 pixel offset less the 70 pixel width leaves an
// 8 pixel margin, and a pitch of 33 with a height of 25 leaves 8 pixels between buttons. Slot 2
// starts at y = 33 × 2 + 8 = 74.
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 25;
constexpr int kButtonRightOffset = 78;
constexpr int kButtonPitch = 33;
constexpr int kButtonTop = 8;

void styleAxis(QCPAxis* axis, const QString& title, int subTickLength)
{
    axis->setRange(0, 110);
    axis->setLabel(title);
    axis->setLabelFont(QFont(axis->labelFont().family(), 12));
    axis->setLabelColor(Qt::black);
    axis->setTickLabelColor(Qt::black);
    axis->setBasePen(QPen(Qt::black));
    axis->setTickLength(10, 10);
    // The two lengths are inside and outside the plot, so the small ticks point inwards only,
    // while the main ticks cross the axis line.
    axis->setSubTickLength(subTickLength, 0);
    axis->ticker()->setTickStepStrategy(QCPAxisTicker::tssReadability);
    axis->setSubTicks(true);
}

// 100 percent of 255 and a little room above it.
constexpr double kValueAxisTop = 110;

// The curve of `count` values, the k-th at x = k × spacing in percent of 255.
void drawCurve(QCPGraph* graph, int count, int spacing, const std::function<qint64(int)>& valueAt)
{
    QVector<double> keys(count);
    QVector<double> values(count);
    for (int k = 0; k < count; ++k) {
        // With 64 values and a spacing of 4 the last key is 63 × 4 = 252, about 98.8 percent, so a
        // short correction curve spans nearly the same width as a curve with one value per key.
        keys[k] = mafchart::percentOf255(static_cast<qint64>(k) * spacing);
        values[k] = mafchart::percentOf255(valueAt(k));
    }
    // The true tells QCustomPlot that the keys are already sorted. That holds because they rise
    // with k; a negative spacing would break it.
    graph->setData(keys, values, true);
}

struct DashSeriesStyle {
    QString title;
    QRgb colour;
    int width;
    int markerSize;  // 0: no markers
    bool active;
    bool linesBetween;
};

}  // namespace

void Table::SetupChart(QCustomPlot* Chart_, const QString& SeriesName, quint32 SeriesColour)
{
    Chart = Chart_;
    // The graphs already in the chart are counted first, so the selector loop below covers just
    // the four graphs added here.
    const int firstAdded = Chart->graphCount();

    QLinearGradient back(0, 0, 0, 1);
    // In this mode the gradient's coordinates run from 0 to 1 across the painted rectangle, so the
    // colours stretch with the plot area.
    back.setCoordinateMode(QGradient::ObjectBoundingMode);
    back.setColorAt(0, QColor::fromRgba(0xFFFFFFFF));
    back.setColorAt(0.5, QColor::fromRgba(0xFF204472));
    back.setColorAt(1, QColor::fromRgba(0xFFFFFFFF));
    Chart->axisRect()->setBackground(QBrush(back));
    Chart->setNotAntialiasedElements(QCP::aeNone);
    styleAxis(Chart->yAxis, QString::fromUtf8("Выход конв."), 5);
    styleAxis(Chart->xAxis, QString::fromUtf8("Датчик/Sensor"), 3);
    Chart->legend->setVisible(false);

    // Each row ties a member to its look, and the loop stores the new graph through the pointer.
    // The row order matters: it becomes the order of LegendButtons, and SelectedSeries turns a
    // position there into a maf::EditSeries.
    const struct {
        QCPGraph** series;
        QString name;
        QRgb colour;
        bool shown;
    } series[] = {
        {&TableSeries, SeriesName, SeriesColour, true},
        {&IatCorrSeries, QStringLiteral("IATCorr"), 0xFF0000FF, false},
        {&EctCorrSeries, QStringLiteral("ECTCorr"), 0xFFBF00BF, false},
        {&TrainedSeries, QStringLiteral("Trained"), 0xFF008000, true},
    };
    for (const auto& s : series) {
        QCPGraph* graph = Chart->addGraph();
        graph->setName(s.name);
        graph->setPen(QPen(QColor::fromRgba(s.colour), 2));
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 5));
        graph->setVisible(s.shown);
        *s.series = graph;
    }

    // One selector per series (an exclusive group), then "Interpolate"; all hidden until chosen.
    auto* selectors = new QButtonGroup(Chart);
    // SelectedSeries recognises the series selectors by this group name, so the two must change
    // together.
    selectors->setObjectName(QStringLiteral("1"));
    const auto addButton = [this](const QString& text, int slot) {
        auto* button = new QToolButton(Chart);
        button->setText(text);
        button->setObjectName(text);
        button->setCheckable(true);
        button->setGeometry(Chart->width() - kButtonRightOffset, kButtonPitch * slot + kButtonTop, kButtonWidth,
                            kButtonHeight);
        button->hide();
        LegendButtons.push_back(button);
        return button;
    };
    for (int n = firstAdded; n < Chart->graphCount(); ++n) {
        QToolButton* button = addButton(Chart->graph(n)->name(), n);
        button->setProperty("tag", n);
        selectors->addButton(button);
    }
    // One selector is checked from the start, so SelectedSeries has an answer before the user has
    // clicked any of them.
    LegendButtons.front()->setChecked(true);
    QToolButton* interpolate = addButton(QStringLiteral("Interpolate"), Chart->graphCount());
    // The lambdas use this table, but their context objects are the chart and a button, so the
    // table's end would not cut them. The handles are kept for DisconnectCharts to do it.
    ChartConnections = {
        QObject::connect(interpolate, &QToolButton::clicked, interpolate,
                         [this, interpolate] { OnInterpolateClick(interpolate); }),
        QObject::connect(Chart, &QCustomPlot::mousePress, Chart,
                         [this](QMouseEvent* e) {
                             // Qt reports the second press of a double click as the double click
                             // itself, so OnChartClick works with the position stored by the first
                             // press.
                             OnChartMouseDown(static_cast<float>(e->position().x()), static_cast<float>(e->position().y()));
                         }),
        QObject::connect(Chart, &QCustomPlot::mouseDoubleClick, Chart, [this] { OnChartClick(Chart); }),
    };
}

void Table::DisconnectCharts()
{
    for (const QMetaObject::Connection& c : ChartConnections)
        QObject::disconnect(c);
    ChartConnections.clear();
}

void Table::RefreshChart()
{
    // SetupChart sets the four series together, so testing one of them covers all.
    if (Chart && TableSeries) {
        drawCurve(TableSeries, maf::kCellCount, 1, [this](int i) { return GetCell(i); });
        // Entry k of a correction block stands at table position 4k: k = 10 is drawn at 40 of 255,
        // about 15.7 percent.
        drawCurve(IatCorrSeries, 64, 4, [this](int k) { return GetCell(IatFirst() + k); });
        drawCurve(EctCorrSeries, 64, 4, [this](int k) { return GetCell(EctFirst() + k); });
        if (TrainedShown)
            drawCurve(TrainedSeries, maf::kCellCount, 1, [this](int i) { return TrainedValue(i); });
        else
            TrainedSeries->data()->clear();
        // A queued replot waits for the event loop, so several refreshes in a row cost one
        // drawing.
        Chart->replot(QCustomPlot::rpQueuedReplot);
    }
    RefreshDashChart();
}

qint64 Table::TrainedValue(int Cell) const
{
    // A cell without a trained value counts as 0, so a curve over all cells can be drawn even when
    // TrainedValues is shorter.
    return Cell >= 0 && Cell < static_cast<int>(TrainedValues.size()) ? TrainedValues[Cell] : 0;
}

void Table::InitDashChart(QCustomPlot* Chart_)
{
    // The live values are reset even when no chart is given; a null chart then leaves
    // RefreshDashChart with nothing to do.
    WindowBegin = WindowEnd = LiveInput = LiveOutput = 0;
    DashChart = Chart_;
    DashChartBuilt = DashChart != nullptr;
    if (!DashChart)
        return;
    // The first three follow the table chart's series.
    const auto titleOf = [](QCPGraph* g, const char* name) { return g ? g->name() : QString::fromLatin1(name); };
    const auto colourOf = [](QCPGraph* g, QRgb colour) { return g ? g->pen().color().rgba() : colour; };
    const QRgb iatColour = colourOf(IatCorrSeries, 0xFF0000FF);
    const QRgb ectColour = colourOf(EctCorrSeries, 0xFFBF00BF);
    // The row number is the index RefreshDashChart uses: 0 to 3 are curves, 4 and 5 the window's
    // edges, 6 to 8 single live points. The loop runs to DashSeries.size(), so every slot there
    // needs a row here.
    const DashSeriesStyle styles[] = {
        {titleOf(TableSeries, "Tab1"), colourOf(TableSeries, 0xFFFF0000), 2, 5, true, true},
        {titleOf(IatCorrSeries, "IATCorr"), iatColour, 2, 0, false, true},
        {titleOf(EctCorrSeries, "ECTCorr"), ectColour, 2, 0, false, true},
        {QStringLiteral("Learned"), 0xFF008000, 2, 0, true, true},
        {QStringLiteral("Beg"), 0xFF0000FF, 1, 0, true, true},
        {QStringLiteral("End"), 0xFF0000FF, 1, 0, true, true},
        {QStringLiteral("ConvOut"), 0xFFFF0000, 1, 6, true, false},
        {QStringLiteral("IATCorr"), iatColour, 1, 5, false, false},
        {QStringLiteral("ECTCorr"), ectColour, 1, 5, false, false},
    };
    for (size_t n = 0; n < DashSeries.size(); ++n) {
        const DashSeriesStyle& style = styles[n];
        QCPGraph* graph = DashChart->addGraph();
        graph->setName(style.title);
        graph->setPen(QPen(QColor::fromRgba(style.colour), style.width));
        graph->setLineStyle(style.linesBetween ? QCPGraph::lsLine : QCPGraph::lsNone);
        if (style.markerSize > 0)
            graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, style.markerSize));
        graph->setVisible(style.active);
        DashSeries[n] = graph;
    }
    RefreshDashChart();
}

void Table::RefreshDashChart()
{
    if (!DashChartBuilt || !DashChart)
        return;
    drawCurve(DashSeries[0], maf::kCellCount, 1, [this](int i) { return GetCell(i); });
    drawCurve(DashSeries[1], 64, 4, [this](int k) { return GetCell(IatFirst() + k); });
    drawCurve(DashSeries[2], 64, 4, [this](int k) { return GetCell(EctFirst() + k); });
    if (TrainedShown)
        drawCurve(DashSeries[3], maf::kCellCount, 1, [this](int i) { return TrainedValue(i); });
    else
        DashSeries[3]->data()->clear();
    const double b = mafchart::percentOf255(WindowBegin);
    const double e = mafchart::percentOf255(WindowEnd);
    // Two points with the same key make a vertical line: a WindowBegin of 51 is 20 percent, so the
    // line stands at x = 20 and runs from 0 to 110.
    DashSeries[4]->setData({b, b}, {0, kValueAxisTop}, true);
    DashSeries[5]->setData({e, e}, {0, kValueAxisTop}, true);
    DashSeries[6]->setData({mafchart::percentOf255(LiveInput)}, {mafchart::percentOf255(LiveOutput)}, true);
    // The correction is a signed byte: 246 is taken as -10 and drawn at about -3.9 percent, below
    // the zero line.
    DashSeries[7]->setData({mafchart::percentOf255(LiveIatPosition)},
                           {mafchart::percentOf255(static_cast<qint8>(LiveIatCorrection))}, true);
    DashSeries[8]->setData({mafchart::percentOf255(LiveEctPosition)},
                           {mafchart::percentOf255(static_cast<qint8>(LiveEctCorrection))}, true);

    // The x axis decides for both: when it is automatic both axes are fitted, otherwise both are
    // set from the correction window and the live output.
    if (platform::isAutomatic(DashChart->xAxis)) {
        platform::fitAutomaticAxes(DashChart);
    } else {
        const mafchart::Range x = mafchart::correctionWindow(WindowBegin, WindowEnd);
        const mafchart::Range y = mafchart::outputWindow(LiveOutput);
        DashChart->xAxis->setRange(x.lower, x.upper);
        DashChart->yAxis->setRange(y.lower, y.upper);
    }
    DashChart->replot(QCustomPlot::rpQueuedReplot);
}

void Table::OnChartMouseDown(float X, float Y)
{
    CursorX = X;
    CursorY = Y;
    CursorPressed = true;
}

// Turns the stored press from pixels into chart values, finds the table point nearest in x and
// hands its index, with the clicked height, to SetPointFromChart.
void Table::OnChartClick(QObject*)
{
    // A press serves one double click: a second one without a new press does nothing.
    if (!CursorPressed || !TableSeries)
        return;
    CursorPressed = false;
    QCPAxis* bottom = TableSeries->keyAxis();
    QCPAxis* left = TableSeries->valueAxis();
    const auto pixel = [](QCPAxis* axis, double v) { return static_cast<float>(axis->coordToPixel(v)); };
    // Pixel rows grow downwards, so the lower end of the vertical axis normally has the larger
    // pixel value.
    const mafchart::PlotArea plot{pixel(bottom, bottom->range().lower), pixel(bottom, bottom->range().upper),
                                  pixel(left, left->range().lower), pixel(left, left->range().upper)};
    const auto rangeOf = [](QCPAxis* axis) {
        return mafchart::Range{static_cast<float>(axis->range().lower), static_cast<float>(axis->range().upper)};
    };
    const std::optional<mafchart::ChartPoint> at = mafchart::valueAt(CursorX, CursorY, plot, rangeOf(bottom), rangeOf(left));
    if (!at)
        return;
    // RefreshChart draws one point per cell, so a point's index is its cell: x = 40 percent
    // belongs to index 102, as 102 / 255 = 0.4. The table series serves for this whichever series
    // is being edited.
    std::vector<double> xs;
    xs.reserve(static_cast<size_t>(TableSeries->dataCount()));
    for (auto it = TableSeries->data()->constBegin(); it != TableSeries->data()->constEnd(); ++it)
        xs.push_back(it->key);
    const int index = mafchart::nearestPoint(xs, at->x);
    if (index >= 0)
        SetPointFromChart(static_cast<float>(index), at->y);
}
