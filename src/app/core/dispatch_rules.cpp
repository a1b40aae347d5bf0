/*
 * Turns raw converter counts and replies into texts, indicator states and decisions for the main
 * window. The functions share no state: each result depends on the arguments alone, so they can be
 * called in any order.
 */
#include "app/core/dispatch_rules.h"

#include "platform/number_format.h"

#include <algorithm>

namespace dispatchrules {

bool versionAccepted(qint32 received, qint32 expected, std::span<const quint8> reply)
{
    // The size test comes before reply[2] is read; a count of 1 is refused even when 1 was
    // expected.
    return received != 1 && received == expected && reply.size() > 2 && reply[2] == kFirmwareVersion;
}

QString versionRefusal(qint32 received, qint32 expected, std::span<const quint8> reply)
{
    QString text = QStringLiteral("\n\nВНИМАНИЕ!!!\nВАМ НЕОБХОДИМО ОБНОВИТь ПРОШИВКУ!!! \n\n"
                                  "ATTENTION!!!\nYOU NEEED TO UPDATE THE FIRMWARE!!\n");
    text += QStringLiteral("\n\nДиагностика/Diagnostics:");
    text += QStringLiteral("\nBNTR: ") + QString::number(expected);
    text += QStringLiteral("\nBR: ") + QString::number(received);
    text += QStringLiteral("\n\nRD: ");
    // A received count of -1 lists nothing, and 300 against a 64-byte reply lists 64.
    const qsizetype shown = std::clamp<qsizetype>(received, 0, qsizetype(reply.size()));
    for (qsizetype i = 0; i < shown; ++i)
        text += QLatin1Char('\n') + QString::number(reply[i]);
    return text;
}

double throttleDegrees(qint32 tenths)
{
    return platform::roundTo(tenths / 10.0, 1);
}

QString outVoltsText(qint32 count)
{
    // For a count of 127, 127 / 1024 * 5 is 0.6201, shown as 0.62V.
    return platform::roundedText(count / 1024.0 * 5.0, 2) + QLatin1Char('V');
}

QString atVoltsText(qint32 count)
{
    return platform::roundedText(count / 255.0 * 5.0, 2) + QLatin1Char('V');
}

Indicators outputIndicators(int presetIndex, qint32 angleTenths, qint32 out2Count, std::span<const qint16> params)
{
    constexpr int kBmw3Pin = 4;
    constexpr int kFiatStilo = 5;
    // These two presets return before params is touched; the others need at least nine entries in
    // it.
    if (presetIndex == kBmw3Pin)
        return {true, false, std::nullopt};
    if (presetIndex == kFiatStilo)
        return {true, true, kOut2Rising};
    Indicators result;
    result.Out1Solid = angleTenths <= params[3] + 5;
    if (out2Count > 0) {
        result.Out2Solid = true;
        // With params[5] = 300 and params[8] = 800, count 200 gives kOut2BelowMin at any angle,
        // while count 400 gives kOut2Rising at angle 799 and kOut2Wot at 800.
        result.Out2Colour = out2Count < params[5] ? kOut2BelowMin : angleTenths < params[8] ? kOut2Rising : kOut2Wot;
    }
    return result;
}

qint32 clampO2Bar(qint32 bar)
{
    return qBound(0, bar, 255);
}

FileAction fileAction(bool save, const QString& extension)
{
    if (extension == QLatin1String("tab"))
        return save ? FileAction::SaveTab : FileAction::LoadTab;
    if (extension == QLatin1String("log"))
        return save ? FileAction::SaveLog : FileAction::LoadLog;
    // Saving with the enc extension falls through to None.
    if (extension == QLatin1String("enc") && !save)
        return FileAction::UpdateFirmware;
    return FileAction::None;
}

}  // namespace dispatchrules
