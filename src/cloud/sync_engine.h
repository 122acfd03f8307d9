#pragma once
// One pass of the favourites-and-positions sync of the account playlists (sources "cloud-…"):
// push the store's pending changes (at most 10 × 200 of each kind), then pull the account's
// changes since the stored cursor (at most 10 pages) and apply each unless a newer local change
// is still pending.
//
//   SyncEngine engine(client, store);
//   co_await engine.run(token);     // CloudException or a store failure ends the pass and passes on

#include "cloud/cloud_client.h"
#include "data/library_store.h"

#include <QCoroTask>

namespace nuvaro {

enum class SyncStatus { Done };

class SyncEngine {
public:
    static constexpr int kMaxPushPasses = 10;
    static constexpr int kMaxPullPages = 10;

    SyncEngine(CloudClient& client, LibraryStore& store) : client_(client), store_(store) {}

    QCoro::Task<SyncStatus> run(QString deviceToken);

private:
    QCoro::Task<> push(const QString& deviceToken);
    QCoro::Task<> pull(const QString& deviceToken);

    CloudClient& client_;
    LibraryStore& store_;
};

}  // namespace nuvaro
