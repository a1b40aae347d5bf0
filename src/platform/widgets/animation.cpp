/*
 * Runs one animation as two stages: a single-shot timer for the delay, then a QVariantAnimation
 * whose values go to the apply function. running_ gates both the values and the finish, so signals
 * that arrive after stop() have no effect. enabled_ is separate and stays set when a run ends.
 */
#include "platform/widgets/animation.h"

#include <QTimer>
#include <QVariantAnimation>
#include <atomic>

namespace platform {

namespace {
std::atomic<bool> zeroDurationOn{false};
}  // namespace

Animation::Animation(QObject* parent, const QString& name)
    : QObject(parent), delay_(new QTimer(this)), motion_(new QVariantAnimation(this))
{
    setObjectName(name);
    delay_->setSingleShot(true);
    connect(delay_, &QTimer::timeout, this, &Animation::begin);
    connect(motion_, &QVariantAnimation::valueChanged, this, &Animation::applyValue);
    connect(motion_, &QVariantAnimation::finished, this, &Animation::finish);
}

Animation::~Animation() = default;

void Animation::setZeroDuration(bool on)
{
    zeroDurationOn = on;
}

bool Animation::zeroDuration()
{
    return zeroDurationOn.load();
}

void Animation::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    if (on)
        start();
    else
        stop();
}

void Animation::start()
{
    stop();
    running_ = true;
    // Also without a delay the run begins on the next event-loop turn, as a timer-driven
    // animation would; callers finish their own work before the first value arrives.
    delay_->start(zeroDuration() ? 0 : delayMs_);
}

void Animation::stop()
{
    delay_->stop();
    // Cleared before motion_ stops, so that a signal caused by stopping it does not reach the
    // handlers.
    running_ = false;
    motion_->stop();
}

void Animation::begin()
{
    const QVariant from = inverse_ ? stopValue_ : startValue_;
    const QVariant to = inverse_ ? startValue_ : stopValue_;
    if (zeroDuration()) {
        // The whole run shrinks to its last value, which with auto-reverse is where it began.
        applyValue(autoReverse_ ? from : to);
        if (!loop_)
            finish();
        return;
    }
    motion_->setDuration(autoReverse_ ? 2 * durationMs_ : durationMs_);
    motion_->setLoopCount(loop_ ? -1 : 1);
    // With auto-reverse and 300 ms the run lasts 600 ms and reaches its far value at step 0.5,
    // after 300 ms.
    QVariantAnimation::KeyValues keys{{0.0, from}, {1.0, autoReverse_ ? from : to}};
    if (autoReverse_)
        keys.insert(1, {0.5, to});
    motion_->setKeyValues(keys);
    applyValue(from);
    motion_->start();
}

void Animation::finish()
{
    if (!running_)
        return;
    // Cleared before the handlers run, so one of them may call start() again.
    running_ = false;
    emit finished();
    if (onFinish_)
        onFinish_(this);
}

void Animation::applyValue(const QVariant& v)
{
    if (running_ && apply_ && v.isValid())
        apply_(v);
}

}  // namespace platform
