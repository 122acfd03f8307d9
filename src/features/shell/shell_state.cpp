/*
 * Drives the shell: which page is shown, which library rows it lists and where the keyboard focus
 * goes. User actions set the page, group or search text, emit changed and call reload, which reads
 * the store asynchronously and hands the rows to the entry model; loadMore appends further pages.
 * Coroutines hold a guarded pointer to the state and test it, shown_ and often a generation number
 * after a suspension, so late results are dropped. start must run once a store is known, and
 * dispose clears shown_ to end pending work.
 */
#include "features/shell/shell_state.h"

#include "features/films/category_focus_memory.h"
#include "features/films/top_lists.h"

#include "appearance/player_preferences.h"
#include "base/errors.h"
#include "data/category_policy.h"
#include "data/library_store.h"
#include "data/parental_control.h"
#include "data/refresh_policy.h"
#include "features/app/app_state.h"
#include "features/dialogs/import_dialog.h"
#include "features/shell/opening_content.h"
#include "features/ui/focus_traversal.h"
#include "features/ui/frame_callbacks.h"
#include "features/ui/navigator.h"
#include "l10n/app_localizations.h"
#include "playback/preview_handover.h"

#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QQuickWindow>

namespace nuvaro {

// ---- entries

QVariant ShellEntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size())
        return {};
    const LibraryChannel& e = entries_[index.row()];
    switch (role) {
    case IdRole: return e.id;
    case NameRole:
    case Qt::DisplayRole: return e.name;
    case GroupRole: return e.group;
    // A missing logo, like a missing poster below, reaches QML as an empty string and not as
    // undefined.
    case LogoRole: return e.logo.value_or(QString());
    case FavoriteRole: return e.favorite;
    case KindRole: return e.kind;
    case PosterRole: return e.metadata.poster().value_or(QString());
    default: return {};
    }
}

QHash<int, QByteArray> ShellEntryModel::roleNames() const
{
    return {{IdRole, "entryId"}, {NameRole, "name"},         {GroupRole, "group"},
            {LogoRole, "logo"},  {FavoriteRole, "favorite"}, {KindRole, "kind"},
            {PosterRole, "poster"}};
}

namespace {

// Whether two entries show the same in a row (the roles of the model).
bool sameRow(const LibraryChannel& a, const LibraryChannel& b)
{
    return a.name == b.name && a.group == b.group && a.logo == b.logo && a.favorite == b.favorite && a.kind == b.kind;
}

}  // namespace

// Held rows A B C D and a new list C A E run like this: D and then B are removed, C is moved
// before A, and E is inserted at row 2. Afterwards the rows equal the given list in order and
// content.
void ShellEntryModel::replace(QList<LibraryChannel> entries)
{
    const int before = int(entries_.size());
    // Rows are keyed by the entry's id: a row whose entry stays keeps its delegate (and with it
    // the focus and the scroll position); only what changed is removed, moved or inserted.
    QHash<QString, int> wanted;
    wanted.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i)
        wanted.insert(entries[i].id, i);
    bool shared = false;
    for (const LibraryChannel& e : entries_)
        if (wanted.contains(e.id)) {
            shared = true;
            break;
        }
    // An empty new list or an empty model shares nothing and so takes this branch too. A repeated
    // id shows as a smaller hash: the ids a, b, a give 2 keys for 3 entries.
    if (!shared || wanted.size() != entries.size()) {
        // A list with no entry in common starts afresh (nothing on it can hold the focus); ids
        // that are not unique cannot key rows.
        beginResetModel();
        entries_ = std::move(entries);
        endResetModel();
        if (before != entries_.size())
            emit countChanged();
        return;
    }
    // 1. Remove the rows of entries that are gone, in runs from the end.
    for (int i = int(entries_.size()) - 1; i >= 0;) {
        if (wanted.contains(entries_[i].id)) {
            --i;
            continue;
        }
        // Going from the end leaves the indexes of the rows still to be tested unchanged by a
        // removal. The run is widened downwards first, so that neighbouring rows go in one signal
        // pair.
        int first = i;
        while (first > 0 && !wanted.contains(entries_[first - 1].id))
            --first;
        beginRemoveRows({}, first, i);
        entries_.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }
    // 2. Walk the new order: keep, move or insert each entry at its place.
    QHash<QString, int> held;
    // Only the keys of held are used below. The stored positions go stale with the first move or
    // insertion, which is why a moved row is looked for by scanning.
    held.reserve(entries_.size());
    for (int i = 0; i < entries_.size(); ++i)
        held.insert(entries_[i].id, i);
    for (int i = 0; i < entries.size(); ++i) {
        const LibraryChannel& next = entries[i];
        if (i < entries_.size() && entries_[i].id == next.id) {
            const bool changed = !sameRow(entries_[i], next);
            // The entry is stored even when the row looks the same, so fields that sameRow does
            // not compare are brought up to date as well; dataChanged is kept for a visible
            // difference.
            entries_[i] = next;
            if (changed)
                emit dataChanged(index(i), index(i));
            continue;
        }
        int from = -1;
        if (held.contains(next.id)) {
            // Rows before i are already in their final place, so the search starts behind it.
            for (int j = i + 1; j < entries_.size(); ++j)
                if (entries_[j].id == next.id) {
                    from = j;
                    break;
                }
        }
        if (from > i) {
            // Rows only move upwards here, so the destination given to Qt, the row to insert
            // before, is also the final index i. The list must change between the begin and end
            // calls.
            beginMoveRows({}, from, from, {}, i);
            entries_.move(from, i);
            endMoveRows();
            const bool changed = !sameRow(entries_[i], next);
            entries_[i] = next;
            if (changed)
                emit dataChanged(index(i), index(i));
        } else {
            // A run of new entries goes in at once (all of them when the list was empty).
            int end = i + 1;
            while (end < entries.size() && !held.contains(entries[end].id))
                ++end;
            beginInsertRows({}, i, end - 1);
            for (int k = i; k < end; ++k)
                entries_.insert(k, entries[k]);
            endInsertRows();
            // The loop's own increment then continues at end, the first entry behind the inserted
            // run.
            i = end - 1;
        }
    }
    if (before != entries_.size())
        emit countChanged();
}

