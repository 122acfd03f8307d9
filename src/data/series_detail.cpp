/*
 * Reads the series reply of an Xtream server into seasons and episodes, and turns a single episode
 * into a playable library entry. loadSeriesDetail() fetches the reply and parseSeriesDetail()
 * walks it through readSeason() and readEpisode(), which drop unusable parts instead of failing
 * the whole. The small readers at the top accept numbers given either as JSON numbers or as text.
 * episodeChannel() works without a request, from the source's configuration and an episode parsed
 * earlier.
 */
#include "data/series_detail.h"

#include "base/sha256.h"
#include "data/playlist_importer.h"
#include "sourcekit/xtream_client.h"
#include "sourcekit/xtream_credentials.h"
#include "sourcekit/xtream_urls.h"

#include <algorithm>
#include <limits>

namespace nuvaro {

namespace {

constexpr qint64 maxDurationSeconds = 864'000;  // ten days

// A value as a whole number: its text form (a text as it stands) holding an optional sign and
// digits, surrounding white space allowed. Fractions, letters, null and absence read as nothing.
std::optional<qint64> wholeNumber(const Json* value)
{
    if (!value || value->is_null())
        return std::nullopt;
    const QString text = value->is_string() ? toQString(value->get<std::string>()) : textForm(*value);
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // A sign counts only in first place and with something after it: "+12" gives 12, while "-"
        // alone, "1-2" and "12.5" give nothing.
        if ((c < u'0' || c > u'9') && !(i == 0 && t.size() > 1 && (c == u'+' || c == u'-')))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // ok is false when the digits exceed 64 bits, so an overlong number reads as absent.
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Values outside int are refused instead of being cut down: 3000000000 passes wholeNumber() but
// gives nothing here.
std::optional<int> wholeInt(const Json* value)
{
    const std::optional<qint64> n = wholeNumber(value);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*n);
}

// A member's text form; "" when it is absent or null.
QString memberText(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v || v->is_null())
        return {};
    return v->is_string() ? toQString(v->get<std::string>()) : textForm(*v);
}

bool allDigits(const QString& text)
{
    // Needed because all_of() is true for an empty range.
    if (text.isEmpty())
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// One to eight ASCII letters or digits. The extension goes into the episode's URL, so dots,
// slashes and the like must not pass.
bool isExtension(const QString& text)
{
    if (text.isEmpty() || text.size() > 8)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

// The first of the keys whose value is present and not null.
const Json* firstPresent(const Json& object, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        const Json* v = member(object, key);
        if (v && !v->is_null())
            return v;
    }
    return nullptr;
}

// Reads one episode, or nothing when the item is no object or its id is not made of digits alone;
// other faulty fields fall back or stay unset. accepted is how many episodes of the season were
// kept before this one.
std::optional<Episode> readEpisode(const Json& item, int accepted)
{
    if (!item.is_object())
        return std::nullopt;
    Episode e;
    e.id = memberText(item, "id");
    if (!allDigits(e.id))
        return std::nullopt;
    const Json* ext = member(item, "container_extension");
    const QString extension = ext && !ext->is_null() ? memberText(item, "container_extension") : QStringLiteral("mp4");
    // A missing, null or malformed extension all end up as "mp4".
    e.containerExtension = isExtension(extension) ? extension : QStringLiteral("mp4");
    // Without a usable number the episode takes the next place among those kept: if the second of
    // three items was dropped, the third arrives with accepted 1 and becomes episode 2.
    e.episodeNum = wholeInt(member(item, "episode_num")).value_or(accepted + 1);
    e.title = memberText(item, "title").trimmed();

    // Static, so that info can refer to it for the rest of the call. Lookups in it find nothing,
    // which spares each field below its own test for a missing info.
    static const Json emptyObject = Json::object();
    const Json* infoValue = member(item, "info");
    const Json& info = infoValue && infoValue->is_object() ? *infoValue : emptyObject;
    if (const Json* v = firstPresent(info, {"releasedate", "release_date", "air_date"}))
        e.releaseDate = MediaMetadata::text(*v, 32);
    if (const Json* v = firstPresent(info, {"plot", "description"}))
        e.plot = MediaMetadata::text(*v, 600);
    if (const Json* v = firstPresent(info, {"movie_image", "cover_big", "cover"}))
        e.image = MediaMetadata::image(*v);
    if (const std::optional<qint64> secs = wholeNumber(member(info, "duration_secs"));
        secs && *secs >= 1 && *secs <= maxDurationSeconds)
        e.minutes = int((*secs + 59) / 60);
    return e;
}

// Returns nothing when the number is missing, the items are no array or no episode could be read,
// so a Season that comes out of here has at least one episode.
std::optional<Season> readSeason(std::optional<int> number, const Json& items)
{
    if (!number || !items.is_array())
        return std::nullopt;
    Season season;
    season.number = *number;
    for (const Json& item : items) {
        if (std::optional<Episode> e = readEpisode(item, int(season.episodes.size())))
            season.episodes.append(std::move(*e));
    }
    if (season.episodes.isEmpty())
        return std::nullopt;
    // Stable, so episodes with the same number keep the order of the reply.
    std::stable_sort(season.episodes.begin(), season.episodes.end(),
                     [](const Episode& a, const Episode& b) { return a.episodeNum < b.episodeNum; });
    return season;
}

// Both the request for the details and the episode URLs take their account from here, so they read
// the same three configuration values in the same way.
XtreamCredentials accountOf(const Source& source)
{
    const QUrl server = PlaylistImporter::validatedUrl(PlaylistImporter::configText(source.config, "server"));
    return XtreamCredentials({server, PlaylistImporter::configText(source.config, "username"),
                              PlaylistImporter::configText(source.config, "password")});
}

bool isXtream(const Source& source)
{
    const Json* type = member(source.config, "type");
    // The is_string() test must come first, since get<std::string>() throws on any other JSON
    // type. A source without a type is not Xtream.
    return type && type->is_string() && type->get<std::string>() == "xtream";
}

}  // namespace

// Takes the id as a number or as text; zero and negative values count as no id.
std::optional<qint64> seriesTmdbOf(const Json& info)
{
    if (!info.is_object())
        return std::nullopt;
    const std::optional<qint64> id = wholeNumber(member(info, "tmdb"));
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

SeriesDetail parseSeriesDetail(const Json& reply)
{
    SeriesDetail detail;
    // A reply that is not an object gives an empty detail, not an error.
    if (!reply.is_object())
        return detail;
    const Json* info = member(reply, "info");
    if (info)
        detail.info = MediaMetadata::fromMap(*info);

    // Two shapes are accepted: an object whose keys are the season numbers, or an array of episode
    // lists numbered by position from 1.
    if (const Json* episodes = member(reply, "episodes")) {
        if (episodes->is_object()) {
            for (auto it = episodes->begin(); it != episodes->end(); ++it) {
                // The key is wrapped as a JSON text so that wholeInt() can read it: "2" gives
                // season 2, and a key such as "extras" drops its season.
                const Json key(it.key());
                if (std::optional<Season> s = readSeason(wholeInt(&key), it.value()))
                    detail.seasons.append(std::move(*s));
            }
        } else if (episodes->is_array()) {
            int number = 0;
            for (const Json& items : *episodes) {
                // Counted before the list is read, so an empty second list still leaves the third
                // as season 3.
                ++number;
                if (std::optional<Season> s = readSeason(number, items))
                    detail.seasons.append(std::move(*s));
            }
        }
    }
    // Keys are texts, where "10" sorts before "2"; this puts the seasons in numeric order.
    std::stable_sort(detail.seasons.begin(), detail.seasons.end(),
                     [](const Season& a, const Season& b) { return a.number < b.number; });
    if (info)
        detail.tmdbId = seriesTmdbOf(*info);
    return detail;
}

// source and seriesId are taken by value because the coroutine outlives the call expression.
// importer is a reference and must stay alive until the task completes. A failed request reaches
// the caller as the exception thrown by the co_await.
QCoro::Task<SeriesDetail> loadSeriesDetail(Source source, QString seriesId, PlaylistImporter& importer)
{
    // Other kinds of source get an empty detail without any request.
    if (!isXtream(source))
        co_return SeriesDetail{};
    XtreamClient client(accountOf(source), importer.httpClient());
    auto asking = client.info(std::move(seriesId));
    const FrozenJson reply = co_await asking;
    co_return parseSeriesDetail(*reply);
}

QString episodeEntryId(const QString& sourceId, const QString& episodeId)
{
    // Depends on nothing but the source and the episode id, so the same episode gets the same
    // entry id each time, even if its season, number or title changes.
    return sha256Hex(sourceId + QStringLiteral(":episode:") + episodeId);
}

LibraryChannel episodeChannel(const Source& source, const Season& season, const Episode& episode,
                              EpisodeChannelOptions options)
{
    const XtreamUrls urls(accountOf(source));
    LibraryChannel entry;
    entry.id = episodeEntryId(source.id, episode.id);
    entry.sourceId = source.id;
    // Numbers are not padded: season 1, episode 5 with the title "Pilot" becomes "S1E5 · Pilot",
    // and without a title just "S1E5".
    entry.name = QStringLiteral("S%1E%2").arg(season.number).arg(episode.episodeNum);
    if (!episode.title.isEmpty())
        entry.name += QStringLiteral(" \u00b7 ") + episode.title;
    entry.url = urls.series(episode.id, episode.containerExtension).toString(QUrl::FullyEncoded);
    entry.kind = QStringLiteral("vod");
    entry.positionMs = options.positionMs;
    entry.seriesId = std::move(options.seriesId);
    return entry;
}

}  // namespace nuvaro
