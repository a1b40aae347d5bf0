// The window's texts in the chosen language (1 English, any other value Russian).
#include "app/control_text.h"
#include "app/core/ui_texts.h"
#include "app/file_frm.h"
#include "app/tabbed_form.h"
#include "app/ui_language.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QPlainTextEdit>

QString DefaultsText;
QString LinkLostText;

namespace {

// Every captioned control is built with its page; one that is missing is passed over.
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

}  // namespace

void SetMainCaptions(QWidget* Form, quint8 Flag)
{
    SetCaptions(Form, uitexts::mainCaptions(Flag));
    SetSettingsCaptions(Form, Flag);
}

void SetSettingsCaptions(QWidget* Form, quint8 Flag)
{
    SetCaptions(Form, uitexts::settingsCaptions(Flag));
    SetComboItems(Form, uitexts::settingsComboItems(Flag));
}

void SetMessageTexts(quint8 Flag)
{
    DefaultsText = uitexts::defaultsText(Flag);
    LinkLostText = uitexts::linkLostText(Flag);
}

void ShowHotKeys(QPlainTextEdit* Memo, quint8 Flag)
{
    Memo->clear();
    Memo->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: #36425F; }"));
    const QStringList lines = uitexts::hotKeyLines(Flag);
    if (!lines.isEmpty())
        Memo->setPlainText(lines.join(QLatin1Char('\n')));
}

void SetOwnCaptions(QWidget* Form, quint8 Flag)
{
    SetCaptions(Form, uitexts::ownCaptions(Flag));
}

void SetFileBrowserCaptions(QWidget* Form, quint8 Flag)
{
    SetCaptions(Form, uitexts::fileBrowserCaptions(Flag));
    // Its own title, as the main window's: an empty one would keep the name it was first shown with.
    Form->setWindowTitle(uitexts::programName(Flag));
}

void SetFileDialogTexts(TFile_frm* Form, quint8 Flag)
{
    const uitexts::FileDialogTexts texts = uitexts::fileDialogTexts(Flag);
    Form->OpenCaption = texts.Open;
    Form->SaveCaption = texts.Save;
    Form->CancelCaption = texts.Cancel;
}

void TTabbedForm::ApplyLanguage(quint8 Flag)
{
    SetMainCaptions(this, Flag);
    SetMessageTexts(Flag);
    ShowHotKeys(Memo1, Flag);
    SetOwnCaptions(this, Flag);
    // The window title shows the display name too; both carry the program's name.
    const QString name = uitexts::programName(Flag);
    QGuiApplication::setApplicationDisplayName(name);
    setWindowTitle(name);
}
