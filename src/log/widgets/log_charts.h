#pragma once
// The log tab's charts beyond the log component: the time axis and the O2 chart following
// the log chart's time range.
#include <qcustomplot.h>

namespace logcharts {

// Time axis of the log charts: milliseconds labelled "h:m:s:z", whole-second steps, 9 minor
// ticks between labels.
class TimeTicker : public QCPAxisTicker {
protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
};

// Gives the follower's time axis the leader's visible time range, whatever it was before.
void followTimeRange(const QCustomPlot& leader, QCustomPlot& follower);

}  // namespace logcharts
