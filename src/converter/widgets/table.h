#pragma once
// The parameter table: the 17 TPS-emulation parameters at the head of the 392-value table,
// their presets, limits and conversions, reading and writing them, and the table chart.
#include "converter/maf_table.h"
#include "converter/table_history.h"
#include "converter/tps_params.h"

#include <QMetaObject>
#include <QString>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QCPGraph;
class QCustomPlot;
class QDoubleSpinBox;
class QObject;
class QToolButton;
class TRXTX;
class TWriteTabToConverterThread;

class Table {
public:
    using TextCallback = std::function<void(const QString&)>;
    using TableSnapshot = maf::TableSnapshot;

    Table();
    ~Table();  // stops and joins a running write
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    static constexpr qint32 TableLength() { return kTpsCount; }
    static constexpr qint32 CellCount() { return kTpsCount; }
    static constexpr qint32 IatFirst() { return 264; }
    static constexpr qint32 IatLast() { return 327; }
    static constexpr qint32 EctFirst() { return 328; }
    static constexpr qint32 EctLast() { return 391; }
    // Cells 0..391; the first 17 are the TPS set itself.
    static constexpr qint32 MafTableSize() { return EctLast() + 1; }

    // Binds the table chart, the eight setting boxes (cells 260, 261, 262, 256, 257, 258, 259,
    // 263, in this order) and the two toast callbacks, and loads the standard preset.
    void Init(QCustomPlot* Chart, const QString& SeriesName, quint32 SeriesColour,
              const std::array<QDoubleSpinBox*, 8>& SettingBoxes, TextCallback OnProgressText,
              TextCallback OnDoneText);
    void SetRxTx(TRXTX* Link) { RxTx = Link; }

    // ---- Cells (table.cpp) ---------------------------------------------------------------------
    // Indices outside 0..391 read 0 and are not written.
    qint32 GetCell(qint32 Index, qint32 Second = 0) const;
    // Stores the low 16 bits of Value; with Learned nonzero marks the cell learned and
    // re-interpolates around it (ExtrapolationMode); then redraws and records one undo step.
    // The log chart's double tap edits the table through it.
    void SetCell(qint32 Index, qint32 Value, qint32 Third = 0, qint32 Learned = 0);

    // The eight setting cells 256..263: defaults, and their exchange with the boxes.
    // The table selector is always 1.
    void ResetParameters(qint32 TableSelector = 1);
    void ParametersToControls(qint32 TableSelector = 1);
    // Raises platform::Exception when the smoothing box holds no number.
    void ControlsToParameters(qint32 TableSelector = 1);

    void LoadPresetNewStandard() { LoadPreset(Preset::NewStandard); }
    void LoadPresetOldStandard() { LoadPreset(Preset::OldStandard); }
    void LoadPresetBmw4PinOld() { LoadPreset(Preset::Bmw4PinOld); }
    void LoadPresetBmw3Pin() { LoadPreset(Preset::Bmw3Pin); }
    void LoadPresetFiatStilo() { LoadPreset(Preset::FiatStilo); }
    void LoadPreset(Preset Item);
    void CopyTpsParamsToSaved() { SavedTpsParams = TpsParams; }
    void RestoreTpsParamsFromSaved();
    // Tells whoever shows the set (OnTpsParamsChanged) that it changed. Every change the table
    // makes calls it; code that changes TpsParams directly calls it after.
    void TpsParamsChanged() const;

    // "fiusfiur": the converter's 17 values into TpsParams (UI thread; waits for the reply,
    // serving the window meanwhile). Refused while another user holds the link. True when a
    // full reply was taken.
    bool ReadFromConverter();
    // Starts the verified write of a snapshot of TpsParams on a worker thread, which holds the
    // link until it ends. Refused while another user holds the link.
    void WriteToConverter();
    bool WriteRunning() const { return Writing.load(); }
    // What other commands show while the write holds the link.
    static QString WriteBusyText();
    // "fiub" with the whole set, without the connected test; link errors are dropped. While a
    // write runs the update waits and goes out (the newest set only) when the write ends.
    void SendTpsParamsUpdate();

