/*
 * Checks the rules of the file browser: which names pass the extension filter, how a typed name
 * becomes a full path, how far the walk between folders may go and which folder to start in. The
 * rule tests expect results for paths such as /sub/deeper that need not exist. The folder tests
 * read a real scratch directory that the fixture fills anew for each test.
 */
#include "app/core/file_browser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(FileBrowserRules, ExtensionFilterIsExactAndCaseSensitive)
{
    struct Case {
        const char* name;
        bool listed;
    };
    // Only the part after the last dot counts, so x.log.tab passes and c.tab.bak does not. A name
    // that is nothing but the extension, .tab, passes as well, while tab without a dot has no
    // extension.
    const Case cases[] = {{"a.tab", true},     {"b.TAB", false}, {"c.tab.bak", false}, {"d", false},
                          {"x.log.tab", true}, {".tab", true},   {"tab", false},       {"a.tabs", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hasExtension(QString::fromLatin1(c.name), QStringLiteral("tab")), c.listed);
    }
}

TEST(FileBrowserRules, FullNameAddsTheExtensionUnlessPresent)
{
    FileBrowserModel m;
    m.Extension = QStringLiteral("log");
    struct Case {
        const char* current;
        const char* typed;
        const char* full;
    };
    const Case cases[] = {
        {"/data", "report", "/data/report.log"},
        {"/data", "report.log", "/data/report.log"},
        {"/data", "report.txt", "/data/report.txt.log"},
        {"/data", "report.LOG", "/data/report.LOG.log"},
        {"/", "report", "/report.log"},  // no doubled delimiter at the root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        m.open(QString::fromLatin1(c.current));
        EXPECT_EQ(m.fullName(QString::fromLatin1(c.typed)), QString::fromLatin1(c.full));
    }
}

TEST(FileBrowserRules, WalkNeverGoesAboveTheRoot)
{
    FileBrowserModel m;
    m.open(QStringLiteral("/"));
    EXPECT_TRUE(m.atRoot());
    m.enter(QStringLiteral("sub"));
    EXPECT_EQ(m.CurrentPath, QStringLiteral("/sub"));
    EXPECT_FALSE(m.atRoot());
    m.enter(QStringLiteral("deeper"));
    EXPECT_EQ(m.CurrentPath, QStringLiteral("/sub/deeper"));
    m.back();
    EXPECT_EQ(m.CurrentPath, QStringLiteral("/sub"));
    m.back();
    EXPECT_EQ(m.CurrentPath, QStringLiteral("/"));
    EXPECT_TRUE(m.atRoot());
    // Going back at the root must leave the path at /, not make it empty.
    m.back();
    EXPECT_EQ(m.CurrentPath, QStringLiteral("/"));

    m.open(QStringLiteral("/a/b/"));
    EXPECT_EQ(m.CurrentPath, QStringLiteral("/a/b"));
}

class FileBrowserFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir dir(scratch.path());
        dir.mkpath(QStringLiteral("sub"));
        dir.mkpath(QStringLiteral("Alpha"));
        // b.tab and b.TAB differ only in case, so this set needs a case-sensitive file system;
        // elsewhere both names would open one file.
        for (const char* name : {"b.tab", "a.tab", "b.TAB", "c.tab.bak", "d", ".hidden.tab"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        folder = dir.absolutePath();
    }
    QTemporaryDir scratch;
    QString folder;
};

TEST_F(FileBrowserFolder, ListsFilterFilesAndFoldersSorted)
{
    FileBrowserModel m;
    m.Extension = QStringLiteral("tab");
    m.open(folder);
    const auto listing = m.list();
    // Hidden files are listed too, and the leading dot sorts before the letters.
    EXPECT_EQ(listing.Files, QStringList({".hidden.tab", "a.tab", "b.tab"}));
    EXPECT_EQ(listing.Folders, QStringList({"Alpha", "sub"}));
}

TEST_F(FileBrowserFolder, StartFolderFallsBackToAnExistingParent)
{
    EXPECT_EQ(FileBrowserModel::startFolder(folder), folder);
    // Neither gone nor deeper exists, so the search has to climb two levels.
    EXPECT_EQ(FileBrowserModel::startFolder(folder + QStringLiteral("/gone/deeper")), folder);
    EXPECT_EQ(FileBrowserModel::startFolder(QString()), QDir::currentPath());
    EXPECT_EQ(FileBrowserModel::startFolder(folder + QStringLiteral("/d")), folder);  // a file, not a folder
}

}  // namespace
