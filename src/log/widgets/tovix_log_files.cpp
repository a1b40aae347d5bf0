// The log component's .log files: saving the channels and loading them back.
#include "log/channel_records.h"
#include "log/log_file.h"
#include "log/log_plot.h"
#include "log/widgets/tovix_log.h"

#include "platform/dialogs.h"
#include "platform/errors.h"

#include <new>

void TTovixLog::SaveLog(const QString& Name)
{
    const QString path = logfile::completedName(Name);
    QString message;
    try {
        // Held from the count to the last record, so that no sample can be added between them and
        // the two agree. An empty log returns here without a file, a message or a new FileName.
        std::lock_guard lock(Channels.Lock);
        if (Channels.Log[0].empty())
            return;
        message = logfile::writeLogFile(path, TpsClosedCount, TpsOpenCount, channelrecords::count(Channels),
                                        [this](qint64 first, qint64 count, uchar* out) {
                                            channelrecords::writeRecords(Channels, first, count, out);
                                        });
    } catch (const std::exception& e) {
        message = platform::messageOf(e);
    }
    // The box opens after the lock is released, so a waiting user does not block the other users
    // of the channels.
    if (!message.isEmpty()) {
        platform::dialogs().showMessage(message);
        return;
    }
    FileName = path;
}

void TTovixLog::LoadLog(const QString& Name)
{
    // Loading into a running recording would mix the two logs and lose the unsaved one.
    if (Logging) {
        platform::dialogs().showMessage(QString::fromUtf8("Stop the log recording before loading a log file.\n\n"
                                                          "Остановите запись лога перед загрузкой файла лога."));
        return;
    }
    // Redraw plots nothing while this is false, and a failed load leaves it so.
    HasData = false;
    int recordSize = logfile::kRecordSize;
    // Tells a failure before Opened ran, when the channels still hold the earlier log, from a
    // later one that leaves them partly filled.
    bool emptied = false;
    logfile::LogFileReader reader;
    reader.Opened = [&] {
        ClearChannels();
        emptied = true;
    };
    reader.Header = [&](const logfile::LogFileHeader& header, qint64) {
        TpsClosedCount = header.TpsClosedCount;
        TpsOpenCount = header.TpsOpenCount;
        recordSize = header.RecordSize;
    };
    // Uses the record size that Header stored, so the header has to be delivered before the first
    // records. The lock is taken for each batch, not for the whole file.
    reader.Records = [&](const uchar* in, qint64 count) {
        std::lock_guard lock(Channels.Lock);
        channelrecords::appendRecords(Channels, in, count, recordSize);
    };
    QString message;
    try {
        // bad_alloc is itself a std::exception, so its handler must stay the first of the two.
        message = logfile::readLogFile(Name, reader);
    } catch (const std::bad_alloc&) {
        message = QString::fromUtf8("Not enough memory to load the log file \"%1\".\n\n"
                                    "Недостаточно памяти для загрузки файла лога \"%1\".")
                      .arg(Name);
    } catch (const std::exception& e) {
        message = platform::messageOf(e);
    }
    if (!message.isEmpty()) {
        // No half-read log stays behind.
        if (emptied)
            ClearChannels();
        platform::dialogs().showMessage(message);
        return;
    }
    qint32 count = 0;
    {
        std::lock_guard lock(Channels.Lock);
        count = qint32(Channels.Log[0].size());
    }
    // The same window as after a recording: 1000 samples plot 0 to 980. SetTimeStep must come
    // before Plot because it sets the PlotStep passed there.
    PlotFrom = 0;
    PlotTo = count - 20;
    SetTimeStep(count - 20);
    // A log too short to draw leaves the charts empty, not showing the log it replaced.
    if (count < logplot::kMinPlotSamples)
        ClearPlot();
    Plot(PlotStep);
    FileName = Name;
}
