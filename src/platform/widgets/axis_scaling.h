#pragma once
// Automatic scaling of a chart axis, as chart packs have it: an automatic axis is fitted to the
// data whenever its chart's data are redrawn; a fixed one keeps the range it has. Axes start
// automatic. Whoever fills a chart fits only its automatic axes (fitAutomaticAxes).
#include <qcustomplot.h>

namespace platform {

bool isAutomatic(const QCPAxis* axis);
// Switching an axis to automatic fits it to the data at once.
void setAutomatic(QCPAxis* axis, bool on);
// Fits the chart's automatic bottom and left axes to its visible data.
void fitAutomaticAxes(QCustomPlot* chart);

}  // namespace platform
