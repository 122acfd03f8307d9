#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for tests. It runs on its own threads (plain POSIX
// sockets, one thread per connection), so a test may block its main thread on a client call.
//
//   HttpTestServer server;                                  // listens on an ephemeral port
//   server.route("/list.m3u", HttpTestResponse::text("#EXTM3U\n"));
//   server.route("/old", HttpTestResponse::redirect(302, "/new"));
//   HttpTestResponse big; big.generatedSize = 500'000'000;  // a pattern body, never held in memory
//   big.bytesPerInterval = 4096; big.intervalMs = 10;       // slow delivery
//   server.route("/big", big);
//   server.handle("/echo", [](const HttpTestRequest& r) { return HttpTestResponse::text(r.body); });
//   QUrl url = server.url("/list.m3u?token=1");
//   server.requests();                                      // what arrived, in order
//
// Every reply closes its connection afterwards. Unknown paths get 404. Routes match the path
// without the query. Routes may be changed while the server runs. Handlers run on the server's
// connection threads, so what they touch must be thread-safe.
//
// HTTPS: enableTls(cert, key) adds a TLS front (Qt's TLS backend on a thread of its own) that
// relays each connection to the plain server, so every scripted behaviour works over https too.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace nuvaro::test {

struct HttpTestRequest {
    QByteArray method;
    QByteArray target;  // path and query, as sent
    QByteArray path;    // without the query
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first value of a header (case-insensitive name); empty when absent.
    QByteArray header(const QByteArray& name) const;
    QList<QByteArray> headerValues(const QByteArray& name) const;
};

struct HttpTestResponse {
    int status = 200;
    QByteArray reason;  // empty: a standard phrase
    QList<std::pair<QByteArray, QByteArray>> headers;  // repeated names allowed, sent in order
    QByteArray body;

    // A body of this many bytes generated on the fly (replaces body); see patternByte().
    qint64 generatedSize = -1;

    bool chunked = false;          // Transfer-Encoding: chunked instead of Content-Length
    bool noContentLength = false;  // neither: the body ends when the connection closes

    // Slow delivery: at most bytesPerInterval body bytes, then a pause of intervalMs.
    qint64 bytesPerInterval = 0;
    int intervalMs = 0;

    int delayBeforeHeadersMs = 0;  // silence before the status line
    bool stallBeforeHeaders = false;  // never answer (until the client goes away)
    qint64 stallAfterBytes = -1;   // send headers and this many body bytes, then silence
    qint64 dropAfterBytes = -1;    // send headers and this many body bytes, then close

    static HttpTestResponse text(const QByteArray& body, const QByteArray& contentType = "text/plain");
    static HttpTestResponse redirect(int status, const QByteArray& location);
    static HttpTestResponse withStatus(int status);
};

// The byte at offset of a generated body: a pattern that tells misplaced bytes apart.
inline char patternByte(qint64 offset) { return char('a' + (offset % 23) + ((offset / 4096) % 3)); }

class HttpTestServer {
public:
    using Handler = std::function<HttpTestResponse(const HttpTestRequest&)>;

    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    quint16 port() const { return port_; }
    // http://127.0.0.1:<port><pathAndQuery>
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    void route(const QByteArray& path, const HttpTestResponse& response);
    void handle(const QByteArray& path, Handler handler);

    // Requests received so far, in order of arrival (complete requests only).
    QList<HttpTestRequest> requests() const;
    int requestCount(const QByteArray& path) const;
    // Connections currently open (a client that went away is no longer counted).
    int openConnections() const { return openConnections_.load(); }
    // Body bytes sent so far over all connections.
    qint64 bodyBytesSent() const { return bodyBytesSent_.load(); }

    // Adds an https front; returns false when it cannot start. Then httpsUrl() reaches the same routes.
    bool enableTls(const QString& certificateFile, const QString& keyFile);
    // https://127.0.0.1:<tlsPort><pathAndQuery>; empty before enableTls().
    QUrl httpsUrl(const QString& pathAndQuery = QStringLiteral("/")) const;

private:
    void acceptLoop();
    void serve(int fd);
    bool stopping() const { return stopping_.load(); }

    int listenFd_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> openConnections_{0};
    std::atomic<qint64> bodyBytesSent_{0};
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    std::map<QByteArray, Handler> handlers_;
    QList<HttpTestRequest> requests_;
    std::vector<std::thread> connectionThreads_;
    std::vector<int> connectionFds_;

    struct TlsFront;
    std::unique_ptr<TlsFront> tls_;
};

// A port on 127.0.0.1 where a connection attempt neither succeeds nor is refused: its listening
// socket's accept queue is kept full, so further connection requests are dropped and the client
// waits until its connect time-out.
class NonAcceptingPort {
public:
    NonAcceptingPort();
    ~NonAcceptingPort();
    NonAcceptingPort(const NonAcceptingPort&) = delete;
    NonAcceptingPort& operator=(const NonAcceptingPort&) = delete;

    quint16 port() const { return port_; }
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

private:
    int listenFd_ = -1;
    quint16 port_ = 0;
    std::vector<int> fillers_;
};

// Writes a self-signed certificate for 127.0.0.1 (subjectAltName IP and DNS "localhost") and its
// key into dir with the openssl tool; returns false when that fails.
bool makeTestCertificate(const QString& dir, QString* certificateFile, QString* keyFile);

}  // namespace nuvaro::test
