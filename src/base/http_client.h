#pragma once
// The one HTTP transport of the program (libcurl underneath).
//
// Usage
//
//   auto client = std::make_shared<HttpClient>();     // shared by its users; the owner closes it
//   client->setConnectTimeout(15s);                    // defaults for every later request
//   client->setReceiveTimeout(30s);
//
//   // On a worker thread: blocking send, then pull the body chunk by chunk.
//   HttpRequest req;
//   req.url = url;                                     // QUrl, http or https
//   req.cancelToken = token;                           // optional; token.cancel() aborts at once
//   HttpResponse resp = client->send(req);             // returns once the status and headers are in
//   resp.status; resp.headers.value("location");       // redirects are never followed: 3xx come back
//   while (auto chunk = resp.body->next()) { ... }     // back-pressure: nothing is read until pulled
//
//   // On the UI thread (never blocks the event loop):
//   HttpReply reply = co_await client->fetch(req);     // whole body, capped by req.maxBodyBytes
//   HttpResponse resp = co_await client->sendAsync(req);
//   while (auto chunk = co_await pullAsync(resp.body)) { ... }
//
// Time-outs: connect (until the connection and any TLS handshake are up), send (longest stall while
// the request body goes out) and receive (longest silence while waiting for the headers or between
// body chunks). None of them limits the total duration: a slow but steady body never times out, and
// time the consumer spends between pulls is not silence. Per-request values override the client's.
//
// Failures are HttpError (a CodedError) with one of these codes:
//   "connect_timeout"        no connection within the connect time-out
//   "send_timeout"           the request body stalled longer than the send time-out
//   "receive_timeout"        silence longer than the receive time-out before or within the body
//   "connection_failed"      refused, unresolvable host, reset, or the connection ended early
//   "tls_failed"             TLS handshake or certificate verification failed
//   "bad_response"           the peer's reply is not well-formed HTTP
//   "too_large"              the body passed the request's maxBodyBytes
//   "cancelled"              the request's cancel token fired, the body source was cancelled, or the
//                            client was closed during the transfer
//   "closed"                 a request on a client that has been closed
//   "invalid_request"        not an http/https address, or a header holding a line break
//   "multiple_header_values" HttpHeaders::value() on a header given more than once
//   "bad_status"             HttpResponse::requireStatus() on a status outside the accepted range;
//                            status() carries the status
// Error texts are the bare code: no address, header or body ever goes into them.
//
// The body source fails with the transfer's failure only after every chunk received before the
// failure has been handed out (a cancellation fails at once). Dropping the response (or its body)
// closes the connection. Each request opens its own connection and speaks HTTP/1.1; bodies are
// handed over as sent (no Accept-Encoding is offered). TLS verification is always on.

#include "base/pull_source.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include "base/errors.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace nuvaro {

// A failure of the HTTP client; status() is the response status when the failure carries one, else 0.
class HttpError : public CodedError {
public:
    explicit HttpError(const QString& code, int status = 0) : CodedError(code), status_(status) {}
    int status() const noexcept { return status_; }

private:
    int status_;
};

// A shareable, thread-safe cancellation flag. Copies share the same flag.
class CancelToken {
public:
    CancelToken();

    // Sets the flag and aborts every transfer watching it. Idempotent; callable from any thread.
    void cancel() const;
    bool isCancelled() const;

    // Calls fn once when the token is cancelled (at once, on this thread, when it already is).
    // The callback runs on the cancelling thread and must not block. After unsubscribe() returns,
    // the callback is not running and will not run.
    quint64 subscribe(std::function<void()> fn) const;
    void unsubscribe(quint64 id) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Response headers in the order received. Names compare case-insensitively.
class HttpHeaders {
public:
    void append(QByteArray name, QByteArray value) { entries_.append({std::move(name), std::move(value)}); }

    // Every value given for the name, in order.
    QList<QByteArray> values(const QByteArray& name) const;
    // The one value of the name; nullopt when absent; "multiple_header_values" when given more than once.
    std::optional<QByteArray> value(const QByteArray& name) const;
    bool contains(const QByteArray& name) const;

    const QList<std::pair<QByteArray, QByteArray>>& entries() const { return entries_; }

private:
    QList<std::pair<QByteArray, QByteArray>> entries_;
};

struct HttpRequest {
    QByteArray method = "GET";  // "GET", "POST" or "HEAD"
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;  // sent with POST

    // Override the client's values for this request.
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;

    // A body longer than this fails with "too_large" (the chunks up to the cap are handed out first).
    std::optional<qint64> maxBodyBytes;

    CancelToken cancelToken;
};

// A response whose body has not been read yet.
struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::shared_ptr<ByteSource> body;  // never null; pull from one thread at a time

    // Pulls the rest of the body (blocking).
    QByteArray readAll();
    // Fails with HttpError "bad_status" carrying the status when it lies outside [min, max].
    void requireStatus(int min, int max) const;
};

// A response with its whole body.
struct HttpReply {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    void requireStatus(int min, int max) const;
};

class HttpClient {
public:
    // Defaults: connect 15 s, send 30 s, receive 30 s.
    HttpClient();
    // Closes the client.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Time-outs for every later request that does not set its own (thread-safe).
    void setConnectTimeout(std::chrono::milliseconds timeout);
    void setSendTimeout(std::chrono::milliseconds timeout);
    void setReceiveTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds connectTimeout() const;
    std::chrono::milliseconds sendTimeout() const;
    std::chrono::milliseconds receiveTimeout() const;

    // A PEM file of CA certificates trusted in addition to the system's certificate folder.
    // Certificate and host-name verification always stay on.
    void setCaFile(const QString& path);

    // Blocking (worker threads): returns when the status and headers have arrived.
    HttpResponse send(HttpRequest request);

    // Awaitable (any thread with an event loop): send() on a worker, resumed on the awaiting thread.
    QCoro::Task<HttpResponse> sendAsync(HttpRequest request);
    // Awaitable: the response with its whole body (cap it with request.maxBodyBytes).
    QCoro::Task<HttpReply> fetch(HttpRequest request);

    // Cancels the running transfers ("cancelled") and refuses new requests ("closed").
    void close();
    bool isClosed() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

// Awaitable pull of a body chunk: next() on a worker, resumed on the awaiting thread.
QCoro::Task<std::optional<QByteArray>> pullAsync(std::shared_ptr<ByteSource> source);

}  // namespace nuvaro
