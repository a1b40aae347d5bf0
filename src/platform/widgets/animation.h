#pragma once
// A small property animation for the picture buttons and fading panels: after an optional
// delay it moves a value (a number or a colour) from its start to its stop value and hands each
// step to an apply function; when it reaches the end it calls its finish handler.
//
// Enabling starts it and disabling stops it, like a switch: enabling one that is already enabled
// (running or not) changes nothing, so a finish handler disables it to let the next click start
// it again. start() always starts afresh. stop() halts at the current value and calls no finish
// handler. A looping animation never finishes.
//
// Tests switch every animation to zero duration: it then finishes on the next event-loop turn.
#include <QObject>
#include <QVariant>
#include <functional>

class QTimer;
class QVariantAnimation;

namespace platform {

class Animation : public QObject {
    Q_OBJECT
public:
    explicit Animation(QObject* parent = nullptr, const QString& name = {});
    ~Animation() override;

    void setDelayMs(int ms) { delayMs_ = ms; }
    int delayMs() const { return delayMs_; }
    void setDurationMs(int ms) { durationMs_ = ms; }
    int durationMs() const { return durationMs_; }
    void setStartValue(const QVariant& v) { startValue_ = v; }
    QVariant startValue() const { return startValue_; }
    void setStopValue(const QVariant& v) { stopValue_ = v; }
    QVariant stopValue() const { return stopValue_; }
    // Runs from the stop value to the start value.
    void setInverse(bool on) { inverse_ = on; }
    bool inverse() const { return inverse_; }
    // Goes there and back within each run (one run lasts twice the duration).
    void setAutoReverse(bool on) { autoReverse_ = on; }
    void setLoop(bool on) { loop_ = on; }
    void setTag(int tag) { tag_ = tag; }
    int tag() const { return tag_; }

    // Receives every interpolated value, the first and the last included.
    void setApply(std::function<void(const QVariant&)> apply) { apply_ = std::move(apply); }
    // Called when a run reaches its end; the animation is no longer running then.
    void setOnFinish(std::function<void(Animation*)> onFinish) { onFinish_ = std::move(onFinish); }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isRunning() const { return running_; }
    void start();
    void stop();

    // Every animation of the process runs with zero delay and zero duration (tests).
    static void setZeroDuration(bool on);
    static bool zeroDuration();

signals:
    void finished();

private:
    void begin();
    void finish();
    void applyValue(const QVariant& v);

    int delayMs_ = 0;
    int durationMs_ = 300;
    QVariant startValue_;
    QVariant stopValue_;
    bool inverse_ = false;
    bool autoReverse_ = false;
    bool loop_ = false;
    int tag_ = 0;
    bool enabled_ = false;
    bool running_ = false;
    std::function<void(const QVariant&)> apply_;
    std::function<void(Animation*)> onFinish_;
    QTimer* delay_ = nullptr;
    QVariantAnimation* motion_ = nullptr;
};

}  // namespace platform
