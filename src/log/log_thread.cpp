/*
 * Runs one live logging stream on a worker thread. Execute waits for the previous stream, probes
 * the link once, then reads frames until a stop is requested; ReadFrame turns errors into such a
 * request and waits out a lost link in place. Messages and dialogs go through
 * platform::synchronize and are dropped once the log is closing.
 */
#include "log/log_thread.h"

#include "link/bt_method.h"
#include "link/rxtx.h"
#include "log/tovix_log.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/ui_dispatch.h"

TLogThread::TLogThread(TTovixLog* Log, qint32 O2SensorType, std::unique_ptr<TLogThread> Previous)
    : Log(Log), o2SensorType_(O2SensorType), Previous(std::move(Previous)),
      Reader(*Log->RxTx, Log->Channels, Worker.token())
{
    // Started last, because Execute uses Previous and Reader straight away.
    Worker.start([this](const platform::CancelToken&) { Execute(); }, QStringLiteral("LogThread"));
}

TLogThread::~TLogThread()
{
    Worker.stopAndJoin();
}

void TLogThread::Execute()
{
    // Joined here rather than in the constructor, so creating a stream does not wait, yet this one
    // leaves the link alone until the other has ended.
    if (Previous) {
        Previous->Join();
        Previous.reset();
    }
    int received = 0;
    try {
        // The first read only shows whether the converter answers; its bytes are dropped.
        if (!Reader.ReadLink(kLiveFrameSize, received) || StopRequested())
            return;
    } catch (const platform::ShutdownError&) {
        return;
    } catch (const std::exception& e) {
        FailStream(platform::messageOf(e));
        return;
    }
    try {
        if (received == 0) {
            NotifyMain(MSG_LOG_STOP);
            return;
        }
        Log->HasData = true;
        while (!StopRequested())
            ReadFrame();
    } catch (const platform::ShutdownError&) {
    } catch (const std::exception& e) {
        ShowError(platform::messageOf(e));
    }
}

void TLogThread::ReadFrame()
{
    try {
        if (Reader.ReadFrame(Log->MarkerOn) == TLiveFrameReader::Outcome::LinkLost)
            LinkLost();
    } catch (const platform::ShutdownError&) {
        RequestStop();
    } catch (const std::exception& e) {
        FailStream(platform::messageOf(e));
    }
}

void TLogThread::LinkLost()
{
    TBTMethod* bt = Log->RxTx->BtMethod;
    // Both flags are set before the broadcast, so its receivers already find the link marked as
    // down.
    bt->Connected = false;
    bt->RestartLiveAfterReconnect = true;
    NotifyMain(MSG_LINK_LOST);
    for (int i = 0; i < kGapSamples; ++i)
        Reader.Append(GapSample());
    // Until the user stops the stream or the reconnection has started it again.
    while (bt->LiveStreamOn && bt->RestartLiveAfterReconnect) {
        if (!platform::clock().sleepMs(kPollMs, &Worker.token()))
            return;
    }
    if (!StopRequested())
        Reader.ResetCrcFailureCount();
}

void TLogThread::NotifyMain(qint32 Msg)
{
    platform::synchronize([this, Msg] {
        // Tested inside the synchronized call, so a log that began closing in the meantime is
        // noticed.
        if (Log->closing())
            return;
        TBroadcastMessage message{Msg};
        Log->Broadcaster->Broadcast(message);
    });
}

void TLogThread::ShowError(const QString& Text)
{
    platform::synchronize([this, Text] {
        if (!Log->closing())
            platform::dialogs().showMessage(Text);
    });
}

void TLogThread::FailStream(const QString& Text)
{
    // The text is shown before the stop message goes out. RequestStop stands after the try block
    // so that it also runs when either of them throws.
    try {
        ShowError(Text);
        NotifyMain(MSG_LOG_STOP);
    } catch (const std::exception&) {
        // Already reported; the stream ends either way.
    }
    RequestStop();
}
