/*
 * Fills a page of shelves: one per group that isn't an adult category, a recent shelf for series,
 * and a top row. restart() is the centre: it empties everything, raises the generation and starts
 * the loads again, and row and top results that arrive with an older generation are dropped. Group
 * shelves load when rowFor() is first asked for them, and their models are shared with the top
 * row, which is picked from them when Trakt gives none. The first loaded entry of the first shelf
 * fills the focused entry until something is focused.
 */
#include "features/films/genre_shelves.h"

#include "appearance/player_preferences.h"
#include "data/category_policy.h"
#include "data/library_store.h"
#include "data/title_key.h"
#include "features/films/top_lists.h"
#include "features/films/top_ten_hero.h"
#include "features/shell/opening_content.h"
#include "features/shell/shell_state.h"

#include <QTimer>

namespace nuvaro {

// The leading null character keeps this marker apart from a group that is simply called "recent".
const QString GenreShelvesState::recentName = QStringLiteral(u"\u0000recent");

// ---- shelf list

QHash<int, QByteArray> ShelfListModel::roleNames() const
{
    return {{NameRole, "shelfName"}, {TitleRole, "title"}, {FirstRole, "first"}};
}

QVariant ShelfListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= names_.size())
        return {};
    const QString& name = names_.at(index.row());
    switch (role) {
    case NameRole: return name;
    case TitleRole:
        if (name == GenreShelvesState::recentName)
            return recentTitle_;
        // A group without a name still gets a visible title.
        return name.isEmpty() ? QStringLiteral("—") : name;
    case FirstRole: return index.row() == 0;
    default: return {};
    }
}

void ShelfListModel::apply(const QStringList& next)
{
    const int before = count();
    const bool firstBefore = !names_.isEmpty();
    const QString oldFirst = firstBefore ? names_.first() : QString();
    // The same two passes as in the other row models: remove what is gone, then move or insert
    // from the top down, so that kept shelves aren't rebuilt.
    for (int i = 0; i < names_.size();) {
        if (!next.contains(names_.at(i))) {
            beginRemoveRows({}, i, i);
            names_.removeAt(i);
            endRemoveRows();
        } else {
            ++i;
        }
    }
    for (int row = 0; row < next.size(); ++row) {
        const int found = names_.indexOf(next.at(row), row);
        if (found < 0) {
            beginInsertRows({}, row, row);
            names_.insert(row, next.at(row));
            endInsertRows();
        } else if (found != row) {
            beginMoveRows({}, found, found, {}, row);
            names_.move(found, row);
            endMoveRows();
        }
    }
    if (!names_.isEmpty() && (!firstBefore || oldFirst != names_.first())) {
        // The mark of the first shelf moved.
        emit dataChanged(index(0), index(std::min<int>(1, int(names_.size()) - 1)), {FirstRole});
        const int old = names_.indexOf(oldFirst);
        // The old first shelf may have moved further down: from A, B, C to B, C, A it sits at row
        // 2 and needs its own signal.
        if (old > 1)
            emit dataChanged(index(old), index(old), {FirstRole});
    }
    if (count() != before)
        emit countChanged();
}

// ---- shelves

GenreShelvesState::GenreShelvesState(QObject* parent)
    : QObject(parent), shelves_(new ShelfListModel(this)), top_(new FilmEntryModel(this)),
      recentModel_(new FilmEntryModel(this))
{
    // The recent shelf counts as loaded from the start, even while it is empty.
    recentModel_->setLoaded(true);
    // The model belongs to this object; the QML engine must not collect it.
    QQmlEngine::setObjectOwnership(recentModel_, QQmlEngine::CppOwnership);
}

// QObject's destructor would cut the connection too, but only after this class's own members are
// gone.
GenreShelvesState::~GenreShelvesState() { disconnect(history_); }

void GenreShelvesState::componentComplete()
{
    // restart() does nothing before this point, so properties set while QML builds the page cause
    // no early queries.
    complete_ = true;
    restart();
}

LibraryStore* GenreShelvesState::store() const
{
    // A store set directly goes before the shell's.
    if (store_)
        return store_.data();
    return shell() ? shell()->store() : nullptr;
}

ShellState* GenreShelvesState::shellState() const { return static_cast<ShellState*>(shellObject_.data()); }

void GenreShelvesState::setShellState(ShellState* shell)
{
    if (shellState() == shell)
        return;
    shellObject_ = shell;
    emit changed();
    restart();
}

void GenreShelvesState::setStore(LibraryStore* store)
{
    store_ = store;
    // A store set from C++ counts as completion, so the shelves load without a QML
    // componentComplete().
    complete_ = true;
    restart();
}

void GenreShelvesState::setKind(const QString& kind)
{
    if (kind_ == kind)
        return;
    kind_ = kind;
    emit changed();
    // Before the first start the value is only stored; the first restart() reads it.
    if (started_)
        restart();
}

