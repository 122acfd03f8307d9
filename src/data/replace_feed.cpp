#include "data/replace_feed.h"

#include "data/library_store.h"
#include "data/secret_vault.h"

namespace nuvaro {

ReplaceFeed::ReplaceFeed(std::shared_ptr<PullSource<LibraryChannel>> entries, std::shared_ptr<const SecretVault> vault,
                         int batchRows, int ahead)
    : entries_(std::move(entries)), vault_(std::move(vault)), batchRows_(size_t(std::max(1, batchRows))),
      ahead_(std::max(1, ahead))
{
    puller_ = std::thread([this]() { pullLoop(); });
    sealer_ = std::thread([this]() { sealLoop(); });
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

void ReplaceFeed::join()
{
    if (puller_.joinable())
        puller_.join();
    if (sealer_.joinable())
        sealer_.join();
}

namespace {
// Entries handed from the pulling thread to the sealing thread at a time: the sealing of a batch
// runs alongside its pulling, so a batch is ready soon after its last entry was read.
constexpr size_t kChunkRows = 10;
}  // namespace

void ReplaceFeed::pullLoop()
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this]() { return stopping_ || inFlight_ < ahead_; });
            if (stopping_)
                return;
            ++inFlight_;
        }
        size_t pulled = 0;
        for (;;) {
            Item item;
            const size_t want = std::min(kChunkRows, batchRows_ - pulled);
            item.entries.reserve(want);
            try {
                while (item.entries.size() < want) {
                    std::optional<LibraryChannel> entry = entries_->next();
                    if (!entry) {
                        item.last = true;
                        break;
                    }
                    item.entries.push_back(std::move(*entry));
                }
            } catch (...) {
                item.entries.clear();
                item.failure = std::current_exception();
                item.last = true;
            }
            pulled += item.entries.size();
            item.endOfBatch = item.last || pulled == batchRows_;
            const bool last = item.last;
            const bool endOfBatch = item.endOfBatch;
            {
                std::lock_guard lock(mutex_);
                if (stopping_)
                    return;
                toSeal_.push_back(std::move(item));
            }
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
    Sealed out;
    for (;;) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this]() { return stopping_ || !toSeal_.empty(); });
            if (stopping_)
                return;
            item = std::move(toSeal_.front());
            toSeal_.pop_front();
        }
        if (!out.failure) {
            if (item.failure) {
                // The entries pulled before the failure go with it: nothing of a failed stream is stored.
                out.rows.clear();
                out.failure = item.failure;
            } else {
                try {
                    out.rows.reserve(batchRows_);
                    for (LibraryChannel& e : item.entries) {
                        const std::string record = LibraryStore::secretRecord(e);
                        const QString secret =
                            vault_->sealUtf8(QByteArray::fromRawData(record.data(), qsizetype(record.size())),
                                             (QStringLiteral("channel:") + e.id).toUtf8());
                        out.rows.push_back(StagedRow{std::move(e.id), std::move(e.name), std::move(e.group),
                                                     std::move(e.tvg), secret, std::move(e.kind)});
                    }
                } catch (...) {
                    out.rows.clear();
                    out.failure = std::current_exception();
                }
            }
        }
        if (out.failure)
            item.last = true;
        if (!item.endOfBatch && !item.last)
            continue;
        out.last = item.last;
        const bool last = out.last;
        sealed_.push(std::move(out));
        out = Sealed();
        if (last)
            return;
    }
}

QCoro::Task<std::vector<StagedRow>> ReplaceFeed::next()
{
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
    if (!item || item->last)
        finished_ = true;
    if (!item)
        co_return std::vector<StagedRow>();
    if (item->failure)
        std::rethrow_exception(item->failure);
    handedOut_ = true;
    std::vector<StagedRow> rows = std::move(item->rows);
    co_return rows;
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
