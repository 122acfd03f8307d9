// LibraryStore::replace: the bulk replacement of a source's entries.

#include "data/library_store.h"

#include "base/async.h"
#include "data/replace_feed.h"
#include "data/secret_vault.h"
#include "sourcekit/iptv_exception.h"

#include <QTimer>

#include <algorithm>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace nuvaro {

namespace {

constexpr int kFlushRows = 100;
// Batches pulled and not yet staged: the one being staged and the next one, pulled and sealed
// meanwhile.
constexpr int kFeedAhead = 2;
constexpr qint64 kWindow = 1000;
// Windows committed together at most (see the refresh below).
constexpr int kWindowsPerCommit = 25;
constexpr int kDeleteChunk = 500;
// The indexes whose planner statistics a replacement renews, so that a group page searches the
// group index rather than the kind index.
constexpr const char* kAnalysedIndexes[] = {"channels_group", "channels_kind", "channels_favorite", "channels_source"};
// Row numbers of channels searched per statement for vanished entries (see below).
constexpr qint64 kVanishedSlice = 50'000;
// Staged rows deleted per statement when the staging table is emptied (see below).
constexpr qint64 kEmptySlice = 20'000;

const char* kUpsertSource =
    "INSERT INTO sources(id,name,config) VALUES(?,?,?) ON CONFLICT(id) DO UPDATE SET "
    "name=excluded.name,config=excluded.config";
const char* kCopyAll =
    "INSERT INTO channels(id,source_id,name,grp,tvg,secret,kind) SELECT id,?,name,grp,tvg,secret,kind FROM staging "
    "WHERE true ON CONFLICT(id) DO UPDATE SET name=excluded.name,grp=excluded.grp,tvg=excluded.tvg,"
    "secret=excluded.secret,kind=excluded.kind";
// A refresh leaves a stored row alone when nothing of it changed: its columns are equal and its
// sealed record opens to the same text as the new one (each import seals with fresh nonces, so
// the sealed texts always differ). Rewriting such a row updated five indexes for nothing, and
// an unchanged refresh rewrote every row of the source.
const char* kCopyWindow =
    "INSERT INTO channels(id,source_id,name,grp,tvg,secret,kind) SELECT id,?,name,grp,tvg,secret,kind FROM staging "
    "WHERE rowid>=? AND rowid<? ON CONFLICT(id) DO UPDATE SET name=excluded.name,grp=excluded.grp,tvg=excluded.tvg,"
    "secret=excluded.secret,kind=excluded.kind WHERE name IS NOT excluded.name OR grp IS NOT excluded.grp OR "
    "tvg IS NOT excluded.tvg OR kind IS NOT excluded.kind OR NOT nuvaro_same_record(id,secret,excluded.secret)";

// nuvaro_same_record(id, sealed, sealed): 1 when both sealed records of the entry open to the
// same text, 0 otherwise (also when either does not open). Its data: the vault.
void sameRecordFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    const auto* vault = static_cast<const SecretVault*>(sqlite3_user_data(context));
    int same = 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && sqlite3_value_type(argv[1]) == SQLITE_TEXT &&
        sqlite3_value_type(argv[2]) == SQLITE_TEXT) {
        const std::string entryContext = "channel:" + std::string(valueText(argv[0]));
        try {
            same = vault->unsealUtf8(valueText(argv[1]), entryContext) == vault->unsealUtf8(valueText(argv[2]), entryContext);
        } catch (...) {
            same = 0;
        }
    }
    sqlite3_result_int(context, same);
}

const char* kStagingBounds = "SELECT MIN(rowid) lo, MAX(rowid) hi FROM staging";
const char* kChannelBounds = "SELECT (SELECT MIN(rowid) FROM channels), (SELECT MAX(rowid) FROM channels)";

// The first and last row number that a bounds statement above answers.
std::pair<qint64, qint64> rowBounds(SqlConnection& c, const char* sql)
{
    SqlStatement st = c.prepare(sql);
    st.step();
    return {st.int64(0), st.int64(1)};
}

