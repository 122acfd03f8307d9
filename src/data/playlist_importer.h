#pragma once
// The playlist importer: its own HTTP client (lent to the Xtream client, the guide update and the
// series details), the address check every user-entered or stored address passes, the playlist
// download with its own handling of redirects, and the byte cap.

#include "base/http_client.h"
#include "base/pull_source.h"

#include <QCoroTask>
#include <QUrl>
#include <memory>

namespace nuvaro {

class LibraryStore;

class PlaylistImporter {
public:
    static constexpr qint64 defaultMaxBytes = 262'144'000;
    static constexpr int maxRedirects = 5;
    // How much of a redirect's body is read before the connection is dropped.
    static constexpr qint64 redirectBodyLimit = 64 * 1024;

    // Creates the HTTP client: connect time-out 15 s, receive time-out 30 s, no automatic
    // redirects. The store is where imports write.
    explicit PlaylistImporter(LibraryStore* store);
    // Closes the HTTP client, cancelling anything still open on it.
    ~PlaylistImporter();
    PlaylistImporter(const PlaylistImporter&) = delete;
    PlaylistImporter& operator=(const PlaylistImporter&) = delete;

    LibraryStore* store() const { return store_; }
    const std::shared_ptr<HttpClient>& httpClient() const { return http_; }
    void close() { http_->close(); }

    // The trimmed address, parsed, when it is http or https with a host and without user
    // information; otherwise FormatError "invalid_url" (also for text that is no URI at all).
    static QUrl validatedUrl(const QString& text);

    // GET with redirects followed by hand (at most five; relative locations resolved; never from
    // https to another scheme). Yields the body unread. Fails with the HTTP client's HttpError
    // (status 400 or more as "bad_status" carrying it; "multiple_header_values" for a redirect
    // with several locations) or with FormatError "bad_redirect", "invalid_url",
    // "redirect_downgrade" or "too_many_redirects".
    QCoro::Task<std::unique_ptr<ByteSource>> download(QUrl url);

    // The same chunks while their running total stays at or below max; the chunk that would pass
    // it is withheld, the source cancelled and the stream fails with FormatError "too_large".
    // Cancelling the result cancels the source.
    static std::unique_ptr<ByteSource> limitBytes(std::unique_ptr<ByteSource> source, qint64 max = defaultMaxBytes);

private:
    LibraryStore* store_;
    std::shared_ptr<HttpClient> http_;
};

}  // namespace nuvaro
