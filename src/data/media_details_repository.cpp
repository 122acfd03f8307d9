/*
 * Finds the provider account and item id behind a library entry, asks that account for the details
 * and writes the merged result back to the library. The static lookup does the tracing, either
 * from the entry's own id or by taking a film address apart and comparing it with the account.
 * load calls it only once the stored details have aged out, then requests, merges and caches.
 * dispose may come at any point in between, so load works on its own copies of the clock, client
 * and token.
 */
#include "data/media_details_repository.h"

#include "data/library_store.h"
#include "data/playlist_importer.h"
#include "sourcekit/iptv_exception.h"
#include "sourcekit/xtream_client.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace nuvaro {

namespace {

// Accepts ASCII digits only, where QChar::isDigit would also take digits of other scripts. Empty
// text is not a number.
bool allDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The path segments as the address holds them (empty ones included), each decoded on its own, so
// an encoded "/" stays inside its segment.
QStringList pathSegments(const QUrl& url)
{
    QString path = url.path(QUrl::FullyEncoded);
    // Only one leading slash goes, so "//a" still yields an empty segment before "a", while "/"
    // alone yields no segments.
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.isEmpty())
        return {};
    QStringList out;
    for (const QString& segment : path.split(QLatin1Char('/')))
        out << QUrl::fromPercentEncoding(segment.toUtf8());
    return out;
}

QStringList nonEmpty(const QStringList& segments)
{
    QStringList out;
    for (const QString& s : segments)
        if (!s.isEmpty())
            out << s;
    return out;
}

// Whatever the helpers throw for a bad configuration passes through here; lookup turns it into "no
// target".
std::optional<XtreamCredentials> credentialsOf(const Source& source)
{
    const QString type = PlaylistImporter::configText(source.config, "type");
    if (type == QLatin1String("xtream")) {
        const QUrl server = PlaylistImporter::validatedUrl(PlaylistImporter::configText(source.config, "server"));
        return XtreamCredentials({server, PlaylistImporter::configText(source.config, "username"),
                                  PlaylistImporter::configText(source.config, "password")});
    }
    if (type != QLatin1String("url"))
        return std::nullopt;
    const QUrl address = PlaylistImporter::validatedUrl(PlaylistImporter::configText(source.config, "url"));
    QStringList segments = pathSegments(address);
    // The empty check must come first because last() needs an element. A trailing slash makes the
    // last segment empty and so fails the test.
    if (segments.isEmpty() || segments.last() != QLatin1String("get.php"))
        return std::nullopt;
    const QUrlQuery query(address);
    if (!query.hasQueryItem(QStringLiteral("username")) || !query.hasQueryItem(QStringLiteral("password")))
        return std::nullopt;
    segments.removeLast();
    QUrl server;
    server.setScheme(address.scheme());
    server.setHost(address.host());
    server.setPort(address.port());
    // Encoding each segment again keeps a decoded "/" from splitting it in two. StrictMode is
    // needed because setPath's default mode would encode the percent signs a second time.
    QStringList encoded;
    for (const QString& segment : segments)
        encoded << QString::fromUtf8(QUrl::toPercentEncoding(segment));
    if (!encoded.isEmpty())
        server.setPath(QLatin1Char('/') + encoded.join(QLatin1Char('/')), QUrl::StrictMode);
    return XtreamCredentials({server, query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded),
                              query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded)});
}

}  // namespace

MediaDetailsRepository::MediaDetailsRepository(LibraryStore& store, std::shared_ptr<Clock> clock)
    : store_(store), clock_(clock ? std::move(clock) : Clock::system()), http_(std::make_shared<HttpClient>())
{
}

MediaDetailsRepository::~MediaDetailsRepository() { dispose(); }

// Also run by the destructor, so after an explicit call both steps happen twice.
void MediaDetailsRepository::dispose()
{
    cancelToken_.cancel();
    http_->close();
}

