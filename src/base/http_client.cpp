/*
 * Runs HTTP requests over libcurl and hands each body out as a source to be pulled. A request goes
 * through Core::perform, which copies the settings, into a Transfer that runs until the headers
 * are in and then serves as the response body. Each later pull drives that transfer further on the
 * calling thread, while curl's callbacks fill the header list and the pending chunk. Cancelling
 * from another thread only sets a flag and wakes the poll; the driving thread does the tearing
 * down. The awaitable calls run the same blocking code on a worker.
 */
#include "base/http_client.h"

#include "base/async.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace nuvaro {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------------
// CancelToken

struct CancelToken::State {
    // Held while callbacks run, so a callback that calls subscribe(), unsubscribe() or cancel() on
    // the same token would deadlock.
    std::mutex mutex;
    // Atomic so that isCancelled() needs no lock, but changed only under the mutex.
    std::atomic<bool> cancelled{false};
    std::map<quint64, std::function<void()>> callbacks;
    // Starts at 1 because subscribe() returns 0 for a callback it did not store.
    quint64 nextId = 1;
};

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::cancel() const
{
    std::lock_guard lock(state_->mutex);
    if (state_->cancelled.exchange(true))
        return;
    // Called under the lock so that unsubscribe() can promise the callback is not running.
    for (auto& [id, fn] : state_->callbacks)
        fn();
    state_->callbacks.clear();
}

bool CancelToken::isCancelled() const { return state_->cancelled.load(); }

quint64 CancelToken::subscribe(std::function<void()> fn) const
{
    {
        // Testing the flag and storing the callback under one lock leaves no gap: a cancel() comes
        // either before, and fn runs below, or after, and finds fn in the map.
        std::lock_guard lock(state_->mutex);
        if (!state_->cancelled.load()) {
            const quint64 id = state_->nextId++;
            state_->callbacks.emplace(id, std::move(fn));
            return id;
        }
    }
    fn();
    return 0;
}

void CancelToken::unsubscribe(quint64 id) const
{
    if (id == 0)
        return;
    // Waits for a running cancel() to finish its callbacks, which lets Transfer's destructor free
    // the curl handles afterwards. An id that cancel() has already cleared is no error.
    std::lock_guard lock(state_->mutex);
    state_->callbacks.erase(id);
}

// ---------------------------------------------------------------------------------------------
// Headers, responses

QList<QByteArray> HttpHeaders::values(const QByteArray& name) const
{
    QList<QByteArray> out;
    for (const auto& [n, v] : entries_) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            out.append(v);
    }
    return out;
}

std::optional<QByteArray> HttpHeaders::value(const QByteArray& name) const
{
    const QList<QByteArray> all = values(name);
    if (all.isEmpty())
        return std::nullopt;
    // Refuses to choose between repeated values, even when they are equal: "Location" and
    // "location" count as two.
    if (all.size() > 1)
        throw HttpError(QStringLiteral("multiple_header_values"));
    return all.front();
}

bool HttpHeaders::contains(const QByteArray& name) const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

static void checkStatus(int status, int min, int max)
{
    // Both bounds are inclusive: with 200 and 299, a status of 299 passes and 300 throws.
    if (status < min || status > max)
        throw HttpError(QStringLiteral("bad_status"), status);
}

void HttpResponse::requireStatus(int min, int max) const { checkStatus(status, min, max); }
void HttpReply::requireStatus(int min, int max) const { checkStatus(status, min, max); }

QByteArray HttpResponse::readAll()
{
    QByteArray all;
    // Only nullopt ends the loop, not an empty chunk. If next() throws, the bytes gathered so far
    // are lost.
    while (auto chunk = body->next())
        all.append(*chunk);
    return all;
}

// ---------------------------------------------------------------------------------------------
// One transfer, driven by the thread that waits on it (send() or next()). curl only touches the
// socket while that thread is inside drive(), so a consumer that does not pull stops the reads;
// the write callback pauses the transfer once a chunk's worth of data is waiting.

