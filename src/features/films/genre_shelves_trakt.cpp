// The Trakt side of the films and series shelves: starting the top lists with the shell, and
// the top row from a Trakt top list with each title's library match. (Kept apart from the
// shell's headers, whose playback types share names with the HTTP client's.)

#include "appearance/player_preferences.h"
#include "data/library_store.h"
#include "data/trakt_top.h"
#include "features/films/genre_shelves.h"
#include "features/films/top_lists.h"

namespace nuvaro {

void startTopLists() { TraktTop::start(); }

bool traktTopAvailable() { return PlayerPreferences::sessionTraktOn && TraktTop::instance() != nullptr; }

QCoro::Task<QList<LibraryChannel>> GenreShelvesState::traktTop(int generation)
{
    QPointer<GenreShelvesState> self(this);
    TraktTop* trakt = TraktTop::instance();
    const TraktKind kind = kind_ == QLatin1String("series") ? TraktKind::show : TraktKind::movie;
    auto listing = trakt->forKind(kind);
    const QList<TraktTopEntry> entries = co_await listing;
    QList<std::optional<LibraryChannel>> matches;
    for (const TraktTopEntry& e : entries) {
        std::optional<LibraryChannel> match;
        if (LibraryStore* s = store()) {
            try {
                auto matching = TraktTop::libraryMatch(*s, e.title, kind_);
                match = co_await matching;
            } catch (...) {
                match.reset();  // a failing match counts as none
            }
        }
        if (!self || generation != generation_)
            co_return {};
        matches << match;
    }
    QList<LibraryChannel> out;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < entries.size(); ++i) {
        const TraktTopEntry& e = entries.at(i);
        const QString id = e.id();
        traktImages_.insert(id, e.image);
        if (e.title.rating() && e.title.votes())
            traktRatings_.insert(id, TraktRating{*e.title.rating(), *e.title.votes(), now}.label());
        if (matches.at(i))
            traktMatches_.insert(id, *matches.at(i));
        out << e.channel();
    }
    fromTrakt_ = true;
    co_return out;
}

}  // namespace nuvaro
