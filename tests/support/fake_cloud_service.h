#pragma once
// A fake of the cloud service on 127.0.0.1: it speaks the service's wire protocol (JSON POSTs
// under "/functions/v1/") from scripted state and counts what it received. Tests, benchmarks and
// screen tests point the client at baseAddress().
//
//   FakeCloudService cloud;
//   CloudClient client(cloud.baseAddress());
//   cloud.scriptPairingPolls({FakeCloudService::Pending, FakeCloudService::Paired});
//   cloud.http().route("/lists/a.m3u", HttpTestResponse::text("#EXTM3U\n"));   // served beside it
//   cloud.setPlaylists({FakeCloudService::m3uPlaylist("pl-1", "A", cloud.url("/lists/a.m3u"))});
//   cloud.queueCommand({{"id", "c1"}, {"command", "play"}});
//   cloud.failNext("device-config", 500, "queue_full");     // error body {"error":{"code":…}}
//   cloud.failNext("send-command:ack", 404);                 // no code: an HTML body
//   cloud.requestCount("sync-data", "push");
//
// Endpoints: "pair-device", "device-config", "sync-data", "send-command", "device-messages".
// Where a scripting call takes an endpoint, "<endpoint>:<action>" narrows it to one action
// ("send-command:ack"); a narrowed script is used before a plain one.
//
// Behaviour:
// - pair-device begin: a new pairing (ids "pairing-1", "pairing-2", …) with the set code and
//   expiry; it keeps the challenge hash. poll: 400 "invalid_pairing" for an unknown pairing or a
//   challenge whose SHA-256 is not the kept hash; otherwise the next scripted answer ("pending"
//   once the script is used up). A "paired" answer hands out the paired device's id and token
//   and makes the token valid.
// - Every other endpoint needs "Authorization: Bearer <token>" of a valid device: an unknown or
//   revoked token gets 401 "unauthorized", a forbidden one 403 "forbidden".
// - device-config: {"device_id", "playlists", "branding"} from the set state (branding only when set).
// - sync-data pull: the account's records in the order added, pageSize of each list a page;
//   "since"/"next_since" read "<favourites handed out>.<positions handed out>". push: records the
//   lists (they are not handed back by later pulls).
// - send-command poll: every queued command at once; with none queued it waits (up to the
//   request's "wait_ms", capped by setLongPollMs) for one to be queued, then answers []. ack:
//   recorded, {}.
// - device-messages poll: the queued messages not yet acknowledged "shown"; ack: recorded, {}.
// Handlers run on the server's threads; every method here is thread-safe.

#include "base/json.h"
#include "support/http_test_server.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace nuvaro::test {

class FakeCloudService {
public:
    enum PairingAnswer { Pending, Paired };

    struct Call {
        QString endpoint;       // "sync-data"
        QString action;         // the body's "action", empty when it has none
        QByteArray authorization;  // the header as sent
        Json body;              // the request body (null when it was not JSON)
    };

    FakeCloudService();
    ~FakeCloudService();
    FakeCloudService(const FakeCloudService&) = delete;
    FakeCloudService& operator=(const FakeCloudService&) = delete;

    // "http://127.0.0.1:<port>/functions/v1" (no final "/", as the build setting is written).
    QString baseAddress() const;
    // The same server, for content the configuration points at (playlists, pictures).
    HttpTestServer& http() { return *server_; }
    QUrl url(const QString& pathAndQuery) const { return server_->url(pathAndQuery); }

    // --- pairing
    void setPairingCode(const QString& code);          // default "ABCD2345"
    void setPairingExpiresAt(const QString& text);     // default: one hour after the begin, ISO UTC
    void scriptPairingPolls(const QList<PairingAnswer>& answers);
    void setPairedDevice(const QString& deviceId, const QString& token);  // default "device-1", "token-1"
    int pairingsBegun() const;
    // The last begin request's body ("challenge_hash", "name", "platform", "install_id").
    Json lastPairingBegin() const;

    // --- devices
    void addDevice(const QString& token, const QString& deviceId);
    void revokeDevice(const QString& token);  // 401 "unauthorized" from now on
    void forbidDevice(const QString& token);  // 403 "forbidden" from now on

    // --- configuration
    void setPlaylists(const QList<Json>& entries);  // "playlists" entries, sent as given
    void setBranding(std::optional<Json> branding);
    static Json m3uPlaylist(const QString& id, const QString& name, const QUrl& address);
    static Json xtreamPlaylist(const QString& id, const QString& name, const QUrl& server, const QString& user,
                               const QString& password);

    // --- sync
    void addFavorite(const Json& record);  // pulled in the order added
    void addProgress(const Json& record);
    void setPageSize(int records);          // of each list; default 500
    QList<Json> pushedFavorites() const;
    QList<Json> pushedProgress() const;

    // --- commands
    void queueCommand(const Json& command);  // a "commands" entry; wakes a waiting poll
    void setLongPollMs(int ms);              // the longest wait of an empty poll; default 20000
    QList<std::pair<QString, QString>> commandAcks() const;  // (command id, status)
    int waitingPolls() const;                // polls holding their connection open right now

    // --- messages
    void queueMessage(const Json& message);  // a "messages" entry
    QList<std::pair<QString, QString>> messageAcks() const;  // (message id, event)

    // --- failures and raw replies, taken in order by the next requests of the endpoint
    void failNext(const QString& endpoint, int status, const QString& code = {}, int times = 1);
    void replyNext(const QString& endpoint, const HttpTestResponse& response, int times = 1);
    void setDelay(const QString& endpoint, int ms);  // before every answer of the endpoint

    // --- counters
    int requestCount(const QString& endpoint, const QString& action = {}) const;
    QList<Call> calls() const;

    // Error body of the service: {"error":{"code":…,"message":…}}.
    static HttpTestResponse errorReply(int status, const QString& code);

private:
    HttpTestResponse serve(const QString& endpoint, const HttpTestRequest& request);
    HttpTestResponse answer(const QString& endpoint, const QString& action, const Json& body,
                            const HttpTestRequest& request, std::unique_lock<std::mutex>& lock);
    std::optional<HttpTestResponse> takeScripted(const QString& endpoint, const QString& action);

    struct State;
    std::unique_ptr<State> state_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unique_ptr<HttpTestServer> server_;
};

}  // namespace nuvaro::test
