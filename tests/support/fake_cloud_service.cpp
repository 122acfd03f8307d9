/*
 * Answers the cloud client's requests from State, which tests fill through the setters and read
 * back through the getters. Each registered path leads to serve(), which records the call, applies
 * any delay, and prefers a scripted reply over the regular one from answer(). Tests and server
 * threads share State under mutex_; wake_ ends the timed waits when a command arrives or the
 * destructor runs. Setters take effect on later requests, so state a test depends on must be set
 * before the client asks.
 */
#include "support/fake_cloud_service.h"

#include "base/sha256.h"

#include <QDateTime>

#include <chrono>
#include <deque>
#include <set>

namespace nuvaro::test {

namespace {

// The constructor joins this to each endpoint name to get the handler's path. baseAddress() spells
// the same path without the final slash, so the two must change together.
const char* const kPrefix = "/functions/v1/";

// The body is copied with its explicit length, so r owns its bytes after the local string is gone.
HttpTestResponse jsonReply(const Json& body, int status = 200)
{
    HttpTestResponse r;
    r.status = status;
    r.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    const std::string text = body.dump();
    r.body = QByteArray(text.data(), qsizetype(text.size()));
    return r;
}

// A member that stringMember() does not yield reads as an empty string, so callers need no
// separate check for a missing key.
QString text(const Json& body, std::string_view key) { return stringMember(body, key).value_or(QString()); }

}  // namespace

// Everything here is read and written with mutex_ held, apart from the construction. The defaults
// let a client pair and then pull without any set-up beyond a scripted Paired answer.
struct FakeCloudService::State {
    // pairing
    QString code = QStringLiteral("ABCD2345");
    // Empty means that each begin works out its own expiry, one hour ahead.
    QString expiresAt;
    std::deque<PairingAnswer> pairingScript;
    QString pairedDeviceId = QStringLiteral("device-1");
    QString pairedToken = QStringLiteral("token-1");
    std::map<QString, QString> pairings;  // pairing id → challenge hash
    int pairingsBegun = 0;
    Json lastBegin;

    // devices
    std::map<QString, QString> devices;  // token → device id
    // Kept apart from devices, so a revoked token stays refused even while its device entry still
    // exists.
    std::set<QString> revoked;
    std::set<QString> forbidden;

    // configuration
    QList<Json> playlists;
    std::optional<Json> branding;

    // sync
    QList<Json> favorites;
    QList<Json> progress;
    // Applies to favourites and progress separately, so one pull can carry up to 1000 records by
    // default.
    int pageSize = 500;
    QList<Json> pushedFavorites;
    QList<Json> pushedProgress;

    // commands, messages
    std::deque<Json> commands;
    int longPollMs = 20000;
    int waitingPolls = 0;
    QList<std::pair<QString, QString>> commandAcks;
    QList<Json> messages;
    std::set<QString> shownMessages;
    QList<std::pair<QString, QString>> messageAcks;

    // scripts
    std::map<QString, std::deque<HttpTestResponse>> scripted;
    std::map<QString, int> delays;
    QList<Call> calls;
};

// Registers one handler per endpoint. The name is captured by value because the loop variable is
// gone when a request arrives, and the captured this is why the class can be neither copied nor
// moved.
FakeCloudService::FakeCloudService() : state_(std::make_unique<State>()), server_(std::make_unique<HttpTestServer>())
{
    for (const char* endpoint : {"pair-device", "device-config", "sync-data", "send-command", "device-messages"}) {
        const QString name = QString::fromLatin1(endpoint);
        server_->handle(QByteArray(kPrefix) + endpoint,
                        [this, name](const HttpTestRequest& request) { return serve(name, request); });
    }
}

FakeCloudService::~FakeCloudService()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a handler between testing its wait condition and falling
        // asleep cannot miss the change. The lock must be released before server_.reset(), since
        // the woken handlers need it to finish.
        stopping_ = true;
    }
    wake_.notify_all();
    server_.reset();  // joins the connection threads, which have left their waits
}

QString FakeCloudService::baseAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1/functions/v1").arg(server_->port());
}

