/*
 * Serves scripted HTTP replies on loopback, each connection on a thread of its own. The accept
 * thread hands each socket to serve(), which reads one request, records it, looks up its handler
 * by path and plays the reply with its delays, stalls or cuts. mutex_ guards the routes, the
 * recorded requests and the lists of threads and descriptors, while the counters and the stop flag
 * are atomic. The optional TLS front decrypts on a Qt thread and relays to the same plain port, so
 * it has to go before the plain server stops. A separate class holds a port whose accept queue
 * stays full.
 */
#include "support/http_test_server.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nuvaro::test {

namespace {

bool sameName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 410: return "Gone";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// One period of patternByte(), plus room to copy a whole block from any start.
constexpr qint64 kBlock = 64 * 1024;
// The pattern repeats every 23 bytes and every 3 * 4096 = 12288 bytes. These share no factor, so
// the whole repeats after their product, 282624 bytes.
constexpr qint64 kPatternPeriod = 23 * 4096 * 3;

// Built once and then only read, so the connection threads can share it without a lock.
const QByteArray& patternBuffer()
{
    static const QByteArray buffer = [] {
        QByteArray b(kPatternPeriod + kBlock, Qt::Uninitialized);
        for (qint64 i = 0; i < b.size(); ++i)
            b[i] = patternByte(i);
        return b;
    }();
    return buffer;
}

// Loops because send() may take only part of the data. MSG_NOSIGNAL turns a write to a closed
// connection into an error return; without it SIGPIPE would end the test process.
bool sendAll(int fd, const char* data, qint64 length)
{
    while (length > 0) {
        const ssize_t n = ::send(fd, data, size_t(length), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= n;
    }
    return true;
}

// Stop signal shared by the sleeping connection threads.
struct Sleeper {
    std::mutex mutex;
    std::condition_variable cv;
};

}  // namespace

// Returns the first match in arrival order, so an absent header and one with an empty value look
// the same.
QByteArray HttpTestRequest::header(const QByteArray& name) const
{
    for (const auto& [n, v] : headers) {
        if (sameName(n, name))
            return v;
    }
    return QByteArray();
}

QList<QByteArray> HttpTestRequest::headerValues(const QByteArray& name) const
{
    QList<QByteArray> out;
    for (const auto& [n, v] : headers) {
        if (sameName(n, name))
            out.append(v);
    }
    return out;
}

HttpTestResponse HttpTestResponse::text(const QByteArray& body, const QByteArray& contentType)
{
    HttpTestResponse r;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    return r;
}

HttpTestResponse HttpTestResponse::redirect(int status, const QByteArray& location)
{
    HttpTestResponse r;
    r.status = status;
    r.headers.append({"Location", location});
    return r;
}

HttpTestResponse HttpTestResponse::withStatus(int status)
{
    HttpTestResponse r;
    r.status = status;
    return r;
}

// ---------------------------------------------------------------------------------------------

static Sleeper& sleeper()
{
    static Sleeper s;
    return s;
}

HttpTestServer::HttpTestServer()
{
    // Fills the pattern now, so that the first generated reply is not held up by it.
    patternBuffer();
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname() below reads back which one it was.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0)
        qFatal("test server: cannot listen on 127.0.0.1");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because the loop uses listenFd_ at once.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

HttpTestServer::~HttpTestServer()
{
    // The front relays into the plain port, so its thread ends while that port still answers.
    tls_.reset();
    // The flag is set before the shutdown, so whatever wakes up from here on sees it. The shutdown
    // makes the blocked accept4() return with an error, which ends the accept thread.
    stopping_.store(true);
    ::shutdown(listenFd_, SHUT_RDWR);
    acceptThread_.join();
    ::close(listenFd_);
    {
        // With the accept thread joined no connection can be added any more. Shutting the sockets
        // down wakes threads blocked in recv() or send(); closing them is left to serve().
        std::lock_guard lock(mutex_);
        for (int fd : connectionFds_)
            ::shutdown(fd, SHUT_RDWR);
    }
    {
        // Taking the mutex, though nothing is changed under it, closes the gap between a sleeper's
        // check of the flag and its wait. Without it the notification could fall into that gap and
        // the thread would sleep out its full delay.
        std::lock_guard lock(sleeper().mutex);
        sleeper().cv.notify_all();
    }
    std::vector<std::thread> threads;
    {
        // The threads are moved out and joined without the lock, since serve() takes mutex_ on its
        // way out and would otherwise deadlock with the join.
        std::lock_guard lock(mutex_);
        threads.swap(connectionThreads_);
    }
    for (auto& t : threads)
        t.join();
}

QUrl HttpTestServer::url(const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(pathAndQuery));
}

