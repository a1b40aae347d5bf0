/*
 * Runs animations against the real event loop and records what they apply and how often they
 * finish. Most tests switch on a static zero-duration mode, in which a run jumps to its end value
 * on a later event-loop turn, so the state between start and finish can be checked without timing.
 * The last two tests use short real durations to look at the values in between.
 */
#include "platform/widgets/animation.h"
#include "test_support.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

// The setting is static and affects later animations too, so it is tied to a scope.
struct ZeroDuration {
    ZeroDuration() { platform::Animation::setZeroDuration(true); }
    ~ZeroDuration() { platform::Animation::setZeroDuration(false); }
};

// An animation that records what it applies and how often it finished.
struct Probe {
    platform::Animation animation;
    QVariantList applied;
    int finishes = 0;

    // The callbacks capture this, so a Probe has to stay where it was built: copying or moving it
    // would leave them pointing at the old object.
    explicit Probe(QVariant from = 0.0, QVariant to = 1.0)
    {
        animation.setStartValue(from);
        animation.setStopValue(to);
        animation.setApply([this](const QVariant& v) { applied << v; });
        animation.setOnFinish([this](platform::Animation*) { ++finishes; });
    }
    // The count runs from construction, not from this call: after one finished run, waiting for
    // the next takes n = 2.
    bool finished(int n = 1) { return testsupport::waitUntil([&] { return finishes >= n; }); }
};

TEST(Animation, ZeroDurationFinishesOnTheNextTurnAtItsStopValue)
{
    ZeroDuration zero;
    Probe p;
    // A run that still honoured this delay would take five seconds instead of one turn.
    p.animation.setDelayMs(5000);
    p.animation.start();
    EXPECT_TRUE(p.animation.isRunning());
    EXPECT_EQ(p.finishes, 0) << "never inside start()";
    ASSERT_TRUE(p.finished());
    EXPECT_FALSE(p.animation.isRunning());
    // The start value 0.0 is not applied in this mode; the single entry is the stop value.
    EXPECT_EQ(p.applied, QVariantList{1.0});
}

TEST(Animation, InverseRunsFromStopToStart)
{
    ZeroDuration zero;
    Probe p(QColor(Qt::white), QColor(Qt::black));
    p.animation.setInverse(true);
    p.animation.start();
    ASSERT_TRUE(p.finished());
    EXPECT_EQ(p.applied.last().value<QColor>(), QColor(Qt::white));
}

TEST(Animation, EnablingARunningOneDoesNotRestartIt)
{
    ZeroDuration zero;
    Probe p;
    p.animation.setEnabled(true);
    p.animation.setEnabled(true);
    ASSERT_TRUE(p.finished());
    // The predicate is never true, so this lets 50 ms of events pass, in which an unwanted second
    // finish would show up.
    testsupport::waitUntil([] { return false; }, 50);
    EXPECT_EQ(p.finishes, 1);
    EXPECT_TRUE(p.animation.isEnabled()) << "stays enabled until somebody disables it";

    p.animation.setEnabled(true);  // already enabled: nothing happens
    testsupport::waitUntil([] { return false; }, 50);
    EXPECT_EQ(p.finishes, 1);

    // Only a change from disabled to enabled starts a new run, which brings the count to 2.
    p.animation.setEnabled(false);
    p.animation.setEnabled(true);
    EXPECT_TRUE(p.finished(2));
}

TEST(Animation, StopAndDisableHaltWithoutFinishing)
{
    ZeroDuration zero;
    Probe stopped;
    stopped.animation.start();
    // Stopping comes before any event-loop turn, so the pending jump to the stop value must be
    // cancelled, not just its callback.
    stopped.animation.stop();
    Probe disabled;
    disabled.animation.setEnabled(true);
    disabled.animation.setEnabled(false);
    testsupport::waitUntil([] { return false; }, 50);
    for (Probe* p : {&stopped, &disabled}) {
        EXPECT_EQ(p->finishes, 0);
        EXPECT_TRUE(p->applied.isEmpty());
        EXPECT_FALSE(p->animation.isRunning());
    }
}

TEST(Animation, StartRestartsARunningOne)
{
    ZeroDuration zero;
    Probe p;
    p.animation.start();
    // The second start replaces the pending run instead of adding one, hence a single finish
    // below.
    p.animation.start();
    ASSERT_TRUE(p.finished());
    testsupport::waitUntil([] { return false; }, 50);
    EXPECT_EQ(p.finishes, 1);
}

TEST(Animation, LoopingOneNeverFinishes)
{
    ZeroDuration zero;
    Probe p;
    p.animation.setLoop(true);
    p.animation.setAutoReverse(true);
    p.animation.start();
    testsupport::waitUntil([] { return false; }, 50);
    EXPECT_EQ(p.finishes, 0);
    EXPECT_TRUE(p.animation.isRunning());
    // A looping run has no end of its own, so it is stopped by hand.
    p.animation.stop();
    EXPECT_FALSE(p.animation.isRunning());
}

TEST(Animation, TimedRunPassesThroughItsValuesToTheStopValue)
{
    Probe p(0.0, 10.0);
    p.animation.setDurationMs(40);
    p.animation.setTag(7);
    QObject::connect(&p.animation, &platform::Animation::finished, [&] { EXPECT_EQ(p.animation.tag(), 7); });
    p.animation.start();
    ASSERT_TRUE(p.finished());
    ASSERT_FALSE(p.applied.isEmpty());
    EXPECT_EQ(p.applied.first().toDouble(), 0.0);
    EXPECT_EQ(p.applied.last().toDouble(), 10.0);
    // Neighbours may be equal, as two ticks can land on the same value; they may not go backwards.
    for (int i = 1; i < p.applied.size(); ++i)
        EXPECT_LE(p.applied[i - 1].toDouble(), p.applied[i].toDouble());
}

TEST(Animation, TimedAutoReverseComesBackToItsStart)
{
    Probe p(0.0, 1.0);
    p.animation.setDurationMs(20);
    p.animation.setAutoReverse(true);
    p.animation.start();
    ASSERT_TRUE(p.finished());
    // One finish covers the way out and back, 0 to 1 to 0, so the last value is the start value.
    EXPECT_EQ(p.applied.last().toDouble(), 0.0);
}

}  // namespace
