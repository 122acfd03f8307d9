#pragma once
// An injectable clock: code that waits or expires asks a Clock, so tests can move time.

#include <QtGlobal>
#include <atomic>
#include <memory>

namespace nuvaro {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall time, milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;
    // A monotonic time in milliseconds, for measuring intervals.
    virtual qint64 monotonicMs() const = 0;

    // The process-wide system clock.
    static std::shared_ptr<Clock> system();
};

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override;
    qint64 monotonicMs() const override;
};

// A clock that moves only when told; thread-safe.
class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 startMs = 1'700'000'000'000LL) : now_(startMs), mono_(0) {}
    qint64 nowMs() const override;
    qint64 monotonicMs() const override;
    void advance(qint64 ms);
    void setNow(qint64 ms);

private:
    std::atomic<qint64> now_;
    std::atomic<qint64> mono_;
};

}  // namespace nuvaro
