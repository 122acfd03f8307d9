#include "data/library_store.h"

#include "data/category_policy.h"

#include <QDir>
#include <QStandardPaths>
#include <QVariant>

namespace nuvaro {

namespace {

void bindVariant(SqlStatement& st, int index, const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        st.bind(index, v.toString());
    else
        st.bind(index, v.toLongLong());
}

[[noreturn]] void unreadable() { throw CodedError(QStringLiteral("unreadable_entry")); }

std::optional<QString> optionalString(const Json& record, const char* key)
{
    const Json* v = member(record, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_string())
        unreadable();
    return toQString(v->get_ref<const std::string&>());
}

QString escapeLike(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('%'), QLatin1String("\\%"));
    out.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return out;
}

QStringList readGroups(SqlConnection& c, const std::optional<QString>& kind)
{
    SqlStatement st = c.prepare(kind ? "SELECT DISTINCT grp FROM channels WHERE kind=? ORDER BY grp"
                                     : "SELECT DISTINCT grp FROM channels ORDER BY grp");
    if (kind)
        st.bind(1, *kind);
    QStringList out;
    while (st.step())
        out << st.text(0);
    return out;
}

}  // namespace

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

LibraryStore::LibraryStore(std::unique_ptr<LibraryDatabase> database, std::shared_ptr<SecretVault> vault,
                           std::shared_ptr<Clock> clock)
    : database_(std::move(database)), vault_(std::move(vault)), clock_(clock ? std::move(clock) : Clock::system())
{
}

LibraryStore::~LibraryStore() = default;

void LibraryStore::bumpHistoryRevision()
{
    ++historyRevision_;
    emit historyRevisionChanged(historyRevision_);
}

QCoro::Task<std::optional<QString>> LibraryStore::preference(QString key)
{
    auto job = [key](SqlConnection& c) -> std::optional<QString> {
        SqlStatement st = c.prepare("SELECT value FROM preferences WHERE key=?");
        st.bind(1, key);
        if (!st.step())
            return std::nullopt;
        return st.text(0);
    };
    co_return co_await database_->run(std::move(job));
}

QCoro::Task<> LibraryStore::setPreference(QString key, QString value)
{
    auto job = [key, value](SqlConnection& c) {
        c.prepare("INSERT INTO preferences VALUES(?,?) ON CONFLICT(key) DO UPDATE SET value=excluded.value")
            .bindAll(key, value)
            .exec();
    };
    co_await database_->run(std::move(job));
}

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
    co_return co_await database_->run(std::move(job));
}

QCoro::Task<qint64> LibraryStore::count()
{
    auto job = [](SqlConnection& c) {
        SqlStatement st = c.prepare("SELECT count(*) AS n FROM channels");
        st.step();
        return st.int64(0);
    };
    co_return co_await database_->run(std::move(job));
}

QCoro::Task<> LibraryStore::remove(QString sourceId)
{
    auto job = [sourceId](SqlConnection& c) { c.prepare("DELETE FROM sources WHERE id=?").bindAll(sourceId).exec(); };
    co_await database_->run(std::move(job));
}

