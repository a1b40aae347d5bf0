/*
 * Steps, limits, formats and plots one set of 17 16-bit TPS values, which the caller owns and
 * passes in. The constant tables carry the rules: stepTpsParam looks a selector up among the
 * bounded rules and hands the rest to stepAngle, while bringWithinLimits clamps by the same rows.
 * Captions and curves both convert raw values through angle, volts and atVolts, so they agree on
 * scale and rounding. limitChangesText reuses the captions to word its notice. Nothing is
 * remembered between calls.
 */
#include "converter/tps_params.h"

#include "platform/number_format.h"

#include <algorithm>

namespace {

// Position is the item number. applyPresetCouplings recognises a preset by comparing its whole
// text, so the list on screen has to show these strings exactly.
const char* const kPresetTexts[kPresetCount] = {
    "Мои/Mine", "NEW Стандарт/Standard", "OLD Стандарт/Standard", "BMW 4Pin_OLD", "BMW 3Pin", "Fiat Stilo",
};

// Rows of the ready-made presets, items 1 to 5; the angle offset is always 0.
const TpsSet kPresetRows[kPresetCount - 1] = {
    {0, 1000, 0, 250, 1000, 0, 900, 150, 899, 900, 900, 20, 224, 0, 850, 1023, 0},
    {30, 931, 0, 225, 992, 0, 814, 144, 800, 900, 938, 20, 224, 0, 850, 1023, 0},
    {76, 995, 0, 247, 995, 0, 964, 134, 880, 900, 993, 0, 0, 0, 850, 1023, 0},
    {162, 860, 0, 875, 860, 0, 1, 0, 899, 900, 1, 0, 0, 0, 850, 1023, 0},
    {922, 102, 0, 875, 102, 102, 922, 0, 875, 876, 922, 0, 0, 0, 850, 1023, 0},
};

// Kept in the order of TpsControl: the enum value is the index in both directions of the name
// lookup, so a new selector goes into the same place in both.
const char* const kControlNames[kTpsControlCount] = {
    "RbAlpha",      "Alpha2RB",         "RB_AT_AlphaMin", "RB_AT_AlphaMax", "RB_AlphaWot",  "RbHyst2",
    "Rb_Out1_AlphaMin", "RB_OUT1_MIN",  "RB_OUT1",        "RB_OUT2_MaxAlpha", "RB_OUT_WOT_K", "RB_AT_MIN",
    "RB_AT",        "Settings_rb",      "Track1MaxRB",    "Track2MaxRB",    "Track2MinRB",
};

// A value stepped on its own between two limits. A clamping limit also pulls a value that lies
// beyond it (one read from the converter) back to the limit; a plain limit just stops the step.
struct BoundedRule {
    TpsControl control;
    int index;
    int high;
    bool clampHigh;
    int low;
    bool clampLow;
};

// With value 4 at 1100, a step up brings it to 1023 because its high limit clamps; value 5 at 1100
// has a plain limit and stays at 1100. A step down takes either one to 1099. bringWithinLimits
// ignores the clamp flags and applies both limits of every row.
const BoundedRule kBoundedRules[] = {
    {TpsControl::RbAlpha, 16, 125, true, -125, true},
    {TpsControl::RB_AT_AlphaMin, 13, 900, false, 0, false},
    {TpsControl::RB_AT_AlphaMax, 14, 900, false, 0, false},
    {TpsControl::RB_OUT1_MIN, 0, 1023, false, 0, true},
    {TpsControl::RB_OUT1, 1, 1023, true, 0, true},
    {TpsControl::RB_OUT_WOT_K, 6, 1023, true, 0, false},
    {TpsControl::RB_AT_MIN, 11, 255, true, 0, true},
    {TpsControl::RB_AT, 12, 255, true, 0, false},
    {TpsControl::Track1MaxRB, 4, 1023, true, 0, false},
    {TpsControl::Track2MaxRB, 10, 1023, true, 0, false},
    {TpsControl::Track2MinRB, 5, 1023, false, 0, false},
};

// The selector that shows each value, and its output's name; value 15 has none.
const struct {
    // Empty makes limitChangesText print the bare numbers instead of a caption.
    std::optional<TpsControl> control;
    const char* output;
} kValueShownBy[kTpsCount] = {
    {TpsControl::RB_OUT1_MIN, "OUT1"},     {TpsControl::RB_OUT1, "OUT1"},      {TpsControl::Rb_Out1_AlphaMin, "OUT1"},
    {TpsControl::RbHyst2, "OUT1"},         {TpsControl::Track1MaxRB, "OUT1"},  {TpsControl::Track2MinRB, "OUT2"},
    {TpsControl::RB_OUT_WOT_K, "OUT2"},    {TpsControl::Alpha2RB, "OUT2"},     {TpsControl::RB_AlphaWot, "OUT2"},
    {TpsControl::RB_OUT2_MaxAlpha, "OUT2"}, {TpsControl::Track2MaxRB, "OUT2"}, {TpsControl::RB_AT_MIN, "AT"},
    {TpsControl::RB_AT, "AT"},             {TpsControl::RB_AT_AlphaMin, "AT"}, {TpsControl::RB_AT_AlphaMax, "AT"},
    {std::nullopt, ""},                    {TpsControl::RbAlpha, "TPS"},
};

// The angles: OUT1's [2], [3] and OUT2's [7], [8], [9].
const int kAngles[] = {2, 3, 7, 8, 9};
// Tenths of a degree, so 90.0°. It is wider than the 895 at which stepping stops [2] and [3].
constexpr int kAngleMax = 900;

void clampValue(TpsSet& set, int index, int low, int high)
{
    // The explicit int lets a 16-bit value be compared with int limits. The limits passed here lie
    // within -125..1023, so narrowing the result loses nothing.
    set[index] = static_cast<qint16>(std::clamp<int>(set[index], low, high));
}

// Steps wrap in 16 bits, as the values are stored.
void add(TpsSet& set, int index, int delta)
{
    set[index] = static_cast<qint16>(set[index] + delta);
}

void stepBounded(TpsSet& set, const BoundedRule& rule, bool up)
{
    qint16& v = set[rule.index];
    if (up) {
        // Only the limit in the direction of the step is tested. A value beyond the opposite limit
        // therefore walks back one count at a time.
        if (v < rule.high)
            add(set, rule.index, 1);
        else if (rule.clampHigh)
            v = static_cast<qint16>(rule.high);
    } else {
        if (v > rule.low)
            add(set, rule.index, -1);
        else if (rule.clampLow)
            v = static_cast<qint16>(rule.low);
    }
}

// The angle rules keep OUT1's angles ordered [2] < [3] <= 895 and OUT2's [7] < [8] < [9] <= 900.
void stepAngle(TpsSet& s, TpsControl control, bool up)
{
    // Only selectors without a bounded rule get here from stepTpsParam. A step that meets a
    // neighbouring angle either pushes it along or stops, depending on the selector.
    switch (control) {
    case TpsControl::Alpha2RB:
        if (!up) {
            if (s[7] > 0)
                add(s, 7, -1);
        } else if (s[7] < s[8] - 1) {
            // There is still a free place below [8], so [7] moves alone.
            add(s, 7, 1);
        } else if (s[8] < s[9] - 1) {
            // [7] touches [8], so both move. From 799, 800, 900 the step gives 800, 801, 900.
            add(s, 8, 1);
            add(s, 7, 1);
        } else if (s[9] < 900) {
            // All three are packed together and shift as one: 97, 98, 99 become 98, 99, 100. Once
            // [9] is at 900 nothing moves, which keeps the gaps of one.
            add(s, 9, 1);
            add(s, 8, 1);
            add(s, 7, 1);
        }
        break;
    case TpsControl::RB_AlphaWot:
        // The middle angle never pushes: it stops one short of [9] going up and one above [7]
        // going down.
        if (up ? s[8] < s[9] - 1 : s[8] > s[7] + 1)
            add(s, 8, up ? 1 : -1);
        break;
    case TpsControl::RB_OUT2_MaxAlpha:
        if (up ? s[9] < 900 : s[9] > s[8] + 1)
            add(s, 9, up ? 1 : -1);
        break;
    case TpsControl::RbHyst2:
        if (up) {
            if (s[3] < 895)
                add(s, 3, 1);
        } else if (s[3] > s[2] + 1) {
            // Going down, [3] closes the gap to [2] first. After that it takes [2] along until [2]
            // reaches 0, so an ordered pair ends at 0 and 1.
            add(s, 3, -1);
        } else if (s[2] > 0) {
            add(s, 2, -1);
            add(s, 3, -1);
        }
        break;
    case TpsControl::Rb_Out1_AlphaMin:
        if (!up) {
            if (s[2] > 0)
                add(s, 2, -1);
        } else if (s[2] < s[3] - 1) {
            // The mirror of the case above: [2] rises alone up to one below [3], then pushes it
            // until [3] reaches 895.
            add(s, 2, 1);
        } else if (s[3] < 895) {
            add(s, 3, 1);
            add(s, 2, 1);
        }
        break;
    default:
        break;
    }
}

double angle(const TpsSet& s, int n)
{
    return platform::roundTo(s[n] / 10.0, 1);
}

// 10-bit output count in volts; the product is taken in integers first.
double volts(const TpsSet& s, int n)
{
    // Full scale is divided by 1024, so the highest count, 1023, gives 4.995 and not 5.
    return platform::roundTo((s[n] * 5) / 1024.0, 3);
}

// 8-bit AT count in volts.
double atVolts(const TpsSet& s, int n)
{
    // Here the divisor is the highest count itself: 255 gives 5 and 224 gives 4.39.
    return platform::roundTo((s[n] * 5) / 255.0, 2);
}

}  // namespace

