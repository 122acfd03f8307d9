#pragma once
// The reading side of a bulk replacement. One thread pulls the entry stream (which may download
// and parse as it goes) in batches; a second one builds each batch's rows and seals their
// records as they arrive. The store takes the sealed batches in stream order while it stages the ones before,
// so pulling, sealing and writing overlap. At most `ahead` batches are pulled and not yet
// staged: the one the store works on and `ahead` - 1 beyond it.

#include "base/async.h"
#include "base/pull_source.h"
#include "data/library_records.h"

#include <QCoroTask>
#include <condition_variable>
#include <deque>
#include <exception>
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
                int batchRows, int ahead);
    // Stops and waits for both threads.
    ~ReplaceFeed();
    ReplaceFeed(const ReplaceFeed&) = delete;
    ReplaceFeed& operator=(const ReplaceFeed&) = delete;

    // The next sealed batch in stream order (calling it says the batch before is staged), full except for the last one; an empty batch once
    // the stream has ended. A failure of the stream or of sealing is rethrown here, after the
    // batches that came before it.
    QCoro::Task<std::vector<StagedRow>> next();

    // Stops reading; completes once neither thread touches the stream any more.
    QCoro::Task<> stop();

private:
    struct Item {
        std::vector<LibraryChannel> entries;
        std::exception_ptr failure;
        bool last = false;        // the stream ended (or failed) after these entries
        bool endOfBatch = false;  // these entries complete a batch
    };
    struct Sealed {
        std::vector<StagedRow> rows;
        std::exception_ptr failure;
        bool last = false;
    };

    void pullLoop();
    void sealLoop();
    void join();

    std::shared_ptr<PullSource<LibraryChannel>> entries_;
    std::shared_ptr<const SecretVault> vault_;
    const size_t batchRows_;
    const int ahead_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> toSeal_;
    int inFlight_ = 0;  // batches being pulled, or pulled and not yet staged (taken back by the following next())
    bool stopping_ = false;
    bool finished_ = false;  // next() has handed out the end or a failure
    bool handedOut_ = false;  // next() handed out a batch that is still counted in inFlight_

    AsyncQueue<Sealed> sealed_;
    std::thread puller_;
    std::thread sealer_;
};

}  // namespace nuvaro
