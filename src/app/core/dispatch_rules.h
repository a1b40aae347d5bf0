#pragma once
// What the main window makes of the bus records, without widgets: the firmware version test
// and its diagnostics, the live-value texts and output indicators, and where a chosen file goes.
#include <QString>
#include <QtGlobal>
#include <optional>
#include <span>

namespace dispatchrules {

// Reply byte 2 of a converter with the firmware this program speaks to (version 1.8).
constexpr quint8 kFirmwareVersion = 0x12;

bool versionAccepted(qint32 received, qint32 expected, std::span<const quint8> reply);
// The connection-log text of a refused reply: the warning, the expected and received counts
// and the received bytes (never more than the reply holds), one per line.
QString versionRefusal(qint32 received, qint32 expected, std::span<const quint8> reply);

// Throttle angle in degrees to one decimal, from tenths.
double throttleDegrees(qint32 tenths);
// "0.62V": OUT1/OUT2 from a 10-bit count, AT from an 8-bit count, two decimals.
QString outVoltsText(qint32 count);
QString atVoltsText(qint32 count);

constexpr quint32 kOut2BelowMin = 0xFFB3D6A4;
constexpr quint32 kOut2Rising = 0xFFDF9BAB;
constexpr quint32 kOut2Wot = 0xFFEE4040;

// Fill of the OUT1 and OUT2 indicators; a colour only where it changes.
struct Indicators {
    bool Out1Solid = false;
    bool Out2Solid = false;
    std::optional<quint32> Out2Colour;
};
// `params` is the TPS parameter set (indexes 3, 5 and 8 are read); angle in tenths.
Indicators outputIndicators(int presetIndex, qint32 angleTenths, qint32 out2Count, std::span<const qint16> params);

// The O2 bar position within the gauge's travel 0..255.
qint32 clampO2Bar(qint32 bar);

enum class FileAction { None, SaveTab, LoadTab, SaveLog, LoadLog, UpdateFirmware };
// By the extension, exactly and case-sensitively; firmware is only ever opened.
FileAction fileAction(bool save, const QString& extension);

}  // namespace dispatchrules
