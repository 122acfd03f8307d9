/*
 * Answers requests for trending titles and for the score of a library entry, using the response
 * cache before the network. A lookup that misses goes through fetch, which joins identical
 * requests under way, then run, which applies the back-off and turns a failed exchange into no
 * value, then the HTTP layer, which builds the GET and decodes the reply. The coroutines share the
 * cache, the map of running requests and the end of the back-off without locks, so they have to
 * run on one thread, and it needs a Qt event loop to wake the waiting callers.
 */
#include "data/trakt_service.h"

#include "data/title_key.h"
#include "data/trakt_build_settings.h"

#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace nuvaro {

namespace {

QString setting(const char* variable, const char* fallback)
{
    // A variable that is set but empty still wins over the fallback, so an empty client id in the
    // environment leaves the client inactive.
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable);
    return QString::fromUtf8(fallback);
}

std::unique_ptr<TraktService>& instanceSlot()
{
    // Built on first use and destroyed at exit; instance() and startIfEnabled() reach the same
    // pointer through it.
    static std::unique_ptr<TraktService> slot;
    return slot;
}

// Encodes the reserved characters too, so a value such as "a&b" becomes "a%26b" and cannot split
// the query.
QByteArray percent(const QString& text) { return QUrl::toPercentEncoding(text); }

}  // namespace

// ---------------------------------------------------------------------------------------------

TraktConfig TraktConfig::builtIn()
{
    TraktConfig config;
    config.clientId = setting("NUVARO_TRAKT_CLIENT_ID", NUVARO_TRAKT_CLIENT_ID_DEFAULT);
    return config;
}

QString TraktConfig::apiBase() { return setting("NUVARO_TRAKT_API_BASE", NUVARO_TRAKT_API_BASE_DEFAULT); }

QString TraktConfig::imageDomain()
{
    return setting("NUVARO_TRAKT_IMAGE_DOMAIN", NUVARO_TRAKT_IMAGE_DOMAIN_DEFAULT).trimmed().toLower();
}

QByteArray TraktConfig::userAgent() { return QByteArrayLiteral("Nuvaro/") + NUVARO_VERSION_TEXT; }

QString TraktConfig::supportFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty result makes startIfEnabled go without a cache file; adding the suffix to it would
    // give a path at the root of the file system.
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral("/org.quillbay/Nuvaro");
}

// ---------------------------------------------------------------------------------------------

ClientTraktHttp::ClientTraktHttp(QString clientId, QString baseAddress, std::shared_ptr<HttpClient> client)
    : clientId_(std::move(clientId)), baseAddress_(std::move(baseAddress)),
      client_(client ? std::move(client) : std::make_shared<HttpClient>())
{
    // The request paths begin with a slash, so one left here would double it.
    while (baseAddress_.endsWith(QLatin1Char('/')))
        baseAddress_.chop(1);
}

std::optional<std::chrono::seconds> ClientTraktHttp::retryAfter(const HttpHeaders& headers)
{
    const QList<QByteArray> values = headers.values("retry-after");
    if (values.isEmpty())
        return std::nullopt;
    QByteArray text = values.first().trimmed();
    bool negative = false;
    // The sign is taken off by hand so that the check below sees digits only: "+30" gives 30 and
    // "-5" gives 1.
    if (text.startsWith('+') || text.startsWith('-')) {
        negative = text.startsWith('-');
        text.remove(0, 1);
    }
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;  // a date, or anything else that is not a whole number
    // Decided before the digits are read, so a negative number too long for 64 bits still gives
    // one second and not the upper limit.
    if (negative)
        return std::chrono::seconds(1);
    bool ok = false;
    const qulonglong seconds = text.toULongLong(&ok);
    if (!ok || seconds > 3600)
        return std::chrono::seconds(3600);  // also a number too long to read
    // "0" becomes one second, so a valid header never yields an empty wait.
    return std::chrono::seconds(std::max<qulonglong>(seconds, 1));
}

