// Page 4: more, with the firmware update.
#include "app/core/ui_texts.h"
#include "app/file_frm.h"
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "converter/widgets/table.h"
#include "converter/widgets/tps_panel.h"
#include "converter/update_thread.h"
#include "link/bt_method.h"
#include "link/rxtx.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the page inside one clickable background shape and carries a firmware update from the
// file dialog to the running UpdateThread. The update button opens the dialog for "enc" files;
// StartFirmwareUpdate then makes the update object and hands it callbacks into this window.
// Through them the update locks the controls, shows its progress and stops the stream.
// UpdateRunning and ConverterWorkText let other code ask whether such work is under way.
QWidget* TTabbedForm::buildMorePage()
{
    formui::PageFrame f = formui::pageFrame(QStringLiteral("TabItem5"), QStringLiteral("MoreTop_rect"),
                                            QStringLiteral("MoreTitle_txt"));
    // The page's background holds its controls; its clicks count towards the expert mode.
    Rectangle16 = new platform::Shape(f.page, QStringLiteral("Rectangle16"));
    f.body->addWidget(Rectangle16, 1);
    auto* body = new QVBoxLayout(Rectangle16);
    body->setContentsMargins(0, 0, 0, 0);
    // TpsControls is used here without a check, so it has to exist before this page is built.
    TpsControls->Rectangle16 = Rectangle16;
    connect(Rectangle16, &platform::Shape::clicked, this, [this] { TpsControls->Rectangle16Click(); });

    auto* about = new QLabel(uitexts::programName(1), Rectangle16);
    about->setObjectName(QStringLiteral("ProgramName_lbl"));
    body->addWidget(about);
    FwUpd_rect = formui::pictureButton(Rectangle16, QStringLiteral("FwUpd_rect"), QStringLiteral("⟳"),
                                       QStringLiteral("Firmware"));
    FwUpd_rect->setMinimumSize(120, 72);
    formui::bindClick(FwUpd_rect, this, &TTabbedForm::FwUpd_rectClick);
    body->addWidget(FwUpd_rect, 0, Qt::AlignLeft);
    ButtonStorageManagement = formui::captioned<QPushButton>(Rectangle16, "ButtonStorageManagement");
    body->addWidget(ButtonStorageManagement, 0, Qt::AlignLeft);
    Buttontst = new QPushButton(QStringLiteral("Test"), Rectangle16);
    Buttontst->setObjectName(QStringLiteral("Buttontst"));
    Buttontst->hide();
    body->addWidget(Buttontst, 0, Qt::AlignLeft);
    body->addStretch(1);
    MorePageLayout = body;
    return f.page;
}

void TTabbedForm::FwUpd_rectClick(QObject*)
{
    if (File_frm)
        File_frm->ShowOpenDialog(QStringLiteral("enc"));
}

// False before the first update and again once the update stops running; the finished object stays
// in FirmwareUpdate until the next start replaces it.
bool TTabbedForm::UpdateRunning() const
{
    return FirmwareUpdate && FirmwareUpdate->Running();
}

void TTabbedForm::StartFirmwareUpdate(const QString& FileName)
{
    // Checked before anything is made, so a refused start leaves the previous FirmwareUpdate
    // object as it was.
    if (RefuseWhileLongCommand())
        return;
    // The callbacks capture this window, so they may only run while it exists. Progress text goes
    // to BtTime_lbl.
    UpdateThread::Window ui{
        .SetUpdateControlsEnabled = [this](bool on) { SetUpdateControlsEnabled(on); },
        .SetBusyIndicator = [this](bool on) { SetBusyIndicator(on); },
        .ShowProgress = [this](const QString& text) { BtTime_lbl->setText(text); },
        .StopStream = [this] { StopStreamBeforeCommand(); },
    };
    // The form keeps ownership of RxTx and passes a bare pointer, so RxTx must not be replaced
    // while an update uses it.
    FirmwareUpdate = std::make_unique<UpdateThread>(RxTx.get(), FileName, std::move(ui));
    FirmwareUpdate->Start();
}

// A firmware update is reported ahead of a table write; an empty string means that neither is
// running.
QString TTabbedForm::ConverterWorkText() const
{
    if (UpdateRunning())
        return UpdateThread::BusyText();
    if (TableComp && TableComp->WriteRunning())
        return Table::WriteBusyText();
    return {};
}

void TTabbedForm::SetUpdateControlsEnabled(bool Enabled)
{
    // Qt disables children together with their parent, so these two calls cover the five tab
    // selectors and the controls on this page's background, the update button included.
    Layout22->setEnabled(Enabled);
    Rectangle16->setEnabled(Enabled);
}
