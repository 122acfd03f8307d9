/*
 * Reads time from Qt and the steady clock, or from two atomic counters moved by hand, and hands
 * out one shared system clock.
 */
#include "base/clock.h"

#include <QDateTime>
#include <chrono>

namespace nuvaro {

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

qint64 SystemClock::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

qint64 SystemClock::monotonicMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 ManualClock::nowMs() const { return now_.load(); }
qint64 ManualClock::monotonicMs() const { return mono_.load(); }

void ManualClock::advance(qint64 ms)
{
    now_ += ms;
    mono_ += ms;
}

// Moves wall time alone, so intervals measured on monotonic time are unaffected.
void ManualClock::setNow(qint64 ms) { now_ = ms; }

}  // namespace nuvaro