namespace {

// The level at which the write callback pauses, not a hard cap: with 262143 bytes waiting, the
// next piece is still taken whole.
constexpr qsizetype kChunkTarget = 256 * 1024;
constexpr long kReceiveBuffer = 128 * 1024;

void ensureCurlInitialised()
{
    static std::once_flag once;
    // call_once makes concurrent first users wait until the initialisation is complete.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString codeForCurl(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        // The connect time-out is the only time limit handed to curl.
        return QStringLiteral("connect_timeout");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
        return QStringLiteral("tls_failed");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("invalid_request");
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return QStringLiteral("bad_response");
    // Refused connections, failed name lookups and resets all end up here.
    default:
        return QStringLiteral("connection_failed");
    }
}

bool hasLineBreak(const QByteArray& text) { return text.contains('\r') || text.contains('\n'); }

struct Settings {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds send;
    std::chrono::milliseconds receive;
    QString caFile;
};

// One request: constructed, then start() until the headers, then next() until nullopt or a throw.
// Except for cancel() and the token callbacks, the work is done by the thread inside start() or
// next(), so those calls must not overlap. curl holds a raw pointer to this object, which
// therefore has to stay at one address while easy_ exists.
class Transfer final : public ByteSource {
public:
    Transfer(const HttpRequest& request, const Settings& settings, CancelToken closeToken)
        : requestToken_(request.cancelToken), closeToken_(std::move(closeToken)), body_(request.body),
          sendTimeout_(settings.send), receiveTimeout_(settings.receive), maxBytes_(request.maxBodyBytes)
    {
        // These checks come before any curl object exists, so their throws leave nothing to free.
        const QString scheme = request.url.scheme().toLower();
        if (!request.url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            || request.url.host().isEmpty())
            throw HttpError(QStringLiteral("invalid_request"));
        const QByteArray method = request.method.toUpper();
        if (method != "GET" && method != "HEAD" && method != "POST")
            throw HttpError(QStringLiteral("invalid_request"));
        for (const auto& [name, value] : request.headers) {
            // A line break would turn one header into several lines on the wire, and a colon in
            // the name would move the split between name and value.
            if (name.isEmpty() || name.contains(':') || hasLineBreak(name) || hasLineBreak(value))
                throw HttpError(QStringLiteral("invalid_request"));
        }
        url_ = request.url.toEncoded();
        // A body given with GET or HEAD is dropped, which also keeps drive() from applying the
        // send time-out to bytes that never go out.
        if (method != "POST")
            body_.clear();

        ensureCurlInitialised();
        multi_ = curl_multi_init();
        easy_ = curl_easy_init();
        if (!multi_ || !easy_) {
            // The destructor does not run when the constructor throws, so the handles are freed
            // here; cleanUp() copes with either one being null.
            cleanUp();
            throw HttpError(QStringLiteral("connection_failed"));
        }

        bool expectGiven = false;
        for (const auto& [name, value] : request.headers) {
            expectGiven = expectGiven || name.compare("expect", Qt::CaseInsensitive) == 0;
            // curl sends "Name;" as a header with an empty value ("Name:" would remove it).
            const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
            headerList_ = curl_slist_append(headerList_, line.constData());
        }
        if (!expectGiven)  // no "Expect: 100-continue" round trip before a POST body
            headerList_ = curl_slist_append(headerList_, "Expect:");

        curl_easy_setopt(easy_, CURLOPT_URL, url_.constData());
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps curl from using signals for time-outs, which do not mix well with several threads.
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kReceiveBuffer);
        // curl takes 0 to mean its own default, so zero and negative settings are raised to 1 ms.
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, long(std::max<qint64>(1, settings.connect.count())));
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings.caFile.isEmpty()) {
            caFile_ = settings.caFile.toLocal8Bit();
            curl_easy_setopt(easy_, CURLOPT_CAINFO, caFile_.constData());
        }
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);

        if (method == "GET") {
            curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
        } else {
            curl_easy_setopt(easy_, CURLOPT_POST, 1L);
            // The explicit size lets the body hold zero bytes; curl would otherwise measure it as
            // a C string.
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body_.size()));
            // curl keeps this pointer and makes no copy, so body_ must not change while the easy
            // handle exists.
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.constData());
        }

        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::headerCallback);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::writeCallback);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &Transfer::prereqCallback);
        curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
        curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::progressCallback);
        curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
        // curl calls the progress callback only with this off, and the send time-out depends on
        // its upload count.
        curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);

        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
            cleanUp();
            throw HttpError(QStringLiteral("connection_failed"));
        }
        // Subscribed last, once the handles are ready for wake(). With a token that is already
        // cancelled the callback runs right here, and drive() sees the flag on its first pass.
        requestSubscription_ = requestToken_.subscribe([this] { wake(); });
        closeSubscription_ = closeToken_.subscribe([this] { wake(); });
    }

    ~Transfer() override
    {
        // Unsubscribing first ensures that no token callback is inside wake() when multi_ is
        // freed.
        requestToken_.unsubscribe(requestSubscription_);
        closeToken_.unsubscribe(closeSubscription_);
        cleanUp();
    }

    // Runs until the status and headers are in (or the transfer failed).
    void start()
    {
        lastActivity_ = SteadyClock::now();
        // Body data may already be pending when this returns, as curl can deliver headers and body
        // in one go. No headers and an empty error_ mean the transfer ended without a complete
        // header block.
        drive([this] { return headersDone_; });
        // Once the headers are in, a failure in the body is the body source's to report.
        if (!headersDone_ || error_ == QLatin1String("cancelled"))
            throw HttpError(error_.isEmpty() ? QStringLiteral("bad_response") : error_);
    }

    int status() const { return status_; }
    const HttpHeaders& headers() const { return headers_; }

    std::optional<QByteArray> next() override
    {
        // Comes before the pending data: a cancellation discards chunks already received, while
        // other failures wait until those are handed out.
        if (isCancelled())
            return failNow(QStringLiteral("cancelled"));
        if (pending_.isEmpty() && error_.isEmpty() && !finished_) {
            // Time spent by the consumer between pulls is not the peer's silence.
            lastActivity_ = SteadyClock::now();
            if (paused_) {
                // Cleared before unpausing, because curl_easy_pause may call onWrite() from within
                // and so set it again.
                paused_ = false;
                curl_easy_pause(easy_, CURLPAUSE_CONT);  // may deliver the held-back data at once
            }
            drive([this] { return !pending_.isEmpty(); });
            if (isCancelled())
                return failNow(QStringLiteral("cancelled"));
        }
        if (!pending_.isEmpty()) {
            QByteArray chunk;
            // Leaves pending_ empty, so the next call drives the transfer again and onWrite() has
            // room.
            chunk.swap(pending_);
            return chunk;
        }
        // Both endings last: further calls throw the same code or return nullopt again, unless a
        // cancellation comes in.
        if (!error_.isEmpty())
            throw HttpError(error_);
        return std::nullopt;
    }

    void cancel() override
    {
        // The flag goes first; otherwise the driving thread could wake, see nothing and go back to
        // waiting.
        sourceCancelled_.store(true);
        wake();
    }

