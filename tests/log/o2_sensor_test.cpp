#include "log/o2_sensor.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

struct Gauge {
    qint32 bar;
    quint32 colour;
    const char* text;
};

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
        EXPECT_EQ(O2RawToSensorUnits(r, 1), (r * 1504 + 187425) / 2550);
        EXPECT_EQ(O2RawToSensorUnits(r, 3), (r * 998 + 255000) / 2550);
    }
}

TEST_F(EnglishLocale, NarrowBandGauge)
{
    struct Case {
        qint32 value, bar;
        quint32 colour;
        const char* text;
    } cases[] = {
        {0, 0, kO2Blue, "0V"},        {25, 124, kO2Blue, "0.49V"},  {26, 129, kO2Green, "0.51V"},
        {32, 159, kO2Green, "0.62V"}, {40, 199, kO2Green, "0.78V"}, {41, 204, kO2Yellow, "0.8V"},
        {45, 224, kO2Yellow, "0.88V"}, {46, 229, kO2Red, "0.9V"},   {51, 253, kO2Red, "1V"},
        {52, 255, kO2Red, "1.02V"},   {96, 255, kO2Red, "1.88V"},   {255, 255, kO2Red, "4.98V"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const Gauge g = gauge(c.value, 0);
        EXPECT_EQ(g.bar, c.bar);
        EXPECT_EQ(g.colour, c.colour);
        EXPECT_STREQ(g.text, c.text);
    }
}

TEST_F(EnglishLocale, NarrowBandBarIsTheIntegerForm)
{
    for (qint32 v = 0; v <= 255; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(gauge(v, 0).bar, v <= 51 ? v * 498 / 100 : 255);
    }
}

TEST_F(EnglishLocale, LinearGauge)
{
    struct Case {
        qint32 value;
        const char* text;
    } cases[] = {{160, "3.12V"}, {224, "4.38V"}, {128, "2.5V"}, {300, "5.86V"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const Gauge g = gauge(c.value, 2);
        EXPECT_EQ(g.bar, c.value);  // neither scaled nor limited
        EXPECT_EQ(g.colour, kO2DarkGreen);
        EXPECT_STREQ(g.text, c.text);
    }
}

TEST_F(EnglishLocale, WideBandGauge)
{
    struct Case {
        qint32 value, bar;
        quint32 colour;
        const char* text;
    } cases[] = {
        {73, 255, kO2Red, "7.3AFR"},     {102, 205, kO2Red, "10.2AFR"},   {103, 204, kO2Orange, "10.3AFR"},
        {120, 175, kO2Orange, "12AFR"},  {121, 173, kO2Yellow, "12.1AFR"}, {137, 146, kO2Yellow, "13.7AFR"},
        {138, 144, kO2Green, "13.8AFR"}, {147, 129, kO2Green, "14.7AFR"}, {149, 125, kO2Green, "14.9AFR"},
        {150, 124, kO2Blue, "15AFR"},    {223, 0, kO2Blue, "22.3AFR"},    {72, 256, kO2Red, "7.2AFR"},
        {224, -1, kO2Blue, "22.4AFR"},
    };
    for (qint32 type : {1, 3}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << type << " value " << c.value);
            const Gauge g = gauge(c.value, type);
            EXPECT_EQ(g.bar, c.bar);
            EXPECT_EQ(g.colour, c.colour);
            EXPECT_STREQ(g.text, c.text);
        }
    }
}

TEST_F(EnglishLocale, WideBandBarIsTheIntegerForm)
{
    for (qint32 v = 73; v <= 223; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(gauge(v, 1).bar, 255 - ((v - 73) * 17 + 9) / 10);
    }
}

TEST(O2Gauge, UnknownTypeLeavesTheOutputs)
{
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
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(volts, QStringLiteral("0,62V"));
    EXPECT_EQ(afr, QStringLiteral("14,7AFR"));
}
