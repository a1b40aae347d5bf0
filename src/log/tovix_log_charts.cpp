// Log charts, plotting and .log files. Placeholder until they are built: the charts and the
// table are bound and the live-values timer exists, but no series is created, nothing is
// drawn and nothing is saved.
#include "log/tovix_log.h"

#include <QTimer>

void TTovixLog::SetupCharts(QCustomPlot* ChartLog, QCustomPlot* ChartO2, Table* TableComp, QScrollArea* LegendBox)
{
    this->ChartLog = ChartLog;
    this->ChartO2 = ChartO2;
    this->TableComp = TableComp;
    this->LegendBox = LegendBox;
    ClearChannels();
    HasData = false;
    Logging = false;
    liveTimer_ = std::make_unique<QTimer>();
    liveTimer_->setInterval(100);
    QObject::connect(liveTimer_.get(), &QTimer::timeout, [this] { OnTimer(); });
}

void TTovixLog::SetTimeStep(qint32 Samples)
{
    PlotStep = Samples > 0 ? Samples : 0;
}

void TTovixLog::Plot(qint32)
{
}

void TTovixLog::SaveLog(const QString&)
{
}
