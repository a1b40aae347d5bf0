#pragma once
// The log component: the live stream's reader thread, the sample channels, the live values
// for the dashboard, the log charts and the .log files.
#include "app/core/broadcaster.h"

class QCustomPlot;
class QScrollArea;
class TRXTX;
class Table;
struct TabGrid;

class TTovixLog : public TMessageReceiver {
public:
    // Subscribes itself to the bus.
    TTovixLog(TabGrid* Grid, TRXTX* RxTx, TTovixBroadcaster* Broadcaster);
    ~TTovixLog() override;
    TTovixLog(const TTovixLog&) = delete;
    TTovixLog& operator=(const TTovixLog&) = delete;

    void Dispatch(TBroadcastMessage& Message) override;
    void SetupCharts(QCustomPlot* ChartLog, QCustomPlot* ChartO2, Table* TableComp, QScrollArea* LegendBox);
    // Saves the recorded log as a .log file; reports its own failures.
    void SaveLog(const QString& FileName);
    // Loads a .log file and plots it; reports its own failures.
    void LoadLog(const QString& FileName);

private:
    TabGrid* Grid = nullptr;
    TRXTX* RxTx = nullptr;
    TTovixBroadcaster* Broadcaster = nullptr;
};