// An empty code selects an HTML body instead of the JSON error object, so a test can show the
// client a failure that is not in the service's own format.
HttpTestResponse FakeCloudService::errorReply(int status, const QString& code)
{
    if (code.isEmpty()) {
        HttpTestResponse r = HttpTestResponse::text("<html><body>error</body></html>", "text/html");
        r.status = status;
        return r;
    }
    Json body = {{"error", {{"code", toStd(code)}, {"message", "scripted failure"}}}};
    return jsonReply(body, status);
}

// The caller must hold mutex_. A reply is removed as it is handed out, so one queued with times =
// 2 serves exactly two requests. For "send-command" with "ack", the key "send-command:ack" is
// tried first and "send-command" only if that has nothing left.
std::optional<HttpTestResponse> FakeCloudService::takeScripted(const QString& endpoint, const QString& action)
{
    for (const QString& key : {endpoint + QLatin1Char(':') + action, endpoint}) {
        auto it = state_->scripted.find(key);
        if (it != state_->scripted.end() && !it->second.empty()) {
            HttpTestResponse r = it->second.front();
            it->second.pop_front();
            return r;
        }
    }
    return std::nullopt;
}

HttpTestResponse FakeCloudService::serve(const QString& endpoint, const HttpTestRequest& request)
{
    // Held for the whole request, so requests are handled one at a time except while one of them
    // sleeps on wake_, which releases the lock.
    std::unique_lock lock(mutex_);
    const std::optional<Json> parsed = parseJson(request.body);
    // Text that does not parse becomes a null Json. It is still recorded, and is refused only
    // after the scripted replies have had their turn.
    const Json body = parsed ? *parsed : Json();
    const QString action = body.is_object() ? text(body, "action") : QString();
    // Recorded before the delay and the checks, so requestCount() includes refused, scripted and
    // still delayed requests.
    state_->calls.append(Call{endpoint, action, request.header("authorization"), body});

    if (auto it = state_->delays.find(endpoint); it != state_->delays.end() && it->second > 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(it->second);
        // The predicate looks only at stopping_, so a notify for a queued command does not cut the
        // delay short.
        wake_.wait_until(lock, until, [this] { return stopping_; });
    }
    // Tested before takeScripted(), so a request with another method does not use up a scripted
    // reply.
    if (request.method != "POST")
        return errorReply(405, QStringLiteral("invalid_request"));
    // Comes before the body and token checks, so a scripted reply reaches even a client whose
    // token is unknown. It is looked up after the delay, so one queued in the meantime still
    // counts.
    if (auto scripted = takeScripted(endpoint, action))
        return *scripted;
    if (!body.is_object())
        return errorReply(400, QStringLiteral("invalid_request"));
    return answer(endpoint, action, body, request, lock);
}

