/*
 * Turns a library entry into a pushed page along two paths, play() for the user and openRemote()
 * for a remote command, which share the adult check and the page builders. Both await isAdult()
 * before building, because it can query the store and fills folderGroups_, while protect() decides
 * through knownAdult(), which reads only what is already remembered. A builder makes a QML
 * component plus a launch or state object and passes the component to protect(); on success these
 * become children of the returned item, and on null the code that made them deletes them. The
 * coroutines hold this object through a QPointer, since it can go while they wait.
 */
#include "features/shell/opening_content.h"

#include "appearance/player_preferences.h"
#include "base/errors.h"
#include "data/category_policy.h"
#include "data/library_store.h"
#include "data/parental_control.h"
#include "features/dialogs/parental_pin.h"
#include "features/player/remote_playback_navigation.h"
#include "features/series/series_page_state.h"
#include "features/shell/shell_state.h"
#include "features/ui/frame_callbacks.h"
#include "features/ui/navigator.h"
#include "playback/preview_handover.h"

#include <QQuickWindow>
#include <QUrl>

namespace nuvaro {

namespace {

const char* const kPlayerContent = "qrc:/Nuvaro/OpeningPlayer.qml";
const char* const kGuard = "qrc:/Nuvaro/ParentalRouteGuard.qml";
const char* const kGrowRoute = "qrc:/Nuvaro/GrowFromRectRoute.qml";
const char* const kHost = "qrc:/Nuvaro/OpeningHost.qml";
const char* const kSeriesPage = "qrc:/Nuvaro/SeriesPage.qml";

// Returns null, after logging, unless the component is Ready and its root is an item. A component
// still loading counts as a failure too, so the components passed in here are loaded from qrc with
// PreferSynchronous.
QQuickItem* create(QQmlComponent& component, const QVariantMap& properties)
{
    if (component.status() != QQmlComponent::Ready) {
        qWarning("opening: %s", qPrintable(component.errorString()));
        return nullptr;
    }
    QObject* made = component.createWithInitialProperties(properties);
    auto* item = qobject_cast<QQuickItem*>(made);
    if (!item) {
        qWarning("opening: %s", qPrintable(component.errorString()));
        // A root object that is not an item is of no use to the caller and would leak; deleting
        // null does nothing.
        delete made;
        return nullptr;
    }
    // The item has no owner yet when it is returned, so the engine's garbage collector must not
    // take it; the C++ code parents or deletes it.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

}  // namespace

// ---- the players' store

namespace {

// The unreachable co_return makes this a coroutine. The error is therefore kept in the task and
// thrown where the caller awaits it, not out of the call itself, just like a failure of a real
// store call.
QCoro::Task<std::optional<QString>> closedPreference()
{
    throw CodedError(QStringLiteral("store_closed"));
    co_return std::nullopt;
}

QCoro::Task<> closedWrite()
{
    throw CodedError(QStringLiteral("store_closed"));
    co_return;
}

}  // namespace

GuardedPlayerStore::GuardedPlayerStore(LibraryStore* store) : store_(store) {}

GuardedPlayerStore* GuardedPlayerStore::of(LibraryStore* store)
{
    // Keyed by address: a store made later at the address of one that went gets its own object.
    static QHash<LibraryStore*, GuardedPlayerStore*> stores;
    // A reference into the table, so that the assignment below replaces the entry in place.
    // Example: store A is deleted and B is made at the same address; the held object's store_ has
    // become null, which differs from B, so B gets a new object. Pages still holding the old
    // object keep getting "store_closed" and never write into B.
    GuardedPlayerStore*& held = stores[store];
    if (!held || held->store_ != store)
        held = new GuardedPlayerStore(store);
    return held;
}

QCoro::Task<std::optional<QString>> GuardedPlayerStore::preference(QString key)
{
    // Tested on each call, because the store may go at any time between two calls of a page that
    // is still finishing its work.
    if (!store_)
        return closedPreference();
    return store_->preference(std::move(key));
}

QCoro::Task<> GuardedPlayerStore::setPreference(QString key, QString value)
{
    if (!store_)
        return closedWrite();
    return store_->setPreference(std::move(key), std::move(value));
}

QCoro::Task<> GuardedPlayerStore::progress(QString id, qint64 positionMs, std::optional<QString> seriesId,
                                           QString sourceId)
{
    if (!store_)
        return closedWrite();
    return store_->progress(std::move(id), positionMs, std::move(seriesId), std::move(sourceId));
}

// ---- player launch

PlayerLaunch::PlayerLaunch(LibraryStore* store, PlayerPageController::Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup))
{
    // Replaces whatever store the setup carried, so that the controllers never hold the library
    // store directly.
    setup_.store = GuardedPlayerStore::of(store);
}

PlayerLaunch::~PlayerLaunch() = default;

PlayerPageController* PlayerLaunch::make()
{
    // Works on a copy, leaving setup_ intact for the next call: the first call passes on shared
    // and opened, the second and later ones have both cleared.
    PlayerPageController::Setup setup = setup_;
    if (made_ > 0) {
        // The preview player went back to its holder with the first page; a later page plays
        // on a player of its own and reports nothing.
        setup.shared.reset();
        setup.opened = {};
    }
    ++made_;
    // The launch is the parent, so earlier controllers stay alive until the launch goes; current_
    // only names the latest one.
    auto* controller = new PlayerPageController(std::move(setup), this);
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    current_ = controller;
    return controller;
}

// ---- opening

OpeningContent::OpeningContent(ShellState* state)
    : QObject(state), state_(state), remoteTimeLimit_(RemotePlaybackNavigation::kTimeLimit)
{
}

OpeningContent::~OpeningContent() = default;

bool OpeningContent::shown() const { return state_ && state_->shown(); }

QQuickItem* OpeningContent::context() const
{
    // Items outside a window are skipped, because the result serves to find the QML engine, the
    // window and the place for the PIN dialog. Null means that nothing can be opened now.
    if (!shown())
        return nullptr;
    for (QQuickItem* item : {state_->menuColumn(), state_->pageRegion(), state_->contentEntry()})
        if (item && item->window())
            return item;
    return nullptr;
}

bool OpeningContent::knownAdult(const LibraryChannel& entry) const
{
    // The entry's own group wins over the folder's. An episode whose folder has not been
    // remembered yet gives false, which here means "not known", so callers that need a firm answer
    // await isAdult() first.
    if (!entry.group.isEmpty())
        return adultCategory(entry.group);
    if (entry.seriesId) {
        const auto it = folderGroups_.constFind(*entry.seriesId);
        if (it != folderGroups_.constEnd())
            return adultCategory(*it);
    }
    return false;
}

QCoro::Task<bool> OpeningContent::isAdult(LibraryChannel entry)
{
    if (entry.isSeriesFolder())
        folderGroups_.insert(entry.id, entry.group);
    // Decided without a wait: the entry has a group, or it belongs to no series and there is
    // nothing to look up. Only an episode without a group goes on to its folder.
    if (!entry.group.isEmpty() || !entry.seriesId)
        co_return adultCategory(entry.group);
    if (folderGroups_.contains(*entry.seriesId))
        co_return knownAdult(entry);
    // From here on the store is awaited; this object may be gone afterwards, and self is tested
    // before a member is used again.
    QPointer<OpeningContent> self(this);
    LibraryStore* store = state_ ? state_->store() : nullptr;
    if (!store)
        co_return false;
    ShellTaskCount counted(state_.data());
    const QString folderId = *entry.seriesId;
    ChannelQuery query;
    query.channelId = folderId;
    // The folder being looked for may itself be an adult one, so the query must not leave adult
    // entries out.
    query.includeAdult = true;
    query.limit = 1;
    QList<LibraryChannel> found;
    // The failure is only noted in the handler, so that the check that this object still exists
    // comes first in either case.
    bool failed = false;
    try {
        found = co_await store->channels(query);
    } catch (...) {
        failed = true;
    }
    // Nobody is left to open the page; the stricter answer is given without touching any member.
    if (!self)
        co_return true;
    // A folder that cannot be read is treated as adult: the lock decides, never the failure.
    if (failed)
        co_return true;
    if (!found.isEmpty())
        folderGroups_.insert(folderId, found.first().group);
    // The folder just remembered decides. When the store returned no such folder, nothing was
    // remembered by this call and the entry counts as not adult unless another call has stored the
    // group meanwhile.
    co_return knownAdult(entry);
}

QCoro::Task<ParentalControl*> OpeningContent::readyParental()
{
    QPointer<OpeningContent> self(this);
    QPointer<ParentalControl> parental(state_ ? state_->parental() : nullptr);
    if (!parental)
        co_return nullptr;
    // The lock's flags mean nothing before the control has read its state, so callers get the
    // control only after this wait, and only if it and the shell outlived it.
    co_await parental->ready();
    if (!self || !shown() || !parental)
        co_return nullptr;
    co_return parental.data();
}

QCoro::Task<bool> OpeningContent::authorizeAdult(QString group)
{
    Q_UNUSED(group);  // callers test the group; the decision is the lock's
    QPointer<OpeningContent> self(this);
    auto waiting = readyParental();
    QPointer<ParentalControl> parental = co_await waiting;
    if (!parental)
        co_return false;
    // An open lock needs no dialog. Otherwise the PIN is asked for over a shell item, and without
    // such an item the answer is no.
    if (parental->lockOpen())
        co_return true;
    QQuickItem* screen = context();
    if (!screen)
        co_return false;
    auto dialog = showParentalPin(screen, parental);
    const bool ok = co_await dialog;
    // The dialog's yes is not enough: the lock is read again, since it may have closed, and the
    // shell may have gone, while the dialog was up.
    co_return self && shown() && ok && parental && parental->lockOpen();
}

// On success the component becomes a child of the returned item. On null it still belongs to the
// caller, who must delete it.
QQuickItem* OpeningContent::protect(const LibraryChannel& entry, QQmlComponent* content, const QVariantMap& properties)
{
    if (!content)
        return nullptr;
    QQmlEngine* engine = content->engine();
    ParentalControl* parental = state_ ? state_->parental() : nullptr;
    // Remembered before the test below, and useful later too: the episodes of this folder are then
    // judged by its group without a store query.
    if (entry.isSeriesFolder())
        folderGroups_.insert(entry.id, entry.group);
    if (!knownAdult(entry) || !engine) {
        QQuickItem* item = create(*content, properties);
        if (item)
            content->setParent(item);
        return item;
    }
    // Without a parental control the guard has none to follow and shows its lock page.
    QQmlComponent guard(engine, QUrl(QString::fromLatin1(kGuard)), QQmlComponent::PreferSynchronous);
    // The guard receives the component and its properties, not a finished item, so the content
    // does not exist while the lock is closed.
    QQuickItem* item = create(guard, {{QStringLiteral("control"), QVariant::fromValue<QObject*>(parental)},
                                      {QStringLiteral("child"), QVariant::fromValue<QObject*>(content)},
                                      {QStringLiteral("childProperties"), properties}});
    if (item)
        content->setParent(item);  // the guard builds the content again each time the lock opens
    return item;
}

PlayerLaunch* OpeningContent::launchFor(const LibraryChannel& entry, QList<LibraryChannel> zap,
                                        std::shared_ptr<SharedPlayback> shared, std::function<void(bool)> opened)
{
    PlayerPageController::Setup setup;
    setup.channel = entry;
    setup.channels = std::move(zap);
    setup.shared = std::move(shared);
    setup.opened = std::move(opened);
    // Applied last, so the hook can override any field set above.
    if (setupHook_)
        setupHook_(setup);
    // Made without a parent: the caller owns the launch until buildPlayer() succeeds and gives it
    // to the page.
    return new PlayerLaunch(state_->store(), std::move(setup));
}

// On null the launch is untouched and still the caller's to delete; only the component made here
// is deleted.
QQuickItem* OpeningContent::buildPlayer(const LibraryChannel& entry, PlayerLaunch* launch)
{
    QQuickItem* screen = context();
    QQmlEngine* engine = screen ? qmlEngine(screen) : nullptr;
    if (!engine)
        return nullptr;
    auto* component = new QQmlComponent(engine, QUrl(QString::fromLatin1(kPlayerContent)), QQmlComponent::PreferSynchronous);
    QQuickItem* item = protect(entry, component, {{QStringLiteral("launch"), QVariant::fromValue<QObject*>(launch)}});
    if (!item) {
        delete component;
        return nullptr;
    }
    // Made after the page's own children, the launch (and its controllers) goes after them.
    launch->setParent(item);
    return item;
}

QCoro::Task<> OpeningContent::play(LibraryChannel entry, std::optional<QRectF> from, std::shared_ptr<SharedPlayback> shared)
{
    QPointer<OpeningContent> self(this);
    QPointer<ShellState> state(state_);
    auto adultCheck = isAdult(entry);
    const bool adult = co_await adultCheck;
    // Repeated after each wait. shown() also proves that state_ is set, which the code below
    // relies on when it uses state.
    if (!self || !shown())
        co_return;
    if (adult) {
        auto authorised = authorizeAdult(entry.group);
        if (!co_await authorised)
            co_return;
    }
    if (!self || !shown())
        co_return;
    // A remote open still on its way gives up.
    if (remote_)
        remote_->cancel();
    Navigator* navigator = state->navigator();
    if (!navigator)
        co_return;
    if (entry.isSeriesFolder()) {
        QQuickItem* page = buildSeriesPage(entry, {});
        if (!page)
            co_return;
        QPointer<Route> route = navigator->push(QVariant::fromValue<QObject*>(page), {}, Route::Page);
        if (!route) {
            delete page;
            co_return;
        }
        auto closed = route->result();
        co_await closed;
        if (!self || !shown())
            co_return;
        // The library view is not reloaded: the page changed nothing of it.
        co_await refreshPlayerPreferences();
        co_return;
    }

    QList<LibraryChannel> zap;
    // The zap list keeps the order of the shell's entries and takes only those of the same kind
    // and source. If three of five entries match, the list has three; if none does, for example
    // when the entry comes from outside the shell's current list, it holds the entry alone.
    for (const LibraryChannel& e : state->entries())
        if (e.kind == entry.kind && e.sourceId == entry.sourceId)
            zap.append(e);
    if (zap.isEmpty())
        zap.append(entry);
    // No opened callback is given: only a remote open waits for the player's report.
    PlayerLaunch* launch = launchFor(entry, std::move(zap), std::move(shared), {});
    QQuickItem* page = buildPlayer(entry, launch);
    if (!page) {
        delete launch;
        co_return;
    }
    QPointer<Route> route;
    if (from) {
        QQmlEngine* engine = qmlEngine(context());
        QQmlComponent grow(engine, QUrl(QString::fromLatin1(kGrowRoute)), QQmlComponent::PreferSynchronous);
        // The finished page is passed through a host component, because the growing route takes a
        // component to build its page from, while the player page already exists as an item.
        auto* host = new QQmlComponent(engine, QUrl(QString::fromLatin1(kHost)), QQmlComponent::PreferSynchronous);
        QQuickItem* made = create(grow, {{QStringLiteral("from"), *from},
                                         {QStringLiteral("page"), QVariant::fromValue<QObject*>(host)},
                                         {QStringLiteral("pageProperties"),
                                          QVariantMap{{QStringLiteral("hosted"), QVariant::fromValue<QObject*>(page)}}}});
        if (made) {
            // The route's item now owns both: the host component has to last as long as the route
            // may use it, and the page goes when the route's content goes.
            host->setParent(made);
            page->setParent(made);
            route = navigator->push(QVariant::fromValue<QObject*>(made), {}, Route::Page);
        } else {
            delete host;
        }
        if (!route) {
            delete made;
            delete page;
            co_return;
        }
    } else {
        route = navigator->push(QVariant::fromValue<QObject*>(page), {}, Route::Page);
        if (!route) {
            delete page;
            co_return;
        }
    }
    emit playerOpened(launch);
    auto closed = route->result();
    co_await closed;
    if (!self || !shown())
        co_return;
    // Preferences may have been changed in the player, so they are read before the view is
    // reloaded. Both steps wait, hence the check between them.
    co_await refreshPlayerPreferences();
    if (!self || !shown() || !state)
        co_return;
    co_await state->reload();
}

void OpeningContent::playRow(int index)
{
    // The index comes from QML and may be out of date. With three entries, 0 to 2 are accepted; -1
    // and 3 are ignored.
    if (!state_ || index < 0 || index >= state_->entries().size())
        return;
    // The task is not awaited and runs on by itself. play() takes the entry by value, so the
    // shell's list may change while it waits.
    play(state_->entries().at(index));
}

QCoro::Task<> OpeningContent::refreshPlayerPreferences()
{
    QPointer<OpeningContent> self(this);
    ShellTaskCount counted(state_.data());
    LibraryStore* store = state_ ? state_->store() : nullptr;
    if (!store)
        co_return;
    try {
        PlayerPreferences loaded = co_await PlayerPreferences::load(*store);
        // Only a complete load replaces the shell's copy, and only while the shell is still there.
        if (self && shown())
            state_->replacePlayerPreferences(loaded);
    } catch (...) {
        // The shell keeps the copy it had.
    }
}

// ---- remote open

RemotePlaybackNavigation* OpeningContent::remoteNavigation()
{
    // Made on first use with the time limit set by then; a limit set later does not reach the
    // existing object. Its callbacks hold a QPointer and return null once this object has gone.
    if (!remote_) {
        QPointer<OpeningContent> self(this);
        remote_ = new RemotePlaybackNavigation(
            [self]() -> QQuickItem* { return self ? self->context() : nullptr; },
            [self](const LibraryChannel& entry, std::function<void(bool)> opened) -> QQuickItem* {
                return self ? self->buildRemotePage(entry, std::move(opened)) : nullptr;
            },
            remoteTimeLimit_, this);
    }
    return remote_;
}

QQuickItem* OpeningContent::buildSeriesPage(const LibraryChannel& folder, std::function<void(bool)> onFavorite)
{
    QQuickItem* screen = context();
    QQmlEngine* engine = screen ? qmlEngine(screen) : nullptr;
    if (!engine || !state_)
        return nullptr;
    QPointer<OpeningContent> self(this);
    SeriesPageState::Setup setup;
    setup.store = state_->store();
    setup.channel = folder;
    setup.onFavorite = std::move(onFavorite);
    // Called by the series page for a player of its own. It bypasses launchFor(), so the setup
    // hook is applied here as well, and the launch is deleted when no page comes of it.
    setup.buildPlayer = [self](QQuickItem*, const LibraryChannel& current, PlayerPageController::Setup player) -> QQuickItem* {
        if (!self || !self->shown())
            return nullptr;
        if (self->setupHook_)
            self->setupHook_(player);
        auto* launch = new PlayerLaunch(self->state_->store(), std::move(player));
        QQuickItem* page = self->buildPlayer(current, launch);
        if (!page) {
            delete launch;
            return nullptr;
        }
        emit self->playerOpened(launch);
        return page;
    };
    // Has no parent until the item exists, so the failure path below deletes it together with the
    // component.
    auto* state = new SeriesPageState(std::move(setup));
    auto* component = new QQmlComponent(engine, QUrl(QString::fromLatin1(kSeriesPage)), QQmlComponent::PreferSynchronous);
    QQuickItem* item = protect(folder, component, {{QStringLiteral("state"), QVariant::fromValue<QObject*>(state)}});
    if (!item) {
        delete component;
        delete state;
        return nullptr;
    }
    // The page may be built again (the parental guard rebuilds it when the lock opens); its state
    // lives as long as the route's content.
    state->setParent(item);
    return item;
}

QQuickItem* OpeningContent::buildRemotePage(const LibraryChannel& entry, std::function<void(bool)> opened)
{
    if (!shown())
        return nullptr;
    if (entry.isSeriesFolder()) {
        // The series page gets no favourite callback here.
        QQuickItem* page = buildSeriesPage(entry, {});
        if (!page)
            return nullptr;
        QPointer<OpeningContent> self(this);
        QQuickWindow* window = context() ? context()->window() : nullptr;
        // A series page has no player to report an opening, so success is reported once a frame
        // has passed, and only if the shell is still shown then. Without a window there is no
        // frame to wait for and the report is made at once.
        auto report = [self, opened]() {
            if (opened)
                opened(self && self->shown());
        };
        if (window)
            afterNextFrame(window, report);
        else
            report();
        return page;
    }
    // The zap list is the entry alone. The callback travels in the setup to the first controller,
    // which reports through it; if no page can be built, it is not called and the null result
    // tells the failure.
    PlayerLaunch* launch = launchFor(entry, {entry}, nullptr, std::move(opened));
    QQuickItem* page = buildPlayer(entry, launch);
    if (!page) {
        delete launch;
        return nullptr;
    }
    emit playerOpened(launch);
    return page;
}

QCoro::Task<bool> OpeningContent::openRemote(LibraryChannel entry, std::function<bool()> stillCurrent)
{
    QPointer<OpeningContent> self(this);
    // Awaited even for an entry that turns out not to be adult: without a parental control that
    // has read its state, a remote open is refused.
    auto waiting = readyParental();
    QPointer<ParentalControl> parental = co_await waiting;
    if (!parental)
        co_return false;
    auto adultCheck = isAdult(entry);
    const bool adult = co_await adultCheck;
    if (!self || !shown() || !parental)
        co_return false;
    // A remote command never asks for the PIN.
    if (adult && !parental->lockOpen())
        co_return false;
    // A function rather than a fixed answer, because the lock may close or a newer command arrive
    // while the page is being opened. The adult result is kept, the lock and stillCurrent are
    // asked anew at each call. An empty stillCurrent counts as current.
    auto allowed = [self, parental, adult, stillCurrent]() {
        if (!self || (stillCurrent && !stillCurrent()))
            return false;
        return !adult || (parental && parental->lockOpen());
    };
    auto opening = remoteNavigation()->open(entry, allowed);
    const bool ok = co_await opening;
    co_return ok;
}

void OpeningContent::dispose()
{
    // Uses remote_ directly, since remoteNavigation() would create the object just to cancel it.
    if (remote_)
        remote_->cancel();
}

}  // namespace nuvaro
