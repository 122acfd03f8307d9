/*
 * Implements the page timer on a precise QTimer that runs one stored callback.
 */
#include "features/player/page_timer.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace nuvaro {

namespace {

class QtPageTimer final : public PageTimer {
public:
    QtPageTimer()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this]() {
            // The callback may stop or restart this timer: call a copy.
            std::function<void()> fire = fire_;
            if (fire)
                fire();
        });
    }
    void start(qint64 intervalMs, bool repeating, std::function<void()> fire) override
    {
        fire_ = std::move(fire);
        timer_.setSingleShot(!repeating);
        // QTimer takes an int: a negative interval becomes 0, and one beyond about 24.8 days is
        // held at the maximum instead of wrapping.
        timer_.start(int(std::clamp<qint64>(intervalMs, 0, std::numeric_limits<int>::max())));
    }
    void stop() override
    {
        timer_.stop();
        // Frees whatever the callback captured; a callback that stops its own timer still runs on
        // from the copy.
        fire_ = nullptr;
    }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

}  // namespace

std::unique_ptr<PageTimer> makeQtPageTimer() { return std::make_unique<QtPageTimer>(); }

}  // namespace nuvaro
