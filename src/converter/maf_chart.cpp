/*
 * Converts between raw 0..255 values, axis percentages and pixels for a chart. valueAt maps a
 * pixel to axis values, nearestPoint picks the point closest to an x, and the two window functions
 * choose an axis range through around.
 */
#include "converter/maf_chart.h"

namespace mafchart {

namespace {

float percentF(qint32 v)
{
    return static_cast<float>(v) * 100.0f / 255.0f;
}

Range around(float low, float high)
{
    Range r{low - 10.0f, high + 10.0f};
    // Reached when low exceeds high by 20 or more: 80 and 40 give 70..50, which becomes 30..50.
    if (r.upper <= r.lower)
        r.lower = r.upper - 20.0f;
    return r;
}

}  // namespace

double percentOf255(qint64 v)
{
    return static_cast<double>(static_cast<long double>(v) * 100 / 255);
}

std::optional<ChartPoint> valueAt(float pixelX, float pixelY, const PlotArea& plot, const Range& bottomAxis,
                                  const Range& leftAxis)
{
    if (!(plot.right > plot.left) || !(plot.bottom > plot.top))
        return std::nullopt;
    if (pixelX < plot.left || pixelX > plot.right || pixelY < plot.top || pixelY > plot.bottom)
        return std::nullopt;
    ChartPoint p;
    p.x = bottomAxis.lower + (bottomAxis.upper - bottomAxis.lower) * (pixelX - plot.left) / (plot.right - plot.left);
    // Measured from the bottom, since pixel y grows downwards. Unlike x, y is not clamped.
    p.y = leftAxis.lower + (leftAxis.upper - leftAxis.lower) * (plot.bottom - pixelY) / (plot.bottom - plot.top);
    if (p.x < 0)
        p.x = 0;
    if (p.x > 100)
        p.x = 100;
    return p;
}

// Needs ascending xs. A tie at the midpoint goes to the lower index; an x outside the points, or
// fewer than two points, gives -1.
int nearestPoint(const std::vector<double>& xs, float x)
{
    const double v = x;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const double a = xs[i];
        const double c = xs[i + 1];
        const double half = (a + c) / 2;
        if (a <= v && v <= half)
            return static_cast<int>(i);
        if (half <= v && v <= c)
            return static_cast<int>(i + 1);
    }
    return -1;
}

Range correctionWindow(qint32 begin, qint32 end)
{
    return around(percentF(begin), percentF(end));
}

Range outputWindow(qint32 output)
{
    const float o = percentF(output);
    return around(o, o);
}

}  // namespace mafchart
