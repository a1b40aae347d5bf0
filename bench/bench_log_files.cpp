// .log files and log plotting with a 24-hour log (4.32 million samples, about 65 MB):
// saving next to writing the same bytes raw through the same kind of file; loading next to
// reading the same bytes raw, warm (file in the page cache), cold (dropped from it) and the
// first load into fresh memory next to a raw read into fresh memory; plotting, and a redraw of
// the log chart after a zoom with every series shown. The ratios of the medians come last.
#include "log_chart_fixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kDaySamples = 50 * 3600 * 24;

QString benchDir()
{
    const QString dir = QDir::currentPath() + QStringLiteral("/bench-output");
    QDir().mkpath(dir);
    return dir;
}

// One log component with a recorded day, its charts and its saved file, made once.
struct Day : LogWithCharts {
    Day()
    {
        chartLog.resize(1200, 500);
        chartO2.resize(1200, 200);
        chartLog.show();
        chartO2.show();
        {
            std::lock_guard lock(log.Channels.Lock);
            for (int i = 0; i < kDaySamples; ++i) {
                LogSample s;
                for (int slot = 0; slot < kSampleChannelCount; ++slot)
                    s[slot] = (i / 50 + slot * 37 + (i % 7) * 3) % 256;
                s[1] = (i / 10) % 900;
                s[logSlot(7)] = (i % 511) - 255;
                log.Channels.appendSample(s);
            }
        }
        path = benchDir() + QStringLiteral("/day.log");
        log.SaveLog(path);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        bytes = f.readAll();
    }

    QString path;
    QByteArray bytes;
};

// Made on first use, gone before the application object.
std::unique_ptr<Day> theDay;

Day& day()
{
    if (!theDay)
        theDay = std::make_unique<Day>();
    return *theDay;
}

void BM_SaveLog24h(benchmark::State& state)
{
    Day& d = day();
    const QString path = benchDir() + QStringLiteral("/save.log");
    for (auto _ : state)
        d.log.SaveLog(path);
    state.SetBytesProcessed(state.iterations() * d.bytes.size());
}

// The same bytes through the same kind of file, in one write.
void BM_WriteRaw24h(benchmark::State& state)
{
    Day& d = day();
    const QString path = benchDir() + QStringLiteral("/raw.log");
    for (auto _ : state) {
        QSaveFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(d.bytes);
        f.commit();
    }
    state.SetBytesProcessed(state.iterations() * d.bytes.size());
}

// Reads the whole file into `to` (at least its size) through an unbuffered QFile.
void readInto(const QString& path, char* to, qint64 size)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (f.read(to, size) != size)
        throw std::runtime_error("short read");
}

// Drops the file's pages from the page cache, so the next read comes from the disk. The file
// was written with a sync, so its pages are clean and go.
void evict(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    ::posix_fadvise(f.handle(), 0, 0, POSIX_FADV_DONTNEED);
}

// A buffer as a well-made reader keeps one: page-aligned, made and touched once.
struct TouchedBuffer {
    explicit TouchedBuffer(qint64 size)
        : bytes(static_cast<char*>(std::aligned_alloc(4096, (size + 4095) / 4096 * 4096)), &std::free)
    {
        std::memset(bytes.get(), 0, (size + 4095) / 4096 * 4096);
    }
    std::unique_ptr<char, decltype(&std::free)> bytes{nullptr, &std::free};
};

// Gives every chunk of the log's channels back to the system, so the next load touches fresh
// memory as the first load after the program starts does.
void freeChannels(Day& d)
{
    std::lock_guard lock(d.log.Channels.Lock);
    for (int s = 0; s < kSampleChannelCount; ++s)
        d.log.Channels.slot(s).clear(0);
    malloc_trim(0);
}

void loadLog(benchmark::State& state, bool cold)
{
    Day& d = day();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evict(d.path);
            state.ResumeTiming();
        }
        d.log.LoadLog(d.path);
    }
    state.SetBytesProcessed(state.iterations() * d.bytes.size());
    if (!d.dialogs.messages().isEmpty())
        state.SkipWithError(d.dialogs.messages().join(' ').toUtf8().constData());
}

