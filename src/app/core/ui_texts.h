#pragma once
// The program's texts in its two languages. The language flag: 1 English, any other value
// Russian (the hot-key help alone is empty for a flag other than 0 and 1). Texts are kept
// exactly as the program has always shown them, odd spellings and trailing blanks included.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace uitexts {

struct Caption {
    QString ObjectName;  // the control whose text it is
    QString Text;
};

struct ComboItems {
    QString ObjectName;
    QStringList Items;  // index 0 first
};

struct FileDialogTexts {
    QString Open;
    QString Save;
    QString Cancel;
};

// What kind of control a caption belongs to.
enum class ControlKind { Text, SpeedButton, RadioButton, Label, Button, ComboBox };

struct CaptionedControl {
    QString ObjectName;
    ControlKind Kind;
    bool DesignHidden;  // the window keeps it hidden
};

// The captions of the tab pages and the TPS setup radio buttons.
QList<Caption> mainCaptions(quint8 flag);
// The captions of the settings panels and the dashboard.
QList<Caption> settingsCaptions(quint8 flag);
// The translated item lists of the settings panels' combo boxes.
QList<ComboItems> settingsComboItems(quint8 flag);
// Every control the three lists above name, in their order, with its kind.
QList<CaptionedControl> captionedControls();
bool designHidden(const QString& objectName);
// The captions this program adds under button pictures and over pages.
QList<Caption> ownCaptions(quint8 flag);
// The file browser's own captions, besides its file dialog texts.
QList<Caption> fileBrowserCaptions(quint8 flag);
// The program's name: the window title and the caption of the "more" page.
QString programName(quint8 flag);
// The hot-key help, one entry per memo line.
QStringList hotKeyLines(quint8 flag);
// The notice of the Defaults button.
QString defaultsText(quint8 flag);
// The notice when the connection timer finds the link down.
QString linkLostText(quint8 flag);
// The file browser's mode captions and its Cancel button.
FileDialogTexts fileDialogTexts(quint8 flag);

}  // namespace uitexts