void ShellEntryModel::append(const QList<LibraryChannel>& more)
{
    if (more.isEmpty())
        return;
    // Qt wants the last new row inclusive: 50 entries added to 100 rows are announced as rows 100
    // to 149.
    beginInsertRows({}, int(entries_.size()), int(entries_.size() + more.size() - 1));
    entries_ += more;
    endInsertRows();
    emit countChanged();
}

// ---- state

ShellState::ShellState(QObject* parent) : QObject(parent), entries_(new ShellEntryModel(this)) { init(); }

// Given a store here, the state keeps it: setAppState takes the application's store only when
// there is none yet. Nothing is read until start runs.
ShellState::ShellState(LibraryStore* store, QObject* parent)
    : QObject(parent), store_(store), entries_(new ShellEntryModel(this))
{
    init();
}

void ShellState::init()
{
    livePreview_ = std::make_unique<LivePreviewHolder>();
    opening_ = new OpeningContent(this);
    // With this connection each emit of changed also rechecks the preview, so a method that alters
    // the page, the loading flag or the rows needs no call of its own for it.
    connect(this, &ShellState::changed, this, &ShellState::checkLivePreview);
    searchTimer_.setSingleShot(true);
    searchTimer_.setTimerType(Qt::PreciseTimer);
    searchTimer_.setInterval(kSearchPauseMs);
    connect(&searchTimer_, &QTimer::timeout, this, [this]() {
        // The field's text becomes the query only here, after the pause. reload reads searchText_,
        // so it has to be copied before the call.
        searchText_ = searchFieldText_;
        emit changed();
        reload();
    });
}

ShellState::~ShellState()
{
    if (shown_)
        dispose();
}

AppState* ShellState::appState() const { return appState_.data(); }

Navigator* ShellState::navigator() const { return navigator_.data(); }

QObject* ShellState::storeObject() const
{
    return store_;
}

void ShellState::setAppState(AppState* state)
{
    if (appState_ == state)
        return;
    appState_ = state;
    // The store is taken before the signal, so listeners already see it. Setting the state does
    // not start anything by itself; componentComplete or start does that.
    if (!store_ && state)
        store_ = state->store();
    emit appStateChanged();
}

void ShellState::componentComplete()
{
    // QML calls this after the initial properties are set, so a store that came with appState is
    // known by now. Without one the start is left to a later call of start.
    if (store_)
        start();
}

void ShellState::start()
{
    if (started_ || !store_)
        return;
    // Set before the steps run, so that a second call returns above and nothing is connected or
    // created twice.
    started_ = true;
    startSteps();
}

QCoro::Task<> ShellState::startSteps()
{
    ShellTaskCount counted(this);
    QPointer<ShellState> self(this);
    LibraryStore* store = store_;
    // 1. Hardware keys are noted by the window's input watch (watchInput, installed by the
    //    shell's QML once it sits in a window).
    // 2. The Trakt top lists (the service is made when the build has its configuration).
    startTopLists();
    // 3. The parental control, listened to, its loading started.
    parental_ = new ParentalControl(store, nullptr, this);
    // Connected before ready is called, so a change reported during the loading is not missed.
    connect(parental_, &ParentalControl::changed, this, &ShellState::parentalChanged);
    parental_->ready();
    // 4. Leaving the foreground locks adult content.
    lifecycle_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ShellState::applicationStateChanged);
    // 5. The search focus node is the header's own item (no separate node is needed here).
    // 6.-8. The reads below complete in any order; each sets only its own member and a failure
    //    leaves its default.
    // A stored value read into its member while the shell is shown.
    auto readInto = [](QPointer<ShellState> self, auto load, auto member) -> QCoro::Task<> {
        // The lambda captures nothing on purpose of lifetime: captures live in the closure, which
        // ends with startSteps, while parameters are copied into the coroutine's own frame and
        // last as long as it does.
        ShellTaskCount counted(self.data());
        try {
            auto loaded = co_await load();
            if (self && self->shown_)
                self.data()->*member = std::move(loaded);
        } catch (...) {
        }
        // Lowered after a failure as well as after a success, once for each of the two reads here
        // and once for the region read below; a failed read must not leave the count up.
        if (self)
            --self->startReads_;
    };
    // Not awaited: a QCoro task starts at once and goes on after its Task object is dropped, so
    // the three reads and the first reload overlap.
    readInto(self, [store] { return PlayerPreferences::load(*store); }, &ShellState::playerPreferences_);
    readInto(self, [store] { return RefreshPolicy::load(*store); }, &ShellState::refreshInterval_);
    auto region = [](QPointer<ShellState> self, LibraryStore* store) -> QCoro::Task<> {
        ShellTaskCount counted(self.data());
        try {
            const std::optional<QString> stored = co_await store->preference(QStringLiteral("contentRegion"));
            // The country feeds the category order and the channel query, so a stored region needs
            // a new reload. That one raises the generation, and a reload still under way drops its
            // result.
            if (self && self->shown_ && stored) {
                self->contentRegion_ = *stored;
                emit self->changed();
                self->reload();
            }
        } catch (...) {
        }
        if (self)
            --self->startReads_;
    };
    region(self, store);
    // 9.-11. The account's branding, the cloud link and the update reminder (shell_cloud.cpp).
    startCloudServices();
    // 12. The first reload.
    co_await reload();
}

