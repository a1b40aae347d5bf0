/*
 * Checks the rules that work on a 17-value TpsSet without a window, from preset rows through
 * stepping and limits to captions, curves and the byte form. The larger tests run a table of
 * cases: with() replaces a few values of the standard preset, one function is applied, and sets
 * are compared whole as joined text, so a value that moved by mistake shows up too. Stepping and
 * limiting follow different rules: a step keeps neighbouring angles in order, while
 * bringWithinLimits bounds values one by one. Both change the set they are given.
 */
#include "converter/tps_params.h"
#include "sim/sim_converter.h"
#include "converter_test_support.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

using namespace convertertest;

namespace {

using Changes = std::initializer_list<std::pair<int, int>>;

// Works on its own copy, so the base set stays as it was. Values are cast to 16 bits, so those in
// a case must lie between -32768 and 32767.
TpsSet with(TpsSet set, Changes changes)
{
    for (const auto& [index, value] : changes)
        set[index] = static_cast<qint16>(value);
    return set;
}

}  // namespace

// The position in a row is the index used throughout: 0 and 1 are the OUT1 levels, 2 and 3 its
// angles, 4 its limit; 5 and 6 are the OUT2 levels, 7 to 9 its angles, 10 its limit; 11 and 12 are
// the AT levels, 13 and 14 its angles; 15 has no control and 16 is the angle offset. Angles are in
// tenths of a degree.
TEST(TpsPresets, RowsAndTexts)
{
    EXPECT_EQ(join(standard()), "0 1000 0 250 1000 0 900 150 899 900 900 20 224 0 850 1023 0");
    EXPECT_EQ(join(*presetValues(2)), "30 931 0 225 992 0 814 144 800 900 938 20 224 0 850 1023 0");
    EXPECT_EQ(join(*presetValues(3)), "76 995 0 247 995 0 964 134 880 900 993 0 0 0 850 1023 0");
    EXPECT_EQ(join(*presetValues(4)), "162 860 0 875 860 0 1 0 899 900 1 0 0 0 850 1023 0");
    EXPECT_EQ(join(*presetValues(5)), "922 102 0 875 102 102 922 0 875 876 922 0 0 0 850 1023 0");
    // Item 0 is the user's own set and has no fixed row. It gives an empty result, as do numbers
    // outside the list, so a caller must check before dereferencing.
    EXPECT_FALSE(presetValues(0));
    EXPECT_FALSE(presetValues(6));
    EXPECT_FALSE(presetValues(-1));
    EXPECT_EQ(presetText(0), QString::fromUtf8("Мои/Mine"));
    EXPECT_EQ(presetText(1), QString::fromUtf8("NEW Стандарт/Standard"));
    EXPECT_EQ(presetText(2), QString::fromUtf8("OLD Стандарт/Standard"));
    EXPECT_EQ(presetText(3), "BMW 4Pin_OLD");
    EXPECT_EQ(presetText(4), "BMW 3Pin");
    EXPECT_EQ(presetText(5), "Fiat Stilo");
}

