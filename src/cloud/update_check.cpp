/*
 * Decides whether the maker's site offers a release newer than the built-in version.
 * checkForUpdate drives the path: it builds the manifest address, fetches the body within time and
 * size limits, lets parseManifest pick the platform's entry, and has isNewer compare the numbers.
 * Both the offered and the built-in version go through versionParts, so they are read by the same
 * rules. A refusal at one step ends the check with no offer, and the functions keep no state
 * between calls.
 */
#include "cloud/update_check.h"

#include "base/http_client.h"
#include "base/json.h"

#include <algorithm>
#include <chrono>

#ifndef NUVARO_MAKER_SITE_URL
#error "NUVARO_MAKER_SITE_URL is a build setting (src/cloud/sources.cmake)"
#endif

namespace nuvaro {

namespace {

bool isHttpsWithHost(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

}  // namespace

QCoro::Task<QString> updatePlatform() { co_return QStringLiteral("linux"); }

std::optional<QUrl> updateManifestUrl()
{
    QString site = qEnvironmentVariable("NUVARO_MAKER_SITE_URL");
    // A variable that is set but blank counts as unset, so the build setting applies.
    if (site.trimmed().isEmpty())
        site = QStringLiteral(NUVARO_MAKER_SITE_URL);
    QUrl base(site.trimmed(), QUrl::StrictMode);
    if (!isHttpsWithHost(base) || !base.userInfo().isEmpty())
        return std::nullopt;
    // The manifest lies at the root of the site, whatever path the setting carries.
    base.setPath(QStringLiteral("/nuvaro-versions.json"));
    // Scheme, host and port stay as set; a query or fragment in the setting must not reach the
    // manifest address.
    base.setQuery(QString());
    base.setFragment(QString());
    return base;
}

std::optional<QList<qint64>> versionParts(const QString& version)
{
    // The build number after "+" plays no part: "1.0.11+999" reads as 1, 0, 11 and so is not newer
    // than "1.0.11+927".
    const QString core = version.section(QLatin1Char('+'), 0, 0).trimmed();
    const QStringList pieces = core.split(QLatin1Char('.'));
    if (pieces.isEmpty() || pieces.size() > 4)
        return std::nullopt;
    QList<qint64> parts;
    for (const QString& piece : pieces) {
        // Digits only: no sign, no blanks inside, no empty piece.
        if (piece.isEmpty() || !std::all_of(piece.begin(), piece.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        // Digits alone can still exceed 64 bits; the conversion then fails and the whole text is
        // refused.
        bool ok = false;
        const qint64 n = piece.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        parts.append(n);
    }
    return parts;
}

bool isNewer(const QString& version)
{
    const auto candidate = versionParts(version);
    const auto current = versionParts(QString::fromLatin1(kAppVersionText));
    if (!candidate || !current)
        return false;
    const qsizetype n = std::max(candidate->size(), current->size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 a = i < candidate->size() ? candidate->at(i) : 0;
        const qint64 b = i < current->size() ? current->at(i) : 0;
        if (a != b)
            return a > b;
    }
    return false;
}

std::optional<LatestRelease> parseManifest(const QByteArray& body, const QString& platformKey)
{
    const auto json = parseJson(body);
    if (!json || !json->is_object())
        return std::nullopt;
    const Json* entry = member(*json, toStd(platformKey));
    if (!entry || !entry->is_object())
        return std::nullopt;
    const auto version = stringMember(*entry, "version");
    const auto url = stringMember(*entry, "url");
    if (!version || !url || !versionParts(*version))
        return std::nullopt;
    if (!isHttpsWithHost(QUrl(*url, QUrl::TolerantMode)))
        return std::nullopt;
    return LatestRelease{*version, *url};
}

QCoro::Task<std::optional<LatestRelease>> checkForUpdate(std::optional<QString> dismissedVersion, QString platformKey,
                                                          std::shared_ptr<HttpClient> client)
{
    try {
        const auto address = updateManifestUrl();
        if (!address)
            co_return std::nullopt;
        if (!client)
            client = std::make_shared<HttpClient>();
        HttpRequest request;
        request.url = *address;
        request.connectTimeout = std::chrono::seconds(6);
        request.receiveTimeout = std::chrono::seconds(6);
        request.maxBodyBytes = kManifestMaxBytes;
        // Awaiting inside the try lets a failed fetch end in the catch below, as "no update".
        const HttpReply reply = co_await client->fetch(std::move(request));
        if (reply.status < 200 || reply.status > 299)
            co_return std::nullopt;
        auto release = parseManifest(reply.body, platformKey);
        if (!release || !isNewer(release->version))
            co_return std::nullopt;
        // The texts are compared as written, so dismissing "1.0.12" does not silence "1.0.12+1".
        if (dismissedVersion && *dismissedVersion == release->version)
            co_return std::nullopt;
        co_return release;
    } catch (...) {
        co_return std::nullopt;
    }
}

}  // namespace nuvaro
