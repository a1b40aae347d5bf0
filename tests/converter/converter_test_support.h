#pragma once
// Helpers of the converter tests.
#include "converter/tps_params.h"

#include <QLocale>
#include <QStringList>

namespace convertertest {

// The set as "v0 v1 ... v16", so a failed comparison shows every value.
inline QString join(const TpsSet& s)
{
    QStringList parts;
    for (qint16 v : s)
        parts << QString::number(v);
    return parts.join(QLatin1Char(' '));
}

inline TpsSet standard()
{
    return *presetValues(static_cast<int>(Preset::NewStandard));
}

// The default locale for one scope (decimal separators).
class ScopedLocale {
public:
    explicit ScopedLocale(QLocale::Language language) : saved_(QLocale()) { QLocale::setDefault(QLocale(language)); }
    ~ScopedLocale() { QLocale::setDefault(saved_); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale saved_;
};

}  // namespace convertertest
