/*
 * Talks to the cloud service as JSON over HTTP POST. Each request method builds a body with its
 * options and hands it to post, which sends it, turns transport and service failures into a
 * CloudException with a short code, and returns a JSON object. The read functions then turn that
 * object into typed results: a broken outer shape fails as "unavailable", while most malformed
 * list entries are just left out. Pairing runs beginPairing first, then pollPairing with the
 * PairingStart it returned; the device token from a paired result is what the other calls send as
 * bearer.
 */
#include "cloud/cloud_client.h"

#include <QRandomGenerator>
#include <QTimeZone>

#include <openssl/rand.h>

#include <cmath>
#include <limits>

#ifndef NUVARO_CLOUD_BASE_URL
// Used unless the build defines its own; cloudServiceBaseAddress lets the environment override
// either one.
#define NUVARO_CLOUD_BASE_URL "https://api.nuvaro.quillbay.com/functions/v1"
#endif

namespace nuvaro {

using namespace std::chrono_literals;

namespace {

constexpr auto kConnectTimeout = 15s;
constexpr auto kReceiveTimeout = 30s;
// Has to exceed kCommandWaitMs, which pollCommands sends as wait_ms: 35 s against 20 s leaves 15 s
// for the reply before the client gives up.
constexpr auto kCommandPollReceiveTimeout = 35s;
constexpr int kCommandWaitMs = 20000;

// Being noreturn lets functions with a result end in a call to it, as readPairingResult does.
[[noreturn]] void fail(const char* code) { throw CloudException(QString::fromLatin1(code)); }

// A member read as an integer: a JSON integer, or any other JSON number truncated towards zero.
// A number outside the 64-bit range does not count as one.
std::optional<qint64> numberMember(const Json& object, std::string_view key)
{
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    // nlohmann's is_number_integer() is also true for unsigned values, so those are excluded here
    // and range-checked below.
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<qint64>();
    if (value->is_number_unsigned()) {
        const auto u = value->get<quint64>();
        // 9223372036854775807 still fits; one more would turn negative in the cast and is refused.
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    if (value->is_number_float()) {
        const double d = std::trunc(value->get<double>());
        // 12.9 reads as 12 and -12.9 as -12. The bounds sit slightly inside the 64-bit limits of
        // about 9.223e18, because casting a double beyond those limits is undefined behaviour.
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18)
            return std::nullopt;
        return qint64(d);
    }
    return std::nullopt;
}

bool isTrue(const Json& object, std::string_view key)
{
    const Json* value = member(object, key);
    // Only the JSON literal true counts; 1, "true" and an absent member all read as false.
    return value && value->is_boolean() && value->get<bool>();
}

const Json* listMember(const Json& object, std::string_view key)
{
    const Json* value = member(object, key);
    return value && value->is_array() ? value : nullptr;
}

std::optional<FavoriteSync> readFavorite(const Json& entry)
{
    if (!entry.is_object())
        return std::nullopt;
    auto playlistId = stringMember(entry, "playlist_id");
    auto itemType = stringMember(entry, "item_type");
    auto itemRef = stringMember(entry, "item_ref");
    auto updated = numberMember(entry, "updated_ms");
    // These four members are required, whereas an absent "deleted" reads as false. The names match
    // FavoriteSync::toJson, so both have to change together.
    if (!playlistId || !itemType || !itemRef || !updated)
        return std::nullopt;
    return FavoriteSync{*playlistId, *itemType, *itemRef, isTrue(entry, "deleted"), *updated};
}

std::optional<ProgressSync> readProgress(const Json& entry)
{
    if (!entry.is_object())
        return std::nullopt;
    auto playlistId = stringMember(entry, "playlist_id");
    auto itemType = stringMember(entry, "item_type");
    auto itemRef = stringMember(entry, "item_ref");
    auto position = numberMember(entry, "position_ms");
    auto duration = numberMember(entry, "duration_ms");
    auto updated = numberMember(entry, "updated_ms");
    // Unlike the flag of a favourite, none of the six members has a fallback; a single unreadable
    // one drops the entry.
    if (!playlistId || !itemType || !itemRef || !position || !duration || !updated)
        return std::nullopt;
    return ProgressSync{*playlistId, *itemType, *itemRef, *position, *duration, *updated};
}

std::optional<RemoteSource> readPlaylist(const Json& entry)
{
    if (!entry.is_object())
        return std::nullopt;
    const Json* playlist = member(entry, "playlist");
    if (!playlist || !playlist->is_object())
        return std::nullopt;
    auto id = stringMember(*playlist, "id");
    if (!id)
        return std::nullopt;
    // With its id readable, a malformed entry still says the playlist is assigned: dropping it
    // would make the removal pass delete the playlist with its favourites and positions.
    const Json* source = member(entry, "source");
    auto name = stringMember(*playlist, "name");
    auto type = stringMember(*playlist, "type");
    RemoteSource out;
    out.id = *id;
    // An unreadable name falls back to the id. The entry is then marked not well-formed, so a
    // consumer can tell this fallback from a real name.
    out.name = name.value_or(*id);
    out.type = type.value_or(QString());
    out.wellFormed = name && type && source && source->is_object();
    if (source && source->is_object())
        out.source = *source;
    return out;
}

PairingResult readPairingResult(const Json& reply)
{
    const auto status = stringMember(reply, "status");
    // An absent or non-text status is nullopt, which equals neither text, so it ends in the
    // failure at the bottom.
    if (status == QLatin1String("pending"))
        return PairingResult{PairingStatus::Pending, {}, {}};
    if (status == QLatin1String("paired")) {
        // A "paired" reply lacking its token or device id falls through to that same failure, so a
        // Paired result carries both.
        auto token = stringMember(reply, "device_token");
        auto deviceId = stringMember(reply, "device_id");
        if (token && deviceId)
            return PairingResult{PairingStatus::Paired, *deviceId, *token};
    }
    fail("unavailable");
}

DeviceConfig readDeviceConfig(const Json& reply)
{
    auto deviceId = stringMember(reply, "device_id");
    const Json* playlists = listMember(reply, "playlists");
    // An absent list fails instead of reading as empty, since an empty list is a valid answer
    // meaning that no playlists are assigned.
    if (!deviceId || !playlists)
        fail("unavailable");
    DeviceConfig config;
    config.deviceId = *deviceId;
    for (const Json& entry : *playlists) {
        // Entries without a readable id are skipped; other damage is kept and marked by
        // readPlaylist.
        if (auto source = readPlaylist(entry))
            config.playlists.append(std::move(*source));
    }
    // An absent member and a null one both end as no branding, because Branding::from rejects
    // anything but an object.
    if (const Json* branding = member(reply, "branding"))
        config.branding = Branding::from(*branding);
    return config;
}

SyncPage readSyncPage(const Json& reply)
{
    const Json* favorites = listMember(reply, "favorites");
    const Json* progress = listMember(reply, "progress");
    auto next = stringMember(reply, "next_since");
    // The cursor is as necessary as the lists: without it the caller could not ask for what
    // follows this page.
    if (!favorites || !progress || !next)
        fail("unavailable");
    SyncPage page;
    for (const Json& entry : *favorites) {
        // A malformed entry is left out and the rest of the page is still returned, cursor
        // included.
        if (auto f = readFavorite(entry))
            page.favorites.append(std::move(*f));
    }
    for (const Json& entry : *progress) {
        if (auto p = readProgress(entry))
            page.progress.append(std::move(*p));
    }
    page.hasMore = isTrue(reply, "has_more");
    page.nextCursor = *next;
    return page;
}

QList<RemoteCommand> readCommands(const Json& reply)
{
    const Json* commands = listMember(reply, "commands");
    if (!commands)
        fail("unavailable");
    QList<RemoteCommand> out;
    for (const Json& entry : *commands) {
        if (!entry.is_object())
            continue;
        auto id = stringMember(entry, "id");
        auto command = stringMember(entry, "command");
        // A command without an id could not be acknowledged through ackCommand, and one without a
        // name says nothing to do, so either is skipped.
        if (!id || !command)
            continue;
        RemoteCommand c;
        c.id = *id;
        c.command = *command;
        // A payload that is not an object is ignored, and the command is kept with its default
        // payload.
        if (const Json* payload = member(entry, "payload"); payload && payload->is_object())
            c.payload = *payload;
        // Absent and null both mean no expiry, which leaves c.expiry at its default.
        if (const Json* expires = member(entry, "expires_at"); expires && !expires->is_null()) {
            // A present expiry that cannot be read fails the whole poll: acting on a command whose
            // deadline is unknown could run it long after the sender gave up on it.
            if (!expires->is_string())
                fail("unavailable");
            const QDateTime at = CloudClient::parseDateTime(toQString(expires->get<std::string>()));
            if (!at.isValid())
                fail("unavailable");
            c.expiry = at;
        }
        out.append(std::move(c));
    }
    return out;
}

}  // namespace

const QStringList& CloudException::serviceCodes()
{
    // post lets through only the codes listed here; a code the service newly sends reads as
    // "unavailable" until it is added.
    static const QStringList codes = {
        QStringLiteral("invalid_request"), QStringLiteral("invalid_pairing"), QStringLiteral("invalid_command"),
        QStringLiteral("unauthorized"),    QStringLiteral("forbidden"),       QStringLiteral("not_found"),
        QStringLiteral("conflict"),        QStringLiteral("rate_limited"),    QStringLiteral("queue_full"),
        QStringLiteral("unconfigured"),    QStringLiteral("unavailable"),     QStringLiteral("request_too_large"),
    };
    return codes;
}

QString randomHex()
{
    unsigned char bytes[32];
    // RAND_bytes returns 1 on success only. The 32 bytes become 64 hexadecimal digits.
    if (RAND_bytes(bytes, int(sizeof bytes)) != 1) {
        // The operating system's generator is as good a source; this never fails.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes), sizeof bytes / sizeof(quint32));
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
}

QString cloudServiceBaseAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("NUVARO_CLOUD_BASE_URL");
    // A variable holding nothing but spaces counts as unset. The address is not checked here;
    // normalise does that when a client is constructed.
    if (!fromEnvironment.trimmed().isEmpty())
        return fromEnvironment.trimmed();
    return QStringLiteral(NUVARO_CLOUD_BASE_URL);
}

Json FavoriteSync::toJson() const
{
    Json j = Json::object();
    j["playlist_id"] = toStd(playlistId);
    j["item_type"] = toStd(itemType);
    j["item_ref"] = toStd(itemRef);
    j["deleted"] = deleted;
    j["updated_ms"] = updatedMs;
    return j;
}

Json ProgressSync::toJson() const
{
    Json j = Json::object();
    j["playlist_id"] = toStd(playlistId);
    j["item_type"] = toStd(itemType);
    j["item_ref"] = toStd(itemRef);
    j["position_ms"] = positionMs;
    j["duration_ms"] = durationMs;
    j["updated_ms"] = updatedMs;
    return j;
}

QDateTime CloudClient::parseDateTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // The format with milliseconds is tried first, then the plain one. Blank or unreadable text
    // gives an invalid QDateTime, so callers have to test isValid().
    QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(t, Qt::ISODate);
    return at;
}

