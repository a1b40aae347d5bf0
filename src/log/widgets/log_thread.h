#pragma once
// The reader thread of the live stream: it takes the link, purges it, sends the start word, makes
// the first read, then reads batch after batch of frames until it is told to stop, holding the link all the
// while. When the link goes silent, the frames stay bad or the socket fails (closed, reset) it
// declares the link lost, marks the gap in the log and waits for the reconnection. Whatever it
// shows or broadcasts goes to the UI thread through platform::synchronize.
#include "log/frame_reader.h"
#include "platform/worker_thread.h"

#include <QString>
#include <memory>

class TTovixLog;

class TLogThread {
public:
    // Gap samples that mark a lost link in the log.
    static constexpr int kGapSamples = 6;
    // Pause between two tests of the link flags while the link is lost.
    static constexpr qint64 kPollMs = 5;
    // What a command refused while the stream holds the link shows.
    static QString LinkBusyText();

    // Starts at once. `Previous` (the reader of the stream before, already told to stop) is
    // joined first, so only one reader reads the link at a time. The link is taken when every
    // earlier user has let it go; a stop meanwhile ends the thread without sending anything.
    TLogThread(TTovixLog* Log, qint32 O2SensorType, std::unique_ptr<TLogThread> Previous = nullptr);
    // Requests a stop and joins.
    ~TLogThread();
    TLogThread(const TLogThread&) = delete;
    TLogThread& operator=(const TLogThread&) = delete;

    void RequestStop() { Worker.requestStop(); }
    bool StopRequested() const { return Worker.stopRequested(); }
    bool Running() const { return Worker.running(); }
    void Join() { Worker.join(); }

    qint32 O2SensorType() const { return o2SensorType_; }

private:
    void Execute();
    // Purges the link and sends the start word, unless the stop came first. False after the stop.
    bool StartStream();
    // Reads what the link holds: every whole frame, in one batch.
    void ReadFrames();
    void LinkLost();
    // Broadcasts a bare record on the UI thread and waits until every subscriber handled it.
    void NotifyMain(qint32 Msg);
    // Shows the text in a message box on the UI thread.
    void ShowError(const QString& Text);
    // After a link error: the box, then MSG_LOG_STOP, then the end of the thread.
    void FailStream(const QString& Text);

    TTovixLog* Log;
    // Carried for the record; frames are converted with sensor type 0.
    qint32 o2SensorType_;
    std::unique_ptr<TLogThread> Previous;
    platform::WorkerThread Worker;
    // Each stream counts its bad frames from 0.
    TLiveFrameReader Reader;
};
