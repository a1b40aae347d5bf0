// The table chart's look and its series; drawing the values is the chart's own business.
#include "converter/table.h"

#include <QButtonGroup>
#include <QToolButton>
#include <qcustomplot.h>

namespace {

constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 25;
constexpr int kButtonRightOffset = 78;
constexpr int kButtonPitch = 33;
constexpr int kButtonTop = 8;

// Gives both axes the same look. The range ends at 110 so that points at 100 percent stay clear of
// the edge. Ticks reach 10 pixels to both sides of the axis line, subticks only inward.
void styleAxis(QCPAxis* axis, const QString& title, int subTickLength)
{
    axis->setRange(0, 110);
    axis->setLabel(title);
    axis->setLabelFont(QFont(axis->labelFont().family(), 12));
    axis->setLabelColor(Qt::black);
    axis->setTickLabelColor(Qt::black);
    axis->setBasePen(QPen(Qt::black));
    axis->setTickLength(10, 10);
    axis->setSubTickLength(subTickLength, 0);
    axis->ticker()->setTickStepStrategy(QCPAxisTicker::tssReadability);
    axis->setSubTicks(true);
}

}  // namespace

// Adds the four series, then their selector buttons, in that order, because each button takes its
// name and index from a graph that must already exist.
void Table::SetupChart(QCustomPlot* Chart_, const QString& SeriesName, quint32 SeriesColour)
{
    Chart = Chart_;
    // Graphs already on the chart are counted first, so the button loop below covers just those
    // added here.
    const int firstAdded = Chart->graphCount();

    QLinearGradient back(0, 0, 0, 1);
    // Coordinates are fractions of the filled area, so the gradient from 0 to 1 spans the plot's
    // full height at any size.
    back.setCoordinateMode(QGradient::ObjectBoundingMode);
    back.setColorAt(0, QColor::fromRgba(0xFFFFFFFF));
    back.setColorAt(0.5, QColor::fromRgba(0xFF204472));
    back.setColorAt(1, QColor::fromRgba(0xFFFFFFFF));
    Chart->axisRect()->setBackground(QBrush(back));
    Chart->setNotAntialiasedElements(QCP::aeNone);
    styleAxis(Chart->yAxis, QString::fromUtf8("Выход конв."), 5);
    styleAxis(Chart->xAxis, QString::fromUtf8("Датчик/Sensor"), 3);
    Chart->legend->setVisible(false);

    // Each row points to the member that receives its graph. On a chart without earlier graphs the
    // row order gives indices 0 to 3, matching maf::EditSeries; reordering rows would break that
    // match.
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
    selectors->setObjectName(QStringLiteral("1"));
    const auto addButton = [this](const QString& text, int slot) {
        auto* button = new QToolButton(Chart);
        button->setText(text);
        button->setObjectName(text);
        button->setCheckable(true);
        // Placed from the chart's width at this moment, 8 pixels from its right edge (78 - 70).
        // Slot 0 starts at y = 8, slot 4 at 33 × 4 + 8 = 140.
        button->setGeometry(Chart->width() - kButtonRightOffset, kButtonPitch * slot + kButtonTop, kButtonWidth,
                            kButtonHeight);
        button->hide();
        LegendButtons.push_back(button);
        return button;
    };
    for (int n = firstAdded; n < Chart->graphCount(); ++n) {
        QToolButton* button = addButton(Chart->graph(n)->name(), n);
        // The tag carries the graph's index on the chart, so a selector can be traced back to its
        // series.
        button->setProperty("tag", n);
        selectors->addButton(button);
    }
    LegendButtons.front()->setChecked(true);
    // Stays outside the exclusive group, so checking it leaves the chosen series selected.
    addButton(QStringLiteral("Interpolate"), Chart->graphCount());
}
