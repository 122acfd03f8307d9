#pragma once
// Broadcast streams: any number of listeners, values emitted while nobody listens are lost.
// A BroadcastController owns the stream; Broadcast<T> is a view of it that anyone may listen
// to. Listening gives a Subscription; cancelling it stops delivery to that listener. Closing
// the controller ends the stream: every listener receives its end once and nothing after.
//
// Delivery is synchronous by default. A controller made with asynchronous delivery hands each
// value to its listeners in a later turn of the event loop of the controller's thread, in the
// order the values were added.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace nuvaro {

namespace detail {

struct SubscriptionState {
    bool active = true;
    std::function<void()> onCancel;
};

}  // namespace detail

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<detail::SubscriptionState> state) : state_(std::move(state)) {}
    // Stops delivery; later calls do nothing.
    void cancel()
    {
        if (!state_ || !state_->active)
            return;
        state_->active = false;
        if (auto fn = std::move(state_->onCancel))
            fn();
    }
    bool isActive() const { return state_ && state_->active; }

private:
    std::shared_ptr<detail::SubscriptionState> state_;
};

template <typename T>
class BroadcastController;

template <typename T>
class Broadcast {
public:
    using ValueFn = std::function<void(const T&)>;
    using DoneFn = std::function<void()>;

    Broadcast() = default;

    // Listens to the stream. onDone runs once when the stream ends (not after cancel()).
    // Listening to an ended stream, or to an empty view, calls onDone at once.
    Subscription listen(ValueFn onValue, DoneFn onDone = {}) const
    {
        if (auto core = core_.lock())
            return core->add(std::move(onValue), std::move(onDone));
        if (onDone)
            onDone();
        return Subscription();
    }

private:
    friend class BroadcastController<T>;
    struct Core;
    explicit Broadcast(std::weak_ptr<Core> core) : core_(std::move(core)) {}
    std::weak_ptr<Core> core_;
};

template <typename T>
struct Broadcast<T>::Core {
    struct Listener {
        std::shared_ptr<detail::SubscriptionState> state;
        ValueFn onValue;
        DoneFn onDone;
    };
    std::vector<Listener> listeners;
    bool closed = false;

    Subscription add(ValueFn onValue, DoneFn onDone)
    {
        if (closed) {
            if (onDone)
                onDone();
            return Subscription();
        }
        auto state = std::make_shared<detail::SubscriptionState>();
        listeners.push_back({state, std::move(onValue), std::move(onDone)});
        return Subscription(state);
    }

    void deliver(const T& value)
    {
        // A listener may cancel or add listeners while values are handed out: work on a copy.
        const auto snapshot = listeners;
        for (const auto& l : snapshot)
            if (l.state->active && l.onValue)
                l.onValue(value);
        prune();
    }

    void end()
    {
        closed = true;
        auto snapshot = std::move(listeners);
        listeners.clear();
        for (auto& l : snapshot) {
            if (!l.state->active)
                continue;
            l.state->active = false;
            if (l.onDone)
                l.onDone();
        }
    }

    void prune()
    {
        std::erase_if(listeners, [](const Listener& l) { return !l.state->active; });
    }
};

template <typename T>
class BroadcastController {
public:
    enum class Delivery { Synchronous, Asynchronous };

    explicit BroadcastController(Delivery delivery = Delivery::Synchronous)
        : core_(std::make_shared<typename Broadcast<T>::Core>()), delivery_(delivery)
    {
        if (delivery_ == Delivery::Asynchronous)
            context_ = std::make_unique<QObject>();
    }
    ~BroadcastController()
    {
        if (!core_->closed)
            core_->end();
    }
    BroadcastController(const BroadcastController&) = delete;
    BroadcastController& operator=(const BroadcastController&) = delete;

    Broadcast<T> stream() const { return Broadcast<T>(core_); }

    // Hands the value to the listeners; ignored once the controller is closed.
    void add(const T& value)
    {
        if (core_->closed)
            return;
        if (delivery_ == Delivery::Synchronous) {
            core_->deliver(value);
            return;
        }
        ++pending_;
        std::weak_ptr<typename Broadcast<T>::Core> weak = core_;
        QMetaObject::invokeMethod(
            context_.get(),
            [this, weak, value]() {
                auto core = weak.lock();
                if (!core)
                    return;
                --pending_;
                if (!core->closed)
                    core->deliver(value);
                if (pending_ == 0 && closeRequested_ && !core->closed)
                    finishClose();
            },
            Qt::QueuedConnection);
    }

    // Ends the stream. With asynchronous delivery the values already added reach the listeners
    // first, and the end follows them; done (when given) runs once the end was delivered.
    void close(std::function<void()> done = {})
    {
        if (core_->closed || closeRequested_) {
            if (done)
                closeWaiters_.push_back(std::move(done));
            if (core_->closed)
                runWaiters();
            return;
        }
        closeRequested_ = true;
        if (done)
            closeWaiters_.push_back(std::move(done));
        if (delivery_ == Delivery::Synchronous || pending_ == 0) {
            if (delivery_ == Delivery::Asynchronous) {
                std::weak_ptr<typename Broadcast<T>::Core> weak = core_;
                QMetaObject::invokeMethod(
                    context_.get(),
                    [this, weak]() {
                        if (auto core = weak.lock(); core && !core->closed)
                            finishClose();
                    },
                    Qt::QueuedConnection);
            } else {
                finishClose();
            }
        }
    }

    bool isClosed() const { return core_->closed || closeRequested_; }
    bool hasListeners() const
    {
        core_->prune();
        return !core_->listeners.empty();
    }

private:
    void finishClose()
    {
        core_->end();
        runWaiters();
    }
    void runWaiters()
    {
        auto waiters = std::move(closeWaiters_);
        closeWaiters_.clear();
        for (auto& w : waiters)
            w();
    }

    std::shared_ptr<typename Broadcast<T>::Core> core_;
    Delivery delivery_;
    std::unique_ptr<QObject> context_;
    int pending_ = 0;
    bool closeRequested_ = false;
    std::vector<std::function<void()>> closeWaiters_;
};

}  // namespace nuvaro
