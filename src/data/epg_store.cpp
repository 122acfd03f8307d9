/*
 * Keeps the programme guide in SQLite: it replaces the guide from a file and answers the guide
 * grid's queries. For an import, a worker object sends row batches through an inbox to one long
 * database job, which stores them in a single transaction and acknowledges them through the
 * worker's reply queue. Queries run as jobs on the same database thread, and those that read guide
 * tables first make sure the schema exists. Jobs capture shared pointers and values, not the store
 * itself. Page and window queries shorten long texts, and the full ones are fetched per programme.
 */
#include "data/epg_store.h"

#include "sourcekit/iptv_exception.h"

#include <QVariant>

namespace nuvaro {

namespace {

const QString kGuideId = QStringLiteral("default");
constexpr qint64 kWindowBefore = 86'400'000;  // one day
constexpr qint64 kWindowAfter = 691'200'000;  // eight days
constexpr qint64 kWindowRows = 80;
constexpr qint64 kPageRows = 64;

// Expects six columns from `first` on, in the order channel, start, stop, title, description,
// category. The SELECT lists in window and channelPage must keep that order.
EpgProgramme programmeFromRow(const SqlStatement& s, int first)
{
    EpgProgramme p;
    p.channel = s.text(first);
    p.start = s.int64(first + 1);
    p.stop = s.int64(first + 2);
    p.title = s.text(first + 3);
    p.desc = s.optionalText(first + 4);
    p.category = s.optionalText(first + 5);
    return p;
}

// The filter clause over `channels c` shared by the page and the count, and its arguments.
QString channelWhere(const QString& titleFilter)
{
    // Placeholders are positional: name pattern, then window end, window start and title pattern.
    // filterArgs has to add its values in the same order and under the same condition. The time
    // test is a strict overlap: for a window of 100 to 200, a programme from 50 to 100 is out and
    // one from 199 to 250 is in.
    QString where = QStringLiteral("c.name LIKE ? ESCAPE '\\'");
    if (!titleFilter.isEmpty())
        where += QStringLiteral(" AND EXISTS (SELECT 1 FROM epg_programmes p WHERE p.channel_id=c.tvg AND p.start_ms<? AND "
                                "p.stop_ms>? AND p.title LIKE ? ESCAPE '\\')");
    return where;
}

QList<QVariant> filterArgs(qint64 start, const QString& titleFilter, const QString& nameFilter, qint64 end)
{
    // An empty name filter becomes "%%", which matches every name, so the name condition needs no
    // special case.
    QList<QVariant> args{EpgStore::likePattern(nameFilter)};
    if (!titleFilter.isEmpty())
        args << end << start << EpgStore::likePattern(titleFilter);
    return args;
}

void bindValues(SqlStatement& s, const QList<QVariant>& values)
{
    // SQLite numbers parameters from 1, the list from 0. Values that are not strings are bound as
    // 64-bit integers, so a new argument of another kind needs its own branch.
    for (int i = 0; i < values.size(); ++i) {
        if (values[i].typeId() == QMetaType::QString)
            s.bind(i + 1, values[i].toString());
        else
            s.bind(i + 1, values[i].toLongLong());
    }
}

// Shared by schema creation and the import, so the indexes rebuilt after a bulk load are the same
// as those of a new database. The first serves lookups by channel and time window.
void createSecondaryIndexes(SqlConnection& c)
{
    c.exec("CREATE INDEX IF NOT EXISTS epg_interval ON epg_programmes(channel_id,start_ms,stop_ms)");
    c.exec("CREATE INDEX IF NOT EXISTS epg_expiry ON epg_programmes(stop_ms)");
}

// Carries the worker's reply queue out of the database job. The job writes it and importFile reads
// it only after awaiting that job, so the two do not touch it at the same time.
struct ImportState {
    std::shared_ptr<GuideReplyQueue> reply;
};

// The import's one transaction, on the database thread: the previous guide goes, the worker's
// batches come in and are acknowledged one by one, and the summary row is written. One job holds
// the connection from BEGIN to COMMIT, so no other statement runs in between.
qint64 importTransaction(SqlConnection& c, GuideInbox& inbox, ImportState& state, std::chrono::milliseconds timeout, qint64 startedAt)
{
    SqlTransactionGuard transaction(c);
    // The previous guide goes. When the table holds no other guide, the unqualified DELETE does
    // the same in one step (SQLite drops the pages instead of visiting every row and index entry).
    bool otherGuides = false;
    {
        // The inner block ends this SELECT before the indexes are dropped, because SQLite refuses
        // to drop an index while a read on the same connection is still open.
        SqlStatement others = c.prepare("SELECT EXISTS(SELECT 1 FROM epg_programmes WHERE guide_id<>?)");
        others.bind(1, kGuideId);
        otherGuides = others.step() && others.int64(0) != 0;
    }
    if (otherGuides) {
        c.prepare("DELETE FROM epg_programmes WHERE guide_id=?").bind(1, kGuideId).exec();
    } else {
        c.exec("DELETE FROM epg_programmes");
        // The table is empty: its two secondary indexes are built once after the rows are in,
        // which is much cheaper than keeping them up to date row by row. Inside the transaction,
        // so a failed import brings them back with the previous guide.
        c.exec("DROP INDEX IF EXISTS epg_interval");
        c.exec("DROP INDEX IF EXISTS epg_expiry");
    }
    // Two rows with the same guide, channel, start and stop are one programme: the later one
    // overwrites the texts instead of failing the import.
    SqlStatement insert = c.prepare("INSERT INTO epg_programmes"
                                    "(guide_id,channel_id,start_ms,stop_ms,title,description,category) "
                                    "VALUES(?,?,?,?,?,?,?) ON CONFLICT DO UPDATE SET "
                                    "title=excluded.title,description=excluded.description,category=excluded.category");
    qint64 inserted = 0;
    bool done = false;
    for (;;) {
        // The timeout applies to the wait for one message, not to the whole import, so a large
        // guide may take much longer as long as messages keep coming.
        std::optional<GuideWorkerMessage> message = inbox.pop(timeout);
        if (!message)
            throw CodedError(QStringLiteral("epg_worker_silent"));
        if (auto* reply = std::get_if<std::shared_ptr<GuideReplyQueue>>(&*message)) {
            state.reply = *reply;
            continue;
        }
        if (auto* rows = std::get_if<std::vector<GuideRow>>(&*message)) {
            if (!state.reply)
                break;  // a batch before the worker's queue: not the protocol
            for (const GuideRow& row : *rows) {
                insert.bindAll(kGuideId, row.channel, row.start, row.stop, row.title, row.desc, row.category);
                insert.exec();
                insert.reset();
            }
            // Counts the rows received, including those that overwrote an earlier one. It only
            // serves the check for an empty guide; the reported figure is counted from the table.
            inserted += qint64(rows->size());
            // Sent after the whole batch is in the table. True acknowledges a batch, while
            // importFile sends false once the import is over.
            state.reply->push(true);
            continue;
        }
        // A signal other than done leaves the flag false and takes the same failure path as a
        // batch sent too early.
        done = std::get<GuideSignal>(*message) == GuideSignal::done;
        break;
    }
    if (!done)
        throw IptvException(QStringLiteral("invalid_xmltv"));
    // Throwing before the commit keeps the previous guide when the file yields no usable rows.
    if (inserted == 0)
        throw IptvException(QStringLiteral("empty_epg"));
    if (!otherGuides) {
        // Each build sorts in memory up to the size of the page cache: a smaller cache for the
        // builds keeps that memory down.
        SqlStatement cacheSize = c.prepare("PRAGMA cache_size");
        const qint64 cache = cacheSize.step() ? cacheSize.int64(0) : 0;
        // A negative cache_size is in KiB, so this is 8 MiB. The setting belongs to the connection
        // and is not undone by a rollback, which is why both the error path and the normal path
        // put the old value back.
        c.exec("PRAGMA cache_size = -8192");
        try {
            createSecondaryIndexes(c);
        } catch (...) {
            c.exec("PRAGMA cache_size = " + std::to_string(cache));
            throw;
        }
        c.exec("PRAGMA cache_size = " + std::to_string(cache));
    }
    // Counted from the table because overwritten duplicates must not count twice: three received
    // rows of which two share a key give 2 here.
    qint64 count = 0;
    {
        SqlStatement countRows = c.prepare("SELECT count(*) AS n FROM epg_programmes WHERE guide_id=?");
        countRows.bind(1, kGuideId);
        if (countRows.step())
            count = countRows.int64(0);
    }
    // The stored time is when the import began, the same moment the time window was computed from,
    // not when it finished.
    c.prepare("INSERT INTO epg_imports VALUES(?,?,?) ON CONFLICT(guide_id) DO UPDATE SET "
              "updated_at_ms=excluded.updated_at_ms,programme_count=excluded.programme_count")
        .bindAll(kGuideId, startedAt, count)
        .exec();
    transaction.commit();
    return count;
}

}  // namespace

// Result of the one attempt to create the schema. It is held by shared pointer so that a queued
// job can still use it without reaching into the store.
struct EpgStore::Schema {
    bool ran = false;
    std::exception_ptr error;
};

EpgStore::EpgStore(SqlDatabase& database, std::shared_ptr<Clock> clock) : EpgStore(database, std::move(clock), Options()) {}

EpgStore::EpgStore(SqlDatabase& database, std::shared_ptr<Clock> clock, Options options)
    : database_(database), clock_(std::move(clock)), options_(options), schema_(std::make_shared<Schema>())
{
}

// Runs on the database thread, where every guide statement runs, so the once-flag needs no lock.
void EpgStore::ensureSchemaHere(SqlConnection& c, Schema& schema)
{
    if (!schema.ran) {
        // Set before the attempt, so a failure is not retried: the stored error is thrown again on
        // each later call with this schema object.
        schema.ran = true;
        try {
            // The primary key is what the import's conflict clause relies on, and the CHECK
            // rejects a programme that does not end after its start. The last index below needs
            // the channels table to exist already.
            c.exec(
                      "CREATE TABLE IF NOT EXISTS epg_programmes (guide_id TEXT NOT NULL, channel_id TEXT NOT NULL, "
                      "start_ms INTEGER NOT NULL, stop_ms INTEGER NOT NULL, title TEXT NOT NULL, description TEXT, "
                      "category TEXT, PRIMARY KEY(guide_id,channel_id,start_ms,stop_ms), CHECK(stop_ms > start_ms))");
            createSecondaryIndexes(c);
            c.exec(
                      "CREATE TABLE IF NOT EXISTS epg_imports (guide_id TEXT PRIMARY KEY, updated_at_ms INTEGER NOT NULL, "
                      "programme_count INTEGER NOT NULL)");
            // The guide grid pages through every library entry by name: without this index each
            // page sorts the whole entry table.
            c.exec("CREATE INDEX IF NOT EXISTS epg_channel_order ON channels(name COLLATE NOCASE,id)");
        } catch (...) {
            schema.error = std::current_exception();
        }
    }
    if (schema.error)
        std::rethrow_exception(schema.error);
}

QCoro::Task<> EpgStore::ensureSchema()
{
    std::shared_ptr<Schema> schema = schema_;
    auto pending = database_.run([schema](SqlConnection& c) { ensureSchemaHere(c, *schema); });
    co_await pending;
}

QString EpgStore::likePattern(const QString& filter)
{
    QString escaped = filter;
    // The backslash must be doubled first, or the ones added for % and _ would be doubled too. The
    // filter 50%_a ends up as %50\%\_a%, which finds that exact text anywhere in a value.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QCoro::Task<qint64> EpgStore::importFile(QString path, XmltvCompression compression, std::optional<QSet<QString>> onlyChannels)
{
    // The failure is stored rather than handled in place because a coroutine cannot co_await
    // inside a catch block, and the worker has to be wound down after success and failure alike.
    std::exception_ptr failure;
    qint64 count = 0;
    std::shared_ptr<GuideWorker> worker;
    auto inbox = std::make_shared<GuideInbox>();
    auto state = std::make_shared<ImportState>();
    try {
        co_await ensureSchema();
        // One reading of the clock serves both the window limits and the stored update time.
        const qint64 now = clock_->nowMs();
        GuideWorkerArgs args;
        args.path = path;
        args.compression = int(compression);
        args.windowStart = now - kWindowBefore;
        args.windowEnd = now + kWindowAfter;
        args.inbox = inbox;
        if (onlyChannels)
            args.keep = QStringList(onlyChannels->begin(), onlyChannels->end());
        args.limits = options_.limits;
        // Created after the schema check, so a schema failure leaves the pointer empty and the
        // clean-up below is skipped.
        worker = std::make_shared<GuideWorker>(std::move(args));

        const std::chrono::milliseconds timeout = options_.messageTimeout;
        auto pending = database_.run(
            [inbox, state, timeout, now](SqlConnection& c) { return importTransaction(c, *inbox, *state, timeout, now); });
        count = co_await pending;
           } catch (...) {
        failure = std::current_exception();
    }

    // The import is over: tell the worker, give it a little while to end, then let it go.
    if (worker) {
        const std::chrono::milliseconds exitTimeout = options_.exitTimeout;
        // Waiting for the worker's exit blocks, so it is done off the calling thread. The reply
        // queue is missing if the worker failed before sending it, and then there is nobody to
        // tell.
        auto pending = runOnWorker([worker, state, exitTimeout]() {
            if (state->reply) {
                state->reply->push(false);
                state->reply->close();
            }
            if (!worker->waitForExit(exitTimeout))
                worker->abandon();
        });
        co_await pending;
    }
    inbox->close();

    if (failure) {
        // Decided outside any handler: the coroutine rethrows after the handlers are left.
        std::exception_ptr reported = failure;
        // Errors of type IptvException, such as invalid_xmltv and empty_epg, reach the caller as
        // they are. Errors of other types are replaced by the general epg_import_failed.
        try {
            std::rethrow_exception(failure);
        } catch (const IptvException&) {
        } catch (...) {
            reported = std::make_exception_ptr(IptvException(QStringLiteral("epg_import_failed")));
        }
        std::rethrow_exception(reported);
    }
    co_return count;
}

QCoro::Task<std::optional<QSet<QString>>> EpgStore::guideIdsInUse()
{
    auto pending = database_.run([](SqlConnection& c) {
        QSet<QString> out;
        // Reads only the channels table, so the guide schema is not needed here.
        SqlStatement s = c.prepare("SELECT DISTINCT tvg FROM channels WHERE tvg IS NOT NULL AND tvg<>''");
        while (s.step())
            out.insert(s.text(0));
        return out;
    });
    QSet<QString> ids = co_await pending;
    if (ids.isEmpty())
        co_return std::nullopt;
    co_return ids;
}

QCoro::Task<QHash<QString, QList<EpgProgramme>>> EpgStore::window(QStringList guideIds, qint64 start, qint64 end)
{
    // Each id takes one placeholder in the query, so a repeated id would only add parameters.
    guideIds.removeDuplicates();
    if (guideIds.isEmpty())
        co_return {};
    std::shared_ptr<Schema> schema = schema_;
    auto pending = database_.run([schema, guideIds, start, end](SqlConnection& c) {
        ensureSchemaHere(c, *schema);
        // DISTINCT merges a programme that several guides hold with the same shortened texts. The
        // row number then caps each channel on its own at kWindowRows, keeping the earliest
        // starts, so one crowded channel cannot use up the share of another.
        SqlStatement s = c.prepare(QStringLiteral("WITH hits AS (SELECT DISTINCT channel_id,start_ms,stop_ms,"
                                            "substr(title,1,160) AS title,substr(description,1,400) AS description,"
                                            "substr(category,1,64) AS category FROM epg_programmes "
                                            "WHERE channel_id IN (%1) AND start_ms<? AND stop_ms>?), "
                                            "ranked AS (SELECT *,row_number() OVER(PARTITION BY channel_id ORDER BY start_ms) AS rn FROM hits) "
                                            "SELECT channel_id,start_ms,stop_ms,title,description,category "
                                            "FROM ranked WHERE rn<=? ORDER BY channel_id,start_ms")
                                 .arg(placeholders(guideIds.size()))
                                 .toStdString());
        int i = 1;
        for (const QString& id : guideIds)
            s.bind(i++, id);
        // The end is bound before the start because the query first tests start_ms against the
        // window's end.
        s.bind(i++, end);
        s.bind(i++, start);
        s.bind(i++, kWindowRows);
        QHash<QString, QList<EpgProgramme>> out;
        while (s.step()) {
            EpgProgramme p = programmeFromRow(s, 0);
            out[p.channel].append(std::move(p));
        }
        return out;
    });
    co_return co_await pending;
}

QCoro::Task<QList<GuideChannel>> EpgStore::channelPage(qint64 start, qint64 offset, QString titleFilter, QString nameFilter, qint64 end)
{
    if (offset < 0 || end <= start)
        throw CodedError(QStringLiteral("invalid_guide_page"));
    std::shared_ptr<Schema> schema = schema_;
    auto pending = database_.run([schema, start, offset, titleFilter, nameFilter, end](SqlConnection& c) {
        ensureSchemaHere(c, *schema);
        struct Row {
            QString id, name;
            std::optional<QString> tvg;
        };
        QList<Row> rows;
        {
            // The id breaks ties between equal names. Without it, entries of the same name could
            // change places between two queries and be repeated or skipped from one page to the
            // next. With 64 rows a page, offset 64 gives the second page.
            SqlStatement s = c.prepare((QStringLiteral("SELECT c.id,c.name,c.tvg FROM channels c WHERE ") + channelWhere(titleFilter)
                                        + QStringLiteral(" ORDER BY c.name COLLATE NOCASE,c.id LIMIT ? OFFSET ?"))
                                           .toStdString());
            QList<QVariant> args = filterArgs(start, titleFilter, nameFilter, end);
            args << kPageRows << offset;
            bindValues(s, args);
            while (s.step())
                rows.append({s.text(0), s.text(1), s.optionalText(2)});
        }
        QStringList ids;
        // Entries may share a guide id; it is queried once and its programmes are handed to each
        // of them below.
        for (const Row& r : rows)
            if (r.tvg && !ids.contains(*r.tvg))
                ids.append(*r.tvg);
        QHash<QString, QList<EpgProgramme>> programmes;
        if (!ids.isEmpty()) {
            // The title filter chooses the entries but not their programmes, so a matching entry
            // shows its whole window, up to 128 programmes. The description is left NULL to keep
            // the page small, and details can supply it.
            SqlStatement s = c.prepare(QStringLiteral("WITH candidates AS (SELECT DISTINCT channel_id,start_ms,stop_ms,"
                                                "substr(title,1,512) AS title,NULL AS description,substr(category,1,128) AS category "
                                                "FROM epg_programmes WHERE channel_id IN (%1) AND start_ms<? AND stop_ms>?), "
                                                "ranked AS (SELECT *,row_number() OVER(PARTITION BY channel_id ORDER BY start_ms,stop_ms) AS rn "
                                                "FROM candidates) "
                                                "SELECT channel_id,start_ms,stop_ms,title,description,category "
                                                "FROM ranked WHERE rn<=128 ORDER BY start_ms,stop_ms")
                                     .arg(placeholders(ids.size()))
                                     .toStdString());
            int i = 1;
            for (const QString& id : ids)
                s.bind(i++, id);
            s.bind(i++, end);
            s.bind(i++, start);
            while (s.step()) {
                EpgProgramme p = programmeFromRow(s, 0);
                programmes[p.channel].append(std::move(p));
            }
        }
        QList<GuideChannel> page;
        page.reserve(rows.size());
        // Entries without a guide id, or with one that has no programmes in the window, stay on
        // the page with an empty list.
        for (const Row& r : rows)
            page.append({r.id, r.name, r.tvg ? programmes.value(*r.tvg) : QList<EpgProgramme>()});
        return page;
    });
    co_return co_await pending;
}

// Uses the same clause and arguments as channelPage, so the total agrees with what paging
// delivers. Without a title filter the times have no influence on the result.
QCoro::Task<qint64> EpgStore::channelCount(qint64 start, QString titleFilter, QString nameFilter, qint64 end)
{
    std::shared_ptr<Schema> schema = schema_;
    auto pending = database_.run([schema, start, titleFilter, nameFilter, end](SqlConnection& c) {
        ensureSchemaHere(c, *schema);
        SqlStatement s = c.prepare((QStringLiteral("SELECT count(*) AS n FROM channels c WHERE ") + channelWhere(titleFilter)).toStdString());
        bindValues(s, filterArgs(start, titleFilter, nameFilter, end));
        return s.step() ? s.int64(0) : qint64(0);
    });
    co_return co_await pending;
}

// Counts the rows of all guides, unlike the count that an import returns.
QCoro::Task<qint64> EpgStore::programmeCount()
{
    std::shared_ptr<Schema> schema = schema_;
    auto pending = database_.run([schema](SqlConnection& c) {
        ensureSchemaHere(c, *schema);
        SqlStatement s = c.prepare("SELECT count(*) AS n FROM epg_programmes");
        return s.step() ? s.int64(0) : qint64(0);
    });
    co_return co_await pending;
}

QCoro::Task<EpgProgramme> EpgStore::details(EpgProgramme programme)
{
    std::shared_ptr<Schema> schema = schema_;
    auto pending = database_.run([schema, programme](SqlConnection& c) {
        ensureSchemaHere(c, *schema);
        // Channel, start and stop do not include the guide, so several rows may match; ordering by
        // guide id makes the choice repeatable.
        SqlStatement s = c.prepare("SELECT title,description,category FROM epg_programmes "
                                   "WHERE channel_id=? AND start_ms=? AND stop_ms=? ORDER BY guide_id LIMIT 1");
        s.bind(1, programme.channel);
        s.bind(2, programme.start);
        s.bind(3, programme.stop);
        // The guide may have been replaced since the programme was listed. The caller then gets
        // back what it passed in, with its shortened texts.
        if (!s.step())
            return programme;
        EpgProgramme full = programme;
        full.title = s.text(0);
        full.desc = s.optionalText(1);
        full.category = s.optionalText(2);
        return full;
    });
    co_return co_await pending;
}

}  // namespace nuvaro
