/*
 * Rounds numbers and turns them into text and back for display and entry. roundedText() chains
 * roundTo() and floatToStr(), and every rounding ends in roundHalfEven(), which sets the rounding
 * mode it needs and then restores the caller's. Only floatToStr() depends on the locale;
 * TextToInt() reads plain ASCII digits.
 */
#include "platform/number_format.h"

#include <QLocale>
#include <cfenv>
#include <cmath>

namespace platform {

double roundHalfEven(double v)
{
    // nearbyint follows the current rounding mode, which is round-to-nearest-even by default.
    const int saved = std::fegetround();
    if (saved != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    if (saved != FE_TONEAREST)
        std::fesetround(saved);
    return r;
}

double roundTo(double v, int decimals)
{
    // 4.8828125 with three decimals scales to 4882.8125, rounds to 4883 and gives 4.883. Halves
    // are judged on the scaled binary value, so 1.005 with two decimals scales to just under 100.5
    // and gives 1.
    const double scale = std::pow(10.0, decimals);
    return roundHalfEven(v * scale) / scale;
}

// The cut value must fit qint32, since C++ does not define the conversion otherwise.
qint32 cutToInt(double v)
{
    return static_cast<qint32>(std::trunc(v));
}

QString floatToStr(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0)
        v = 0;  // no "-0"
    // Fifteen digits hide binary noise: 0.1 + 0.2 shows as 0.3.
    QString text = QString::number(v, 'g', 15);
    const int e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // 1e+20 -> 1E20, 1.5e-07 -> 1.5E-7
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(QLatin1Char('-'));
        exponent.remove(QLatin1Char('+')).remove(QLatin1Char('-'));
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        text = mantissa + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    const QString separator = QLocale().decimalPoint();
    if (separator != QStringLiteral("."))
        text.replace(QLatin1Char('.'), separator);
    return text;
}

QString roundedText(double v, int decimals)
{
    return floatToStr(roundTo(v, decimals));
}

qint32 TextToInt(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Unsigned arithmetic makes the wrap well defined: 4294967295 comes back as -1.
    quint32 value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10u + static_cast<quint32>(*p - '0');
        ++p;
    }
    if (negative)
        value = 0u - value;
    return static_cast<qint32>(value);
}

qint32 TextToInt(const QString& text)
{
    return TextToInt(text.toLatin1().constData());
}

}  // namespace platform
