#pragma once
// The update check: fetches the manifest "nuvaro-versions.json" at the root of the maker's web
// site over HTTPS, picks this platform's entry and reports it when it names a version newer than
// the built-in one that the user has not dismissed. Nothing is downloaded or installed here.
//
// The site's address is the build setting NUVARO_MAKER_SITE_URL; the environment variable of the
// same name overrides it (tests point it at a local TLS server). Only https addresses are used.

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace nuvaro {

class HttpClient;

struct LatestRelease {
    QString version;  // as written in the manifest
    QString url;      // an https address of the download or release page

    bool operator==(const LatestRelease&) const = default;
};

// The built-in version that manifests are compared with.
inline constexpr const char* kAppVersionText = "1.0.11+927";
// The manifest body is read up to this size; a larger one gives no update.
inline constexpr qint64 kManifestMaxBytes = 64 * 1024;

// The platform key of this build's manifest entry: "linux" (completes at once).
QCoro::Task<QString> updatePlatform();

// The manifest address: the maker's site (environment override, else the build setting) with
// "nuvaro-versions.json" at its root; nothing when that address is not an https address.
std::optional<QUrl> updateManifestUrl();

// The numbers of a version text (the part before the first "+", trimmed, split at "."): one to
// four non-negative integers, or nothing.
std::optional<QList<qint64>> versionParts(const QString& version);

// Whether the text names a version newer than the built-in one; false for a refused text.
bool isNewer(const QString& version);

// The platform's entry of a manifest body: an object with a "version" text that versionParts
// accepts and a "url" text that is an https address with a host. Nothing otherwise.
std::optional<LatestRelease> parseManifest(const QByteArray& body, const QString& platformKey);

// The release to offer, or nothing: no newer entry, the dismissed version, or any failure
// (network, time-out after 6 s, status, format, a body over 64 KiB). Never fails.
// client: the HTTP client to use (a private one when not given).
QCoro::Task<std::optional<LatestRelease>> checkForUpdate(std::optional<QString> dismissedVersion, QString platformKey,
                                                          std::shared_ptr<HttpClient> client = nullptr);

}  // namespace nuvaro