void HttpTestServer::route(const QByteArray& path, const HttpTestResponse& response)
{
    // The response is copied into the handler, so later changes to the caller's object have no
    // effect on the route.
    handle(path, [response](const HttpTestRequest&) { return response; });
}

void HttpTestServer::handle(const QByteArray& path, Handler handler)
{
    std::lock_guard lock(mutex_);
    handlers_[path] = std::move(handler);
}

QList<HttpTestRequest> HttpTestServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

int HttpTestServer::requestCount(const QByteArray& path) const
{
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& r : requests_)
        n += r.path == path ? 1 : 0;
    return n;
}

void HttpTestServer::acceptLoop()
{
    while (!stopping()) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // These two concern a single attempt, so the loop goes on. Any other error ends it,
            // including the one caused by the destructor's shutdown.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        // The descriptor and its thread are registered under one lock, so a quick serve() cannot
        // try to remove its descriptor before it is in the list.
        std::lock_guard lock(mutex_);
        if (stopping()) {
            ::close(fd);
            return;
        }
        connectionFds_.push_back(fd);
        connectionThreads_.emplace_back([this, fd] { serve(fd); });
    }
}

void HttpTestServer::serve(int fd)
{
    openConnections_.fetch_add(1);
    // Pauses for the given time, but returns false early when the server stops, so a long scripted
    // delay does not hold up the destructor.
    auto sleepFor = [this](int ms) {
        std::unique_lock lock(sleeper().mutex);
        sleeper().cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping(); });
        return !stopping();
    };
    // Waits until the client goes away (or the server stops).
    auto waitForClose = [this, fd] {
        // Discards what the client still sends, so that the end of the connection behind it
        // becomes visible. The 50 ms poll time-out bounds how late a stop is noticed.
        char sink[4096];
        while (!stopping()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
                if (n <= 0)
                    return;
            }
        }
    };

    // The exchange runs in a lambda called on the spot, so each early return still reaches the
    // clean-up after it.
    [&] {
        // The request head.
        QByteArray buffer;
        qsizetype headEnd = -1;
        char chunk[16384];
        // The blank line may arrive split over several reads, so the whole buffer is searched each
        // time. A head that passes 1 MiB without one ends the connection unanswered and
        // unrecorded.
        while ((headEnd = buffer.indexOf("\r\n\r\n")) < 0) {
            if (buffer.size() > 1024 * 1024)
                return;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            buffer.append(chunk, n);
        }
        HttpTestRequest request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        // Splitting at the line feed leaves a carriage return at the end of each line, which
        // trimmed() removes. value() gives empty parts for a malformed request line instead of
        // failing.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        request.path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // The last read may have gone past the head; those bytes are the start of the body.
        request.body = buffer.mid(headEnd + 4);
        // A client that sends this header may hold its body back until the interim reply arrives,
        // so the reply must precede the body loop.
        if (sameName(request.header("Expect"), "100-continue")) {
            static const char cont[] = "HTTP/1.1 100 Continue\r\n\r\n";
            sendAll(fd, cont, sizeof cont - 1);
        }
        // A missing or unreadable length gives 0, and then the body is just what arrived together
        // with the head.
        const qint64 contentLength = request.header("Content-Length").toLongLong();
        while (request.body.size() < contentLength) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            request.body.append(chunk, n);
        }

        // The handler is copied under the lock and called outside it. It can therefore use route()
        // or requests() on this server without deadlocking, and replacing the route meanwhile does
        // not destroy the running copy.
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            requests_.append(request);
            auto it = handlers_.find(request.path);
            if (it != handlers_.end())
                handler = it->second;
        }
        const HttpTestResponse response = handler ? handler(request) : HttpTestResponse::withStatus(404);

        if (response.stallBeforeHeaders) {
            waitForClose();
            return;
        }
        if (response.delayBeforeHeadersMs > 0 && !sleepFor(response.delayBeforeHeadersMs))
            return;

        const bool generated = response.generatedSize >= 0;
        const qint64 total = generated ? response.generatedSize : response.body.size();
        // A Content-Length among the scripted headers replaces the computed one, so a route can
        // announce a length that differs from what it sends.
        bool hasLength = false;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                          + (response.reason.isEmpty() ? reasonFor(response.status) : response.reason) + "\r\n";
        for (const auto& [name, value] : response.headers) {
            hasLength = hasLength || sameName(name, "Content-Length");
            head += name + ": " + value + "\r\n";
        }
        if (response.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (!hasLength && !response.noContentLength)
            head += "Content-Length: " + QByteArray::number(total) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (!sendAll(fd, head.constData(), head.size()))
            return;
        // The head still states the length that the body would have had.
        if (request.method == "HEAD")
            return;

        qint64 sent = 0;
        QByteArray framed;
        while (sent < total) {
            if (stopping())
                return;
            // Equality is enough because the block size below is cut so that sent lands exactly on
            // each mark. When both marks are equal, the stall wins.
            if (sent == response.stallAfterBytes) {
                waitForClose();
                return;
            }
            if (sent == response.dropAfterBytes)
                return;
            qint64 n = std::min(kBlock, total - sent);
            if (response.bytesPerInterval > 0)
                n = std::min(n, response.bytesPerInterval);
            // With stallAfterBytes = 100000, the first block has 65536 bytes and the second is cut
            // to 34464, so sent becomes exactly 100000. Marks already passed, and the default of
            // -1, change nothing.
            for (qint64 mark : {response.stallAfterBytes, response.dropAfterBytes}) {
                if (mark > sent)
                    n = std::min(n, mark - sent);
            }
            // The start is at most 282623 and a block at most 65536 bytes, so the read stays
            // within the buffer's 348160 bytes.
            const char* data = generated ? patternBuffer().constData() + (sent % kPatternPeriod)
                                         : response.body.constData() + sent;
            if (response.chunked) {
                // The chunk size is written in hexadecimal: a full block of 65536 bytes is
                // announced as 10000.
                framed = QByteArray::number(n, 16) + "\r\n" + QByteArray(data, n) + "\r\n";
                if (!sendAll(fd, framed.constData(), framed.size()))
                    return;
            } else if (!sendAll(fd, data, n)) {
                return;
            }
            sent += n;
            // Counts payload only, without the head or the chunk framing.
            bodyBytesSent_.fetch_add(n);
            if (response.bytesPerInterval > 0 && response.intervalMs > 0 && sent < total && !sleepFor(response.intervalMs))
                return;
        }
        if (response.chunked)
            sendAll(fd, "0\r\n\r\n", 5);
        // A stall mark equal to the body's size is never seen inside the loop, which ends at that
        // point, so it is handled here. This also covers an empty body with a mark of 0.
        if (response.stallAfterBytes >= 0 && sent == response.stallAfterBytes) {
            waitForClose();
            return;
        }
    }();

    {
        // The descriptor leaves the list before it is closed. Otherwise the kernel could reuse its
        // number and the destructor would shut down an unrelated socket.
        std::lock_guard lock(mutex_);
        std::erase(connectionFds_, fd);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    openConnections_.fetch_sub(1);
}

