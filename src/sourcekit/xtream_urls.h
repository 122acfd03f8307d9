#pragma once
// Every address sent to an Xtream-Codes server: the player API, stream addresses of live
// channels, films and episodes, and the timeshift (catch-up) address. Credentials are
// percent-encoded, so "/", "?" or "%" in a user name or password cannot change the address.

#include "sourcekit/text_map.h"
#include "sourcekit/xtream_credentials.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>

namespace nuvaro {

class XtreamUrls {
public:
    explicit XtreamUrls(XtreamCredentials credentials) : credentials_(std::move(credentials)) {}

    const XtreamCredentials& credentials() const { return credentials_; }

    // <server path>/player_api.php?<parameters>&username=…&password=…&action=…; the account's
    // values and the action replace same-named parameters in place.
    QUrl api(const std::optional<QString>& action = std::nullopt, const TextMap& parameters = {}) const;

    // The address of a live channel ("live"), film ("movie") or episode ("series"):
    // <server path>/<kind>/<user>/<password>/<id>.<extension>. Fails with IptvException
    // "invalid_stream_id" unless the id is all digits and the extension letters and digits.
    QUrl stream(const QString& kind, const QString& id, const QString& extension) const;
    QUrl series(const QString& id, const QString& extension) const { return stream(QStringLiteral("series"), id, extension); }

    // <server path>/streaming/timeshift.php?username&password&stream&start&duration. The start is
    // taken in UTC, then shifted by the server's offset, and written "YYYY-MM-DD:HH-mm"; the
    // duration in whole minutes (cut down). Fails with IptvException "invalid_timeshift" unless the
    // id is all digits and the duration is at least one minute.
    QUrl timeshift(const QString& streamId, std::chrono::milliseconds duration, std::chrono::milliseconds offset,
                   const QDateTime& start) const;

    QString toString() const { return QStringLiteral("XtreamUrls([redacted])"); }

private:
    QUrl address(const QStringList& segments, const TextMap* query) const;

    XtreamCredentials credentials_;
};

}  // namespace nuvaro
