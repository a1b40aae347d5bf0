#pragma once
// The connection thread of the earlier connection chain: the attempt loop on a thread of its own
// ("BT_THREAD") for a fixed target address, showing every step in the link's status label. It
// never sends a connection-log message and never restarts the live stream.
#include "link/bt_connect.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <mutex>

class TBTMethod;

class TAnThread {
public:
    // `BtMethod` is not owned; it must outlive the thread's run (the link stops the run when it
    // is destroyed first).
    TAnThread(TBTMethod* BtMethod, QString TargetAddress);
    ~TAnThread();  // stops the run and joins it
    TAnThread(const TAnThread&) = delete;
    TAnThread& operator=(const TAnThread&) = delete;

    // Runs Execute on the thread. False, and nothing started, when the thread was started before
    // or another connection procedure has the link.
    bool Start();
    // Asks the run to end at its next wait, and ends a wait on the socket.
    void Terminate();
    // Waits until Execute has returned; on the UI thread it serves the run's UI steps meanwhile.
    void Join();
    bool Finished() const { return finished_; }
    // The message of the error that ended Execute, or an empty text.
    QString FatalException() const;

    // Queries paired device `Index` for this thread, showing each step in the label: true when
    // the reply has the expected length and, unless one byte is expected, the device code under
    // test. False also when called from outside while another procedure has the link.
    bool TryConnectServices(qint32 Index);

    // Synchronized steps: the label shows LabelLog; the label shows that no device is paired;
    // the label shows `Text` after its text (which LabelLog then holds).
    void ShowLogInLabel();
    void ShowNoPairedDevices();
    void Show(const QString& Text);

    QString LabelLog;
    const QString TargetAddress;
    TBTMethod* const BtMethod;

protected:
    void Execute(const platform::CancelToken& Stop);

private:
    std::shared_ptr<ConnectWorker> worker_ = std::make_shared<ConnectWorker>();
    std::atomic<bool> started_{false};
    std::atomic<bool> finished_{false};
    mutable std::mutex errorMutex_;
    QString fatalException_;
};
