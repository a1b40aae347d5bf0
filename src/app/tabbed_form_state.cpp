// The program state file bound to the main window's controls and fields.
#include "app/core/program_state.h"
#include "app/core/program_state_codec.h"
#include "app/tabbed_form.h"
#include "link/bt_method.h"
#include "log/widgets/tab_grid.h"
#include "platform/widgets/chart_base.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/number_format.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <tuple>

namespace {

// The controls whose settings the file keeps. The two TPS bound labels have no page yet: they
// are made here, hidden, in the TPS setup panel, so that the bounds still go through the file.
struct StateControls {
    QComboBox* O2Sensor;
    QComboBox* O2Output;
    QComboBox* AutoCorrType;
    QComboBox* TpsSetup;
    // The file keeps one value for this pair, VFall; VRise is what a zero stands for.
    QRadioButton* VRise;
    QRadioButton* VFall;
    QDoubleSpinBox* MafPulsations;
    QDoubleSpinBox* Fast;
    QDoubleSpinBox* Fine;
    QDoubleSpinBox* ForcedIdleRpm;
    QDoubleSpinBox* ForcedIdleTps;
    QDoubleSpinBox* O2Ref;
    QDoubleSpinBox* O2Offset;
    QLabel* TpsMin;
    QLabel* TpsMax;
};

// Finds the label anywhere in the window by its object name and makes it only when there is none.
// Loading and saving both come through here, so the second call gets the first call's label back,
// and the text argument counts only when the label is made.
QLabel* boundLabel(QWidget* panel, const char* name, const char* text)
{
    const QString objectName = QString::fromLatin1(name);
    if (auto* existing = panel->window()->findChild<QLabel*>(objectName))
        return existing;
    auto* made = new QLabel(QString::fromLatin1(text), panel);
    made->setObjectName(objectName);
    made->hide();
    return made;
}

// A control the window's pages build.
template <class T>
T* own(TTabbedForm* f, const char* name)
{
    // findChild searches the whole tree below the form, so it doesn't matter which page holds the
    // control. A missing one throws here, and callers can use the result without a null check.
    T* control = f->findChild<T*>(QString::fromLatin1(name));
    if (!control)
        throw platform::Exception(QStringLiteral("The window has no control ") + QString::fromLatin1(name));
    return control;
}

// Gathers the controls afresh on each call, so the pages must be built first. A missing control
// throws before loading has applied a setting or saving has written the file.
StateControls stateControls(TTabbedForm* f)
{
    return {
        .O2Sensor = f->ComboBoxO2,
        .O2Output = f->ComboBoxO2Output,
        .AutoCorrType = f->ComboBoxAutoCorrType,
        .TpsSetup = own<QComboBox>(f, "ComboBoxTpsSetup"),
        .VRise = own<QRadioButton>(f, "VRise_rb"),
        .VFall = own<QRadioButton>(f, "VFall_rb"),
        .MafPulsations = own<QDoubleSpinBox>(f, "MafPulsations_nbox"),
        .Fast = own<QDoubleSpinBox>(f, "Fast_nbox"),
        .Fine = own<QDoubleSpinBox>(f, "Fine_nbox"),
        .ForcedIdleRpm = own<QDoubleSpinBox>(f, "ForcedIdleRpm_nbox"),
        .ForcedIdleTps = own<QDoubleSpinBox>(f, "ForcedIdleTps_nbox"),
        .O2Ref = f->O2Ref_numbox,
        .O2Offset = f->O2Offset_numbox,
        .TpsMin = boundLabel(f->TPS_Setup_layout, "TpsMin_lbl", "Min=0"),
        .TpsMax = boundLabel(f->TPS_Setup_layout, "TpsMax_lbl", "Max=255"),
    };
}

}  // namespace

