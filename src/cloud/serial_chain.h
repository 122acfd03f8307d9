#pragma once
// Turns taken one at a time, in the order asked (UI thread only). Whoever holds the turn runs;
// the next waiter starts once it is released, whether the holder succeeded or failed.
//
//     auto turn = co_await chain.take();   // released when `turn` goes
//
// A chain must outlive every turn taken on it.

#include <coroutine>
#include <deque>
#include <utility>

namespace nuvaro {

class SerialChain {
public:
    SerialChain() = default;
    SerialChain(const SerialChain&) = delete;
    SerialChain& operator=(const SerialChain&) = delete;

    class Turn {
    public:
        explicit Turn(SerialChain* owner) : owner_(owner) {}
        Turn(Turn&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn()
        {
            if (owner_)
                owner_->release();
        }

    private:
        SerialChain* owner_;
    };

    struct Awaiter {
        SerialChain* owner;
        bool await_ready();
        void await_suspend(std::coroutine_handle<> waiter) { owner->waiters_.push_back(waiter); }
        Turn await_resume() { return Turn(owner); }
    };

    Awaiter take() { return Awaiter{this}; }

    // A turn is held or waited for.
    bool busy() const { return busy_; }

private:
    void release();

    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};

}  // namespace nuvaro
