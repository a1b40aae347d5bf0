#pragma once
// A log component with its two charts and legend box, message boxes answered by a script.
#include "log/widgets/tovix_log.h"
#include "platform/dialogs.h"

#include <QScrollArea>
#include <qcustomplot.h>

struct LogWithCharts {
    LogWithCharts()
    {
        chartLog.resize(800, 400);
        chartO2.resize(800, 200);
        log.SetupCharts(&chartLog, &chartO2, nullptr, &legend);
    }

    // As the end of a recording or a load does it: the whole log but its last 20 samples.
    void plotWhole()
    {
        qint32 n = 0;
        {
            std::lock_guard lock(log.Channels.Lock);
            n = qint32(log.Channels.Log[0].size());
        }
        log.PlotFrom = 0;
        log.PlotTo = n - 20;
        log.SetTimeStep(n - 20);
        log.Plot(log.PlotStep);
    }

    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs scoped{dialogs};
    QCustomPlot chartLog;
    QCustomPlot chartO2;
    QScrollArea legend;
    TTovixLog log{nullptr, nullptr, nullptr};
};
