/*
 * Feeds the series page: load() reads the seasons and the stored positions and publishes them
 * together, and play() pushes the player and reads the positions again once it has closed. Both
 * are coroutines that may outlive the page, so they hold it through a QPointer and test that
 * before touching members after a wait. seasons_, source_ and positions_ together give the resume
 * place, the play label and the progress bars. fillEpisodes() either replaces the cards or updates
 * their progress, depending on whether the shown season changed. revision_ grows when positions
 * are replaced, which lets QML bindings that call functions run again.
 */
#include "features/series/series_page_state.h"

#include "data/library_store.h"
#include "features/series/series_loading.h"
#include "data/title_key.h"
#include "features/shell/opening_content.h"
#include "features/ui/navigator.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

namespace nuvaro {

// ---- models

QVariant SeriesSeasonModel::data(const QModelIndex& index, int role) const
{
    // The model has a single role, so a request for another one, such as Qt::DisplayRole, yields
    // an invalid QVariant.
    if (!index.isValid() || index.row() >= numbers_.size() || role != NumberRole)
        return {};
    return numbers_.at(index.row());
}

QHash<int, QByteArray> SeriesSeasonModel::roleNames() const { return {{NumberRole, "number"}}; }

// Replaces the whole list as a removal followed by an insertion: going from two seasons to three
// announces rows 0 to 1 removed, then 0 to 2 inserted. An equal list is left alone, so its
// delegates survive.
void SeriesSeasonModel::setNumbers(const QList<int>& numbers)
{
    if (numbers == numbers_)
        return;
    // The begin calls take an inclusive last row, so an empty list must skip them: its last row
    // would be -1. Each list change has to stay between its begin and end call.
    if (!numbers_.isEmpty()) {
        beginRemoveRows({}, 0, int(numbers_.size()) - 1);
        numbers_.clear();
        endRemoveRows();
    }
    if (!numbers.isEmpty()) {
        beginInsertRows({}, 0, int(numbers.size()) - 1);
        numbers_ = numbers;
        endInsertRows();
    }
}

QVariant SeriesEpisodeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& r = rows_.at(index.row());
    switch (role) {
    case TitleRole: return r.title;
    case SeasonRole: return r.season;
    case EpisodeRole: return r.episode;
    case FactsRole: return r.facts;
    case PlotRole: return r.plot;
    case ImageRole: return r.image;
    case ProgressRole: return r.progress;
    default: return {};
    }
}

// QML delegates read the cards by these names, so renaming one breaks the page without a compile
// error.
QHash<int, QByteArray> SeriesEpisodeModel::roleNames() const
{
    return {{TitleRole, "title"}, {SeasonRole, "season"}, {EpisodeRole, "episode"}, {FactsRole, "facts"},
            {PlotRole, "plot"}, {ImageRole, "image"}, {ProgressRole, "progress"}};
}

void SeriesEpisodeModel::setRows(QList<Row> rows)
{
    // A reset makes views drop their delegates, which suits a change of season; progress changes
    // go through setProgress() instead, so that the cards stay in place.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void SeriesEpisodeModel::setProgress(const QList<double>& shares)
{
    // Shares are matched to cards by position. The shorter list sets the end, so surplus shares
    // are ignored and cards without a share keep theirs.
    for (int i = 0; i < rows_.size() && i < shares.size(); ++i) {
        if (rows_[i].progress == shares[i])
            continue;
        rows_[i].progress = shares[i];
        const QModelIndex at = index(i);
        emit dataChanged(at, at, {ProgressRole});
    }
}

// ---- the page state

namespace {

// Builds the player page from QML when the setup gave no builder. The caller owns the returned
// item; null means there was no engine or the component did not produce a QQuickItem.
QQuickItem* defaultPlayer(LibraryStore* store, QQuickItem* context, PlayerPageController::Setup setup)
{
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine)
        return nullptr;
    auto* launch = new PlayerLaunch(store, std::move(setup));
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Nuvaro/OpeningPlayer.qml")), QQmlComponent::PreferSynchronous);
    QObject* made = component.status() == QQmlComponent::Ready
        ? component.createWithInitialProperties({{QStringLiteral("launch"), QVariant::fromValue<QObject*>(launch)}})
        : nullptr;
    auto* item = qobject_cast<QQuickItem*>(made);
    // Also reached when the component made an object of another type, which must be deleted here;
    // deleting a null pointer does nothing. The launch object has no parent yet, so it is freed by
    // hand too.
    if (!item) {
        delete made;
        delete launch;
        return nullptr;
    }
    // C++ ownership keeps the QML garbage collector from deleting the item. Parenting the launch
    // object to it then ties both lifetimes together, so the launch data lasts as long as the page
    // that uses it.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    launch->setParent(item);
    return item;
}

}  // namespace

