#pragma once
// The file browser window: picks a file to open or a name to save under and returns the
// choice as MSG_FILE_CHOSEN. Not modal: the main window stays usable while it is open.
#include "app/core/file_browser.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TTovixBroadcaster;

class TFile_frm : public QDialog {
    Q_OBJECT
public:
    explicit TFile_frm(QWidget* parent = nullptr);
    ~TFile_frm() override;

    // Opens the browser for an existing file with extension `Extension` ("tab", "log", "enc").
    void ShowOpenDialog(const QString& Extension);
    // Opens the browser to save; the name box proposes ChosenFileName.
    void ShowSaveDialog(const QString& Extension);

    // The main window's bus, language flag and working folder; an unbound window takes the
    // main window's at its first show.
    void Bind(TTovixBroadcaster* bus, const quint8* languageFlag, QString* workFolder);

    void Ok_btnClick();
    void Cancel_btnClick();
    void Back_btnClick();
    void DeleteFile_btnClick();
    void FileItemClick(QListWidgetItem* item);
    void FillFileList();

    QString ChosenFileName;
    bool SaveMode = false;
    QString SaveCaption;
    QString OpenCaption;
    QString CancelCaption;
    TTovixBroadcaster* Broadcaster = nullptr;
    FileBrowserModel Browse;  // RootPath, CurrentPath, Extension

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void showDialog(const QString& extension, bool save);
    void showModeCaption();
    // The name the box stands for: the picked item's own name while the box shows it.
    QString nameInBox() const;

    const quint8* LanguageFlag = nullptr;
    QString* WorkFolder = nullptr;
    QString ProposedName;  // what a save dialog sends when the name box is emptied
    QString PickedName;    // the file item last picked, its bytes kept

    QLabel* Text1;
    QLineEdit* FileNameEdit;
    QLabel* Path_txt;
    QPushButton* Back_btn;
    QPushButton* FileShare_btn;
    QPushButton* DeleteFile_btn;
    QListWidget* FilesListBox;
    QPushButton* Cancel_btn;
    QPushButton* Ok_btn;
    QLabel* FolderImage;
    QLabel* LogImg;
    QLabel* TabImg;
};

extern TFile_frm* File_frm;
