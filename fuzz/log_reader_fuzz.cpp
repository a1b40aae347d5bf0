// The .log reader, fed the bytes of a file: the header, the records into the log's channels the
// way loading a log does, and what was read must survive being written and read again.
#include "fuzz_check.h"
#include "log/channel_records.h"
#include "log/log_file.h"

#include <QBuffer>
#include <cstdint>
#include <vector>

namespace {

// Enough for every input the fuzzer makes; the real limit is tested by the log file tests.
constexpr qint64 kMaxSamples = 1 << 20;

struct Loaded {
    QString message;
    bool opened = false;
    logfile::LogFileHeader header;
    qint64 announced = -1;  // records the header said would follow
    TLogChannels channels;
};

void load(const QByteArray& bytes, Loaded& out)
{
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    logfile::LogFileReader reader;
    reader.Opened = [&] { out.opened = true; };
    reader.Header = [&](const logfile::LogFileHeader& header, qint64 records) {
        out.header = header;
        out.announced = records;
    };
    reader.Records = [&](const uchar* in, qint64 count) {
        channelrecords::appendRecords(out.channels, in, count, out.header.RecordSize);
    };
    out.message = logfile::readLogFile(file, QStringLiteral("fuzz.log"), reader, kMaxSamples);
}

std::vector<LogRecord> records(const TLogChannels& channels)
{
    std::vector<LogRecord> out(size_t(channelrecords::count(channels)));
    for (size_t i = 0; i < out.size(); ++i)
        channelrecords::read(channels, qsizetype(i), out[i]);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Loaded first;
    load(bytes, first);
    if (!first.message.isEmpty()) {
        // Only a file too short for a header fails here, and it says so.
        FUZZ_CHECK(size < size_t(logfile::kHeaderSize));
        FUZZ_CHECK(first.opened);
        return 0;
    }
    const logfile::LogFileHeader& h = first.header;
    FUZZ_CHECK(h.RecordSize == logfile::kRecordSize || h.RecordSize == logfile::kOldRecordSize);
    FUZZ_CHECK(h.HeaderSize == logfile::kHeaderSize || h.HeaderSize == logfile::kOldHeaderSize);
    FUZZ_CHECK(first.announced == std::max<qint64>(0, qint64(size) - h.HeaderSize) / h.RecordSize);
    const std::vector<LogRecord> read = records(first.channels);
    FUZZ_CHECK(qint64(read.size()) == first.announced);

    // Written back as a current log and read again: the same samples.
    QByteArray written(logfile::kHeaderSize + qsizetype(read.size()) * logfile::kRecordSize, '\0');
    auto* out = reinterpret_cast<uchar*>(written.data());
    logfile::encodeHeader(h.TpsClosedCount, h.TpsOpenCount, out);
    channelrecords::writeRecords(first.channels, 0, qint64(read.size()), out + logfile::kHeaderSize);
    Loaded second;
    load(written, second);
    FUZZ_CHECK(second.message.isEmpty());
    FUZZ_CHECK(second.header.TpsClosedCount == h.TpsClosedCount);
    FUZZ_CHECK(second.header.TpsOpenCount == h.TpsOpenCount);
    FUZZ_CHECK(records(second.channels) == read);
    return 0;
}
