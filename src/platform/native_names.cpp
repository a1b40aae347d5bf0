/*
 * Converts between the bytes of a file name and a QString without losing bytes that are not UTF-8,
 * and runs folder and file operations on such names. fromNativeName() keeps each undecodable byte
 * as a lone surrogate and toNativeName() turns it back, so the system calls here receive the name
 * the disk gave. The reason for a failure is taken from errno or from the QFile, directly after
 * the call that failed.
 */
#include "platform/native_names.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char16_t kFirstKept = 0xDC80;
constexpr char16_t kLastKept = 0xDCFF;

bool isKeptByte(char16_t c)
{
    return c >= kFirstKept && c <= kLastKept;
}

// The length of the valid UTF-8 sequence at `at`, and its code point; 0 when there is none.
int validSequence(const uchar* s, qsizetype at, qsizetype n, char32_t& cp)
{
    const uchar b = s[at];
    int length = 0;
    // The smallest code point this length may encode. Overlong forms fall below it: E0 80 80
    // decodes to 0, less than 0x800, and is refused.
    char32_t least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, least = 0x80, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, least = 0x800, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, least = 0x10000, cp = b & 0x07;
    } else {
        return 0;
    }
    if (n - at < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((s[at + i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 starts with 3 and gives 3 << 6 | 0x29 =
        // 0xE9.
        cp = cp << 6 | (s[at + i] & 0x3F);
    }
    // Encoded surrogates must be refused: ED B2 80 would decode to U+DC80, the mark for a kept
    // byte 80, and come back as one byte instead of three.
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return cp >= least && cp <= 0x10FFFF && !surrogate ? length : 0;
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

QString fromNativeName(const QByteArray& bytes)
{
    const auto* s = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    QString name;
    name.reserve(n);
    for (qsizetype i = 0; i < n;) {
        char32_t cp = 0;
        if (s[i] < 0x80) {
            name.append(QChar(s[i++]));
        } else if (const int length = validSequence(s, i, n, cp)) {
            name.append(QString::fromUcs4(&cp, 1));
            i += length;
        } else {
            // Only one byte is consumed, so the next one gets its own chance to start a valid
            // sequence. A lone E9 becomes U+DCE9.
            name.append(QChar(char16_t(0xDC00 + s[i++])));
        }
    }
    return name;
}

QByteArray toNativeName(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // Real pairs go first, because their low half can lie in the kept range: U+1F480 is D83D
        // DC80, and its second half is no raw byte.
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            bytes += name.mid(i, 2).toUtf8();
            ++i;
        } else if (isKeptByte(c.unicode())) {
            bytes += char(c.unicode() - 0xDC00);
        } else if (c.isSurrogate()) {
            bytes += "\xEF\xBF\xBD";  // a stray half of a pair: U+FFFD
        } else {
            bytes += QString(c).toUtf8();
        }
    }
    return bytes;
}

bool hasRawBytes(const QString& name)
{
    return std::any_of(name.cbegin(), name.cend(), [](QChar c) { return isKeptByte(c.unicode()); });
}

QString shownName(const QString& name)
{
    QString shown = name;
    for (QChar& c : shown)
        if (isKeptByte(c.unicode()))
            c = QChar::ReplacementCharacter;
    return shown;
}

std::vector<FolderEntry> listFolder(const QString& folder)
{
    std::vector<FolderEntry> entries;
    DIR* dir = ::opendir(toNativeName(folder).constData());
    if (!dir)
        return entries;
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        // The name is copied at once, since the next readdir() may overwrite the entry.
        FolderEntry entry{fromNativeName(QByteArray(e->d_name))};
        struct stat st {};
        // Looked up relative to the open folder, following links. An entry that cannot be
        // examined, such as a dangling link, is still listed with both flags false.
        if (::fstatat(fd, e->d_name, &st, 0) == 0) {
            entry.IsFolder = S_ISDIR(st.st_mode);
            entry.IsFile = S_ISREG(st.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}

bool isFolder(const QString& path)
{
    struct stat st {};
    return ::stat(toNativeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString removeFile(const QString& path)
{
    return ::unlink(toNativeName(path).constData()) == 0 ? QString() : systemReason();
}

QString openForReading(QFile& file, const QString& path)
{
    // A name without kept bytes can go through QFile itself; the others are opened by descriptor.
    if (!hasRawBytes(path)) {
        file.setFileName(path);
        return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
    }
    const int fd = ::open(toNativeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return systemReason();
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return {};
}

}  // namespace platform
