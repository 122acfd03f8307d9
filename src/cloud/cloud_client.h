#pragma once
// The one component that talks to the cloud service: JSON functions reached by POST under one
// base address ("…/functions/v1/"). Each operation is one typed asynchronous call; every failure
// is a CloudException carrying one short code; replies are read defensively (a reply lacking a
// required member fails the call with "unavailable", a malformed list entry is skipped).
//
//   CloudClient client(cloudServiceBaseAddress());           // throws CloudException("invalid_config")
//   PairingStart start = co_await client.beginPairing(name, "web");
//   PairingResult result = co_await client.pollPairing(start);
//   DeviceConfig config = co_await client.deviceConfig(token);
//
// The client keeps no link state: the device token is passed in on every authorised call and
// only ever travels in the Authorization header. No token, challenge or credential goes into an
// error text; the client writes no log lines.

#include "base/http_client.h"
#include "base/json.h"
#include "base/sha256.h"
#include "cloud/branding.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nuvaro {

// A cloud-service failure carrying one snake-case code.
class CloudException : public CodedError {
public:
    explicit CloudException(const QString& code) : CodedError(code) {}
    // "CloudException(<code>)"
    QString toString() const { return QStringLiteral("CloudException(") + code() + QLatin1Char(')'); }

    // The codes the service may name in its error body; any other code there reads "unavailable".
    static const QStringList& serviceCodes();
};

// 64 lower-case hex characters: 32 bytes from the cryptographically secure random source.
QString randomHex();

// The service's functions address of this build: $NUVARO_CLOUD_BASE_URL when set and not empty,
// else the build setting NUVARO_CLOUD_BASE_URL. Not yet checked (CloudClient does that).
QString cloudServiceBaseAddress();

struct PairingStart {
    QString pairingId;
    QString code;       // exactly 8 characters
    QString challenge;  // 64 lower-case hex; kept in memory only, never shown
    QDateTime expiry;

    // "ABCD-EFGH"
    QString displayCode() const { return code.left(4) + QLatin1Char('-') + code.mid(4); }
    QString toString() const { return QStringLiteral("PairingStart([redacted])"); }
};

enum class PairingStatus { Pending, Paired };

struct PairingResult {
    PairingStatus status = PairingStatus::Pending;
    QString deviceId;     // set when paired
    QString deviceToken;  // set when paired
    QString toString() const { return QStringLiteral("PairingResult([redacted])"); }
};

// One playlist the account assigns to this device; `source` is the service's source object, whole.
// An entry that names its playlist id but is otherwise malformed is kept with wellFormed false:
// the id stays assigned (its library source is not removed) and the entry is reported as invalid.
struct RemoteSource {
    QString id;
    QString name;
    QString type;  // "m3u" or "xtream"
    Json source = Json::object();
    bool wellFormed = true;
    QString toString() const { return QStringLiteral("RemoteSource([redacted])"); }
};

struct DeviceConfig {
    // The account's branding; none when absent or unusable.
    std::optional<Branding> branding;
    QString deviceId;
    QList<RemoteSource> playlists;  // in the order received
    QString toString() const { return QStringLiteral("DeviceConfig([redacted])"); }
};

struct FavoriteSync {
    QString playlistId;
    QString itemType;
    QString itemRef;
    bool deleted = false;
    qint64 updatedMs = 0;
    Json toJson() const;
    bool operator==(const FavoriteSync&) const = default;
};

struct ProgressSync {
    QString playlistId;
    QString itemType;
    QString itemRef;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    qint64 updatedMs = 0;
    Json toJson() const;
    bool operator==(const ProgressSync&) const = default;
};

struct SyncPage {
    QList<FavoriteSync> favorites;
    QList<ProgressSync> progress;
    bool hasMore = false;
    QString nextCursor;
};

struct RemoteCommand {
    QString id;
    QString command;
    Json payload = Json::object();  // an object; empty when absent or not an object
    std::optional<QDateTime> expiry;
    QString toString() const { return QStringLiteral("RemoteCommand(") + command + QLatin1Char(')'); }
};

class CloudClient {
public:
    // The install-id hash sent when pairing begins; completes with none when no hash can be had
    // (it keeps its own time limit).
    using InstallIdHash = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr const char* kAppVersion = "1.0.11+927";
    static constexpr int kMaxPushEntries = 200;
    // Reply caps: configuration and pull replies, everything else.
    static constexpr qint64 kLargeReplyBytes = 8LL * 1024 * 1024;
    static constexpr qint64 kReplyBytes = 1LL * 1024 * 1024;

    // Checks and keeps the base address; fails with CloudException("invalid_config").
    explicit CloudClient(const QString& baseAddress, InstallIdHash installIdHash = {});
    ~CloudClient();
    CloudClient(const CloudClient&) = delete;
    CloudClient& operator=(const CloudClient&) = delete;

    // The base address as kept (with its final "/").
    QUrl baseAddress() const { return base_; }
    // The address of one operation: the base with the endpoint name appended to its path.
    QUrl endpointAddress(const QString& endpoint) const;

    QCoro::Task<PairingStart> beginPairing(QString deviceName, QString platform);
    QCoro::Task<PairingResult> pollPairing(PairingStart start);
    QCoro::Task<DeviceConfig> deviceConfig(QString deviceToken);
    QCoro::Task<SyncPage> syncPull(QString deviceToken, std::optional<QString> cursor);
    QCoro::Task<> syncPush(QString deviceToken, QList<FavoriteSync> favorites, QList<ProgressSync> progress);
    QCoro::Task<QList<RemoteCommand>> pollCommands(QString deviceToken, CancelToken cancel);
    QCoro::Task<> ackCommand(QString deviceToken, QString commandId, bool handled);
    // The reply's "messages" entries as received; each goes through DeviceMessage::parse, which
    // skips what it refuses.
    QCoro::Task<QList<Json>> pollMessages(QString deviceToken);
    QCoro::Task<> ackMessage(QString deviceToken, QString messageId, QString event);

    // Date-time texts of the service: ISO-8601 with "Z" or a numeric offset, or without either
    // (local time). Invalid QDateTime when the text does not parse.
    static QDateTime parseDateTime(const QString& text);

private:
    // The base-address check: https, or http for "localhost", "127.0.0.1" and "10.0.2.2" only; a
    // host; no user information, query or fragment. Adds the missing final "/" to the path.
    static QUrl normalise(const QString& address);

    struct PostOptions {
        std::optional<QString> bearer;
        std::optional<CancelToken> cancel;
        std::optional<std::chrono::milliseconds> receiveTimeout;
        qint64 maxBodyBytes = kReplyBytes;
    };
    QCoro::Task<Json> post(QString endpoint, Json body, PostOptions options);

    QUrl base_;
    std::shared_ptr<HttpClient> http_;
    InstallIdHash installIdHash_;
};

}  // namespace nuvaro
