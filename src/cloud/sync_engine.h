#pragma once
// One pass of the favourites-and-positions sync of the account playlists (sources "cloud-…"):
// push the store's pending changes (at most 10 × 200 of each kind), then pull the account's
// changes since the stored cursor (at most 10 pages) and apply each unless a newer local change
// is still pending.
//
//   SyncEngine engine(client, store);
//   co_await engine.run(token);     // CloudException or a store failure ends the pass and passes on
//
// A pass given a still-current test stops quietly at its next step once the test fails: after an
// unlink or a revocation has cleared the sync state, a pass still on its way must not store a
// cursor or apply the account's records again.

#include "cloud/cloud_client.h"
#include "data/library_store.h"

#include <QCoroTask>

#include <functional>

namespace nuvaro {

enum class SyncStatus { Done };

class SyncEngine {
public:
    static constexpr int kMaxPushPasses = 10;
    static constexpr int kMaxPullPages = 10;

    SyncEngine(CloudClient& client, LibraryStore& store) : client_(client), store_(store) {}

    QCoro::Task<SyncStatus> run(QString deviceToken, std::function<bool()> isCurrent = {});

private:
    QCoro::Task<> push(const QString& deviceToken);
    QCoro::Task<> pull(const QString& deviceToken);
    bool current() const { return !isCurrent_ || isCurrent_(); }

    CloudClient& client_;
    LibraryStore& store_;
    std::function<bool()> isCurrent_;
};

}  // namespace nuvaro
