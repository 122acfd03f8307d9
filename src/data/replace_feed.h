#pragma once
// The reading side of a bulk replacement. One thread pulls the entry stream (which may download,
// parse and map as it goes) in batches and hands their entries on ten at a time; `sealers`
// threads build the rows of those runs and seal their records, several runs at once. A batch is
// handed to the store once all of its runs are sealed, always in stream order, while the store
// stages the ones before, so pulling, sealing and writing overlap. At most `ahead` batches are
// pulled and not yet staged: the one the store works on and `ahead` - 1 beyond it.
//
// The test of whether the import is still wanted (asked from these threads, so it must be
// thread-safe) is asked after each entry is pulled and before each run is sealed: once it
// answers false no further entry is pulled or sealed, and next() fails with "cancelled_import".

#include "base/async.h"
#include "base/pull_source.h"
#include "data/library_records.h"

#include <QCoroTask>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace nuvaro {

class SecretVault;

// One row of the staging table: id, name, group, guide id, sealed record, kind.
struct StagedRow {
    QString id;
    QString name;
    QString group;
    std::optional<QString> tvg;
    QString secret;
    QString kind;
};

class ReplaceFeed {
public:
    ReplaceFeed(std::shared_ptr<PullSource<LibraryChannel>> entries, std::shared_ptr<const SecretVault> vault,
                int batchRows, int ahead, std::function<bool()> isCurrent = {});
    static constexpr int sealers = 3;

    // Stops and waits for its threads.
    ~ReplaceFeed();
    ReplaceFeed(const ReplaceFeed&) = delete;
    ReplaceFeed& operator=(const ReplaceFeed&) = delete;

    // The next sealed batch in stream order (calling it says the batch before is staged), full except for the last one; an empty batch once
    // the stream has ended. A failure of the stream or of sealing is rethrown here, after the
    // batches that came before it.
    QCoro::Task<std::vector<StagedRow>> next();

    // Stops reading; completes once none of its threads touches the stream any more.
    QCoro::Task<> stop();

    // Gives up at once (on the thread that calls next()): cancels the stream, so that a pull
    // blocked in it returns, and makes the next() awaited now, and every later one, fail with
    // `why`. Call stop() afterwards.
    void abandon(std::exception_ptr why);

private:
    // The sealed rows of one run of a batch, or the failure met in its place.
    struct SealedRun {
        std::vector<StagedRow> rows;
        std::exception_ptr failure;
    };
    // A batch being pulled or sealed.
    struct Batch {
        std::vector<SealedRun> runs;  // one per run pulled so far, in stream order
        size_t sealedRuns = 0;
        bool pulled = false;  // its last run is pulled
        bool last = false;    // the stream ended (or failed) with it
    };
    // A run of entries handed from the pulling thread to a sealing thread.
    struct Item {
        std::vector<LibraryChannel> entries;
        std::exception_ptr failure;
        Batch* batch = nullptr;
        size_t run = 0;  // its place in the batch
    };
    struct Sealed {
        std::vector<StagedRow> rows;
        std::exception_ptr failure;
        bool last = false;
    };

    void pullLoop();
    void sealLoop();
    void handOutSealed();
    void join();
    // Whether the import is still wanted (true without a test).
    bool wanted() const { return !isCurrent_ || isCurrent_(); }

    std::shared_ptr<PullSource<LibraryChannel>> entries_;
    std::shared_ptr<const SecretVault> vault_;
    const size_t batchRows_;
    const int ahead_;
    const std::function<bool()> isCurrent_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> toSeal_;
    // Batches being pulled or sealed, in stream order; items point at them (a deque keeps its
    // elements in place while batches come at the back and go at the front).
    std::deque<Batch> batches_;
    int inFlight_ = 0;  // batches being pulled, or pulled and not yet staged (taken back by the following next())
    bool stopping_ = false;
    bool finished_ = false;  // next() has handed out the end or a failure
    bool handedOut_ = false;  // next() handed out a batch that is still counted in inFlight_
    bool sealedAll_ = false;  // the last batch (or a failure) went to sealed_
    std::exception_ptr abandoned_;  // abandon()'s reason

    AsyncQueue<Sealed> sealed_;
    std::thread puller_;
    std::vector<std::thread> sealers_;
};

}  // namespace nuvaro
