#pragma once
// The guide import worker: a thread of its own that reads an XMLTV file and sends the programmes
// of the import window to the importing side in batches of 500, one batch at a time. It shares
// nothing with that side but the two message queues below.
//
// Protocol (worker → importer on the importer's inbox):
//   the worker's reply queue (first message) · a batch of 1 to 500 rows (the next batch is sent
//   only after this one is acknowledged; the worker reads on meanwhile, one batch ahead at most)
//   · Done (all batches sent and acknowledged) · Failed (the worker failed and ends)
//   · Exited (posted as the thread ends, whatever happened)
// Importer → worker on the reply queue: true (batch stored, send the next) · false (the import is
// over; end now). Closing the reply queue or asking the thread to stop counts as false.

#include "sourcekit/xmltv_parser.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <variant>

namespace nuvaro {

// A queue between two threads. pop() waits; close() wakes every waiter and drops later pushes.
template <typename T>
class GuideQueue {
public:
    void push(T item)
    {
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                return;
            items_.push_back(std::move(item));
        }
        cv_.notify_all();
    }
    void close()
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        cv_.notify_all();
    }
    // The next item; nullopt when the time is up or the queue is closed and empty.
    std::optional<T> pop(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, timeout, [this] { return !items_.empty() || closed_; }))
            return std::nullopt;
        return takeLocked();
    }
    // As pop(), but waits without a time limit and also ends when a stop is requested.
    std::optional<T> pop(std::stop_token stop)
    {
        // Registered before locking: a callback that runs at once must be able to take the lock.
        std::stop_callback wake(stop, [this] {
            { std::lock_guard lock(mutex_); }
            cv_.notify_all();
        });
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return !items_.empty() || closed_ || stop.stop_requested(); });
        return takeLocked();
    }

private:
    std::optional<T> takeLocked()
    {
        if (items_.empty())
            return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<T> items_;
    bool closed_ = false;
};

// One batch row: channel id, start and stop (ms), title, description, category.
using GuideRow = EpgProgramme;
using GuideReplyQueue = GuideQueue<bool>;

enum class GuideSignal { done, failed, exited };
using GuideWorkerMessage = std::variant<std::shared_ptr<GuideReplyQueue>, std::vector<GuideRow>, GuideSignal>;
using GuideInbox = GuideQueue<GuideWorkerMessage>;

struct GuideWorkerLimits {
    qsizetype batchSize = 500;
    qsizetype titleLength = 4096;
    qsizetype descriptionLength = 32768;
    qsizetype categoryLength = 1024;
    qsizetype channelLength = 4096;
    qint64 rows = 10'000'000;
};

struct GuideWorkerArgs {
    QString path;
    int compression = 0;   // XmltvCompression's index
    qint64 windowStart = 0;  // ms since the epoch
    qint64 windowEnd = 0;
    std::shared_ptr<GuideInbox> inbox;
    QStringList keep;  // guide ids to keep; empty keeps every channel
    GuideWorkerLimits limits;
};

// The worker's body: runs to its end on the calling thread. Failures inside end the worker with
// Failed ("epg_size_limit", "epg_cancelled", a reader code: the reason does not travel).
void parseGuideWorker(const GuideWorkerArgs& args, std::stop_token stop);

// A running worker thread. The importer keeps it for one import: started, told to end, given a
// bounded time to exit, then let go (a thread cannot be killed; once asked to stop, it ends at
// its next check, well within 100 ms unless it is blocked in the file system).
class GuideWorker {
public:
    explicit GuideWorker(GuideWorkerArgs args);
    ~GuideWorker();
    GuideWorker(const GuideWorker&) = delete;
    GuideWorker& operator=(const GuideWorker&) = delete;

    // Waits at most `timeout` for the thread to end; true when it did (it is then joined).
    bool waitForExit(std::chrono::milliseconds timeout);
    // Asks the thread to stop and lets it go; it ends by itself.
    void abandon();

private:
    struct Exit {
        std::mutex mutex;
        std::condition_variable cv;
        bool exited = false;
    };
    std::shared_ptr<Exit> exit_;
    std::jthread thread_;
};

}  // namespace nuvaro
