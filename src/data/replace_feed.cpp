/*
 * Turns a stream of entries into sealed rows on background threads and hands them out batch by
 * batch to a coroutine. Entries move from pullLoop() through toSeal_ to sealLoop(), whose finished
 * runs are gathered in their Batch until handOutSealed() pushes that batch to sealed_, which
 * next() awaits. One mutex guards the queues, the counters and the stop flags that the threads
 * share, while finished_, handedOut_ and abandoned_ are used without it and belong to the thread
 * that calls next() and abandon(). Failures travel the same path as rows, so they surface in
 * stream order.
 */
#include "data/replace_feed.h"

#include "data/library_store.h"
#include "data/secret_vault.h"
#include "sourcekit/iptv_exception.h"

#include <iterator>

namespace nuvaro {

// Both limits are raised to at least 1. With ahead 0 the pulling thread would wait forever for a
// free place, and with batchRows 0 it would queue empty batches without reading the stream.
ReplaceFeed::ReplaceFeed(std::shared_ptr<PullSource<LibraryChannel>> entries, std::shared_ptr<const SecretVault> vault,
                         int batchRows, int ahead, std::function<bool()> isCurrent)
    : entries_(std::move(entries)), vault_(std::move(vault)), batchRows_(size_t(std::max(1, batchRows))),
      ahead_(std::max(1, ahead)), isCurrent_(std::move(isCurrent))
{
    // The threads start in the body, after every member is constructed, because they use the
    // mutex, the queues and the limits at once.
    puller_ = std::thread([this]() { pullLoop(); });
    for (int i = 0; i < sealers; ++i)
        sealers_.emplace_back([this]() { sealLoop(); });
}

ReplaceFeed::~ReplaceFeed()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    join();
}

// Runs from stop() on a worker and again from the destructor; a thread already joined is no longer
// joinable, so the second call passes over it. stopping_ must be set and wake_ notified
// beforehand, or waiting threads would not end. The two calls must not overlap, so let stop()
// complete before destroying the feed.
void ReplaceFeed::join()
{
    if (puller_.joinable())
        puller_.join();
    for (std::thread& sealer : sealers_)
        if (sealer.joinable())
            sealer.join();
}

namespace {
// Entries handed from the pulling thread to a sealing thread at a time: the sealing of a batch
// runs alongside its pulling, so a batch is ready soon after its last entry was read.
constexpr size_t kChunkRows = 10;

// Made as an exception_ptr without being thrown, since it has to cross threads inside an Item or a
// SealedRun before next() rethrows it.
std::exception_ptr cancelled() { return std::make_exception_ptr(FormatError(QStringLiteral("cancelled_import"))); }
}  // namespace

void ReplaceFeed::pullLoop()
{
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this]() { return stopping_ || inFlight_ < ahead_; });
            if (stopping_)
                return;
            // The place is taken before the pulling starts and given back by next(). The lock is
            // released before the stream is read, because a read may block for long and the
            // sealing threads need the mutex meanwhile.
            ++inFlight_;
            batch = &batches_.emplace_back();
        }
        size_t pulled = 0;
        for (;;) {
            Item item;
            bool last = false;
            // The last run of a batch is cut to fit: with 25 rows per batch the runs hold 10, 10
            // and 5 entries, so pulled lands exactly on batchRows_.
            const size_t want = std::min(kChunkRows, batchRows_ - pulled);
            item.entries.reserve(want);
            try {
                while (item.entries.size() < want) {
                    std::optional<LibraryChannel> entry = entries_->next();
                    if (!entry) {
                        last = true;
                        break;
                    }
                    item.entries.push_back(std::move(*entry));
                    // Checked for every entry as it is pulled: after a cancellation nothing
                    // more is read.
                    if (!wanted()) {
                        item.entries.clear();
                        item.failure = cancelled();
                        last = true;
                        break;
                    }
                }
            } catch (...) {
                item.entries.clear();
                // A failure becomes a run of its own without entries, so it keeps its place behind
                // the runs pulled before it.
                item.failure = std::current_exception();
                last = true;
            }
            pulled += item.entries.size();
            const bool endOfBatch = last || pulled == batchRows_;
            {
                // The new run and the pulled flag must change under one lock. Otherwise
                // handOutSealed() could find the flag set while sealedRuns still equals the old
                // number of runs, and pass the batch on without its last run.
                std::lock_guard lock(mutex_);
                if (stopping_)
                    return;
                item.batch = batch;
                item.run = batch->runs.size();
                batch->runs.emplace_back();
                batch->pulled = endOfBatch;
                batch->last = last;
                toSeal_.push_back(std::move(item));
            }
            // Wakes all, since the pulling and sealing threads wait on the same condition variable
            // for different things; a single wake could reach a thread that has nothing to do.
            wake_.notify_all();
            if (last)
                return;
            if (endOfBatch)
                break;
        }
    }
}

