// .log files and log plotting with a 24-hour log (4.32 million samples, about 65 MB):
// saving and loading next to writing and reading the same bytes raw, plotting, and a redraw
// of the log chart after a zoom with every series shown.
#include "tests/support/log_chart_fixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <memory>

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

void BM_LoadLog24h(benchmark::State& state)
{
    Day& d = day();
    for (auto _ : state)
        d.log.LoadLog(d.path);
    state.SetBytesProcessed(state.iterations() * d.bytes.size());
    if (!d.dialogs.messages().isEmpty())
        state.SkipWithError(d.dialogs.messages().join(' ').toUtf8().constData());
}

void BM_ReadRaw24h(benchmark::State& state)
{
    Day& d = day();
    for (auto _ : state) {
        QFile f(d.path);
        f.open(QIODevice::ReadOnly);
        QByteArray all = f.readAll();
        benchmark::DoNotOptimize(all.data());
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

}  // namespace

BENCHMARK(BM_SaveLog24h)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WriteRaw24h)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LoadLog24h)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ReadRaw24h)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Plot24h)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawChartLogAfterZoom)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theDay.reset();
    return 0;
}
