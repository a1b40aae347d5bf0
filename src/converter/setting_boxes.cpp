/*
 * Turns the eight setting cells into box texts and back. settingText and settingValue mirror each
 * other by cell number: 258 is a percentage centred on 128, 259, 260 and 262 are percentages from
 * 0, 261 is a signed number of tenths, and the rest are plain integers. Rounded results go to the
 * nearest integer.
 */
#include "converter/setting_boxes.h"

#include "platform/errors.h"
#include "platform/number_format.h"

#include <QLocale>
#include <charconv>
#include <cmath>

namespace {

// The double constant, widened: the products keep its representation error.
constexpr long double kPercentScale = 1.28;

// Narrows without clamping to 0..255: text 300 in cell 259 gives 384.
qint16 roundedCell(long double v)
{
    return static_cast<qint16>(static_cast<qint32>(std::nearbyintl(v)));
}

QString roundedText(long double v)
{
    return QString::number(static_cast<qint32>(std::nearbyintl(v)));
}

// The locale's number text, read in full precision; any other text is refused.
long double textToExtended(const QString& text)
{
    // Both the locale's separator and a plain point are accepted, since from_chars reads only the
    // point. It also takes no leading plus, so that is skipped first.
    QString plain = text.trimmed();
    const QString separator = QLocale().decimalPoint();
    if (separator != QStringLiteral("."))
        plain.replace(separator, QStringLiteral("."));
    const QByteArray bytes = plain.toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (begin != end && *begin == '+')
        ++begin;
    long double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (bytes.isEmpty() || error != std::errc() || stop != end)
        throw platform::Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

}  // namespace

QString settingText(int cell, qint16 value)
{
    switch (cell) {
    case 258:
        // 192 shows as 50, since 64 / 1.28 = 50; settingValue returns 50 × 1.28 + 128 = 192.
        return roundedText((value - 128) / kPercentScale);
    case 259:
    case 260:
    case 262:
        return roundedText(value / kPercentScale);
    case 261:
        // Only the low byte counts, read as signed: 251 is -5 and shows as -0.5.
        return platform::floatToStr(static_cast<qint8>(value & 0xFF) / 10.0);
    default:
        return QString::number(value);
    }
}

qint16 settingValue(int cell, const QString& text)
{
    switch (cell) {
    case 258:
        return roundedCell(platform::TextToInt(text) * kPercentScale + 128);
    case 259:
    case 260:
    case 262:
        return roundedCell(platform::TextToInt(text) * kPercentScale);
    case 261:
        // Cut toward zero, not rounded: 1.27 gives 12.
        return static_cast<qint16>(static_cast<qint32>(std::trunc(textToExtended(text) * 10)));
    case 263:
        return 255;
    default:
        return static_cast<qint16>(platform::TextToInt(text));
    }
}