TEST(TpsPresets, ItemsOfferedPerDeviceCode)
{
    using Shown = std::array<bool, kPresetCount>;
    // Codes 5 and -1 have no presets of their own and are left with item 0 alone.
    const struct {
        int code;
        Shown shown;
    } cases[] = {
        {0, {true, true, false, true, true, false}},
        {3, {true, true, true, false, false, false}},
        {4, {true, false, false, false, false, true}},
        {5, {true, false, false, false, false, false}},
        {-1, {true, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(presetItemsForDeviceCode(c.code), c.shown);
    }
}

TEST(TpsPresets, SteppingThePresetListSkipsHiddenItemsAndWraps)
{
    const std::array<bool, kPresetCount> some{true, true, false, true, true, false};
    const std::array<bool, kPresetCount> all{true, true, true, true, true, true};
    // A start of -1 means no selection: up then gives the first visible item and down the last.
    // With items 2 and 5 hidden these are 0 and 4, and a step up from 1 passes over 2 to reach 3.
    const struct {
        std::array<bool, kPresetCount> visible;
        int from;
        bool up;
        int to;
    } cases[] = {
        {some, 1, false, 0}, {some, 0, false, 4}, {some, 4, true, 0}, {some, 1, true, 3},
        {some, -1, true, 0}, {some, -1, false, 4}, {all, 5, true, 0}, {all, 0, false, 5},
        {all, 2, true, 3},   {all, 2, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("from %1 up %2").arg(c.from).arg(c.up).toStdString());
        EXPECT_EQ(stepPresetItem(c.from, c.visible, c.up), c.to);
    }
}

// The OUT2 angles keep start < wide-open < end, at least one tenth apart and at most 900. A start
// stepped up from 897 with 898 and 899 after it pushes both, giving 898, 899, 900; from there
// nothing has room to move. Only the start pushes: the wide-open and end angles stop one tenth
// short of their neighbours.
TEST(TpsStepping, LimitsAndPushedAngles)
{
    using C = TpsControl;
    // The OUT1 start and step angles push each other. A step angle going from 250 to 249 takes a
    // start of 249 down to 248, and a start going from 249 to 250 takes the step angle up to 251.
    // The step angle stops at 895 going up and at 1 going down.
    const struct {
        C control;
        bool up;
        // Some starting values lie outside the range, and controls differ in what a step does with
        // them: RB_OUT1 stepped up from 1100 comes to 1023, while RB_OUT1_MIN stays at 1100.
        Changes before;
        Changes after;  // changes against `before`; nothing else may move
    } cases[] = {
        // angle offset: +-125, clamping values read beyond it
        {C::RbAlpha, true, {{16, 0}}, {{16, 1}}},
        {C::RbAlpha, true, {{16, 125}}, {}},
        {C::RbAlpha, true, {{16, 200}}, {{16, 125}}},
        {C::RbAlpha, false, {{16, -125}}, {}},
        {C::RbAlpha, false, {{16, -200}}, {{16, -125}}},
        // OUT2 start angle pushes the wot and end angles up to 900
        {C::Alpha2RB, true, {{7, 150}, {8, 899}, {9, 900}}, {{7, 151}}},
        {C::Alpha2RB, true, {{7, 897}, {8, 898}, {9, 900}}, {{7, 898}, {8, 899}}},
        {C::Alpha2RB, true, {{7, 897}, {8, 898}, {9, 899}}, {{7, 898}, {8, 899}, {9, 900}}},
        {C::Alpha2RB, true, {{7, 898}, {8, 899}, {9, 900}}, {}},
        {C::Alpha2RB, false, {{7, 1}}, {{7, 0}}},
        {C::Alpha2RB, false, {{7, 0}}, {}},
        {C::RB_AT_AlphaMin, true, {{13, 899}}, {{13, 900}}},
        {C::RB_AT_AlphaMin, true, {{13, 900}}, {}},
        {C::RB_AT_AlphaMin, false, {{13, 0}}, {}},
        {C::RB_AT_AlphaMax, true, {{14, 900}}, {}},
        {C::RB_AT_AlphaMax, false, {{14, 1}}, {{14, 0}}},
        {C::RB_AT_AlphaMax, false, {{14, 0}}, {}},
        {C::RB_AlphaWot, true, {{8, 898}, {9, 900}}, {{8, 899}}},
        {C::RB_AlphaWot, true, {{8, 899}, {9, 900}}, {}},
        {C::RB_AlphaWot, false, {{7, 150}, {8, 152}}, {{8, 151}}},
        {C::RB_AlphaWot, false, {{7, 150}, {8, 151}}, {}},
        // OUT1 step angle pulls the start angle down with it
        {C::RbHyst2, true, {{3, 894}}, {{3, 895}}},
        {C::RbHyst2, true, {{3, 895}}, {}},
        {C::RbHyst2, false, {{2, 0}, {3, 250}}, {{3, 249}}},
        {C::RbHyst2, false, {{2, 249}, {3, 250}}, {{2, 248}, {3, 249}}},
        {C::RbHyst2, false, {{2, 0}, {3, 1}}, {}},
        {C::Rb_Out1_AlphaMin, true, {{2, 10}, {3, 250}}, {{2, 11}}},
        {C::Rb_Out1_AlphaMin, true, {{2, 249}, {3, 250}}, {{2, 250}, {3, 251}}},
        {C::Rb_Out1_AlphaMin, true, {{2, 894}, {3, 895}}, {}},
        {C::Rb_Out1_AlphaMin, false, {{2, 0}}, {}},
        {C::Rb_Out1_AlphaMin, false, {{2, 5}}, {{2, 4}}},
        // levels
        {C::RB_OUT1_MIN, true, {{0, 1022}}, {{0, 1023}}},
        {C::RB_OUT1_MIN, true, {{0, 1023}}, {}},
        {C::RB_OUT1_MIN, true, {{0, 1100}}, {}},
        {C::RB_OUT1_MIN, false, {{0, 0}}, {}},
        {C::RB_OUT1_MIN, false, {{0, -5}}, {{0, 0}}},
        {C::RB_OUT1, true, {{1, 1023}}, {}},
        {C::RB_OUT1, true, {{1, 1100}}, {{1, 1023}}},
        {C::RB_OUT1, false, {{1, -3}}, {{1, 0}}},
        {C::RB_OUT2_MaxAlpha, true, {{9, 900}}, {}},
        {C::RB_OUT2_MaxAlpha, true, {{8, 800}, {9, 899}}, {{9, 900}}},
        {C::RB_OUT2_MaxAlpha, false, {{8, 899}, {9, 900}}, {}},
        {C::RB_OUT2_MaxAlpha, false, {{8, 800}, {9, 900}}, {{9, 899}}},
        {C::RB_OUT_WOT_K, true, {{6, 2000}}, {{6, 1023}}},
        {C::RB_OUT_WOT_K, false, {{6, 0}}, {}},
        {C::RB_OUT_WOT_K, false, {{6, -1}}, {}},
        {C::RB_AT_MIN, true, {{11, 255}}, {}},
        {C::RB_AT_MIN, true, {{11, 300}}, {{11, 255}}},
        {C::RB_AT_MIN, false, {{11, -1}}, {{11, 0}}},
        {C::RB_AT, true, {{12, 254}}, {{12, 255}}},
        {C::RB_AT, true, {{12, 300}}, {{12, 255}}},
        {C::RB_AT, false, {{12, 0}}, {}},
        {C::Track1MaxRB, true, {{4, 1023}}, {}},
        {C::Track1MaxRB, true, {{4, 1024}}, {{4, 1023}}},
        {C::Track1MaxRB, false, {{4, 0}}, {}},
        {C::Track2MaxRB, true, {{10, 1030}}, {{10, 1023}}},
        {C::Track2MaxRB, false, {{10, 1}}, {{10, 0}}},
        {C::Track2MinRB, true, {{5, 1023}}, {}},
        {C::Track2MinRB, true, {{5, 1030}}, {}},
        {C::Track2MinRB, false, {{5, 0}}, {}},
        {C::Settings_rb, true, {}, {}},
    };
    for (const auto& c : cases) {
        // Kept apart from the set that is stepped, so the expected changes are laid over the
        // starting values and not over the result.
        const TpsSet before = with(standard(), c.before);
        SCOPED_TRACE((tpsControlName(c.control) + (c.up ? " up from " : " down from ") + join(before)).toStdString());
        TpsSet set = before;
        stepTpsParam(set, c.control, c.up);
        EXPECT_EQ(join(set), join(with(before, c.after)));
    }
}

TEST(TpsStepping, ControlNamesRoundTrip)
{
    for (int i = 0; i < kTpsControlCount; ++i) {
        const auto control = static_cast<TpsControl>(i);
        // This holds only while names are unique; two controls sharing a name could not both come
        // back as themselves.
        EXPECT_EQ(tpsControlByName(tpsControlName(control)), control);
    }
    EXPECT_FALSE(tpsControlByName("PlusBtn"));
}

// The step moves value 16 alone, so the other differences come from the ties. Values 6 and 10 go
// from 922 to 921, one below value 0, and value 5 goes from 102 to 101, one below value 1. The end
// angle falls from 876 to 875 and so equals the wide-open angle, an order that stepping by itself
// would not produce.
TEST(TpsStepping, FiatStiloTiesBothOutputsToOut1)
{
    TpsSet set = *presetValues(static_cast<int>(Preset::FiatStilo));
    stepTpsParam(set, TpsControl::RbAlpha, true);
    applyPresetCouplings(set, "Fiat Stilo");
    EXPECT_EQ(set[16], 1);
    EXPECT_EQ(set[5], 101);
    EXPECT_EQ(set[6], 921);
    EXPECT_EQ(set[9], 875);
    EXPECT_EQ(set[10], 921);
    EXPECT_EQ(set[4], 102);
    EXPECT_EQ(set[7], 0);
    EXPECT_EQ(set[8], 875);
}

TEST(TpsStepping, Bmw3PinTiesOnlyTheOut1Limit)
{
    TpsSet set = *presetValues(static_cast<int>(Preset::Bmw3Pin));
    const TpsSet loaded = set;
    stepTpsParam(set, TpsControl::RB_OUT1, true);
    // The tie is selected by the preset's list text, so this text and presetText(4) have to agree.
    // Value 1 has just gone from 860 to 861, and value 4 follows it.
    applyPresetCouplings(set, "BMW 3Pin");
    EXPECT_EQ(join(set), join(with(loaded, {{1, 861}, {4, 861}})));
}

TEST(TpsStepping, OtherPresetsAndNoSelectionTieNothing)
{
    for (const QString& text : {presetText(0), presetText(1), presetText(3), QString()}) {
        SCOPED_TRACE(text.toStdString());
        // Value 1 becomes 500 while value 4 stays at 1000, so a tie applied by mistake would show.
        // The empty QString stands for a list with no selection.
        TpsSet set = with(standard(), {{1, 500}});
        applyPresetCouplings(set, text);
        EXPECT_EQ(join(set), join(with(standard(), {{1, 500}})));
    }
}

// The bounds seen in the cases are 0 to 1023 for levels 0, 1 and 4, 0 to 255 for the AT levels 11
// and 12, 0 to 900 for angles and -125 to 125 for the offset.
TEST(TpsLimits, EveryValueIsBroughtToItsNearestLimit)
{
    // Starts at 1 because item 0 has no row to dereference.
    for (int item = 1; item < kPresetCount; ++item) {
        TpsSet preset = *presetValues(item);
        EXPECT_TRUE(bringWithinLimits(preset).isEmpty()) << "preset " << item;
    }
    // The simulated converter's factory set is a set a real converter could hold.
    TpsSet factory = sim::SimConverter::defaultParameters();
    EXPECT_TRUE(bringWithinLimits(factory).isEmpty()) << "the simulated converter's factory set";
    const struct {
        const char* name;
        Changes set;       // (index, value) over the standard preset
        Changes expected;  // (index, value after), in index order
    } cases[] = {
        {"levels above and below", {{0, 1024}, {1, -1}, {4, 30699}, {11, 256}, {12, -3751}},
         {{0, 1023}, {1, 0}, {4, 1023}, {11, 255}, {12, 0}}},
        {"fixed angle bounds", {{13, 901}, {14, -1}, {16, 126}}, {{13, 900}, {14, 0}, {16, 125}}},
        {"angle offset below", {{16, -3751}}, {{16, -125}}},
        // No angle is bounded by another: each stays within 0..900 on its own.
        {"OUT1 start angle past the step angle stays", {{2, 500}}, {}},
        {"OUT1 step angle past its bound", {{3, 2000}}, {{3, 900}}},
        {"OUT2 angles out of order stay", {{7, 150}, {8, 131}, {9, 132}}, {}},
        {"Fiat Stilo's tie of the wide-open and end angles stays", {{7, 0}, {8, 875}, {9, 875}}, {}},
        {"every angle at 900 stays", {{2, 900}, {3, 900}, {7, 900}, {8, 900}, {9, 900}}, {}},
        {"OUT2 wide-open angle past its bound", {{8, 30699}}, {{8, 900}}},
        {"OUT2 end angle below 0 moves alone", {{9, -5}}, {{9, 0}}},
        {"angles below 0 and above 900", {{2, -1}, {3, -1}, {7, 901}, {8, -1}, {9, 901}},
         {{2, 0}, {3, 0}, {7, 900}, {8, 0}, {9, 900}}},
        {"value 15 has no limit", {{15, 30000}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TpsSet set = with(standard(), c.set);
        // The set is corrected in place, so a copy is needed to check the before field of the
        // reported changes.
        const TpsSet before = set;
        const QVector<LimitChange> changes = bringWithinLimits(set);
        QStringList got;
        for (const LimitChange& change : changes) {
            EXPECT_EQ(change.before, before[change.index]);
            EXPECT_EQ(change.after, set[change.index]);
            got << QStringLiteral("%1:%2").arg(change.index).arg(change.after);
        }
        QStringList want;
        for (const auto& [index, value] : c.expected)
            want << QStringLiteral("%1:%2").arg(index).arg(value);
        EXPECT_EQ(got, want);
        // A second pass must find nothing to do, which shows that no correction left a value
        // outside its bounds.
        TpsSet again = set;
        EXPECT_TRUE(bringWithinLimits(again).isEmpty()) << "the result is within every limit";
    }
}

// The joined text pins the order of the captions as well as their wording. Settings_rb is absent,
// since it stands for the preset list and not for a value. Trailing zeros are dropped, so 250
// tenths read 25° and 900 read 90°.
TEST(TpsDisplay, StandardPresetCaptionsInVolts)
{
    ScopedLocale english(QLocale::English);
    QStringList captions;
    for (const TpsCaption& c : tpsCaptions(standard(), false))
        captions << tpsControlName(c.control) + ":" + c.text;
    EXPECT_EQ(captions.join(QLatin1Char('|')),
              QString::fromUtf8("RbHyst2:αhyst=25°|Rb_Out1_AlphaMin:αmin=0°|RbAlpha:α=0°|Alpha2RB:αmin=15°|"
                                "RB_AT_AlphaMin:αmin=0°|RB_AT_AlphaMax:αmax=85°|RB_AlphaWot:αwot=89.9°|"
                                "RB_OUT2_MaxAlpha:αmax=90°|RB_OUT1_MIN:min=0V|RB_OUT1:hyst=4.883V|"
                                "Track2MinRB:min=0V|RB_OUT_WOT_K:wot=4.395V|RB_AT_MIN:min=0.39V|RB_AT:max=4.39V|"
                                "Track1MaxRB:lim=4.883V|Track2MaxRB:lim=4.395V"));
}

QString captionOf(const TpsSet& set, TpsControl control, bool counts = false)
{
    for (const TpsCaption& c : tpsCaptions(set, counts))
        if (c.control == control)
            return c.text;
    // A control without a caption gives an empty text, which then fails the caller's comparison.
    return {};
}

// OUT levels are 1024ths of 5 V shown to three decimals, AT levels 255ths of 5 V shown to two, so
// 1023 stops at 4.995V while 255 reaches 5V. An exact tie goes to the even digit: 0.3125 becomes
// 0.312, but 0.9375 becomes 0.938.
TEST(TpsDisplay, RoundingOfCaptions)
{
    ScopedLocale english(QLocale::English);
    using C = TpsControl;
    const struct {
        C control;
        int index;
        int value;
        const char* caption;
    } cases[] = {
        {C::RB_OUT1_MIN, 0, 64, "min=0.312V"},    // 0.3125, a tie, to even
        {C::RB_OUT1_MIN, 0, 192, "min=0.938V"},   // 0.9375
        {C::RB_OUT1_MIN, 0, 320, "min=1.562V"},   // 1.5625
        {C::RB_OUT1_MIN, 0, 1023, "min=4.995V"},  // 4.9951171875
        {C::RB_AT, 12, 255, "max=5V"},
        {C::RB_AT_MIN, 11, 1, "min=0.02V"},
        {C::RbAlpha, 16, -125, "α=-12.5°"},
        {C::RbHyst2, 3, 245, "αhyst=24.5°"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(captionOf(with(standard(), {{c.index, c.value}}), c.control), QString::fromUtf8(c.caption));
    }
}

// The separator follows the locale in force when the captions are made, which is why the other
// caption tests fix English first.
TEST(TpsDisplay, CommaUnderARussianLocale)
{
    ScopedLocale russian(QLocale::Russian);
    EXPECT_EQ(captionOf(standard(), TpsControl::RB_OUT1), "hyst=4,883V");
    EXPECT_EQ(captionOf(standard(), TpsControl::RB_AlphaWot), QString::fromUtf8("αwot=89,9°"));
}

// Counts replace the volts and drop the unit, while angles stay in degrees. The space in "hyst=
// 1000" belongs to the RB_OUT1 caption alone among these; "lim=1000" has none.
TEST(TpsDisplay, CountsViewShowsRawLevelsAndKeepsAngles)
{
    ScopedLocale english(QLocale::English);
    EXPECT_EQ(captionOf(standard(), TpsControl::RB_OUT1, true), "hyst= 1000");
    EXPECT_EQ(captionOf(standard(), TpsControl::Track1MaxRB, true), "lim=1000");
    EXPECT_EQ(captionOf(standard(), TpsControl::RB_AT, true), "max=224");
    EXPECT_EQ(captionOf(standard(), TpsControl::RbHyst2, true), QString::fromUtf8("αhyst=25°"));
}

// Points are degrees against volts, with the volts rounded as in the captions: 4.883 and not
// 4.8828125. Points that coincide are kept: the start angle of 0 doubles the first point of track1
// and at, and the end angle of 90 doubles the last point of wot.
TEST(TpsDisplay, StandardPresetCurves)
{
    const TpsCurves c = tpsCurves(standard());
    const QVector<QPointF> track1{{0, 0}, {0, 0}, {25, 4.883}, {25, 4.883}, {90, 4.883}};
    const QVector<QPointF> track2{{0, 0}, {15, 0}, {89.9, 4.395}};
    const QVector<QPointF> wot{{89.9, 4.395}, {90, 4.395}, {90, 4.395}};
    const QVector<QPointF> at{{0, 0.39}, {0, 0.39}, {85, 4.39}, {90, 4.39}};
    EXPECT_EQ(c.track1, track1);
    EXPECT_EQ(c.track2, track2);
    EXPECT_EQ(c.wot, wot);
    EXPECT_EQ(c.at, at);
}

// Negative values go out as 65536 plus the value: -200 becomes 65336, which is ff 38, and -1
// becomes ff ff. The lowest 16-bit number, -32768, is included as 80 00, and decoding at the end
// shows that the signs survive the round trip.
TEST(TpsWire, HighByteFirstTwosComplement)
{
    TpsSet set = standard();
    set[0] = -1;
    set[16] = -200;
    set[2] = -32768;
    const QByteArray bytes = protocol::encodeParameters(set);
    ASSERT_EQ(bytes.size(), 34);
    EXPECT_EQ(bytes.left(6).toHex(' '), "ff ff 03 e8 80 00");
    EXPECT_EQ(bytes.mid(30, 4).toHex(' '), "03 ff ff 38");  // 1023, -200
    EXPECT_EQ(join(protocol::decodeParameters(bytes)), join(set));
}
