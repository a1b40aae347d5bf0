/*
 * Checks the conversion between the stored numbers of cells 256 to 263 and the text of their
 * boxes. The cell number picks the rule: plain numbers, percent scaled by 1.28, tenths with a
 * decimal separator, or a fixed value. The two directions are tested separately because rounding
 * keeps them from being exact inverses. The default locale is set first in each test, as cell 261
 * depends on it.
 */
#include "converter/setting_boxes.h"
#include "converter_test_support.h"
#include "platform/errors.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace convertertest;

// Values at x.5 in exact arithmetic land just below it with the double 1.28 in extended
// precision, so they round down where plain double arithmetic would round to even.
TEST(SettingBoxes, ValueToText)
{
    ScopedLocale english(QLocale::English);
    // Cell 258 is centred on 128: (16 - 128) / 1.28 is -87.5 on paper but falls just short of it
    // and gives -87. Cell 261 reads its low byte as signed tenths: 200 is -56 and shows as -5.6.
    const struct {
        int cell;
        int value;
        const char* text;
    } cases[] = {
        {256, 4, "4"},      {257, -5, "-5"},  {258, 128, "0"},   {258, 0, "-100"}, {258, 255, "99"},
        {258, 16, "-87"},   {258, 80, "-37"}, {259, 48, "37"},   {259, 64, "50"},  {259, 65, "51"},
        {260, 128, "100"},  {261, 200, "-5.6"}, {261, 5, "0.5"}, {261, 0, "0"},    {262, 128, "100"},
        {263, 255, "255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("cell %1 value %2").arg(c.cell).arg(c.value).toStdString());
        EXPECT_EQ(settingText(c.cell, static_cast<qint16>(c.value)), c.text);
    }
}

TEST(SettingBoxes, TextToValue)
{
    ScopedLocale english(QLocale::English);
    // Text does not always lead back to the number it came from: -87 × 1.28 + 128 is 16.64 and
    // gives 17, where 16 also shows as -87. Cell 256 reads the leading digits and takes 0 when
    // there are none, and cell 263 gives 255 for whatever is typed.
    const struct {
        int cell;
        const char* text;
        int value;
    } cases[] = {
        {256, "4", 4},      {256, "12.7", 12},  {256, "abc", 0},    {257, " -5", -5},
        {258, "0", 128},    {258, "99", 255},   {258, "-100", 0},   {258, "-87", 17},
        {259, "50", 64},    {259, "51", 65},    {259, "37", 47},    {260, "100", 128},
        {261, "-5.6", -56}, {261, "0.5", 5},    {261, "-1.5", -15}, {261, "1", 10},
        {262, "100", 128},  {263, "17", 255},   {263, "", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("cell %1 text %2").arg(c.cell).arg(c.text).toStdString());
        EXPECT_EQ(settingValue(c.cell, c.text), c.value);
    }
}

TEST(SettingBoxes, SmoothingFollowsTheLocaleSeparator)
{
    ScopedLocale russian(QLocale::Russian);
    EXPECT_EQ(settingText(261, 5), "0,5");
    EXPECT_EQ(settingText(261, 200), "-5,6");
    EXPECT_EQ(settingValue(261, "-5,6"), -56);
}

TEST(SettingBoxes, SmoothingTextThatIsNoNumberIsRefused)
{
    ScopedLocale english(QLocale::English);
    // The whole text must be a number here, so an empty box or a trailing letter throws, whereas
    // cell 256 reads "abc" as 0.
    for (const char* text : {"", "abc", "1.5x", "--1"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(settingValue(261, text), platform::Exception);
    }
}
