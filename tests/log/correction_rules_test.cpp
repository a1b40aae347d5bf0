/*
 * Checks the rules behind a correction dial and its hot keys: how far a turn steps, how values are
 * shown or packed into a byte, where a correction is written, and which key presses act. The
 * functions are called directly with plain values, mostly from tables of inputs and expected
 * results, so no window or link is created. The tests share no state except Qt's default locale,
 * which the text test changes and puts back. A key press is covered in two stages: it is first
 * mapped to a hot key, then let through or kept out by a gate of flags.
 */
#include "log/correction_rules.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

using namespace correction;

// The step is the sign of last minus value, whatever the distance: 45 to 0 gives 1, and 90 to -90
// also gives 1. The half turn is the exception, because 180 and -180 are the same position: 180 to
// -135 would be 1 by the sign alone but must give 0.
TEST(CorrectionRules, DialStepsOnePerNotchAndNotAcrossItsHalfTurn)
{
    struct Case {
        double last, value;
        int step;
    };
    const Case cases[] = {
        {0, 45, -1},     {45, 0, 1},       {0, -45, 1},      {0, 0, 0},       {180, -135, 0},
        {-135, -90, -1}, {-180, 0, 0},     {-180, 45, 0},    {-180, -135, -1}, {180, 135, 1},
        {135, 180, -1},  {-135, -180, 1},  {90, -90, 1},     {-90, 90, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.last << " -> " << c.value);
        // The new value is the first argument although the table lists the last one first;
        // swapping them would reverse the direction of the steps.
        EXPECT_EQ(dialStep(c.value, c.last), c.step);
    }
    EXPECT_EQ(correctionStep(true), 0.5);
    EXPECT_EQ(correctionStep(false), 1.0);
}

TEST(CorrectionRules, TextsRoundHalvesToEvenWithTheLocalesSeparator)
{
    // A default-constructed QLocale takes the current default, so it can be put back at the end.
    // The checks in between are EXPECTs, which carry on after a failure, so the restoring line is
    // still reached. An ASSERT would return early and leave the changed locale to later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    struct Case {
        double x;
        bool offset;
        const char* text;
    };
    // Without the offset flag the value is a share of 255 in percent: -20 / 255 is -7.843%, shown
    // as -7.84%. With the flag it is halved into degrees, so 2.5 becomes 1.25°. Trailing zeros are
    // dropped.
    const Case cases[] = {
        {-20, false, "-7.84%"}, {255, false, "100%"}, {0, false, "0%"},     {1, false, "0.39%"},
        {-255, false, "-100%"}, {2.5, true, "1.25°"}, {-1.5, true, "-0.75°"}, {12.5, true, "6.25°"},
        {0, true, "0°"},        {0.5, true, "0.25°"}, {-12.5, true, "-6.25°"}, {4, true, "2°"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(correctionText(c.x, c.offset), QString::fromUtf8(c.text));
    }
    // 0.125 lies exactly half-way: to the even 0.12.
    EXPECT_EQ(correctionText(0.25, true), QStringLiteral("0.12°"));
    QLocale::setDefault(QLocale(QLocale::Russian));
    EXPECT_EQ(correctionText(-20, false), QStringLiteral("-7,84%"));
    QLocale::setDefault(saved);
}

TEST(CorrectionRules, OffsetByteIsTenTimesTheOffsetCutTowardZero)
{
    // Negative results are in two's complement: -1.5 gives -15, and 256 - 15 is 0xF1. The cut
    // shows at -0.19, where -1.9 becomes -1, or 0xFF; rounding down would give -2, or 0xFE.
    const std::pair<double, quint8> cases[] = {{2.5, 0x19}, {-1.5, 0xF1}, {12.5, 0x7D}, {-12.5, 0x83},
                                               {0, 0x00},   {0.09, 0x00}, {-0.19, 0xFF}, {1.25, 0x0C}};
    for (const auto& [offset, byte] : cases) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(offsetByte(offset), byte);
    }
}

TEST(CorrectionRules, CorrectionGoesToTheTableWithOutOrWithAnEdgeUnderAutocorrection)
{
    EXPECT_TRUE(correctionGoesToTable(DialType::Out, false));
    EXPECT_TRUE(correctionGoesToTable(DialType::Out, true));
    EXPECT_FALSE(correctionGoesToTable(DialType::Min, false));
    EXPECT_TRUE(correctionGoesToTable(DialType::Min, true));
    EXPECT_TRUE(correctionGoesToTable(DialType::Max, true));
    EXPECT_FALSE(correctionGoesToTable(DialType::Offset, true));
    EXPECT_FALSE(correctionGoesToTable(DialType::None, true));
}