QUrl CloudClient::normalise(const QString& address)
{
    QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        fail("invalid_config");
    const QString scheme = url.scheme().toLower();
    const QString host = url.host();
    if (host.isEmpty())
        fail("invalid_config");
    if (scheme == QLatin1String("http")) {
        // Plain http is accepted for these three hosts alone; every other host needs https.
        if (host != QLatin1String("localhost") && host != QLatin1String("127.0.0.1") && host != QLatin1String("10.0.2.2"))
            fail("invalid_config");
    } else if (scheme != QLatin1String("https")) {
        fail("invalid_config");
    }
    // endpointAddress replaces only the path, so a query or fragment in the base would be carried
    // into every request.
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        fail("invalid_config");
    QString path = url.path();
    // endpointAddress appends the endpoint directly: "/functions/v1" has to become
    // "/functions/v1/", or "sync-data" would give "/functions/v1sync-data".
    if (!path.endsWith(QLatin1Char('/')))
        url.setPath(path + QLatin1Char('/'));
    return url;
}

CloudClient::CloudClient(const QString& baseAddress, InstallIdHash installIdHash)
    : base_(normalise(baseAddress)), http_(std::make_shared<HttpClient>()), installIdHash_(std::move(installIdHash))
{
    http_->setConnectTimeout(kConnectTimeout);
    http_->setReceiveTimeout(kReceiveTimeout);
}

