#pragma once
// The 17 TPS-emulation parameters: presets, step limits and couplings, captions and curves,
// and their bytes on the wire. Pure functions; the table component and the TPS panel use them.
#include "link/protocol.h"

#include <QPointF>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <array>
#include <optional>

// Indices into the set (meaning in the captions table of tpsCaptions).
constexpr int kTpsCount = protocol::kParameterCount;
using TpsSet = protocol::Parameters;

// Items of the preset list, in list order.
enum class Preset { Mine, NewStandard, OldStandard, Bmw4PinOld, Bmw3Pin, FiatStilo };
constexpr int kPresetCount = 6;
QString presetText(int item);
// The stored row of a ready-made preset; nullopt for "Mine" (the saved set) and bad items.
std::optional<TpsSet> presetValues(int item);
// Which list items a converter of this device code is offered (item 0 always).
std::array<bool, kPresetCount> presetItemsForDeviceCode(int deviceCode);
// The next selected list item when the preset list is stepped; `visible` per item;
// `itemIndex` -1 means nothing selected. Returns `itemIndex` when nothing can be chosen.
int stepPresetItem(int itemIndex, const std::array<bool, kPresetCount>& visible, bool up);

// The parameter selectors of the radio group "ChooseButtons".
enum class TpsControl {
    RbAlpha,
    Alpha2RB,
    RB_AT_AlphaMin,
    RB_AT_AlphaMax,
    RB_AlphaWot,
    RbHyst2,
    Rb_Out1_AlphaMin,
    RB_OUT1_MIN,
    RB_OUT1,
    RB_OUT2_MaxAlpha,
    RB_OUT_WOT_K,
    RB_AT_MIN,
    RB_AT,
    Settings_rb,
    Track1MaxRB,
    Track2MaxRB,
    Track2MinRB,
};
constexpr int kTpsControlCount = 17;
QString tpsControlName(TpsControl control);
std::optional<TpsControl> tpsControlByName(const QString& objectName);

// One step of the selected value within its limits (Settings_rb changes no value).
void stepTpsParam(TpsSet& set, TpsControl control, bool up);
// The ties some presets keep between outputs, by the selected preset's text.
void applyPresetCouplings(TpsSet& set, const QString& presetItemText);

// A value that lay outside its limits and was brought to the nearest one.
struct LimitChange {
    int index;
    qint16 before;
    qint16 after;
};
// Brings every value within the widest range that stepping, the presets and their couplings
// give it on its own: the fixed bounds of the step rules, and 0..900 for the angles [2], [3],
// [7], [8], [9]. No value is bounded by another, so a set the program made loads unchanged.
// Value 15 has no rule and stays. The changes come in index order; none when the set was within
// its limits.
QVector<LimitChange> bringWithinLimits(TpsSet& set);
// The notice that lists the changes, each as its output and caption before and after.
QString limitChangesText(const QVector<LimitChange>& changes);

// Display: caption of every selector but Settings_rb, in volts or in raw counts.
struct TpsCaption {
    TpsControl control;
    QString text;
};
QVector<TpsCaption> tpsCaptions(const TpsSet& set, bool countsView);
// Output characteristics over the throttle angle (degrees, volts).
struct TpsCurves {
    QVector<QPointF> track1, track2, wot, at;
};
TpsCurves tpsCurves(const TpsSet& set);
