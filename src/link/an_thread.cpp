/*
 * Runs the attempt loop on a worker thread for one fixed address and writes its progress into the
 * link's status label. Start claims the link's procedure slot and launches Execute, which runs
 * ThreadAttempts; that class queries a device through ThreadQuery. Both helpers hand their texts
 * back to the owning TAnThread, so LabelLog is the text they share. An object runs at most once,
 * and its destructor requests the stop before it joins, because the run uses the object until it
 * ends.
 */
#include "link/an_thread.h"

#include "link/bt_method.h"
#include "link/connect_procedure.h"

namespace {

// The thread's device query: every text goes to the label, and only a reply of the length asked
// for counts; a full one must carry the device code under test.
class ThreadQuery : public ServiceQuery {
public:
    ThreadQuery(TAnThread& Thread, const platform::CancelToken& Stop)
        : ServiceQuery(*Thread.BtMethod, Stop), thread_(Thread)
    {
    }

protected:
    void Show(const QString& Text) override { thread_.Show(Text); }
    bool Accepts(qint32 Received) const override
    {
        // With one byte expected, the code comparison is skipped, since ReplyCode combines two
        // bytes. With 3 expected, a reply of 2 is refused before its code is looked at.
        const qint32 expected = Link.DeviceTest.VersionReplyExpected;
        return Received == expected && (expected == 1 || ReplyCode() == Link.DeviceTest.TestDeviceCode);
    }

private:
    TAnThread& thread_;
};

// The thread's attempts: a fixed target, the label for every text, and a list without devices
// ends the run at once.
class ThreadAttempts : public ConnectAttempts {
public:
    ThreadAttempts(TAnThread& Thread, const platform::CancelToken& Stop)
        : ConnectAttempts(*Thread.BtMethod, Stop), thread_(Thread)
    {
    }

protected:
    QString& AttemptLog() override { return thread_.LabelLog; }
    void ShowAttemptLog() override { thread_.ShowLogInLabel(); }
    QString AttemptTarget() override { return thread_.TargetAddress; }
    void ShowNoPairedDevices() override { thread_.ShowNoPairedDevices(); }
    void Show(const QString& Text) override { thread_.Show(Text); }
    bool TryConnectServices(qint32 Index) override { return ThreadQuery(thread_, Stop).Run(Index); }

private:
    TAnThread& thread_;
};

}  // namespace

TAnThread::TAnThread(TBTMethod* BtMethod, QString TargetAddress)
    : TargetAddress(std::move(TargetAddress)), BtMethod(BtMethod)
{
}

TAnThread::~TAnThread()
{
    Terminate();
    Join();
}

bool TAnThread::Start()
{
    // The exchange lets just one of several simultaneous callers through. The flag is reset only
    // when the link is taken, so a refused start can be tried again but a completed run cannot.
    if (started_.exchange(true))
        return false;
    auto lease = BtMethod->Procedures.TryTake(worker_);
    if (!lease) {
        started_ = false;
        return false;
    }
    worker_->start([this, lease](const platform::CancelToken& Stop) mutable {
        // Moved from the stored function into a local, so the run's hold on the link ends when the
        // body does.
        const auto held = std::move(lease);
        try {
            Execute(Stop);
        } catch (const std::exception& e) {
            std::lock_guard lock(errorMutex_);
            fatalException_ = platform::messageOf(e);
        }
        // Set after the error text is stored, so whoever sees Finished also finds the message.
        finished_ = true;
    }, QStringLiteral("BT_THREAD"));
    return true;
}

void TAnThread::Terminate()
{
    worker_->requestStop([this] { BtMethod->WakeSocketWait(); });
}

void TAnThread::Join()
{
    // On the UI thread a join can give up after kStopWaitMs; repeating it keeps the destructor
    // from returning while the run still uses this object.
    while (!worker_->join()) {
    }
}

QString TAnThread::FatalException() const
{
    std::lock_guard lock(errorMutex_);
    return fatalException_;
}

void TAnThread::Execute(const platform::CancelToken& Stop)
{
    ThreadAttempts(*this, Stop).Run();
}

bool TAnThread::TryConnectServices(qint32 Index)
{
    const auto lease = BtMethod->Procedures.TryTake(worker_);
    return lease && ThreadQuery(*this, worker_->token()).Run(Index);
}

void TAnThread::ShowLogInLabel()
{
    showInLabel(BtMethod->StatusLabel, LabelLog);
}

void TAnThread::ShowNoPairedDevices()
{
    showInLabel(BtMethod->StatusLabel, connect_texts::kNoPairedDevices);
}

void TAnThread::Show(const QString& Text)
{
    showAfterLabelText(BtMethod->StatusLabel, LabelLog, Text);
}