private:
    bool isCancelled() const
    {
        return sourceCancelled_.load() || requestToken_.isCancelled() || closeToken_.isCancelled();
    }

    // Always throws; the return type only lets next() use it in a return statement.
    std::optional<QByteArray> failNow(const QString& code)
    {
        fail(code);
        pending_.clear();
        throw HttpError(code);
    }

    void wake()
    {
        // release() drops easy_ but keeps multi_, so a transfer that has already ended can still
        // be woken. curl allows curl_multi_wakeup from another thread.
        if (multi_)
            curl_multi_wakeup(multi_);
    }

    void cleanUp()
    {
        // The order matters: detach the easy handle, clean it up, then the multi handle. curl does
        // not copy the header list, so that is freed after the handle using it.
        if (easy_ && multi_)
            curl_multi_remove_handle(multi_, easy_);
        if (easy_)
            curl_easy_cleanup(easy_);
        easy_ = nullptr;
        if (multi_)
            curl_multi_cleanup(multi_);
        multi_ = nullptr;
        curl_slist_free_all(headerList_);
        headerList_ = nullptr;
    }

    // Stops the transfer: the connection is closed unless it completed cleanly.
    void release()
    {
        // May run repeatedly. A null easy_ is what makes every later drive() return at once.
        if (easy_) {
            curl_multi_remove_handle(multi_, easy_);
            curl_easy_cleanup(easy_);
            easy_ = nullptr;
        }
        paused_ = false;
    }

    // The first failure sticks, except that a cancellation overrides it.
    void fail(const QString& code)
    {
        // With "receive_timeout" stored, a later "connection_failed" is ignored but "cancelled"
        // replaces it.
        if (error_.isEmpty() || code == QLatin1String("cancelled"))
            error_ = code;
        release();
    }

    // Returns when ready() holds or the transfer is over, and callers look at the state to learn
    // which. ready() is tested after a perform, so a live transfer that is not cancelled gets at
    // least one round of work.
    template <typename Ready>
    void drive(Ready ready)
    {
        while (easy_) {
            if (isCancelled()) {
                fail(QStringLiteral("cancelled"));
                return;
            }
            int running = 0;
            if (curl_multi_perform(multi_, &running) != CURLM_OK) {
                fail(QStringLiteral("connection_failed"));
                return;
            }
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE)
                    continue;
                if (msg->data.result == CURLE_OK) {
                    finished_ = true;
                    release();
                } else {
                    // A code set by a callback is more exact than curl's result: "too_large" comes
                    // back as a write error, which would map to "connection_failed". The result is
                    // read before fail() removes the handle, which invalidates msg.
                    fail(error_.isEmpty() ? codeForCurl(msg->data.result) : error_);
                }
            }
            if (!easy_ || ready())
                return;

            int waitMs = 1000;  // before the connection is up, curl keeps the connect time-out
            if (connected_) {
                // With 4000 of 10000 body bytes out and no header line yet, the send limit
                // applies. Once a reply starts, or the body is empty or fully sent, the receive
                // limit does.
                const bool sending = !headersStarted_ && uploaded_ < body_.size();
                const auto limit = sending ? sendTimeout_ : receiveTimeout_;
                const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - lastActivity_);
                if (silent >= limit) {
                    fail(sending ? QStringLiteral("send_timeout") : QStringLiteral("receive_timeout"));
                    return;
                }
                // With a limit of 30000 ms and 29500 ms of silence this waits 501 ms; the extra
                // millisecond puts the wake-up past the limit, not right on it.
                waitMs = int(std::min<qint64>(1000, (limit - silent).count() + 1));
            }
            // Goes back to the top, which records the cancellation, instead of entering the poll.
            if (isCancelled())
                continue;
            curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
        }
    }

    static size_t headerCallback(char* data, size_t size, size_t count, void* self)
    {
        static_cast<Transfer*>(self)->onHeader(QByteArray(data, qsizetype(size * count)));
        return size * count;
    }

    void onHeader(QByteArray line)
    {
        lastActivity_ = SteadyClock::now();
        headersStarted_ = true;
        if (headersDone_)
            return;  // trailers
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("HTTP/")) {
            building_.clear();
            const QList<QByteArray> parts = line.split(' ');
            // "HTTP/1.1 404 Not Found" gives 404; a missing or unreadable number gives 0.
            candidateStatus_ = parts.size() > 1 ? parts[1].toInt() : 0;
        } else if (line.isEmpty()) {
            if (candidateStatus_ >= 100 && candidateStatus_ < 200) {
                building_.clear();  // an interim response; the real one follows
                // After a 100 reply the body may still be going out, so the send limit has to
                // apply again.
                headersStarted_ = false;
            } else {
                // Published only at the blank line, so status_ and headers_ never show a half-read
                // or interim block.
                status_ = candidateStatus_;
                for (auto& [name, value] : building_)
                    headers_.append(std::move(name), std::move(value));
                building_.clear();
                headersDone_ = true;
            }
        } else if ((line.startsWith(' ') || line.startsWith('\t')) && !building_.isEmpty()) {
            building_.last().second += ' ' + line.trimmed();  // a folded continuation line
        } else {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                building_.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
    }

    static size_t writeCallback(char* data, size_t size, size_t count, void* self)
    {
        return static_cast<Transfer*>(self)->onWrite(data, size * count);
    }

    size_t onWrite(const char* data, size_t length)
    {
        if (pending_.size() >= kChunkTarget) {
            paused_ = true;  // curl holds this data back and hands it over again after unpausing
            return CURL_WRITEFUNC_PAUSE;
        }
        // With a cap of 100 and 90 received, a piece of 20 is refused whole and the 90 stay
        // available; a body of exactly 100 passes.
        if (maxBytes_ && received_ + qint64(length) > *maxBytes_) {
            // Set directly because fail() would free the easy handle inside its own callback.
            // drive() releases it once curl reports the end.
            error_ = QStringLiteral("too_large");
            return CURL_WRITEFUNC_ERROR;
        }
        // Leaves room for one more full receive buffer, since the append that crosses the target
        // starts just below it.
        if (pending_.isEmpty())  // one allocation a chunk
            pending_.reserve(kChunkTarget + kReceiveBuffer);
        pending_.append(data, qsizetype(length));
        received_ += qint64(length);
        lastActivity_ = SteadyClock::now();
        return length;
    }

    static int prereqCallback(void* self, char*, char*, int, int)
    {
        auto* t = static_cast<Transfer*>(self);
        // curl calls this when the connection and any TLS handshake are up, just before sending
        // the request. From here on drive() applies its own limits.
        t->connected_ = true;
        t->lastActivity_ = SteadyClock::now();
        return CURL_PREREQFUNC_OK;
    }

    static int progressCallback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
    {
        auto* t = static_cast<Transfer*>(self);
        // curl also calls this when nothing moves, so only a changed count is activity; otherwise
        // a stalled upload would never time out.
        if (ulnow != t->uploaded_) {
            t->uploaded_ = ulnow;
            t->lastActivity_ = SteadyClock::now();
        }
        return 0;
    }

    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    CancelToken requestToken_;
    CancelToken closeToken_;
    quint64 requestSubscription_ = 0;
    quint64 closeSubscription_ = 0;
    std::atomic<bool> sourceCancelled_{false};

    QByteArray url_;
    QByteArray caFile_;
    QByteArray body_;
    std::chrono::milliseconds sendTimeout_;
    std::chrono::milliseconds receiveTimeout_;
    std::optional<qint64> maxBytes_;

    // Touched only by the driving thread.
    SteadyClock::time_point lastActivity_;
    bool connected_ = false;
    bool headersStarted_ = false;
    bool headersDone_ = false;
    bool finished_ = false;
    bool paused_ = false;
    int candidateStatus_ = 0;
    int status_ = 0;
    QList<std::pair<QByteArray, QByteArray>> building_;
    HttpHeaders headers_;
    QByteArray pending_;
    qint64 received_ = 0;
    curl_off_t uploaded_ = 0;
    QString error_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// HttpClient