void ShellState::dispose()
{
    // A second call does nothing, so the owner may dispose early and the destructor, which tests
    // the same flag, does not repeat it.
    if (!shown_)
        return;
    // Cleared first: whatever resumes or is signalled from here on finds shown_ false and leaves
    // the state alone, including calls made by the steps below.
    shown_ = false;
    opening_->dispose();
    // Hardware keys and pointer presses are no longer watched.
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    livePreview_->close();
    if (parental_) {
        disconnect(parental_, &ParentalControl::changed, this, &ShellState::parentalChanged);
        parental_->dispose();
    }
    disconnect(lifecycle_);
    releaseCloud();
    searchTimer_.stop();
    // The focus nodes are items of the shell's QML and go with it.
}

// Home, Favorites, Guide and Settings have no kind of their own. Their queries run without one,
// and pinned categories are then kept under the name "other".
std::optional<QString> ShellState::kindOf(int page)
{
    switch (page) {
    case Live: return QStringLiteral("live");
    case Movies: return QStringLiteral("vod");
    case Series: return QStringLiteral("series");
    default: return std::nullopt;
    }
}

bool ShellState::lockOpen() const { return parental_ && parental_->lockOpen(); }

QString ShellState::regionCountry() const
{
    // A system locale without a territory leaves the optional empty, so preferredCountry works
    // from the stored region and the language alone.
    const QLocale locale = QLocale::system();
    std::optional<QString> territory;
    if (locale.territory() != QLocale::AnyTerritory)
        territory = QLocale::territoryToCode(locale.territory());
    return preferredCountry(contentRegion_, territory, canonicalLanguageCode(locale.name()));
}

QStringList ShellState::pinnedList() const
{
    // The set has no defined order; sorting gives QML the same list for the same pins.
    QStringList out(pinned_.begin(), pinned_.end());
    out.sort();
    return out;
}

void ShellState::setRefreshInterval(RefreshInterval interval)
{
    if (refreshInterval_ == interval)
        return;
    refreshInterval_ = interval;
    emit changed();
}

void ShellState::setContentRegion(const QString& region)
{
    if (contentRegion_ == region)
        return;
    contentRegion_ = region;
    emit changed();
}

void ShellState::setContentEntered(bool on)
{
    // An unchanged value returns early because changed is a broad signal: it refreshes what
    // listens to the state and rechecks the preview.
    if (contentEntered_ == on)
        return;
    contentEntered_ = on;
    emit changed();
}

void ShellState::setPointerUsed(bool on)
{
    if (pointerUsed_ == on)
        return;
    pointerUsed_ = on;
    emit changed();
}

void ShellState::setWindowWidth(qreal width)
{
    // The comparison is relative, so rounding noise in the width does not set off a new layout.
    if (qFuzzyCompare(windowWidth_, width))
        return;
    windowWidth_ = width;
    emit layoutChanged();
    emit changed();
}

void ShellState::setNavigator(Navigator* navigator)
{
    navigator_ = navigator;
    emit changed();
}

// Makes one setter for each focus item. A repeated assignment is silent, and a new one emits
// focusNodesChanged but not changed, so registering an item does not recheck the preview.
#define NUVARO_FOCUS_NODE_SETTER(Name, member) \
    void ShellState::set##Name(QQuickItem* item) \
    {                                            \
        if (member == item)                      \
            return;                              \
        member = item;                           \
        emit focusNodesChanged();                \
    }
NUVARO_FOCUS_NODE_SETTER(ContentEntry, contentEntry_)
NUVARO_FOCUS_NODE_SETTER(CategoryEntry, categoryEntry_)
NUVARO_FOCUS_NODE_SETTER(CategoryColumn, categoryColumn_)
NUVARO_FOCUS_NODE_SETTER(SearchNavigation, searchNavigation_)
NUVARO_FOCUS_NODE_SETTER(SettingsEntry, settingsEntry_)
NUVARO_FOCUS_NODE_SETTER(PageRegion, pageRegion_)
NUVARO_FOCUS_NODE_SETTER(MenuColumn, menuColumn_)
#undef NUVARO_FOCUS_NODE_SETTER

void ShellState::setMenuEntry(int page, QQuickItem* item)
{
    // A page outside 0 to kPageCount - 1 is ignored here and yields null in menuEntry, which keeps
    // the array access in range.
    if (page >= 0 && page < kPageCount)
        menuEntries_[page] = item;
}

QQuickItem* ShellState::menuEntry(int page) const
{
    return page >= 0 && page < kPageCount ? menuEntries_[page].data() : nullptr;
}

// Whether an item can usefully take the focus. isVisible also covers hidden parents, and null
// gives false, so callers pass their pointers without a test of their own.
bool ShellState::attached(const QQuickItem* item)
{
    return item && item->window() && item->isVisible();
}

QQuickWindow* ShellState::window() const
{
    // The state is no visual item and has no window itself; the first of these three that sits in
    // one supplies it. Before that the result is null, which callers must expect.
    for (const QQuickItem* item : {menuColumn_.data(), contentEntry_.data(), pageRegion_.data()})
        if (item && item->window())
            return item->window();
    return nullptr;
}

QString ShellState::text(const char* key) const
{
    std::shared_ptr<const AppLocalizations> table = AppLocalizations::of(this);
    if (!table) {
        // Without a table for this object English is used, looked up once and then kept. A key the
        // table lacks gives an empty string.
        static const std::shared_ptr<const AppLocalizations> english = lookupAppLocalizations(u"en");
        table = english;
    }
    return table->text(QString::fromLatin1(key)).value_or(QString());
}