    // The .tab file; failures are shown in message boxes. Loading brings values outside their
    // limits to the nearest limit and lists them in a message. The table selector is always 1.
    void SaveTabFile(const QString& FileName, qint32 TableSelector = 1);
    void LoadTabFile(const QString& FileName, qint32 TableSelector = 1);

    // ---- Charts (table_chart.cpp) --------------------------------------------------------------
    // Redraws the table chart, then the dashboard chart.
    void RefreshChart();
    // Binds the dashboard chart, creates its nine series and draws it.
    void InitDashChart(QCustomPlot* DashChart);
    // Redraws the dashboard chart (nothing before InitDashChart). With its bottom axis fixed the
    // axes show the correction window and the converter's output; automatic axes fit the data.
    void RefreshDashChart();
    // The table chart's mouse press (pixels) and double click: the click picks the table point
    // under the press and sets it in the series chosen for editing (SetPointFromChart). A second
    // double click without a new press does nothing.
    void OnChartMouseDown(float X, float Y);
    void OnChartClick(QObject* Sender = nullptr);

    // ---- Edits (table_edits.cpp); each redraws both charts and records one undo step ----------
    void Interpolate(qint32 Mode, qint32 EditedCell);  // neither redraws nor records
    // X: the index 0..255 of a table point; Y: the height in percent of 255.
    void SetPointFromChart(float X, float Y);
    void SetExtrapolationMode(qint32 Mode) { ExtrapolationMode = Mode; }
    // Step added to the cells From..To (mode 0; 2 without trained values) or to their middle
    // cell (mode 1; 3 also copies it into cell 0; 4 into cells 254 and 255), limited to 0..255,
    // then re-interpolated. Unknown modes change nothing.
    void ApplyCorrection(qint32 Step, qint32 From, qint32 To, qint32 Mode);
    // Step added to the IAT (Block 0) or ECT (any other Block) correction at the live position,
    // limited to -30..30 and stored as its low byte.
    void StepIatEctCorrection(qint32 Step, qint32 Block);
    // Clears trained values and the learned and trained marks of the cells From..To.
    void ClearTrained(qint32 From, qint32 To);
    // The interpolation switch (the sender's checked state): clears every mark, as one undo step.
    void OnInterpolateClick(QObject* Sender);
    // The "1:1" rebuild: cells 0..16 take their index, the correction blocks 0, the eight
    // settings their defaults (boxes included).
    void OneToOne();

    // ---- Undo and redo (table_edits.cpp) --------------------------------------------------------
    TableSnapshot Snapshot() const;
    // Puts a state back: values and marks; nothing is redrawn, but a changed TPS set is told
    // (TpsParamsChanged).
    void RestoreSnapshot(const TableSnapshot& State);
    // Records the edit from Before to the table as it stands now (nothing when they are equal).
    void PushUndo(const TableSnapshot& Before);
    // Restore only (RestoreUndoState); the callers redraw (RefreshChart) and re-plot the log.
    void Undo();
    void Redo();

    // ---- Live table commands (table_link.cpp) ---------------------------------------------------
    // Each sends only when the link is usable (LiveLinkUsable); nothing is reported then.
    // Stores the correction window and redraws the dashboard chart; mode 1 sends "fiuc" with the
    // correction (magnitude's low byte, then 1 when negative), mode 2 "fiug" 00 FF, others
    // nothing. Link errors pass to the caller.
    void SetCorrection(qint32 Correction, qint32 Begin, qint32 End, qint32 Mode);
    // Takes the eight setting boxes into the table, then sends "fiut" and the low bytes of cells
    // 0..16 in one go. Conversion and link errors are shown in a message box.
    void SendLiveTable();
    // "fiub" and the low byte of Byte. Link errors pass to the caller.
    void SendByteCommand(qint32 Byte);
    // The link is set, the converter connected, and neither the parameter write nor another
    // long command (LinkBusy) holds it.
    bool LiveLinkUsable() const;

