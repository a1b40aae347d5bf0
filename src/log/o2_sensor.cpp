/*
 * Converts a raw O2 reading into the sensor's unit, and works out the gauge's bar, colour and text
 * from a value already in that unit. Both functions switch on the sensor type; where the colour
 * varies, it follows the bar rather than the value.
 */
#include "log/o2_sensor.h"

#include "platform/number_format.h"

#include <cmath>

namespace {

QString voltsText(qint32 value)
{
    return platform::roundedText(value * 5.0 / 256.0, 2) + QStringLiteral("V");
}

}  // namespace

qint32 O2RawToSensorUnits(qint32 reading, qint32 sensorType)
{
    switch (sensorType) {
    case kO2InnovateMtxL:
        // A straight line from the raw range to AFR x 10: reading 0 gives 73.5 and 255 gives 223.9
        // before the cut to a whole number.
        return platform::cutToInt((reading * 1504.0 / 255.0 + 735.0) / 10.0);
    case kO2Aem3041:
        return platform::cutToInt((reading * 998.0 / 255.0 + 1000.0) / 10.0);
    default:
        return reading;
    }
}

void O2GaugeValues(qint32 value, qint32 sensorType, qint32& bar, quint32& colour, QString& text)
{
    switch (sensorType) {
    case kO2NarrowBand: {
        // The gauge spans 0 to 1 V: 4.98 bar units per reading step.
        const double scaled = value * 4.98;
        // Reading 52 already gives 258.96 and is held at 255.
        bar = scaled > 255.0 ? 255 : platform::cutToInt(scaled);
        if (bar <= 124.5)
            colour = kO2Blue;
        else if (bar <= 199.2)
            colour = kO2Green;
        else if (bar <= 224.1)
            colour = kO2Yellow;
        else
            colour = kO2Red;
        text = voltsText(value);
        break;
    }
    case kO2Linear05V:
        bar = value;
        colour = kO2DarkGreen;
        text = voltsText(value);
        break;
    case kO2InnovateMtxL:
    case kO2Aem3041:
        // The richer the mixture (lower AFR), the longer the bar.
        bar = platform::cutToInt((value - 73) * -1.7 + 255.0);
        // A value of 150 (15.0 AFR) gives 124.1 and is blue; 149 gives 125.8 and is green.
        if (bar <= 124.5)
            colour = kO2Blue;
        else if (bar <= 144.42)
            colour = kO2Green;
        else if (bar <= 174.3)
            colour = kO2Yellow;
        else if (bar <= 204.18)
            colour = kO2Orange;
        else
            colour = kO2Red;
        text = platform::roundedText(value / 10.0, 1) + QStringLiteral("AFR");
        break;
    default:
        break;
    }
}