// Expects the lock to be held and body to be an object. The lock is passed in because the command
// poll has to release it while waiting; otherwise queueCommand() could never get in to wake it.
HttpTestResponse FakeCloudService::answer(const QString& endpoint, const QString& action, const Json& body,
                                          const HttpTestRequest& request, std::unique_lock<std::mutex>& lock)
{
    State& s = *state_;
    if (endpoint == QLatin1String("pair-device")) {
        if (action == QLatin1String("begin")) {
            // Incremented before use, so the first pairing is "pairing-1" and pairingsBegun()
            // equals the number in the newest id.
            const QString id = QStringLiteral("pairing-%1").arg(++s.pairingsBegun);
            s.pairings[id] = text(body, "challenge_hash");
            s.lastBegin = body;
            const QString expires = s.expiresAt.isEmpty()
                ? QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate)
                : s.expiresAt;
            return jsonReply({{"pairing_id", toStd(id)}, {"code", toStd(s.code)}, {"expires_at", toStd(expires)}});
        }
        if (action == QLatin1String("poll")) {
            auto it = s.pairings.find(text(body, "pairing_id"));
            // The stored hash is compared as text, so the client must send it in the same form
            // that sha256Hex() produces. A refused poll returns before the script is touched and
            // uses up no answer.
            if (it == s.pairings.end() || sha256Hex(text(body, "challenge")) != it->second)
                return errorReply(400, QStringLiteral("invalid_pairing"));
            PairingAnswer next = Pending;
            if (!s.pairingScript.empty()) {
                next = s.pairingScript.front();
                s.pairingScript.pop_front();
            }
            if (next == Pending)
                return jsonReply({{"status", "pending"}});
            // From here on the token passes the device check below. This must happen before the
            // reply leaves, as the client may use the token at once.
            s.devices[s.pairedToken] = s.pairedDeviceId;
            return jsonReply({{"status", "paired"},
                              {"device_id", toStd(s.pairedDeviceId)},
                              {"device_token", toStd(s.pairedToken)}});
        }
        return errorReply(400, QStringLiteral("invalid_request"));
    }

    // Authorised endpoints.
    const QByteArray authorization = request.header("authorization");
    if (!authorization.startsWith("Bearer "))
        return errorReply(401, QStringLiteral("unauthorized"));
    // "Bearer " is 7 characters long, so "Bearer token-1" leaves "token-1".
    const QString token = QString::fromUtf8(authorization.mid(7));
    // Checked before the device lookup, so a forbidden token gets 403 even if it was never added
    // or has also been revoked.
    if (s.forbidden.count(token))
        return errorReply(403, QStringLiteral("forbidden"));
    auto device = s.devices.find(token);
    if (device == s.devices.end() || s.revoked.count(token))
        return errorReply(401, QStringLiteral("unauthorized"));

    if (endpoint == QLatin1String("device-config")) {
        Json reply = Json::object();
        reply["device_id"] = toStd(device->second);
        Json list = Json::array();
        for (const Json& entry : s.playlists)
            list.push_back(entry);
        reply["playlists"] = std::move(list);
        if (s.branding)
            reply["branding"] = *s.branding;
        return jsonReply(reply);
    }

    if (endpoint == QLatin1String("sync-data")) {
        if (action == QLatin1String("pull")) {
            // The cursor is "<favourites handed out>.<positions handed out>".
            const QStringList since = text(body, "since").split(QLatin1Char('.'));
            // Clamping keeps a negative or too large cursor within the list, so the loops below
            // never index outside it.
            const qsizetype favFrom = qBound<qsizetype>(0, since.value(0).toLongLong(), s.favorites.size());
            const qsizetype progFrom = qBound<qsizetype>(0, since.value(1).toLongLong(), s.progress.size());
            Json fav = Json::array();
            Json prog = Json::array();
            const qsizetype favTo = qMin(s.favorites.size(), favFrom + s.pageSize);
            const qsizetype progTo = qMin(s.progress.size(), progFrom + s.pageSize);
            for (qsizetype i = favFrom; i < favTo; ++i)
                fav.push_back(s.favorites[i]);
            for (qsizetype i = progFrom; i < progTo; ++i)
                prog.push_back(s.progress[i]);
            const bool more = favTo < s.favorites.size() || progTo < s.progress.size();
            return jsonReply({{"favorites", fav},
                              {"progress", prog},
                              {"next_since", toStd(QStringLiteral("%1.%2").arg(favTo).arg(progTo))},
                              {"has_more", more}});
        }
        if (action == QLatin1String("push")) {
            const Json* fav = member(body, "favorites");
            const Json* prog = member(body, "progress");
            // Both lists must be present, even when one is empty.
            if (!fav || !fav->is_array() || !prog || !prog->is_array())
                return errorReply(400, QStringLiteral("invalid_request"));
            // Exactly 200 records in a list are accepted. The limits are tested before anything is
            // appended, so a refused push leaves no partial record.
            if (fav->size() > 200 || prog->size() > 200)
                return errorReply(413, QStringLiteral("request_too_large"));
            for (const Json& f : *fav)
                s.pushedFavorites.append(f);
            for (const Json& p : *prog)
                s.pushedProgress.append(p);
            return jsonReply({{"ok", true}});
        }
        return errorReply(400, QStringLiteral("invalid_request"));
    }

    if (endpoint == QLatin1String("send-command")) {
        if (action == QLatin1String("poll")) {
            if (s.commands.empty()) {
                const Json* wait = member(body, "wait_ms");
                const qint64 asked = wait && wait->is_number() ? wait->get<qint64>() : 0;
                // The request can ask for less than the cap but not more: 30000 against the
                // default of 20000 waits 20000 ms, and a negative value counts as 0.
                const qint64 waitMs = qMax<qint64>(0, qMin<qint64>(asked, s.longPollMs));
                ++s.waitingPolls;
                // The token was checked before this wait, so revoking it meanwhile does not change
                // this answer. If two polls are waiting, the first to wake takes all the commands
                // and the other goes back to waiting for the rest of its time.
                wake_.wait_for(lock, std::chrono::milliseconds(waitMs),
                               [this] { return stopping_ || !state_->commands.empty(); });
                --s.waitingPolls;
            }
            Json list = Json::array();
            while (!s.commands.empty()) {
                list.push_back(s.commands.front());
                s.commands.pop_front();
            }
            return jsonReply({{"commands", list}});
        }
        if (action == QLatin1String("ack")) {
            s.commandAcks.append({text(body, "command_id"), text(body, "status")});
            return jsonReply({{"ok", true}});
        }
        return errorReply(400, QStringLiteral("invalid_request"));
    }

    if (endpoint == QLatin1String("device-messages")) {
        if (action == QLatin1String("poll")) {
            Json list = Json::array();
            for (const Json& m : s.messages) {
                const QString id = m.is_object() ? text(m, "id") : QString();
                // Messages are filtered rather than removed, so one is sent again on every poll
                // until "shown" is acknowledged. Messages without an id share the empty id and are
                // hidden together.
                if (!s.shownMessages.count(id))
                    list.push_back(m);
            }
            return jsonReply({{"messages", list}});
        }
        if (action == QLatin1String("ack")) {
            const QString id = text(body, "message_id");
            const QString event = text(body, "event");
            s.messageAcks.append({id, event});
            // Other events are recorded in messageAcks but leave the message in later polls.
            if (event == QLatin1String("shown"))
                s.shownMessages.insert(id);
            return jsonReply({{"ok", true}});
        }
        return errorReply(400, QStringLiteral("invalid_request"));
    }
    return errorReply(404, QStringLiteral("not_found"));
}