// The staging row of each id staged so far in one replacement. The staging table has no key: new
// ids are random, and keeping a key on them in order took most of the staging time (every batch
// dirtied about one index page per row, written out again and again). This table holds a 64-bit
// hash of each id (seeded per process, so that no list can be made to crowd it) with its row number; a hash seen before is checked against the id staged in
// that row, and the rare other id with the same hash goes to an exact map. Used on the database
// thread only, by one job at a time.
class StagedIds {
public:
    // The row the id was staged in, or 0. idAt: a statement of the job, prepared on first use.
    qint64 find(SqlConnection& c, std::optional<SqlStatement>& idAt, const QString& id) const
    {
        const qint64 row = candidate(id);
        if (!row)
            return 0;
        if (!idAt)
            idAt.emplace(c.prepare("SELECT id FROM staging WHERE rowid=?"));
        idAt->bind(1, row);
        const bool same = idAt->step() && idAt->text(0) == id;
        idAt->reset();
        return same ? row : 0;
    }
    // The one row the id can have been staged in (0: none). The id may be another one there, so
    // the caller compares.
    qint64 candidate(const QString& id) const
    {
        if (!exact_.isEmpty()) {
            const auto it = exact_.constFind(id);
            if (it != exact_.constEnd())
                return *it;
        }
        return slots_[slotOf(hashOf(id))].row;
    }
    // The last row staged so far (0: none).
    qint64 lastRow() const { return lastRow_; }
    void add(const QString& id, qint64 row)
    {
        lastRow_ = std::max(lastRow_, row);
        const quint64 hash = hashOf(id);
        Slot& slot = slots_[slotOf(hash)];
        if (slot.hash) {
            exact_.insert(id, row);
            return;
        }
        slot = Slot{hash, row};
        if (++used_ * 2 > slots_.size())
            grow();
    }

private:
    struct Slot {
        quint64 hash = 0;  // 0: empty
        qint64 row = 0;
    };
    static quint64 hashOf(const QString& id)
    {
        const quint64 h = qHash(QStringView(id), QHashSeed::globalSeed());
        return h ? h : 1;
    }
    size_t slotOf(quint64 hash) const
    {
        const size_t mask = slots_.size() - 1;
        size_t at = size_t(hash) & mask;
        while (slots_[at].hash && slots_[at].hash != hash)
            at = (at + 1) & mask;
        return at;
    }
    void grow()
    {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.hash)
                slots_[slotOf(s.hash)] = s;
    }

    std::vector<Slot> slots_ = std::vector<Slot>(1 << 12);
    size_t used_ = 0;
    qint64 lastRow_ = 0;
    QHash<QString, qint64> exact_;
};

// Stages one batch in one transaction: a new id gets a row, an id staged before gets the values of
// this arrival in its first row. The staging table keeps no journal (see prepareStaging), and
// SQLite leaves a rollback without one undefined: a batch that fails is committed as far as it
// went and its new rows deleted again, then the failure passes on (and the replacement, failing,
// empties the table).
void stageBatch(SqlConnection& c, const std::vector<StagedRow>& rows, StagedIds& ids)
{
    const qint64 before = ids.lastRow();
    c.exec("BEGIN");
    try {
        SqlStatement insert = c.prepare("INSERT INTO staging(id,name,grp,tvg,secret,kind) VALUES(?,?,?,?,?,?)");
        std::optional<SqlStatement> idAt;
        std::optional<SqlStatement> update;
        for (const StagedRow& row : rows) {
            if (const qint64 at = ids.find(c, idAt, row.id)) {
                // Again: the values of the last arrival, in the place of the first.
                if (!update)
                    update.emplace(c.prepare("UPDATE staging SET name=?,grp=?,tvg=?,secret=?,kind=? WHERE rowid=?"));
                update->bindAll(row.name, row.group, row.tvg, row.secret, row.kind, at);
                update->exec();
                update->reset();
                continue;
            }
            insert.bindAll(row.id, row.name, row.group, row.tvg, row.secret, row.kind);
            insert.exec();
            insert.reset();
            ids.add(row.id, c.lastInsertRowid());
        }
        c.exec("COMMIT");
    } catch (...) {
        try {
            if (c.inTransaction())
                c.exec("COMMIT");
        } catch (...) {
            // Only when even the commit fails: the connection must not stay inside the transaction.
            if (c.inTransaction()) {
                try {
                    c.exec("ROLLBACK");
                } catch (...) {
                }
            }
        }
        try {
            c.prepare("DELETE FROM staging WHERE rowid>?").bindAll(before).exec();
        } catch (...) {
            // The replacement empties the whole table as it fails.
        }
        throw;
    }
}

