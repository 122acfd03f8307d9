/*
 * Chooses the carousel's library titles and runs the carousel over the top row of the shelves it
 * is given. The state keeps only an index, a clock and rating labels; the shown title's data is
 * read from the shelves on each call, so a rebuilt row shows up at once. Setting the shelves wires
 * the model's signals to changed, and begin starts the round clock and the first rating request.
 * From then on tick measures the round and step moves the index, which asks for the next rating.
 */
#include "features/films/top_ten_hero.h"

#include "data/media_metadata.h"
#include "data/title_key.h"
#include "appearance/player_preferences.h"
#include "data/trakt_service.h"
#include "data/trakt_title.h"
#include "features/films/film_entries.h"
#include "features/films/genre_shelves.h"
#include "features/ui/motion.h"

#include <QSet>
#include <algorithm>

namespace nuvaro {

namespace {

bool present(const std::optional<QString>& value) { return value && !value->isEmpty(); }

}  // namespace

QList<LibraryChannel> pickTopTen(const QList<LibraryChannel>& entries)
{
    struct Kept {
        // Points into the caller's list, which stays unchanged until the chosen entries are copied
        // out at the end.
        const LibraryChannel* entry;
        double rating;
        int weight;
        int year;
    };
    std::vector<Kept> kept;
    QSet<QString> keys;
    for (const LibraryChannel& e : entries) {
        const MediaMetadata& m = e.metadata;
        // The negated comparison also drops a NaN rating, which would break the ordering the sort
        // relies on.
        if (!m.rating() || !(*m.rating() > 0))
            continue;
        // The first picture present decides; one that cannot be used is not replaced by the next.
        const std::optional<QString>& picture =
            present(m.backdrop()) ? m.backdrop() : present(m.poster()) ? m.poster() : e.logo;
        if (!present(picture) || !MediaMetadata::image(Json(toStd(*picture))))
            continue;
        const QString key = titleKey(e.name).key;
        if (keys.contains(key))
            continue;
        // The key is recorded only once an entry has passed the rating and picture tests, so a
        // rejected duplicate does not block a later usable one. Among usable duplicates the first
        // stays, even if a later one is rated higher.
        keys.insert(key);
        kept.push_back({&e, *m.rating(), (present(m.plot()) ? 1 : 0) + (present(m.backdrop()) ? 1 : 0),
                        m.year().value_or(0)});
    }
    // Weight runs from 0 to 2 and matters only between equal ratings: at 8.1 each, an entry with a
    // plot and no backdrop (1) comes before one with neither (0), whatever their years. An unknown
    // year counts as 0 and so sorts last.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.rating != b.rating)
            return a.rating > b.rating;
        if (a.weight != b.weight)
            return a.weight > b.weight;
        return a.year > b.year;
    });
    QList<LibraryChannel> out;
    for (size_t i = 0; i < kept.size() && i < 10; ++i)
        out.append(*kept[i].entry);
    return out;
}

}  // namespace nuvaro

