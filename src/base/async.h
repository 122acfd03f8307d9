#pragma once
// Asynchronous building blocks on QCoro.
//
// - An "asynchronous operation yielding T" is a QCoro::Task<T>.
// - runOn(executor, job) / runOnWorker(job) run a job on another thread and return an awaitable
//   that resumes the awaiting coroutine on the awaiting thread (which must run an event loop).
//   The job starts at once; a failure thrown by the job is rethrown at the co_await.
// - delay(ms) awaits a timer.
// - AsyncQueue<T> carries a worker's messages to a coroutine on the UI thread.
//
// g++ 12 destroys the by-value captures of a lambda twice when the lambda is a temporary inside
// a co_await expression. Never write `co_await executor.run([name] { ... })`; bind the awaitable
// to a local and await that (captures by reference are fine):
//     auto job = executor.run([name] { ... });
//     co_await job;
// QCoro's promise moves from an lvalue given to co_return, so `co_return member_;` empties the
// member: copy it to a local and return the local.
// tests/base/tst_source_rules.cpp checks the whole tree for both.

#include <QCoroTask>
#include <QCoroTimer>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace nuvaro {

namespace detail {

// A QObject living in the calling thread, used as the target of queued resumptions.
QObject* threadContext();

// Posts fn to run on the thread that owns context; when context is gone, fn is dropped.
void postTo(QObject* context, std::function<void()> fn);

template <typename R>
struct AsyncState {
    std::mutex mutex;
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    QPointer<QObject> context;

    template <typename F>
    void runJob(F& job)
    {
        try {
            if constexpr (std::is_void_v<R>) {
                job();
                value.emplace(true);
            } else {
                value.emplace(job());
            }
        } catch (...) {
            error = std::current_exception();
        }
        std::coroutine_handle<> h;
        QPointer<QObject> ctx;
        {
            std::lock_guard lock(mutex);
            done = true;
            h = waiter;
            ctx = context;
        }
        if (h)
            postTo(ctx.data(), [h]() { h.resume(); });
    }
};

}  // namespace detail

// The awaitable result of a job started on another thread.
template <typename R>
class AsyncResult {
public:
    explicit AsyncResult(std::shared_ptr<detail::AsyncState<R>> state) : state_(std::move(state)) {}

    bool await_ready() const noexcept
    {
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }
    bool await_suspend(std::coroutine_handle<> h)
    {
        std::lock_guard lock(state_->mutex);
        if (state_->done)
            return false;
        state_->waiter = h;
        state_->context = detail::threadContext();
        return true;
    }
    R await_resume()
    {
        if (state_->error)
            std::rethrow_exception(state_->error);
        if constexpr (!std::is_void_v<R>)
            return std::move(*state_->value);
    }

private:
    std::shared_ptr<detail::AsyncState<R>> state_;
};

// One thread that runs jobs strictly in the order they were posted. The library store's one
// background database connection lives on such a thread.
class SerialExecutor {
public:
    explicit SerialExecutor(const QString& name = QStringLiteral("serial"));
    // Runs the jobs already queued, then stops the thread.
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    void post(std::function<void()> job);
    bool isCurrentThread() const;

    template <typename F>
    auto run(F job) -> AsyncResult<std::invoke_result_t<F&>>
    {
        using R = std::invoke_result_t<F&>;
        auto state = std::make_shared<detail::AsyncState<R>>();
        post([state, job = std::move(job)]() mutable { state->runJob(job); });
        return AsyncResult<R>(state);
    }

    // Runs the job on the executor's thread and blocks until it ended (for worker threads and
    // tests; never call it from the executor's own thread).
    template <typename F>
    auto runBlocking(F job) -> std::invoke_result_t<F&>
    {
        using R = std::invoke_result_t<F&>;
        std::mutex m;
        std::condition_variable cv;
        bool finished = false;
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
        post([&]() {
            try {
                if constexpr (std::is_void_v<R>) {
                    job();
                    value.emplace(true);
                } else {
                    value.emplace(job());
                }
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(m);
            finished = true;
            cv.notify_all();
        });
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return finished; });
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<R>)
            return std::move(*value);
    }

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::unique_ptr<QThread> thread_;
};

// Posts a job to the shared worker pool.
void postToWorker(std::function<void()> job);

template <typename F>
auto runOnWorker(F job) -> AsyncResult<std::invoke_result_t<F&>>
{
    using R = std::invoke_result_t<F&>;
    auto state = std::make_shared<detail::AsyncState<R>>();
    postToWorker([state, job = std::move(job)]() mutable { state->runJob(job); });
    return AsyncResult<R>(state);
}

// Awaits a timer on the current thread.
inline QCoro::Task<> delay(qint64 ms) { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); }

// A queue of messages from worker threads to one awaiting coroutine. close() ends it: next()
// then yields nullopt once the queued messages are taken.
template <typename T>
class AsyncQueue {
    struct Shared {
        std::mutex mutex;
        std::deque<T> items;
        bool closed = false;
        std::coroutine_handle<> waiter;
        QPointer<QObject> context;
    };

public:
    AsyncQueue() : shared_(std::make_shared<Shared>()) {}

    void push(T item)
    {
        std::coroutine_handle<> h;
        QPointer<QObject> ctx;
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->closed)
                return;
            shared_->items.push_back(std::move(item));
            h = std::exchange(shared_->waiter, {});
            ctx = shared_->context;
        }
        if (h)
            detail::postTo(ctx.data(), [h]() { h.resume(); });
    }

    void close()
    {
        std::coroutine_handle<> h;
        QPointer<QObject> ctx;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->closed = true;
            h = std::exchange(shared_->waiter, {});
            ctx = shared_->context;
        }
        if (h)
            detail::postTo(ctx.data(), [h]() { h.resume(); });
    }

    bool isClosed() const
    {
        std::lock_guard lock(shared_->mutex);
        return shared_->closed;
    }

    struct NextAwaiter {
        std::shared_ptr<Shared> shared;
        bool await_ready()
        {
            std::lock_guard lock(shared->mutex);
            return !shared->items.empty() || shared->closed;
        }
        bool await_suspend(std::coroutine_handle<> h)
        {
            std::lock_guard lock(shared->mutex);
            if (!shared->items.empty() || shared->closed)
                return false;
            shared->waiter = h;
            shared->context = detail::threadContext();
            return true;
        }
        std::optional<T> await_resume()
        {
            std::lock_guard lock(shared->mutex);
            if (shared->items.empty())
                return std::nullopt;
            T item = std::move(shared->items.front());
            shared->items.pop_front();
            return item;
        }
    };

    // Awaits the next message; nullopt once the queue is closed and empty.
    NextAwaiter next() { return NextAwaiter{shared_}; }

    // Takes a message without waiting.
    std::optional<T> tryNext()
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->items.empty())
            return std::nullopt;
        T item = std::move(shared_->items.front());
        shared_->items.pop_front();
        return item;
    }

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace nuvaro