QVector<LimitChange> bringWithinLimits(TpsSet& s)
{
    // The copy is what the result is built from: comparing it with the clamped set by index yields
    // the changes in index order, whatever the order of the rules.
    const TpsSet before = s;
    for (const BoundedRule& rule : kBoundedRules)
        clampValue(s, rule.index, rule.low, rule.high);
    // Each angle on its own: a set the program made may hold them out of order (the presets'
    // couplings tie [8] and [9] to [3]), so no angle is bounded by another.
    for (int index : kAngles)
        clampValue(s, index, 0, kAngleMax);
    QVector<LimitChange> changes;
    for (int i = 0; i < kTpsCount; ++i)
        if (s[i] != before[i])
            changes.append({i, before[i], s[i]});
    return changes;
}

QString limitChangesText(const QVector<LimitChange>& changes)
{
    // Captions are made for whole sets, so the changed values are placed into two otherwise zero
    // sets. Captions of the untouched values are built too but not looked up.
    TpsSet before{}, after{};
    for (const LimitChange& c : changes) {
        before[c.index] = c.before;
        after[c.index] = c.after;
    }
    const QVector<TpsCaption> was = tpsCaptions(before, false);
    const QVector<TpsCaption> now = tpsCaptions(after, false);
    const auto captionOf = [](const QVector<TpsCaption>& captions, TpsControl control) {
        for (const TpsCaption& c : captions)
            if (c.control == control)
                return c.text;
        return QString();
    };
    QString text = QString::fromUtf8("Значения вне допустимых пределов приведены к ближайшему пределу/"
                                     "Values outside their limits were brought to the nearest limit:");
    for (const LimitChange& c : changes) {
        // A change of value 4 from 1100 to 1023 becomes an OUT1 line with the limit caption at
        // 5.371 and then 4.995 volts.
        const auto& shown = kValueShownBy[c.index];
        text += QLatin1Char('\n') + QLatin1String(shown.output) + QStringLiteral(": ");
        if (shown.control)
            text += captionOf(was, *shown.control) + QString::fromUtf8(" → ") + captionOf(now, *shown.control);
        else
            text += QString::number(c.before) + QString::fromUtf8(" → ") + QString::number(c.after);
    }
    return text;
}