// ---------------------------------------------------------------------------------------------
// The https front: a thread with its own event loop that terminates TLS and relays each
// connection to the plain server, holding at most about a megabyte per direction.

struct HttpTestServer::TlsFront {
    QThread thread;
    QObject* context = nullptr;
    quint16 port = 0;

    // The context and the sockets below it live on the front's thread and must be deleted there,
    // so the deletion is queued to that thread, followed by quit(). wait() then keeps the QThread
    // object alive until the thread has ended.
    ~TlsFront()
    {
        if (context)
            QMetaObject::invokeMethod(context, [this] { delete context; thread.quit(); }, Qt::QueuedConnection);
        else
            thread.quit();
        thread.wait();
    }
};

// Couples one decrypted connection with a new plain one. The plain socket is a child of the TLS
// socket, so deleting the latter frees both.
static void relay(QTcpSocket* tls, quint16 plainPort)
{
    constexpr qint64 kMaxBuffered = 1024 * 1024;
    auto* plain = new QTcpSocket(tls);
    // A full read buffer makes Qt stop reading from the socket, so a slow TLS client slows down
    // the plain server as well.
    plain->setReadBufferSize(256 * 1024);
    // Does nothing before the plain connection is up. Early data waits in the TLS socket, and the
    // connected signal runs this again to fetch it.
    auto toPlain = [tls, plain] {
        if (plain->state() == QAbstractSocket::ConnectedState)
            plain->write(tls->readAll());
    };
    // Stops pulling once a mebibyte waits to be written; bytesWritten calls it again as that
    // drains. The TLS side is closed only when the plain side has ended and its buffer is empty,
    // so the tail of a reply is not lost.
    auto toTls = [tls, plain] {
        while (plain->bytesAvailable() > 0 && tls->bytesToWrite() < kMaxBuffered)
            tls->write(plain->read(64 * 1024));
        if (plain->state() != QAbstractSocket::ConnectedState && plain->bytesAvailable() == 0)
            tls->disconnectFromHost();
    };
    QObject::connect(plain, &QTcpSocket::connected, tls, toPlain);
    QObject::connect(tls, &QTcpSocket::readyRead, plain, toPlain);
    QObject::connect(plain, &QTcpSocket::readyRead, tls, toTls);
    QObject::connect(tls, &QTcpSocket::bytesWritten, plain, toTls);
    QObject::connect(plain, &QTcpSocket::disconnected, tls, toTls);
    // Aborting the plain connection lets serve() notice that the client went away, which ends its
    // stalls.
    QObject::connect(tls, &QTcpSocket::disconnected, tls, [tls, plain] {
        plain->abort();
        tls->deleteLater();
    });
    plain->connectToHost(QHostAddress::LocalHost, plainPort);
}

