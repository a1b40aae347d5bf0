#pragma once
// The file browser window: picks a file to open or a name to save under and returns the
// choice as MSG_FILE_CHOSEN.
#include <QDialog>
#include <QString>

class TFile_frm : public QDialog {
    Q_OBJECT
public:
    explicit TFile_frm(QWidget* parent = nullptr);
    ~TFile_frm() override;

    // Opens the browser for an existing file with extension `Extension` ("tab", "log", "enc").
    void ShowOpenDialog(const QString& Extension);
    // Opens the browser to save; the name box proposes ChosenFileName.
    void ShowSaveDialog(const QString& Extension);

    QString ChosenFileName;
};

extern TFile_frm* File_frm;