QString presetText(int item)
{
    return item >= 0 && item < kPresetCount ? QString::fromUtf8(kPresetTexts[item]) : QString();
}

std::optional<TpsSet> presetValues(int item)
{
    // Item 0 has no stored row, which is why the rows are addressed by item minus one.
    if (item < 1 || item >= kPresetCount)
        return std::nullopt;
    return kPresetRows[item - 1];
}

std::array<bool, kPresetCount> presetItemsForDeviceCode(int deviceCode)
{
    // Unknown device codes keep this starting state and are offered the saved set alone.
    std::array<bool, kPresetCount> shown{true, false, false, false, false, false};
    switch (deviceCode) {
    case 0:
        shown[1] = shown[3] = shown[4] = true;
        break;
    case 3:
        shown[1] = shown[2] = true;
        break;
    case 4:
        shown[5] = true;
        break;
    default:
        break;
    }
    return shown;
}

int stepPresetItem(int itemIndex, const std::array<bool, kPresetCount>& visible, bool up)
{
    const int count = kPresetCount;
    if (up) {
        // The last item wraps to 0, and -1 (nothing selected) also starts at 0.
        const int start = itemIndex < count - 1 ? itemIndex + 1 : 0;
        for (int i = start; i < count; ++i)
            if (visible[i])
                return i;
        // Second pass from the top of the list. With items 0 to 2 visible, a step up from 2 finds
        // nothing in 3 to 5 and lands on 0 here.
        for (int i = 0; i <= start && i < count; ++i)
            if (visible[i])
                return i;
    } else {
        // One pass is enough going down as long as item 0 is visible, which
        // presetItemsForDeviceCode ensures. With items 0 to 2 visible, a step down from 0 starts
        // at 5 and stops at 2.
        const int start = itemIndex > 0 ? itemIndex - 1 : count - 1;
        for (int i = start; i >= 0; --i)
            if (visible[i])
                return i;
    }
    return itemIndex;
}

QString tpsControlName(TpsControl control)
{
    return QString::fromLatin1(kControlNames[static_cast<int>(control)]);
}