void FakeCloudService::setPairingCode(const QString& code)
{
    std::lock_guard lock(mutex_);
    state_->code = code;
}

void FakeCloudService::setPairingExpiresAt(const QString& text)
{
    std::lock_guard lock(mutex_);
    state_->expiresAt = text;
}

void FakeCloudService::scriptPairingPolls(const QList<PairingAnswer>& answers)
{
    std::lock_guard lock(mutex_);
    // Replaces whatever is left of an earlier script instead of adding to it.
    state_->pairingScript.assign(answers.begin(), answers.end());
}

// Used by the next Paired answer. A token handed out earlier stays valid, because its entry in
// devices is not touched.
void FakeCloudService::setPairedDevice(const QString& deviceId, const QString& token)
{
    std::lock_guard lock(mutex_);
    state_->pairedDeviceId = deviceId;
    state_->pairedToken = token;
}

int FakeCloudService::pairingsBegun() const
{
    std::lock_guard lock(mutex_);
    return state_->pairingsBegun;
}

Json FakeCloudService::lastPairingBegin() const
{
    std::lock_guard lock(mutex_);
    return state_->lastBegin;
}

// Also lifts an earlier revoke or forbid of the same token, which a Paired answer does not do.
void FakeCloudService::addDevice(const QString& token, const QString& deviceId)
{
    std::lock_guard lock(mutex_);
    state_->devices[token] = deviceId;
    state_->revoked.erase(token);
    state_->forbidden.erase(token);
}

void FakeCloudService::revokeDevice(const QString& token)
{
    std::lock_guard lock(mutex_);
    state_->revoked.insert(token);
}

void FakeCloudService::forbidDevice(const QString& token)
{
    std::lock_guard lock(mutex_);
    state_->forbidden.insert(token);
}

void FakeCloudService::setPlaylists(const QList<Json>& entries)
{
    std::lock_guard lock(mutex_);
    state_->playlists = entries;
}

