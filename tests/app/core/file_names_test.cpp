/*
 * Checks the names given to files: a date and time turned into a fixed pattern, day first and with
 * underscores in the time, and a folder joined to a name with exactly one slash between them.
 */
#include "app/core/file_names.h"

#include <gtest/gtest.h>

namespace {

TEST(DateTimeFileName, FixedPatternWithoutPathSeparators)
{
    struct Case {
        QDateTime when;
        const char* name;
    };
    // The 999 ms of the last case are dropped, not rounded up into the next day.
    const Case cases[] = {
        {QDateTime(QDate(2026, 12, 16), QTime(17, 5, 3)), "D16122026T17_05_03"},
        {QDateTime(QDate(2027, 1, 2), QTime(0, 0, 0)), "D02012027T00_00_00"},
        {QDateTime(QDate(2026, 7, 31), QTime(23, 59, 59, 999)), "D31072026T23_59_59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateTimeFileName(c.when), QString::fromLatin1(c.name));
    }
}

TEST(DateTimeFileName, SameUnderAnyDefaultLocale)
{
    // The default locale is process-wide, so it is kept here and put back at the end; otherwise
    // later tests would run in Arabic.
    const QLocale previous;
    const QDateTime when(QDate(2026, 12, 16), QTime(17, 5, 3));
    for (QLocale::Language language : {QLocale::English, QLocale::Russian, QLocale::Arabic}) {
        QLocale::setDefault(QLocale(language));
        EXPECT_EQ(DateTimeFileName(when), "D16122026T17_05_03");
    }
    QLocale::setDefault(previous);
}

TEST(FileInFolder, AddsOneSeparatorWhenMissing)
{
    EXPECT_EQ(FileInFolder("/home/u/Logs", "D16122026T17_05_03.tab"), "/home/u/Logs/D16122026T17_05_03.tab");
    EXPECT_EQ(FileInFolder("/home/u/Logs/", "D16122026T17_05_03.log"), "/home/u/Logs/D16122026T17_05_03.log");
    EXPECT_EQ(FileInFolder("/", "a.tab"), "/a.tab");
}

}  // namespace
