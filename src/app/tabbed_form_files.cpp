// The file commands of the tables and log pages, and save-all.
#include "app/core/file_names.h"
#include "app/file_frm.h"
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "converter/widgets/table.h"
#include "log/widgets/tovix_log.h"

// Tags 0 to 3 tie the file commands together: an even tag opens and an odd one saves, 0 and 1 for
// tab files, 2 and 3 for log files. A click only enables the picture animation kept under its tag
// in FileAnis, and the finish of that animation opens the file browser. Save-all also waits for
// its animation, but then writes its files directly, without a dialog.
platform::Shape* TTabbedForm::addFileCommand(platform::Shape* bar, QBoxLayout* row, const QString& name,
                                             const QString& animationName, int tag)
{
    const bool open = tag % 2 == 0;
    auto* button = formui::pictureButton(bar, name, open ? QStringLiteral("⇧") : QStringLiteral("⇩"),
                                         open ? QStringLiteral("Open") : QStringLiteral("Save"), tag);
    FileAnis[tag] = formui::pictureAnimation(button, animationName, tag);
    formui::bindClick(button, this, &TTabbedForm::TabOpen_rectClick);
    formui::bindFinish(FileAnis[tag], this, &TTabbedForm::TabOpen_aniFinish);
    formui::addToBar(row, button);
    return button;
}

void TTabbedForm::TabOpen_rectClick(QObject* Sender)
{
    const int tag = static_cast<platform::Shape*>(Sender)->tag();
    if (tag >= 0 && tag <= 3)
        FileAnis[tag]->setEnabled(true);
}

void TTabbedForm::TabOpen_aniFinish(platform::Animation* Sender)
{
    const int tag = Sender->tag();
    if (tag < 0 || tag > 3)
        return;
    // Switched off before the browser is tested, so the button can be played again even when there
    // is no File_frm.
    FileAnis[tag]->setEnabled(false);
    if (!File_frm)
        return;
    const QString extension = tag < 2 ? QStringLiteral("tab") : QStringLiteral("log");
    if (tag % 2 == 0) {
        File_frm->ShowOpenDialog(extension);
    } else {
        // The suggested name must be set before the save dialog opens. Tag 3, for example, arrives
        // here with the extension "log".
        File_frm->ChosenFileName = DateTimeFileName();
        File_frm->ShowSaveDialog(extension);
    }
}

void TTabbedForm::SaveAll_rectClick(QObject*)
{
    SaveAll_ani->setEnabled(true);
}

void TTabbedForm::SaveAll_aniFinish(platform::Animation* Sender)
{
    Sender->setEnabled(false);
    // One base name, taken once, so the table and the log saved together differ only in their
    // extension.
    const QString base = FileInFolder(WorkFolder, DateTimeFileName());
    if (TableComp)
        TableComp->SaveTabFile(base + QStringLiteral(".tab"), 1);
    if (Log)
        Log->SaveLog(base + QStringLiteral(".log"));
}
