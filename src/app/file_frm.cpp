#include "app/file_frm.h"

TFile_frm* File_frm = nullptr;

TFile_frm::TFile_frm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("File_frm"));
}

TFile_frm::~TFile_frm() = default;

void TFile_frm::ShowOpenDialog(const QString&)
{
}

void TFile_frm::ShowSaveDialog(const QString&)
{
}
