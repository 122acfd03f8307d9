// LibraryStore: favourites, watch progress, history, fetched details and the sync bookkeeping.

#include "data/library_store.h"

#include <QPointer>

#include <algorithm>

namespace nuvaro {

// Keeps what the user did with entries (favourites, positions, last-seen times) and the list of
// changes still to be synchronised. Each method packs its SQL into a job for the database
// connection and awaits it; values such as the clock time are captured before the job is queued.
// Local writes to cloud entries leave a mark in sync_dirty, which dirty() lists and applyRemote()
// weighs against incoming changes. Watch history lives in two tables: channels for ordinary
// entries, and episode_progress for ids that channels does not hold, which the series lists are
// built from.
void LibraryStore::markDirty(SqlConnection& c, const QString& id, const char* kind, qint64 changedMs)
{
    // Selecting from channels makes this a no-op for an unknown id or a source whose id does not
    // start with "cloud-". There is one mark per entry and kind: a second change only moves its
    // time, so marks at 1000 and then 3000 leave one row with 3000.
    c.prepare("INSERT INTO sync_dirty(channel_id,kind,changed_ms) SELECT id,?,? FROM channels WHERE id=? AND "
              "source_id LIKE 'cloud-%' ON CONFLICT(channel_id,kind) DO UPDATE SET changed_ms=excluded.changed_ms")
        .bindAll(kind, changedMs, id)
        .exec();
}

QCoro::Task<> LibraryStore::favorite(QString id, bool value)
{
    // Taken when the call starts, not when the job gets its turn, so a wait in the queue does not
    // make the change look newer to applyRemote().
    const qint64 now = clock_->nowMs();
    auto job = [id, value, now](SqlConnection& c) {
        c.prepare("UPDATE channels SET favorite=? WHERE id=?").bindAll(value ? 1 : 0, id).exec();
        markDirty(c, id, "fav", now);
    };
    co_await database_->run(std::move(job));
}

QCoro::Task<> LibraryStore::progress(QString id, qint64 positionMs, std::optional<QString> seriesId, QString sourceId)
{
    const qint64 now = clock_->nowMs();
    auto job = [id, positionMs, seriesId, sourceId, now](SqlConnection& c) {
        // The row count decides which table the id belongs to: zero means channels has no such
        // entry, and the position goes to episode_progress instead.
        const int changed =
            c.prepare("UPDATE channels SET position_ms=?,seen_at=? WHERE id=?").bindAll(positionMs, now, id).exec();
        if (changed > 0) {
            markDirty(c, id, "pos", now);
            // Keeps the ten latest entries in the history: an eleventh sends the oldest back to
            // seen_at 0. Its position_ms stays, so it can still be resumed.
            c.exec("UPDATE channels SET seen_at=0 WHERE seen_at>0 AND id NOT IN (SELECT id FROM channels WHERE "
                   "seen_at>0 ORDER BY seen_at DESC LIMIT 10)");
            return true;
        }
        // The EXISTS test stores nothing for a source that is gone, for instance when a last
        // position arrives after its removal. COALESCE keeps a series already known when this call
        // brings none.
        c.prepare("INSERT INTO episode_progress(id,source_id,position_ms,seen_at,series_id) SELECT ?,?,?,?,? WHERE "
                  "EXISTS (SELECT 1 FROM sources WHERE id=?) ON CONFLICT(id) DO UPDATE SET "
                  "position_ms=excluded.position_ms, seen_at=excluded.seen_at, "
                  "series_id=COALESCE(excluded.series_id, series_id)")
            .bindAll(id, sourceId, positionMs, now, seriesId, sourceId)
            .exec();
        return false;
    };
    // The store may be closed while the write runs (its queue is finished first): then nobody
    // listens for the revision any more.
    QPointer<LibraryStore> self(this);
    const bool stored = co_await database_->run(std::move(job));
    // Only an episode with a series can alter the series history, so a position stored in channels
    // does not raise the revision.
    if (self && !stored && seriesId)
        bumpHistoryRevision();
}

QCoro::Task<QMap<QString, qint64>> LibraryStore::episodePositions(QString sourceId)
{
    auto job = [sourceId](SqlConnection& c) {
        SqlStatement st = c.prepare("SELECT id, position_ms FROM episode_progress WHERE source_id=?");
        st.bind(1, sourceId);
        QMap<QString, qint64> out;
        while (st.step())
            out.insert(st.text(0), st.int64(1));
        return out;
    };
    co_return co_await readJob(std::move(job));
}

QCoro::Task<> LibraryStore::tagEpisodes(QString sourceId, QString seriesId, QStringList ids)
{
    auto job = [sourceId, seriesId, ids](SqlConnection& c) {
        // Fills in the series of episodes saved without one. The IS NULL test leaves existing tags
        // alone, so a repeated call changes nothing and raises no revision.
        SqlStatement st =
            c.prepare("UPDATE episode_progress SET series_id=? WHERE id=? AND source_id=? AND series_id IS NULL");
        int changed = 0;
        for (const QString& id : ids) {
            st.bindAll(seriesId, id, sourceId);
            changed += st.exec();
            // The one prepared statement is reset so that it can be bound again for the next id.
            st.reset();
        }
        return changed;
    };
    QPointer<LibraryStore> self(this);
    const int changed = co_await database_->run(std::move(job));
    if (self && changed > 0)
        bumpHistoryRevision();
}

QList<std::pair<QString, qint64>> LibraryStore::seriesHistory(SqlConnection& c, int limit)
{
    // One row per series, dated by its latest episode, newest first. Episodes at ten seconds or
    // less do not count, nor do those whose seen_at clearHistory() set to 0.
    SqlStatement st = c.prepare(
        "SELECT series_id, MAX(seen_at) AS t FROM episode_progress WHERE series_id IS NOT NULL AND seen_at>0 AND "
        "position_ms>10000 GROUP BY series_id ORDER BY t DESC LIMIT ?");
    st.bind(1, limit);
    QList<std::pair<QString, qint64>> out;
    while (st.step())
        out.append({st.text(0), st.int64(1)});
    return out;
}

QCoro::Task<QList<LibraryChannel>> LibraryStore::recentSeries()
{
    auto job = [this](SqlConnection& c) {
        QList<LibraryChannel> out;
        // Series ids are tags and may have no matching entry. Reading 48 candidates for 24 places
        // leaves room for those skipped.
        for (const auto& [seriesId, seen] : seriesHistory(c, 48)) {
            const QList<LibraryChannel> folder = queryChannels(
                c, ChannelQuery{.channelId = seriesId, .kind = QStringLiteral("series"), .limit = 1});
            if (!folder.isEmpty())
                out << folder.first();
            if (out.size() == 24)
                break;
        }
        return out;
    };
    co_return co_await readJob(std::move(job));
}

QCoro::Task<QList<LibraryChannel>> LibraryStore::withSeriesHistory(QList<LibraryChannel> entries)
{
    auto job = [this, entries](SqlConnection& c) {
        QList<LibraryChannel> out = entries;
        for (const auto& [seriesId, seen] : seriesHistory(c, 10)) {
            const QList<LibraryChannel> folder = queryChannels(
                c, ChannelQuery{.channelId = seriesId, .kind = QStringLiteral("series"), .limit = 1});
            if (folder.isEmpty())
                continue;
            const QString& id = folder.first().id;
            // A series already in the list keeps its place and its own seenAt; it is not added
            // twice.
            if (std::any_of(out.begin(), out.end(), [&](const LibraryChannel& e) { return e.id == id; }))
                continue;
            LibraryChannel copy = folder.first();
            // The series entry takes the time of its latest episode, so it sorts among the others
            // by when it was watched: entries at 900 and 500 with a series at 700 give 900, 700,
            // 500.
            copy.seenAt = seen;
            out << copy;
        }
        // Stable, so entries with equal times keep the caller's order, and added series come after
        // them.
        std::stable_sort(out.begin(), out.end(),
                         [](const LibraryChannel& a, const LibraryChannel& b) { return a.seenAt > b.seenAt; });
        if (out.size() > 10)
            out.resize(10);
        return out;
    };
    co_return co_await readJob(std::move(job));
}

QCoro::Task<> LibraryStore::clearHistory()
{
    const qint64 now = clock_->nowMs();
    auto job = [now](SqlConnection& c) {
        // One transaction, so the clearing time and both resets take effect together.
        // applyRemote() compares against that time to keep older remote views out of the history.
        SqlTransactionGuard tx(c);
        c.prepare("INSERT INTO preferences VALUES(?,?) ON CONFLICT(key) DO UPDATE SET value=excluded.value")
            .bindAll("historyClearedAt", QString::number(now))
            .exec();
        c.exec("UPDATE channels SET seen_at=0 WHERE seen_at<>0");
        // Only the seen times go; positions stay, and episodePositions() still returns them.
        c.exec("UPDATE episode_progress SET seen_at=0 WHERE seen_at<>0");
        tx.commit();
    };
    co_await database_->run(std::move(job));
}

QCoro::Task<> LibraryStore::cacheMediaMetadata(LibraryChannel entry, MediaMetadata metadata)
{
    // The job holds its own share of the vault and does not touch the store.
    auto vault = vault_;
    auto job = [vault, entry, metadata](SqlConnection& c) {
        QString stored;
        {
            SqlStatement st = c.prepare("SELECT secret FROM channels WHERE id=? AND source_id=?");
            st.bindAll(entry.id, entry.sourceId);
            if (!st.step())
                return;
            stored = st.text(0);
        }
        // The context must match the one the record was sealed with; nuvaro_same_record in the
        // replacement builds the same "channel:" text.
        const QString context = QStringLiteral("channel:") + entry.id;
        const QString plain = vault->unsealNow(stored, context);
        std::optional<Json> record = parseJson(plain.toUtf8());
        if (!record || !record->is_object())
            throw CodedError(QStringLiteral("unreadable_entry"));
        const Json* url = member(*record, "url");
        if (!url || !url->is_string() || toQString(url->get_ref<const std::string&>()) != entry.url)
            return;  // refreshed with another address since the entry was read
        const Json* old = member(*record, "metadata");
        // Details stored earlier are the base of the merge, so a partial fetch builds on them. The
        // other members of the record are written back as they were read.
        const MediaMetadata merged = (old ? MediaMetadata::fromMap(*old) : MediaMetadata()).merge(metadata);
        (*record)["metadata"] = merged.toJson();
        // The replace handler turns invalid UTF-8 into replacement characters, where the default
        // one would throw.
        const QString resealed =
            vault->sealNow(toQString(record->dump(-1, ' ', false, Json::error_handler_t::replace)), context);
        // Matches only while the row still holds the sealed text read above; otherwise nothing is
        // written.
        c.prepare("UPDATE channels SET secret=? WHERE id=? AND source_id=? AND secret=?")
            .bindAll(resealed, entry.id, entry.sourceId, stored)
            .exec();
    };
    co_await database_->run(std::move(job));
}

QCoro::Task<QList<DirtyChange>> LibraryStore::dirty(QString kind)
{
    auto job = [kind](SqlConnection& c) {
        // Oldest changes first, at most 200 a call. The join passes over marks whose entry no
        // longer exists; pruneDirty() deletes those.
        SqlStatement st = c.prepare(
            "SELECT d.channel_id, d.changed_ms, c.source_id, c.kind AS item_type, c.favorite, c.position_ms FROM "
            "sync_dirty d JOIN channels c ON c.id=d.channel_id WHERE d.kind=? ORDER BY d.changed_ms LIMIT ?");
        st.bindAll(kind, 200);
        QList<DirtyChange> out;
        while (st.step())
            out << DirtyChange{st.text(0), st.text(2), st.text(3), st.int64(4) == 1, st.int64(5), st.int64(1)};
        return out;
    };
    co_return co_await database_->run(std::move(job));
}

QCoro::Task<bool> LibraryStore::applyRemote(QString id, QString kind, QString sourceId, qint64 changedMs,
                                            std::optional<bool> favorite, std::optional<qint64> positionMs)
{
    auto job = [id, kind, sourceId, changedMs, favorite, positionMs](SqlConnection& c) {
        {
            SqlStatement st = c.prepare("SELECT changed_ms FROM sync_dirty WHERE channel_id=? AND kind=?");
            st.bindAll(id, kind);
            // A later local change wins: with a mark at 5000, a remote change of 4000 is refused
            // and one of 5000 is applied. True means it was not refused, even if no row matched.
            if (st.step() && st.int64(0) > changedMs)
                return false;
        }
        if (kind == QLatin1String("fav")) {
            c.prepare("UPDATE channels SET favorite=? WHERE id=? AND source_id=?")
                .bindAll(favorite.value_or(false) ? 1 : 0, id, sourceId)
                .exec();
        } else {
            // The position is always taken, but the entry returns to the history only if the
            // change is later than the last clearing. Cleared at 2000, a change of 1500 gets
            // seen_at 0 and one of 2500 gets 2500. The preference is stored as text, hence the
            // cast; without one, 0 applies.
            c.prepare("UPDATE channels SET position_ms=?, seen_at=CASE WHEN ? > COALESCE((SELECT CAST(value AS INTEGER) "
                      "FROM preferences WHERE key='historyClearedAt'),0) THEN ? ELSE 0 END WHERE id=? AND source_id=?")
                .bindAll(positionMs.value_or(0), changedMs, changedMs, id, sourceId)
                .exec();
        }
        return true;
    };
    co_return co_await database_->run(std::move(job));
}

QCoro::Task<> LibraryStore::pruneDirty()
{
    auto job = [](SqlConnection& c) { c.exec("DELETE FROM sync_dirty WHERE channel_id NOT IN (SELECT id FROM channels)"); };
    co_await database_->run(std::move(job));
}

QCoro::Task<std::optional<QString>> LibraryStore::syncState()
{
    auto job = [](SqlConnection& c) -> std::optional<QString> {
        SqlStatement st = c.prepare("SELECT value FROM sync_state WHERE key=?");
        st.bind(1, "since");
        if (!st.step())
            return std::nullopt;
        return st.text(0);
    };
    co_return co_await database_->run(std::move(job));
}

QCoro::Task<> LibraryStore::clearSyncState()
{
    auto job = [](SqlConnection& c) {
        c.exec("DELETE FROM sync_state");
        // Pending marks go too, so local changes not yet passed on are no longer listed by
        // dirty(). The entries keep their values.
        c.exec("DELETE FROM sync_dirty");
    };
    co_await database_->run(std::move(job));
}

}  // namespace nuvaro