QCoro::Task<> LibraryStore::resetLibrary()
{
    LibraryDatabase* db = database_.get();
    auto job = [db](SqlConnection& c) {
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

LibraryStore::BuiltQuery LibraryStore::buildChannelQuery(const ChannelQuery& q, const QStringList& adultGroups)
{
    QStringList conditions;
    QList<QVariant> values;
    conditions << QStringLiteral("name LIKE ? ESCAPE '\\'");
    values << QVariant(QStringLiteral("%") + escapeLike(q.search) + QStringLiteral("%"));
    if (!adultGroups.isEmpty()) {
        QStringList marks;
        for (const QString& g : adultGroups) {
            marks << QStringLiteral("?");
            values << QVariant(g);
        }
        conditions << QStringLiteral("grp NOT IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    if (q.group) {
        conditions << QStringLiteral("grp=?");
        values << QVariant(*q.group);
    }
    if (q.kind) {
        conditions << QStringLiteral("kind=?");
        values << QVariant(*q.kind);
    }
    if (q.sourceId) {
        conditions << QStringLiteral("source_id=?");
        values << QVariant(*q.sourceId);
    }
    if (q.channelId) {
        conditions << QStringLiteral("id=?");
        values << QVariant(*q.channelId);
    }
    if (q.favorites)
        conditions << QStringLiteral("favorite=1");
    if (q.recent)
        conditions << QStringLiteral("seen_at>0");

    QString order = q.recent ? QStringLiteral("seen_at DESC") : QStringLiteral("name COLLATE NOCASE");
    if (!q.recent && !q.group && !q.groupOrder.isEmpty()) {
        const int n = int(qMin<qsizetype>(q.groupOrder.size(), 80));
        QStringList whens;
        for (int i = 0; i < n; ++i) {
            whens << QStringLiteral("WHEN ? THEN ") + QString::number(i);
            values << QVariant(q.groupOrder[i]);
        }
        order = QStringLiteral("CASE grp ") + whens.join(QLatin1Char(' ')) + QStringLiteral(" ELSE ") +
                QString::number(n) + QStringLiteral(" END, name COLLATE NOCASE");
    }
    if (!q.recent && q.kind && *q.kind == QLatin1String("live") && q.liveCountry &&
        *q.liveCountry == QLatin1String("SE"))
        order = swedishLiveChannelOrderSql() + QStringLiteral(", ") + order;

    qint64 limit = q.limit;
    if (q.recent) {
        if (q.offset >= 10)
            limit = 0;
        else if (limit >= 10)
            limit = 10;
    }
    values << QVariant(limit) << QVariant(qint64(q.offset));
    return BuiltQuery{QStringLiteral("SELECT * FROM channels WHERE ") + conditions.join(QStringLiteral(" AND ")) +
                          QStringLiteral(" ORDER BY ") + order + QStringLiteral(",id LIMIT ? OFFSET ?"),
                      values};
}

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

    const QByteArray context = (QStringLiteral("channel:") + ch.id).toUtf8();
    const QByteArray plain = vault.unsealUtf8(row.utf8(row.columnIndex("secret")),
                                              std::string_view(context.constData(), size_t(context.size())));
    std::optional<Json> record = parseJson(plain);
    if (!record || !record->is_object())
        unreadable();
    const Json* url = member(*record, "url");
    const Json* headers = member(*record, "headers");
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
    if (const Json* m = member(*record, "metadata"))
        ch.metadata = MediaMetadata::fromMap(*m);
    return ch;
}

std::string LibraryStore::secretRecord(const LibraryChannel& ch)
{
    Json record = Json::object();
    record["url"] = toStd(ch.url);
    Json headers = Json::object();
    for (auto it = ch.headers.constBegin(); it != ch.headers.constEnd(); ++it)
        headers[toStd(it.key())] = toStd(it.value());
    record["headers"] = std::move(headers);
    record["ref"] = ch.ref ? Json(toStd(*ch.ref)) : Json(nullptr);
    record["logo"] = ch.logo ? Json(toStd(*ch.logo)) : Json(nullptr);
    Json metadata = ch.metadata.toJson();
    if (!metadata.empty())
        record["metadata"] = std::move(metadata);
    return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QStringList LibraryStore::adultGroups(SqlConnection& c, const std::optional<QString>& kind)
{
    // The adult groups of a kind change only when entries change: remember them per kind until
    // the next write to channels.
    if (adultCache_.version != database_->channelsVersion()) {
        adultCache_.byKind.clear();
        adultCache_.version = database_->channelsVersion();
    }
    const QString key = kind ? *kind : QStringLiteral("\x01all");
    auto it = adultCache_.byKind.constFind(key);
    if (it != adultCache_.byKind.constEnd())
        return *it;
    QStringList adult;
    for (const QString& g : readGroups(c, kind))
        if (adultCategory(g))
            adult << g;
    adultCache_.byKind.insert(key, adult);
    return adult;
}

QList<LibraryChannel> LibraryStore::queryChannels(SqlConnection& c, const ChannelQuery& query)
{
    QStringList adult;
    if (!query.includeAdult) {
        adult = adultGroups(c, query.kind);
        if (adult.size() > 500)
            return {};
    }
    const BuiltQuery built = buildChannelQuery(query, adult);
    SqlStatement st = c.prepare(built.sql.toStdString());
    for (int i = 0; i < built.values.size(); ++i)
        bindVariant(st, i + 1, built.values[i]);
    QList<LibraryChannel> out;
    while (st.step())
        out << readChannel(st, *vault_);
    return out;
}

QCoro::Task<QList<LibraryChannel>> LibraryStore::channels(ChannelQuery query)
{
    auto job = [this, query](SqlConnection& c) { return queryChannels(c, query); };
    co_return co_await database_->run(std::move(job));
}

QCoro::Task<QStringList> LibraryStore::groups(std::optional<QString> kind)
{
    auto job = [kind](SqlConnection& c) { return readGroups(c, kind); };
    co_return co_await database_->run(std::move(job));
}

QCoro::Task<QMap<QString, qint64>> LibraryStore::categoryUsage(std::optional<QString> kind)
{
    auto job = [kind](SqlConnection& c) {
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
    };
    co_return co_await database_->run(std::move(job));
}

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
