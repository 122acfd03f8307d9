#pragma once
// The rules of the series page that do not depend on the screen: the episode to continue with,
// the progress share of an episode, the text of the play control, the facts lines, the playlist
// handed to the player and the card to focus in a season.

#include "data/library_records.h"
#include "data/series_detail.h"
#include "data/skip_segments.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace nuvaro::series {

// Above this many milliseconds an episode counts as started.
constexpr qint64 startedMs = 5000;

struct EpisodePlace {
    int season = 0;  // index into the seasons
    int episode = 0;  // index into that season's episodes
    friend bool operator==(const EpisodePlace&, const EpisodePlace&) = default;
};

using Positions = QMap<QString, qint64>;

// The stored position of an episode of the source; 0 when there is none.
qint64 positionOf(const QString& sourceId, const Episode& episode, const Positions& positions);

// The last episode in list order stored above 5,000 ms; else the first episode of the first
// season; nothing without seasons.
std::optional<EpisodePlace> resumeAt(const QString& sourceId, const QList<Season>& seasons, const Positions& positions);

// 0 up to 5,000 ms (no bar); else position / duration clamped to 0.02 … 1, or 1/12 without a
// duration.
double progressShare(qint64 positionMs, std::optional<int> minutes);

// "S01E03": numbers padded to two digits, longer ones written in full.
QString episodeCode(int season, int episode);

// The play control's text: `watchNow` alone without a continue choice; `watchNow` and the code
// for an episode not started; `resume`, the code and " · N min" when at least a minute is stored.
QString resumeLabel(const QString& watchNow, const QString& resume, const QList<Season>* seasons,
                    const std::optional<EpisodePlace>& place, qint64 positionMs);

// A card's facts line: "S01 E03", the release date and "45 min", each when set, joined by " · ".
QString cardFacts(int season, const Episode& episode);

// The hero's facts line: "★ 8.1", the year, "50 min" and the genre, each when set, joined by
// "  ·  ".
QString heroFacts(const MediaMetadata& info);

// The credits: "<cast>: …" and "<director>: …" lines, each when set.
QString credits(const MediaMetadata& info, const QString& castLabel, const QString& directorLabel);

// The backdrop of the page: the info's backdrop, else its poster (both already checked picture
// addresses), else the folder's logo as stored; "" for none.
QString backdropOf(const MediaMetadata& info, const std::optional<QString>& logo);
// The picture of a card without one of its own: the backdrop, else the poster; "" for none.
QString cardFallbackOf(const MediaMetadata& info);

struct Playlist {
    QList<LibraryChannel> entries;  // every episode of every season, in order
    int current = -1;  // the chosen episode's place in entries
    std::optional<SkipSource> skip;  // only with a film-database id
};

// The player's playlist for one chosen episode (given by its season number and episode id).
// Fails as episodeChannel fails for an unusable account.
Playlist playlist(const Source& source, const QList<Season>& seasons, const Positions& positions,
                  const QString& folderId, int seasonNumber, const QString& episodeId, std::optional<qint64> tmdbId);

// The width of a card on a page of width w: 0.27 × w within 220 … 420.
double cardWidth(double pageWidth);

// The card to focus in a season of n episodes: the one focused last there (clamped), else the
// continue choice when it lies in this season, else the first.
int cardTarget(std::optional<int> remembered, int episodeCount, int seasonIndex,
               const std::optional<EpisodePlace>& resume);

}  // namespace nuvaro::series