void GenreShelvesState::setGroups(const QStringList& groups)
{
    // An element-wise equal list reloads nothing.
    if (groups_ == groups)
        return;
    groups_ = groups;
    emit changed();
    if (started_)
        restart();
}

void GenreShelvesState::setCompact(bool on)
{
    if (compact_ == on)
        return;
    compact_ = on;
    emit changed();
}

void GenreShelvesState::setRecentTitle(const QString& title)
{
    if (recentTitle_ == title)
        return;
    recentTitle_ = title;
    shelves_->setRecentTitle(title);
    emit changed();
}

// The recent shelf comes first and only when it has entries. Adult groups are left out here, and
// so also from the top row picked from these names.
QStringList GenreShelvesState::shelfNames() const
{
    QStringList out;
    if (!recent_.isEmpty())
        out << recentName;
    for (const QString& g : groups_)
        if (!adultCategory(g))
            out << g;
    return out;
}

void GenreShelvesState::restart()
{
    if (!complete_ || !store())
        return;
    LibraryStore* s = store();
    // The history connection is made once, on the first start; later restarts must not add
    // another, or each change would reload the recent shelf several times.
    if (!started_) {
        started_ = true;
        history_ = connect(s, &LibraryStore::historyRevisionChanged, this, [this] { loadRecent(); });
    }
    // The generation is raised before the shelves are applied, because views may ask rowFor() for
    // models during that step and those loads must belong to the new round.
    ++generation_;
    // The cache goes; shelves that still show keep their models until they are rebuilt.
    for (FilmEntryModel* m : std::as_const(rows_))
        m->deleteLater();
    rows_.clear();
    pickingTop_ = false;
    topModels_.clear();
    focused_.clear();
    emit focusedChanged();
    recent_.clear();
    recentModel_->apply({});
    // The top row counts as not ready until applyTop() has run for this round.
    topReady_ = false;
    top_->apply({});
    applyShelves();
    emit changed();
    loadRecent();
    computeTop(generation_);
}

void GenreShelvesState::applyShelves() { shelves_->apply(shelfNames()); }

FilmEntryModel* GenreShelvesState::rowFor(const QString& name)
{
    if (name == recentName)
        return recentModel_;
    if (FilmEntryModel* m = rows_.value(name))
        return m;
    auto* model = new FilmEntryModel(this);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    // The model is registered before its load starts, so a second request gets the same model and
    // no second query, and describeFirst() can find it when the load ends.
    rows_.insert(name, model);
    loadRow(name, model, generation_);
    return model;
}

QCoro::Task<> GenreShelvesState::loadRow(QString group, FilmEntryModel* model, int generation)
{
    // Both the page and the model may be deleted while the query runs.
    QPointer<GenreShelvesState> self(this);
    QPointer<FilmEntryModel> target(model);
    LibraryStore* s = store();
    if (!s)
        co_return;
    ChannelQuery query;
    query.group = group;
    query.kind = kind_;
    query.limit = shelfLimit;
    ++queries_;
    emit queriesChanged();
    QList<LibraryChannel> found;
    try {
        auto reading = s->channels(query);
        found = co_await reading;
    } catch (...) {
        found.clear();  // a failing query hides its shelf
    }
    if (!self || !target || generation != generation_)
        co_return;
    target->apply(found);
    // Set after a failed query as well, as the top row waits until each of its shelves is loaded.
    target->setLoaded(true);
    emit shelfLoaded(group);
    describeFirst();
    // This may be the last shelf the picked top row was waiting for.
    finishPickedTop();
}

void GenreShelvesState::describeFirst()
{
    // An entry that is already focused is never replaced by a late load.
    if (!focused_.isEmpty())
        return;
    const QStringList names = shelfNames();
    if (names.isEmpty())
        return;
    // Only the first shelf counts. While it is still loading, the lookup gives null or an empty
    // model and the next finished load tries again.
    FilmEntryModel* first = names.first() == recentName ? recentModel_ : rows_.value(names.first());
    if (!first || first->count() == 0)
        return;
    focused_ = first->get(0);
    emit focusedChanged();
}

QCoro::Task<> GenreShelvesState::loadRecent()
{
    // Only series have a recent shelf; for other kinds no query runs.
    if (kind_ != QLatin1String("series") || !store())
        co_return;
    QPointer<GenreShelvesState> self(this);
    // The recent shelf has its own counter because it also reloads on history changes, without a
    // restart. When two reads overlap, only the later one is used.
    const int mine = ++recentGeneration_;
    QList<LibraryChannel> found;
    try {
        auto reading = store()->recentSeries();
        found = co_await reading;
    } catch (...) {
        co_return;  // the recent shelf stays as it was
    }
    if (!self || mine != recentGeneration_)
        co_return;
    auto ids = [](const QList<LibraryChannel>& list) {
        QStringList out;
        for (const LibraryChannel& e : list)
            out << e.id;
        return out;
    };
    // The same ids in the same order leave the shelf and its signals alone.
    if (ids(found) == ids(recent_))
        co_return;
    recent_ = found;
    recentModel_->apply(found);
    // The shelf list is rebuilt because the recent shelf appears with its first entries and goes
    // with its last.
    applyShelves();
    describeFirst();
    emit changed();
}