std::optional<MediaDetailsTarget> MediaDetailsRepository::lookup(const Source& source, const LibraryChannel& entry)
{
    const bool film = entry.kind == QLatin1String("vod");
    if (!film && !entry.isSeriesFolder())
        return std::nullopt;
    try {
        const std::optional<XtreamCredentials> credentials = credentialsOf(source);
        if (!credentials)
            return std::nullopt;
        const bool xtream = PlaylistImporter::configText(source.config, "type") == QLatin1String("xtream");
        // Without a numeric id a film can still be traced by its address below; a series cannot.
        if (xtream && entry.ref && allDigits(*entry.ref))
            return MediaDetailsTarget{*credentials, *entry.ref, film ? QStringLiteral("vod") : QStringLiteral("series")};
        if (!film)
            return std::nullopt;

        // The provider's own film address: <server path>/movie/<user>/<password>/<id>.<ext>.
        const QUrl address(entry.url, QUrl::StrictMode);
        const QUrl& server = credentials->server();
        const QString scheme = address.scheme();
        if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            || scheme != server.scheme() || address.host() != server.host() || !address.userInfo().isEmpty())
            return std::nullopt;
        const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
        if (address.port(defaultPort) != server.port(defaultPort))
            return std::nullopt;
        // With server path /panel, user u and password p, /panel/movie/u/p/123.mkv matches: four
        // expected segments plus the file name. Empty segments are dropped from the server path
        // only, so a doubled slash in the film address fails.
        QStringList expected = nonEmpty(pathSegments(server));
        expected << QStringLiteral("movie") << credentials->username() << credentials->password();
        const QStringList segments = pathSegments(address);
        if (segments.size() != expected.size() + 1 || segments.mid(0, expected.size()) != expected)
            return std::nullopt;
        // The \z anchor refuses a trailing newline, which $ would let through. "123.mkv" gives
        // "123"; a name without an extension gives nothing.
        static const QRegularExpression filePattern(QStringLiteral("^([0-9]+)\\.[a-zA-Z0-9]{1,8}\\z"));
        const QRegularExpressionMatch match = filePattern.match(segments.last());
        if (!match.hasMatch())
            return std::nullopt;
        return MediaDetailsTarget{*credentials, match.captured(1), QStringLiteral("vod")};
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<MediaMetadata> MediaDetailsRepository::load(LibraryChannel entry)
{
    // Locals only after the first suspension: the page may dispose of the repository meanwhile.
    LibraryStore& store = store_;
    const std::shared_ptr<Clock> clock = clock_;
    const std::shared_ptr<HttpClient> http = http_;
    const CancelToken token = cancelToken_;

    const MediaMetadata stored = entry.metadata;
    if (const std::optional<QDateTime>& fetched = stored.fetchedAt()) {
        // Details 23 hours old are returned as they are; at exactly 24 hours they are fetched
        // again. A negative age, as after the clock was set back, also leads to a fetch.
        const qint64 age = clock->nowMs() - fetched->toMSecsSinceEpoch();
        if (age >= 0 && age < freshMs)
            co_return stored;
    }
    auto reading = store.sources();
    const QList<Source> sources = co_await reading;
    const Source* source = nullptr;
    for (const Source& s : sources) {
        if (s.id == entry.sourceId) {
            source = &s;
            break;
        }
    }
    if (!source)
        co_return stored;
    const std::optional<MediaDetailsTarget> target = lookup(*source, entry);
    if (!target)
        co_return stored;

    XtreamClient client(target->credentials, http, XtreamClient::Options{std::chrono::seconds(8), 0});
    TextMap parameters;
    parameters.set(target->kind + QStringLiteral("_id"), target->providerId);
    auto requesting = client.request(QStringLiteral("get_") + target->kind + QStringLiteral("_info"),
                                     std::move(parameters), token);
    const FrozenJson reply = co_await requesting;
    // Cancelling can happen while the reply is awaited; from here on nothing may be written for a
    // disposed repository.
    if (token.isCancelled())
        co_return stored;
    const Json* info = member(*reply, "info");
    // Throwing before the time stamp is set leaves the stored details stale, so the next load asks
    // again.
    if (!info || !info->is_object())
        throw IptvException(QStringLiteral("invalid_provider_response"));
    MediaMetadata::Fields fetched = MediaMetadata::fromMap(*info).fields();
    // Replaces any time read from the reply, so freshness rests on this clock alone.
    fetched.fetchedAt = QDateTime::fromMSecsSinceEpoch(clock->nowMs(), Qt::UTC);
    const MediaMetadata merged = stored.merge(MediaMetadata(std::move(fetched)));
    auto caching = store.cacheMediaMetadata(entry, merged);
    co_await caching;
    co_return merged;
}

}  // namespace nuvaro
