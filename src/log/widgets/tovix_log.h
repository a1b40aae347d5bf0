#pragma once
// The log component: the live stream's start and stop, the 22 sample channels that the reader
// thread fills, the live values for the dashboard, and the state that the log charts, the
// .log files and the correction controls share.
#include "bus/broadcaster.h"
#include "log/sample_channels.h"

#include <QList>
#include <QString>
#include <array>
#include <atomic>
#include <memory>

class QAbstractButton;
class QCPGraph;
class QCustomPlot;
class QScrollArea;
class QTimer;
class TLogThread;
class TRXTX;
class Table;
struct TabGrid;

class TTovixLog : public TMessageReceiver {
public:
    // Subscribes itself to the bus.
    TTovixLog(TabGrid* Grid, TRXTX* RxTx, TTovixBroadcaster* Broadcaster);
    // Stops and joins the reader thread whatever the link's state.
    ~TTovixLog() override;
    TTovixLog(const TTovixLog&) = delete;
    TTovixLog& operator=(const TTovixLog&) = delete;

    // MSG_LOG_START runs StartLog, MSG_LOG_STOP runs StopLog; other ids are ignored.
    void Dispatch(TBroadcastMessage& Message) override;
    // Binds the charts and the table and creates the 100 ms live-values timer (disabled).
    void SetupCharts(QCustomPlot* ChartLog, QCustomPlot* ChartO2, Table* TableComp, QScrollArea* LegendBox);

    // Empties the channels, starts a reader and the timer. The reader takes the link, purges it
    // and sends "fiusfiul" on its own thread; a link that fails there is a lost link.
    void StartLog(const TLogStartMessage& Message);
    // Stops the timer and the reader, sends "fius", then smooths and plots what was read. The
    // steps after the send run even when the link cannot send; its error then passes on.
    void StopLog();
    // The live-values tick: MSG_LIVE_DATA with the newest samples, unless there are none yet or
    // a lost link is being re-established.
    void OnTimer();
    // Log channel 12 := the centred 40-sample mean of log channel 6, indices Start .. End - 1.
    void SmoothO2(qint32 Start, qint32 End);
    // Re-plots when the log holds plotted data (after a table undo or redo).
    void Redraw();
    // Empties log channels 0..13, then live channels 0..7 (takes the channel lock).
    void ClearChannels();
    void SetDefaults();
    // A throttle count as a percentage between the calibration counts of the last .log file.
    qint32 TpsPercent(qint32 Count) const;
    // Sets PlotStep for a window of that many samples (log plotting).
    void SetTimeStep(qint32 Samples);
    // Draws PlotFrom .. PlotTo into the two charts (log plotting).
    void Plot(qint32 Step);

    // Stops the reader and waits for it, whatever the link's state; what it still hands to the
    // UI thread is dropped. Call on the UI thread.
    void StopReader();
    // After a stop, before another command takes the link: serves the UI until the reader has
    // let go of the link, for kLinkReleaseMs at most; false when it still holds it.
    static constexpr qint64 kLinkReleaseMs = 3000;
    bool WaitForLinkRelease();

    TRXTX* RxTx = nullptr;
    TTovixBroadcaster* Broadcaster = nullptr;
    TabGrid* Grid = nullptr;

    // The 22 sample channels and the channel lock (see sample_channels.h).
    TLogChannels Channels;

    bool AngleView = true;
    qint32 ForcedIdleRpm = 1200;
    qint32 ForcedIdleTps = 2;
    qint32 Fast = 2;
    qint32 Fine = 4;
    QCustomPlot* ChartLog = nullptr;
    QCustomPlot* ChartO2 = nullptr;
    QScrollArea* LegendBox = nullptr;
    Table* TableComp = nullptr;
    QString FileName;
    // Written by the reader thread and the UI thread.
    std::atomic<bool> HasData{false};
    std::atomic<bool> MarkerOn{false};
    bool AutoCorrectionOn = false;
    qint32 AutoCorrType = 0;
    bool VFall = false;
    qint32 MafPulsations = 10;
    qint32 Correction = 0;
    qint32 TpsClosedCount = 0;
    qint32 TpsOpenCount = 0;
    qint32 PlotFrom = 0;
    qint32 PlotTo = 0;
    qint32 PlotStep = 0;
    bool Logging = false;
    qint32 PressX = 0;
    qint32 PressY = 0;
    qint32 O2SensorType = 0;
    bool Stopped = true;

    // The live-values timer, created by SetupCharts.
    QTimer* LiveTimer() const { return liveTimer_.get(); }
    // The reader of the current stream, if one was started.
    TLogThread* Thread() const { return thread_.get(); }
    // Set once the log is being destroyed: the reader's UI calls do nothing from then on.
    bool closing() const { return closing_.load(); }

    // ---- .log files, log charts and plotting (tovix_log_files.cpp, log_charts.cpp) ----------
    // SetupCharts, SetTimeStep and Plot, declared above, are defined in log_charts.cpp.
    static constexpr int kSeriesCount = 15;
    // Writes the log to Name, ".log" appended unless it ends so; shows its failures.
    void SaveLog(const QString& Name);
    // Replaces the log by the file's and plots it; refused while a recording runs.
    void LoadLog(const QString& Name);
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
    // Empties both charts, so no curves stay of a log that is gone.
    void ClearPlot();
    void buildLegend();
    // ---- end of .log files, log charts and plotting -------------------------------------------

    // Serves the UI while the reader runs: until it ended (true), the program closes, or
    // `limitMs` passed on the process clock or in real time (negative: no limit).
    bool serveUiWhileReaderRuns(qint64 limitMs);

    std::unique_ptr<QTimer> liveTimer_;
    std::unique_ptr<TLogThread> thread_;
    std::atomic<bool> closing_{false};
};
