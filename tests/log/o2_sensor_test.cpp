/*
 * Checks the two steps from an O2 reading to its display: O2RawToSensorUnits turns a raw byte into
 * units that depend on the sensor type, and O2GaugeValues turns such a value into bar length,
 * colour and text. Tables pin the colour limits and rounding cases, while loops compare whole
 * ranges with equivalent integer formulas. The text follows Qt's default locale, which is global,
 * so tests that compare it set the locale first and put the C locale back.
 */
#include "log/o2_sensor.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <vector>

namespace {

struct Gauge {
    qint32 bar;
    quint32 colour;
    const char* text;
};

// The returned text points into a static buffer that the next call replaces, so compare it before
// calling again. The bar starts at -999, a value no table row expects, so a bar left unset shows
// up.
Gauge gauge(qint32 value, qint32 type)
{
    qint32 bar = -999;
    quint32 colour = 0;
    QString text;
    O2GaugeValues(value, type, bar, colour, text);
    static QByteArray keep;
    keep = text.toUtf8();
    return {bar, colour, keep.constData()};
}

class EnglishLocale : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

}  // namespace

TEST(O2RawToSensorUnits, ByType)
{
    struct Case {
        qint32 type, reading, expected;
    } cases[] = {
        {0, 0, 0}, {0, 128, 128}, {0, 255, 255}, {2, 0, 0}, {2, 128, 128}, {2, 255, 255},
        {1, 0, 73}, {1, 1, 74}, {1, 128, 148}, {1, 255, 223},
        {3, 0, 100}, {3, 128, 150}, {3, 255, 199},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " reading " << c.reading);
        EXPECT_EQ(O2RawToSensorUnits(c.reading, c.type), c.expected);
    }
}

TEST(O2RawToSensorUnits, WideBandEqualsTheIntegerForm)
{
    for (qint32 r = 0; r <= 255; ++r) {
        SCOPED_TRACE(r);
        // Integer division drops the fraction: reading 0 gives 187425 / 2550 = 73.5, so 73, and
        // reading 255 gives 570945 / 2550 = 223.9, so 223.
        EXPECT_EQ(O2RawToSensorUnits(r, 1), (r * 1504 + 187425) / 2550);
        EXPECT_EQ(O2RawToSensorUnits(r, 3), (r * 998 + 255000) / 2550);
    }
}

TEST_F(EnglishLocale, GaugeByType)
{
    struct Case {
        std::vector<qint32> types;
        qint32 value, bar;
        quint32 colour;
        const char* text;
    };
    // Types 1 and 3 differ only in how the raw reading is scaled; from the scaled value on they
    // must give the same gauge, so each wide row runs for both.
    const std::vector<qint32> narrow{0}, linear{2}, wide{1, 3};
    const Case cases[] = {
        // 0-1 V: 4.98 bar units a step, limited to 255; the volts text rounds halves to even.
        {narrow, 0, 0, kO2Blue, "0V"},          {narrow, 25, 124, kO2Blue, "0.49V"},
        {narrow, 26, 129, kO2Green, "0.51V"},   {narrow, 32, 159, kO2Green, "0.62V"},
        {narrow, 40, 199, kO2Green, "0.78V"},   {narrow, 41, 204, kO2Yellow, "0.8V"},
        {narrow, 45, 224, kO2Yellow, "0.88V"},  {narrow, 46, 229, kO2Red, "0.9V"},
        {narrow, 51, 253, kO2Red, "1V"},        {narrow, 52, 255, kO2Red, "1.02V"},
        {narrow, 96, 255, kO2Red, "1.88V"},     {narrow, 255, 255, kO2Red, "4.98V"},
        // 0-5 V: the bar is the value, neither scaled nor limited.
        {linear, 160, 160, kO2DarkGreen, "3.12V"}, {linear, 224, 224, kO2DarkGreen, "4.38V"},
        {linear, 128, 128, kO2DarkGreen, "2.5V"},  {linear, 300, 300, kO2DarkGreen, "5.86V"},
        // Wide band (AFR x 10): the richer, the longer the bar, which is not limited.
        {wide, 73, 255, kO2Red, "7.3AFR"},      {wide, 102, 205, kO2Red, "10.2AFR"},
        {wide, 103, 204, kO2Orange, "10.3AFR"}, {wide, 120, 175, kO2Orange, "12AFR"},
        {wide, 121, 173, kO2Yellow, "12.1AFR"}, {wide, 137, 146, kO2Yellow, "13.7AFR"},
        {wide, 138, 144, kO2Green, "13.8AFR"},  {wide, 147, 129, kO2Green, "14.7AFR"},
        {wide, 149, 125, kO2Green, "14.9AFR"},  {wide, 150, 124, kO2Blue, "15AFR"},
        {wide, 223, 0, kO2Blue, "22.3AFR"},     {wide, 72, 256, kO2Red, "7.2AFR"},
        {wide, 224, -1, kO2Blue, "22.4AFR"},
    };
    for (const auto& c : cases) {
        for (qint32 type : c.types) {
            SCOPED_TRACE(testing::Message() << "type " << type << " value " << c.value);
            const Gauge g = gauge(c.value, type);
            EXPECT_EQ(g.bar, c.bar);
            EXPECT_EQ(g.colour, c.colour);
            EXPECT_STREQ(g.text, c.text);
        }
    }
}

TEST_F(EnglishLocale, NarrowBandBarIsTheIntegerForm)
{
    for (qint32 v = 0; v <= 255; ++v) {
        SCOPED_TRACE(v);
        // 51 is the last value below the limit: 51 * 498 / 100 = 253, while 52 would give 258 and
        // is held at 255.
        EXPECT_EQ(gauge(v, 0).bar, v <= 51 ? v * 498 / 100 : 255);
    }
}

TEST_F(EnglishLocale, WideBandBarIsTheIntegerForm)
{
    for (qint32 v = 73; v <= 223; ++v) {
        SCOPED_TRACE(v);
        // Adding 9 before dividing by 10 rounds the subtracted part up, which equals cutting the
        // fraction off the bar: for 102, 29 * 17 + 9 = 502 gives 50 and a bar of 205. This holds
        // only while the bar is not negative and the value is at least 73, hence the loop's range;
        // at 224 the formula would give -2, but the gauge gives -1.
        EXPECT_EQ(gauge(v, 1).bar, 255 - ((v - 73) * 17 + 9) / 10);
    }
}

TEST(O2Gauge, UnknownTypeLeavesTheOutputs)
{
    // Covers both sides of the known types 0 to 3; the outputs are preset to recognisable values
    // so that any write to them is noticed.
    for (qint32 type : {-1, 4, 100}) {
        qint32 bar = 17;
        quint32 colour = 0x12345678;
        QString text = QStringLiteral("keep");
        O2GaugeValues(40, type, bar, colour, text);
        SCOPED_TRACE(type);
        EXPECT_EQ(bar, 17);
        EXPECT_EQ(colour, 0x12345678u);
        EXPECT_EQ(text, QStringLiteral("keep"));
    }
}

TEST(O2Gauge, TextUsesTheLocalesSeparator)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    qint32 bar = 0;
    quint32 colour = 0;
    QString volts, afr;
    O2GaugeValues(32, 0, bar, colour, volts);
    O2GaugeValues(147, 1, bar, colour, afr);
    // Restored before the checks, so the Russian locale is gone whatever they report.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(volts, QStringLiteral("0,62V"));
    EXPECT_EQ(afr, QStringLiteral("14,7AFR"));
}
