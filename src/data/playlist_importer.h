#pragma once
// The playlist importer: its own HTTP client (lent to the Xtream client, the guide update and the
// series details), the address check every user-entered or stored address passes, the playlist
// download with its own handling of redirects, and the byte cap.

#include "base/http_client.h"
#include "base/json.h"
#include "base/pull_source.h"
#include "data/library_records.h"
#include "sourcekit/channel.h"

#include <QCoroTask>
#include <QHash>
#include <QUrl>
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace nuvaro {

class LibraryStore;

// Named arguments of PlaylistImporter::import.
struct ImportOptions {
    // The bytes of a picked playlist file (M3U sources only); without it the source's address
    // is downloaded.
    std::unique_ptr<ByteSource> file = nullptr;
    // Whether the import is still wanted; it is asked from the import's worker threads as well,
    // so it must be thread-safe. When it answers false the import fails with "cancelled_import".
    std::function<bool()> isCurrent = {};
    // Called on the importing thread with the running count every 2,500 entries and once with
    // the final count. Queued: the pipeline never waits for it.
    std::function<void(int)> onProgress = {};
};

class PlaylistImporter {
public:
    static constexpr int maxEntries = 500'000;
    static constexpr int progressStep = 2'500;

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

    // Reads the source (the download of its address, the given file, or the lists of its Xtream
    // account) and replaces its entries in the store with what it read. Download, parsing,
    // mapping and sealing run off the calling thread; the store pulls the entries as it stages
    // them. A failure leaves the source's stored entries as they were; see the failure codes of
    // the formats, the download and the store, and "too_many_channels", "cancelled_import" and
    // "invalid_source_config" (a configuration value that is missing or not text).
    QCoro::Task<> import(Source source, ImportOptions options = {});

    // "live", "vod" or "series": the nuvaro-kind attribute, else the address's first path
    // segment ("movie", "series", "live"), else "[series]" or "[vod]" in the group title.
    static QString mediaKind(const Channel& channel);
    // The entry's details: its nuvaro-details JSON, else its own attributes; empty on failure.
    static MediaMetadata metadata(const Channel& channel);
    // The library entry of a parsed entry (its id built from the source id and the identity text).
    // Posters: the picture index of an Xtream import (kind:key:year and kind:key:), may be empty.
    static LibraryChannel libraryChannel(const QString& sourceId, const Channel& channel,
                                         const QHash<QString, QString>& posters = {});
    // The identity text of an entry's id: nuvaro-id, else tvg-id + ":" + name, else name + ":" +
    // the address's path as written (percent escapes untouched, other characters encoded).
    static QString identity(const Channel& channel);

    // A configuration value that must be text; else CodedError "invalid_source_config".
    static QString configText(const Json& config, const char* key);

private:
    static std::optional<QString> borrowedImage(const QHash<QString, QString>& posters, const Channel& channel);

    LibraryStore* store_;
    std::shared_ptr<HttpClient> http_;
};

// The entries of one import as the store pulls them: licence-protected entries dropped, the rest
// counted (at most `limit`, else FormatError "too_many_channels"), the running count handed to
// onCount every PlaylistImporter::progressStep entries, each mapped to its library entry.
//
// Reading, dropping, counting and onCount run in stream order on the thread that calls next().
// The mapping runs on threads of their own, one per run of up to `runEntries` entries, at most
// `mappingRuns` runs at once: next() reads the following runs while the ones before are mapped,
// and hands the entries out strictly in stream order. What is read ahead is bounded by bytes as
// well: a run also ends once its entries hold a quarter of `bytesInFlight`, and no run is read
// while those being mapped hold `bytesInFlight` (a run always takes at least one entry), so a
// playlist of huge entries keeps few of them in memory. A failure (of the entries, the count or
// the mapping) is thrown by next() once every entry before it has been handed out, and again by
// every later next(). cancel() cancels the entries; the destructor waits for the mapping threads.
class ImportStream final : public PullSource<LibraryChannel> {
public:
    static constexpr int mappingRuns = 4;
    static constexpr int runEntries = 256;
    static constexpr qint64 bytesInFlight = 16 << 20;

    ImportStream(QString sourceId, std::unique_ptr<PullSource<Channel>> entries, QHash<QString, QString> posters = {},
                 std::function<void(int)> onCount = {}, int limit = PlaylistImporter::maxEntries);
    ~ImportStream() override;
    ImportStream(const ImportStream&) = delete;
    ImportStream& operator=(const ImportStream&) = delete;

    std::optional<LibraryChannel> next() override;
    void cancel() override;
    // The entries counted so far (read ahead of those handed out).
    int count() const { return count_.load(); }

private:
    struct Mapped {
        std::vector<LibraryChannel> entries;
        std::exception_ptr failure;  // of the entry after the last one mapped
    };
    struct Run {
        std::future<Mapped> mapping;
        std::exception_ptr readFailure;  // the reading failed after the run's entries
        qint64 bytes = 0;  // what the run's entries held when read
    };

    void readAhead();
    Mapped map(std::vector<Channel> entries) const;

    const QString sourceId_;
    const std::unique_ptr<PullSource<Channel>> entries_;
    const QHash<QString, QString> posters_;
    const std::function<void(int)> onCount_;
    const int limit_;
    std::atomic<int> count_{0};
    bool readEnded_ = false;
    std::deque<Run> runs_;  // being mapped or mapped, in stream order
    qint64 runBytes_ = 0;  // of the runs in runs_
    // The attribute base last counted: a base shared by consecutive entries is counted once.
    std::shared_ptr<const TextMap> countedBase_;
    std::vector<LibraryChannel> current_;  // the mapped run being handed out
    size_t handedOut_ = 0;
    std::exception_ptr failure_;  // thrown once current_ is handed out
};

}  // namespace nuvaro
