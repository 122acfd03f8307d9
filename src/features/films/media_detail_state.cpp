/*
 * Holds what a film's detail page shows and turns its buttons into signals. Construction starts
 * load(), which merges fetched details into the entry's metadata, passes the result through the
 * sibling lookup and publishes it with changed(). Either wait may outlast the page, so each is
 * followed by a check that the object still exists and is not disposed. Storing the favourite and
 * starting playback are left to the signals' receivers.
 */
#include "features/films/media_detail_state.h"

#include "data/library_store.h"
#include "data/media_details_repository.h"
#include "data/title_key.h"
#include "features/films/media_artwork.h"
#include "features/films/media_layout.h"

namespace nuvaro {

namespace {

std::shared_ptr<Clock>& testClock()
{
    static std::shared_ptr<Clock> clock;
    return clock;
}

}  // namespace

void MediaDetailState::setClockForTests(std::shared_ptr<Clock> clock) { testClock() = std::move(clock); }

// metadata_ and favorite_ read entry_, not the moved-from parameter, so entry_ must be declared
// before them. The test clock is read here, so it has to be set before construction.
MediaDetailState::MediaDetailState(LibraryStore* store, LibraryChannel entry, QObject* parent)
    : QObject(parent), store_(store), entry_(std::move(entry)), metadata_(entry_.metadata), favorite_(entry_.favorite)
{
    if (store)
        repository_ = std::make_unique<MediaDetailsRepository>(*store, testClock() ? testClock() : Clock::system());
    load();
}

MediaDetailState::~MediaDetailState() { dispose(); }

void MediaDetailState::dispose()
{
    // Makes an explicit call followed by the destructor's harmless.
    if (disposed_)
        return;
    disposed_ = true;
    if (repository_)
        repository_->dispose();
}

void MediaDetailState::setPlotExpanded(bool on)
{
    if (plotExpanded_ == on)
        return;
    plotExpanded_ = on;
    emit changed();
}

QString MediaDetailState::poster() const
{
    if (metadata_.poster())
        return *metadata_.poster();
    return entry_.logo.value_or(QString());
}

QString MediaDetailState::backdrop() const
{
    const QString candidate = metadata_.backdrop() ? *metadata_.backdrop() : poster();
    return MediaMetadata::image(Json(toStd(candidate))).value_or(QString());
}

QString MediaDetailState::year() const
{
    return metadata_.year() ? QString::number(*metadata_.year()) : QString();
}

QString MediaDetailState::minutes() const
{
    return metadata_.minutes() ? QString::number(*metadata_.minutes()) + QStringLiteral(" min") : QString();
}

QString MediaDetailState::rating() const
{
    return metadata_.rating() ? QString::number(*metadata_.rating(), 'f', 1) + QStringLiteral(" / 10") : QString();
}

QString MediaDetailState::genreLine() const
{
    // An empty genre counts as missing, and the group stands in.
    if (metadata_.genre() && !metadata_.genre()->isEmpty())
        return *metadata_.genre();
    return entry_.group;
}

QString MediaDetailState::positionText() const { return positionClock(entry_.positionMs); }

QCoro::Task<> MediaDetailState::load()
{
    if (loading_ || disposed_ || !repository_ || !store_)
        co_return;
    QPointer<MediaDetailState> self(this);
    loading_ = true;
    failed_ = false;
    emit changed();
    LibraryStore* store = store_.data();
    try {
        auto fetching = repository_->load(entry_);
        MediaMetadata fetched = co_await fetching;
        // self comes first: disposed_ and store_ are members and can't be read once the object is
        // gone.
        if (!self || disposed_ || !store_)
            co_return;
        MediaMetadata merged = metadata_.merge(fetched);
        // The inner try keeps a sibling failure from setting failed_; merged then still holds the
        // fetched details.
        try {
            auto completing = SiblingMetadata::withSiblingMetadata(*store, entry_, merged);
            merged = co_await completing;
        } catch (...) {
            // The page keeps what it has without the siblings.
        }
        if (!self || disposed_)
            co_return;
        metadata_ = merged;
    } catch (...) {
        if (!self || disposed_)
            co_return;
        failed_ = true;
    }
    // Cleared before the signals, so a handler that calls retry() after a failure gets past the
    // loading_ guard.
    loading_ = false;
    emit changed();
    emit loadFinished();
}

void MediaDetailState::retry()
{
    if (failed_ && !loading_)
        load();
}

void MediaDetailState::toggleFavorite()
{
    // Flips at once, without waiting for the value to be stored.
    favorite_ = !favorite_;
    emit changed();
    emit favoriteToggled(favorite_);
}

void MediaDetailState::play(bool resume)
{
    if (disposed_)
        return;
    // The signal carries "from the start", the inverse of resume: play(true) emits false.
    emit playRequested(!resume);
}

}  // namespace nuvaro