// The channel is moved out of the setup first, so info_ and favorite_ read it from channel_. This
// relies on channel_ being declared before them in the class.
SeriesPageState::SeriesPageState(Setup setup, QObject* parent)
    : QObject(parent),
      store_(setup.store),
      channel_(std::move(setup.channel)),
      buildPlayer_(std::move(setup.buildPlayer)),
      onFavorite_(std::move(setup.onFavorite)),
      playerSetupHook_(std::move(setup.playerSetupHook)),
      info_(channel_.metadata),
      favorite_(channel_.favorite),
      seasonModel_(new SeriesSeasonModel(this)),
      episodeModel_(new SeriesEpisodeModel(this))
{
    // The coroutine runs at once up to its first real wait, so the signals of its reset are
    // emitted before a caller can connect to this object.
    if (setup.autoLoad)
        load();
}

SeriesPageState::~SeriesPageState()
{
    // A load still running gives up: its request is cancelled, and it touches nothing of ours.
    if (loadingImporter_)
        closeSeriesImporter(*loadingImporter_);
}

// The view is the way to the navigator: without one, requestBack() and play() do nothing.
void SeriesPageState::setView(QQuickItem* view)
{
    if (view_ == view)
        return;
    view_ = view;
    emit viewChanged();
}

int SeriesPageState::shownSeason() const
{
    if (!seasons_ || seasons_->isEmpty())
        return -1;
    // With three seasons a stored index of 7 shows season index 2. The empty list was handled
    // above because clamp needs an upper bound not below the lower one.
    return std::clamp(seasonIndex_, 0, int(seasons_->size()) - 1);
}

std::optional<series::EpisodePlace> SeriesPageState::resumeAt() const
{
    if (!seasons_ || !source_)
        return std::nullopt;
    return series::resumeAt(source_->id, *seasons_, positions_);
}

qint64 SeriesPageState::position(const Episode& episode) const
{
    return source_ ? series::positionOf(source_->id, episode, positions_) : 0;
}

std::optional<int> SeriesPageState::lastEpisode(int seasonIndex) const
{
    // Empty means no card of that season was focused yet, which differs from a remembered card 0.
    const auto it = lastEpisode_.constFind(seasonIndex);
    return it == lastEpisode_.constEnd() ? std::nullopt : std::optional<int>(*it);
}

QCoro::Task<> SeriesPageState::load()
{
    QPointer<SeriesPageState> self(this);
    failed_ = false;
    // Clearing the seasons and refilling makes shownRowsSeason_ -1. Without that, a reload that
    // lands on the same season index would only update progress on the old cards instead of
    // building new ones.
    seasons_.reset();
    seasonModel_->setNumbers({});
    fillEpisodes();
    ++revision_;
    emit loadChanged();
    emit revisionChanged();

    std::shared_ptr<PlaylistImporter> importer = newSeriesImporter(store_);
    // Shared with the member so that the destructor can close the importer while this coroutine's
    // own reference keeps the object alive until the load has unwound.
    loadingImporter_ = importer;
    // The store pointer and the folder are copied because the page may be gone after the first
    // wait; the steps up to the final update work on locals.
    LibraryStore* store = store_;
    const LibraryChannel folder = channel_;
    try {
        // Source, reference, details and positions: a failure here ends the load.
        std::optional<Source> source;
        {
            const QList<Source> sources = co_await store->sources();
            for (const Source& s : sources) {
                if (s.id == folder.sourceId) {
                    source = s;
                    break;
                }
            }
        }
        if (!source)
            throw CodedError(QStringLiteral("no_source"));
        if (!folder.ref)
            throw CodedError(QStringLiteral("no_ref"));
        auto asking = loadSeriesDetail(*source, *folder.ref, *importer);
        SeriesDetail detail = co_await asking;
        // Throwing instead of returning leads a closed page through the handler below to the
        // common end, where the importer is closed.
        if (!self)
            throw CodedError(QStringLiteral("page_closed"));
        series::Positions positions = co_await store->episodePositions(source->id);

        MediaMetadata description = folder.metadata.merge(detail.info);
        try {
            co_await store->cacheMediaMetadata(folder, description);
        } catch (...) {
            // The page shows what it read; the cache is filled next time.
        }
        // Sibling metadata is optional: if this throws, the merged description from above is still
        // used.
        try {
            auto sibling = SiblingMetadata::withSiblingMetadata(*store, folder, description);
            description = co_await sibling;
        } catch (...) {
        }
        if (!self)
            throw CodedError(QStringLiteral("page_closed"));

        // An episode counts as watched here as soon as its stored position is above zero, not when
        // it was finished.
        QStringList watched;
        for (const Season& season : detail.seasons)
            for (const Episode& episode : season.episodes)
                if (series::positionOf(source->id, episode, positions) > 0)
                    watched << episodeEntryId(source->id, episode.id);
        if (!watched.isEmpty()) {
            // Tagging is a side task, so a failure must not cost the page its episodes.
            try {
                co_await store->tagEpisodes(source->id, folder.id, watched);
            } catch (...) {
            }
        }
        if (!self)
            throw CodedError(QStringLiteral("page_closed"));

        // From here to the signals there is no wait, so the last page check covers the whole
        // update. The resume place is worked out before the positions and seasons are moved into
        // the members.
        const std::optional<series::EpisodePlace> resume = series::resumeAt(source->id, detail.seasons, positions);
        positions_ = std::move(positions);
        source_ = std::move(source);
        info_ = std::move(description);
        tmdbId_ = detail.tmdbId;
        seasons_ = std::move(detail.seasons);
        QList<int> numbers;
        for (const Season& s : *seasons_)
            numbers << s.number;
        seasonModel_->setNumbers(numbers);
        const int index = resume ? resume->season : 0;
        if (index != seasonIndex_) {
            seasonIndex_ = index;
            emit seasonIndexChanged();
        }
        // Runs after source_, info_, positions_ and the index are set, because the cards take
        // their progress, fallback picture and season from them.
        fillEpisodes();
        ++revision_;
        emit infoChanged();
        emit loadChanged();
        emit revisionChanged();
    } catch (...) {
        if (self) {
            // seasons_ is still empty at this point, so setting the flag is what turns loading()
            // false. A page that has gone gets no report.
            failed_ = true;
            emit loadChanged();
        }
    }
    closeSeriesImporter(*importer);
    if (self) {
        // A later load may have put its own importer in the member; that one must stay there so
        // the destructor can still close it.
        if (loadingImporter_ == importer)
            loadingImporter_.reset();
        emit loadFinished();
    }
}

