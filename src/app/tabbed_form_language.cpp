// The window's texts in the chosen language.
#include "app/tabbed_form.h"

QString DefaultsText;

// Placeholder until the two-language texts land: only the Defaults notice follows the flag.
void TTabbedForm::ApplyLanguage(quint8 Flag)
{
    DefaultsText = Flag == 1 ? QStringLiteral("Defaults") : QStringLiteral("Значения по умолчанию");
}
