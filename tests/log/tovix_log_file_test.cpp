// Saving and loading the log component's channels as .log files.
#include "log_chart_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Fills the channels of the inherited log directly, runs SaveLog and LoadLog on real files, then
// checks the channels, the raw bytes and the messages caught by dialogs. A file is a 15-byte
// header followed by 15 bytes per sample; older forms carry 8-byte records.
class LogFiles : public testing::Test, protected LogWithCharts {
protected:
    static QString pathFor(const QString& name)
    {
        return testsupport::testOutputDir(QStringLiteral("tovix_log_file")) + QLatin1Char('/') + name;
    }

    // Appends n samples as a recording would: every one of the 22 channels grows.
    void record(int n)
    {
        std::lock_guard lock(log.Channels.Lock);
        for (int i = 0; i < n; ++i) {
            LogSample s{};
            // Keeps the general channels within 0..255, and the factor 11 makes neighbouring slots
            // differ: sample 1, slot 2 is 3 + 22 = 25. The three special channels are overwritten
            // afterwards, so this loop has to come first.
            for (int slot = 0; slot < kSampleChannelCount; ++slot)
                s[slot] = (i * 3 + slot * 11) % 256;
            s[1] = 900 + i;                    // live channel 1: the angle
            s[logSlot(7)] = -(i % 300);        // signed channels
            s[logSlot(13)] = i % 2 ? -5 : 5;
            log.Channels.appendSample(s);
        }
    }

    // The flag picks between the Live and Log channel sets, which number their channels
    // separately: the angle is live channel 1 but log channel 5.
    qsizetype size(bool live, int channel)
    {
        std::lock_guard lock(log.Channels.Lock);
        return (live ? log.Channels.Live : log.Channels.Log)[channel].size();
    }

    qint32 at(bool live, int channel, qsizetype i)
    {
        std::lock_guard lock(log.Channels.Lock);
        return (live ? log.Channels.Live : log.Channels.Log)[channel].at(i);
    }

    // An unreadable file gives an empty array, so two missing files would compare equal. Check the
    // size of one side before comparing contents.
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void write(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
};

TEST_F(LogFiles, EmptyLogSavesNothing)
{
    const QString path = pathFor(QStringLiteral("empty"));
    // A file left by an earlier run would make the check below fail for the wrong reason.
    QFile::remove(path + QStringLiteral(".log"));
    log.SaveLog(path);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".log")));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(log.FileName, QString());
}