void ReplaceFeed::sealLoop()
{
    for (;;) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this]() { return stopping_ || sealedAll_ || !toSeal_.empty(); });
            if (stopping_ || sealedAll_)
                return;
            item = std::move(toSeal_.front());
            toSeal_.pop_front();
        }
        SealedRun run;
        // A run that already failed is not sealed but still counted below, as its batch completes
        // only when every run has reported.
        run.failure = item.failure;
        if (!run.failure && !wanted())
            run.failure = cancelled();
        if (!run.failure) {
            try {
                run.rows.reserve(item.entries.size());
                for (LibraryChannel& e : item.entries) {
                    // fromRawData() does not copy, so record has to stay alive until sealUtf8()
                    // returns.
                    const std::string record = LibraryStore::secretRecord(e);
                    const QString secret =
                        vault_->sealUtf8(QByteArray::fromRawData(record.data(), qsizetype(record.size())),
                                         (QStringLiteral("channel:") + e.id).toUtf8());
                    // The id is moved away only here, after the sealing context has been built
                    // from it.
                    run.rows.push_back(StagedRow{std::move(e.id), std::move(e.name), std::move(e.group),
                                                 std::move(e.tvg), secret, std::move(e.kind)});
                }
            } catch (...) {
                run.rows.clear();
                run.failure = std::current_exception();
            }
        }
        bool ended = false;
        {
            std::lock_guard lock(mutex_);
            // A run finished after the stop or after the final batch is dropped; its batch may be
            // gone from batches_ by then.
            if (stopping_ || sealedAll_)
                return;
            item.batch->runs[item.run] = std::move(run);
            ++item.batch->sealedRuns;
            handOutSealed();
            ended = sealedAll_;
        }
        // The other sealing threads may be waiting on an empty toSeal_; this lets them see
        // sealedAll_ and leave.
        if (ended)
            wake_.notify_all();
    }
}

// Passes the batches whose runs are all sealed on to next(), in stream order (mutex_ held). A
// failed batch is passed on as its failure alone, and nothing after it: nothing of a failed
// stream is stored.
void ReplaceFeed::handOutSealed()
{
    while (!sealedAll_ && !batches_.empty()) {
        Batch& batch = batches_.front();
        // Only the front batch may go. If batch 2 is complete before batch 1, nothing happens
        // until the last run of batch 1 arrives; the loop then passes on both.
        if (!batch.pulled || batch.sealedRuns < batch.runs.size())
            return;
        Sealed out;
        out.last = batch.last;
        out.rows.reserve(batchRows_);
        for (SealedRun& run : batch.runs) {
            if (run.failure) {
                out.rows.clear();
                out.failure = run.failure;
                out.last = true;
                break;
            }
            std::move(run.rows.begin(), run.rows.end(), std::back_inserter(out.rows));
        }
        batches_.pop_front();
        sealedAll_ = out.last;
        sealed_.push(std::move(out));
    }
}

QCoro::Task<std::vector<StagedRow>> ReplaceFeed::next()
{
    if (abandoned_)
        std::rethrow_exception(abandoned_);
    if (finished_)
        co_return std::vector<StagedRow>();
    if (handedOut_) {
        // The batch handed out before is staged now: room for one more read ahead.
        handedOut_ = false;
        {
            std::lock_guard lock(mutex_);
            --inFlight_;
        }
        wake_.notify_all();
    }
    std::optional<Sealed> item = co_await sealed_.next();
    // Asked again because abandon() may have run while this coroutine was suspended, and the item
    // that arrived can still be an ordinary batch.
    if (abandoned_)
        std::rethrow_exception(abandoned_);
    if (!item || item->last)
        finished_ = true;
    if (!item)
        co_return std::vector<StagedRow>();
    // finished_ is already set here, so this failure is thrown once and a later call returns an
    // empty batch.
    if (item->failure)
        std::rethrow_exception(item->failure);
    handedOut_ = true;
    std::vector<StagedRow> rows = std::move(item->rows);
    co_return rows;
}

void ReplaceFeed::abandon(std::exception_ptr why)
{
    if (abandoned_)
        return;
    // The first reason is kept; further calls change nothing.
    abandoned_ = why;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Comes after stopping_ is set, so that the pulling thread finds the flag when its blocked
    // read returns, and queues nothing more.
    entries_->cancel();
    // Wakes a next() that waits.
    sealed_.push(Sealed{{}, why, true});
}

QCoro::Task<> ReplaceFeed::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // A pull in progress finishes its current entry first; wait for it off this thread.
    auto joining = runOnWorker([this]() { join(); });
    co_await joining;
}

}  // namespace nuvaro