QCoro::Task<TraktReply> ClientTraktHttp::get(QString path, TraktQuery query)
{
    QByteArray queryText;
    for (const auto& [key, value] : query) {
        if (!queryText.isEmpty())
            queryText += '&';
        queryText += percent(key) + '=' + percent(value);
    }
    HttpRequest request;
    // The query is already percent-encoded and must not be encoded again; strict mode gives an
    // invalid URL for malformed text instead of repairing it.
    request.url = QUrl::fromEncoded(baseAddress_.toUtf8() + path.toUtf8() + (queryText.isEmpty() ? "" : "?" + queryText),
                                    QUrl::StrictMode);
    request.headers = {
        {"Content-Type", "application/json"},
        {"trakt-api-version", "2"},
        {"trakt-api-key", clientId_.toUtf8()},
        {"User-Agent", TraktConfig::userAgent()},
    };
    request.sendTimeout = std::chrono::seconds(8);
    request.receiveTimeout = std::chrono::seconds(8);
    request.maxBodyBytes = maxReplyBytes;
    auto fetching = client_->fetch(std::move(request));
    HttpReply reply = co_await fetching;
    // Only server errors throw here. Lower statuses, 429 among them, are returned as replies
    // because run needs the status and the wait.
    if (reply.status >= 500)
        throw HttpError(QStringLiteral("bad_status"), reply.status);
    TraktReply out;
    out.status = reply.status;
    out.data = parseJson(reply.body);
    out.retryAfter = retryAfter(reply.headers);
    co_return out;
}

// ---------------------------------------------------------------------------------------------

// A request under way: every caller of the same request waits for the one exchange.
struct TraktService::Pending {
    // Set before the waiters are resumed; an awaiter that finds it true does not suspend.
    bool done = false;
    std::optional<Json> result;
    // Suspended callers in order of arrival. The handles are not owned, and fetch resumes each of
    // them once.
    std::vector<std::coroutine_handle<>> waiters;
};

// Lets a later caller wait for the exchange of the first. It holds a share of the Pending, so the
// result outlives the removal from inFlight_ until the waiter has read it, and each waiter gets
// its own copy.
class TraktService::PendingAwaiter {
public:
    explicit PendingAwaiter(std::shared_ptr<Pending> pending) : pending_(std::move(pending)) {}
    bool await_ready() const noexcept { return pending_->done; }
    void await_suspend(std::coroutine_handle<> h) { pending_->waiters.push_back(h); }
    std::optional<Json> await_resume() const { return pending_->result; }

private:
    std::shared_ptr<Pending> pending_;
};

TraktService::TraktService(std::shared_ptr<TraktHttp> http, std::shared_ptr<TraktCache> cache,
                           std::shared_ptr<Clock> clock)
    : http_(std::move(http)), clock_(clock ? std::move(clock) : Clock::system())
{
    // Assigned in the body because cache_ is declared before clock_: in the initializer list it
    // would be built while clock_ is still unset.
    cache_ = cache ? std::move(cache) : std::make_shared<MemoryTraktCache>(clock_);
}

TraktService* TraktService::instance() { return instanceSlot().get(); }

QCoro::Task<> TraktService::startIfEnabled()
{
    const TraktConfig config = TraktConfig::builtIn();
    // Nothing in this coroutine suspends, so no other call on the same thread can come between
    // this check and the assignment of the slot.
    if (!config.active() || instanceSlot())
        co_return;
    const QString folder = TraktConfig::supportFolder();
    auto http = std::make_shared<ClientTraktHttp>(config.clientId.trimmed(), TraktConfig::apiBase());
    std::shared_ptr<TraktCache> cache;
    // With no folder the pointer stays null and the service makes its own memory cache.
    if (!folder.isEmpty())
        cache = std::make_shared<FileTraktCache>(folder + QStringLiteral("/trakt_cache.json"));
    instanceSlot() = std::make_unique<TraktService>(std::move(http), std::move(cache));
}

// The stored time is never cleared; the block simply ends once the clock reaches it.
bool TraktService::blocked() const { return blockedUntil_ && *blockedUntil_ > clock_->nowMs(); }

