#include "log/widgets/log_thread.h"

#include "link/bt_method.h"
#include "link/protocol.h"
#include "link/rxtx.h"
#include "log/widgets/tovix_log.h"
#include "platform/dialogs.h"
#include "platform/bluetooth.h"
#include "platform/errors.h"
#include "platform/ui_dispatch.h"

TLogThread::TLogThread(TTovixLog* Log, qint32 O2SensorType, std::unique_ptr<TLogThread> Previous)
    : Log(Log), o2SensorType_(O2SensorType), Previous(std::move(Previous)),
      Reader(*Log->RxTx, Log->Channels, Worker.token())
{
    Worker.start([this](const platform::CancelToken&) { Execute(); }, QStringLiteral("LogThread"));
}

TLogThread::~TLogThread()
{
    Worker.stopAndJoin();
}

QString TLogThread::LinkBusyText()
{
    return QStringLiteral("Waiting  for a dataloger's stop.\nPlease try again.\n\n")
        + QString::fromUtf8("Ждем остановки даталогера\n Пожалуйста попробуйте еще раз");
}

void TLogThread::Execute()
{
    if (Previous) {
        Previous->Join();
        Previous.reset();
    }
    // The stream holds the link from its purge to its last read.
    const TLinkLease lease = Log->RxTx->Acquire(LinkBusyText(), TRXTX::kWaitForever, &Worker.token());
    if (!lease)
        return;
    int received = 0;
    bool lost = false;
    try {
        // The first read only shows whether the converter answers; its bytes are dropped.
        if (!StartStream() || !Reader.ReadLink(kLiveFrameSize, received) || StopRequested())
            return;
    } catch (const platform::ShutdownError&) {
        return;
    } catch (const platform::EBluetoothSocketException&) {
        lost = true;  // a socket that failed is a lost link, like silence in the stream
    } catch (const std::exception& e) {
        FailStream(platform::messageOf(e));
        return;
    }
    try {
        if (!lost && received == 0) {
            NotifyMain(MSG_LOG_STOP);
            return;
        }
        Log->HasData = true;
        if (lost)
            LinkLost();
        while (!StopRequested())
            ReadFrames();
    } catch (const platform::ShutdownError&) {
    } catch (const std::exception& e) {
        ShowError(platform::messageOf(e));
    }
}

bool TLogThread::StartStream()
{
    TRXTX& link = *Log->RxTx;
    link.Purge();
    // The stop sends its stop word after it asked this thread to stop, under the same lock: the
    // start word goes out before it or not at all, so the converter never streams to nobody.
    const auto keepOrder = link.LockWrites();
    if (StopRequested())
        return false;
    link.Write(QByteArray(protocol::kLiveStart));
    return true;
}

void TLogThread::ReadFrames()
{
    try {
        bool lost = false;
        try {
            lost = Reader.ReadBatch(Log->MarkerOn).linkLost;
        } catch (const platform::EBluetoothSocketException&) {
            lost = true;  // closed or reset by the device: lost, like silence
        }
        if (lost)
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
    // In this order: whoever sees the link down also sees that the stream waits for it.
    bt->RestartLiveAfterReconnect = true;
    bt->Connected = false;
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
    try {
        ShowError(Text);
        NotifyMain(MSG_LOG_STOP);
    } catch (const std::exception&) {
        // Already reported; the stream ends either way.
    }
    RequestStop();
}
