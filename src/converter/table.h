#pragma once
// The parameter table: the 17 TPS-emulation parameters at the head of the 392-value table,
// their presets, limits and conversions, reading and writing them, and the table chart.
#include "converter/tps_params.h"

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
class QToolButton;
class TRXTX;
class TWriteTabToConverterThread;

class Table {
public:
    using TextCallback = std::function<void(const QString&)>;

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
    void InitDashChart(QCustomPlot* DashChart);
    void SetRxTx(TRXTX* Link) { RxTx = Link; }

    // Cells by index; indices outside the table read 0 and are not written.
    qint32 GetCell(qint32 Index, qint32 Second = 0) const;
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
    qint32 LiveIatPosition = 0;
    qint32 LiveEctPosition = 0;

private:
    friend class TWriteTabToConverterThread;
    // Styles the table chart and adds its four series and their selectors.
    void SetupChart(QCustomPlot* Chart, const QString& SeriesName, quint32 SeriesColour);
    void ShowProgress(const QString& Text) const;
    void ShowDone(const QString& Text) const;
    void SendUpdate(const QByteArray& Payload);
    // Called by the write thread as its last act: lets the UI's link users in again.
    void FinishWrite();

    // Cells 17..391; 0..16 live in TpsParams.
    std::array<qint16, 392 - kTpsCount> MoreCells{};
    std::array<QDoubleSpinBox*, 8> SettingBoxes{};
    std::atomic<bool> Writing{false};
    std::mutex PendingMutex;
    std::optional<QByteArray> PendingUpdate;  // guarded by PendingMutex
    std::unique_ptr<TWriteTabToConverterThread> WriteThread;
};
