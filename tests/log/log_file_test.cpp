/*
 * Checks the log file format on real files: the completed name, the bytes written, round trips,
 * older and damaged forms, and failures while reading or writing. save packs records through the
 * callback of writeLogFile, and load runs readLogFile and gathers in a Loaded what its three
 * callbacks were given. Both return an empty message on success. Tests that need exact or broken
 * input bypass the writer and build the bytes with header and writeBytes. Each test uses a file
 * name of its own in the shared folder.
 */
#include "log/log_file.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/resource.h>
#include <vector>

namespace {

QString pathFor(const QString& name)
{
    return testsupport::testOutputDir(QStringLiteral("log_file")) + QLatin1Char('/') + name;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString save(const QString& path, const std::vector<LogRecord>& records, qint32 closed = 0, qint32 open = 0)
{
    return logfile::writeLogFile(path, closed, open, qint64(records.size()),
                                 [&](qint64 first, qint64 count, uchar* out) {
                                     // first is the index of the block's first record and out the
                                     // start of the block's own buffer, so only the source index
                                     // adds first: in a block from record 40, i = 2 puts record 42
                                     // at out + 30.
                                     for (qint64 i = 0; i < count; ++i)
                                         logfile::encodeRecord(records[first + i], out + i * logfile::kRecordSize);
                                 });
}

// opened stays false when the file is refused before the log is touched, and headerRead when there
// is no full header, so together they tell how far the reading got.
struct Loaded {
    QString message;
    bool opened = false;
    bool headerRead = false;
    logfile::LogFileHeader header;
    std::vector<LogRecord> records;
};

Loaded load(const QString& path, qint64 maxSamples = logfile::kMaxSamples)
{
    Loaded l;
    logfile::LogFileReader reader;
    reader.Opened = [&] { l.opened = true; };
    reader.Header = [&](const logfile::LogFileHeader& h, qint64 n) {
        l.headerRead = true;
        l.header = h;
        l.records.reserve(n);
    };
    // The stride, 8 or 15 bytes, comes from the header stored by the callback above, so Header has
    // to run ahead of Records.
    reader.Records = [&](const uchar* in, qint64 n) {
        for (qint64 i = 0; i < n; ++i) {
            LogRecord r;
            logfile::decodeRecord(in + i * l.header.RecordSize, l.header.RecordSize, r);
            l.records.push_back(r);
        }
    };
    l.message = logfile::readLogFile(path, reader, maxSamples);
    return l;
}

LogRecord sampleRecord(int i)
{
    LogRecord r;
    for (int c = 0; c < 14; ++c)
        r.Log[c] = (i * 7 + c * 13) % 256;
    r.Log[7] = (i % 2 ? -1 : 1) * (i % 200);
    r.Log[13] = -(i % 100);
    r.Log[10] = r.Log[11] = 0;  // not stored
    // Kept to the 16 bits that the file stores: i = 1772 gives 65564 % 65536 = 28.
    r.Angle = (i * 37) % 65536;
    r.Log[5] = r.Angle;         // read back from the angle
    return r;
}

QByteArray header(quint8 closed, quint8 open, const char* marker, quint8 format)
{
    QByteArray h(15, '\0');
    h[0] = char(closed);
    h[1] = char(open);
    h.replace(2, 5, QByteArray(marker, 5));
    h[10] = char(format);
    return h;
}

TEST(LogFileName, LogIsAppendedUnlessTheNameEndsInExactlyDotLog)
{
    // The comparison is case-sensitive and looks only at the end of the name: .LOG gets a second
    // suffix, and a dot in a folder name does not count.
    const struct {
        const char* given;
        const char* saved;
    } cases[] = {{"run", "run.log"}, {"run.log", "run.log"}, {"run.LOG", "run.LOG.log"},
                 {"log", "log.log"}, {".log", ".log"},       {"/tmp/a.b/run", "/tmp/a.b/run.log"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(logfile::completedName(QString::fromUtf8(c.given)), QString::fromUtf8(c.saved));
    }
}

TEST(LogFileWrite, HeaderAndRecordBytes)
{
    LogRecord r;
    // The values show what the file keeps: 300 is cut to its low byte 2c, 999 gives way to the
    // angle 900 = 0384, high byte first, -5 becomes 05 80, -256 becomes 00 80, and channels 10 and
    // 11 are left out.
    r.Log = {300, 1, 2, 3, 4, 999, 6, -5, 8, 9, 10, 11, 12, -256};
    r.Angle = 900;
    const QString path = pathFor(QStringLiteral("bytes.log"));
    ASSERT_EQ(save(path, {r}, 20, 220), QString());
    const QByteArray expected = QByteArray::fromHex("14dc" "546f566958" "00" "0000" "01" "00000000"
                                                    "2c01020304" "0384" "06" "0580" "0809" "0c" "0080");
    EXPECT_EQ(readBytes(path).toHex(), expected.toHex());
}

TEST(LogFileWrite, CountsAreStoredAsTheirLowBytes)
{
    const QString path = pathFor(QStringLiteral("counts.log"));
    ASSERT_EQ(save(path, {LogRecord{}}, 300, -1), QString());
    const QByteArray bytes = readBytes(path);
    EXPECT_EQ(quint8(bytes[0]), 44);
    EXPECT_EQ(quint8(bytes[1]), 255);
}

TEST(LogFileRoundTrip, SizeIsFifteenPlusFifteenPerSampleAndRecordsComeBackEqual)
{
    // Around the read blocks of 16384 records and the writes of 65536 (the first with the header).
    for (int n : {0, 1, 2, 16383, 16384, 16385, 40000, 65534, 65535, 65536, 131072}) {
        SCOPED_TRACE(n);
        std::vector<LogRecord> records;
        for (int i = 0; i < n; ++i)
            records.push_back(sampleRecord(i));
        const QString path = pathFor(QStringLiteral("round.log"));
        ASSERT_EQ(save(path, records, 17, 230), QString());
        EXPECT_EQ(QFileInfo(path).size(), 15 + 15 * qint64(n));
        const Loaded l = load(path);
        EXPECT_EQ(l.message, QString());
        EXPECT_EQ(l.header.TpsClosedCount, 17);
        EXPECT_EQ(l.header.TpsOpenCount, 230);
        EXPECT_EQ(l.header.RecordSize, 15);
        ASSERT_EQ(l.records.size(), records.size());
        EXPECT_TRUE(l.records == records);
    }
}

TEST(LogFileRead, MagnitudeAndSignBytes)
{
    // Any sign byte other than 0 makes the value negative, not just the 80 that the writer puts
    // there. A magnitude of 0 stays 0 whatever the sign.
    const struct {
        quint8 magnitude;
        quint8 sign;
        qint32 value;
    } cases[] = {{5, 0x80, -5}, {5, 0, 5}, {5, 1, -5}, {0, 0x80, 0}, {255, 0xff, -255}, {255, 0, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.magnitude) << "," << int(c.sign));
        QByteArray record(15, '\0');
        // Bytes 8 and 9 are channel 7, after five one-byte channels, two bytes of angle and
        // channel 6. Bytes 13 and 14 are channel 13.
        record[8] = char(c.magnitude);
        record[9] = char(c.sign);
        record[13] = char(c.magnitude);
        record[14] = char(c.sign);
        const QString path = pathFor(QStringLiteral("sign.log"));
        writeBytes(path, header(0, 0, "ToViX", 1) + record);
        const Loaded l = load(path);
        ASSERT_EQ(l.records.size(), 1u);
        EXPECT_EQ(l.records[0].Log[7], c.value);
        EXPECT_EQ(l.records[0].Log[13], c.value);
    }
}

// Files as they come: current, older and damaged forms.
TEST(LogFileRead, TableOfFiles)
{
    const QByteArray record15 = QByteArray::fromHex("2c01020304" "0384" "06" "0580" "0809" "0c" "0501");
    const QByteArray record8 = QByteArray::fromHex("2c01020304" "0384" "06");
    LogRecord full;
    full.Log = {44, 1, 2, 3, 4, 900, 6, -5, 8, 9, 0, 0, 12, -5};
    full.Angle = 900;
    // An 8-byte record ends after channel 6, so the later channels read as 0 while the angle is
    // still there.
    LogRecord old = full;
    old.Log[7] = old.Log[8] = old.Log[9] = old.Log[12] = old.Log[13] = 0;

    // The marker is matched with its case and decides first: without it the records are 8 bytes
    // long after a 15-byte header, with format byte 1 and 7 alike. With it, format 1 means 15-byte
    // records, and format 2 a 24-byte header and 8-byte records. A part record at the end is
    // dropped, and a format 2 header cut short gives no records. None of these is reported as an
    // error.
    const struct {
        const char* name;
        QByteArray bytes;
        int closed;
        int open;
        int recordSize;
        std::vector<LogRecord> records;
    } cases[] = {
        {"header alone", header(3, 4, "ToViX", 1), 3, 4, 15, {}},
        {"two records", header(3, 4, "ToViX", 1) + record15 + record15, 3, 4, 15, {full, full}},
        {"trailing part record", header(3, 4, "ToViX", 1) + record15 + record15.left(14), 3, 4, 15, {full}},
        {"no marker, 8-byte records", header(9, 8, "tovix", 1) + record8 + record8 + record8, 9, 8, 8,
         {old, old, old}},
        {"no marker, trailing part", header(9, 8, "ABCDE", 7) + record8 + record8.left(7), 9, 8, 8, {old}},
        {"format 2, 24-byte header", header(1, 2, "ToViX", 2) + QByteArray(9, '\x55') + record8 + record8, 1, 2, 8,
         {old, old}},
        {"format 2, header cut short", header(1, 2, "ToViX", 2) + QByteArray(5, '\x55'), 1, 2, 8, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathFor(QStringLiteral("table.log"));
        writeBytes(path, c.bytes);
        const Loaded l = load(path);
        EXPECT_EQ(l.message, QString());
        EXPECT_TRUE(l.opened);
        EXPECT_EQ(l.header.TpsClosedCount, c.closed);
        EXPECT_EQ(l.header.TpsOpenCount, c.open);
        EXPECT_EQ(l.header.RecordSize, c.recordSize);
        EXPECT_TRUE(l.records == c.records) << l.records.size() << " records";
    }
}

TEST(LogFileRead, FilesShorterThanAHeaderAreReportedAfterTheLogIsEmptied)
{
    const QString path = pathFor(QStringLiteral("short.log"));
    const QByteArray full = header(3, 4, "ToViX", 1);
    for (int size = 0; size < 15; ++size) {
        SCOPED_TRACE(size);
        writeBytes(path, full.left(size));
        const Loaded l = load(path);
        EXPECT_TRUE(l.opened);
        EXPECT_FALSE(l.headerRead);
        EXPECT_TRUE(l.message.contains(QStringLiteral("too short"))) << l.message.toStdString();
        EXPECT_TRUE(l.message.contains(QStringLiteral("short.log")));
    }
}

TEST(LogFileRead, MissingFileIsReportedWithItsNameAndChangesNothing)
{
    const QString path = pathFor(QStringLiteral("no-such.log"));
    QFile::remove(path);
    const Loaded l = load(path);
    EXPECT_FALSE(l.opened);
    EXPECT_TRUE(l.message.startsWith(QStringLiteral("Cannot open file \"%1\"").arg(path))) << l.message.toStdString();
}

TEST(LogFileRead, TooManySamplesAreRefusedBeforeTheLogIsTouched)
{
    const QString path = pathFor(QStringLiteral("large.log"));
    std::vector<LogRecord> records(11);
    ASSERT_EQ(save(path, records), QString());
    // The limit is inclusive: 11 samples are refused at 10 and accepted at 11. The refusal comes
    // before Opened runs, so a log already loaded is kept.
    const Loaded refused = load(path, 10);
    EXPECT_FALSE(refused.opened);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("too large"))) << refused.message.toStdString();
    EXPECT_EQ(load(path, 11).records.size(), 11u);
}

TEST(LogFileWrite, FailedWriteKeepsTheOldFile)
{
    const QString path = pathFor(QStringLiteral("kept.log"));
    const QByteArray old("the old log");
    writeBytes(path, old);

    // Files may grow to 1000 bytes only; a larger write fails (EFBIG) instead of raising SIGXFSZ.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again afterwards.
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The file would take 15 + 100 * 15 = 1515 bytes, which is past the limit.
    const QString message = save(path, std::vector<LogRecord>(100));
    // Put back ahead of the checks, so that the limit cannot cut off the test's own output when
    // that goes to a file. The signal gets its old handler only once the limit is gone.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_TRUE(message.startsWith(QStringLiteral("Can't write the log file"))) << message.toStdString();
    EXPECT_EQ(readBytes(path), old);
    // The pattern also finds a partly written file left next to the log under a longer name.
    const QStringList left = QDir(QFileInfo(path).path()).entryList({QStringLiteral("kept.log*")}, QDir::Files);
    EXPECT_EQ(left, QStringList{QStringLiteral("kept.log")});
}

TEST(LogFileWrite, UncreatableFileIsReportedWithThePermissionText)
{
    const QString path = pathFor(QStringLiteral("no-such-folder/run.log"));
    EXPECT_EQ(save(path, {LogRecord{}}),
              QStringLiteral("Error: You don't have permissions to write files in this directory."));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(LogFileWrite, ExistingFileIsReplacedWhole)
{
    const QString path = pathFor(QStringLiteral("replaced.log"));
    // Longer than the new file of 15 + 2 * 15 = 45 bytes, so old bytes left at the end would show
    // in the size.
    writeBytes(path, QByteArray(1000, 'x'));
    ASSERT_EQ(save(path, {LogRecord{}, LogRecord{}}), QString());
    EXPECT_EQ(QFileInfo(path).size(), 45);
}

}  // namespace
