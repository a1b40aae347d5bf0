#pragma once
// The log component: the live stream's reader thread, the sample channels, the live values
// for the dashboard, the log charts and the .log files.
#include "app/core/broadcaster.h"
#include "log/sample_channels.h"

#include <QList>
#include <QString>
#include <array>
#include <atomic>
#include <memory>

class QAbstractButton;
class QCPGraph;
class QCustomPlot;
class QTimer;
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

    void OnTimer();
    void ClearChannels();
    void Redraw();
    QTimer* LiveTimer() const { return liveTimer_.get(); }

    TLogChannels Channels;
    bool AngleView = true;
    QCustomPlot* ChartLog = nullptr;
    QCustomPlot* ChartO2 = nullptr;
    QScrollArea* LegendBox = nullptr;
    Table* TableComp = nullptr;
    QString FileName;
    std::atomic<bool> HasData{false};
    qint32 TpsClosedCount = 0;
    qint32 TpsOpenCount = 0;
    qint32 PlotFrom = 0;
    qint32 PlotTo = 0;
    qint32 PlotStep = 0;
    bool Logging = false;
    qint32 PressX = 0;
    qint32 PressY = 0;

    // ---- .log files, log charts and plotting (tovix_log_files.cpp, log_charts.cpp) ----------
    static constexpr int kSeriesCount = 15;
    // Writes the log to Name, ".log" appended unless it ends so; shows its failures.
    void SaveLog(const QString& Name);
    // Replaces the log by the file's and plots it; refused while a recording runs.
    void LoadLog(const QString& Name);
    // PlotStep for a window of that many samples.
    void SetTimeStep(qint32 Samples);
    // Draws PlotFrom .. PlotTo into the two charts; nothing while recording or under 118 samples.
    void Plot(qint32 Step);
    // A legend button was toggled: shows or hides its series, or the point marks ("*****").
    void OnLegendClick(QAbstractButton* Sender);
    // A press on ChartLog at chart pixels X, Y; kept for the double-tap pick while a log is plotted.
    void OnChartMouseDown(double X, double Y);
    // The double-tap pick: sets the table cell under the last press and re-plots.
    void OnChartGesture();
    // The table value at Index (0 outside the table).
    qint32 TableValue(qint32 Index, qint32 Second) const;
    // Sets a learned table value.
    void SetTableValue(qint32 Index, qint32 Value, qint32 Third);

    // The 15 series, in field order: 13 in ChartLog, "O2" and "O2SM" (8 and 13) in ChartO2.
    std::array<QCPGraph*, kSeriesCount> Series{};
    // The 13 series buttons, then "*****".
    QList<QAbstractButton*> LegendButtons;

private:
    // What Plot last drew; a re-plot of the same keeps the user's zoom and scroll.
    struct PlottedView {
        qint64 Samples = -1;
        qint32 From = 0;
        qint32 To = 0;
        bool operator==(const PlottedView&) const = default;
    };
    PlottedView plottedView_;
    // ---- end of .log files, log charts and plotting -------------------------------------------

    TabGrid* Grid = nullptr;
    TRXTX* RxTx = nullptr;
    TTovixBroadcaster* Broadcaster = nullptr;
    std::unique_ptr<QTimer> liveTimer_;
};
