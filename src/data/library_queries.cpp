#include "data/library_queries.h"

#include "base/json.h"
#include "data/category_policy.h"
#include "data/library_store.h"

#include <sqlite3.h>

#include <QElapsedTimer>

#include <string>
#include <string_view>
#include <unordered_map>

namespace nuvaro {

namespace {

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The ranks of one group order, parsed once per statement run (SQLite keeps it as the
// auxiliary data of the constant argument).
struct GroupRanks {
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> rank;
    int others = 0;
};

void groupRankFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* ranks = static_cast<GroupRanks*>(sqlite3_get_auxdata(context, 1));
    GroupRanks* parsed = nullptr;
    if (!ranks) {
        const std::optional<Json> names = parseJson(valueText(argv[1]));
        if (!names || !names->is_array()) {
            sqlite3_result_error(context, "nuvaro_group_rank: the names are not a JSON list", -1);
            return;
        }
        parsed = new GroupRanks;
        int i = 0;
        for (const Json& name : *names) {
            if (name.is_string())
                parsed->rank.emplace(name.get<std::string>(), i);  // keeps the first occurrence
            ++i;
        }
        parsed->others = i;
        ranks = parsed;
    }
    int result = ranks->others;
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL) {
        const auto it = ranks->rank.find(valueText(argv[0]));
        if (it != ranks->rank.end())
            result = it->second;
    }
    sqlite3_result_int(context, result);
    // Last: SQLite may drop the data (and delete it) before set_auxdata returns.
    if (parsed)
        sqlite3_set_auxdata(context, 1, parsed, [](void* p) { delete static_cast<GroupRanks*>(p); });
}

void swedishRankFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        // lower(NULL) matches no WHEN of the expression, as no name matches "".
        sqlite3_result_int(context, swedishLiveChannelRank(""));
        return;
    }
    sqlite3_result_int(context, swedishLiveChannelRank(valueText(argv[0])));
}

QString joinedConditions(const QStringList& conditions) { return conditions.join(QStringLiteral(" AND ")); }

QString marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QLatin1Char(','));
}

}  // namespace