CloudClient::~CloudClient() { http_->close(); }

QUrl CloudClient::endpointAddress(const QString& endpoint) const
{
    QUrl url = base_;
    url.setPath(base_.path() + endpoint);
    return url;
}

// The arguments are taken by value because the coroutine can still be suspended after the caller's
// own variables are gone.
QCoro::Task<Json> CloudClient::post(QString endpoint, Json body, PostOptions options)
{
    HttpRequest request;
    request.method = "POST";
    request.url = endpointAddress(endpoint);
    if (options.bearer)
        request.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + options.bearer->toUtf8()));
    request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    request.receiveTimeout = options.receiveTimeout;
    if (options.cancel)
        request.cancelToken = *options.cancel;
    request.maxBodyBytes = options.maxBodyBytes;

    HttpReply reply;
    std::exception_ptr failure;
    try {
        // dump() throws on text that is not valid UTF-8; inside this try that surfaces as
        // "network", like a failed connection.
        const std::string encoded = body.dump();
        request.body = QByteArray(encoded.data(), qsizetype(encoded.size()));
        // This copy keeps the HttpClient object alive while the fetch is suspended, even if the
        // CloudClient is destroyed meanwhile. Nothing after the await touches a member of this
        // object.
        std::shared_ptr<HttpClient> http = http_;
        auto fetching = http->fetch(std::move(request));
        reply = co_await std::move(fetching);
    } catch (const HttpError& e) {
        // Cancellation keeps its own code so that a caller can tell a deliberate stop from a lost
        // connection.
        if (e.code() == QLatin1String("cancelled"))
            fail("cancelled");
        // A reply larger than its cap is a broken answer, not a lost connection.
        if (e.code() == QLatin1String("too_large"))
            fail("unavailable");
        fail("network");
    } catch (...) {
        fail("network");
    }

    std::optional<Json> map;
    // Parsed before the status is looked at, because an error reply carries its code in the body
    // too. Anything but an object leaves map empty.
    if (auto parsed = parseJson(reply.body); parsed && parsed->is_object())
        map = std::move(*parsed);

    if (reply.status < 200 || reply.status > 299) {
        if (map) {
            const Json* error = member(*map, "error");
            if (error && error->is_object()) {
                const auto code = stringMember(*error, "code");
                // A 401 with {"error":{"code":"unauthorized"}} throws "unauthorized"; a 502 with
                // an HTML page, or with a code not in the list, ends as "unavailable".
                if (code && CloudException::serviceCodes().contains(*code))
                    throw CloudException(*code);
            }
        }
        fail("unavailable");
    }
    // A successful status without a JSON object fails as well, so callers can read members without
    // checking the reply's type. This also holds for calls that ignore the reply, such as
    // ackCommand.
    if (!map)
        fail("unavailable");
    Json result = std::move(*map);
    co_return result;
}

