#pragma once
// Seasons and episodes of a series folder, fetched from its Xtream-Codes account when the series
// page opens it, and the playable entries built from them on the fly (never stored).
//
// The provider's "get_series_info" reply is loosely typed: numbers come as text or as numbers,
// "episodes" is an object keyed by season or an array of seasons, fields are missing or null.
// parseSeriesDetail reads what it can and skips the rest; it never fails.

#include "base/json.h"
#include "data/library_records.h"
#include "data/media_metadata.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace nuvaro {

class PlaylistImporter;

struct Episode {
    QString id;  // digits only
    QString title;  // trimmed, possibly empty
    QString containerExtension = QStringLiteral("mp4");  // 1 to 8 letters or digits
    int episodeNum = 0;
    std::optional<QString> plot;  // at most 600 characters
    std::optional<QString> image;  // a checked picture address
    std::optional<QString> releaseDate;  // at most 32 characters, as the provider writes it
    std::optional<int> minutes;  // 1 to 14,400

    friend bool operator==(const Episode&, const Episode&) = default;
};

struct Season {
    int number = 0;  // as the provider gives it; zero and negative numbers occur
    QList<Episode> episodes;  // by episode number; never empty

    friend bool operator==(const Season&, const Season&) = default;
};

struct SeriesDetail {
    MediaMetadata info;
    QList<Season> seasons;  // by season number; only seasons with episodes
    std::optional<qint64> tmdbId;  // positive

    bool isEmpty() const { return info.isEmpty() && seasons.isEmpty() && !tmdbId; }
};

// The reply of "get_series_info" as a SeriesDetail; anything that is not an object gives the empty
// value.
SeriesDetail parseSeriesDetail(const Json& reply);

// The series' film-database id from the reply's "info" value: its "tmdb" read as a whole number
// above zero.
std::optional<qint64> seriesTmdbOf(const Json& info);

// The series of an Xtream-Codes source (its provider series id), over the importer's HTTP client
// (time-out 20 s, 2 retries). Any other kind of source yields the empty value without a request.
// Fails with "invalid_url", "invalid_server", "missing_credentials" or "invalid_source_config" for
// an unusable account, and with the provider client's codes ("provider_unavailable",
// "invalid_provider_response", "cancelled"). No failure carries an address.
QCoro::Task<SeriesDetail> loadSeriesDetail(Source source, QString seriesId, PlaylistImporter& importer);

// Named arguments of episodeChannel.
struct EpisodeChannelOptions {
    qint64 positionMs = 0;
    std::optional<QString> seriesId = std::nullopt;
};

// The playable entry of one episode: id sha256Hex(source id + ":episode:" + episode id), name
// "S1E2 · Title" (or "S1E2"), the account's series stream address, kind "vod", no group, headers
// or metadata. Fails when the source's configuration is no usable account.
LibraryChannel episodeChannel(const Source& source, const Season& season, const Episode& episode,
                              EpisodeChannelOptions options = {});

// The entry id alone (the same as episodeChannel's, without building the address).
QString episodeEntryId(const QString& sourceId, const QString& episodeId);

}  // namespace nuvaro
