#pragma once
// The Trakt client: trending films and shows and the Trakt score of library entries, with a
// response cache (memory, mirrored to trakt_cache.json), shared identical requests and a back-off
// while the service limits us (429). It never reports a failed exchange: a failure is no data.
//
// Build settings (CMake cache variables, each overridden by the environment variable of the same
// name when that is set): NUVARO_TRAKT_CLIENT_ID, NUVARO_TRAKT_API_BASE, NUVARO_TRAKT_IMAGE_DOMAIN.

#include "base/clock.h"
#include "base/http_client.h"
#include "base/json.h"
#include "data/library_records.h"
#include "data/trakt_cache.h"
#include "data/trakt_title.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace nuvaro {

struct TraktConfig {
    bool enabled = true;
    QString clientId;

    // On, with a client id that is not blank.
    bool active() const { return enabled && !clientId.trimmed().isEmpty(); }

    // The configuration of this build.
    static TraktConfig builtIn();
    // The Trakt API base address of this build.
    static QString apiBase();
    // The host domain Trakt pictures must come from (or one of its subdomains).
    static QString imageDomain();
    // "Nuvaro/<version>+<build>".
    static QByteArray userAgent();
    // The user's application-support folder ("" when the platform gives none). Not moved by
    // NUVARO_DATA_DIR: the Trakt cache and pictures live here.
    static QString supportFolder();
};

struct TraktReply {
    int status = 0;                           // 0 when the exchange gave none
    std::optional<Json> data;                 // the decoded body
    std::optional<std::chrono::seconds> retryAfter;
};

using TraktQuery = QList<std::pair<QString, QString>>;

class TraktHttp {
public:
    virtual ~TraktHttp() = default;
    // One GET of the path with the query. A status of 500 or more and any transport failure throw.
    virtual QCoro::Task<TraktReply> get(QString path, TraktQuery query) = 0;
};

class ClientTraktHttp final : public TraktHttp {
public:
    // Replies above this size count as a failed exchange.
    static constexpr qint64 maxReplyBytes = 8 * 1024 * 1024;

    ClientTraktHttp(QString clientId, QString baseAddress, std::shared_ptr<HttpClient> client = nullptr);

    QCoro::Task<TraktReply> get(QString path, TraktQuery query) override;

    // "retry-after" as whole seconds clamped to 1–3600; nothing for a missing or non-numeric value
    // (the date form among them).
    static std::optional<std::chrono::seconds> retryAfter(const HttpHeaders& headers);

    HttpClient& client() { return *client_; }

private:
    QString clientId_;
    QString baseAddress_;
    std::shared_ptr<HttpClient> client_;
};

class TraktService {
public:
    static constexpr int defaultMinVotes = 50;
    static constexpr std::chrono::seconds listLifetime{21'600};
    static constexpr std::chrono::seconds ratingLifetime{604'800};
    static constexpr std::chrono::seconds missLifetime{86'400};
    static constexpr std::chrono::seconds defaultBackOff{300};

    // Without a cache the service keeps its own memory cache.
    TraktService(std::shared_ptr<TraktHttp> http, std::shared_ptr<TraktCache> cache = nullptr,
                 std::shared_ptr<Clock> clock = Clock::system());

    // The one instance of the run; null until startIfEnabled has made it.
    static TraktService* instance();
    // Makes the instance once, when the build's configuration is active.
    static QCoro::Task<> startIfEnabled();

    // The trending titles of the kind (possibly none). A malformed title object throws
    // TraktTypeError and caches nothing.
    QCoro::Task<QList<TraktTitle>> list(TraktKind kind);
    // The Trakt score of a library film or series, when it has at least minVotes votes.
    QCoro::Task<std::optional<TraktRating>> ratingFor(LibraryChannel entry);

    bool blocked() const;
    std::optional<qint64> blockedUntilMs() const { return blockedUntil_; }
    int minVotes() const { return minVotes_; }
    TraktCache& cache() { return *cache_; }

    // "<path>?<key>=<value>&…" with the query sorted by key; an identity, not an address.
    static QString requestKey(const QString& path, const TraktQuery& query);

private:
    struct Pending;
    class PendingAwaiter;

    QCoro::Task<std::optional<Json>> fetch(QString path, TraktQuery query);
    QCoro::Task<std::optional<Json>> run(QString path, TraktQuery query);
    QCoro::Task<std::optional<TraktTitle>> search(QString name, std::optional<int> year, TraktKind kind);
    // The titles of a cached list, or none (no request).
    std::shared_ptr<const QList<TraktTitle>> cachedList(const QString& listName, TraktKind kind);
    static std::optional<int> yearOf(const LibraryChannel& entry);

    std::shared_ptr<TraktHttp> http_;
    std::shared_ptr<TraktCache> cache_;
    std::shared_ptr<Clock> clock_;
    int minVotes_ = defaultMinVotes;
    std::optional<qint64> blockedUntil_;
    QHash<QString, std::shared_ptr<Pending>> inFlight_;

    // The titles parsed from the last cached list value read per cache key (the value is shared
    // and never changed, so the same value gives the same titles).
    struct ParsedList {
        std::shared_ptr<const Json> value;
        std::shared_ptr<const QList<TraktTitle>> titles;
    };
    QHash<QString, ParsedList> parsedLists_;
};

}  // namespace nuvaro
