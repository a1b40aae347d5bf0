/*
 * Exercises the file browser window against a real temporary folder, with scripted dialogs in
 * place of real ones. A fixture fills the folder, binds the window to a bus, a language byte and a
 * working folder string, and subscribes a recorder to the bus. The tests then open the window for
 * opening or saving, press its controls or call its handlers directly, and check three outcomes:
 * the list and captions shown, the messages the recorder received, and what is left on disk. The
 * language and the working folder are shared by pointer, so a test changes them before it shows
 * the window.
 */
#include "app/file_frm.h"

#include "bus/broadcaster.h"
#include "platform/dialogs.h"
#include "platform/native_names.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One received choice, copied out of the message, plus whether the window was still on screen at
// that moment.
struct Chosen {
    bool save;
    QString extension;
    QString fileName;
    bool windowVisible;
};

struct ChoiceRecorder : TMessageReceiver {
    explicit ChoiceRecorder(const QWidget* window) : window(window) {}
    void Dispatch(TBroadcastMessage& m) override
    {
        // The message number is checked first because the downcast below relies on it; other
        // traffic on the bus is ignored.
        if (m.Msg != MSG_FILE_CHOSEN)
            return;
        auto& f = static_cast<TFileChosenMessage&>(m);
        // Visibility is sampled during delivery, not afterwards, which lets a test tell that the
        // window was hidden before the message went out.
        received.push_back({f.Save, f.Extension, f.FileName, window->isVisible()});
    }
    const QWidget* window;
    std::vector<Chosen> received;
};

class FileBrowserWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir dir(scratch.path());
        dir.mkpath(QStringLiteral("sub"));
        // The names are created out of order and with mixed extensions, so a listing of "tab" has
        // to sort, filter and decide about the upper-case "c.TAB".
        for (const char* name : {"b.tab", "a.tab", "a.log", "c.TAB"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        folder = dir.absolutePath();
        workFolder = folder;
        bus.Subscribe(&recorder);
        // The window gets addresses, so later writes to language and workFolder reach it without
        // another Bind, and the window's own changes to the working folder show up in workFolder.
        window.Bind(&bus, &language, &workFolder);
    }
    void TearDown() override { window.hide(); }

    template <typename T>
    T* child(const char* name)
    {
        T* w = window.findChild<T*>(QString::fromLatin1(name));
        // EXPECT is used because ASSERT needs a function returning void; a missing child is
        // reported by name and null is returned.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QStringList items()
    {
        QStringList names;
        auto* list = child<QListWidget>("FilesListBox");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    QListWidgetItem* item(const QString& text)
    {
        auto found = child<QListWidget>("FilesListBox")->findItems(text, Qt::MatchExactly);
        // Null when no row has this text, so a name passed on to FileItemClick has to be in the
        // current listing.
        return found.isEmpty() ? nullptr : found.first();
    }

    // Members are destroyed in reverse order: the bus, the language and the working folder outlive
    // the window that points at them, and the folder on disk goes last.
    QTemporaryDir scratch;
    QString folder;
    QString workFolder;
    quint8 language = 1;
    TTovixBroadcaster bus;
    TFile_frm window;
    ChoiceRecorder recorder{&window};
    // Questions and messages land here instead of on screen. It is declared before the scope
    // object that refers to it, and so outlives it.
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs scoped{dialogs};
};

TEST_F(FileBrowserWindow, OpenDialogListsFilterFilesThenFolders)
{
    window.ShowOpenDialog(QStringLiteral("tab"));
    EXPECT_TRUE(window.isVisible());
    // Files come first, then folders. "a.log" is filtered out, and so is "c.TAB", because the
    // extension is matched with its case.
    EXPECT_EQ(items(), QStringList({"a.tab", "b.tab", "sub"}));
    EXPECT_EQ(child<QLabel>("Path_txt")->text(), folder);
    EXPECT_EQ(child<QLabel>("Text1")->text(), QStringLiteral("Open File:"));
    EXPECT_EQ(child<QPushButton>("Cancel_btn")->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(window.SaveMode);
    EXPECT_TRUE(child<QPushButton>("FileShare_btn")->isHidden());
}

TEST_F(FileBrowserWindow, CaptionsFollowTheMainWindowLanguage)
{
    // 0 selects the Russian captions and 1 the English ones. The window picks the language up when
    // it is shown, hence the second showing after the change below.
    language = 0;
    window.ChosenFileName = QStringLiteral("D1");
    window.ShowSaveDialog(QStringLiteral("log"));
    EXPECT_EQ(child<QLabel>("Text1")->text().toStdString(), "Сохранить файл:");
    EXPECT_EQ(child<QPushButton>("Cancel_btn")->text().toStdString(), "Отмена");
    EXPECT_EQ(child<QPushButton>("DeleteFile_btn")->text().toStdString(), "Удалить");
    // A save dialog proposes ChosenFileName with the extension added: "D1" and "log" give
    // "D1.log".
    EXPECT_EQ(child<QLineEdit>("FileNameEdit")->text(), QStringLiteral("D1.log"));
    EXPECT_EQ(window.windowTitle().toStdString(), "Конфигуратор конвертера");
    window.hide();
    language = 1;
    window.ShowOpenDialog(QStringLiteral("log"));
    EXPECT_EQ(child<QPushButton>("DeleteFile_btn")->text(), QStringLiteral("Delete"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Converter configurator"));
}

TEST_F(FileBrowserWindow, FolderClickEntersAndBackReturns)
{
    window.ShowOpenDialog(QStringLiteral("tab"));
    child<QLineEdit>("FileNameEdit")->setText(QStringLiteral("typed"));
    window.FileItemClick(item(QStringLiteral("sub")));
    EXPECT_EQ(window.Browse.CurrentPath, folder + QStringLiteral("/sub"));
    // Entering a folder clears the typed name, so it cannot be applied to the new folder by
    // accident.
    EXPECT_TRUE(child<QLineEdit>("FileNameEdit")->text().isEmpty());
    EXPECT_TRUE(items().isEmpty());
    window.Back_btnClick();
    EXPECT_EQ(window.Browse.CurrentPath, folder);
    // The starting folder is no lower limit: Back stays enabled there because the temporary folder
    // still has parents.
    EXPECT_TRUE(child<QPushButton>("Back_btn")->isEnabled());
}

TEST_F(FileBrowserWindow, HardwareBackKeyGoesUp)
{
    window.ShowOpenDialog(QStringLiteral("tab"));
    window.FileItemClick(item(QStringLiteral("sub")));
    QTest::keyClick(&window, Qt::Key_Back);
    EXPECT_EQ(window.Browse.CurrentPath, folder);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(FileBrowserWindow, BackStopsAtTheRoot)
{
    // Starting at the root leaves no parent. The button is disabled, and calling the handler
    // anyway must keep the path at "/".
    workFolder = QStringLiteral("/");
    window.ShowOpenDialog(QStringLiteral("tab"));
    EXPECT_FALSE(child<QPushButton>("Back_btn")->isEnabled());
    window.Back_btnClick();
    EXPECT_EQ(window.Browse.CurrentPath, QStringLiteral("/"));
}

TEST_F(FileBrowserWindow, OkSendsTheFullNameAfterClosing)
{
    window.ShowOpenDialog(QStringLiteral("tab"));
    window.FileItemClick(item(QStringLiteral("b.tab")));
    EXPECT_EQ(child<QLineEdit>("FileNameEdit")->text(), QStringLiteral("b.tab"));
    QTest::mouseClick(child<QPushButton>("Ok_btn"), Qt::LeftButton);
    ASSERT_EQ(recorder.received.size(), 1u);
    const Chosen& c = recorder.received[0];
    EXPECT_FALSE(c.save);
    EXPECT_EQ(c.extension, QStringLiteral("tab"));
    EXPECT_EQ(c.fileName, folder + QStringLiteral("/b.tab"));
    // The window was already hidden when the message arrived, so a receiver can open its own
    // window or dialog in response.
    EXPECT_FALSE(c.windowVisible);
    EXPECT_EQ(workFolder, folder);  // OK leaves the working folder alone
}

TEST_F(FileBrowserWindow, SaveDialogNames)
{
    struct Case {
        const char* typed;
        const char* sent;
    };
    // The extension is added unless the name already ends in it: "report.txt" becomes
    // "report.txt.log". An empty box falls back to ChosenFileName, again with the extension.
    const Case cases[] = {{"report", "/report.log"}, {"report.log", "/report.log"},
                          {"report.txt", "/report.txt.log"}, {"", "/D16122026T17_05_03.log"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        recorder.received.clear();
        window.ChosenFileName = QStringLiteral("D16122026T17_05_03");
        window.ShowSaveDialog(QStringLiteral("log"));
        child<QLineEdit>("FileNameEdit")->setText(QString::fromLatin1(c.typed));
        window.Ok_btnClick();
        ASSERT_EQ(recorder.received.size(), 1u);
        EXPECT_TRUE(recorder.received[0].save);
        EXPECT_EQ(recorder.received[0].fileName, folder + QString::fromLatin1(c.sent));
    }
}

TEST_F(FileBrowserWindow, OkInAnOpenDialogWithoutANameSendsNothing)
{
    // A leftover choice must not stand in for an empty box here; that fallback belongs to the save
    // dialog.
    window.ChosenFileName = QStringLiteral("/old/choice.tab");
    window.ShowOpenDialog(QStringLiteral("enc"));
    child<QLineEdit>("FileNameEdit")->clear();
    window.Ok_btnClick();
    EXPECT_TRUE(recorder.received.empty());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(FileBrowserWindow, DoubleClickOnAFileSendsItAtOnce)
{
    window.ShowOpenDialog(QStringLiteral("log"));
    auto* list = child<QListWidget>("FilesListBox");
    // The signal is emitted alone, without a preceding click, so the double click has to take the
    // name from the item itself.
    emit list->itemDoubleClicked(item(QStringLiteral("a.log")));
    ASSERT_EQ(recorder.received.size(), 1u);
    EXPECT_EQ(recorder.received[0].fileName, folder + QStringLiteral("/a.log"));
}

TEST_F(FileBrowserWindow, CancelKeepsTheFolderAndSendsNothing)
{
    window.ShowOpenDialog(QStringLiteral("tab"));
    window.FileItemClick(item(QStringLiteral("sub")));
    QTest::mouseClick(child<QPushButton>("Cancel_btn"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(recorder.received.empty());
    EXPECT_TRUE(window.ChosenFileName.isEmpty());
    // Cancel drops the choice but stores the folder browsed to, and the next showing starts there.
    EXPECT_EQ(workFolder, folder + QStringLiteral("/sub"));
    window.ShowOpenDialog(QStringLiteral("tab"));
    EXPECT_EQ(window.Browse.CurrentPath, folder + QStringLiteral("/sub"));
}

TEST_F(FileBrowserWindow, DeleteAsksFirst)
{
    window.ShowOpenDialog(QStringLiteral("tab"));
    window.FileItemClick(item(QStringLiteral("a.tab")));
    // The refusal is queued before the call, since the handler asks its question while it runs.
    // File and list must both be unchanged afterwards.
    dialogs.answerNext(false);
    window.DeleteFile_btnClick();
    EXPECT_EQ(dialogs.questions(), QStringList({QStringLiteral("Delete/Удалить?")}));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/a.tab")));
    EXPECT_EQ(items(), QStringList({"a.tab", "b.tab", "sub"}));

    dialogs.answerNext(true);
    window.DeleteFile_btnClick();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/a.tab")));
    // The list is read again after a successful delete, without the window being reopened.
    EXPECT_EQ(items(), QStringList({"b.tab", "sub"}));
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // The name is still in the box, the file is gone: the delete fails and says so.
    window.DeleteFile_btnClick();
    EXPECT_EQ(dialogs.messages(), QStringList({QStringLiteral("DeleteFile_Error")}));
}

TEST_F(FileBrowserWindow, DeleteWithAnEmptyNameDoesNothing)
{
    // ChosenFileName names an existing file, yet the delete goes by the box: with the box empty,
    // not even the question is asked.
    window.ChosenFileName = folder + QStringLiteral("/b.tab");
    window.ShowOpenDialog(QStringLiteral("tab"));
    child<QLineEdit>("FileNameEdit")->clear();
    window.DeleteFile_btnClick();
    EXPECT_TRUE(dialogs.questions().isEmpty());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/b.tab")));
}

TEST_F(FileBrowserWindow, MissingWorkFolderOpensItsNearestParent)
{
    // Two levels are missing, so the search has to climb twice, past "gone", to reach the existing
    // folder.
    workFolder = folder + QStringLiteral("/gone/away");
    window.ShowOpenDialog(QStringLiteral("tab"));
    EXPECT_EQ(window.Browse.CurrentPath, folder);
}

}  // namespace

// Bytes that do not decode are shown as U+FFFD, and a name rebuilt from that text would point at
// another path. Opening and deleting therefore have to find the entry by its original bytes.
TEST_F(FileBrowserWindow, NamesThatAreNoUtf8AreListedOpenedAndDeletedByTheirBytes)
{
    // A folder and a file named in an 8-bit code page: bytes that are no UTF-8.
    const QByteArray base = QFile::encodeName(folder);
    // POSIX calls create the entries from raw bytes, which a QString could not carry. The literal
    // is split after \xe9 because the following "e" is a hex digit and would be read into the
    // escape.
    ASSERT_EQ(::mkdir((base + "/Donn\xe9" "es").constData(), 0755), 0);
    const QByteArray fileBytes = base + "/Donn\xe9" "es/r\xe9glage.tab";
    const int fd = ::open(fileBytes.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    window.ShowOpenDialog(QStringLiteral("tab"));
    const QString shownFolder = QString::fromUtf8("Donn\uFFFDes");
    ASSERT_EQ(items(), QStringList({"a.tab", "b.tab", shownFolder, "sub"}));
    window.FileItemClick(item(shownFolder));
    const QString shownFile = QString::fromUtf8("r\uFFFDglage.tab");
    ASSERT_EQ(items(), QStringList{shownFile});
    window.FileItemClick(item(shownFile));
    EXPECT_EQ(child<QLineEdit>("FileNameEdit")->text(), shownFile);

    window.Ok_btnClick();
    ASSERT_EQ(recorder.received.size(), 1u);
    QFile chosen;
    // An empty string from openForReading means success, so the name carried by the message must
    // still lead to the file on disk.
    EXPECT_EQ(platform::openForReading(chosen, recorder.received[0].fileName), QString()) << "the very file";
    chosen.close();

    // A save under such a name is refused; the window stays for another name.
    window.ShowSaveDialog(QStringLiteral("tab"));
    // OK left the working folder alone, so the new dialog starts at the top and the folder has to
    // be entered again.
    window.FileItemClick(item(shownFolder));
    window.FileItemClick(item(shownFile));
    window.Ok_btnClick();
    // Still the one message from the open dialog; the refused save adds a dialog message instead.
    EXPECT_EQ(recorder.received.size(), 1u);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(dialogs.messages().size(), 1);

    dialogs.answerNext(true);
    window.DeleteFile_btnClick();
    EXPECT_EQ(dialogs.messages().size(), 1) << "deleted without an error";
    // The check uses the raw bytes again; a non-zero result means the entry is gone.
    EXPECT_NE(::access(fileBytes.constData(), F_OK), 0);
    EXPECT_TRUE(items().isEmpty());
}