TEST(CorrectionRules, ApplyTargetFollowsTheDialTypeTheAutocorrectionTypeAndTheLog)
{
    struct Case {
        DialType type;
        int autoType;
        bool stopped;
        ApplyTarget target;
    };
    // Out is the type that depends on the other inputs: with 0 and 3 the stopped flag picks the
    // whole window or its middle, while 1, 2 and -1 lead elsewhere. Min and Max go to their edges
    // even with 2 and -1.
    const Case cases[] = {
        {DialType::Offset, 0, false, ApplyTarget::Nothing},     {DialType::None, 0, false, ApplyTarget::Nothing},
        {DialType::Out, 0, false, ApplyTarget::WindowMiddle},   {DialType::Out, 0, true, ApplyTarget::WholeWindow},
        {DialType::Out, 3, false, ApplyTarget::WindowMiddle},   {DialType::Out, 3, true, ApplyTarget::WholeWindow},
        {DialType::Out, 1, true, ApplyTarget::Ect},             {DialType::Out, 2, false, ApplyTarget::Iat},
        {DialType::Out, -1, false, ApplyTarget::Nothing},       {DialType::Min, 2, true, ApplyTarget::LowEdge},
        {DialType::Max, -1, false, ApplyTarget::HighEdge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " " << c.autoType << " " << c.stopped);
        EXPECT_EQ(applyTarget(c.type, c.autoType, c.stopped), c.target);
    }
    EXPECT_TRUE(autoCorrectionSwitchable(0));
    EXPECT_TRUE(autoCorrectionSwitchable(3));
    EXPECT_FALSE(autoCorrectionSwitchable(1));
    EXPECT_FALSE(autoCorrectionSwitchable(2));
    EXPECT_FALSE(autoCorrectionSwitchable(-1));
    EXPECT_EQ(pulsationsText(20, 20), QStringLiteral("Pulsations=0"));
    EXPECT_EQ(pulsationsText(0, 255), QStringLiteral("Pulsations=255"));
}

TEST(CorrectionRules, HotKeysByKeyOrCharacterInEitherCase)
{
    struct Case {
        int key;
        const char16_t* text;
        HotKey hotKey;
    };
    // Letters go by the typed text, so Key_S alone is not enough. The arrows type nothing and have
    // to be known by their key code.
    const Case cases[] = {
        {Qt::Key_Return, u"\r", HotKey::Apply},  {Qt::Key_Enter, u"\r", HotKey::Apply},
        {Qt::Key_Up, u"", HotKey::Up},           {Qt::Key_Down, u"", HotKey::Down},
        {Qt::Key_Space, u" ", HotKey::MarkerOn}, {Qt::Key_S, u"s", HotKey::StartStop},
        {Qt::Key_S, u"S", HotKey::StartStop},    {Qt::Key_A, u"a", HotKey::AutoCorrection},
        {Qt::Key_Q, u"Q", HotKey::ZeroCorrection}, {Qt::Key_W, u"w", HotKey::ClearWindow},
        {Qt::Key_E, u"E", HotKey::ClearAll},     {Qt::Key_I, u"i", HotKey::IatStep},
        {Qt::Key_I, u"I", HotKey::IatStep},      {Qt::Key_O, u"o", HotKey::EctStep},
        {Qt::Key_R, u"r", HotKey::Reset},        {Qt::Key_Z, u"z", HotKey::None},
        {Qt::Key_1, u"1", HotKey::None},         {Qt::Key_Left, u"", HotKey::None},
        {Qt::Key_S, u"\x13", HotKey::None},      // Ctrl+S types no letter
        {Qt::Key_Shift, u"", HotKey::None},      {Qt::Key_S, u"ы", HotKey::None},  // another layout
        {Qt::Key_S, u"ss", HotKey::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(hotKeyFor(c.key, QStringView(c.text)), c.hotKey);
    }
}

TEST(CorrectionRules, HotKeysWaitForTheStartUpAndStayOutOfTypingAndLongCommands)
{
    // Flags left out of the initializer keep their defaults, which must not block a key.
    // StartupDone defaults to false, so a default gate is shut.
    HotKeyGate open{.StartupDone = true};
    EXPECT_TRUE(hotKeyAllowed(open, HotKey::Up));
    EXPECT_FALSE(hotKeyAllowed(HotKeyGate{}, HotKey::Up));
    // Setting one flag at a time through a member pointer shows that each is enough to block the
    // key by itself.
    for (bool HotKeyGate::*flag : {&HotKeyGate::FocusTakesTyping, &HotKeyGate::CommandBarLocked,
                                   &HotKeyGate::LongCommandRunning}) {
        HotKeyGate gate = open;
        gate.*flag = true;
        EXPECT_FALSE(hotKeyAllowed(gate, HotKey::Up));
    }
}

TEST(CorrectionRules, DuringALongCommandOnlyTheStreamAndResetKeysActToBeRefused)
{
    const HotKeyGate busy{.StartupDone = true, .LongCommandRunning = true};
    // The list is written by hand, so a new hot key is covered here only once it is added.
    for (HotKey key : {HotKey::Apply, HotKey::Up, HotKey::Down, HotKey::MarkerOn, HotKey::StartStop,
                       HotKey::AutoCorrection, HotKey::ZeroCorrection, HotKey::ClearWindow, HotKey::ClearAll,
                       HotKey::IatStep, HotKey::EctStep, HotKey::Reset}) {
        SCOPED_TRACE(static_cast<int>(key));
        EXPECT_EQ(hotKeyAllowed(busy, key), key == HotKey::StartStop || key == HotKey::Reset);
        // Typing and a locked command bar still keep even those two out.
        for (bool HotKeyGate::*flag : {&HotKeyGate::FocusTakesTyping, &HotKeyGate::CommandBarLocked}) {
            HotKeyGate gate = busy;
            gate.*flag = true;
            EXPECT_FALSE(hotKeyAllowed(gate, key));
        }
    }
}

TEST(CorrectionRules, OnlyARealSpaceReleaseEndsTheMarker)
{
    // Either the key code or the typed space identifies the key, as the call with key 0 shows. The
    // last argument being true keeps the marker on even for a space.
    EXPECT_TRUE(releaseEndsMarker(Qt::Key_Space, u" ", false));
    EXPECT_TRUE(releaseEndsMarker(0, u" ", false));
    EXPECT_FALSE(releaseEndsMarker(Qt::Key_Space, u" ", true));
    EXPECT_FALSE(releaseEndsMarker(Qt::Key_S, u"s", false));
}

}  // namespace