QCoro::Task<PairingStart> CloudClient::beginPairing(QString deviceName, QString platform)
{
    static const QStringList platforms = {QStringLiteral("android"), QStringLiteral("android_tv"),
                                          QStringLiteral("ios"), QStringLiteral("web")};
    const QString name = deviceName.trimmed();
    // Counts code points, not UTF-16 units, so an emoji outside the basic plane counts as 1 of the
    // 80 where size() would count 2.
    const qsizetype length = name.toUcs4().size();
    // Refused before anything is sent. As in any coroutine here, the exception reaches the caller
    // at its co_await, not at the call.
    if (!platforms.contains(platform) || length < 1 || length > 80)
        fail("invalid_request");

    // Only the hash of the challenge is sent now. The challenge itself goes back in PairingStart
    // and is sent by pollPairing, so the caller has to keep that value until pairing ends.
    const QString challenge = randomHex();
    std::optional<QString> installHash;
    if (installIdHash_) {
        try {
            auto hashing = installIdHash_();
            installHash = co_await std::move(hashing);
        } catch (...) {
            // The install id is optional: a hash that fails or comes back empty just leaves
            // "install_id" out, and pairing goes on.
            installHash.reset();
        }
    }

    Json body = Json::object();
    body["action"] = "begin";
    body["challenge_hash"] = toStd(sha256Hex(challenge));
    body["name"] = toStd(name);
    body["platform"] = toStd(platform);
    if (installHash && !installHash->isEmpty())
        body["install_id"] = toStd(*installHash);

    auto posting = post(QStringLiteral("pair-device"), std::move(body), {});
    const Json reply = co_await std::move(posting);
    const auto pairingId = stringMember(reply, "pairing_id");
    const auto code = stringMember(reply, "code");
    const auto expires = stringMember(reply, "expires_at");
    // All three members are required and the code has to be exactly 8 units long; otherwise the
    // pairing could not be shown or polled.
    if (!pairingId || !code || code->size() != 8 || !expires)
        fail("unavailable");
    const QDateTime expiry = parseDateTime(*expires);
    if (!expiry.isValid())
        fail("unavailable");
    co_return PairingStart{*pairingId, *code, challenge, expiry};
}

QCoro::Task<PairingResult> CloudClient::pollPairing(PairingStart start)
{
    Json body = Json::object();
    body["action"] = "poll";
    body["pairing_id"] = toStd(start.pairingId);
    // The service can hash this and compare it with the challenge_hash sent by beginPairing, so
    // both have to come from the same start.
    body["challenge"] = toStd(start.challenge);
    auto posting = post(QStringLiteral("pair-device"), std::move(body), {});
    const Json reply = co_await std::move(posting);
    co_return readPairingResult(reply);
}

