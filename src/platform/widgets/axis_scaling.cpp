/*
 * Keeps the scaling mode of an axis in a dynamic property of the axis itself, stored inverted so
 * that an axis without the property reads as automatic.
 */
#include "platform/widgets/axis_scaling.h"

namespace platform {

namespace {
constexpr char kFixed[] = "fixedScale";
}

bool isAutomatic(const QCPAxis* axis)
{
    return !axis->property(kFixed).toBool();
}

void setAutomatic(QCPAxis* axis, bool on)
{
    axis->setProperty(kFixed, !on);
    if (on)
        axis->rescale(true);
}

void fitAutomaticAxes(QCustomPlot* chart)
{
    for (QCPAxis* axis : {chart->xAxis, chart->yAxis})
        if (isAutomatic(axis))
            axis->rescale(true);
}

}  // namespace platform