void ShellState::watchInput(QQuickItem* item)
{
    QQuickWindow* w = item ? item->window() : nullptr;
    // The filter is installed once per window however often QML calls this. A null item, or one
    // outside a window, ends the watch.
    if (w == watchedWindow_)
        return;
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    watchedWindow_ = w;
    if (w)
        w->installEventFilter(this);
}

bool ShellState::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        noteKeyUse();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        setPointerUsed(true);
        break;
    default:
        break;
    }
    // The base class returns false, so the events are only noted here and still reach the window.
    return QObject::eventFilter(watched, event);
}

void ShellState::message(const QString& text)
{
    lastMessage_ = text;
    emit messageShown(text);
}

QCoro::Task<> ShellState::afterFrame() { co_await nextFrame(window()); }

// The preview player runs only while the live page shows its channels (on a desktop the live
// page always shows its timeline); after any other frame the preview is closed.
bool ShellState::livePreviewWanted() const
{
    return page_ == Live && wide() && !loading_ && !entries_->entries().isEmpty();
}

void ShellState::checkLivePreview()
{
    if (!shown_ || !livePreview_->player || livePreviewWanted() || previewCheckPending_)
        return;
    // Several changed signals within a frame share one pending check. The conditions are tested
    // again when it runs: chooseGroup sets loading_, but if the rows have arrived by then the
    // player stays open.
    previewCheckPending_ = true;
    QPointer<ShellState> self(this);
    afterNextFrame(window(), [self]() {
        if (!self)
            return;
        self->previewCheckPending_ = false;
        if (self->shown_ && self->livePreview_->player && !self->livePreviewWanted())
            self->livePreview_->close();
    });
}

// ---- page switching and focus

void ShellState::navigate(int page, bool enterCategories)
{
    if (page < 0 || page >= kPageCount)
        return;
    QPointer<QQuickItem> remembered;
    // The focus is noted before the state changes, because clearing the rows below can take away
    // the item that holds it.
    if (QQuickWindow* w = window())
        remembered = w->activeFocusItem();
    // Puts an earlier navigation out of date. The page alone would not do: going from Live to
    // Movies and back to Live makes the first call's page match again.
    const int generation = ++navigationGeneration_;
    queuedMoves_ = 0;
    const bool handOver = enterCategories && wide() && isCategoryPage(page);
    enteringCategories_ = handOver;
    // A pause still running would otherwise write the old page's search text into the new page's
    // query.
    searchTimer_.stop();
    page_ = page;
    contentEntered_ = false;
    groupChosen_ = false;
    selectedGroup_.reset();
    searchText_.clear();
    setSearchFieldText(QString());
    loading_ = true;
    sectionLoading_ = true;
    categories_.clear();
    pinned_.clear();
    usage_.clear();
    // The old page's rows go at once and are not shown under the new page while its reload runs.
    entries_->replace({});
    emit changed();
    if (page == Settings) {
        QPointer<ShellState> self(this);
        // The settings items get a frame to appear. The page is tested again, as the user may have
        // moved on in the meantime.
        afterNextFrame(window(), [self]() {
            if (self && self->shown_ && self->page_ == Settings)
                self->enterPageRegion();
        });
    }
    // The menu entry holds the focus while the categories load. It is remembered so that handOver
    // can tell whether the user has moved the focus since.
    if (handOver) {
        if (QQuickItem* entry = menuEntry(page); attached(entry)) {
            entry->forceActiveFocus(Qt::OtherFocusReason);
            remembered = entry;
        }
    }
    navigateSteps(page, generation, handOver, remembered);
}

QCoro::Task<> ShellState::navigateSteps(int page, int generation, bool handOver, QPointer<QQuickItem> remembered)
{
    ShellTaskCount counted(this);
    QPointer<ShellState> self(this);
    co_await reload();
    // self has to be tested first, since the other members are read through it. Both calls of
    // current follow a suspension in which the state may have been destroyed, disposed or
    // navigated elsewhere.
    const auto current = [&]() {
        return self && self->shown_ && self->page_ == page && self->navigationGeneration_ == generation;
    };
    if (!current())
        co_return;
    if (page == Home) {
        co_await afterFrame();
        if (current() && attached(contentEntry_))
            contentEntry_->forceActiveFocus(Qt::OtherFocusReason);
    } else if (handOver) {
        co_await afterFrame();
        // The explicit this is needed: the bool parameter hides the method of the same name.
        if (current())
            co_await this->handOver(page, generation, remembered);
    }
}

QCoro::Task<> ShellState::handOver(int page, int generation, QPointer<QQuickItem> remembered)
{
    QPointer<ShellState> self(this);
    // From here menuKey stops queueing vertical keys, so the count taken below is final for this
    // entry into the column.
    enteringCategories_ = false;
    emit changed();
    QQuickWindow* w = window();
    // The focus passes on only if it is still where navigate left it; a user who went elsewhere is
    // not pulled back.
    if (!w || !remembered || w->activeFocusItem() != remembered)
        co_return;
    if (!attached(categoryEntry_)) {
        if (attached(contentEntry_))
            contentEntry_->forceActiveFocus(Qt::OtherFocusReason);
        co_return;
    }
    categoryEntry_->forceActiveFocus(Qt::OtherFocusReason);
    // Replays the Up and Down keys pressed during loading, one per frame so that each move starts
    // from the settled focus. A count of -2 gives two moves up, passing through -1 to 0.
    int moves = std::exchange(queuedMoves_, 0);
    while (moves != 0) {
        co_await afterFrame();
        if (!self || !shown_ || navigationGeneration_ != generation || page_ != page)
            co_return;
        QQuickWindow* win = window();
        QQuickItem* focused = win ? win->activeFocusItem() : nullptr;
        if (!focused)
            co_return;
        // Stops the replay once the focus has left the category column; the remaining moves were
        // meant for its rows and would act on something else.
        const bool inColumn = focused == categoryEntry_ || (categoryColumn_ && categoryColumn_->isAncestorOf(focused));
        if (!inColumn)
            co_return;
        FocusTraversalGroup* group = FocusTraversalGroup::groupOf(focused);
        if (!group)
            co_return;
        group->moveFocus(moves < 0 ? FocusTraversalGroup::Up : FocusTraversalGroup::Down);
        moves += moves < 0 ? 1 : -1;
    }
    emit changed();
}