void GenreShelvesState::startPickedTop()
{
    topModels_.clear();
    for (const QString& name : shelfNames()) {
        if (name == recentName)
            continue;
        if (topModels_.size() >= topShelves)
            break;
        // rowFor() starts the query of a shelf no view has asked for yet, and otherwise returns
        // the model already there.
        topModels_ << rowFor(name);
    }
    // Set only after the loop, so that a load ending during it can't finish the pick with part of
    // the shelves. The call below covers the case where all are loaded already or there are none.
    pickingTop_ = true;
    finishPickedTop();
}

void GenreShelvesState::finishPickedTop()
{
    if (!pickingTop_)
        return;
    // A model deleted meanwhile is null here and isn't waited for.
    for (const auto& m : std::as_const(topModels_))
        if (m && !m->loaded())
            return;  // another shelf's query comes in later
    pickingTop_ = false;
    QList<LibraryChannel> all;
    for (const auto& m : std::as_const(topModels_))
        if (m)
            all += m->entries();
    topModels_.clear();
    applyTop(pickTopTen(all));
}

void GenreShelvesState::applyTop(const QList<LibraryChannel>& entries)
{
    top_->apply(entries);
    topReady_ = true;
    emit changed();
    emit topFinished();
}

// Without Trakt the row is picked from the page's own shelves; with it, the result is awaited and
// used only if no restart came in between.
QCoro::Task<> GenreShelvesState::computeTop(int generation)
{
    if (!traktTopAvailable()) {
        startPickedTop();
        co_return;
    }
    QPointer<GenreShelvesState> self(this);
    QList<LibraryChannel> result;
    try {
        auto loading = traktTop(generation);
        result = co_await loading;
    } catch (...) {
        result.clear();  // a failed top row leaves the page without one
    }
    if (!self || generation != generation_)
        co_return;
    // Runs for an empty result too, so that topReady_ is set and waiting listeners hear
    // topFinished.
    applyTop(result);
}

void GenreShelvesState::setFocused(FilmEntryModel* model, int row)
{
    if (!model)
        return;
    // A row out of range gives an empty map, which clears the focused entry and lets
    // describeFirst() fill it again.
    const QVariantMap next = model->get(row);
    if (next == focused_)
        return;
    focused_ = next;
    emit focusedChanged();
}

void GenreShelvesState::open(FilmEntryModel* model, int row)
{
    if (!model || !shell() || !shell()->opening())
        return;
    if (std::optional<LibraryChannel> e = model->at(row))
        shell()->opening()->openDetail(*e);
}

std::optional<LibraryChannel> GenreShelvesState::topEntry(int row) const { return top_->at(row); }

bool GenreShelvesState::isTraktRow(int row) const
{
    const std::optional<LibraryChannel> e = topEntry(row);
    // The id's prefix marks an entry that came from Trakt and not from the library.
    return e && e->id.startsWith(QLatin1String("trakt:"));
}

bool GenreShelvesState::hasTraktMatch(int row) const
{
    const std::optional<LibraryChannel> e = topEntry(row);
    return e && traktMatches_.contains(e->id);
}

QString GenreShelvesState::traktImage(int row) const
{
    const std::optional<LibraryChannel> e = topEntry(row);
    if (!e || !traktImages_.contains(e->id))
        return {};
    // The stored value is a local path; QML image sources need it as a file URL.
    return QUrl::fromLocalFile(traktImages_.value(e->id)).toString();
}

QString GenreShelvesState::traktRatingLabel(int row) const
{
    const std::optional<LibraryChannel> e = topEntry(row);
    if (!e || !traktRatings_.contains(e->id))
        return {};
    return traktRatings_.value(e->id);
}

// A library entry opens its own page and a Trakt entry with a match opens the matched one. A Trakt
// entry without a match has no page, so the shell searches for its normalised title instead.
void GenreShelvesState::openTop(int row)
{
    const std::optional<LibraryChannel> e = topEntry(row);
    if (!e || !shell() || !shell()->opening())
        return;
    if (!e->id.startsWith(QLatin1String("trakt:"))) {
        shell()->opening()->openDetail(*e);
        return;
    }
    if (traktMatches_.contains(e->id)) {
        shell()->opening()->openDetail(traktMatches_.value(e->id));
        return;
    }
    shell()->searchFor(titleKey(e->name).key);
}

void GenreShelvesState::seeAll(const QString& name)
{
    // The recent shelf is no group of the library, so there is no full list to show for it.
    if (shell() && name != recentName)
        shell()->seeAllGroup(name);
}

}  // namespace nuvaro
