#pragma once
// Number texts as the user sees them: rounding with halves to even, the general float text
// with the locale's decimal separator, and the forgiving integer reader of number boxes.
#include <QString>
#include <QtGlobal>

namespace platform {

// Nearest integer, exact halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double v);
// Rounds to `decimals` decimals, halves to even (4.8828125 -> 4.883, 0.3125 -> 0.312).
double roundTo(double v, int decimals);
// Cut toward zero.
qint32 cutToInt(double v);

// General float text: up to 15 significant digits, trailing zeros dropped, the decimal
// separator of the default QLocale ("4.883", "4,883" under a Russian locale, "5").
QString floatToStr(double v);
// roundTo followed by floatToStr.
QString roundedText(double v, int decimals);

// Leading white space skipped, one optional sign, then decimal digits up to the first other
// character; no digits give 0. Wraps in 32 bits (two's complement), never overflows.
qint32 TextToInt(const char* text);
qint32 TextToInt(const QString& text);

}  // namespace platform