struct HttpClient::Core {
    // Guards the time-outs and caFile; closeToken does its own locking.
    mutable std::mutex mutex;
    std::chrono::milliseconds connect = 15s;
    std::chrono::milliseconds send = 30s;
    std::chrono::milliseconds receive = 30s;
    QString caFile;
    CancelToken closeToken;

    HttpResponse perform(HttpRequest request)
    {
        // Tested first, so a closed client reports "closed" even if the request's own token has
        // fired too. A later close reaches the transfer through closeToken and shows as
        // "cancelled".
        if (closeToken.isCancelled())
            throw HttpError(QStringLiteral("closed"));
        if (request.cancelToken.isCancelled())
            throw HttpError(QStringLiteral("cancelled"));
        Settings settings;
        {
            // Held only for the copy, so a long transfer blocks neither setters nor other
            // requests, and later setter calls do not affect it. A request with a 5 s connect
            // time-out keeps it over the default of 15 s.
            std::lock_guard lock(mutex);
            settings = Settings{request.connectTimeout.value_or(connect), request.sendTimeout.value_or(send),
                                request.receiveTimeout.value_or(receive), caFile};
        }
        auto transfer = std::make_shared<Transfer>(request, settings, closeToken);
        transfer->start();
        HttpResponse response;
        response.status = transfer->status();
        response.headers = transfer->headers();
        // Moved last, as the lines above still read from it. The response now holds the transfer,
        // and dropping the last reference closes the connection.
        response.body = std::move(transfer);
        return response;
    }
};

