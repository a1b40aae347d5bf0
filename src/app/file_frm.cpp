/*
 * Runs the file browser window, from the request to open or save up to the broadcast of the chosen
 * name. A request sets the mode and extension first; showing the window then loads captions, opens
 * the start folder in the Browse model and fills the list. Clicking a file puts its name in the
 * box, while clicking a folder moves the model and refills the list. OK turns the box into a full
 * name and broadcasts it, whereas Cancel clears the choice and stores the current folder. The bus,
 * language flag and working folder are borrowed pointers and may be null.
 */
#include "app/file_frm.h"

#include "app/tabbed_form.h"
#include "app/ui_language.h"
#include "bus/broadcaster.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/native_names.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFile_frm* File_frm = nullptr;

namespace {

// UserRole is the first role Qt leaves to applications. The two roles must differ, or storing the
// name would overwrite the folder mark.
constexpr int kIsFolderRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;  // the entry's name with its bytes kept

// The widget starts without a parent; it gets one, and with it an owner, when its layout becomes
// part of the dialog's layout.
template <typename W, typename... Args>
W* named(const char* name, Args&&... args)
{
    auto* w = new W(std::forward<Args>(args)...);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Such a label serves as a store for a pixmap that FillFileList copies into list items. The
// explicit hide keeps it invisible when the dialog is shown.
QLabel* iconLabel(const char* name, QStyle::StandardPixmap icon)
{
    auto* label = named<QLabel>(name);
    label->setPixmap(QApplication::style()->standardIcon(icon).pixmap(32, 32));
    label->hide();
    return label;
}

}  // namespace

TFile_frm::TFile_frm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("File_frm"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    resize(430, 689);

    Text1 = named<QLabel>("Text1", QStringLiteral("Имя файла/File name:"));
    FileNameEdit = named<QLineEdit>("FileNameEdit");
    FileNameEdit->setAlignment(Qt::AlignCenter);
    QFont nameFont(QStringLiteral("Roboto Cn"));
    nameFont.setPixelSize(16);
    FileNameEdit->setFont(nameFont);
    Path_txt = named<QLabel>("Path_txt");
    Path_txt->setStyleSheet(QStringLiteral("background: black; color: white;"));
    Back_btn = named<QPushButton>("Back_btn", QStringLiteral("<"));
    FileShare_btn = named<QPushButton>("FileShare_btn");
    DeleteFile_btn = named<QPushButton>("DeleteFile_btn", QStringLiteral("Delete"));
    FilesListBox = named<QListWidget>("FilesListBox");
    Cancel_btn = named<QPushButton>("Cancel_btn", QStringLiteral("Отмена/Cancel"));
    Ok_btn = named<QPushButton>("Ok_btn", QStringLiteral("OK"));
    FolderImage = iconLabel("FolderImage", QStyle::SP_DirIcon);
    LogImg = iconLabel("LogImg", QStyle::SP_FileDialogDetailedView);
    TabImg = iconLabel("TabImg", QStyle::SP_FileIcon);

    // The storage popup of the phone build; nothing on the desktop shows it.
    auto* dirPopup = named<QWidget>("DirPopup");
    auto* popupLayout = new QHBoxLayout(dirPopup);
    // The first letter selects the caption: 'S' gives "SD", anything else "Internal". Both buttons
    // do nothing but close the popup.
    for (const char* name : {"SD_btn", "Internal_btn"}) {
        auto* button = named<QPushButton>(name, QString::fromLatin1(name[0] == 'S' ? "SD" : "Internal"));
        connect(button, &QPushButton::clicked, dirPopup, &QWidget::hide);
        popupLayout->addWidget(button);
    }
    dirPopup->hide();

    auto* tools = new QHBoxLayout;
    // The casts give the braced list a single element type; with mixed pointer types the loop
    // would not compile.
    for (QWidget* w : {static_cast<QWidget*>(Back_btn), static_cast<QWidget*>(FileShare_btn),
                       static_cast<QWidget*>(DeleteFile_btn)})
        tools->addWidget(w);
    tools->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Cancel_btn);
    bottom->addWidget(Ok_btn);
    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(FileNameEdit),
                       static_cast<QWidget*>(Path_txt)})
        layout->addWidget(w);
    layout->addLayout(tools);
    // Stretch 1 hands the window's spare height to the list.
    layout->addWidget(FilesListBox, 1);
    layout->addLayout(bottom);
    // These stay hidden and take no room, but adding them to the layout makes the dialog their
    // parent, so they are deleted with it.
    for (QWidget* w : {static_cast<QWidget*>(FolderImage), static_cast<QWidget*>(LogImg),
                       static_cast<QWidget*>(TabImg), dirPopup})
        layout->addWidget(w);

    connect(Ok_btn, &QPushButton::clicked, this, &TFile_frm::Ok_btnClick);
    connect(Cancel_btn, &QPushButton::clicked, this, &TFile_frm::Cancel_btnClick);
    connect(Back_btn, &QPushButton::clicked, this, &TFile_frm::Back_btnClick);
    connect(DeleteFile_btn, &QPushButton::clicked, this, &TFile_frm::DeleteFile_btnClick);
    connect(FilesListBox, &QListWidget::itemClicked, this, &TFile_frm::FileItemClick);
    // A double click on a file works as a click followed by OK. Folders are skipped here because
    // itemClicked already enters them.
    connect(FilesListBox, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (!item->data(kIsFolderRole).toBool()) {
            FileItemClick(item);
            Ok_btnClick();
        }
    });
}

