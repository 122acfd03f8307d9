/*
 * Pure functions turn the stored positions and metadata of a series into the texts, sizes and
 * choices of its page and into the player's playlist. Stored milliseconds are looked up through
 * positionOf; resumeAt picks an episode from them as a pair of list indices, the form that
 * resumeLabel and cardTarget take. The choice, the progress share and the label share the limit
 * startedMs, so they agree on when an episode counts as started. Nothing is kept between calls.
 */
#include "features/series/series_rules.h"

#include <QStringList>
#include <algorithm>

namespace nuvaro::series {

namespace {

// Pads with zeros to a width of two without cutting: 3 gives "03", 112 stays "112".
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

qint64 positionOf(const QString& sourceId, const Episode& episode, const Positions& positions)
{
    return positions.value(episodeEntryId(sourceId, episode.id), 0);
}

std::optional<EpisodePlace> resumeAt(const QString& sourceId, const QList<Season>& seasons, const Positions& positions)
{
    // There is no early exit, so a later started episode replaces an earlier one: with 60,000 ms
    // stored at {0, 0} and 9,000 ms at {1, 2}, the result is {1, 2}.
    std::optional<EpisodePlace> candidate;
    for (int s = 0; s < seasons.size(); ++s) {
        const QList<Episode>& episodes = seasons[s].episodes;
        for (int e = 0; e < episodes.size(); ++e)
            if (positionOf(sourceId, episodes[e], positions) > startedMs)
                candidate = EpisodePlace{s, e};
    }
    if (candidate)
        return candidate;
    // {0, 0} must name an existing episode, so an empty first season gives none as well. The order
    // of the tests keeps first() off an empty list.
    if (seasons.isEmpty() || seasons.first().episodes.isEmpty())
        return std::nullopt;
    return EpisodePlace{0, 0};
}

double progressShare(qint64 positionMs, std::optional<int> minutes)
{
    if (positionMs <= startedMs)
        return 0.0;
    if (!minutes || *minutes <= 0)
        return 1.0 / 12.0;
    // Minutes become milliseconds: 1,350,000 ms of 45 minutes is 0.5. A start of 10,000 ms would
    // be about 0.004 and is raised to 0.02; a position past the end stays at 1.
    return std::clamp(double(positionMs) / (double(*minutes) * 60000.0), 0.02, 1.0);
}

QString episodeCode(int season, int episode)
{
    return QStringLiteral("S") + twoDigits(season) + QStringLiteral("E") + twoDigits(episode);
}

QString resumeLabel(const QString& watchNow, const QString& resume, const QList<Season>* seasons,
                    const std::optional<EpisodePlace>& place, qint64 positionMs)
{
    // The place may come from another state of the list, so its indices are checked against the
    // upper bounds before they are used.
    if (!seasons || !place || place->season >= seasons->size()
        || place->episode >= (*seasons)[place->season].episodes.size())
        return watchNow;
    const Season& season = (*seasons)[place->season];
    const QString code = episodeCode(season.number, season.episodes[place->episode].episodeNum);
    if (positionMs <= startedMs)
        return watchNow + u' ' + code;
    QString label = resume + u' ' + code;
    // Whole minutes, rounded down: 119,000 ms shows 1 min, and 30,000 ms shows the code without
    // minutes.
    const qint64 minutes = positionMs / 60000;
    if (minutes >= 1)
        label += QStringLiteral(" \u00b7 ") + QString::number(minutes) + QStringLiteral(" min");
    return label;
}

QString cardFacts(int season, const Episode& episode)
{
    QStringList parts{QStringLiteral("S") + twoDigits(season) + QStringLiteral(" E") + twoDigits(episode.episodeNum)};
    if (episode.releaseDate)
        parts << *episode.releaseDate;
    if (episode.minutes)
        parts << QString::number(*episode.minutes) + QStringLiteral(" min");
    return parts.join(QStringLiteral(" \u00b7 "));
}

QString heroFacts(const MediaMetadata& info)
{
    QStringList parts;
    if (info.rating())
        parts << QStringLiteral("\u2605 ") + QString::number(*info.rating(), 'f', 1);
    if (info.year())
        parts << QString::number(*info.year());
    if (info.minutes())
        parts << QString::number(*info.minutes()) + QStringLiteral(" min");
    if (info.genre())
        parts << *info.genre();
    return parts.join(QStringLiteral("  \u00b7  "));
}

QString credits(const MediaMetadata& info, const QString& castLabel, const QString& directorLabel)
{
    QStringList lines;
    if (info.cast())
        lines << castLabel + QStringLiteral(": ") + *info.cast();
    if (info.director())
        lines << directorLabel + QStringLiteral(": ") + *info.director();
    return lines.join(u'\n');
}

QString backdropOf(const MediaMetadata& info, const std::optional<QString>& logo)
{
    if (info.backdrop())
        return *info.backdrop();
    if (info.poster())
        return *info.poster();
    return logo.value_or(QString());
}

QString cardFallbackOf(const MediaMetadata& info)
{
    if (info.backdrop())
        return *info.backdrop();
    return info.poster().value_or(QString());
}

Playlist playlist(const Source& source, const QList<Season>& seasons, const Positions& positions,
                  const QString& folderId, int seasonNumber, const QString& episodeId, std::optional<qint64> tmdbId)
{
    Playlist out;
    QHash<QString, EpisodeRef> refs;
    for (const Season& season : seasons) {
        for (const Episode& episode : season.episodes) {
            LibraryChannel entry = episodeChannel(
                source, season, episode,
                {.positionMs = positionOf(source.id, episode, positions), .seriesId = folderId});
            // Taken before the append, so the size is the index this entry is about to get: the
            // second episode after a season of three gets 4. The first match is kept.
            if (out.current < 0 && season.number == seasonNumber && episode.id == episodeId)
                out.current = int(out.entries.size());
            // The id has to be read before the entry is moved into the list below.
            refs.insert(entry.id, EpisodeRef{season.number, episode.episodeNum});
            out.entries.append(std::move(entry));
        }
    }
    if (tmdbId)
        out.skip = SkipSource{*tmdbId, std::move(refs)};
    return out;
}

// A page of 1,000 gives 270; 600 would give 162 and is raised to 220, 2,000 would give 540 and is
// cut to 420.
double cardWidth(double pageWidth) { return std::clamp(0.27 * pageWidth, 220.0, 420.0); }

int cardTarget(std::optional<int> remembered, int episodeCount, int seasonIndex,
               const std::optional<EpisodePlace>& resume)
{
    // Without episodes the upper bound below would be -1, under the lower one, which std::clamp
    // does not allow.
    if (episodeCount <= 0)
        return 0;
    // A remembered 9 in a season of 6 episodes becomes 5. The continue choice is consulted only
    // when nothing is remembered.
    int target = std::clamp(remembered.value_or(0), 0, episodeCount - 1);
    if (!remembered && resume && resume->season == seasonIndex)
        target = std::clamp(resume->episode, 0, episodeCount - 1);
    return target;
}

}  // namespace nuvaro::series
