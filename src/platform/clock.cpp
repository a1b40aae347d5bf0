/*
 * Implements the clocks behind the program's delays and the token that cuts waits short. Real
 * sleeps of the steady and scaled clocks pass through sleepReal, which blocks on the token when
 * there is one, so a cancel wakes the sleeper at once. The virtual clock only moves a counter.
 * clock() returns whichever clock setClock installed last.
 */
#include "platform/clock.h"

#include "platform/errors.h"

#include <thread>

namespace platform {

QString messageOf(const std::exception& e)
{
    // Exception keeps its text as a QString, so it is taken directly; other exceptions are read as
    // UTF-8.
    if (auto* pe = dynamic_cast<const Exception*>(&e))
        return pe->message();
    return QString::fromUtf8(e.what());
}

void CancelToken::cancel()
{
    {
        // Setting the flag under the mutex keeps a waiter from missing the wake-up between testing
        // the flag and going to sleep.
        std::lock_guard lock(mutex_);
        flag_ = true;
    }
    cv_.notify_all();
}

void CancelToken::reset()
{
    std::lock_guard lock(mutex_);
    flag_ = false;
}

bool CancelToken::waitFor(std::chrono::nanoseconds real) const
{
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, real, [this] { return flag_.load(); });
}

namespace {
bool sleepReal(std::chrono::nanoseconds real, const CancelToken* cancel)
{
    // waitFor reports a cancel, whereas this reports a full sleep, hence the negation.
    if (cancel)
        return !cancel->waitFor(real);
    std::this_thread::sleep_for(real);
    return true;
}
}  // namespace

qint64 SteadyClock::nowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SteadyClock::sleepMs(qint64 ms, const CancelToken* cancel)
{
    return sleepReal(realDuration(ms), cancel);
}

std::chrono::nanoseconds SteadyClock::realDuration(qint64 ms) const
{
    return std::chrono::milliseconds(ms < 0 ? 0 : ms);
}

ScaledClock::ScaledClock(double factor)
    : factor_(factor > 0 ? factor : 1.0), origin_(std::chrono::steady_clock::now())
{
}

qint64 ScaledClock::nowMs() const
{
    const auto real = std::chrono::steady_clock::now() - origin_;
    return static_cast<qint64>(std::chrono::duration<double, std::milli>(real).count() * factor_);
}

bool ScaledClock::sleepMs(qint64 ms, const CancelToken* cancel)
{
    return sleepReal(realDuration(ms), cancel);
}

std::chrono::nanoseconds ScaledClock::realDuration(qint64 ms) const
{
    if (ms <= 0)
        return std::chrono::nanoseconds(0);
    // At factor 4, 1000 ms of this clock last 250 ms of wall time.
    return std::chrono::nanoseconds(static_cast<qint64>(ms * 1e6 / factor_));
}

bool VirtualClock::sleepMs(qint64 ms, const CancelToken* cancel)
{
    {
        std::lock_guard lock(mutex_);
        // Recorded before the cancel test, so a sleep that is refused also shows up in sleeps(),
        // though time does not move.
        sleeps_.push_back(ms);
    }
    if (cancel && cancel->cancelled())
        return false;
    advance(ms);
    // Let other threads run, so loops that sleep to wait for them make progress.
    std::this_thread::yield();
    return !(cancel && cancel->cancelled());
}

std::vector<qint64> VirtualClock::sleeps() const
{
    std::lock_guard lock(mutex_);
    return sleeps_;
}

void VirtualClock::clearSleeps()
{
    std::lock_guard lock(mutex_);
    sleeps_.clear();
}

namespace {
SteadyClock steadyClock;
std::atomic<Clock*> current{&steadyClock};
}  // namespace

Clock& clock() { return *current.load(); }

// The pointer is not owned: a replacement must outlive its use here.
void setClock(Clock* replacement) { current = replacement ? replacement : &steadyClock; }

}  // namespace platform
