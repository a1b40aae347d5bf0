// File names by their bytes: names that are not valid UTF-8 are listed, opened and removed.
#include "platform/native_names.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A name that is not valid UTF-8 has two forms: the QString from fromNativeName, which converts
// back to the exact bytes, and the shownName text, which puts one U+FFFD for each byte that cannot
// be decoded. The second form loses information: different names can look alike, so it cannot be
// used to open a file.
TEST(NativeNames, EveryNameGivesBackItsBytes)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QString shown;
        bool raw;
    } cases[] = {
        {"ASCII", "a.tab", QStringLiteral("a.tab"), false},
        {"UTF-8", "Пётр 😀.tab", QString::fromUtf8("Пётр 😀.tab"), false},
        {"a Latin-1 letter", "caf\xe9.tab", QString::fromUtf8("caf\uFFFD.tab"), true},
        {"a lone 0xFF", "\xff", QString::fromUtf8("\uFFFD"), true},
        {"an overlong slash", "\xc0\xaf", QString::fromUtf8("\uFFFD\uFFFD"), true},
        {"an encoded surrogate", "\xed\xa0\x80", QString::fromUtf8("\uFFFD\uFFFD\uFFFD"), true},
        {"a cut sequence", "x\xe2\x82", QString::fromUtf8("x\uFFFD\uFFFD"), true},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", QString::fromUtf8("\uFFFD\uFFFD\uFFFD\uFFFD"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = platform::fromNativeName(c.bytes);
        EXPECT_EQ(platform::toNativeName(name), c.bytes);
        EXPECT_EQ(platform::shownName(name), c.shown);
        EXPECT_EQ(platform::hasRawBytes(name), c.raw);
    }
}

TEST(NativeNames, ANameThatIsNoUtf8IsListedOpenedAndRemoved)
{
    QTemporaryDir dir;
    // The raw system calls below need the folder as bytes too, since a QString path could not
    // carry the invalid name.
    const QByteArray folder = QFile::encodeName(dir.path());
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the "e" of "es" would become part of it.
    const QByteArray bytes = "Donn\xe9" "es.tab";
    const int fd = ::open((folder + '/' + bytes).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    ASSERT_EQ(::mkdir((folder + "/sub\xff").constData(), 0755), 0);

    const std::vector<platform::FolderEntry> entries = platform::listFolder(dir.path());
    ASSERT_EQ(entries.size(), 2u);
    QString file, sub;
    for (const auto& e : entries)
        (e.IsFolder ? sub : file) = e.Name;
    EXPECT_EQ(platform::toNativeName(file), bytes);
    EXPECT_TRUE(platform::isFolder(dir.path() + '/' + sub));

    QFile opened;
    // An empty string means success; otherwise the result is the reason for the failure.
    ASSERT_EQ(platform::openForReading(opened, dir.path() + '/' + file), QString());
    EXPECT_EQ(opened.readAll(), "abc");
    opened.close();
    QFile missing;
    EXPECT_FALSE(platform::openForReading(missing, dir.path() + '/' + file + 'x').isEmpty());

    EXPECT_EQ(platform::removeFile(dir.path() + '/' + file), QString());
    // Only the subfolder is left, so the removal hit the intended file.
    EXPECT_EQ(platform::listFolder(dir.path()).size(), 1u);
    EXPECT_FALSE(platform::removeFile(dir.path() + '/' + file).isEmpty()) << "gone: the second remove fails";
}

}  // namespace