QString TraktService::requestKey(const QString& path, const TraktQuery& query)
{
    TraktQuery sorted = query;
    // Sorting makes the order of the arguments irrelevant, and the stable sort keeps repeated keys
    // in their given order. For "/search/movie" with query=dune and limit=5 the key is
    // "/search/movie?limit=5&query=dune".
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList parts;
    for (const auto& [key, value] : sorted)
        parts << key + QLatin1Char('=') + value;
    return path + QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

QCoro::Task<std::optional<Json>> TraktService::fetch(QString path, TraktQuery query)
{
    const QString key = requestKey(path, query);
    if (const auto running = inFlight_.constFind(key); running != inFlight_.constEnd()) {
        // The awaiter copies the shared pointer before suspending; the iterator must not be used
        // afterwards, since the map can change meanwhile.
        PendingAwaiter sharing(*running);
        co_return co_await sharing;
    }
    auto pending = std::make_shared<Pending>();
    // Registered before run is started, so an identical call made during the exchange finds it.
    inFlight_.insert(key, pending);
    auto running = run(std::move(path), std::move(query));
    // This relies on run returning nullopt for a failed exchange: an exception passing through
    // here would leave the entry in the map and its waiters suspended.
    std::optional<Json> result = co_await running;
    pending->done = true;
    pending->result = result;
    // From here on an identical call starts a new exchange, while the present waiters still hold
    // this result.
    if (inFlight_.value(key) == pending)
        inFlight_.remove(key);
    // The other callers go on from the event loop, after this one.
    for (std::coroutine_handle<> waiter : std::exchange(pending->waiters, {}))
        QTimer::singleShot(0, [waiter] { waiter.resume(); });
    co_return result;
}

QCoro::Task<std::optional<Json>> TraktService::run(QString path, TraktQuery query)
{
    // Checked only before sending; requests already under way when a block begins run to their
    // end.
    if (blocked())
        co_return std::nullopt;
    try {
        auto getting = http_->get(std::move(path), std::move(query));
        TraktReply reply = co_await getting;
        if (reply.status == 429) {
            const std::chrono::seconds wait = reply.retryAfter.value_or(defaultBackOff);
            // Without a usable header the wait is 300 seconds, so the block ends 300,000 ms from
            // now. A later 429 replaces the time.
            blockedUntil_ = clock_->nowMs() + qint64(wait.count()) * 1000;
            co_return std::nullopt;
        }
        if (reply.status != 200)
            co_return std::nullopt;
        co_return std::move(reply.data);
    } catch (...) {
        // Timeouts, transport failures and server errors end here. They set no back-off, so the
        // next call may try again.
        co_return std::nullopt;
    }
}

std::shared_ptr<const QList<TraktTitle>> TraktService::cachedList(const QString& listName, TraktKind kind)
{
    // Must stay the same text as the key list() writes, for example "list:trending:movie".
    const QString key = QStringLiteral("list:") + listName + QLatin1Char(':') + traktKindName(kind);
    std::shared_ptr<const Json> stored = cache_->read(key);
    if (!stored || !stored->is_array())
        return nullptr;
    // Compares the pointers, not the contents. The entry keeps the old value alive, so a new value
    // cannot reuse its address and be taken for it.
    if (const auto parsed = parsedLists_.constFind(key); parsed != parsedLists_.constEnd() && parsed->value == stored)
        return parsed->titles;
    auto titles = std::make_shared<QList<TraktTitle>>();
    for (const Json& item : *stored)
        if (std::optional<TraktTitle> title = TraktTitle::fromCache(item))
            titles->append(std::move(*title));
    parsedLists_.insert(key, ParsedList{stored, titles});
    // An empty list is a valid hit; null means that the cache holds no list.
    return titles;
}

QCoro::Task<QList<TraktTitle>> TraktService::list(TraktKind kind)
{
    if (auto cached = cachedList(QStringLiteral("trending"), kind))
        co_return *cached;
    const QString name = traktKindName(kind);
    auto fetching = fetch(QStringLiteral("/") + name + QStringLiteral("s/trending"),
                          {{QStringLiteral("extended"), QStringLiteral("full")}, {QStringLiteral("limit"), QStringLiteral("100")}});
    const std::optional<Json> result = co_await fetching;
    // A failure is not written to the cache, so the next call asks again.
    if (!result || !result->is_array())
        co_return QList<TraktTitle>();
    const std::string wrapper = toStd(name);
    QList<TraktTitle> titles;
    Json stored = Json::array();
    for (const Json& item : *result) {
        const Json* inner = member(item, wrapper);
        // Takes the title from inside {"movie": {…}} or {"show": {…}}, or reads the item itself
        // when it has no such object.
        std::optional<TraktTitle> title = TraktTitle::fromJson(kind, inner && inner->is_object() ? *inner : item);
        if (title) {
            // Must come before the append, which moves the title away.
            stored.push_back(title->toJson());
            titles.append(std::move(*title));
        }
    }
    // Only the usable titles are stored, for six hours; an empty result is stored as well.
    cache_->write(QStringLiteral("list:trending:") + name, std::move(stored), listLifetime);
    co_return titles;
}

QCoro::Task<std::optional<TraktTitle>> TraktService::search(QString name, std::optional<int> year, TraktKind kind)
{
    const QString kindName = traktKindName(kind);
    // Sends the normalized key, the same form matchTrakt compares, and not the raw library name.
    TraktQuery query{{QStringLiteral("query"), titleKey(name).key},
                     {QStringLiteral("extended"), QStringLiteral("full")},
                     {QStringLiteral("limit"), QStringLiteral("5")}};
    if (year)
        query.append({QStringLiteral("years"), QString::number(*year)});
    auto fetching = fetch(QStringLiteral("/search/") + kindName, std::move(query));
    const std::optional<Json> result = co_await fetching;
    if (!result || !result->is_array())
        co_return std::nullopt;
    const std::string wrapper = toStd(kindName);
    QList<TraktTitle> titles;
    for (const Json& item : *result) {
        if (!item.is_object())
            continue;
        const Json* inner = member(item, wrapper);
        // Unlike in list(), an item without the wrapper is dropped: fromJson gives nothing for
        // null.
        if (std::optional<TraktTitle> title = TraktTitle::fromJson(kind, inner ? *inner : Json(nullptr)))
            titles.append(std::move(*title));
    }
    // Gets the original name, so that its year tag can still narrow the match when no year was
    // given.
    co_return matchTrakt(titles, kind, name, year);
}

std::optional<int> TraktService::yearOf(const LibraryChannel& entry)
{
    // The metadata year takes precedence over a year tag in the name.
    if (entry.metadata.year())
        return entry.metadata.year();
    return titleKey(entry.name).year;
}

QCoro::Task<std::optional<TraktRating>> TraktService::ratingFor(LibraryChannel entry)
{
    const std::optional<TraktKind> kind = traktKindOf(entry);
    if (!kind)
        co_return std::nullopt;
    const QString key = titleKey(entry.name).key;
    // matchTrakt refuses such short keys too, so stopping here saves a search that could not
    // succeed.
    if (key.size() < 2)
        co_return std::nullopt;
    const std::optional<int> year = yearOf(entry);
    // The year is part of the key, so two films of one name are kept apart; an unknown year is
    // written as 0.
    const QString cacheKey = QStringLiteral("rating:") + traktKindName(*kind) + QLatin1Char(':') + key + QLatin1Char(':')
                             + QString::number(year.value_or(0));

    if (std::shared_ptr<const Json> stored = cache_->read(cacheKey)) {
        if (stored->is_object()) {
            const std::optional<double> score = traktNumber(*stored, "score");
            const std::optional<qint64> votes = traktWholeNumber(*stored, "votes");
            const std::optional<qint64> at = traktWholeNumber(*stored, "at");
            if (!score || !votes || !at)
                co_return std::nullopt;
            co_return TraktRating{*score, *votes, QDateTime::fromMSecsSinceEpoch(*at)};
        }
        if (stored->is_boolean() && !stored->get<bool>())
            co_return std::nullopt;  // a recorded miss
    }

    std::optional<TraktTitle> found;
    // Reads the cached list only; a missing trending list is not fetched for the sake of one
    // score.
    if (auto trending = cachedList(QStringLiteral("trending"), *kind))
        found = matchTrakt(*trending, *kind, entry.name, year);
    if (!found) {
        auto searching = search(entry.name, year, *kind);
        found = co_await searching;
    }
    // With the default minimum, 50 votes are enough and 49 count as a miss.
    if (found && found->rating() && found->votes() && *found->votes() >= minVotes_) {
        const qint64 now = clock_->nowMs();
        Json stored = Json::object();
        stored["score"] = *found->rating();
        stored["votes"] = *found->votes();
        // Kept so that a score read from the cache reports when it was fetched, not when it was
        // read.
        stored["at"] = now;
        cache_->write(cacheKey, std::move(stored), ratingLifetime);
        co_return TraktRating{*found->rating(), *found->votes(), QDateTime::fromMSecsSinceEpoch(now)};
    }
    // A miss is remembered for a day, but not during a back-off, when the search may not have been
    // sent at all.
    if (!blocked())
        cache_->write(cacheKey, Json(false), missLifetime);
    co_return std::nullopt;
}

}  // namespace nuvaro