QCoro::Task<DeviceConfig> CloudClient::deviceConfig(QString deviceToken)
{
    Json body = Json::object();
    body["app_version"] = kAppVersion;
    PostOptions options;
    options.bearer = deviceToken;
    // Sets the reply cap for a list that can grow with the account; a reply above it fails as
    // "unavailable", not "network".
    options.maxBodyBytes = kLargeReplyBytes;
    auto posting = post(QStringLiteral("device-config"), std::move(body), options);
    const Json reply = co_await std::move(posting);
    co_return readDeviceConfig(reply);
}

QCoro::Task<SyncPage> CloudClient::syncPull(QString deviceToken, std::optional<QString> cursor)
{
    Json body = Json::object();
    body["action"] = "pull";
    // Without a cursor "since" is left out altogether, not sent as null. Later pulls pass the
    // nextCursor of the page before.
    if (cursor)
        body["since"] = toStd(*cursor);
    PostOptions options;
    options.bearer = deviceToken;
    options.maxBodyBytes = kLargeReplyBytes;
    auto posting = post(QStringLiteral("sync-data"), std::move(body), options);
    const Json reply = co_await std::move(posting);
    co_return readSyncPage(reply);
}

QCoro::Task<> CloudClient::syncPush(QString deviceToken, QList<FavoriteSync> favorites, QList<ProgressSync> progress)
{
    // The limit applies to each list separately, so one push can hold up to kMaxPushEntries of
    // both. Larger sets are refused, not split; splitting is up to the caller.
    if (favorites.size() > kMaxPushEntries || progress.size() > kMaxPushEntries)
        fail("invalid_request");
    Json body = Json::object();
    body["action"] = "push";
    // Starting from an explicit array makes an empty list go out as []; a default-constructed Json
    // would be null.
    Json f = Json::array();
    for (const FavoriteSync& entry : favorites)
        f.push_back(entry.toJson());
    Json p = Json::array();
    for (const ProgressSync& entry : progress)
        p.push_back(entry.toJson());
    body["favorites"] = std::move(f);
    body["progress"] = std::move(p);
    PostOptions options;
    options.bearer = deviceToken;
    auto posting = post(QStringLiteral("sync-data"), std::move(body), options);
    // The reply's content is not used, but awaiting it still passes on any failure from post.
    co_await std::move(posting);
}

QCoro::Task<QList<RemoteCommand>> CloudClient::pollCommands(QString deviceToken, CancelToken cancel)
{
    Json body = Json::object();
    body["action"] = "poll";
    body["wait_ms"] = kCommandWaitMs;
    PostOptions options;
    options.bearer = deviceToken;
    // Cancelling this token ends the waiting poll with the code "cancelled".
    options.cancel = cancel;
    options.receiveTimeout = kCommandPollReceiveTimeout;
    auto posting = post(QStringLiteral("send-command"), std::move(body), options);
    const Json reply = co_await std::move(posting);
    co_return readCommands(reply);
}

QCoro::Task<> CloudClient::ackCommand(QString deviceToken, QString commandId, bool handled)
{
    Json body = Json::object();
    body["action"] = "ack";
    body["command_id"] = toStd(commandId);
    // False still acknowledges the command, reporting it as "failed".
    body["status"] = handled ? "acked" : "failed";
    PostOptions options;
    options.bearer = deviceToken;
    auto posting = post(QStringLiteral("send-command"), std::move(body), options);
    co_await std::move(posting);
}

QCoro::Task<QList<Json>> CloudClient::pollMessages(QString deviceToken)
{
    Json body = Json::object();
    body["action"] = "poll";
    PostOptions options;
    options.bearer = deviceToken;
    auto posting = post(QStringLiteral("device-messages"), std::move(body), options);
    const Json reply = co_await std::move(posting);
    const Json* messages = listMember(reply, "messages");
    if (!messages)
        fail("unavailable");
    QList<Json> out;
    // Entries are handed on unchecked and in order, so the consumer has to validate their shape,
    // unlike the typed results of pollCommands.
    for (const Json& entry : *messages)
        out.append(entry);
    co_return out;
}

QCoro::Task<> CloudClient::ackMessage(QString deviceToken, QString messageId, QString event)
{
    Json body = Json::object();
    body["action"] = "ack";
    body["message_id"] = toStd(messageId);
    // The event text is forwarded unchanged, without a check against known values.
    body["event"] = toStd(event);
    PostOptions options;
    options.bearer = deviceToken;
    auto posting = post(QStringLiteral("device-messages"), std::move(body), options);
    co_await std::move(posting);
}

}  // namespace nuvaro