bool HttpTestServer::enableTls(const QString& certificateFile, const QString& keyFile)
{
    QFile certFile(certificateFile), keyFileIo(keyFile);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFileIo.open(QIODevice::ReadOnly))
        return false;
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    const QByteArray keyPem = keyFileIo.readAll();
    // The key's algorithm has to be named when parsing, so elliptic curve is tried first and RSA
    // second.
    QSslKey key(keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
    if (certificate.isNull() || key.isNull())
        return false;

    auto front = std::make_unique<TlsFront>();
    front->thread.start();
    std::promise<quint16> listening;
    auto* context = new QObject();
    // Moved before the call below, so that the server and its sockets are created on the front's
    // thread, whose event loop drives them.
    context->moveToThread(&front->thread);
    front->context = context;
    const quint16 plainPort = port_;
    QMetaObject::invokeMethod(context, [&, context, plainPort] {
        auto* server = new QSslServer(context);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(certificate);
        config.setPrivateKey(key);
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(config);
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        QObject::connect(server, &QSslServer::pendingConnectionAvailable, server, [server, plainPort] {
            while (QTcpSocket* s = server->nextPendingConnection())
                relay(s, plainPort);
        });
        listening.set_value(server->listen(QHostAddress::LocalHost, 0) ? server->serverPort() : 0);
    });
    // Blocks until the front's thread has tried to listen, which also keeps the locals captured by
    // reference alive while they are used. Port 0 reports failure, and the front's destructor then
    // ends the thread.
    front->port = listening.get_future().get();
    if (front->port == 0)
        return false;
    tls_ = std::move(front);
    return true;
}

QUrl HttpTestServer::httpsUrl(const QString& pathAndQuery) const
{
    if (!tls_)
        return QUrl();
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(tls_->port).arg(pathAndQuery));
}

// Both paths are set even when the tool fails. The key is written without a passphrase, as
// enableTls() passes none when reading it.
bool makeTestCertificate(const QString& dir, QString* certificateFile, QString* keyFile)
{
    *certificateFile = dir + QStringLiteral("/cert.pem");
    *keyFile = dir + QStringLiteral("/key.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), *keyFile, QStringLiteral("-out"), *certificateFile,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

// ---------------------------------------------------------------------------------------------

NonAcceptingPort::NonAcceptingPort()
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 0) != 0)
        qFatal("non-accepting port: cannot listen on 127.0.0.1");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Fill the accept queue (backlog 0 holds one connection) until an attempt stays pending.
    for (int i = 0; i < 8; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // Every attempt's descriptor is kept, the pending one included, because closing them would
        // give up the places they hold in the queue.
        fillers_.push_back(fd);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            continue;
        if (errno != EINPROGRESS)
            break;
        pollfd p{fd, POLLOUT, 0};
        // A connect that completes becomes writable within the 200 ms and the loop tries another;
        // a time-out means that the kernel no longer answers.
        if (::poll(&p, 1, 200) == 0)
            break;  // this one hangs: the queue is full
    }
}

NonAcceptingPort::~NonAcceptingPort()
{
    for (int fd : fillers_)
        ::close(fd);
    ::close(listenFd_);
}

QUrl NonAcceptingPort::url(const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(pathAndQuery));
}

}  // namespace nuvaro::test
