// The window's texts in the chosen language (1 English, any other value Russian).
#include "app/control_text.h"
#include "app/core/ui_texts.h"
#include "app/tabbed_form.h"

#include <QComboBox>
#include <QPlainTextEdit>

QString DefaultsText;

namespace {

// Controls a page has not built (yet) are passed over.
void SetCaptions(QWidget* form, const QList<uitexts::Caption>& captions)
{
    for (const uitexts::Caption& c : captions)
        if (auto* control = form->findChild<QWidget*>(c.ObjectName))
            setControlText(control, c.Text);
}

// The items are replaced; the box stays on the same entry, now in the other language.
void SetComboItems(QWidget* form, const QList<uitexts::ComboItems>& combos)
{
    for (const uitexts::ComboItems& c : combos) {
        auto* box = form->findChild<QComboBox*>(c.ObjectName);
        if (!box)
            continue;
        const int selected = box->currentIndex();
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItems(c.Items);
        box->setCurrentIndex(selected);
    }
}

void ShowHotKeys(QPlainTextEdit* memo, quint8 flag)
{
    memo->clear();
    memo->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: #36425F; }"));
    const QStringList lines = uitexts::hotKeyLines(flag);
    if (!lines.isEmpty())
        memo->setPlainText(lines.join(QLatin1Char('\n')));
}

}  // namespace

void TTabbedForm::ApplyLanguage(quint8 Flag)
{
    SetCaptions(this, uitexts::mainCaptions(Flag));
    SetCaptions(this, uitexts::settingsCaptions(Flag));
    SetComboItems(this, uitexts::settingsComboItems(Flag));
    DefaultsText = uitexts::defaultsText(Flag);
    ShowHotKeys(Memo1, Flag);
}