// Reads the file into a decoded state, then applies only the fields the file really held; the
// others keep their present values in the window.
bool LoadProgramState(TTabbedForm* Form, const QString& FileName)
{
    const StateControls c = stateControls(Form);
    // The present size of the grid is passed to the reader, so RefGrid must exist and have its
    // final rows and columns before the state is loaded.
    const QTableWidget* grid = Form->RefGrid->Grid;
    const DecodedProgramState d = readProgramStateFile(FileName, grid->columnCount(), grid->rowCount());
    const ProgramState& s = d.State;
    using F = StateField;
    // Applied in file order, so a combo box's change handler runs before the grid is read
    // and the stored grid replaces whatever that handler filled in.
    if (d.has(F::LanguageFlag))
        Form->LanguageFlag = s.LanguageFlag;
    const std::tuple<F, QComboBox*, quint8> combos[] = {{F::O2SensorType, c.O2Sensor, s.O2SensorType},
                                                        {F::O2Output, c.O2Output, s.O2Output},
                                                        {F::AutoCorrType, c.AutoCorrType, s.AutoCorrType},
                                                        {F::TpsSetup, c.TpsSetup, s.TpsSetup}};
    // SaveProgramState stores a box without a selection as 255, since -1 cast to a byte gives 255.
    // Qt clears the selection when the index lies past the last entry, so "none" survives saving
    // and loading in a box with fewer entries than that.
    for (const auto& [field, box, index] : combos)
        if (d.has(field))
            box->setCurrentIndex(index);
    // Any value but zero picks VFall. The chosen button is switched on instead of the other one
    // off, because Qt does not let the checked button of an exclusive group be unchecked directly.
    if (d.has(F::VFall))
        (s.VFall ? c.VFall : c.VRise)->setChecked(true);
    const std::tuple<F, QDoubleSpinBox*, qint32> numbers[] = {
        {F::MafPulsations, c.MafPulsations, s.MafPulsations}, {F::FastStep, c.Fast, s.FastStep},
        {F::FineStep, c.Fine, s.FineStep},                    {F::ForcedIdleRpm, c.ForcedIdleRpm, s.ForcedIdleRpm},
        {F::ForcedIdleTps, c.ForcedIdleTps, s.ForcedIdleTps}, {F::O2Ref, c.O2Ref, s.O2Ref},
        {F::O2Offset, c.O2Offset, s.O2Offset}};
    for (const auto& [field, box, value] : numbers)
        if (d.has(field))
            box->setValue(value);  // the box keeps it within its limits
    if (d.has(F::DashChartShown))
        Form->DashChart->setVisible(s.DashChartShown != 0);
    if (d.has(F::Grid)) {
        Form->RefGrid->SetBlock(s.Grid);
        // The labels only display the bounds. SaveProgramState takes the grid from
        // RefGrid->Block() and does not read this text back.
        c.TpsMin->setText(QStringLiteral("Min=") + QString::number(s.Grid.TpsMin));
        c.TpsMax->setText(QStringLiteral("Max=") + QString::number(s.Grid.TpsMax));
    }
    if (d.has(F::RememberedAddress))
        Form->BtMethod->SetRememberedAddress(s.RememberedAddress);
    if (d.has(F::WorkFolder))
        Form->WorkFolder = s.WorkFolder;
    if (d.has(F::CellIndexA))
        Form->CellIndexA = s.CellIndexA;
    if (d.has(F::CellIndexB))
        Form->CellIndexB = s.CellIndexB;
    if (d.has(F::KickDownCell))
        Form->KickDownCell = s.KickDownCell;
    if (d.has(F::MultimeterChannel))
        Form->MultimeterChannel = s.MultimeterChannel;
    // Shown only after the fields that could be read have been applied, so a damaged file still
    // restores what it held.
    if (!d.Error.isEmpty())
        platform::dialogs().showMessage(d.Error);
    // The result depends on whether the state was complete, not on whether a message was shown.
    return d.complete();
}

// Collects every field from the controls and the form and writes them all, so a field that was
// absent from the loaded file is present after the next save.
void SaveProgramState(TTabbedForm* Form, const QString& FileName)
{
    const StateControls c = stateControls(Form);
    auto index = [](const QComboBox* box) { return static_cast<quint8>(box->currentIndex()); };  // none: 255
    // The boxes work in doubles and the state in whole numbers, so each value goes through
    // cutToInt on its way to the file.
    auto number = [](const QDoubleSpinBox* box) { return platform::cutToInt(box->value()); };
    ProgramState s;
    s.LanguageFlag = Form->LanguageFlag;
    s.O2SensorType = index(c.O2Sensor);
    s.O2Output = index(c.O2Output);
    s.AutoCorrType = index(c.AutoCorrType);
    s.TpsSetup = index(c.TpsSetup);
    // Only VFall is asked: with neither button checked the file gets 0, which loads as VRise.
    s.VFall = c.VFall->isChecked() ? 1 : 0;
    s.MafPulsations = number(c.MafPulsations);
    s.FastStep = number(c.Fast);
    s.FineStep = number(c.Fine);
    s.ForcedIdleRpm = number(c.ForcedIdleRpm);
    s.ForcedIdleTps = number(c.ForcedIdleTps);
    s.O2Ref = number(c.O2Ref);
    s.O2Offset = number(c.O2Offset);
    // isHidden looks at the chart's own flag. isVisible would also be false while another page is
    // in front, and a chart the user left on would then be saved as 0.
    s.DashChartShown = Form->DashChart->isHidden() ? 0 : 1;
    s.Grid = Form->RefGrid->Block();
    s.RememberedAddress = Form->BtMethod->RememberedAddress();
    s.WorkFolder = Form->WorkFolder;
    s.CellIndexA = Form->CellIndexA;
    s.CellIndexB = Form->CellIndexB;
    s.KickDownCell = Form->KickDownCell;
    // The file keeps the channel in one byte, so only 0 to 255 come back unchanged.
    s.MultimeterChannel = static_cast<quint8>(Form->MultimeterChannel);
    // An empty string means success. The function returns nothing, so the message is the only way
    // a failed save becomes known.
    const QString error = saveProgramStateFile(FileName, s);
    if (!error.isEmpty())
        platform::dialogs().showMessage(error);
}
