/*
 * Checks rounding, number-to-text and text-to-number conversion against literal results. The text
 * cases depend on the process-wide default QLocale, so they set it through a guard that puts the
 * old one back.
 */
#include "platform/number_format.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

struct LocaleGuard {
    // The member is initialised before the body runs, so it holds the old default by the time the
    // new one is set.
    explicit LocaleGuard(QLocale l) : saved(QLocale()) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(saved); }
    QLocale saved;
};

TEST(NumberFormat, RoundsHalvesToEven)
{
    // Values such as 0.3125 are exact in binary, so scaling gives true ties: 312.5 goes down to
    // 312, 937.5 up to 938. 4.8828125 is no tie and rounds to 4.883.
    const struct {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {2.5, 0, 2},       {3.5, 0, 4},        {-2.5, 0, -2},           {1000.0 / 1024 * 5, 3, 4.883},
        {0.3125, 3, 0.312}, {0.9375, 3, 0.938}, {1.5625, 3, 1.562},     {1023.0 / 1024 * 5, 3, 4.995},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(platform::roundTo(c.value, c.decimals), c.expected);
    }
}

TEST(NumberFormat, GeneralTextDropsZerosAndUsesLocaleSeparator)
{
    LocaleGuard english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(platform::floatToStr(4.883), "4.883");
    EXPECT_EQ(platform::floatToStr(5.0), "5");
    EXPECT_EQ(platform::floatToStr(0.1 + 0.2), "0.3");
    EXPECT_EQ(platform::floatToStr(-0.0), "0");
    EXPECT_EQ(platform::roundedText(1000.0 / 1024 * 5, 3), "4.883");
    // Guards unwind in reverse: this one restores English, then the first restores the original.
    LocaleGuard russian(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(platform::floatToStr(1.88), "1,88");
    EXPECT_EQ(platform::roundedText(0.3125, 3), "0,312");
}

TEST(NumberFormat, TextToIntReadsLeadingNumberAndWraps)
{
    // Out-of-range numbers wrap modulo 2^32: 4294967297 is 2^32 + 1 and gives 1.
    const struct {
        const char* text;
        qint32 expected;
    } cases[] = {
        {"12 5", 12},  {"-1", -1},      {"  +42x", 42},   {"", 0},          {"abc", 0},
        {"-", 0},      {"70000", 70000}, {"4294967297", 1}, {"-2147483648", INT32_MIN}, {"2147483648", INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::TextToInt(c.text), c.expected);
    }
}

}  // namespace