TFile_frm::~TFile_frm() = default;

// Stores the addresses without taking ownership, so the targets must outlive this window's use of
// them. Through them a changed flag is seen at the next show, and Cancel can write the folder
// back.
void TFile_frm::Bind(TTovixBroadcaster* bus, const quint8* languageFlag, QString* workFolder)
{
    Broadcaster = bus;
    LanguageFlag = languageFlag;
    WorkFolder = workFolder;
}

void TFile_frm::ShowOpenDialog(const QString& Extension)
{
    showDialog(Extension, false);
}

void TFile_frm::ShowSaveDialog(const QString& Extension)
{
    // A copy is needed because DeleteFile_btnClick overwrites ChosenFileName while the dialog is
    // open. With "map" and extension "tab" the box proposes "map.tab", while the copy stays "map".
    ProposedName = ChosenFileName;
    FileNameEdit->setText(ChosenFileName + QLatin1Char('.') + Extension);
    showDialog(Extension, true);
}

void TFile_frm::showDialog(const QString& extension, bool save)
{
    // The mode is set before showing, so the show lists and captions for this dialog.
    SaveMode = save;
    Browse.Extension = extension;
    showModeCaption();
    // A visible window gets no new show event, so its list is refilled here for the new extension
    // and the current folder is kept. Otherwise show leads to showEvent, which reopens the start
    // folder.
    if (isVisible())
        FillFileList();
    else
        show();
    raise();
    activateWindow();
}

void TFile_frm::showModeCaption()
{
    Text1->setText(SaveMode ? SaveCaption : OpenCaption);
}

void TFile_frm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Binds late and only when no working folder is set, so pointers given earlier through Bind
    // are kept. Without a main window either, language 0 and an empty folder name are used below.
    if (!WorkFolder && TabbedForm)
        Bind(TabbedForm->Broadcaster.get(), &TabbedForm->LanguageFlag, &TabbedForm->WorkFolder);
    FileShare_btn->hide();
    const quint8 language = LanguageFlag ? *LanguageFlag : 0;
    SetFileDialogTexts(this, language);
    SetFileBrowserCaptions(this, language);
    Cancel_btn->setText(CancelCaption);
    showModeCaption();
    // The model must be opened before the Back button and the list are updated, since both reflect
    // its current folder.
    Browse.open(FileBrowserModel::startFolder(WorkFolder ? *WorkFolder : QString()));
    Back_btn->setEnabled(!Browse.atRoot());
    FillFileList();
}

void TFile_frm::FillFileList()
{
    // Painting is held off so that the refill shows as one change. A return added before the
    // matching call at the end would leave the list frozen.
    FilesListBox->setUpdatesEnabled(false);
    Path_txt->setText(Browse.CurrentPath);
    FilesListBox->clear();
    const FileBrowserModel::Listing listing = Browse.list();
    // Extensions other than "log" and "tab", such as "enc", leave this null, and their files are
    // listed without an icon.
    const QLabel* fileIcon = Browse.Extension == QLatin1String("log")   ? LogImg
                             : Browse.Extension == QLatin1String("tab") ? TabImg
                                                                        : nullptr;
    QFont font = FilesListBox->font();
    font.setPixelSize(16);
    // Constructing an item with the list as its parent appends it and gives the list ownership.
    // The visible text may differ from the real name, so the latter is stored beside it.
    auto add = [&](const QString& name, const QLabel* icon, bool folder) {
        auto* item = new QListWidgetItem(platform::shownName(name), FilesListBox);
        item->setFont(font);
        item->setSizeHint(QSize(0, 50));
        item->setData(kIsFolderRole, folder);
        item->setData(kNameRole, name);
        if (icon)
            item->setIcon(QIcon(icon->pixmap()));
    };
    for (const QString& name : listing.Files)
        add(name, fileIcon, false);
    for (const QString& name : listing.Folders)
        add(name, FolderImage, true);
    FilesListBox->setUpdatesEnabled(true);
}