// nuvaro_staged_row(id): StagedIds::candidate, for the statement that finds vanished entries. Its
// data: the staged ids.
void stagedRowFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    const auto* ids = static_cast<const StagedIds*>(sqlite3_user_data(context));
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int64(context, 0);
        return;
    }
    const std::string_view text = valueText(argv[0]);
    sqlite3_result_int64(context, ids->candidate(QString::fromUtf8(text.data(), qsizetype(text.size()))));
}

// When a first import brings at least as many rows as the library holds, the secondary indexes
// of the entries are dropped before the copy and built again after it, inside the same
// transaction. Building an index sorts its keys once; keeping it while rows arrive in list order
// put each key at a random place, and took most of the copy's time on a large list. The indexes
// come back from their own stored definitions, with their planner statistics.
class IndexRebuild {
public:
    explicit IndexRebuild(SqlConnection& c) : c_(c)
    {
        const qint64 staged = count("SELECT count(*) FROM staging");
        const qint64 stored = count("SELECT count(*) FROM channels");
        if (staged < stored)
            return;
        SqlStatement st = c.prepare(
            "SELECT name, sql FROM sqlite_master WHERE type='index' AND tbl_name='channels' AND sql IS NOT NULL");
        while (st.step())
            indexes_.push_back({st.text(0), st.text(1)});
        if (count("SELECT count(*) FROM sqlite_master WHERE name='sqlite_stat1'") > 0) {
            // The statistics of the indexes dropped below (a drop takes them along).
            SqlStatement stats = c.prepare(
                "SELECT idx, stat FROM sqlite_stat1 JOIN sqlite_master ON type='index' AND name=idx "
                "WHERE tbl='channels' AND sql IS NOT NULL");
            while (stats.step())
                statistics_.push_back({stats.text(0), stats.text(1)});
        }
        for (const auto& index : indexes_)
            c.exec(("DROP INDEX \"" + index.first + "\"").toStdString());
    }
    IndexRebuild(const IndexRebuild&) = delete;
    IndexRebuild& operator=(const IndexRebuild&) = delete;

    // Builds the dropped indexes again (a failure before this rolls the whole transaction back,
    // the drops with it).
    void finish() const
    {
        if (indexes_.empty())
            return;
        // The sort of each build takes memory of its own: the page cache makes room for it.
        c_.exec("PRAGMA cache_size = -16384");
        for (const auto& index : indexes_)
            c_.exec(index.second.toStdString());
        SqlDatabase::setBulkWriting(c_, true);
        for (const auto& [index, stat] : statistics_)
            c_.prepare("INSERT INTO sqlite_stat1(tbl,idx,stat) VALUES('channels',?,?)").bindAll(index, stat).exec();
    }

private:
    qint64 count(const char* sql)
    {
        SqlStatement st = c_.prepare(sql);
        st.step();
        return st.int64(0);
    }

    SqlConnection& c_;
    std::vector<std::pair<QString, QString>> indexes_;     // name, definition
    std::vector<std::pair<QString, QString>> statistics_;  // index, statistics
};

}  // namespace

struct LibraryStore::WriteTurn {
    LibraryStore& store;
    bool await_ready()
    {
        if (store.writing_)
            return false;
        store.writing_ = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> h) { store.writeQueue_.push_back(h); }
    void await_resume() {}
};

QCoro::Task<> LibraryStore::replace(Source source, std::shared_ptr<EntryStream> entries,
                                    std::function<bool()> isCurrent, QSet<QString> keptKinds)
{
    WriteTurn turn{*this};
    co_await turn;
    // Whatever this replacement ends in, the next one in the chain starts after it.
    struct HandOn {
        LibraryStore* store;
        ~HandOn()
        {
            if (store->writeQueue_.empty()) {
                store->writing_ = false;
                return;
            }
            std::coroutine_handle<> next = store->writeQueue_.front();
            store->writeQueue_.pop_front();
            detail::postTo(detail::threadContext(), [next]() { next.resume(); });
        }
    } handOn{this};
    co_await replaceBody(std::move(source), std::move(entries), std::move(isCurrent), std::move(keptKinds));
}