void readRaw(benchmark::State& state, bool cold)
{
    Day& d = day();
    TouchedBuffer buffer(d.bytes.size());
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evict(d.path);
            state.ResumeTiming();
        }
        readInto(d.path, buffer.bytes.get(), d.bytes.size());
        benchmark::DoNotOptimize(buffer.bytes.get());
    }
    state.SetBytesProcessed(state.iterations() * d.bytes.size());
}

// A load into the channels a previous load left (the usual case while the program runs), the
// file in the page cache, next to a raw read of the same bytes into a buffer that exists.
void BM_LoadLog24hWarm(benchmark::State& state) { loadLog(state, false); }
void BM_ReadRaw24hWarm(benchmark::State& state) { readRaw(state, false); }
// The same with the file dropped from the page cache before each iteration.
void BM_LoadLog24hCold(benchmark::State& state) { loadLog(state, true); }
void BM_ReadRaw24hCold(benchmark::State& state) { readRaw(state, true); }

// The first load after the program starts: the channels hold no memory, every page is touched
// for the first time; next to a raw read into fresh memory (a new array each time, freed untimed).
void BM_FirstLoadLog24h(benchmark::State& state)
{
    Day& d = day();
    for (auto _ : state) {
        state.PauseTiming();
        freeChannels(d);
        state.ResumeTiming();
        d.log.LoadLog(d.path);
    }
    state.SetBytesProcessed(state.iterations() * d.bytes.size());
    if (!d.dialogs.messages().isEmpty())
        state.SkipWithError(d.dialogs.messages().join(' ').toUtf8().constData());
}

void BM_ReadRaw24hFresh(benchmark::State& state)
{
    Day& d = day();
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
        QByteArray all(d.bytes.size(), Qt::Uninitialized);
        readInto(d.path, all.data(), all.size());
        benchmark::DoNotOptimize(all.data());
        state.PauseTiming();
        all = QByteArray();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * d.bytes.size());
}

void BM_Plot24h(benchmark::State& state)
{
    Day& d = day();
    // The plot and the drawing of both charts that it queues.
    for (auto _ : state) {
        d.plotWhole();
        QCoreApplication::processEvents();
    }
}

void BM_RedrawChartLogAfterZoom(benchmark::State& state)
{
    Day& d = day();
    d.plotWhole();
    for (int i = 0; i < d.chartLog.graphCount(); ++i)
        d.chartLog.graph(i)->setVisible(true);
    const QCPRange whole = d.chartLog.xAxis->range();
    d.chartLog.xAxis->setRange(whole.lower + whole.size() / 4, whole.lower + whole.size() * 3 / 4);
    for (auto _ : state)
        d.chartLog.replot(QCustomPlot::rpImmediateRefresh);
    d.chartLog.xAxis->setRange(whole);
}

// Five repetitions each; the medians are what count on a shared machine.
#define FILE_BENCH(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5)->ReportAggregatesOnly(true)
FILE_BENCH(BM_SaveLog24h);
FILE_BENCH(BM_WriteRaw24h);
FILE_BENCH(BM_LoadLog24hWarm);
FILE_BENCH(BM_ReadRaw24hWarm);
FILE_BENCH(BM_LoadLog24hCold);
FILE_BENCH(BM_ReadRaw24hCold);
FILE_BENCH(BM_FirstLoadLog24h);
FILE_BENCH(BM_ReadRaw24hFresh);
BENCHMARK(BM_Plot24h)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RedrawChartLogAfterZoom)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The console report, then each file benchmark's median beside its raw baseline's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const
    {
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_SaveLog24h", "BM_WriteRaw24h"},
            {"BM_LoadLog24hWarm", "BM_ReadRaw24hWarm"},
            {"BM_LoadLog24hCold", "BM_ReadRaw24hCold"},
            {"BM_FirstLoadLog24h", "BM_ReadRaw24hFresh"},
        };
        for (const auto& [codec, raw] : pairs) {
            const auto c = medians_.find(codec);
            const auto r = medians_.find(raw);
            if (c != medians_.end() && r != medians_.end() && r->second > 0)
                std::printf("%-20s %8.1f ms = %5.2f x %-20s %8.1f ms (medians)\n", codec, c->second,
                            c->second / r->second, raw, r->second);
        }
    }

private:
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    theDay.reset();
    return 0;
}
