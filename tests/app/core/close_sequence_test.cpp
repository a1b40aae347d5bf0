/*
 * Runs the close sequence with recording callbacks on a virtual clock, then compares the steps,
 * their times and the sleeps. A case can make one step throw, to show that the later steps still
 * run.
 */
#include "app/core/close_sequence.h"
#include "platform/clock.h"
#include "platform/errors.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Records each step with the virtual time at which it ran.
struct Recorder {
    platform::VirtualClock clock;
    // Declared after the clock it refers to, so it is built after it and destroyed before it.
    platform::ScopedClock scoped{clock};
    QStringList steps;
    bool running = false;
    const char* failIn = "";

    void step(const char* name)
    {
        // Logged before the throw, so a failing step is still listed.
        steps << QStringLiteral("%1@%2").arg(QString::fromLatin1(name)).arg(clock.nowMs());
        // Wrapping one side in QByteArray compares the characters; two bare pointers would compare
        // addresses.
        if (QByteArray(failIn) == name)
            throw platform::Exception(QStringLiteral("broken"));
    }

    CloseSteps closeSteps()
    {
        return {
            .StreamRunning = [this] { return running; },
            .StopStream = [this] { step("stop stream"); },
            .StopTasks = [this] { step("stop tasks"); },
            .SaveState = [this] { step("save"); },
            .ShowError = [this](const QString& text) { steps << text; },
        };
    }
};

TEST(CloseSequence, OrderAndWaits)
{
    struct Case {
        const char* what;
        bool running;
        const char* failIn;
        QStringList steps;
        std::vector<qint64> sleeps;
    };
    // The 500 wait follows a successful stop of the stream, so later steps stand at 500; if that
    // stop fails, the wait is skipped and they stay at 0. The last 200 shows only among the
    // sleeps, as no step comes after it.
    const Case cases[] = {
        {"stream running", true, "", {"stop stream@0", "stop tasks@500", "save@500"}, {500, 200}},
        {"stream stopped", false, "", {"stop tasks@0", "save@0"}, {200}},
        {"stopping the stream fails",
         true,
         "stop stream",
         {"stop stream@0", "MainForm_ErrorClosBT:broken", "stop tasks@0", "save@0"},
         {200}},
        {"cancelling the tasks fails",
         false,
         "stop tasks",
         {"stop tasks@0", "MainForm_ErrorClosBT:broken", "save@0"},
         {200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder r;
        r.running = c.running;
        r.failIn = c.failIn;
        RunCloseSequence(r.closeSteps());
        EXPECT_EQ(r.steps, c.steps);
        EXPECT_EQ(r.clock.sleeps(), c.sleeps);
    }
}

}  // namespace
