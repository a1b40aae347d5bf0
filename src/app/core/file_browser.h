#pragma once
// The rules of the file browser window, kept apart from its widgets: where it starts, how it
// walks folders (never above the root), which files it lists and the full name it builds.
#include <QString>
#include <QStringList>

// True when `fileName` has a "." and the text after the last one is exactly `extension`
// (case matters: "a.TAB" is not a "tab" file).
bool hasExtension(const QString& fileName, const QString& extension);

class FileBrowserModel {
public:
    struct Listing {
        QStringList Files;    // names with their extension, sorted
        QStringList Folders;  // sorted
    };

    // The folder to open: `workFolder` when it exists, else its nearest existing parent, else
    // the process's current directory.
    static QString startFolder(const QString& workFolder);

    // Opens `folder` (made absolute and clean, no trailing "/" except the root).
    void open(const QString& folder);
    bool atRoot() const { return CurrentPath == RootPath; }
    // Into a sub-folder of the current one.
    void enter(const QString& folderName);
    // Up one folder; at the root nothing happens.
    void back();
    // The full name for a typed or picked `name`: the current folder, the name, and
    // "." + Extension unless the name already ends in it ("abc.txt" → "abc.txt.tab").
    QString fullName(const QString& name) const;
    // The files of the filter and every sub-folder of the current folder, hidden ones too. Names
    // that are not valid UTF-8 come with their bytes kept (platform/native_names.h).
    Listing list() const;

    QString RootPath = QStringLiteral("/");
    QString CurrentPath = QStringLiteral("/");
    QString Extension;
};
