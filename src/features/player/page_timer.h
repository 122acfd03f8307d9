#pragma once
// The timers of a page behind a small interface, so that tests can move time by hand.

#include <QtGlobal>

#include <functional>
#include <memory>

namespace nuvaro {

class PageTimer {
public:
    virtual ~PageTimer() = default;
    // Starts the timer, replacing any earlier start; fire runs on every expiry (once when not
    // repeating) on the thread that started it.
    virtual void start(qint64 intervalMs, bool repeating, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

using PageTimerFactory = std::function<std::unique_ptr<PageTimer>()>;

// A timer over QTimer.
std::unique_ptr<PageTimer> makeQtPageTimer();

}  // namespace nuvaro
