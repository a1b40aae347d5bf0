#pragma once
// The main window's closing steps, kept apart from the window so their order, waits and error
// handling are tested without widgets: stop the live stream and let it settle, cancel the link's
// tasks, save the program state, and give the writes a moment.
#include <QString>
#include <functional>

struct CloseSteps {
    std::function<bool()> StreamRunning;
    std::function<void()> StopStream;
    std::function<void()> StopTasks;
    std::function<void()> SaveState;
    // Shows a failure of stopping (the stream or the tasks); saving still follows.
    std::function<void(const QString&)> ShowError;
};

constexpr qint64 kCloseStreamSettleMs = 500;
constexpr qint64 kCloseAfterSaveMs = 200;

// Runs the steps in order; the waits go through platform::clock().
void RunCloseSequence(const CloseSteps& steps);