HttpClient::HttpClient() : core_(std::make_shared<Core>()) { ensureCurlInitialised(); }

HttpClient::~HttpClient() { close(); }

void HttpClient::setConnectTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(core_->mutex);
    core_->connect = timeout;
}

void HttpClient::setSendTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(core_->mutex);
    core_->send = timeout;
}

void HttpClient::setReceiveTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(core_->mutex);
    core_->receive = timeout;
}

std::chrono::milliseconds HttpClient::connectTimeout() const
{
    std::lock_guard lock(core_->mutex);
    return core_->connect;
}

std::chrono::milliseconds HttpClient::sendTimeout() const
{
    std::lock_guard lock(core_->mutex);
    return core_->send;
}

std::chrono::milliseconds HttpClient::receiveTimeout() const
{
    std::lock_guard lock(core_->mutex);
    return core_->receive;
}

void HttpClient::setCaFile(const QString& path)
{
    std::lock_guard lock(core_->mutex);
    core_->caFile = path;
}

HttpResponse HttpClient::send(HttpRequest request) { return core_->perform(std::move(request)); }

// The jobs are built outside any coroutine frame: g++ 12 mishandles lambda temporaries inside a
// co_await expression (it destroys their captures twice).
namespace {
// Takes the result by value, so the coroutine frame owns it while suspended.
template <typename R>
QCoro::Task<R> awaitJob(AsyncResult<R> result)
{
    co_return co_await result;
}
}  // namespace

