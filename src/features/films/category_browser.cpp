/*
 * Keeps the category rows in step with the shell and carries a choice back to it. Each change of
 * the shell runs sync(), which hands the groups and pins to the row model; the model edits its
 * rows in place and reports each step to the view. A choice goes the other way through a coroutine
 * that first asks for authorization when the group is an adult one. Row 0 is "all" and is not
 * stored, so group i of the list is row i + 1 throughout.
 */
#include "features/films/category_browser.h"

#include "data/category_policy.h"
#include "features/films/media_layout.h"
#include "features/shell/opening_content.h"
#include "features/shell/shell_state.h"

namespace nuvaro {

QHash<int, QByteArray> CategoryRowModel::roleNames() const
{
    return {{KeyRole, "rowKey"}, {GroupRole, "group"}, {AllRole, "all"}, {LockedRole, "locked"}, {PinnedRole, "pinned"}};
}

QVariant CategoryRowModel::data(const QModelIndex& index, int role) const
{
    // A row equal to groups_.size() is valid, because row 0 comes on top of the groups: with 3
    // groups the rows are 0 to 3.
    if (!index.isValid() || index.row() < 0 || index.row() > groups_.size())
        return {};
    const bool all = index.row() == 0;
    const QString group = all ? QString() : groups_.at(index.row() - 1);
    switch (role) {
    case KeyRole: return all ? QStringLiteral("category-all") : QStringLiteral("category:") + group;
    case GroupRole: return group;
    case AllRole: return all;
    case LockedRole: return !all && adultCategory(group);
    case PinnedRole: return !all && pinned_.contains(group);
    default: return {};
    }
}

int CategoryRowModel::indexOfKey(const QString& key) const
{
    if (key == QLatin1String("category-all"))
        return 0;
    if (!key.startsWith(QLatin1String("category:")))
        return -1;
    // 9 is the length of "category:", so the rest is the group's name.
    const qsizetype at = groups_.indexOf(key.mid(9));
    return at < 0 ? -1 : int(at) + 1;
}

void CategoryRowModel::apply(const QStringList& next, const QSet<QString>& pinned)
{
    // Rows 1 … n hold the groups; row 0 ("all") stays.
    for (int i = 0; i < groups_.size();) {
        // i moves on only when a row is kept, since a removal brings the next group to the same
        // index.
        if (!next.contains(groups_.at(i))) {
            beginRemoveRows({}, i + 1, i + 1);
            groups_.removeAt(i);
            endRemoveRows();
        } else {
            ++i;
        }
    }
    for (int row = 0; row < next.size(); ++row) {
        // Rows before `row` are already final, so the search starts there. From A, B, C to C, A,
        // B, row 0 finds C at 2 and moves it up, after which A and B are already in place.
        const qsizetype found = groups_.indexOf(next.at(row), row);
        if (found < 0) {
            beginInsertRows({}, row + 1, row + 1);
            groups_.insert(row, next.at(row));
            endInsertRows();
        } else if (found != row) {
            beginMoveRows({}, int(found) + 1, int(found) + 1, {}, row + 1);
            groups_.move(found, row);
            endMoveRows();
        }
    }
    // The groups whose pin was either added or removed; the others keep their data and need no
    // signal. pinned_ is replaced before the signals, because views read data() in answer to them.
    const QSet<QString> changed = (pinned_ - pinned) + (pinned - pinned_);
    pinned_ = pinned;
    for (const QString& g : changed)
        if (const int at = int(groups_.indexOf(g)); at >= 0)
            emit dataChanged(index(at + 1), index(at + 1), {PinnedRole});
}

CategoryBrowserState::CategoryBrowserState(QObject* parent) : QObject(parent), rows_(new CategoryRowModel(this)) {}

// The cast holds because setShellState() is the only writer of shell_ and takes a ShellState.
ShellState* CategoryBrowserState::shellState() const { return static_cast<ShellState*>(shell_.data()); }

void CategoryBrowserState::setShellState(ShellState* state)
{
    if (shellState() == state)
        return;
    // The old shell is cut off first, so that its later changes no longer trigger sync().
    if (shell_)
        disconnect(shell_, nullptr, this, nullptr);
    shell_ = state;
    if (state)
        connect(state, &ShellState::changed, this, &CategoryBrowserState::sync);
    sync();
    emit shellStateChanged();
}

void CategoryBrowserState::sync()
{
    // Without a shell the rows stay as they were.
    if (ShellState* s = shellState())
        rows_->apply(s->categories(), s->pinned());
}

void CategoryBrowserState::choose(const QString& group, bool all, QQuickItem* row)
{
    chooseSteps(group, all, row);
}

// The arguments are taken by value because the caller's references may end while this coroutine
// waits for the PIN.
QCoro::Task<> CategoryBrowserState::chooseSteps(QString group, bool all, QPointer<QQuickItem> row)
{
    QPointer<CategoryBrowserState> self(this);
    ShellState* s = shellState();
    if (!s)
        co_return;
    if (!all && adultCategory(group)) {
        QPointer<ShellState> shell(s);
        auto asking = s->opening()->authorizeAdult(group);
        const bool open = co_await asking;
        // The wait may outlast the page, so the choice is dropped when the PIN was refused or when
        // this object, the shell or the row has gone.
        if (!open || !self || !shell || !row || !ShellState::attached(row))
            co_return;
    }
    if (!self || !shellState())
        co_return;
    if (all)
        shellState()->chooseAllGroups();
    else
        shellState()->chooseGroup(group);
}

void CategoryBrowserState::togglePin(const QString& group)
{
    if (ShellState* s = shellState())
        s->requestTogglePin(group);
}

namespace {

// Gathers visible rows depth first. It doesn't look inside a row once found, and a hidden item
// hides its whole subtree from the search.
void collectRows(QQuickItem* item, QList<QQuickItem*>& out)
{
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->property("categoryRow").toBool())
            out << child;
        else
            collectRows(child, out);
    }
}

}  // namespace

QQuickItem* CategoryBrowserState::step(QQuickItem* root, QQuickItem* current, bool down) const
{
    if (!root || !current)
        return nullptr;
    // From a pin button: the row that holds it.
    QQuickItem* from = current;
    while (from && !from->property("categoryRow").toBool())
        from = from->parentItem();
    // No row holds the item, so its own rectangle serves as the starting point.
    if (!from)
        from = current;
    QList<QQuickItem*> rows;
    collectRows(root, rows);
    QList<QRectF> rects;
    // Rows may have different parents, so all rectangles are brought into scene coordinates before
    // they are compared.
    for (QQuickItem* r : rows)
        rects << r->mapRectToScene(QRectF(0, 0, r->width(), r->height()));
    const int at = categories::step(rects, from->mapRectToScene(QRectF(0, 0, from->width(), from->height())), down);
    return at < 0 ? nullptr : rows.at(at);
}

}  // namespace nuvaro
