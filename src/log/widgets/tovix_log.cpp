#include "log/widgets/tovix_log.h"

#include "link/bt_method.h"
#include "link/protocol.h"
#include "link/rxtx.h"
#include "log/live_values.h"
#include "log/widgets/log_thread.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/ui_dispatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

TTovixLog::TTovixLog(TabGrid* Grid, TRXTX* RxTx, TTovixBroadcaster* Broadcaster)
    : RxTx(RxTx), Broadcaster(Broadcaster), Grid(Grid)
{
    if (Broadcaster)
        Broadcaster->Subscribe(this);
    SetDefaults();
}

TTovixLog::~TTovixLog()
{
    StopReader();
}

void TTovixLog::Dispatch(TBroadcastMessage& Message)
{
    switch (Message.Msg) {
    case MSG_LOG_START:
        StartLog(static_cast<TLogStartMessage&>(Message));
        break;
    case MSG_LOG_STOP:
        StopLog();
        break;
    default:
        break;
    }
}

void TTovixLog::StartLog(const TLogStartMessage& Message)
{
    O2SensorType = Message.O2SensorType;
    // The reader of an earlier stream stops first, so it appends nothing to the new log.
    if (thread_)
        thread_->RequestStop();
    ClearChannels();
    HasData = false;
    Logging = true;
    // The reader purges the link and sends the start word once it holds the link: the window
    // does not wait for the converter, and no other command comes between the start and the frames.
    thread_ = std::make_unique<TLogThread>(this, O2SensorType, std::move(thread_));
    if (liveTimer_)
        liveTimer_->start();
    Stopped = false;
}

void TTovixLog::StopLog()
{
    if (liveTimer_)
        liveTimer_->stop();
    if (thread_)
        thread_->RequestStop();
    Stopped = true;
    // Logging ends whether or not the converter gets the stop word; a failed send is
    // reported once the log is in its stopped state.
    std::exception_ptr sendError;
    try {
        RxTx->Write(QByteArray(protocol::kStop));
    } catch (...) {
        sendError = std::current_exception();
    }
    Logging = false;
    if (HasData) {
        qint32 n = 0;
        {
            std::lock_guard lock(Channels.Lock);
            n = static_cast<qint32>(Channels.Log[0].size());
        }
        PlotFrom = 0;
        PlotTo = n - 20;
        SmoothO2(30, PlotTo);
        SetTimeStep(n - 20);
        Plot(PlotStep);
        Stopped = true;
    }
    if (sendError)
        std::rethrow_exception(sendError);
}

void TTovixLog::OnTimer()
{
    if (RxTx && RxTx->BtMethod && RxTx->BtMethod->RestartLiveAfterReconnect)
        return;
    TLiveDataMessage message;
    {
        std::lock_guard lock(Channels.Lock);
        if (!BuildLiveDataMessage(Channels, message))
            return;
    }
    try {
        Broadcaster->Broadcast(message);
    } catch (const std::exception& e) {
        platform::dialogs().showMessage(platform::messageOf(e));
    }
}

void TTovixLog::SmoothO2(qint32 Start, qint32 End)
{
    std::lock_guard lock(Channels.Lock);
    SmoothMovingMean40(Channels.Log[kLogO2], Channels.Log[kLogO2Smoothed], Start, End);
}

void TTovixLog::Redraw()
{
    if (HasData)
        Plot(PlotStep);
}

void TTovixLog::ClearChannels()
{
    std::lock_guard lock(Channels.Lock);
    Channels.clear();
}

void TTovixLog::SetDefaults()
{
    ForcedIdleRpm = 1200;
    ForcedIdleTps = 2;
}

qint32 TTovixLog::TpsPercent(qint32 Count) const
{
    const qint32 closed = TpsClosedCount;
    const qint32 open = TpsOpenCount;
    if (open == closed)
        return Count;
    if (open > closed && Count > open)
        Count = open;
    if (Count < closed)
        Count = closed;
    // 64-bit, so counts far apart cannot overflow; the result is cut to 32 bits as before.
    return static_cast<qint32>((qint64(Count) - closed) * 100 / (qint64(open) - closed));
}

void TTovixLog::StopReader()
{
    closing_ = true;
    if (!thread_)
        return;
    thread_->RequestStop();
    // The reader may be waiting for the UI thread: until the program's shut-down wakes such
    // waits, let its calls run (they do nothing now).
    serveUiWhileReaderRuns(-1);
    thread_.reset();
}

bool TTovixLog::WaitForLinkRelease()
{
    return serveUiWhileReaderRuns(kLinkReleaseMs);
}

bool TTovixLog::serveUiWhileReaderRuns(qint64 limitMs)
{
    const qint64 start = platform::clock().nowMs();
    QElapsedTimer real;
    real.start();
    while (thread_ && thread_->Running()) {
        if (platform::shuttingDown())
            return false;
        if (limitMs >= 0 && (platform::clock().nowMs() - start >= limitMs || real.elapsed() >= limitMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    }
    return true;
}