QCoro::Task<HttpResponse> HttpClient::sendAsync(HttpRequest request)
{
    // The job holds the core, not the client, so the client may be destroyed while it runs; the
    // destructor's close() then cancels the transfer.
    auto core = core_;
    return awaitJob(runOnWorker([core, request = std::move(request)]() mutable {
        return core->perform(std::move(request));
    }));
}

QCoro::Task<HttpReply> HttpClient::fetch(HttpRequest request)
{
    auto core = core_;
    return awaitJob(runOnWorker([core, request = std::move(request)]() mutable {
        HttpResponse response = core->perform(std::move(request));
        HttpReply reply;
        reply.status = response.status;
        reply.headers = response.headers;
        // Still on the worker, so the awaiting thread does not block on the body. A failure midway
        // discards the partial reply.
        reply.body = response.readAll();
        return reply;
    }));
}

// Final: nothing resets the token, so a closed client cannot be reopened.
void HttpClient::close() { core_->closeToken.cancel(); }

bool HttpClient::isClosed() const { return core_->closeToken.isCancelled(); }

QCoro::Task<std::optional<QByteArray>> pullAsync(std::shared_ptr<ByteSource> source)
{
    // The job shares ownership of the source, which therefore outlives a response dropped during
    // the pull. Let one pull finish before starting the next on the same source.
    return awaitJob(runOnWorker([source = std::move(source)] { return source->next(); }));
}

}  // namespace nuvaro
