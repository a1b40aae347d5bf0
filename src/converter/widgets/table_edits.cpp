// Edits of the MAF table and their undo steps. The arithmetic lives in maf_table.cpp; here the
// table hands it a snapshot, takes the result back, records the step and redraws.
#include "converter/widgets/table.h"

#include "converter/setting_boxes.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QToolButton>

namespace {

// Copies the entries both vectors have; the live vector keeps its size.
void copyInto(std::vector<qint32>& live, const std::vector<qint32>& saved)
{
    // The smaller size bounds the copy on both sides: with 256 live and 200 saved entries the
    // first 200 are replaced and the last 56 stay.
    std::copy_n(saved.begin(), std::min(live.size(), saved.size()), live.begin());
}

}  // namespace

Table::TableSnapshot Table::Snapshot() const
{
    TableSnapshot s;
    // GetCell gives 0 beyond the end of the table, so every entry is filled even if the table is
    // shorter. Values are kept as signed 16 bits.
    for (int i = 0; i < maf::kValueCount; ++i)
        s.Values[i] = static_cast<qint16>(GetCell(i));
    s.Table2 = Table2;
    s.LearnedMask = LearnedMask;
    s.SecondMask = SecondMask;
    s.TrainedMask = TrainedMask;
    s.TrainedValues = TrainedValues;
    return s;
}

void Table::RestoreSnapshot(const TableSnapshot& State)
{
    // The old set is copied before the cells are written, so that listeners are called only when a
    // TPS value really differs.
    const TpsSet tpsBefore = TpsParams;
    for (int i = 0; i < maf::kValueCount; ++i)
        PutCell(i, State.Values[i]);
    copyInto(Table2, State.Table2);
    copyInto(LearnedMask, State.LearnedMask);
    copyInto(SecondMask, State.SecondMask);
    copyInto(TrainedMask, State.TrainedMask);
    copyInto(TrainedValues, State.TrainedValues);
    // Cells 0..16 are the TPS set: whoever shows it follows the table's edits.
    if (TpsParams != tpsBefore)
        TpsParamsChanged();
}

void Table::RestoreUndoState(const TableSnapshot& State)
{
    // The comparison has to come before the restore, after which the cells would already match.
    // Without a change in the setting cells the boxes are not touched.
    bool settingsChanged = false;
    for (int i = kFirstSettingCell; i < kFirstSettingCell + kSettingCellCount; ++i)
        if (GetCell(i) != State.Values[i])
            settingsChanged = true;
    RestoreSnapshot(State);
    // Every send and save takes the setting cells from their boxes: boxes left behind would
    // write their old settings over the ones brought back.
    if (settingsChanged)
        ParametersToControls();
}

// The state after the edit is read from the live table, so call this once the change is in place.
// An edit that changed nothing leaves no undo step.
void Table::PushUndo(const TableSnapshot& Before)
{
    TableSnapshot after = Snapshot();
    if (after != Before)
        UndoHistory.push(Before, after);
}

void Table::Undo()
{
    UndoHistory.undo();
}

void Table::Redo()
{
    UndoHistory.redo();
}

// Change works on a copy. If it returns false, the table, the undo history and the chart stay as
// they were; otherwise all it did, interpolation included, becomes one undo step.
void Table::Edit(const std::function<bool(TableSnapshot&)>& Change)
{
    const TableSnapshot before = Snapshot();
    TableSnapshot edited = before;
    if (!Change(edited))
        return;
    RestoreSnapshot(edited);
    PushUndo(before);
    RefreshChart();
}

qint32 Table::GetCell(qint32 Index, qint32) const
{
    if (Index < 0 || Index >= MafTableSize())
        return 0;
    // The first cells live in TpsParams and the rest in MoreCells, counted from 0 again: with 17
    // TPS cells, cell 260 is MoreCells[243].
    return Index < kTpsCount ? TpsParams[Index] : MoreCells[Index - kTpsCount];
}

void Table::SetCell(qint32 Index, qint32 Value, qint32, qint32 Learned)
{
    if (Index < 0 || Index >= MafTableSize())
        return;
    Edit([&](TableSnapshot& t) {
        t.Values[Index] = static_cast<qint16>(Value);
        if (Learned != 0) {
            // The mask can be shorter than the table. A cell beyond it gets no mark, but the
            // interpolation still runs.
            if (Index < static_cast<qint32>(t.LearnedMask.size()))
                t.LearnedMask[Index] = maf::kMarked;
            maf::interpolate(t, ExtrapolationMode, Index);
        }
        return true;
    });
}

// Records no undo step and redraws nothing; both are left to the caller.
void Table::Interpolate(qint32 Mode, qint32 EditedCell)
{
    TableSnapshot t = Snapshot();
    maf::interpolate(t, Mode, EditedCell);
    RestoreSnapshot(t);
}

std::optional<maf::EditSeries> Table::SelectedSeries() const
{
    // The selectors are the buttons of the group "1"; "Interpolate" belongs to none.
    for (size_t i = 0; i < LegendButtons.size() && i <= static_cast<size_t>(maf::EditSeries::Trained); ++i) {
        // Checking the group matters because "Interpolate" is checkable too and sits in the same
        // list.
        const QToolButton* button = LegendButtons[i];
        if (button && button->group() && button->group()->objectName() == QLatin1String("1") && button->isChecked())
            return static_cast<maf::EditSeries>(i);
    }
    return std::nullopt;
}

void Table::SetPointFromChart(float X, float Y)
{
    const std::optional<maf::EditSeries> series = SelectedSeries();
    if (!series)
        return;
    Edit([&](TableSnapshot& t) {
        const qint32 cell = maf::setPoint(t, *series, X, Y);
        if (InterpolationOn)
            maf::interpolate(t, ExtrapolationMode, cell);
        return true;
    });
}

void Table::ApplyCorrection(qint32 Step, qint32 From, qint32 To, qint32 Mode)
{
    Edit([&](TableSnapshot& t) {
        const std::optional<qint32> edited = maf::applyCorrection(t, Step, From, To, Mode);
        if (edited)
            maf::interpolate(t, ExtrapolationMode, *edited);
        // An empty result means there is no edited cell, and Edit then drops the change.
        return edited.has_value();
    });
}

void Table::StepIatEctCorrection(qint32 Step, qint32 Block)
{
    Edit([&](TableSnapshot& t) {
        // Block 0 steps at the live IAT position, any other block at the ECT one.
        maf::stepIatEctCorrection(t, Step, Block, Block == 0 ? LiveIatPosition : LiveEctPosition);
        return true;
    });
}

void Table::ClearTrained(qint32 From, qint32 To)
{
    Edit([&](TableSnapshot& t) {
        maf::clearTrained(t, From, To);
        return true;
    });
}

void Table::OnInterpolateClick(QObject* Sender)
{
    const auto* button = qobject_cast<const QAbstractButton*>(Sender);
    // The marks are cleared when interpolation is switched on and when it is switched off. This is
    // an undo step of its own, but undoing it does not bring back InterpolationOn.
    Edit([](TableSnapshot& t) {
        maf::clearMarks(t);
        return true;
    });
    InterpolationOn = button && button->isChecked();
}

void Table::OneToOne()
{
    // Edit does not fit here, since ResetParameters works on the live table. It runs after the
    // restore, which would otherwise overwrite its result, and before PushUndo, so one step takes
    // back both.
    const TableSnapshot before = Snapshot();
    TableSnapshot t = before;
    maf::oneToOne(t, CellCount());
    RestoreSnapshot(t);
    ResetParameters();
    ParametersToControls();
    PushUndo(before);
    RefreshChart();
}
