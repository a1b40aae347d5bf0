#pragma once
// The arithmetic of the MAF table's charts, without widgets: where a table value stands, which
// table point a click on the chart picks, and the dashboard chart's window around the correction
// range and the converter's output.
#include <QtGlobal>
#include <optional>
#include <vector>

namespace mafchart {

// Cells and values are drawn in percent of 255 (cell i at i × 100 / 255).
double percentOf255(qint64 v);

// The plot area in the chart's pixels: `bottom` lies below `top` on the screen.
struct PlotArea {
    float left = 0;
    float right = 0;
    float bottom = 0;
    float top = 0;
};

struct Range {
    float lower = 0;
    float upper = 0;
};

struct ChartPoint {
    float x = 0;
    float y = 0;
};

// The chart values under a pixel of the plot area, in single precision, the horizontal one
// clamped to 0..100. Nothing outside the plot area or for an empty one.
std::optional<ChartPoint> valueAt(float pixelX, float pixelY, const PlotArea& plot, const Range& bottomAxis,
                                  const Range& leftAxis);

// The point whose half-way marks to its neighbours enclose `x`, among points sorted by their
// horizontal positions `xs`; -1 when none does.
int nearestPoint(const std::vector<double>& xs, float x);

// The dashboard chart's manual axes: 10 on either side of the correction window (cells), or of
// the converter's output; a reversed window keeps 20 below its upper end.
Range correctionWindow(qint32 begin, qint32 end);
Range outputWindow(qint32 output);

}  // namespace mafchart
