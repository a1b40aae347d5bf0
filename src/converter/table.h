#pragma once
// The parameter table: the 17 TPS-emulation parameters at the head of the 392-value table,
// their presets, limits and conversions, reading and writing them, and the table chart.
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>

class QCustomPlot;
class QDoubleSpinBox;

class Table {
public:
    using TextCallback = std::function<void(const QString&)>;

    Table();
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Binds the table chart, the eight setting boxes and the two toast callbacks, and loads
    // the standard preset.
    void Init(QCustomPlot* Chart, const QString& SeriesName, quint32 SeriesColour,
              const std::array<QDoubleSpinBox*, 8>& SettingBoxes, TextCallback OnProgressText,
              TextCallback OnDoneText);
    void InitDashChart(QCustomPlot* DashChart);
    // Saves the TPS parameters as a .tab file; reports its own failures.
    void SaveTabFile(const QString& FileName, qint32 TableSelector);

    TextCallback OnProgressText;
    TextCallback OnDoneText;
};
