#pragma once
// The O2 sensor: the converter's 8-bit O2 reading (0..255 over 0..5 V) in the unit of the
// sensor wired to it, and the dashboard gauge's bar, colour and text. Stateless; any thread.
#include <QString>
#include <QtGlobal>

// Sensor types, the item index of the sensor choice.
constexpr qint32 kO2NarrowBand = 0;   // "0-1V Signal"
constexpr qint32 kO2InnovateMtxL = 1; // "Innovate MTX-L", AFR x 10
constexpr qint32 kO2Linear05V = 2;    // "0-5V Signal"
constexpr qint32 kO2Aem3041 = 3;      // "AEM 30-41,42,XX", AFR x 10

// Gauge colours (ARGB).
constexpr quint32 kO2Blue = 0xFF0080FF;
constexpr quint32 kO2Green = 0xFF00DD00;
constexpr quint32 kO2Yellow = 0xFFFFFF00;
constexpr quint32 kO2Orange = 0xFFFF8000;
constexpr quint32 kO2Red = 0xFFFF0000;
constexpr quint32 kO2DarkGreen = 0xFF008000;

// Types 0 and 2 (and unknown types) keep the reading; types 1 and 3 give AFR x 10.
qint32 O2RawToSensorUnits(qint32 reading, qint32 sensorType);

// Fills bar, colour and text for an O2 channel value; a type outside 0..3 writes nothing.
// The bar is not limited for types 1 to 3 (the dashboard limits it to 0..255).
void O2GaugeValues(qint32 value, qint32 sensorType, qint32& bar, quint32& colour, QString& text);