void ShellState::enterPageRegion()
{
    if (page_ == Settings && attached(settingsEntry_)) {
        settingsEntry_->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    if (!pageRegion_)
        return;
    QList<QQuickItem*> focusables;
    // Without a usable settings item the first focusable item of the page takes the focus; an
    // empty region leaves it where it is.
    FocusTraversalGroup::collectFocusables(pageRegion_, focusables);
    if (!focusables.isEmpty())
        focusables.first()->forceActiveFocus(Qt::OtherFocusReason);
}

void ShellState::focusMenuEntryOfPage()
{
    if (QQuickItem* entry = menuEntry(page_); attached(entry))
        entry->forceActiveFocus(Qt::OtherFocusReason);
}

CategoryFocusMemory* ShellState::categoryMemory(int page)
{
    if (page < 0 || page >= kPageCount)
        return nullptr;
    // Created when a page first asks for it and owned by this object. restoreCategoryFocus reads
    // the array directly, so a page that never asked falls through to its first row.
    if (!categoryMemories_[page])
        categoryMemories_[page] = new CategoryFocusMemory(this);
    return categoryMemories_[page];
}

void ShellState::restoreCategoryFocus()
{
    // The row last focused on this page, else the first row.
    if (CategoryFocusMemory* memory = categoryMemories_[page_]; memory && attached(memory->remembered()))
        memory->restore(categoryEntry_);
    else if (attached(categoryEntry_))
        categoryEntry_->forceActiveFocus(Qt::OtherFocusReason);
    else if (attached(contentEntry_))
        contentEntry_->forceActiveFocus(Qt::OtherFocusReason);
}

void ShellState::showPrimaryMenu()
{
    // The flag changes now but the focus follows a frame later, when the menu has had a chance to
    // react to it.
    setContentEntered(false);
    showMenuSteps();
}

QCoro::Task<> ShellState::showMenuSteps()
{
    ShellTaskCount counted(this);
    QPointer<ShellState> self(this);
    co_await afterFrame();
    if (self && shown_)
        focusMenuEntryOfPage();
}

void ShellState::returnFromContent()
{
    // A wide layout goes back one step, to the category column; Home, Favorites and narrow layouts
    // go straight to the menu.
    if (wide() && page_ != Home && page_ != Favorites) {
        setContentEntered(false);
        returnSteps();
    } else {
        showPrimaryMenu();
    }
}

QCoro::Task<> ShellState::returnSteps()
{
    ShellTaskCount counted(this);
    QPointer<ShellState> self(this);
    co_await afterFrame();
    if (self && shown_)
        restoreCategoryFocus();
}

// Returns true when the key was used up. Focus outside the menu entries gives false at once, so
// the caller can pass the key on.
bool ShellState::menuKey(int key, bool /*isAutoRepeat*/)
{
    QQuickWindow* w = window();
    QQuickItem* focused = w ? w->activeFocusItem() : nullptr;
    const QList<int> order = menuPages();
    int focusedPage = -1;
    for (int p : order)
        if (menuEntries_[p] && (menuEntries_[p] == focused || menuEntries_[p]->isAncestorOf(focused)))
            focusedPage = p;
    if (focusedPage < 0)
        return false;
    // Tells the queued step of menuFocusChanged that a key came in between, so that it leaves the
    // focus alone.
    ++menuKeys_;
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    if (vertical && enteringCategories_) {
        // Keys pressed while the categories load are summed for handOver: Down, Down, Up leaves 1.
        // The limit keeps a held key from causing a long run of moves afterwards.
        queuedMoves_ = std::clamp(queuedMoves_ + (key == Qt::Key_Up ? -1 : 1), -kMaxQueuedMoves, kMaxQueuedMoves);
        emit changed();
        return true;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // Left and Right do the same here, so a mirrored layout needs no case of its own. On
        // another page's entry they open that page, on the current one they enter its content.
        if (focusedPage != page_) {
            navigate(focusedPage, true);
        } else if (isCategoryPage(page_)) {
            // A page without a usable category row sends the focus to its content, where there is
            // one.
            if (!attached(categoryEntry_) && attached(contentEntry_))
                contentEntry_->forceActiveFocus(Qt::OtherFocusReason);
            else
                restoreCategoryFocus();
        } else if (page_ == Settings) {
            enterPageRegion();
        } else if (attached(contentEntry_)) {
            contentEntry_->forceActiveFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    if (vertical) {
        const int at = int(order.indexOf(focusedPage));
        const int next = at + (key == Qt::Key_Up ? -1 : 1);
        // The menu does not wrap. At either end the focus stays, yet the key counts as handled and
        // does not travel on.
        if (next >= 0 && next < order.size()) {
            if (QQuickItem* entry = menuEntries_[order[next]]; attached(entry)) {
                entry->forceActiveFocus(Qt::TabFocusReason);
                FocusTraversalGroup::ensureVisible(entry);
            }
        }
        return true;
    }
    return false;
}

void ShellState::menuFocusChanged(bool inside)
{
    if (inside == menuFocused_)
        return;
    menuFocused_ = inside;
    if (inside) {
        // The menu unfolds, and wherever the focus came from, the current page's entry takes it.
        contentEntered_ = false;
        // After the focus change that is under way has ended.
        // A key that moved the focus inside the menu meanwhile wins.
        QPointer<ShellState> self(this);
        // Compared in the queued call: a different count means a key was handled in the menu after
        // this moment.
        const int keys = menuKeys_;
        // Queued, because forcing the focus from within a running focus change would interfere
        // with it. By the time this runs the focus may have left the menu again, hence the new
        // tests.
        QMetaObject::invokeMethod(this, [self, keys]() {
            if (!self || !self->shown_ || !self->menuFocused_ || self->menuKeys_ != keys)
                return;
            QQuickWindow* w = self->window();
            QQuickItem* entry = self->menuEntry(self->page_);
            if (attached(entry) && (!w || w->activeFocusItem() != entry))
                entry->forceActiveFocus(Qt::OtherFocusReason);
        }, Qt::QueuedConnection);
    }
    emit changed();
}

bool ShellState::searchNavigationKey(int key)
{
    QQuickWindow* w = window();
    // Applies while the search item itself has the focus; with the focus on a child or elsewhere
    // the key is left to others.
    if (!w || !searchNavigation_ || w->activeFocusItem() != searchNavigation_)
        return false;
    // Back towards the menu, which lies at the start edge (the right one in a mirrored layout).
    if (key == (QGuiApplication::layoutDirection() == Qt::RightToLeft ? Qt::Key_Right : Qt::Key_Left)) {
        returnFromContent();
        return true;
    }
    if (key == Qt::Key_Down) {
        if (FocusTraversalGroup* group = FocusTraversalGroup::groupOf(searchNavigation_))
            group->moveFocus(FocusTraversalGroup::Down);
        return true;
    }
    return false;
}

bool ShellState::upToHeader(int key)
{
    if (key != Qt::Key_Up || !attached(searchNavigation_))
        return false;
    QQuickWindow* w = window();
    QQuickItem* focused = w ? w->activeFocusItem() : nullptr;
    // Up leads to the header only from the content entry or something inside it; from other items
    // the key keeps its usual effect.
    if (!contentEntry_ || !focused || (focused != contentEntry_ && !contentEntry_->isAncestorOf(focused)))
        return false;
    searchNavigation_->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

bool ShellState::headerKey(int key)
{
    // Meant for an empty library: with a count of 0 Down goes directly to the content entry.
    // Otherwise false leaves the move to the normal traversal.
    if (key != Qt::Key_Down || entryCount_ != 0 || !attached(contentEntry_))
        return false;
    contentEntry_->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

void ShellState::focusEnteredContent()
{
    // On a desktop platform entering the content always folds the menu.
    if (!contentEntered_)
        setContentEntered(true);
}

// ---- the library view

bool ShellState::includeAdultFor(const std::optional<QString>& group) const
{
    // Adult entries need both an open lock and a chosen adult category. A view without a group,
    // such as a search over everything, leaves them out even while the lock is open.
    return lockOpen() && group && adultCategory(*group);
}

QCoro::Task<> ShellState::reload()
{
    ShellTaskCount counted(this);
    // Without a store there is nothing to read, and no reloadFinished follows.
    if (!store_)
        co_return;
    co_await store_->priority([this]() { return reloadBody(); });
}

QCoro::Task<> ShellState::reloadBody()
{
    ShellTaskCount counted(this);
    QPointer<ShellState> self(this);
    LibraryStore* store = store_;
    // The view is copied before the first suspension, so the reads below describe one state even
    // if the user changes it meanwhile. The reload begun last wins; earlier ones find another
    // generation.
    const int generation = ++reloadGeneration_;
    const int page = page_;
    const std::optional<QString> kind = kindOf(page);
    const std::optional<QString> group = selectedGroup_;
    const QString search = searchText_;
    const QString country = regionCountry();
    const auto current = [&]() { return self && self->shown_ && self->reloadGeneration_ == generation; };
    bool failed = false;
    try {
        // These pages list no channels, so the sources and the count are enough and the rows in
        // the model are not touched.
        if (page == Settings || page == Guide) {
            QList<Source> sources = co_await store->sources();
            const qint64 count = co_await store->count();
            if (current()) {
                sources_ = std::move(sources);
                entryCount_ = count;
                loading_ = false;
                sectionLoading_ = false;
                emit changed();
                emit reloadFinished(generation, true);
            } else if (self) {
                emit reloadFinished(generation, false);
            }
            co_return;
        }
        const QStringList groups = co_await store->groups(kind);
        const QStringList pinnedNames = co_await store->pinnedCategories(kind.value_or(QStringLiteral("other")));
        const QSet<QString> pinned(pinnedNames.begin(), pinnedNames.end());
        const QMap<QString, qint64> usage = co_await store->categoryUsage(kind);
        const QStringList categories = orderCategories(groups, country, kind, pinned, usage);
        // From here members are read directly, so the object must still exist. Whether the result
        // is still wanted is decided once, after the last read.
        if (!self)
            co_return;
        ChannelQuery query;
        query.favorites = page == Favorites;
        query.group = group;
        query.groupOrder = categories;
        query.includeAdult = includeAdultFor(group);
        query.kind = kind;
        query.liveCountry = country;
        query.recent = page == Home;
        query.search = search;
        // A reload of the view that is shown reads as deep as the user has scrolled, so that the
        // rows below the first page (and the focus and scroll position on them) stay.
        const bool sameView = appliedView_ && appliedView_->page == page && appliedView_->group == group
                              && appliedView_->search == search;
        const int held = int(entries_->count());
        // Rounds up to whole pages: were kPageSize 50, then 120 held rows would give (120 + 49) /
        // 50 * 50 = 150.
        if (sameView && held > kPageSize)
            query.limit = (held + kPageSize - 1) / kPageSize * kPageSize;
        QList<LibraryChannel> entries = co_await store->channels(query);
        // Counted before the series history is merged in, since that step may change the length
        // and hasMore_ below compares what the store returned with the limit.
        const qsizetype read = entries.size();
        if (page == Home && search.isEmpty())
            entries = co_await store->withSeriesHistory(std::move(entries));
        QList<Source> sources = co_await store->sources();
        const qint64 count = co_await store->count();
        if (!current()) {
            if (self)
                emit reloadFinished(generation, false);
            co_return;
        }
        // replace emits its row signals while it works, and a view may answer them by asking for
        // more. The flag makes loadMore return instead of reading with a half-changed row count as
        // offset.
        replacingEntries_ = true;
        entries_->replace(std::move(entries));
        replacingEntries_ = false;
        sources_ = std::move(sources);
        categories_ = categories;
        pinned_ = pinned;
        usage_ = usage;
        entryCount_ = count;
        loading_ = false;
        sectionLoading_ = false;
        // A full read suggests there is more. If the list ended exactly there, the next loadMore
        // gets nothing and clears the flag.
        hasMore_ = read == query.limit;
        // Recorded with the rows it describes, so a later reload can tell whether it refreshes
        // this view or shows another.
        appliedView_ = AppliedView{page, group, search};
        emit changed();
        emit reloadFinished(generation, true);
        co_return;
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the failure is carried out in a flag
        // and the store is asked about its secrets further down.
        failed = true;
    }
    if (!failed || !current())
        co_return;
    // Starts as false, so a check that throws itself also counts as an unreadable library.
    bool readable = false;
    try {
        readable = co_await store->secretsReadable();
    } catch (...) {
    }
    if (!self || !shown_)
        co_return;
    loading_ = false;
    sectionLoading_ = false;
    unreadableLibrary_ = !readable;
    emit changed();
    message(text("storageError"));
    emit reloadFinished(generation, false);
}

QCoro::Task<> ShellState::loadMore()
{
    ShellTaskCount counted(this);
    // A view that asks for more while a reload is putting its rows in place asks again later.
    if (loadingMore_ || !hasMore_ || !store_ || replacingEntries_)
        co_return;
    QPointer<ShellState> self(this);
    // Set before the read is awaited, so that repeated requests from a scrolling view do not fetch
    // the same page twice.
    loadingMore_ = true;
    emit changed();
    // This read does not raise the generation, it only watches it: if a reload begins meanwhile,
    // the rows belong to an older list and are dropped.
    const int generation = reloadGeneration_;
    // The filters and the order must match those in reloadBody, otherwise the offset would count
    // rows of a different list and entries would be repeated or left out.
    ChannelQuery query;
    query.favorites = page_ == Favorites;
    query.group = selectedGroup_;
    query.groupOrder = categories_;
    query.includeAdult = includeAdultFor(selectedGroup_);
    query.kind = kindOf(page_);
    query.liveCountry = regionCountry();
    query.recent = page_ == Home;
    query.search = searchText_;
    query.offset = int(entries_->count());
    bool failed = false;
    try {
        QList<LibraryChannel> more = co_await store_->channels(query);
        if (self && shown_ && reloadGeneration_ == generation) {
            // No limit is set on this query, and a read shorter than a page is taken as the end of
            // the list.
            hasMore_ = more.size() == kPageSize;
            entries_->append(more);
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed && shown_)
        message(text("storageError"));
    // Cleared on success, on failure and when the rows were dropped, so the view can ask again.
    loadingMore_ = false;
    emit changed();
}

void ShellState::setSearchFieldText(const QString& text)
{
    if (searchFieldText_ == text)
        return;
    // Only what the field shows. The query uses searchText_, which may lag behind it while the
    // user types.
    searchFieldText_ = text;
    emit searchFieldTextChanged();
}

void ShellState::searchFor(const QString& text)
{
    // Stopped because the search runs now; a pause still pending would start a second reload.
    searchTimer_.stop();
    setSearchFieldText(text);
    searchText_ = text;
    emit changed();
    reload();
}

void ShellState::searchEdited(const QString& text)
{
    setSearchFieldText(text);
    // Starting a running timer restarts it, so several letters typed within the pause lead to one
    // reload with the last text.
    searchTimer_.start();
}

void ShellState::searchSubmitted(const QString& text)
{
    searchTimer_.stop();
    setSearchFieldText(text);
    searchText_ = text;
    emit changed();
    reload();
}

void ShellState::clearSearch()
{
    searchTimer_.stop();
    setSearchFieldText(QString());
    searchText_.clear();
    emit changed();
    reload();
}

void ShellState::chooseGroup(const QString& group)
{
    // A group replaces a search: the pending pause, the field and the query text are cleared
    // together, so that the group is shown unfiltered.
    searchTimer_.stop();
    setSearchFieldText(QString());
    // On a desktop platform the choice never moves the focus or folds the column.
    searchText_.clear();
    selectedGroup_ = group;
    loading_ = true;
    groupChosen_ = true;
    emit changed();
    reload();
}

void ShellState::chooseAllGroups()
{
    searchTimer_.stop();
    setSearchFieldText(QString());
    searchText_.clear();
    selectedGroup_.reset();
    loading_ = true;
    // Set although no group is selected: it records that a choice was made, which tells this view
    // from a freshly opened page, where navigate clears the flag.
    groupChosen_ = true;
    emit changed();
    reload();
}

void ShellState::seeAllGroup(const QString& group)
{
    // Unlike chooseGroup this leaves the search text and groupChosen_ as they are.
    selectedGroup_ = group;
    loading_ = true;
    emit changed();
    reload();
}

QCoro::Task<> ShellState::toggleCategoryPin(QString group)
{
    ShellTaskCount counted(this);
    // One save at a time: each writes the whole list of names, so two overlapping saves built from
    // the same pins could lose one of the changes.
    if (savingPins_ || !store_)
        co_return;
    QPointer<ShellState> self(this);
    savingPins_ = true;
    emit changed();
    const int page = page_;
    const std::optional<QString> kind = kindOf(page);
    // Works on a copy; pinned_ takes it over after the store has saved it, so a failure leaves the
    // shown pins as they were.
    QSet<QString> next = pinned_;
    if (next.contains(group))
        next.remove(group);
    else
        next.insert(group);
    bool failed = false;
    try {
        QStringList names(next.begin(), next.end());
        names.sort();
        co_await store_->savePinnedCategories(kind.value_or(QStringLiteral("other")), names);
        // The pins belong to the page they were changed on. After a page change the save still
        // counts, but the members now describe another page.
        if (self && shown_ && page_ == page) {
            pinned_ = next;
            categories_ = orderCategories(categories_, regionCountry(), kind, pinned_, usage_);
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed && shown_)
        message(text("storageError"));
    savingPins_ = false;
    emit changed();
}

QCoro::Task<> ShellState::toggleListFavorite(QString entryId)
{
    ShellTaskCount counted(this);
    if (!store_)
        co_return;
    QPointer<ShellState> self(this);
    bool favorite = false;
    bool found = false;
    // The new value is the opposite of what the listed row shows. An id that is not in the list
    // changes nothing.
    for (const LibraryChannel& e : entries_->entries())
        if (e.id == entryId) {
            favorite = e.favorite;
            found = true;
        }
    if (!found)
        co_return;
    bool failed = false;
    try {
        co_await store_->favorite(entryId, !favorite);
    } catch (...) {
        failed = true;
    }
    if (!self || !shown_)
        co_return;
    if (failed)
        message(text("storageError"));
    // Runs after a failure too, so that the row shows what the store really holds.
    co_await reload();
}

void ShellState::parentalChanged()
{
    if (!shown_ || lockOpen())
        return;
    // Once the lock has closed, the rows of an adult category are taken off at once, before the
    // reload brings the list without a group. Other views stay as they are.
    if (selectedGroup_ && adultCategory(*selectedGroup_)) {
        selectedGroup_.reset();
        entries_->replace({});
        loading_ = true;
        emit changed();
        reload();
    }
}

QCoro::Task<> ShellState::clearHistory()
{
    ShellTaskCount counted(this);
    if (!store_ || !shown_)
        co_return;
    QPointer<ShellState> self(this);
    clearingHistory_ = true;
    emit changed();
    bool failed = false;
    try {
        co_await store_->clearHistory();
        // The reload comes before the message, so the list has been read again when the user is
        // told. reloadBody handles its own read errors; the flag here mainly reflects the
        // clearing.
        if (self)
            co_await reload();
    } catch (...) {
        failed = true;
    }
    if (!self || !shown_)
        co_return;
    message(text(failed ? "storageError" : "historyCleared"));
    clearingHistory_ = false;
    emit changed();
}

QCoro::Task<> ShellState::resetLibrary()
{
    ShellTaskCount counted(this);
    if (!store_)
        co_return;
    QPointer<ShellState> self(this);
    bool failed = false;
    try {
        co_await store_->resetLibrary();
    } catch (...) {
        failed = true;
    }
    if (!self || !shown_)
        co_return;
    if (failed) {
        // The unreadable-library screen stays; the user learns why nothing changed.
        message(text("storageError"));
        co_return;
    }
    // The screen for an unreadable library is left before the reload, which raises the flag again
    // should the reading fail for the same reason.
    unreadableLibrary_ = false;
    emit changed();
    co_await reload();
}

QCoro::Task<> ShellState::add()
{
    ShellTaskCount counted(this);
    QPointer<ShellState> self(this);
    if (!store_ || !shown_ || !navigator_)
        co_return;
    // Resumes when the dialog is done, possibly after the shell has gone. The reload follows
    // whatever the outcome was, since no result is looked at.
    co_await showImportDialog(navigator_.data(), store_);
    if (self && self->shown_)
        co_await self->reload();
}

// ---- application lifecycle

void ShellState::applicationStateChanged(Qt::ApplicationState state)
{
    if (!shown_)
        return;
    if (state != Qt::ApplicationActive) {
        // The lock state is read before lock is called, and an earlier true is kept. Going from
        // active to inactive to suspended passes here twice, and the second time the lock is no
        // longer open.
        lockPending_ = lockPending_ || lockOpen();
        if (parental_)
            parental_->lock();
        return;
    }
    // The routes are closed on the return and only if the lock was open when the application left,
    // so an ordinary switch away keeps an open dialog or page.
    if (lockPending_) {
        lockPending_ = false;
        closeRoutesAboveShell();
    }
    cloudForeground();
}

void ShellState::closeRoutesAboveShell()
{
    // The predicate accepts no route as the place to stop, so popUntil is not told to keep one.
    if (navigator_)
        navigator_->popUntil([](Route*) { return false; });
}

}  // namespace nuvaro
