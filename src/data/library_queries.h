#pragma once
// How the entry query of LibraryStore::channels runs. Its result is defined by the one SELECT
// that LibraryStore::buildChannelQuery spells out; this runs an equivalent, cheaper form of it:
//  - the page is chosen by row number first and only its rows are read (and unsealed) after;
//  - the group rank and the Swedish channel rank are SQL functions of our own (a hash look-up
//    and a byte loop) instead of CASE lists that SQLite evaluates anew for every candidate row;
//  - with a group order, the first groups are read one at a time through the group index, so a
//    page that they fill never reads or sorts the rest; a Swedish order in front (without a
//    search) first takes the main Swedish channels (one scan, remembered until the next
//    write), then the others so.

#include "data/sql.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace nuvaro {

struct ChannelQuery;

// Registers nuvaro_group_rank(grp, names) (the position of grp among the JSON list of names,
// the first occurrence counting; the list's length when absent) and nuvaro_swedish_rank(name)
// (swedishLiveChannelRank) on the connection.
void registerLibraryQueryFunctions(SqlConnection& c);

namespace library_query {

// The WHERE conditions of an entry query and their bound values, in the documented order.
struct Conditions {
    QStringList sql;
    QList<QVariant> values;
};
Conditions conditions(const ChannelQuery& query, const QStringList& adultGroups);

// The first at most 80 names of a group order that decide the rank (what the CASE lists).
QStringList rankedGroups(const ChannelQuery& query);
// The limit after the cap of the watch history.
qint64 effectiveLimit(const ChannelQuery& query);

// How far a page of a group order goes group by group before the rest is one statement.
struct GroupSteps {
    int groups = 80;
    qint64 nanoseconds = 20'000'000;
};

// The main Swedish channels of a Swedish live order (every one the conditions let through, in
// page order), by statement text and bound values. Valid until the next write to channels.
using SwedishMainRows = QHash<QString, QList<qint64>>;

// The row numbers of the page, in page order. With `mainRows`, the main Swedish channels of a
// Swedish order are looked up there and remembered.
QList<qint64> pageRows(SqlConnection& c, const ChannelQuery& query, const QStringList& adultGroups,
                       GroupSteps steps = {}, SwedishMainRows* mainRows = nullptr);

}  // namespace library_query

}  // namespace nuvaro
