#pragma once
// Every delay and time-out of the program goes through one clock, so tests can run a
// 2-second time-out in no time (VirtualClock) or faster than real time (ScaledClock).
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace platform {

// A cancellation flag that wakes everybody waiting on it.
class CancelToken {
public:
    void cancel();
    void reset();
    bool cancelled() const { return flag_.load(); }
    // Waits up to `real` wall time; true when the token was (or got) cancelled.
    bool waitFor(std::chrono::nanoseconds real) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::atomic<bool> flag_{false};
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of this clock; monotonic, arbitrary origin.
    virtual qint64 nowMs() const = 0;
    // Sleeps `ms` of this clock. False when `cancel` fired before the time was up.
    virtual bool sleepMs(qint64 ms, const CancelToken* cancel = nullptr) = 0;
    // Wall time that `ms` of this clock lasts: what poll() and condition waits are given.
    virtual std::chrono::nanoseconds realDuration(qint64 ms) const = 0;
    // Called by waiters that gave up after waiting `ms` in real time for outside input
    // (a socket poll). A virtual clock advances by that much; real clocks ignore it.
    virtual void waited(qint64 ms) { (void)ms; }
};

class SteadyClock : public Clock {
public:
    qint64 nowMs() const override;
    bool sleepMs(qint64 ms, const CancelToken* cancel = nullptr) override;
    std::chrono::nanoseconds realDuration(qint64 ms) const override;
};

// Runs `factor` times faster than the steady clock.
class ScaledClock : public Clock {
public:
    explicit ScaledClock(double factor);
    qint64 nowMs() const override;
    bool sleepMs(qint64 ms, const CancelToken* cancel = nullptr) override;
    std::chrono::nanoseconds realDuration(qint64 ms) const override;

private:
    double factor_;
    std::chrono::steady_clock::time_point origin_;
};

// Time moves only when somebody sleeps or waits: a sleep returns at once and advances the
// clock. Every sleep is recorded, so tests can assert the order and length of pauses.
class VirtualClock : public Clock {
public:
    qint64 nowMs() const override { return now_.load(); }
    bool sleepMs(qint64 ms, const CancelToken* cancel = nullptr) override;
    std::chrono::nanoseconds realDuration(qint64) const override { return std::chrono::nanoseconds(0); }
    void waited(qint64 ms) override { advance(ms); }
    void advance(qint64 ms) { now_ += ms < 0 ? 0 : ms; }
    std::vector<qint64> sleeps() const;
    void clearSleeps();

private:
    std::atomic<qint64> now_{0};
    mutable std::mutex mutex_;
    std::vector<qint64> sleeps_;
};

// The process clock: the steady clock unless a test replaced it.
Clock& clock();
void setClock(Clock* replacement);  // nullptr restores the steady clock

// Replaces the process clock for one scope.
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) { setClock(&c); }
    ~ScopedClock() { setClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace platform