void registerLibraryQueryFunctions(SqlConnection& c)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_function_v2(c.handle(), "nuvaro_group_rank", 2, flags, nullptr, &groupRankFunction, nullptr,
                                        nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(c.handle(), "nuvaro_swedish_rank", 1, flags, nullptr, &swedishRankFunction,
                                        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwSqlError(c.handle(), rc);
}

namespace library_query {

namespace {

QString escapeLike(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('%'), QLatin1String("\\%"));
    out.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return out;
}

bool swedishOrder(const ChannelQuery& q)
{
    return !q.recent && q.kind && *q.kind == QLatin1String("live") && q.liveCountry &&
           *q.liveCountry == QLatin1String("SE");
}

void bind(SqlStatement& st, int index, const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        st.bind(index, v.toString());
    else
        st.bind(index, v.toLongLong());
}

void bindAll(SqlStatement& st, const QList<QVariant>& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(st, i + 1, values[i]);
}

QList<qint64> rowsOf(SqlStatement& st)
{
    QList<qint64> out;
    while (st.step())
        out << st.int64(0);
    return out;
}

QString groupRankArgument(const QStringList& ranked)
{
    Json names = Json::array();
    for (const QString& g : ranked)
        names.push_back(toStd(g));
    return toQString(names.dump());
}

// One statement for the whole page.
QList<qint64> singleStatementRows(SqlConnection& c, const ChannelQuery& q, const Conditions& where,
                                  const QStringList& ranked, qint64 limit, qint64 offset)
{
    QList<QVariant> values = where.values;
    QString order;
    if (swedishOrder(q))
        order = QStringLiteral("nuvaro_swedish_rank(name), ");
    if (q.recent) {
        order += QStringLiteral("seen_at DESC");
    } else if (!ranked.isEmpty()) {
        order += QStringLiteral("nuvaro_group_rank(grp, ?), name COLLATE NOCASE");
        values << QVariant(groupRankArgument(ranked));
    } else {
        order += QStringLiteral("name COLLATE NOCASE");
    }
    values << QVariant(limit) << QVariant(offset);
    SqlStatement st = c.prepare((QStringLiteral("SELECT rowid FROM channels WHERE ") + joinedConditions(where.sql) +
                                 QStringLiteral(" ORDER BY ") + order + QStringLiteral(",id LIMIT ? OFFSET ?"))
                                    .toStdString());
    bindAll(st, values);
    return rowsOf(st);
}

// Every entry that the conditions let through and that is one of the main Swedish channels, in
// the order of a Swedish live page. One scan of the entries; remembered in `cache`.
QList<qint64> swedishMainRows(SqlConnection& c, const Conditions& where, const QStringList& ranked,
                              const QString& otherRank, SwedishMainRows* cache)
{
    QList<QVariant> values = where.values;
    values << QVariant(groupRankArgument(ranked));
    const QString sql = QStringLiteral("SELECT rowid FROM channels WHERE ") + joinedConditions(where.sql) +
                        QStringLiteral(" AND nuvaro_swedish_rank(name)<") + otherRank +
                        QStringLiteral(" ORDER BY nuvaro_swedish_rank(name), nuvaro_group_rank(grp, ?), "
                                       "name COLLATE NOCASE,id");
    QString key;
    if (cache) {
        key = sql;
        for (const QVariant& v : values)
            key += QLatin1Char('\x1f') + QString::number(v.typeId()) + QLatin1Char(':') + v.toString();
        const auto it = cache->constFind(key);
        if (it != cache->constEnd())
            return *it;
    }
    SqlStatement st = c.prepare(sql.toStdString());
    bindAll(st, values);
    const QList<qint64> rows = rowsOf(st);
    if (cache)
        cache->insert(key, rows);
    return rows;
}

// Rank by rank: the groups of the order one at a time, each through the group index in name
// order (a group wholly before the page is only counted); then everything after them in one
// statement. A page that the first groups fill never reads, ranks or sorts the others.
QList<qint64> rowsByGroup(SqlConnection& c, const Conditions& where, const QStringList& ranked, qint64 limit,
                          qint64 offset, GroupSteps steps)
{
    // The groups one by one take a limited time before the rest goes to one statement: a page
    // that many groups share would otherwise cost the statements of all of them and the scan
    // after. (Where the cut falls changes the cost, never the rows.)
    QElapsedTimer spent;
    spent.start();
    QStringList ordered;  // a name listed twice ranks where it is listed first
    for (const QString& g : ranked)
        if (!ordered.contains(g))
            ordered << g;
    // Within one group the group index is the way in: the kind and source terms are written so
    // that no index serves them (a unary plus changes no value), else a file without planner
    // statistics scans the whole kind index for every group.
    QStringList inGroupSql;
    for (const QString& term : where.sql)
        inGroupSql << (term == QLatin1String("kind=?") || term == QLatin1String("source_id=?") ? QLatin1Char('+') + term
                                                                                               : term);
    const QString conditions = joinedConditions(inGroupSql);
    const int n = int(where.values.size());
    SqlStatement inGroup = c.prepare((QStringLiteral("SELECT rowid FROM channels WHERE ") + conditions +
                                      QStringLiteral(" AND grp=? ORDER BY name COLLATE NOCASE,id LIMIT ? OFFSET ?"))
                                         .toStdString());
    std::optional<SqlStatement> countInGroup;
    QStringList groups;  // the groups done one by one
    QList<qint64> out;
    qint64 skip = offset;
    for (const QString& g : ordered) {
        const qint64 need = limit - out.size();
        if (need <= 0)
            return out;
        if (groups.size() >= steps.groups || spent.nsecsElapsed() > steps.nanoseconds)
            break;
        groups << g;
        bindAll(inGroup, where.values);
        inGroup.bind(n + 1, g).bind(n + 2, need).bind(n + 3, skip);
        const QList<qint64> rows = rowsOf(inGroup);
        inGroup.reset();
        if (!rows.isEmpty()) {
            out << rows;
            skip = 0;
        } else if (skip > 0) {
            if (!countInGroup)
                countInGroup.emplace(c.prepare(
                    (QStringLiteral("SELECT count(*) FROM channels WHERE ") + conditions + QStringLiteral(" AND grp=?"))
                        .toStdString()));
            bindAll(*countInGroup, where.values);
            countInGroup->bind(n + 1, g);
            countInGroup->step();
            skip = qMax<qint64>(0, skip - countInGroup->int64(0));
            countInGroup->reset();
        }
    }
    const qint64 need = limit - out.size();
    if (need <= 0)
        return out;
    // The rest keeps the order of the whole statement: rank of the group, then name.
    QList<QVariant> values = where.values;
    for (const QString& g : groups)
        values << QVariant(g);
    values << QVariant(groupRankArgument(ranked)) << QVariant(need) << QVariant(skip);
    SqlStatement rest = c.prepare((QStringLiteral("SELECT rowid FROM channels WHERE ") + joinedConditions(where.sql) +
                                   QStringLiteral(" AND grp NOT IN (") + marks(groups.size()) +
                                   QStringLiteral(") ORDER BY nuvaro_group_rank(grp, ?), name COLLATE NOCASE,id "
                                                  "LIMIT ? OFFSET ?"))
                                      .toStdString());
    bindAll(rest, values);
    out << rowsOf(rest);
    return out;
}

}  // namespace

Conditions conditions(const ChannelQuery& q, const QStringList& adultGroups)
{
    Conditions out;
    out.sql << QStringLiteral("name LIKE ? ESCAPE '\\'");
    out.values << QVariant(QStringLiteral("%") + escapeLike(q.search) + QStringLiteral("%"));
    if (!adultGroups.isEmpty()) {
        for (const QString& g : adultGroups)
            out.values << QVariant(g);
        out.sql << QStringLiteral("grp NOT IN (") + marks(adultGroups.size()) + QLatin1Char(')');
    }
    if (q.group) {
        out.sql << QStringLiteral("grp=?");
        out.values << QVariant(*q.group);
    }
    if (q.kind) {
        out.sql << QStringLiteral("kind=?");
        out.values << QVariant(*q.kind);
    }
    if (q.sourceId) {
        out.sql << QStringLiteral("source_id=?");
        out.values << QVariant(*q.sourceId);
    }
    if (q.channelId) {
        out.sql << QStringLiteral("id=?");
        out.values << QVariant(*q.channelId);
    }
    if (q.favorites)
        out.sql << QStringLiteral("favorite=1");
    if (q.recent)
        out.sql << QStringLiteral("seen_at>0");
    return out;
}

QStringList rankedGroups(const ChannelQuery& q)
{
    if (q.recent || q.group || q.groupOrder.isEmpty())
        return {};
    return q.groupOrder.mid(0, 80);
}

qint64 effectiveLimit(const ChannelQuery& q)
{
    qint64 limit = q.limit;
    if (q.recent) {
        if (q.offset >= 10)
            limit = 0;
        else if (limit >= 10)
            limit = 10;
    }
    return limit;
}

QList<qint64> pageRows(SqlConnection& c, const ChannelQuery& q, const QStringList& adultGroups, GroupSteps steps,
                       SwedishMainRows* mainRows)
{
    const Conditions where = conditions(q, adultGroups);
    const QStringList ranked = rankedGroups(q);
    const qint64 limit = effectiveLimit(q);
    if (limit == 0)
        return {};
    const bool bounded = !ranked.isEmpty() && limit > 0 && q.offset >= 0 && !q.channelId;
    // A bounded page of a group order, when the order starts with the group rank.
    if (bounded && !swedishOrder(q))
        return rowsByGroup(c, where, ranked, limit, q.offset, steps);
    // With the Swedish order in front and no search: the main Swedish channels of every group
    // first (their rank, then the group rank, name and id), then all others in the group order.
    // (A search keeps few rows: there one statement, whose one scan and small sort cost less.)
    if (bounded && q.search.isEmpty()) {
        const QString other = QString::number(swedishOtherLiveChannelRank());
        const QList<qint64> main = swedishMainRows(c, where, ranked, other, mainRows);
        const qint64 taken = qMin<qint64>(q.offset, main.size());
        QList<qint64> out = main.mid(taken, limit);
        const qint64 need = limit - out.size();
        if (need <= 0)
            return out;
        Conditions others = where;
        others.sql << QStringLiteral("nuvaro_swedish_rank(name)>=") + other;
        out << rowsByGroup(c, others, ranked, need, qMax<qint64>(0, q.offset - main.size()), steps);
        return out;
    }
    return singleStatementRows(c, q, where, ranked, limit, q.offset);
}

}  // namespace library_query

}  // namespace nuvaro