void SeriesPageState::retry()
{
    // Ignored unless the last load failed, so pressing it during a running load does not start a
    // second one.
    if (failed_)
        load();
}

void SeriesPageState::guardBack(QQuickItem* item, const QJSValue& fn)
{
    if (Route* route = item ? Route::of(item) : nullptr)
        route->setWillPop(fn);
}

void SeriesPageState::requestBack()
{
    // maybePop() rather than a plain pop, so that the function set by guardBack() is asked.
    if (Navigator* navigator = view_ ? Navigator::of(view_) : nullptr)
        navigator->maybePop();
}

QString SeriesPageState::resumeLabel(const QString& watchNow, const QString& resume, int revision) const
{
    Q_UNUSED(revision);
    const std::optional<series::EpisodePlace> place = resumeAt();
    qint64 p = 0;
    // The place was computed from the same seasons_, so its indexes can be used directly. Without
    // a place the position stays 0.
    if (place)
        p = position((*seasons_)[place->season].episodes[place->episode]);
    return series::resumeLabel(watchNow, resume, seasons_ ? &*seasons_ : nullptr, place, p);
}

void SeriesPageState::toggleFavorite()
{
    // The flag is switched before both notices, so bindings and the callback see the new value.
    favorite_ = !favorite_;
    emit favoriteChanged();
    if (onFavorite_)
        onFavorite_(favorite_);
}

bool SeriesPageState::toggleEpisodes(bool open)
{
    if (open == episodesOpen_)
        return false;
    episodesOpen_ = open;
    emit episodesOpenChanged();
    return true;
}

void SeriesPageState::setSeasonIndex(int index)
{
    if (index == seasonIndex_)
        return;
    seasonIndex_ = index;
    emit seasonIndexChanged();
    fillEpisodes();
}

void SeriesPageState::selectSeason(int index)
{
    // Calls before the load has finished are dropped, and so are indexes outside the list: three
    // seasons accept 0 to 2.
    if (!seasons_ || index < 0 || index >= seasons_->size())
        return;
    setSeasonIndex(index);
}

void SeriesPageState::rememberCard(int episodeIndex)
{
    // Keyed by the season's index in the list, not by its number. A negative index, meaning no
    // card, does not erase the remembered one.
    if (episodeIndex >= 0)
        lastEpisode_.insert(seasonIndex_, episodeIndex);
}

int SeriesPageState::cardTarget() const
{
    const int shown = shownSeason();
    if (shown < 0)
        return 0;
    return series::cardTarget(lastEpisode(seasonIndex_), int((*seasons_)[shown].episodes.size()), seasonIndex_,
                              resumeAt());
}

