/*
 * Keeps the browser's current folder as a plain string and derives listings and full names from
 * it. open sets CurrentPath and RootPath, enter and back then edit the string without touching the
 * disk, and list reads the folder and filters its files by Extension. The root is the one path
 * that ends in a slash, which is why the joins ask atRoot first.
 */
#include "app/core/file_browser.h"

#include "platform/native_names.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

bool hasExtension(const QString& fileName, const QString& extension)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && QStringView(fileName).sliced(dot + 1) == extension;
}

QString FileBrowserModel::startFolder(const QString& workFolder)
{
    if (!workFolder.isEmpty()) {
        for (QString folder = QDir::cleanPath(QDir(workFolder).absolutePath());;) {
            if (platform::isFolder(folder))
                return folder;
            // Climbs one level per pass: /a/b/c, then /a/b, /a and /. The root is its own parent,
            // which ends the loop.
            const QString parent = QFileInfo(folder).path();
            if (parent == folder)
                break;
            folder = parent;
        }
    }
    return QDir::currentPath();
}

void FileBrowserModel::open(const QString& folder)
{
    CurrentPath = QDir::cleanPath(QDir(folder).absolutePath());
    RootPath = QDir::rootPath();
}

void FileBrowserModel::enter(const QString& folderName)
{
    CurrentPath = atRoot() ? RootPath + folderName : CurrentPath + QLatin1Char('/') + folderName;
}

void FileBrowserModel::back()
{
    if (atRoot())
        return;
    const QString parent = CurrentPath.left(CurrentPath.lastIndexOf(QLatin1Char('/')));
    // From /home the cut leaves an empty string, which plus a slash equals the root, so RootPath
    // is used; /home/user gives /home.
    CurrentPath = parent + QLatin1Char('/') == RootPath ? RootPath : parent;
}

QString FileBrowserModel::fullName(const QString& name) const
{
    const QString folder = atRoot() ? CurrentPath : CurrentPath + QLatin1Char('/');
    return hasExtension(name, Extension) ? folder + name : folder + name + QLatin1Char('.') + Extension;
}

FileBrowserModel::Listing FileBrowserModel::list() const
{
    Listing listing;
    // By the names' bytes: Qt's listing passes over names that are not valid UTF-8.
    for (const platform::FolderEntry& entry : platform::listFolder(CurrentPath)) {
        // An entry that is neither folder nor file is left out.
        if (entry.IsFolder)
            listing.Folders << entry.Name;
        else if (entry.IsFile && hasExtension(entry.Name, Extension))
            listing.Files << entry.Name;
    }
    // Folder order on disk is arbitrary; plain code-point order keeps the list stable.
    std::sort(listing.Files.begin(), listing.Files.end());
    std::sort(listing.Folders.begin(), listing.Folders.end());
    return listing;
}