QCoro::Task<> LibraryStore::yieldToReaders()
{
    const qint64 start = clock_->monotonicMs();
    while (activeReaders_ > 0 && clock_->monotonicMs() - start < kYieldLimitMs)
        co_await delay(kYieldStepMs);
}

QCoro::Task<> LibraryStore::refreshStatistics()
{
    // Planner statistics after a refresh, one index at a time, stepping aside for reads in
    // between.
    for (const char* index : kAnalysedIndexes) {
        co_await yieldToReaders();
        const std::string sql = std::string("ANALYZE ") + index;
        auto job = [sql](SqlConnection& c) { c.exec(sql); };
        co_await database_->run(std::move(job));
        database_->statisticsChanged();
    }
}

QCoro::Task<> LibraryStore::replaceBody(Source source, std::shared_ptr<EntryStream> entries,
                                        std::function<bool()> isCurrent, QSet<QString> keptKinds)
{
    auto checkCurrent = [&isCurrent]() {
        if (isCurrent && !isCurrent())
            throw FormatError(QStringLiteral("cancelled_import"));
    };
    checkCurrent();

    auto prepareStaging = [](SqlConnection& c) {
        c.exec("CREATE TEMP TABLE IF NOT EXISTS staging (id TEXT NOT NULL, name TEXT NOT NULL, grp TEXT NOT NULL, "
               "tvg TEXT, secret TEXT NOT NULL, kind TEXT NOT NULL)");
        // The staging table keeps no rollback journal. What it holds is thrown away whenever a
        // replacement fails, so a journal protected nothing, and it cost a lot: every batch
        // saved the old content of the scattered index pages it rewrote, and emptying the
        // table saved every page of it (in memory, or on disk, which then slowed the batches of
        // the next replacement). Batches insert one row per statement, so a failing statement
        // leaves no half-written row behind, and a failed batch is never rolled back (stageBatch).
        c.exec("PRAGMA temp.journal_mode = OFF");
        c.exec("DELETE FROM staging");
        SqlDatabase::setBulkWriting(c, true);
    };
    co_await database_->run(std::move(prepareStaging));

    std::exception_ptr failure;
    bool refreshed = false;
    bool windowed = false;  // the refresh steps began
    bool analysed = false;  // the statistics came with a first import
    try {
        // Streaming: the feed pulls and seals batches of 100 ahead, checking every entry as it is
        // pulled and every run before it is sealed; each batch is checked again once sealed, then
        // staged in one transaction, stepping aside for reads first.
        qint64 count = 0;
        std::exception_ptr streamFailure;
        ReplaceFeed feed(entries, vault_, kFlushRows, kFeedAhead, isCurrent);
        // A stream that stalls (a silent or trickling download) brings no entry to check: the
        // test is also asked while the replacement waits, and a cancellation stops the stream at once.
        QTimer watch;
        if (isCurrent) {
            watch.setInterval(kYieldStepMs);
            QObject::connect(&watch, &QTimer::timeout, [&feed, &isCurrent]() {
                if (!isCurrent())
                    feed.abandon(std::make_exception_ptr(FormatError(QStringLiteral("cancelled_import"))));
            });
            watch.start();
        }
        auto stagedIds = std::make_shared<StagedIds>();
        try {
            for (;;) {
                auto taking = feed.next();
                std::vector<StagedRow> rows = co_await taking;
                if (rows.empty())
                    break;
                count += qint64(rows.size());
                checkCurrent();  // after sealing
                co_await yieldToReaders();
                checkCurrent();
                auto stage = [rows = std::move(rows), stagedIds](SqlConnection& c) { stageBatch(c, rows, *stagedIds); };
                co_await database_->run(std::move(stage));
                checkCurrent();
            }
        } catch (...) {
            streamFailure = std::current_exception();
        }
        watch.stop();
        if (streamFailure) {
            // The stream is cancelled first, so that a pull blocked in it (a stalled download)
            // returns; then the feed's threads are waited for, before the failure passes on.
            entries->cancel();
            auto stopping = feed.stop();
            co_await stopping;
            // A stream stopped by a cancellation fails with its own code: the cancellation is what happened.
            if (isCurrent && !isCurrent())
                throw FormatError(QStringLiteral("cancelled_import"));
            std::rethrow_exception(streamFailure);
        }
        if (count == 0)
            throw FormatError(QStringLiteral("empty_playlist"));

        const QString sourceId = source.id;
        const QString sealedConfig =
            vault_->sealNow(toQString(source.config.dump()), QStringLiteral("source:") + source.id);
        auto upsertSource = [sourceId, name = source.name, sealedConfig](SqlConnection& c) {
            c.prepare(kUpsertSource).bindAll(sourceId, name, sealedConfig).exec();
        };

        auto hasEntries = [sourceId](SqlConnection& c) {
            SqlStatement st = c.prepare("SELECT 1 FROM channels WHERE source_id=? LIMIT 1");
            st.bind(1, sourceId);
            return st.step();
        };
        const bool refresh = co_await database_->run(std::move(hasEntries));

        if (!refresh) {
            // The staged ids are needed no more: their memory goes before the copy fills the cache.
            stagedIds.reset();
            // First import: all or nothing. Statements of others wait until it ends; the store's
            // reads meanwhile answer from what was committed before.
            std::unique_ptr<SqlTransaction> tx = co_await database_->transaction(SqlDatabase::Reads::Aside);
            checkCurrent();
            co_await tx->run(std::move(upsertSource));
            auto copyAll = [sourceId](SqlConnection& c) {
                const IndexRebuild rebuild(c);
                c.prepare(kCopyAll).bindAll(sourceId).exec();
                rebuild.finish();
                // The planner statistics come with the entries, in the same commit: the reads
                // that went on meanwhile (from the read-only connection) see both at once.
                for (const char* index : kAnalysedIndexes) {
                    try {
                        c.exec(std::string("ANALYZE ") + index);
                    } catch (const SqlError&) {
                        // Statistics only guide the query planner.
                    }
                }
            };
            co_await tx->run(std::move(copyAll));
            checkCurrent();
            co_await tx->commit();
            database_->statisticsChanged();
            analysed = true;
        } else {
            // Refresh: each step commits by itself, stepping aside for reads before each.
            windowed = true;
            co_await yieldToReaders();
            checkCurrent();
            co_await database_->run(std::move(upsertSource));

            auto bounds = [](SqlConnection& c) { return rowBounds(c, kStagingBounds); };
            const auto [lo, hi] = co_await database_->run(std::move(bounds));
            // Windows are committed a few at a time: each commit writes every page it touched to
            // the log, and a window of scattered rows touches most pages of every index, so
            // committing each one alone wrote the indexes out a hundred times per 100,000 rows.
            // The group is committed at once when a read or any other job waits for the
            // connection (with the short checkpoint limit, so that they wait for little), and
            // also when a step fails, so every window done stays.
            std::unique_ptr<SqlTransaction> group;
            int grouped = 0;
            bool shortCheckpoints = false;
            std::exception_ptr windowFailure;
            try {
                for (qint64 start = lo; start <= hi; start += kWindow) {
                    const bool othersWait = activeReaders_ > 0 || database_->hasWaitingJobs();
                    if (group && (grouped == kWindowsPerCommit || othersWait)) {
                        if (othersWait != shortCheckpoints) {
                            shortCheckpoints = othersWait;
                            auto limit = [othersWait](SqlConnection& c) {
                                SqlDatabase::setCheckpointPages(c, othersWait ? SqlDatabase::kShortCheckpointPages
                                                                              : SqlDatabase::kCheckpointPages);
                            };
                            co_await group->run(std::move(limit));
                        }
                        co_await group->commit();
                        group.reset();
                    }
                    co_await yieldToReaders();
                    checkCurrent();
                    if (!group) {
                        group = co_await database_->transaction();
                        grouped = 0;
                    }
                    auto window = [sourceId, start, vault = vault_](SqlConnection& c) {
                        const ScopedSqlFunction sameRecord(c, "nuvaro_same_record", 3, vault.get(), &sameRecordFunction);
                        c.prepare(kCopyWindow).bindAll(sourceId, start, start + kWindow).exec();
                    };
                    co_await group->run(std::move(window));
                    ++grouped;
                }
            } catch (...) {
                windowFailure = std::current_exception();
            }
            if (group)
                co_await group->commit();
            if (shortCheckpoints) {
                auto restore = [](SqlConnection& c) { SqlDatabase::setCheckpointPages(c, SqlDatabase::kCheckpointPages); };
                co_await database_->run(std::move(restore));
            }
            if (windowFailure)
                std::rethrow_exception(windowFailure);

            co_await yieldToReaders();
            checkCurrent();
            // The vanished ids, read a slice of row numbers at a time (stepping aside for reads
            // in between): one statement over every entry of a large source took long enough to
            // hold up a read. The slices cover all rows, so the ids are the same, in the same order.
            const QStringList kept(keptKinds.begin(), keptKinds.end());
            auto channelBounds = [](SqlConnection& c) { return rowBounds(c, kChannelBounds); };
            const auto [firstRow, lastRow] = co_await database_->run(std::move(channelBounds));
            QStringList gone;
            for (qint64 from = firstRow; from <= lastRow; from += kVanishedSlice) {
                if (from != firstRow)
                    co_await yieldToReaders();
                auto vanished = [sourceId, kept, from, stagedIds](SqlConnection& c) {
                    // "id NOT IN (SELECT id FROM staging)", answered through the staged rows' table
                    // (the staging table has no index on id).
                    const ScopedSqlFunction stagedRow(c, "nuvaro_staged_row", 1, stagedIds.get(), &stagedRowFunction);
                    QString sql = QStringLiteral(
                        "SELECT id FROM channels WHERE source_id=? AND rowid>=? AND rowid<? AND NOT EXISTS "
                        "(SELECT 1 FROM staging WHERE staging.rowid=nuvaro_staged_row(channels.id) AND staging.id=channels.id)");
                    if (!kept.isEmpty())
                        sql += QStringLiteral(" AND kind NOT IN (") + placeholders(kept.size()) + QLatin1Char(')');
                    SqlStatement st = c.prepare(sql.toStdString());
                    st.bindAll(sourceId, from, from + kVanishedSlice);
                    for (qsizetype i = 0; i < kept.size(); ++i)
                        st.bind(int(i) + 4, kept[i]);
                    QStringList ids;
                    while (st.step())
                        ids << st.text(0);
                    return ids;
                };
                gone += co_await database_->run(std::move(vanished));
            }
            for (qsizetype at = 0; at < gone.size(); at += kDeleteChunk) {
                co_await yieldToReaders();
                checkCurrent();
                const QStringList chunk = gone.mid(at, kDeleteChunk);
                auto remove = [chunk](SqlConnection& c) {
                    SqlStatement st = c.prepare(
                        (QStringLiteral("DELETE FROM channels WHERE id IN (") + placeholders(chunk.size()) + QLatin1Char(')'))
                            .toStdString());
                    for (qsizetype i = 0; i < chunk.size(); ++i)
                        st.bind(int(i) + 1, chunk[i]);
                    st.exec();
                };
                co_await database_->run(std::move(remove));
            }
        }
        refreshed = true;
    } catch (...) {
        failure = std::current_exception();
    }

    // Emptying the table of a large list in one statement reads every page of it, long enough
    // to hold up a read: after the steps of a refresh, which reads come between, it is emptied
    // in slices first, stepping aside for reads before each. (After a first import it is emptied
    // at once; slices cost more in all.)
    if (windowed) {
        try {
            auto bounds = [](SqlConnection& c) { return rowBounds(c, kStagingBounds); };
            const auto [lo, hi] = co_await database_->run(std::move(bounds));
            for (qint64 end = lo + kEmptySlice; end <= hi; end += kEmptySlice) {
                co_await yieldToReaders();
                auto slice = [end](SqlConnection& c) { c.prepare("DELETE FROM staging WHERE rowid<?").bindAll(end).exec(); };
                co_await database_->run(std::move(slice));
            }
        } catch (...) {
            // The one statement below empties it all the same.
        }
    }
    auto emptyStaging = [](SqlConnection& c) {
        c.exec("DELETE FROM staging");
        SqlDatabase::setBulkWriting(c, false);
    };
    co_await yieldToReaders();
    co_await database_->run(std::move(emptyStaging));
    if (failure)
        std::rethrow_exception(failure);
    if (refreshed && !analysed) {
        try {
            co_await refreshStatistics();
        } catch (...) {
            // Statistics only guide the query planner; the entries are stored.
        }
    }
}

}  // namespace nuvaro
