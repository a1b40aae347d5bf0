/*
 * Checks the rules in dispatchrules by direct calls, mostly from tables of inputs and expected
 * results, with values on both sides of a limit. No window or converter is needed. The one shared
 * state touched is the default locale, which its test puts back.
 */
#include "app/core/dispatch_rules.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <array>

namespace dr = dispatchrules;

namespace {

TEST(VersionTest, AcceptsOnlyAThreeByteReplyOfVersion18)
{
    struct Case {
        const char* name;
        qint32 received;
        std::array<quint8, 3> reply;
        bool accepted;
    };
    // The third byte carries the version: 0x12 is 18, for 1.8. The short replies have 0x12 there
    // too, so only their byte count can get them refused.
    const Case cases[] = {
        {"device 4, version 1.8", 3, {4, 0, 0x12}, true},
        {"device 0, version 1.8", 3, {0, 0, 0x12}, true},
        {"version 1.7", 3, {4, 0, 0x11}, false},
        {"old one-byte reply", 1, {0x12, 0, 0x12}, false},
        {"two bytes", 2, {0x12, 0, 0x12}, false},
        {"nothing", 0, {0, 0, 0x12}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dr::versionAccepted(c.received, 3, c.reply), c.accepted);
    }
}

TEST(VersionTest, RefusalListsTheReceivedBytesOnly)
{
    // The bytes 99 and 98 lie beyond a three-byte reply and would appear if the listing ran past
    // the received count. Values are printed in decimal, so 0x11 reads 17.
    const std::array<quint8, 5> reply{4, 0, 0x11, 99, 98};
    const QString warning = QStringLiteral("\n\nВНИМАНИЕ!!!\nВАМ НЕОБХОДИМО ОБНОВИТь ПРОШИВКУ!!! \n\n"
                                           "ATTENTION!!!\nYOU NEEED TO UPDATE THE FIRMWARE!!\n"
                                           "\n\nДиагностика/Diagnostics:");
    EXPECT_EQ(dr::versionRefusal(3, 3, reply), warning + QStringLiteral("\nBNTR: 3\nBR: 3\n\nRD: \n4\n0\n17"));
    EXPECT_EQ(dr::versionRefusal(1, 3, reply), warning + QStringLiteral("\nBNTR: 3\nBR: 1\n\nRD: \n4"));
    EXPECT_EQ(dr::versionRefusal(0, 3, reply), warning + QStringLiteral("\nBNTR: 3\nBR: 0\n\nRD: "));
    // A count beyond the reply buffer lists no more than the buffer holds.
    EXPECT_EQ(dr::versionRefusal(9, 3, reply), warning + QStringLiteral("\nBNTR: 3\nBR: 9\n\nRD: \n4\n0\n17\n99\n98"));
    // A negative count is shown as it is but lists no bytes.
    EXPECT_EQ(dr::versionRefusal(-2, 3, reply), warning + QStringLiteral("\nBNTR: 3\nBR: -2\n\nRD: "));
}

TEST(LiveTexts, VoltsWithTwoDecimalsInTheUserLocale)
{
    // A default-constructed QLocale copies the current default, which is restored at the end so
    // that other tests do not inherit the Russian one.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(dr::outVoltsText(127), QStringLiteral("0.62V"));
    EXPECT_EQ(dr::outVoltsText(385), QStringLiteral("1.88V"));
    EXPECT_EQ(dr::outVoltsText(0), QStringLiteral("0V"));
    // Full scale 255 is 5 volts, so 128 gives 128 * 5 / 255 = 2.5098, shown as 2.51. Trailing
    // zeros are dropped.
    EXPECT_EQ(dr::atVoltsText(255), QStringLiteral("5V"));
    EXPECT_EQ(dr::atVoltsText(128), QStringLiteral("2.51V"));
    // The raw angle is in tenths of a degree, and negative values keep their sign.
    EXPECT_DOUBLE_EQ(dr::throttleDegrees(245), 24.5);
    EXPECT_DOUBLE_EQ(dr::throttleDegrees(-3), -0.3);
    // Russian writes a decimal comma, so the same raw value 127 now reads 0,62.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(dr::outVoltsText(127), QStringLiteral("0,62V"));
    EXPECT_EQ(dr::atVoltsText(255), QStringLiteral("5V"));
    QLocale::setDefault(saved);
}

TEST(LiveTexts, OutputIndicatorsByPreset)
{
    std::array<qint16, 17> params{};
    params[3] = 245;  // OUT1 step angle
    params[5] = 100;  // OUT2 level below its start angle
    params[8] = 600;  // OUT2 wide-open angle
    struct Case {
        const char* name;
        int preset;
        qint32 angle, out2;
        bool out1, out2Solid;
        // With nullopt the case expects no colour to be given at all.
        std::optional<quint32> colour;
    };
    // The cases sit on the limits set above. OUT1 stays solid up to 245 + 5 = 250 and is off at
    // 251. OUT2 at 99 is below its minimum of 100 and at 100 is rising, until the angle reaches
    // 600. Presets 4 and 5 go their own way: 5 shows OUT2 as rising even at level 0.
    const Case cases[] = {
        {"BMW 3Pin never fills OUT2", 4, 100, 500, true, false, std::nullopt},
        {"Fiat Stilo", 5, 900, 0, true, true, dr::kOut2Rising},
        {"at the step angle + 5", 1, 250, 0, true, false, std::nullopt},
        {"past the step angle", 1, 251, 0, false, false, std::nullopt},
        {"OUT2 below its minimum", 1, 300, 99, false, true, dr::kOut2BelowMin},
        {"OUT2 rising", 1, 599, 100, false, true, dr::kOut2Rising},
        {"OUT2 at wide open", 0, 600, 100, false, true, dr::kOut2Wot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dr::Indicators i = dr::outputIndicators(c.preset, c.angle, c.out2, params);
        EXPECT_EQ(i.Out1Solid, c.out1);
        EXPECT_EQ(i.Out2Solid, c.out2Solid);
        EXPECT_EQ(i.Out2Colour, c.colour);
    }
    // The bar is held to 0 through 255; a value inside passes unchanged.
    EXPECT_EQ(dr::clampO2Bar(300), 255);
    EXPECT_EQ(dr::clampO2Bar(-5), 0);
    EXPECT_EQ(dr::clampO2Bar(17), 17);
}

TEST(FileRouting, ByExactExtension)
{
    using A = dr::FileAction;
    struct Case {
        bool save;
        const char* ext;
        A action;
    };
    // The match is case-sensitive and takes the extension without its dot. An enc file can only be
    // opened, so saving one gives None.
    const Case cases[] = {
        {true, "tab", A::SaveTab},  {false, "tab", A::LoadTab},        {true, "log", A::SaveLog},
        {false, "log", A::LoadLog}, {false, "enc", A::UpdateFirmware}, {true, "enc", A::None},
        {false, "TAB", A::None},    {false, "Log", A::None},           {false, ".tab", A::None},
        {false, "", A::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ext << " save=" << c.save);
        EXPECT_EQ(dr::fileAction(c.save, QString::fromLatin1(c.ext)), c.action);
    }
}

}  // namespace
