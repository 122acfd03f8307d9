#pragma once
// Details of a film or series (plot, cast, pictures, running time, …) from the provider's player
// API, fetched at most once a day per entry, merged into the stored details and written back.
// Only entries that can be traced to an Xtream-Codes account have them: entries of an Xtream
// source, and films of an M3U source whose address is an Xtream "get.php" playlist address.

#include "base/clock.h"
#include "base/http_client.h"
#include "data/library_records.h"
#include "data/media_metadata.h"
#include "sourcekit/xtream_credentials.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace nuvaro {

class LibraryStore;

struct MediaDetailsTarget {
    XtreamCredentials credentials;
    QString providerId;  // digits
    QString kind;        // "vod" or "series"
};

class MediaDetailsRepository {
public:
    static constexpr qint64 freshMs = 24LL * 60 * 60 * 1000;

    explicit MediaDetailsRepository(LibraryStore& store, std::shared_ptr<Clock> clock = Clock::system());
    // Disposes of the repository.
    ~MediaDetailsRepository();
    MediaDetailsRepository(const MediaDetailsRepository&) = delete;
    MediaDetailsRepository& operator=(const MediaDetailsRepository&) = delete;

    // The entry's details: the stored ones while fresh or when the entry cannot be traced, else
    // the provider's merged over them (and cached in the library). Fails with IptvException
    // "provider_unavailable", "cancelled" or "invalid_provider_response", or with the store's
    // failure while caching.
    QCoro::Task<MediaMetadata> load(LibraryChannel entry);

    // Where the entry's details come from; nothing for an entry that cannot be traced.
    static std::optional<MediaDetailsTarget> lookup(const Source& source, const LibraryChannel& entry);

    // Cancels every request and closes the HTTP client at once.
    void dispose();

    HttpClient& httpClient() { return *http_; }

private:
    LibraryStore& store_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<HttpClient> http_;
    CancelToken cancelToken_;
};

}  // namespace nuvaro
