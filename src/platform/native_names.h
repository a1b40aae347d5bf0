#pragma once
// File names as the disk has them. On Linux a name is bytes, not always valid UTF-8 (a folder
// copied from an old machine, a camera's card). Such a name is text here with each byte that is
// no part of valid UTF-8 kept as the lone surrogate U+DC80..U+DCFF (byte 0x80..0xFF), so every
// name read from the disk gives back its own bytes. Qt's file classes cannot reach such names;
// the operations below can, and take plain names the ordinary way.
#include <QByteArray>
#include <QString>
#include <vector>

class QFile;

namespace platform {

QString fromNativeName(const QByteArray& bytes);
QByteArray toNativeName(const QString& name);
// The name holds bytes that are no valid UTF-8.
bool hasRawBytes(const QString& name);
// For the eye: each kept byte as U+FFFD.
QString shownName(const QString& name);

struct FolderEntry {
    QString Name;
    bool IsFolder = false;
    bool IsFile = false;  // a regular file, or a link to one
};
// The entries lying in `folder`, hidden ones included, without "." and "..", in the order of the
// folder; empty when it cannot be read.
std::vector<FolderEntry> listFolder(const QString& folder);
bool isFolder(const QString& path);
// Empty on success, else the system's reason.
QString removeFile(const QString& path);
// Opens `file` for reading at `path`; empty on success, else the system's reason.
QString openForReading(QFile& file, const QString& path);

}  // namespace platform