TEST_F(LogFiles, NameIsCompletedAndSizeIsFifteenPerSample)
{
    record(3);
    // The suffix test is case-sensitive: "run.LOG" does not count as complete and gets a second
    // ending.
    const struct {
        const char* given;
        const char* saved;
    } cases[] = {{"run", "run.log"}, {"run.log", "run.log"}, {"run.LOG", "run.LOG.log"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const QString saved = pathFor(QString::fromUtf8(c.saved));
        // The first two cases write the same file, so it is removed to make sure the size comes
        // from this save.
        QFile::remove(saved);
        log.SaveLog(pathFor(QString::fromUtf8(c.given)));
        EXPECT_EQ(QFileInfo(saved).size(), 15 + 15 * 3);
        EXPECT_EQ(log.FileName, saved);
    }
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(LogFiles, SavedLogLoadsBackAndSavesToTheSameBytes)
{
    record(200);
    // The two counts travel in the file header, so they are given distinct values that the load
    // can be checked against.
    log.TpsClosedCount = 20;
    log.TpsOpenCount = 220;
    const QString first = pathFor(QStringLiteral("first.log"));
    log.SaveLog(first);
    const QByteArray saved = bytes(first);
    ASSERT_EQ(saved.size(), 15 + 15 * 200);
    // Sample 0 starts after the 15-byte header, with the angle in bytes 5 and 6 of the record:
    // 0x0384 = 900.
    EXPECT_EQ(saved.mid(15 + 5, 2).toHex(), "0384");  // the angle 900, big-endian
    // Sample 1 starts at 15 + 15 = 30 and, being odd, holds -5 in log channel 13: magnitude 05,
    // then 80 as the sign byte.
    EXPECT_EQ(saved.mid(15 + 15 + 13, 2).toHex(), "0580");  // -5 as magnitude and sign

    // Cleared so that the 20 and 220 seen after loading must come from the file.
    log.TpsClosedCount = log.TpsOpenCount = 0;
    log.LoadLog(first);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(log.FileName, first);
    EXPECT_EQ(log.TpsClosedCount, 20);
    EXPECT_EQ(log.TpsOpenCount, 220);
    for (int c : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(size(false, c), 200);
    }
    // Log channels 10 and 11 are not kept in the file, so they come back empty although record()
    // had filled them.
    for (int c : {10, 11})
        EXPECT_EQ(size(false, c), 0);
    // Of these live channels, the angle alone is rebuilt from the file; the others end up empty.
    for (int c : {0, 2, 3, 4, 5, 6, 7})
        EXPECT_EQ(size(true, c), 0);
    EXPECT_EQ(size(true, 1), 200);
    EXPECT_EQ(at(true, 1, 0), 900);
    EXPECT_EQ(at(false, 5, 199), 1099);  // log channel 5 takes the angle
    // 299 % 200 is index 99, where record() stored -(99 % 300) = -99.
    EXPECT_EQ(at(false, 7, 299 % 200), -99);
    EXPECT_EQ(at(false, 13, 1), -5);
    EXPECT_TRUE(log.HasData);  // 200 samples are plotted

    const QString second = pathFor(QStringLiteral("second.log"));
    // Saving what was loaded must lose nothing that the format can hold, even though some channels
    // are now empty.
    log.SaveLog(second);
    EXPECT_EQ(bytes(second), saved);
}

// A log too short to plot must not leave the previous log's curves on the charts: what is
// shown would no longer be what "Save" keeps.
TEST_F(LogFiles, AShortLogLoadedAfterALongOneLeavesNoOldCurves)
{
    record(50);
    const QString shortLog = pathFor(QStringLiteral("short.log"));
    log.SaveLog(shortLog);
    // Without this the second recording would be added to the first and the long log would hold
    // 350 samples.
    log.ClearChannels();
    record(300);
    const QString longLog = pathFor(QStringLiteral("long.log"));
    log.SaveLog(longLog);

    log.LoadLog(longLog);
    // Proves that curves were drawn at all; otherwise the check for empty graphs would pass
    // without testing anything.
    ASSERT_TRUE(std::any_of(log.Series.begin(), log.Series.end(),
                            [](const QCPGraph* graph) { return !graph->data()->isEmpty(); }));
    log.LoadLog(shortLog);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(size(false, 0), 50);
    EXPECT_EQ(log.FileName, shortLog);
    for (const QCPGraph* graph : log.Series)
        EXPECT_TRUE(graph->data()->isEmpty()) << graph->name().toStdString();
    EXPECT_FALSE(log.HasData);
}

TEST_F(LogFiles, NegativeValueWithAZeroMagnitudeComesBackAsZero)
{
    record(1);
    {
        std::lock_guard lock(log.Channels.Lock);
        // 256 does not fit the one-byte magnitude: its low byte is 00, and the sign byte still
        // says negative. The block around this line releases the channel lock before SaveLog runs.
        log.Channels.Log[7].set(0, -256);
    }
    const QString path = pathFor(QStringLiteral("minus256.log"));
    log.SaveLog(path);
    EXPECT_EQ(bytes(path).mid(15 + 8, 2).toHex(), "0080");
    log.LoadLog(path);
    EXPECT_EQ(at(false, 7, 0), 0);
    log.SaveLog(path);
    // The loaded value is a plain 0, so saving again clears the sign byte. This is a case where a
    // reloaded log does not give back the same bytes.
    EXPECT_EQ(bytes(path).mid(15 + 8, 2).toHex(), "0000");
}

TEST_F(LogFiles, FailedSaveKeepsTheOldFileAndName)
{
    record(5);
    const QString path = pathFor(QStringLiteral("folder-in-the-way"));
    QDir().mkpath(path + QStringLiteral(".log"));  // a folder where the file would go
    // A known name set beforehand shows that a failed save leaves FileName alone.
    log.FileName = QStringLiteral("before.log");
    log.SaveLog(path);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(log.FileName, QStringLiteral("before.log"));
    EXPECT_TRUE(QFileInfo(path + QStringLiteral(".log")).isDir());
}

TEST_F(LogFiles, LoadIsRefusedWhileARecordingRuns)
{
    record(150);
    const QString path = pathFor(QStringLiteral("refused.log"));
    log.SaveLog(path);
    // Memory now holds 160 samples and the file 150, so the final count tells whether the load
    // replaced anything.
    record(10);
    // Only the flag is raised; no recording thread is needed for the refusal.
    log.Logging = true;
    log.LoadLog(path);
    log.Logging = false;
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].toStdString(),
              "Stop the log recording before loading a log file.\n\n"
              "Остановите запись лога перед загрузкой файла лога.");
    EXPECT_EQ(size(false, 0), 160);
}

