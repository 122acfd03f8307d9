#include "cloud/sync_engine.h"

#include "data/sql.h"

#include <exception>
#include <vector>

namespace nuvaro {

namespace {

const QString kCloudPrefix = QStringLiteral("cloud-");

// The account's playlist id of a library source, or none for a source that is not an account playlist.
std::optional<QString> playlistIdOf(const QString& sourceId)
{
    if (!sourceId.startsWith(kCloudPrefix) || sourceId.size() <= kCloudPrefix.size())
        return std::nullopt;
    return sourceId.mid(kCloudPrefix.size());
}

struct ReadChange {
    QString channelId;
    QString kind;
    qint64 changedMs;
};

}  // namespace

QCoro::Task<SyncStatus> SyncEngine::run(QString deviceToken, std::function<bool()> isCurrent)
{
    isCurrent_ = std::move(isCurrent);
    if (!current())
        co_return SyncStatus::Done;
    co_await store_.pruneDirty();
    if (!current())
        co_return SyncStatus::Done;
    co_await push(deviceToken);
    if (!current())
        co_return SyncStatus::Done;
    co_await pull(deviceToken);
    co_return SyncStatus::Done;
}

QCoro::Task<> SyncEngine::push(const QString& deviceToken)
{
    for (int pass = 0; pass < kMaxPushPasses; ++pass) {
        const QList<DirtyChange> favorites = co_await store_.dirty(QStringLiteral("fav"));
        if (!current())
            co_return;
        const QList<DirtyChange> positions = co_await store_.dirty(QStringLiteral("pos"));
        if (favorites.isEmpty() && positions.isEmpty())
            co_return;
        if (!current())
            co_return;

        QList<FavoriteSync> favoriteRecords;
        QList<ProgressSync> progressRecords;
        QList<ReadChange> read;
        for (const DirtyChange& change : favorites) {
            read.append({change.channelId, QStringLiteral("fav"), change.changedMs});
            if (auto playlist = playlistIdOf(change.sourceId)) {
                favoriteRecords.append(
                    FavoriteSync{*playlist, change.itemType, change.channelId, !change.favorite, change.changedMs});
            }
        }
        for (const DirtyChange& change : positions) {
            read.append({change.channelId, QStringLiteral("pos"), change.changedMs});
            if (auto playlist = playlistIdOf(change.sourceId)) {
                progressRecords.append(
                    ProgressSync{*playlist, change.itemType, change.channelId, change.positionMs, 0, change.changedMs});
            }
        }
        if (!favoriteRecords.isEmpty() || !progressRecords.isEmpty()) {
            auto pushing = client_.syncPush(deviceToken, favoriteRecords, progressRecords);
            co_await std::move(pushing);
            if (!current())
                co_return;  // sent, but no longer this link's: the changes stay pending
        }

        // Only the changes up to the times read go: one made again meanwhile stays pending.
        auto job = [read](SqlConnection& c) {
            SqlTransactionGuard tx(c);
            for (const ReadChange& change : read) {
                c.prepare("DELETE FROM sync_dirty WHERE channel_id=? AND kind=? AND changed_ms<=?")
                    .bindAll(change.channelId, change.kind, change.changedMs)
                    .exec();
            }
            tx.commit();
        };
        co_await store_.database().run(std::move(job));
        if (!current())
            co_return;
    }
}

QCoro::Task<> SyncEngine::pull(const QString& deviceToken)
{
    for (int page = 0; page < kMaxPullPages; ++page) {
        const std::optional<QString> cursor = co_await store_.syncState();
        if (!current())
            co_return;
        auto pulling = client_.syncPull(deviceToken, cursor);
        const SyncPage received = co_await std::move(pulling);

        // Every record of the page goes to the database at once, favourites first, each in the
        // page's order: the store's one connection applies them one after another without a
        // round trip between them. All are awaited before the cursor moves on.
        if (!current())
            co_return;
        std::vector<QCoro::Task<bool>> applying;
        applying.reserve(size_t(received.favorites.size() + received.progress.size()));
        for (const FavoriteSync& f : received.favorites) {
            applying.push_back(store_.applyRemote(f.itemRef, QStringLiteral("fav"), kCloudPrefix + f.playlistId,
                                                  f.updatedMs, !f.deleted));
        }
        for (const ProgressSync& p : received.progress) {
            // A negative position from the account is no position at all.
            applying.push_back(store_.applyRemote(p.itemRef, QStringLiteral("pos"), kCloudPrefix + p.playlistId,
                                                  p.updatedMs, std::nullopt, qMax<qint64>(0, p.positionMs)));
        }
        std::exception_ptr failure;
        for (QCoro::Task<bool>& task : applying) {
            try {
                co_await std::move(task);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        if (!current())
            co_return;
        const QString next = received.nextCursor;
        auto job = [next](SqlConnection& c) {
            c.prepare("INSERT INTO sync_state VALUES(?,?) ON CONFLICT(key) DO UPDATE SET value=excluded.value")
                .bindAll(QStringLiteral("since"), next)
                .exec();
        };
        co_await store_.database().run(std::move(job));
        if (!received.hasMore || !current())
            co_return;
    }
}

}  // namespace nuvaro
