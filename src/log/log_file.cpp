#include "log/log_file.h"

#include "platform/native_names.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <cstring>
#include <vector>

namespace logfile {

namespace {

constexpr char kMarker[5] = {'T', 'o', 'V', 'i', 'X'};
constexpr int kMarkerAt = 2;
constexpr int kFormatAt = 10;
// Records handled per read: large enough to make system calls rare, small enough that the
// buffer stays in cache.
constexpr qint64 kBlockRecords = 16384;
// Records per write (with the header, the first write's), 960 KiB.
constexpr qint64 kWriteRecords = 65536;

}  // namespace

QString completedName(const QString& name)
{
    return name.endsWith(QLatin1String(".log"), Qt::CaseSensitive) ? name : name + QLatin1String(".log");
}

void encodeHeader(qint32 tpsClosedCount, qint32 tpsOpenCount, uchar* out)
{
    std::memset(out, 0, kHeaderSize);
    out[0] = uchar(tpsClosedCount);
    out[1] = uchar(tpsOpenCount);
    std::memcpy(out + kMarkerAt, kMarker, sizeof kMarker);
    out[kFormatAt] = kFormat;
}

LogFileHeader decodeHeader(const uchar* in)
{
    LogFileHeader h;
    h.TpsClosedCount = in[0];
    h.TpsOpenCount = in[1];
    if (std::memcmp(in + kMarkerAt, kMarker, sizeof kMarker) == 0) {
        if (in[kFormatAt] == kFormat)
            h.RecordSize = kRecordSize;
        else
            h.HeaderSize = kOldHeaderSize;
    }
    return h;
}

QString writeLogFile(const QString& path, qint32 tpsClosedCount, qint32 tpsOpenCount, qint64 count,
                     const RecordEncoder& encode)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Error: You don't have permissions to write files in this directory.");
    const auto writeFailed = [&file] {
        file.cancelWriting();
        return QStringLiteral("Can't write the log file: %1").arg(file.errorString());
    };
    // The header takes one record's place, so every write but the last is kWriteRecords records
    // long and starts at a multiple of 64 KiB of the file: the page cache then keeps the file in
    // large pieces, which it copies in and writes out faster than many small ones.
    static_assert(kHeaderSize == kRecordSize && kWriteRecords % 65536 == 0);
    std::vector<uchar> buffer(std::min(count + 1, kWriteRecords) * kRecordSize);
    encodeHeader(tpsClosedCount, tpsOpenCount, buffer.data());
    qint64 first = 0;
    qint64 slot = 1;  // the header's
    do {
        const qint64 n = std::min(kWriteRecords - slot, count - first);
        if (n > 0)
            encode(first, n, buffer.data() + slot * kRecordSize);
        const qint64 bytes = (slot + n) * kRecordSize;
        if (file.write(reinterpret_cast<const char*>(buffer.data()), bytes) != bytes)
            return writeFailed();
        first += n;
        slot = 0;
    } while (first < count);
    if (!file.flush())
        return writeFailed();
    if (!file.commit()) {
        // Everything was written; only putting the new file in place of the old one failed.
        if (file.error() == QFileDevice::RenameError)
            return QStringLiteral("Can't delete file before saving");
        return QStringLiteral("Can't write the log file: %1").arg(file.errorString());
    }
    return {};
}

QString readLogFile(const QString& path, const LogFileReader& reader, qint64 maxSamples)
{
    QFile file;
    if (const QString reason = platform::openForReading(file, path); !reason.isEmpty())
        return QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(platform::shownName(path)), reason);
    return readLogFile(file, path, reader, maxSamples);
}

QString readLogFile(QIODevice& file, const QString& path, const LogFileReader& reader, qint64 maxSamples)
{
    const auto readFailed = [&file] { return QStringLiteral("Can't read the log file: %1").arg(file.errorString()); };

    // Reads up to `bytes`, as much as the file still holds; -1 on a read error.
    const auto readFully = [&file](uchar* to, qint64 bytes) -> qint64 {
        qint64 done = 0;
        while (done < bytes) {
            const qint64 got = file.read(reinterpret_cast<char*>(to) + done, bytes - done);
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            done += got;
        }
        return done;
    };

    uchar head[kOldHeaderSize] = {};
    const qint64 got = readFully(head, kHeaderSize);
    if (got < 0)
        return readFailed();
    LogFileHeader header;
    qint64 records = 0;
    if (got == kHeaderSize) {
        header = decodeHeader(head);
        records = std::max<qint64>(0, file.size() - header.HeaderSize) / header.RecordSize;
        if (records > maxSamples)
            return QStringLiteral("The log file \"%1\" is too large to load: %2 samples, at most %3 can be loaded.")
                .arg(QDir::toNativeSeparators(path))
                .arg(records)
                .arg(maxSamples);
    }
    reader.Opened();
    if (got < kHeaderSize)
        return QStringLiteral("The file \"%1\" is too short to be a log: %2 bytes.")
            .arg(QDir::toNativeSeparators(path))
            .arg(got);
    if (header.HeaderSize > kHeaderSize && readFully(head + kHeaderSize, header.HeaderSize - kHeaderSize) < 0)
        return readFailed();
    reader.Header(header, records);

    // A file is read through a mapping of its pages: no copy, and the page cache's memory is
    // the buffer. Another device, or a file that cannot be mapped, is read block by block.
    if (auto* mappable = qobject_cast<QFileDevice*>(&file); mappable && records > 0) {
        if (uchar* mapped = mappable->map(header.HeaderSize, records * header.RecordSize)) {
            const auto unmap = qScopeGuard([&] { mappable->unmap(mapped); });
            for (qint64 done = 0; done < records; done += kBlockRecords)
                reader.Records(mapped + done * header.RecordSize, std::min(kBlockRecords, records - done));
            return {};
        }
    }
    std::vector<uchar> buffer(std::min(std::max<qint64>(records, 1), kBlockRecords) * header.RecordSize);
    for (qint64 left = records; left > 0;) {
        const qint64 want = std::min(left, kBlockRecords);
        const qint64 bytes = readFully(buffer.data(), want * header.RecordSize);
        if (bytes < 0)
            return readFailed();
        const qint64 n = bytes / header.RecordSize;
        if (n > 0)
            reader.Records(buffer.data(), n);
        if (n < want)
            break;  // the file shrank while it was read: keep what came whole
        left -= n;
    }
    return {};
}

}  // namespace logfile
