/*
 * Fills the table from defaults, presets and .tab files, and saves its TPS set. Cells 0..16 live
 * in TpsParams and the others in MoreCells; PutCell picks the place. Storing a cell tells nobody,
 * so Init and LoadTabFile store everything first, then refresh the boxes and charts and empty the
 * undo history. Whoever shows the TPS set hears of a new one through TpsParamsChanged.
 */
#include "converter/widgets/table.h"

#include "converter/setting_boxes.h"
#include "converter/tab_file.h"
#include "converter/widgets/write_thread.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/native_names.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

// In cell order from kFirstSettingCell, which is not the order in which Init receives the boxes.
constexpr std::array<qint16, kSettingCellCount> kSettingDefaults = {4, 5, 128, 64, 128, 0, 128, 255};

}  // namespace

Table::Table() = default;

Table::~Table()
{
    // The charts belong to the window and may outlive the table.
    DisconnectCharts();
}

void Table::Init(QCustomPlot* Chart_, const QString& SeriesName, quint32 SeriesColour,
                 const std::array<QDoubleSpinBox*, 8>& Boxes, TextCallback OnProgressText_, TextCallback OnDoneText_)
{
    OnProgressText = std::move(OnProgressText_);
    OnDoneText = std::move(OnDoneText_);
    SettingBoxes = Boxes;
    DashChartBuilt = false;
    ExtrapolationMode = 0;
    if (Chart_)
        SetupChart(Chart_, SeriesName, SeriesColour);
    // This already calls OnTpsParamsChanged when it is set, before the marks below have their
    // sizes.
    LoadPresetNewStandard();
    LearnedMask.assign(MafTableSize(), 0);
    SecondMask.assign(TableLength(), 0);
    TrainedValues.assign(256, 0);
    TrainedMask.assign(256, 0);
    TrainedShown = true;
    ResetParameters();
    ParametersToControls();
    RefreshChart();
    // Comes last, so undo cannot go back past the initial table.
    UndoHistory.clear();
}

void Table::PutCell(qint32 Index, qint32 Value)
{
    if (Index < 0 || Index >= MafTableSize())
        return;
    // Keeps the low 16 bits: 65535 is stored as -1.
    const auto v = static_cast<qint16>(Value);
    // Cell 17 is the first of MoreCells and cell 391 its last, at 374.
    if (Index < kTpsCount)
        TpsParams[Index] = v;
    else
        MoreCells[Index - kTpsCount] = v;
}

void Table::ResetParameters(qint32)
{
    for (int i = 0; i < kSettingCellCount; ++i)
        PutCell(kFirstSettingCell + i, kSettingDefaults[i]);
}

void Table::LoadPreset(Preset Item)
{
    // Preset::Mine has no stored row, so it changes nothing and notifies nobody;
    // RestoreTpsParamsFromSaved brings that set back.
    if (const auto values = presetValues(static_cast<int>(Item))) {
        TpsParams = *values;
        TpsParamsChanged();
    }
}

void Table::RestoreTpsParamsFromSaved()
{
    TpsParams = SavedTpsParams;
    TpsParamsChanged();
}

void Table::TpsParamsChanged() const
{
    if (OnTpsParamsChanged)
        OnTpsParamsChanged();
}

void Table::ShowProgress(const QString& Text) const
{
    if (OnProgressText)
        OnProgressText(Text);
}

void Table::ShowDone(const QString& Text) const
{
    if (OnDoneText)
        OnDoneText(Text);
}

void Table::SaveTabFile(const QString& FileName, qint32 TableSelector)
{
    const QString path = tabFileName(FileName);
    try {
        // Done before the file is opened: a box without a number ends the save with the existing
        // file untouched.
        ControlsToParameters(TableSelector);
    } catch (const platform::Exception& e) {
        platform::showMessage(e.message());
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        platform::showMessage(QStringLiteral("Error: You don't have permissions to write files in this directory."));
        return;
    }
    // The result needs no test here, since QSaveFile remembers a write error and commit then
    // fails, leaving the old file in place.
    file.write(encodeTabFile(TpsParams));
    if (!file.commit())
        platform::showMessage(QStringLiteral("Cannot save file \"%1\". %2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString()));
}

void Table::LoadTabFile(const QString& FileName, qint32 TableSelector)
{
    QFile file;
    if (const QString reason = platform::openForReading(file, FileName); !reason.isEmpty()) {
        platform::showMessage(QStringLiteral("Cannot open file \"%1\". %2")
                                  .arg(QDir::toNativeSeparators(platform::shownName(FileName)), reason));
        return;
    }
    const QByteArray head = file.read(kTabFileReadLimit);
    // A failed read can look like an empty file, so the error state is asked before decoding.
    if (file.error() != QFileDevice::NoError) {
        platform::showMessage(QStringLiteral("Cannot read file \"%1\". %2")
                                  .arg(QDir::toNativeSeparators(platform::shownName(FileName)), file.errorString()));
        return;
    }
    const TabFileContents contents = decodeTabFile(head);
    TpsParams = contents.values;
    // A file may hold anything; what is shown and later written stays within the limits.
    const QVector<LimitChange> changes = bringWithinLimits(TpsParams);
    if (contents.clearCorrections)
        for (int cell = IatFirst(); cell <= EctLast(); ++cell)
            PutCell(cell, 0);
    if (contents.resetSettings)
        ResetParameters(TableSelector);
    // Only now do the boxes take over the settings, after any reset above.
    ParametersToControls(TableSelector);
    RefreshChart();
    // A loaded table starts a new history: undo cannot go back before the load.
    UndoHistory.clear();
    TpsParamsChanged();
    // Shown last, when the table, charts and listeners already hold the limited values.
    if (!changes.isEmpty())
        platform::showMessage(limitChangesText(changes));
}