TEST_F(LogFiles, MissingFileKeepsTheLogAndShowsTheReason)
{
    record(150);
    // Set by hand so that the false checked below must come from LoadLog. A missing file keeps the
    // 150 samples but drops the plotted state.
    log.HasData = true;
    const QString path = pathFor(QStringLiteral("missing.log"));
    QFile::remove(path);
    log.LoadLog(path);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(path));
    EXPECT_EQ(size(false, 0), 150);
    EXPECT_FALSE(log.HasData);
}

TEST_F(LogFiles, ShortFilesEmptyTheLogKeepTheCountsAndTheChartsAndAreReported)
{
    record(300);
    plotWhole();
    // The baseline for the check that a rejected file leaves the drawn curve as it was.
    const int drawn = chartLog.graph(1)->dataCount();
    ASSERT_GT(drawn, 0);
    log.TpsClosedCount = 7;
    const QString path = pathFor(QStringLiteral("short.log"));
    // All three are shorter than the 15-byte header, 14 by a single byte.
    for (int size : {0, 1, 14}) {
        SCOPED_TRACE(size);
        // The previous pass emptied the log, so it needs new samples to lose. The messages are
        // cleared too, to count one per pass.
        record(150);
        dialogs.clear();
        // 'T' is 84, so a header wrongly taken from these bytes would change TpsClosedCount from
        // 7.
        write(path, QByteArray(size, 'T'));
        log.LoadLog(path);
        EXPECT_EQ(this->size(false, 0), 0);
        EXPECT_EQ(this->size(true, 1), 0);
        EXPECT_EQ(log.TpsClosedCount, 7);
        EXPECT_FALSE(log.HasData);
        EXPECT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(chartLog.graph(1)->dataCount(), drawn);
    }
}

TEST_F(LogFiles, HeaderAloneGivesAnEmptyLogThatIsNotDrawn)
{
    const QString path = pathFor(QStringLiteral("header.log"));
    // Exactly 15 bytes, starting with the closed count 1 and the open count 2. One byte less is an
    // error, but a complete header with no records is a valid log and sets FileName.
    write(path, QByteArray::fromHex("0102" "546f566958" "00" "0000" "01" "00000000"));
    log.LoadLog(path);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(size(false, 0), 0);
    EXPECT_EQ(log.TpsClosedCount, 1);
    EXPECT_EQ(log.TpsOpenCount, 2);
    // An empty log leaves PlotTo below zero, while PlotStep is still 1 and not 0.
    EXPECT_EQ(log.PlotTo, -20);
    EXPECT_EQ(log.PlotStep, 1);
    EXPECT_FALSE(log.HasData);
    EXPECT_EQ(log.FileName, path);
}

TEST_F(LogFiles, OldFormsLoadWithTheirEightByteRecords)
{
    // Bytes 5 and 6 hold the angle, 0x0384 = 900, at the same place as in the long record. The
    // last byte, 0a, goes to log channel 6.
    const QByteArray record8 = QByteArray::fromHex("2c0102030403840a");
    const struct {
        const char* name;
        QByteArray header;
    } cases[] = {
        {"no marker", QByteArray::fromHex("0506000000000000000000000000")},
        {"format 2", QByteArray::fromHex("0506" "546f566958" "00" "0000" "02" "00000000") + QByteArray(9, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathFor(QStringLiteral("old.log"));
        QByteArray header = c.header;
        header.resize(std::max<qsizetype>(header.size(), 15));
        // The three bytes at the end are an incomplete record, which must be dropped: the count
        // stays at 130.
        write(path, header + record8.repeated(130) + record8.left(3));
        log.LoadLog(path);
        EXPECT_EQ(size(false, 0), 130);
        EXPECT_EQ(at(true, 1, 129), 900);
        EXPECT_EQ(at(false, 6, 0), 10);
        // The old record has no field for channel 13, yet the channel gets samples, with the value
        // 0.
        EXPECT_EQ(at(false, 13, 0), 0);
        EXPECT_EQ(log.TpsOpenCount, 6);
        EXPECT_TRUE(log.HasData);
    }
}

}  // namespace
