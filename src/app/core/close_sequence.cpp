#include "app/core/close_sequence.h"

#include "platform/clock.h"
#include "platform/errors.h"

namespace {
void runShowingError(const std::function<void()>& step, const CloseSteps& steps)
{
    try {
        step();
    } catch (const std::exception& e) {
        steps.ShowError(QStringLiteral("MainForm_ErrorClosBT:") + platform::messageOf(e));
    }
}
}  // namespace

void RunCloseSequence(const CloseSteps& steps)
{
    runShowingError([&] {
        if (steps.StreamRunning()) {
            steps.StopStream();
            platform::clock().sleepMs(kCloseStreamSettleMs);
        }
    }, steps);
    // The tasks are cancelled even when stopping the stream failed: nothing may keep running
    // against a window that is going away.
    runShowingError(steps.StopTasks, steps);
    steps.SaveState();
    platform::clock().sleepMs(kCloseAfterSaveMs);
}