// Passing std::nullopt removes the "branding" key from the reply altogether, rather than sending
// null.
void FakeCloudService::setBranding(std::optional<Json> branding)
{
    std::lock_guard lock(mutex_);
    state_->branding = std::move(branding);
}

Json FakeCloudService::m3uPlaylist(const QString& id, const QString& name, const QUrl& address)
{
    return {{"playlist", {{"id", toStd(id)}, {"name", toStd(name)}, {"type", "m3u"}}},
            {"source", {{"url", toStd(address.toString())}}}};
}

Json FakeCloudService::xtreamPlaylist(const QString& id, const QString& name, const QUrl& server, const QString& user,
                                      const QString& password)
{
    return {{"playlist", {{"id", toStd(id)}, {"name", toStd(name)}, {"type", "xtream"}}},
            {"source", {{"server", toStd(server.toString())}, {"username", toStd(user)}, {"password", toStd(password)}}}};
}

// Records are only ever appended, so a cursor the client already holds still points at the same
// place and its next pull finds the new record.
void FakeCloudService::addFavorite(const Json& record)
{
    std::lock_guard lock(mutex_);
    state_->favorites.append(record);
}

void FakeCloudService::addProgress(const Json& record)
{
    std::lock_guard lock(mutex_);
    state_->progress.append(record);
}

void FakeCloudService::setPageSize(int records)
{
    std::lock_guard lock(mutex_);
    // At least 1, because a page of 0 would return the same cursor with has_more true for ever.
    state_->pageSize = qMax(1, records);
}

QList<Json> FakeCloudService::pushedFavorites() const
{
    std::lock_guard lock(mutex_);
    return state_->pushedFavorites;
}

QList<Json> FakeCloudService::pushedProgress() const
{
    std::lock_guard lock(mutex_);
    return state_->pushedProgress;
}

void FakeCloudService::queueCommand(const Json& command)
{
    {
        std::lock_guard lock(mutex_);
        state_->commands.push_back(command);
    }
    // Notified after the lock is released, so the woken poll can take the mutex straight away.
    wake_.notify_all();
}

void FakeCloudService::setLongPollMs(int ms)
{
    std::lock_guard lock(mutex_);
    state_->longPollMs = qMax(0, ms);
}

QList<std::pair<QString, QString>> FakeCloudService::commandAcks() const
{
    std::lock_guard lock(mutex_);
    return state_->commandAcks;
}

// Reading 1 here before calling queueCommand() tells a test that a poll is already waiting to be
// woken.
int FakeCloudService::waitingPolls() const
{
    std::lock_guard lock(mutex_);
    return state_->waitingPolls;
}

void FakeCloudService::queueMessage(const Json& message)
{
    std::lock_guard lock(mutex_);
    state_->messages.append(message);
}

QList<std::pair<QString, QString>> FakeCloudService::messageAcks() const
{
    std::lock_guard lock(mutex_);
    return state_->messageAcks;
}

void FakeCloudService::failNext(const QString& endpoint, int status, const QString& code, int times)
{
    // No lock is taken here: replyNext() locks mutex_ itself, and a std::mutex must not be locked
    // twice by one thread.
    replyNext(endpoint, errorReply(status, code), times);
}

void FakeCloudService::replyNext(const QString& endpoint, const HttpTestResponse& response, int times)
{
    {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < times; ++i)
            state_->scripted[endpoint].push_back(response);
    }
    wake_.notify_all();
}

// Looked up by the plain endpoint name, so "endpoint:action" has no effect here. Zero or less
// switches the delay off.
void FakeCloudService::setDelay(const QString& endpoint, int ms)
{
    std::lock_guard lock(mutex_);
    state_->delays[endpoint] = ms;
}

int FakeCloudService::requestCount(const QString& endpoint, const QString& action) const
{
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Call& c : state_->calls) {
        // An empty action counts every request of the endpoint, including those whose body had no
        // action.
        if (c.endpoint == endpoint && (action.isEmpty() || c.action == action))
            ++n;
    }
    return n;
}

QList<FakeCloudService::Call> FakeCloudService::calls() const
{
    std::lock_guard lock(mutex_);
    return state_->calls;
}

}  // namespace nuvaro::test
