#include "cloud/serial_chain.h"

#include "base/async.h"

namespace nuvaro {

bool SerialChain::Awaiter::await_ready()
{
    if (owner->busy_)
        return false;
    owner->busy_ = true;
    return true;
}

void SerialChain::release()
{
    if (waiters_.empty()) {
        busy_ = false;
        return;
    }
    // The turn passes straight to the next waiter; it resumes from the event loop, not inside
    // the releasing coroutine's frame.
    const std::coroutine_handle<> next = waiters_.front();
    waiters_.pop_front();
    detail::postTo(detail::threadContext(), [next]() { next.resume(); });
}

}  // namespace nuvaro