QList<SeriesEpisodeModel::Row> SeriesPageState::rowsOf(int seasonIndex) const
{
    QList<SeriesEpisodeModel::Row> rows;
    if (!seasons_ || seasonIndex < 0 || seasonIndex >= seasons_->size())
        return rows;
    const Season& season = (*seasons_)[seasonIndex];
    // Worked out once for the season, since it depends on the series alone and not on the episode.
    const QString fallback = series::cardFallbackOf(info_);
    for (const Episode& e : season.episodes) {
        SeriesEpisodeModel::Row r;
        r.title = e.title;
        r.season = season.number;
        r.episode = e.episodeNum;
        r.facts = series::cardFacts(season.number, e);
        r.plot = e.plot.value_or(QString());
        r.image = e.image.value_or(fallback);
        r.progress = series::progressShare(position(e), e.minutes);
        rows.append(std::move(r));
    }
    return rows;
}

// Same season: the cards stay and get new shares. Another season, or none: the rows are replaced,
// and an index of -1 empties the model because rowsOf() refuses it.
void SeriesPageState::fillEpisodes()
{
    const int shown = shownSeason();
    if (shown == shownRowsSeason_ && shown >= 0) {
        updateProgress();
        return;
    }
    shownRowsSeason_ = shown;
    episodeModel_->setRows(rowsOf(shown));
}

void SeriesPageState::updateProgress()
{
    const int shown = shownSeason();
    if (shown < 0)
        return;
    // One share per episode in list order, the order rowsOf() used, since setProgress() matches by
    // position.
    QList<double> shares;
    for (const Episode& e : (*seasons_)[shown].episodes)
        shares << series::progressShare(position(e), e.minutes);
    episodeModel_->setProgress(shares);
}

void SeriesPageState::setOpening(bool on)
{
    if (opening_ == on)
        return;
    opening_ = on;
    emit openingChanged();
}

void SeriesPageState::playNext()
{
    const std::optional<series::EpisodePlace> place = resumeAt();
    if (!place)
        return;
    // Copied, because a reload can replace seasons_ while the player is open.
    const Season season = (*seasons_)[place->season];
    play(season, season.episodes[place->episode]);
}

void SeriesPageState::playEpisode(int episodeIndex)
{
    const int shown = shownSeason();
    if (shown < 0)
        return;
    const Season season = (*seasons_)[shown];
    if (episodeIndex < 0 || episodeIndex >= season.episodes.size())
        return;
    play(season, season.episodes[episodeIndex]);
}

// Takes the season and episode by value: a coroutine keeps its parameters across waits, whereas
// references into seasons_ could dangle.
QCoro::Task<> SeriesPageState::play(Season season, Episode episode)
{
    // One player at a time: a second activation while the route is pushed or shown is ignored.
    if (opening_ || !source_)
        co_return;
    QPointer<SeriesPageState> self(this);
    const QList<Season> seasons = seasons_ ? *seasons_ : QList<Season>{season};
    series::Playlist list;
    try {
        list = series::playlist(*source_, seasons, positions_, channel_.id, season.number, episode.id, tmdbId_);
    } catch (...) {
        co_return;  // the account no longer makes addresses: nothing to play
    }
    // A negative current means the chosen episode has no entry in the playlist, and it would be an
    // invalid index below.
    if (list.current < 0)
        co_return;
    Navigator* navigator = view_ ? Navigator::of(view_) : nullptr;
    if (!navigator)
        co_return;

    PlayerPageController::Setup setup;
    setup.channel = list.entries.at(list.current);
    setup.channels = list.entries;
    setup.skipSource = list.skip;
    // Runs after the standard fields are filled, so the hook can override them, including the
    // channel copied next.
    if (playerSetupHook_)
        playerSetupHook_(setup);
    // The builder receives the setup by move, so the channel is passed from a separate copy.
    const LibraryChannel current = setup.channel;
    QQuickItem* page = buildPlayer_ ? buildPlayer_(view_, current, std::move(setup))
                                    : defaultPlayer(store_, view_, std::move(setup));
    if (!page)
        co_return;
    // Set before the push so that a second activation during it is already refused.
    setOpening(true);
    QPointer<Route> route = navigator->push(QVariant::fromValue<QObject*>(page), {}, Route::Page);
    if (!route) {
        // Without a route the page was not taken over, so it is deleted here and the flag is
        // cleared to allow another try.
        delete page;
        setOpening(false);
        co_return;
    }
    emit playerPushed(route);
    auto closed = route->result();
    co_await closed;
    if (!self)
        co_return;
    // Cleared before the positions are read, so a new episode can be started without waiting for
    // the store.
    setOpening(false);
    const QString sourceId = source_->id;
    try {
        series::Positions positions = co_await store_->episodePositions(sourceId);
        if (!self)
            co_return;
        positions_ = std::move(positions);
        // The seasons are unchanged, so updating the bars is enough and the cards keep their
        // delegates.
        updateProgress();
        ++revision_;
        emit revisionChanged();
    } catch (...) {
        // The bars keep what they showed.
    }
}

}  // namespace nuvaro