namespace nuvaro {

namespace {

std::shared_ptr<Clock>& heroTestClock()
{
    // A function-local static, made on first use. The constructor reads it once, so a carousel
    // that already exists keeps its clock.
    static std::shared_ptr<Clock> clock;
    return clock;
}

}  // namespace

std::optional<HeroPicture> heroPicture(const LibraryChannel& entry)
{
    const MediaMetadata& m = entry.metadata;
    // Unlike in pickTopTen, a backdrop that image() rejects does not end the search; the code goes
    // on to the next picture.
    if (m.backdrop())
        if (std::optional<QString> a = MediaMetadata::image(Json(toStd(*m.backdrop()))))
            return HeroPicture{*a, true};
    const std::optional<QString>& other = m.poster() ? m.poster() : entry.logo;
    if (other)
        if (std::optional<QString> a = MediaMetadata::image(Json(toStd(*other))))
            return HeroPicture{*a, false};
    return std::nullopt;
}

void TopTenHeroState::setClockForTests(std::shared_ptr<Clock> clock) { heroTestClock() = std::move(clock); }

TopTenHeroState::TopTenHeroState(QObject* parent)
    : QObject(parent), clock_(heroTestClock() ? heroTestClock() : Clock::system())
{
    // Sets the interval only; the timer starts in restartClock. The 16 ms just pace the progress
    // display, since elapsed time comes from the monotonic clock and late timeouts do not add up.
    ticker_.setInterval(16);
    connect(&ticker_, &QTimer::timeout, this, &TopTenHeroState::tick);
}

TopTenHeroState::~TopTenHeroState() = default;

GenreShelvesState* TopTenHeroState::shelves() const { return shelves_.data(); }

void TopTenHeroState::setShelves(GenreShelvesState* shelves)
{
    if (shelves_ == shelves)
        return;
    // The old model must be disconnected while shelves_ still points to its owner; otherwise it
    // would go on raising changed for a row no longer shown.
    if (shelves_)
        disconnect(shelves_->top(), nullptr, this, nullptr);
    shelves_ = shelves;
    if (shelves_) {
        // Rebuilt with other entries: the index stays and is clamped when shown.
        connect(shelves_->top(), &FilmEntryModel::countChanged, this, &TopTenHeroState::changed);
        connect(shelves_->top(), &QAbstractItemModel::dataChanged, this, &TopTenHeroState::changed);
        // Starts from the labels the new shelves already hold, so those titles need no request of
        // their own.
        ratings_ = shelves_->traktRatings();
    }
    emit shelvesChanged();
    emit changed();
}

int TopTenHeroState::count() const { return shelves_ ? shelves_->top()->count() : 0; }

int TopTenHeroState::index() const
{
    // The stored index may lie beyond a row that has shrunk: 7 with five entries reads as 4. An
    // empty row gives 0, so readers must still cope with there being no entry at 0.
    const int n = count();
    return n == 0 ? 0 : std::clamp(index_, 0, n - 1);
}

QVariantMap TopTenHeroState::current() const
{
    return shelves_ ? shelves_->top()->get(index()) : QVariantMap();
}

QString TopTenHeroState::picture() const
{
    if (!shelves_)
        return {};
    // A Trakt image goes before the library entry's own pictures. pictureAlign repeats this order
    // and has to change along with it, or the alignment would belong to another picture.
    const QString trakt = shelves_->traktImage(index());
    if (!trakt.isEmpty())
        return trakt;
    const std::optional<LibraryChannel> e = shelves_->top()->at(index());
    const std::optional<HeroPicture> p = e ? heroPicture(*e) : std::nullopt;
    return p ? p->address : QString();
}

double TopTenHeroState::pictureAlign() const
{
    if (!shelves_)
        return 0;
    if (!shelves_->traktImage(index()).isEmpty())
        return 0;
    const std::optional<LibraryChannel> e = shelves_->top()->at(index());
    const std::optional<HeroPicture> p = e ? heroPicture(*e) : std::nullopt;
    // A poster or logo is aligned 0.6 of the way from the centre to the top.
    return p && !p->alignTop ? 0.5 - 0.6 * 0.5 : 0;
}

QString TopTenHeroState::facts() const
{
    if (!shelves_)
        return {};
    const std::optional<LibraryChannel> e = shelves_->top()->at(index());
    if (!e)
        return {};
    // Parts that are missing are left out together with their separator, so a title with only a
    // rating of 7.5 reads "★ 7.5".
    QStringList parts;
    QStringList yearGenre;
    if (e->metadata.year())
        yearGenre << QString::number(*e->metadata.year());
    if (e->metadata.genre() && !e->metadata.genre()->isEmpty())
        yearGenre << *e->metadata.genre();
    if (!yearGenre.isEmpty())
        parts << yearGenre.join(QStringLiteral(" · "));
    if (e->metadata.rating() && *e->metadata.rating() > 0)
        parts << QStringLiteral("★ ") + QString::number(*e->metadata.rating(), 'f', 1);
    if (ratings_.contains(e->id))
        parts << ratings_.value(e->id);
    return parts.join(QStringLiteral("   "));
}

bool TopTenHeroState::searchOnly() const
{
    return shelves_ && shelves_->isTraktRow(index()) && !shelves_->hasTraktMatch(index());
}

void TopTenHeroState::restartClock()
{
    // Progress returns to 0 with the new start time, so the next tick measures a fresh round. The
    // changed signal is raised only when running turns true, not on every round.
    roundStart_ = clock_->monotonicMs();
    progress_ = 0;
    emit progressChanged();
    if (!running_) {
        running_ = true;
        emit changed();
    }
    ticker_.start();
}

void TopTenHeroState::begin()
{
    // Only the first call has an effect. With animations off the rating is still requested.
    if (started_)
        return;
    started_ = true;
    if (Motion::instance()->enabled())
        restartClock();
    loadTrakt();
}

void TopTenHeroState::tick()
{
    if (!running_)
        return;
    const qint64 now = clock_->monotonicMs();
    const double p = std::clamp(double(now - roundStart_) / double(clockMs), 0.0, 1.0);
    if (p != progress_) {
        progress_ = p;
        emit progressChanged();
    }
    if (p < 1.0)
        return;
    // The user's step restarts the round as well. After a step at 0 the round ends at 9000 ms,
    // inside the 12000 ms pause, so the title stays; the next round ends at 18000 ms and steps on.
    // A negative lastUserStep_ means the user has not stepped yet.
    if (lastUserStep_ < 0 || now - lastUserStep_ >= userPauseMs)
        step(+1, false);
    restartClock();
}

void TopTenHeroState::step(int delta, bool byUser)
{
    const int n = count();
    if (byUser) {
        lastUserStep_ = clock_->monotonicMs();
        restartClock();
    }
    // Must come before the remainder below, which would divide by zero on an empty row.
    if (n == 0)
        return;
    // Adding n turns a negative remainder positive: from index 0 with ten entries, −1 gives 9. The
    // step starts from the clamped index, that is, from the title actually shown.
    index_ = ((index() + delta) % n + n) % n;
    emit changed();
    loadTrakt();
}

void TopTenHeroState::watch()
{
    if (shelves_)
        shelves_->openTop(index());
}

void TopTenHeroState::loadTrakt()
{
    // A count of 0 also covers missing shelves, which makes the dereference below valid.
    if (!PlayerPreferences::sessionTraktOn || !TraktService::instance() || count() == 0)
        return;
    const std::optional<LibraryChannel> e = shelves_->top()->at(index());
    // Rows whose id starts with "trakt:" are not asked for, nor are titles that already have a
    // label. A request that failed or brought no rating leaves no label, so the title is asked for
    // again the next time it is shown.
    if (!e || e->id.startsWith(QLatin1String("trakt:")) || ratings_.contains(e->id))
        return;
    requestRating(*e);
}

// Takes the entry by value, because the coroutine can outlive the caller's local copy.
QCoro::Task<> TopTenHeroState::requestRating(LibraryChannel entry)
{
    // The carousel may be destroyed while the request is waiting. This guard is tested after the
    // wait, before any member is touched.
    QPointer<TopTenHeroState> self(this);
    ++ratingRequests_;
    std::optional<TraktRating> rating;
    try {
        auto asking = TraktService::instance()->ratingFor(entry);
        rating = co_await asking;
    } catch (...) {
        // A failed request ends quietly, and the facts line simply goes without the label.
        co_return;
    }
    if (!self || !rating)
        co_return;
    // Stored under the id of the entry that was asked for, so an answer that arrives after the
    // carousel has moved on still lands on the right title.
    ratings_.insert(entry.id, rating->label());
    emit changed();
}

}  // namespace nuvaro
