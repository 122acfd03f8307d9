/*
 * Runs jobs on a serial thread or a shared pool, and posts functions back to a chosen thread
 * through its event loop.
 */
#include "base/async.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

namespace nuvaro {

namespace detail {

QObject* threadContext()
{
    // One context object per thread, owned by that thread and destroyed when it ends.
    thread_local std::unique_ptr<QObject> context;
    if (!context)
        context = std::make_unique<QObject>();
    return context.get();
}

void postTo(QObject* context, std::function<void()> fn)
{
    if (!context)
        return;
    // Queued even when the caller is already on that thread, so fn never runs inside this call.
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

}  // namespace detail

SerialExecutor::SerialExecutor(const QString& name)
{
    thread_.reset(QThread::create([this]() { loop(); }));
    thread_->setObjectName(name);
    thread_->start();
}

SerialExecutor::~SerialExecutor()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that loop() cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    cv_.notify_all();
    thread_->wait();
}

void SerialExecutor::post(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
}

bool SerialExecutor::isCurrentThread() const { return QThread::currentThread() == thread_.get(); }

void SerialExecutor::loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Reached with an empty queue only when stopping, so jobs still queued run first.
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs without the lock, so a job may itself call post().
        job();
    }
}

void postToWorker(std::function<void()> job)
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        // At least four threads, even on two cores; further jobs wait in the pool's queue.
        p->setMaxThreadCount(qMax(4, QThread::idealThreadCount()));
        p->setExpiryTimeout(30'000);
        return p;
    }();
    pool->start(std::move(job));
}

}  // namespace nuvaro
