/*
 * Serves the media library from one SQLite file in the data folder, with the sensitive part of
 * each source and entry held as a sealed JSON record. The public coroutines copy their arguments
 * into a job that receives a connection: reads go through readJob, writes through database_->run.
 * An entry page passes through the adult group list, then the choice of row numbers, then
 * readChannel, which unseals one row at a time. Group lists, adult groups, usage scores and the
 * main Swedish channels are remembered in a QueryCache tied to a version number, so queryCache has
 * to be asked inside the job, with the job's own connection.
 */
#include "data/library_store.h"

#include "data/category_policy.h"
#include "data/library_queries.h"
#include "sourcekit/xtream_list.h"

#include <QDir>
#include <QStandardPaths>
#include <QVariant>

namespace nuvaro {

namespace {

// Common exit for a record that was unsealed but lacks the expected shape. Being noreturn, it lets
// callers dereference a pointer or take a string reference right after their check.
[[noreturn]] void unreadable() { throw CodedError(QStringLiteral("unreadable_entry")); }

// A missing member and a JSON null both give nullopt; secretRecord writes null for an absent
// value, so null is an ordinary case here. A number, object or other type means a damaged record
// and throws.
std::optional<QString> optionalString(const Json& record, const char* key)
{
    const Json* v = member(record, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_string())
        unreadable();
    return toQString(v->get_ref<const std::string&>());
}

// Walks the distinct groups in ascending order. With entries in groups A, A, B the first statement
// yields A, the second yields B for grp>A, and finds nothing for grp>B, which ends the loop. An
// empty table or an unknown kind gives an empty list.
QStringList readGroups(SqlConnection& c, const std::optional<QString>& kind)
{
    // The rows of "SELECT DISTINCT grp FROM channels [WHERE kind=?] ORDER BY grp", one group per
    // step: each step seeks past the group before it in an index that starts with the group
    // (channels_kind_group for a kind, channels_group else), so a kind of many entries in few
    // groups costs a few index seeks per group instead of a scan of its entries.
    SqlStatement first = c.prepare(kind ? "SELECT grp FROM channels WHERE kind||''=? ORDER BY grp LIMIT 1"
                                        : "SELECT grp FROM channels ORDER BY grp LIMIT 1");
    if (kind)
        first.bind(1, *kind);
    QStringList out;
    if (!first.step())
        return out;
    out << first.text(0);
    // The next step starts after the stored bytes (not their decoded text): no group is met twice.
    std::string last(first.utf8(0));
    SqlStatement after = c.prepare(kind ? "SELECT grp FROM channels WHERE kind||''=? AND grp>? ORDER BY grp LIMIT 1"
                                        : "SELECT grp FROM channels WHERE grp>? ORDER BY grp LIMIT 1");
    for (;;) {
        // The group bound is parameter 2 when a kind is given and parameter 1 otherwise, hence the
        // running index.
        int i = 1;
        if (kind)
            after.bind(i++, *kind);
        after.bind(i, std::string_view(last));
        if (!after.step())
            return out;
        out << after.text(0);
        // Copied before the reset below, because SQLite keeps a column's bytes only until the
        // statement is stepped or reset.
        last.assign(after.utf8(0));
        // SQLite refuses new bindings on a statement that has returned a row until it is reset.
        after.reset();
    }
}

}  // namespace

// NUVARO_DATA_DIR wins when it is set and not empty, and is used as it stands, with no subfolder
// added. An empty result means that no folder could be determined; open turns it into
// data_folder_unavailable.
QString LibraryStore::dataFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("NUVARO_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // The application data folder of organisation "org.quillbay" and application "Nuvaro",
    // also when the running program has not named itself (tests, tools).
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral("/org.quillbay/Nuvaro");
}

QCoro::Task<std::unique_ptr<LibraryStore>> LibraryStore::open() { return open(OpenOptions{}); }

// Creates the folder before the vault is touched, so an unusable folder fails first. With
// NUVARO_DATA_DIR=/tmp/x the database is /tmp/x/library.sqlite. A keychain in the options replaces
// the source that SecretVault::open would use.
QCoro::Task<std::unique_ptr<LibraryStore>> LibraryStore::open(OpenOptions options)
{
    const QString folder = dataFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw CodedError(QStringLiteral("data_folder_unavailable"));
    const QString path = QDir(folder).filePath(QStringLiteral("library.sqlite"));
    std::shared_ptr<SecretVault> vault;
    if (options.keychain)
        vault = co_await SecretVault::load(*options.keychain);
    else
        vault = co_await SecretVault::open();
    auto store = std::make_unique<LibraryStore>(std::make_unique<LibraryDatabase>(path), vault, options.clock);
    co_return store;
}

// A null clock is replaced by the system clock, so clock_ does not depend on callers passing one.
// The vault is shared because jobs may hold their own reference to it.
LibraryStore::LibraryStore(std::unique_ptr<LibraryDatabase> database, std::shared_ptr<SecretVault> vault,
                           std::shared_ptr<Clock> clock)
    : database_(std::move(database)), vault_(std::move(vault)), clock_(clock ? std::move(clock) : Clock::system())
{
}

LibraryStore::~LibraryStore() = default;

// The number is raised before the signal is emitted, so a directly connected slot that reads the
// revision back already sees the new one.
void LibraryStore::bumpHistoryRevision()
{
    ++historyRevision_;
    emit historyRevisionChanged(historyRevision_);
}

// Gives nullopt only when the key has no row; a stored empty text comes back as an empty string.
QCoro::Task<std::optional<QString>> LibraryStore::preference(QString key)
{
    auto job = [key](SqlConnection& c) -> std::optional<QString> {
        SqlStatement st = c.prepare("SELECT value FROM preferences WHERE key=?");
        st.bind(1, key);
        if (!st.step())
            return std::nullopt;
        return st.text(0);
    };
    co_return co_await readJob(std::move(job));
}

QCoro::Task<> LibraryStore::setPreference(QString key, QString value)
{
    auto job = [key, value](SqlConnection& c) {
        // The insert names no columns, so it relies on preferences having exactly two, key first
        // and value second. The conflict clause needs key to be unique and makes a second save
        // overwrite the first.
        c.prepare("INSERT INTO preferences VALUES(?,?) ON CONFLICT(key) DO UPDATE SET value=excluded.value")
            .bindAll(key, value)
            .exec();
    };
    co_await database_->run(std::move(job));
}

// All or nothing: one source whose record is not a JSON object fails the whole list instead of
// being left out.
QCoro::Task<QList<Source>> LibraryStore::sources()
{
    auto vault = vault_;
    auto job = [vault](SqlConnection& c) {
        SqlStatement st = c.prepare("SELECT * FROM sources ORDER BY name");
        const int id = st.columnIndex("id"), name = st.columnIndex("name"), config = st.columnIndex("config");
        QList<Source> out;
        while (st.step()) {
            Source s;
            s.id = st.text(id);
            s.name = st.text(name);
            // The context ties the sealed text to its row, such as "source:7" for id 7, and must
            // be the same as when it was sealed. It is a named variable because the string_view
            // passed below only borrows its bytes.
            const QByteArray context = (QStringLiteral("source:") + s.id).toUtf8();
            const QByteArray plain =
                vault->unsealUtf8(st.utf8(config), std::string_view(context.constData(), size_t(context.size())));
            std::optional<Json> decoded = parseJson(plain);
            if (!decoded || !decoded->is_object())
                throw CodedError(QStringLiteral("unreadable_source"));
            s.config = std::move(*decoded);
            out << std::move(s);
        }
        return out;
    };
    co_return co_await readJob(std::move(job));
}

QCoro::Task<qint64> LibraryStore::count()
{
    auto job = [](SqlConnection& c) {
        SqlStatement st = c.prepare("SELECT count(*) AS n FROM channels");
        // The result needs no check: an aggregate without GROUP BY returns one row even for an
        // empty table, with the count 0.
        st.step();
        return st.int64(0);
    };
    co_return co_await readJob(std::move(job));
}

QCoro::Task<> LibraryStore::remove(QString sourceId)
{
    auto job = [sourceId](SqlConnection& c) { c.prepare("DELETE FROM sources WHERE id=?").bindAll(sourceId).exec(); };
    co_await database_->run(std::move(job));
}

// Empties five tables in one transaction, so a failing delete never reaches the commit. No
// statement here touches preferences, where the pinned categories are kept.
QCoro::Task<> LibraryStore::resetLibrary()
{
    LibraryDatabase* db = database_.get();
    auto job = [db](SqlConnection& c) {
        // Announced before the first delete and again after the commit. The second call is reached
        // only on success, while this one has been made even if a delete throws.
        db->channelsChanged();
        SqlTransactionGuard tx(c);
        c.exec("DELETE FROM sources");
        c.exec("DELETE FROM channels");
        c.exec("DELETE FROM sync_dirty");
        c.exec("DELETE FROM sync_state");
        c.exec("DELETE FROM episode_progress");
        tx.commit();
        db->channelsChanged();
    };
    co_await database_->run(std::move(job));
}

// Tries real reads: every source is unsealed, but at most one entry, as a sample. An empty library
// counts as readable. False covers any exception, a database error as well as a failed unsealing.
QCoro::Task<bool> LibraryStore::secretsReadable()
{
    try {
        co_await sources();
        co_await channels(ChannelQuery{.limit = 1});
        co_return true;
    } catch (...) {
        co_return false;
    }
}

// Spells out the reference statement for an entry page; queryChannels takes its rows from
// pageRows, so a change of filter or order here needs its match there. The values must follow the
// placeholders as they stand in the text: conditions, group names, limit, offset. At least one
// condition is required, or the WHERE would be left empty.
LibraryStore::BuiltQuery LibraryStore::buildChannelQuery(const ChannelQuery& q, const QStringList& adultGroups)
{
    library_query::Conditions where = library_query::conditions(q, adultGroups);
    QList<QVariant> values = std::move(where.values);
    QString order = q.recent ? QStringLiteral("seen_at DESC") : QStringLiteral("name COLLATE NOCASE");
    const QStringList ranked = library_query::rankedGroups(q);
    // A group order replaces the order chosen above, seen_at included. For News and Sport it
    // becomes CASE grp WHEN ? THEN 0 WHEN ? THEN 1 ELSE 2 END, then the name, so all other groups
    // share rank 2 and follow. If a name is listed twice, CASE stops at its first match.
    if (!ranked.isEmpty()) {
        QStringList whens;
        for (int i = 0; i < ranked.size(); ++i) {
            whens << QStringLiteral("WHEN ? THEN ") + QString::number(i);
            values << QVariant(ranked[i]);
        }
        order = QStringLiteral("CASE grp ") + whens.join(QLatin1Char(' ')) + QStringLiteral(" ELSE ") +
                QString::number(ranked.size()) + QStringLiteral(" END, name COLLATE NOCASE");
    }
    // Put in front, so the Swedish rank decides first and the group or name order only settles its
    // ties. No value is bound for this part, so its text must not contain a placeholder.
    if (!q.recent && q.kind && *q.kind == QLatin1String("live") && q.liveCountry &&
        *q.liveCountry == QLatin1String("SE"))
        order = swedishLiveChannelOrderSql() + QStringLiteral(", ") + order;
    values << QVariant(library_query::effectiveLimit(q)) << QVariant(qint64(q.offset));
    // The trailing id settles equal names; without it, tied entries could change places between
    // two statements and show up on two pages or on none.
    return BuiltQuery{QStringLiteral("SELECT * FROM channels WHERE ") + where.sql.join(QStringLiteral(" AND ")) +
                          QStringLiteral(" ORDER BY ") + order + QStringLiteral(",id LIMIT ? OFFSET ?"),
                      values};
}

// Builds an entry from the plain columns and the sealed record that secretRecord lays out. The row
// must stand on a result, and the statement may be reset only after this returns. seriesId stays
// unset.
LibraryChannel LibraryStore::readChannel(const SqlStatement& row, const SecretVault& vault)
{
    // Column positions by name: files upgraded from older versions keep their own column order.
    LibraryChannel ch;
    ch.id = row.text(row.columnIndex("id"));
    ch.sourceId = row.text(row.columnIndex("source_id"));
    ch.name = row.text(row.columnIndex("name"));
    ch.group = row.text(row.columnIndex("grp"));
    ch.tvg = row.optionalText(row.columnIndex("tvg"));
    ch.kind = row.text(row.columnIndex("kind"));
    ch.favorite = row.int64(row.columnIndex("favorite")) == 1;
    ch.positionMs = row.int64(row.columnIndex("position_ms"));
    ch.seenAt = row.int64(row.columnIndex("seen_at"));

    // The id is part of the context, so a sealed record belongs to the entry with that id and must
    // have been sealed under the same "channel:" text.
    const QByteArray context = (QStringLiteral("channel:") + ch.id).toUtf8();
    const QByteArray plain = vault.unsealUtf8(row.utf8(row.columnIndex("secret")),
                                              std::string_view(context.constData(), size_t(context.size())));
    // Read with the decoder that indexes long objects: a record of many headers reads in time
    // in proportion to its length.
    std::optional<Json> record = decodeReply(plain);
    if (!record || !record->is_object())
        unreadable();
    const Json* url = member(*record, "url");
    const Json* headers = member(*record, "headers");
    // Both members are required, since secretRecord writes them even when there are no headers, as
    // an empty object. An entry without them is refused rather than returned half filled.
    if (!url || !url->is_string() || !headers || !headers->is_object())
        unreadable();
    ch.url = toQString(url->get_ref<const std::string&>());
    for (auto it = headers->begin(); it != headers->end(); ++it) {
        if (!it.value().is_string())
            unreadable();
        ch.headers.insert(toQString(it.key()), toQString(it.value().get_ref<const std::string&>()));
    }
    ch.ref = optionalString(*record, "ref");
    ch.logo = optionalString(*record, "logo");
    // secretRecord leaves metadata out when it is empty, so a missing member is normal and keeps
    // the default.
    if (const Json* m = member(*record, "metadata"))
        ch.metadata = MediaMetadata::fromMap(*m);
    return ch;
}

// Gives the JSON text in plain form; sealing is left to the caller. Member names and types have to
// stay in step with readChannel, which throws on a url, header, ref or logo of another type.
std::string LibraryStore::secretRecord(const LibraryChannel& ch)
{
    Json record = Json::object();
    record["url"] = toStd(ch.url);
    // The map's names are unique already: appended in order, without the object's own search for
    // each name, which would cost a playlist line of many thousand headers quadratic time.
    Json headers = Json::object();
    // The reference points into headers, so the object may be moved into the record only after the
    // loop.
    auto& fields = static_cast<Json::object_t::Container&>(headers.get_ref<Json::object_t&>());
    fields.reserve(size_t(ch.headers.size()));
    for (auto it = ch.headers.constBegin(); it != ch.headers.constEnd(); ++it)
        fields.emplace_back(toStd(it.key()), Json(toStd(it.value())));
    record["headers"] = std::move(headers);
    record["ref"] = ch.ref ? Json(toStd(*ch.ref)) : Json(nullptr);
    record["logo"] = ch.logo ? Json(toStd(*ch.logo)) : Json(nullptr);
    Json metadata = ch.metadata.toJson();
    if (!metadata.empty())
        record["metadata"] = std::move(metadata);
    // Bytes that are not valid UTF-8 become the replacement character; the library's default
    // handler would throw instead and the entry could not be saved.
    return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// The key for "no kind" starts with a control character, which keeps it apart from "live", "vod",
// "series" and also from an empty kind.
QString cacheKey(const std::optional<QString>& kind) { return kind ? *kind : QStringLiteral("\x01all"); }

// Scores a group by 3 for each favourite and 1 for each entry in the watch history. One watched
// favourite, one unwatched favourite and one other watched entry give 4 + 3 + 1 = 8. Groups with
// neither are still listed, with 0.
QMap<QString, qint64> readUsage(SqlConnection& c, const std::optional<QString>& kind)
{
    std::string sql = "SELECT grp, SUM(favorite * 3 + CASE WHEN seen_at > 0 THEN 1 ELSE 0 END) AS score FROM channels";
    if (kind)
        sql += " WHERE kind=?";
    sql += " GROUP BY grp";
    SqlStatement st = c.prepare(sql);
    if (kind)
        st.bind(1, *kind);
    QMap<QString, qint64> out;
    while (st.step())
        out.insert(st.text(0), st.int64(1));
    return out;
}

}  // namespace

// Each kind of connection has its own cache and version, as the two may see different states of
// the table. A reference into the cached contents must not be kept across another call, which may
// empty them.
LibraryStore::QueryCache& LibraryStore::queryCache(SqlConnection& c)
{
    // Groups, their adult test and their usage change only when entries change (a favourite or a
    // position is a write to channels too): each full scan is remembered until then. On the
    // read-only connection, until a write to channels is committed.
    const bool reading = database_->isReadConnection(c);
    QueryCache& cache = reading ? readCache_ : queryCache_;
    const quint64 version = reading ? readVersion_ : database_->channelsVersion();
    // Any difference counts, not just a higher number, and everything goes at once, the remembered
    // Swedish rows included.
    if (cache.version != version) {
        cache = QueryCache{};
        cache.version = version;
    }
    return cache;
}

QStringList LibraryStore::cachedGroups(SqlConnection& c, const std::optional<QString>& kind)
{
    QueryCache& cache = queryCache(c);
    const QString key = cacheKey(kind);
    auto it = cache.groups.constFind(key);
    // Presence is tested, not content, so an empty group list is remembered too and not read
    // again.
    if (it != cache.groups.constEnd())
        return *it;
    const QStringList groups = readGroups(c, kind);
    cache.groups.insert(key, groups);
    return groups;
}

QMap<QString, qint64> LibraryStore::cachedUsage(SqlConnection& c, const std::optional<QString>& kind)
{
    QueryCache& cache = queryCache(c);
    const QString key = cacheKey(kind);
    auto it = cache.usage.constFind(key);
    if (it != cache.usage.constEnd())
        return *it;
    const QMap<QString, qint64> usage = readUsage(c, kind);
    cache.usage.insert(key, usage);
    return usage;
}

// Filters the cached group list, so the name test runs once per group and version, not once per
// page.
QStringList LibraryStore::adultGroups(SqlConnection& c, const std::optional<QString>& kind)
{
    const QString key = cacheKey(kind);
    {
        // The block ends the use of this reference and iterator before cachedGroups, which asks
        // for the cache itself and may replace its contents. The insert below therefore fetches
        // the cache afresh.
        QueryCache& cache = queryCache(c);
        auto it = cache.adult.constFind(key);
        if (it != cache.adult.constEnd())
            return *it;
    }
    QStringList adult;
    for (const QString& g : cachedGroups(c, kind))
        if (adultCategory(g))
            adult << g;
    queryCache(c).adult.insert(key, adult);
    return adult;
}

// Works entirely inside the caller's job. The adult groups are looked up only when they have to be
// left out.
QList<LibraryChannel> LibraryStore::queryChannels(SqlConnection& c, const ChannelQuery& query)
{
    QStringList adult;
    if (!query.includeAdult) {
        adult = adultGroups(c, query.kind);
        // With 501 or more adult groups the page is empty, not unfiltered; exactly 500 still go
        // into the conditions.
        if (adult.size() > 500)
            return {};
    }
    // The rows of buildChannelQuery's statement, chosen by row number first (library_queries.h),
    // then read and unsealed one by one, in the same job: no write comes in between.
    const QList<qint64> rows = library_query::pageRows(c, query, adult, {}, &queryCache(c).swedishMain);
    QList<LibraryChannel> out;
    out.reserve(rows.size());
    // One look-up per row number keeps the page order; a single statement over the whole set would
    // need that order spelled out again.
    SqlStatement row = c.prepare("SELECT * FROM channels WHERE rowid=?");
    for (const qint64 rowid : rows) {
        row.bind(1, rowid);
        // A missing row fails the whole page, so a caller never takes a shortened page for the end
        // of the list.
        if (!row.step())
            throw SqlError(1 /* SQLITE_ERROR */, QStringLiteral("an entry vanished while its page was read"));
        out << readChannel(row, *vault_);
        // Must come after readChannel, which reads from the current row, and before the next bind.
        row.reset();
    }
    return out;
}

QCoro::Task<QList<LibraryChannel>> LibraryStore::channels(ChannelQuery query)
{
    // The query is copied into the job, but the store is captured as a bare pointer and has to
    // outlive it.
    auto job = [this, query](SqlConnection& c) { return queryChannels(c, query); };
    co_return co_await readJob(std::move(job));
}

QCoro::Task<QStringList> LibraryStore::groups(std::optional<QString> kind)
{
    auto job = [this, kind](SqlConnection& c) { return cachedGroups(c, kind); };
    co_return co_await readJob(std::move(job));
}

QCoro::Task<QMap<QString, qint64>> LibraryStore::categoryUsage(std::optional<QString> kind)
{
    auto job = [this, kind](SqlConnection& c) { return cachedUsage(c, kind); };
    co_return co_await readJob(std::move(job));
}

// Forgiving where sources() is strict: no stored value, broken JSON or something other than an
// array gives an empty list, and items that are not strings are skipped. ["News",3,"News","Sport"]
// yields News, Sport.
QCoro::Task<QStringList> LibraryStore::pinnedCategories(QString kind)
{
    const std::optional<QString> stored = co_await preference(QStringLiteral("pinnedCategories.") + kind);
    QStringList out;
    if (!stored)
        co_return out;
    const std::optional<Json> decoded = parseJson(stored->toUtf8());
    if (!decoded || !decoded->is_array())
        co_return out;
    for (const Json& item : *decoded)
        if (item.is_string()) {
            const QString name = toQString(item.get_ref<const std::string&>());
            if (!out.contains(name))
                out << name;
        }
    co_return out;
}

// Replaces the whole stored list for the kind and keeps the caller's order, with the first of any
// repeated names. An empty list is stored as [] and does not remove the preference.
QCoro::Task<> LibraryStore::savePinnedCategories(QString kind, QStringList names)
{
    Json list = Json::array();
    QSet<QString> seen;
    for (const QString& n : names)
        if (!seen.contains(n)) {
            seen.insert(n);
            list.push_back(toStd(n));
        }
    co_await setPreference(QStringLiteral("pinnedCategories.") + kind, toQString(list.dump()));
}

}  // namespace nuvaro