    TRXTX* RxTx = nullptr;
    QCustomPlot* Chart = nullptr;
    QCPGraph* TableSeries = nullptr;
    QCPGraph* IatCorrSeries = nullptr;
    QCPGraph* EctCorrSeries = nullptr;
    QCPGraph* TrainedSeries = nullptr;
    // The hidden series selectors of the chart, in series order, then "Interpolate".
    std::vector<QToolButton*> LegendButtons;
    TextCallback OnProgressText;
    TextCallback OnDoneText;
    std::function<void()> OnTpsParamsChanged;  // UI thread
    // True while a long command other than the parameter write (the firmware update) owns the link.
    std::function<bool()> LinkBusy;
    TpsSet TpsParams{};
    // The user's own set ("Mine"): last read from or written to the converter.
    TpsSet SavedTpsParams{};
    std::vector<qint32> Table2;
    // One mark per cell of the whole table (255 = learned), so marks by MAF index stay inside.
    std::vector<qint32> LearnedMask;
    std::vector<qint32> SecondMask;
    std::vector<qint32> TrainedMask;
    bool TrainedShown = false;
    std::vector<qint32> TrainedValues;
    TableHistory UndoHistory{[this](const TableSnapshot& State) { RestoreUndoState(State); }};
    qint32 ExtrapolationMode = 0;
    bool InterpolationOn = false;

    // The dashboard chart and its live points.
    QCustomPlot* DashChart = nullptr;
    bool DashChartBuilt = false;
    std::array<QCPGraph*, 9> DashSeries{};  // Tab1, IATCorr, ECTCorr, Learned, Beg, End, ConvOut, IATCorr, ECTCorr
    qint32 WindowBegin = 0;
    qint32 WindowEnd = 0;
    qint32 LiveInput = 0;
    qint32 LiveOutput = 0;
    qint32 LiveIatPosition = 0;
    qint32 LiveEctPosition = 0;
    quint8 LiveIatCorrection = 0;
    quint8 LiveEctCorrection = 0;
    // The last press on the table chart, and whether a double click may still use it.
    float CursorX = 0;
    float CursorY = 0;
    bool CursorPressed = false;

private:
    friend class TWriteTabToConverterThread;
    // Styles the table chart and adds its four series and their selectors.
    void SetupChart(QCustomPlot* Chart, const QString& SeriesName, quint32 SeriesColour);
    // Stores a value without redrawing or recording (loading, settings, snapshots).
    void PutCell(qint32 Index, qint32 Value);
    // A state that undo or redo brings back: RestoreSnapshot, and the setting boxes show changed
    // setting cells 256..263 (ParametersToControls), as after a load.
    void RestoreUndoState(const TableSnapshot& State);
    // Runs an edit on a snapshot of the table; when it reports a change the table takes the
    // result, records one undo step and both charts are redrawn.
    void Edit(const std::function<bool(TableSnapshot&)>& Change);
    // The series of the table chart whose selector is pressed; none when no selector is.
    std::optional<maf::EditSeries> SelectedSeries() const;
    void SendLiveCommand(const char* Word, const QByteArray& Payload);
    qint64 TrainedValue(int Cell) const;
    void DisconnectCharts();
    void ShowProgress(const QString& Text) const;
    void ShowDone(const QString& Text) const;
    void SendUpdate(const QByteArray& Payload);
    // Called by the write thread as its last act: lets the UI's link users in again.
    void FinishWrite();

    // Cells 17..391; 0..16 live in TpsParams.
    std::array<qint16, 392 - kTpsCount> MoreCells{};
    std::array<QDoubleSpinBox*, 8> SettingBoxes{};
    std::vector<QMetaObject::Connection> ChartConnections;
    std::atomic<bool> Writing{false};
    std::mutex PendingMutex;
    std::optional<QByteArray> PendingUpdate;  // guarded by PendingMutex
    std::unique_ptr<TWriteTabToConverterThread> WriteThread;
};
