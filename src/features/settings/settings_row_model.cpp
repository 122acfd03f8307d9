/*
 * Answers views from a list of row specs, one role per spec field, and turns that list into a new
 * one through remove, move, insert and change signals. Rows are matched by id, so the ids in a
 * list have to be unique. Lookups by id scan the same list, and what they return holds only until
 * the next replace().
 */
#include "features/settings/settings_row_model.h"

#include <QHash>

namespace nuvaro {

QVariant SettingsRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const SettingsRowSpec& r = rows_[index.row()];
    switch (role) {
    case RowIdRole: return r.id;
    // Goes out as a plain int that QML compares with Kind, so Kind has to keep the order of
    // SettingsRowKind.
    case KindRole: return int(r.kind);
    case TitleRole:
    case Qt::DisplayRole: return r.title;
    case ValueRole: return r.value;
    case HintRole: return r.hint;
    case IconRole: return settings::iconGlyph(r.icon);
    case ActionableRole: return r.actionable;
    case ChevronRole: return r.chevron;
    case CheckedRole: return r.checked;
    case GapRole: return r.gap;
    case SourceIdRole: return r.sourceId;
    case RefreshableRole: return r.refreshable;
    default: return {};
    }
}

QHash<int, QByteArray> SettingsRowModel::roleNames() const
{
    return {{RowIdRole, "rowId"},         {KindRole, "kind"},       {TitleRole, "title"},
            {ValueRole, "value"},         {HintRole, "hint"},       {IconRole, "icon"},
            {ActionableRole, "actionable"}, {ChevronRole, "chevron"}, {CheckedRole, "checked"},
            {GapRole, "gap"},             {SourceIdRole, "sourceId"}, {RefreshableRole, "refreshable"}};
}

const SettingsRowSpec* SettingsRowModel::row(const QString& id) const
{
    for (const SettingsRowSpec& r : rows_)
        if (r.id == id)
            return &r;
    return nullptr;
}

int SettingsRowModel::indexOf(const QString& id) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id)
            return i;
    return -1;
}

// Once step i of the second pass is done, rows 0 to i match the new list, so the search starts at
// i. Going from a, b, c to c, a, d: b is removed, c moves from 1 to 0, a is already in place and d
// is inserted at 2.
void SettingsRowModel::replace(const QList<SettingsRowSpec>& rows)
{
    const int before = int(rows_.size());
    QHash<QString, int> wanted;
    for (int i = 0; i < rows.size(); ++i)
        wanted.insert(rows[i].id, i);
    // 1. The rows that are gone.
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {
        if (wanted.contains(rows_[i].id))
            continue;
        // Counting down keeps the lower indexes valid after a removal.
        beginRemoveRows({}, i, i);
        rows_.removeAt(i);
        endRemoveRows();
    }
    // 2. Each wanted row at its place: kept (its roles updated), moved up, or inserted.
    for (int i = 0; i < rows.size(); ++i) {
        const SettingsRowSpec& next = rows[i];
        int from = -1;
        for (int j = i; j < rows_.size(); ++j)
            if (rows_[j].id == next.id) {
                from = j;
                break;
            }
        if (from < 0) {
            beginInsertRows({}, i, i);
            rows_.insert(i, next);
            endInsertRows();
            continue;
        }
        if (from > i) {
            // For a move up, the destination is also the final index. Qt refuses a move of a row
            // onto itself, hence the test above.
            beginMoveRows({}, from, from, {}, i);
            rows_.move(from, i);
            endMoveRows();
        }
        if (!(rows_[i] == next)) {
            rows_[i] = next;
            emit dataChanged(index(i), index(i));
        }
    }
    if (before != rows_.size())
        emit countChanged();
}

}  // namespace nuvaro