void TFile_frm::FileItemClick(QListWidgetItem* item)
{
    if (!item)
        return;
    // Copied out first, because entering a folder refills the list and that deletes the item.
    const QString name = item->data(kNameRole).toString();
    if (!item->data(kIsFolderRole).toBool()) {
        FileNameEdit->setText(item->text());
        PickedName = name;
        return;
    }
    // The name in the box belonged to the folder being left.
    FileNameEdit->clear();
    Browse.enter(name);
    FillFileList();
    Back_btn->setEnabled(!Browse.atRoot());
}

void TFile_frm::Back_btnClick()
{
    Browse.back();
    // Recomputed after the move, because keyPressEvent also relies on this state to decide whether
    // it may go up.
    Back_btn->setEnabled(!Browse.atRoot());
    FillFileList();
}

// After a click on "run1.log" the box matches and the picked name is returned; once the user types
// "run2.log" the typed text is used.
QString TFile_frm::nameInBox() const
{
    const QString text = FileNameEdit->text();
    // A picked name shows its stray bytes as U+FFFD; untouched, the box stands for the name itself.
    return !PickedName.isEmpty() && text == platform::shownName(PickedName) ? PickedName : text;
}

void TFile_frm::Ok_btnClick()
{
    const QString name = nameInBox();
    if (!name.isEmpty())
        ChosenFileName = Browse.fullName(name);
    else if (SaveMode)
        ChosenFileName = Browse.fullName(ProposedName);
    else
        return;  // nothing chosen: an earlier choice may be of another kind
    // Tests the full result of fullName, and only for saving; opening a file with such a name goes
    // ahead.
    if (SaveMode && platform::hasRawBytes(ChosenFileName)) {
        // Files are saved only under names that are text; the window stays open for another.
        platform::dialogs().showMessage(QString::fromUtf8(
            "Это имя нельзя использовать для записи, выберите другое/This name cannot be saved to, please choose another"));
        return;
    }
    TFileChosenMessage message;
    message.Save = SaveMode;
    message.Extension = Browse.Extension;
    message.FileName = ChosenFileName;
    // The message is already filled and the window closes whatever the listeners do. Without a bus
    // the choice remains in ChosenFileName alone.
    hide();
    if (!Broadcaster)
        return;
    // A listener's exception is reported here, since it must not travel on through Qt's event
    // handling.
    try {
        Broadcaster->Broadcast(message);
    } catch (const std::exception& e) {
        platform::dialogs().showMessage(platform::messageOf(e));
    }
}

// Sends no message. The folder reached is stored for the next show, which passes it to
// startFolder.
void TFile_frm::Cancel_btnClick()
{
    ChosenFileName.clear();
    if (WorkFolder)
        *WorkFolder = Browse.CurrentPath;
    hide();
}

// QDialog calls this for Escape and for closing the window, so both act like the Cancel button.
void TFile_frm::reject()
{
    Cancel_btnClick();
}

void TFile_frm::DeleteFile_btnClick()
{
    // Without a name in the box there is nothing the user asked to delete.
    if (FileNameEdit->text().isEmpty())
        return;
    // Set before the question, so ChosenFileName holds this name even when the user declines.
    ChosenFileName = Browse.fullName(nameInBox());
    if (!platform::dialogs().confirm(QStringLiteral("Delete/Удалить?")))
        return;
    // A non-empty result is treated as failure. The list is read again in both cases to match the
    // folder.
    if (!platform::removeFile(ChosenFileName).isEmpty())
        platform::dialogs().showMessage(QStringLiteral("DeleteFile_Error"));
    FillFileList();
}

void TFile_frm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Back) {
        // Accepted even at the root, where nothing happens, so that the key is not passed on to a
        // parent widget.
        event->accept();
        if (Back_btn->isEnabled())
            Back_btnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
