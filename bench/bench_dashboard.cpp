// The UI thread's share of a live stream: one live-values tick (the log's 100 ms timer building
// MSG_LIVE_DATA from the newest sample and the main window showing it on the dashboard, with
// the paint it queues) on the real window, offscreen. Ten ticks a second, so the time of one
// tick in milliseconds is the percentage of a core the dashboard takes while streaming.
#include "app/tabbed_form.h"
#include "log/live_frame.h"
#include "log/widgets/tovix_log.h"
#include "platform/dialogs.h"
#include "platform/widgets/animation.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace {

constexpr int kDashboardPage = 3;

// A frame of a throttle that moves slowly, as the converter sends it five times a tick.
LogSample movingSample(qint64 tick)
{
    LogSample s = GapSample();
    const qint32 angle = static_cast<qint32>((tick * 7) % 900);
    s[liveSlot(1)] = angle;
    s[liveSlot(3)] = 100 + angle / 2;
    s[liveSlot(4)] = 200 + angle / 3;
    s[liveSlot(5)] = 255;
    s[liveSlot(7)] = 1;
    s[logSlot(kLogO2)] = static_cast<qint32>((tick * 3) % 256);
    return s;
}

void BM_DashboardTick(benchmark::State& state)
{
    platform::Animation::setZeroDuration(true);
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs scoped{dialogs};
    QTemporaryDir scratch;
    TTabbedForm form;
    form.ProgramStateFile = scratch.filePath(QStringLiteral("config.cfg"));
    form.resize(1280, 800);
    form.show();
    if (!form.InitDone() || !form.Log) {
        state.SkipWithError("the window did not start");
        return;
    }
    dialogs.clear();  // the notice of a start without config.cfg
    form.MTabControl->setCurrentIndex(kDashboardPage);
    QCoreApplication::processEvents();
    qint64 tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::lock_guard lock(form.Log->Channels.Lock);
            form.Log->Channels.appendSample(movingSample(tick++));
        }
        state.ResumeTiming();
        form.Log->OnTimer();
        QCoreApplication::processEvents();
    }
    if (!dialogs.messages().isEmpty())
        state.SkipWithError(dialogs.messages().join(' ').toUtf8().constData());
    platform::Animation::setZeroDuration(false);
}
BENCHMARK(BM_DashboardTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
