/*
 * Turns library entries into rows and maps for QML, and brings the list to a new state step by
 * step. apply() first drops what is gone, then walks the new list and moves, inserts or updates
 * one row at a time, so that views follow the same steps. Roles and entryMap() take their values
 * from the same fields, and sameShown() decides whether a kept row must be announced as changed.
 */
#include "features/films/film_entries.h"

#include "features/films/media_artwork.h"

namespace nuvaro {

namespace {

// Compares everything the roles read except the id, which apply() has already matched, plus the
// playback position. A field added to the roles must be added here too, or its changes would not
// reach the views.
bool sameShown(const LibraryChannel& a, const LibraryChannel& b)
{
    return a.name == b.name && a.group == b.group && a.logo == b.logo && a.favorite == b.favorite &&
           a.positionMs == b.positionMs && a.metadata == b.metadata && a.kind == b.kind;
}

}  // namespace

QHash<int, QByteArray> FilmEntryModel::roleNames() const
{
    return {{IdRole, "entryId"},   {NameRole, "name"},   {KindRole, "kind"},         {GroupRole, "group"},
            {PictureRole, "picture"}, {RatingRole, "rating"}, {FactsRole, "facts"}, {PlotRole, "plot"},
            {FavoriteRole, "favorite"}, {EntryRole, "entry"}};
}

QVariant FilmEntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= entries_.size())
        return {};
    const LibraryChannel& e = entries_.at(index.row());
    switch (role) {
    case IdRole: return e.id;
    case NameRole: return e.name;
    case KindRole: return e.kind;
    case GroupRole: return e.group;
    case PictureRole: return artwork::pictureUri(e).value_or(QString());
    case RatingRole: return e.metadata.rating().value_or(0.0);
    case FactsRole: return facts(e);
    case PlotRole: return e.metadata.plot().value_or(QString());
    case FavoriteRole: return e.favorite;
    case EntryRole: return entryMap(e);
    default: return {};
    }
}

// Missing parts leave no separator behind: 1999, no genre and 7.84 give "1999 · 7.8". A rating of
// 0 counts as none.
QString FilmEntryModel::facts(const LibraryChannel& entry)
{
    QStringList parts;
    if (entry.metadata.year())
        parts << QString::number(*entry.metadata.year());
    if (entry.metadata.genre() && !entry.metadata.genre()->isEmpty())
        parts << *entry.metadata.genre();
    if (entry.metadata.rating() && *entry.metadata.rating() > 0)
        parts << QString::number(*entry.metadata.rating(), 'f', 1);
    return parts.join(QStringLiteral(" · "));
}

// A missing year stays an invalid QVariant, so QML can tell it from a number, while the other
// missing values become "" or 0.
QVariantMap FilmEntryModel::entryMap(const LibraryChannel& e)
{
    return {{QStringLiteral("entryId"), e.id},
            {QStringLiteral("name"), e.name},
            {QStringLiteral("kind"), e.kind},
            {QStringLiteral("group"), e.group},
            {QStringLiteral("picture"), artwork::pictureUri(e).value_or(QString())},
            {QStringLiteral("rating"), e.metadata.rating().value_or(0.0)},
            {QStringLiteral("facts"), facts(e)},
            {QStringLiteral("plot"), e.metadata.plot().value_or(QString())},
            {QStringLiteral("favorite"), e.favorite},
            {QStringLiteral("year"), e.metadata.year() ? QVariant(*e.metadata.year()) : QVariant()},
            {QStringLiteral("genre"), e.metadata.genre().value_or(QString())}};
}

void FilmEntryModel::setLoaded(bool on)
{
    if (loaded_ == on)
        return;
    loaded_ = on;
    emit loadedChanged();
}

std::optional<LibraryChannel> FilmEntryModel::at(int row) const
{
    if (row < 0 || row >= entries_.size())
        return std::nullopt;
    return entries_.at(row);
}

QVariantMap FilmEntryModel::get(int row) const
{
    if (row < 0 || row >= entries_.size())
        return {};
    return entryMap(entries_.at(row));
}

// A linear search; -1 when no entry has the id.
int FilmEntryModel::indexOf(const QString& id) const
{
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_.at(i).id == id)
            return i;
    return -1;
}

// From a, b, c to c, a, d: b is removed, c moves from 1 to 0, a is already in place and d is
// inserted at 2. The count is 3 before and after, so countChanged stays silent.
void FilmEntryModel::apply(const QList<LibraryChannel>& next)
{
    const int before = count();
    QSet<QString> wanted;
    for (const LibraryChannel& e : next)
        wanted.insert(e.id);
    // 1. Rows whose entry is gone (and repeated ids beyond their first).
    QSet<QString> seen;
    for (int i = 0; i < entries_.size();) {
        const QString& id = entries_.at(i).id;
        // Dropping repeated ids here leaves one row per id, which the matching in the second step
        // relies on.
        if (!wanted.contains(id) || seen.contains(id)) {
            beginRemoveRows({}, i, i);
            entries_.removeAt(i);
            endRemoveRows();
        } else {
            seen.insert(id);
            ++i;
        }
    }
    // 2. Row by row into the new order: move a kept row up, or insert a new one.
    QSet<QString> placed;
    int row = 0;
    for (const LibraryChannel& e : next) {
        // An id repeated in the new list keeps its first place; later ones take no row.
        if (placed.contains(e.id))
            continue;
        placed.insert(e.id);
        int found = -1;
        // Rows before `row` are already placed, so the search starts there and a found row can
        // only move up.
        for (int j = row; j < entries_.size(); ++j)
            if (entries_.at(j).id == e.id) {
                found = j;
                break;
            }
        if (found < 0) {
            beginInsertRows({}, row, row);
            entries_.insert(row, e);
            endInsertRows();
        } else {
            if (found != row) {
                beginMoveRows({}, found, found, {}, row);
                entries_.move(found, row);
                endMoveRows();
            }
            if (!sameShown(entries_.at(row), e)) {
                entries_[row] = e;
                emit dataChanged(index(row), index(row));
            } else {
                // The entry is stored even when nothing shown differs, so that at() and entries()
                // return the new record without a needless repaint.
                entries_[row] = e;
            }
        }
        ++row;
    }
    if (count() != before)
        emit countChanged();
}

}  // namespace nuvaro
