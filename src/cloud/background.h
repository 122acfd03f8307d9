#pragma once
// Work of the cloud link that runs without anybody waiting for it.
//
//   runInBackground(poller->run(), "command poll");       // a failure is logged, never thrown
//   std::optional<bool> done = co_await firstOrNone(handle(command), delay(bound), "remote command");
//
// Log lines name the work and the failure's code only: no message text, address, token or
// credential goes into them, and no failure ends the program.

#include "base/errors.h"

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace nuvaro {

// Logs a failure that nobody observes: "cloud: <what> failed (<code>)".
void logUnobservedFailure(const char* what, const std::exception_ptr& failure);

// Starts the task (it runs on by itself); its failure goes to the log.
void runInBackground(QCoro::Task<> task, const char* what);

namespace detail {

template <typename T>
struct Race {
    bool settled = false;
    std::optional<T> value;
    std::exception_ptr failure;
    std::coroutine_handle<> waiter;

    void settle()
    {
        settled = true;
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

template <typename T>
struct RaceAwaiter {
    std::shared_ptr<Race<T>> race;
    bool await_ready() const noexcept { return race->settled; }
    void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
    void await_resume() const noexcept {}
};

template <typename T>
QCoro::Task<> runRacer(QCoro::Task<T> task, std::shared_ptr<Race<T>> race, const char* what)
{
    try {
        T value = co_await std::move(task);
        if (!race->settled) {
            race->value.emplace(std::move(value));
            race->settle();
        }
    } catch (...) {
        if (!race->settled) {
            race->failure = std::current_exception();
            race->settle();
        } else {
            logUnobservedFailure(what, std::current_exception());
        }
    }
}

template <typename T>
QCoro::Task<> runLimit(QCoro::Task<> limit, std::shared_ptr<Race<T>> race)
{
    try {
        co_await std::move(limit);
    } catch (...) {
        // A limit that fails has passed as well.
    }
    if (!race->settled)
        race->settle();
}

}  // namespace detail

// The task's value, or nothing when `limit` completes first; the task's own failure is passed on
// when it comes first. A task overtaken by its limit runs on by itself: its late value is dropped
// and a late failure is logged as `what`.
template <typename T>
QCoro::Task<std::optional<T>> firstOrNone(QCoro::Task<T> task, QCoro::Task<> limit, const char* what)
{
    auto race = std::make_shared<detail::Race<T>>();
    auto racing = detail::runRacer<T>(std::move(task), race, what);
    auto limiting = detail::runLimit<T>(std::move(limit), race);
    // A local, not a temporary: g++ 12 destroys a temporary awaiter of a co_await twice.
    detail::RaceAwaiter<T> settled{race};
    co_await settled;
    if (race->failure)
        std::rethrow_exception(race->failure);
    std::optional<T> out = std::move(race->value);
    co_return out;
}

}  // namespace nuvaro
