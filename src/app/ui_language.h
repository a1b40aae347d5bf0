#pragma once
// The window's texts in the chosen language (1 English, any other value Russian). The main
// window applies them with TTabbedForm::ApplyLanguage; the file browser sets its own texts each
// time it is shown.
#include <QtGlobal>

class QPlainTextEdit;
class QWidget;
class TFile_frm;

// The captions of the pages and the TPS setup panel, then SetSettingsCaptions.
void SetMainCaptions(QWidget* Form, quint8 Flag);
// The captions of the settings panels and the dashboard, and the items of their combo boxes.
void SetSettingsCaptions(QWidget* Form, quint8 Flag);
// The notices: DefaultsText and LinkLostText.
void SetMessageTexts(quint8 Flag);
// The hot-key help: 18 lines for 0 and 1, none for another flag.
void ShowHotKeys(QPlainTextEdit* Memo, quint8 Flag);
// The captions this program draws under its button pictures and over its pages.
void SetOwnCaptions(QWidget* Form, quint8 Flag);
// The file browser's open, save and cancel texts.
void SetFileDialogTexts(TFile_frm* Form, quint8 Flag);
// The captions of the file browser's own buttons.
void SetFileBrowserCaptions(QWidget* Form, quint8 Flag);