std::optional<TpsControl> tpsControlByName(const QString& objectName)
{
    // The comparison is exact, including case; an unknown name gives nullopt.
    for (int i = 0; i < kTpsControlCount; ++i)
        if (objectName == QLatin1String(kControlNames[i]))
            return static_cast<TpsControl>(i);
    return std::nullopt;
}

void stepTpsParam(TpsSet& set, TpsControl control, bool up)
{
    // No selector has more than one rule, so the first match settles it. Settings_rb matches none
    // and falls through stepAngle without effect.
    for (const BoundedRule& rule : kBoundedRules) {
        if (rule.control == control) {
            stepBounded(set, rule, up);
            return;
        }
    }
    stepAngle(set, control, up);
}

void applyPresetCouplings(TpsSet& s, const QString& presetItemText)
{
    const bool fiat = presetItemText == presetText(static_cast<int>(Preset::FiatStilo));
    const bool bmw3 = presetItemText == presetText(static_cast<int>(Preset::Bmw3Pin));
    if (fiat || bmw3)
        s[4] = s[1];
    if (!fiat)
        return;
    // OUT2 takes its angles from OUT1. [8] and [9] become equal, an order that stepping alone
    // would not produce.
    s[7] = s[2];
    s[8] = s[3];
    s[9] = s[3];
    // OUT2 mirrors OUT1 within 0..1023: the stored row's [0] = 922 and [1] = 102 give [5] = 101
    // and [6] = 921. [10] is copied from [6] and so has to come after it.
    s[5] = static_cast<qint16>(1023 - s[0]);
    s[6] = static_cast<qint16>(1023 - s[1]);
    s[10] = s[6];
}

QVector<TpsCaption> tpsCaptions(const TpsSet& s, bool countsView)
{
    using C = TpsControl;
    // The order is angles first, then levels, not value index; callers match captions by their
    // control. countsView affects the levels only, angles are in degrees either way.
    QVector<TpsCaption> captions;
    const struct {
        C control;
        int index;
        const char* prefix;
    } angles[] = {
        {C::RbHyst2, 3, "αhyst="},      {C::Rb_Out1_AlphaMin, 2, "αmin="}, {C::RbAlpha, 16, "α="},
        {C::Alpha2RB, 7, "αmin="},      {C::RB_AT_AlphaMin, 13, "αmin="},  {C::RB_AT_AlphaMax, 14, "αmax="},
        {C::RB_AlphaWot, 8, "αwot="},   {C::RB_OUT2_MaxAlpha, 9, "αmax="},
    };
    for (const auto& a : angles)
        captions.append({a.control, QString::fromUtf8(a.prefix) + platform::floatToStr(angle(s, a.index)) +
                                        QString::fromUtf8("°")});

    const struct {
        C control;
        int index;
        const char* prefix;
        bool at;
    } levels[] = {
        {C::RB_OUT1_MIN, 0, "min=", false}, {C::RB_OUT1, 1, "hyst=", false},    {C::Track2MinRB, 5, "min=", false},
        {C::RB_OUT_WOT_K, 6, "wot=", false}, {C::RB_AT_MIN, 11, "min=", true},   {C::RB_AT, 12, "max=", true},
        {C::Track1MaxRB, 4, "lim=", false},  {C::Track2MaxRB, 10, "lim=", false},
    };
    for (const auto& l : levels) {
        QString prefix = QString::fromLatin1(l.prefix);
        if (countsView) {
            if (l.control == C::RB_OUT1)
                prefix += QLatin1Char(' ');  // the counts view's own spelling
            captions.append({l.control, prefix + QString::number(s[l.index])});
        } else {
            const double v = l.at ? atVolts(s, l.index) : volts(s, l.index);
            captions.append({l.control, prefix + platform::floatToStr(v) + QLatin1Char('V')});
        }
    }
    return captions;
}

TpsCurves tpsCurves(const TpsSet& s)
{
    TpsCurves c;
    // Flat at [0] up to angle [2], a slope to [1] at angle [3], then a vertical jump to [4]. The
    // old standard preset jumps at 22.5° from 4.546 to 4.844 V.
    c.track1 = {{0, volts(s, 0)}, {angle(s, 2), volts(s, 0)}, {angle(s, 3), volts(s, 1)},
                {angle(s, 3), volts(s, 4)}, {90, volts(s, 4)}};
    c.track2 = {{0, volts(s, 5)}, {angle(s, 7), volts(s, 5)}, {angle(s, 8), volts(s, 6)}};
    // Begins at the very point where track2 ends, so the two series join without a gap.
    c.wot = {{angle(s, 8), volts(s, 6)}, {angle(s, 9), volts(s, 10)}, {90, volts(s, 10)}};
    c.at = {{0, atVolts(s, 11)}, {angle(s, 13), atVolts(s, 11)}, {angle(s, 14), atVolts(s, 12)},
            {90, atVolts(s, 12)}};
    return c;
}
