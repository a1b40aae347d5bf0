#pragma once
// The firmware update: the .enc file read and checked, "fiud", then every block of the image
// written whole and answered by one byte from the converter. Runs on its own worker thread; the
// window's controls are reached only through the UI calls given to it.
#include "platform/worker_thread.h"

#include <QString>
#include <QtGlobal>
#include <functional>

class TRXTX;

class UpdateThread {
public:
    // What the update shows and asks of the window; each runs on the UI thread.
    struct Window {
        std::function<void(bool)> SetUpdateControlsEnabled;
        std::function<void(bool)> SetBusyIndicator;
        std::function<void(const QString&)> ShowProgress;  // the busy indicator's label
        // Stops a running live stream; called once the image has passed its checks.
        std::function<void()> StopStream;
    };

    static constexpr qint64 kAfterStartMs = 300;
    static constexpr qint64 kAfterBlockMs = 5;
    // How long the update waits for a stopped stream to let go of the link.
    static constexpr qint64 kLinkWaitMs = 3000;
    // What other commands show while an update runs.
    static QString BusyText();

    UpdateThread(TRXTX* Link, QString FirmwareFileName, Window Ui);
    ~UpdateThread();  // stops and joins; the update then ends without a word
    UpdateThread(const UpdateThread&) = delete;
    UpdateThread& operator=(const UpdateThread&) = delete;

    void Start();
    bool Running() const { return Worker.running(); }
    // Asks the update to end at its next block or wait (the program is closing).
    void RequestStop() { Worker.requestStop(); }

private:
    void Execute(const platform::CancelToken& Stop);
    void Update(const platform::CancelToken& Stop);
    // One byte with the read time-out into Reply; the count into ReplyCount.
    void ReadReply();
    // Ends the update: the busy indicator off, the message, then the controls back.
    void Finish(const QString& Message);

    TRXTX* Link = nullptr;
    const QString FirmwareFileName;
    const Window Ui;
    quint8 Reply = 0;
    qint32 ReplyCount = 0;
    platform::WorkerThread Worker;
};
