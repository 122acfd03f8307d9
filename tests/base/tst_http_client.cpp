#include "base/http_client.h"
#include "support/http_test_server.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

using namespace nuvaro;
using namespace nuvaro::test;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(nuvaro::test::HttpTestResponse)

namespace {

// Runs fn and returns the code of the HttpError it throws ("" when it does not throw).
template <typename F>
QString failureCode(F&& fn)
{
    try {
        fn();
    } catch (const HttpError& e) {
        return e.code();
    }
    return QString();
}

// True when chunk equals the generated pattern starting at offset.
bool matchesPattern(qint64 offset, const QByteArray& chunk)
{
    constexpr qint64 kPeriod = 23 * 4096 * 3;  // patternByte() repeats with this period
    static const QByteArray period = [] {
        QByteArray p(kPeriod, Qt::Uninitialized);
        for (qint64 i = 0; i < kPeriod; ++i)
            p[i] = patternByte(i);
        return p;
    }();
    for (qint64 done = 0; done < chunk.size();) {
        const qint64 at = (offset + done) % kPeriod;
        const qint64 n = std::min<qint64>(chunk.size() - done, kPeriod - at);
        if (std::memcmp(chunk.constData() + done, period.constData() + at, size_t(n)) != 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray patternBody(qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = patternByte(i);
    return b;
}

// A port on 127.0.0.1 with nothing listening.
quint16 refusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

HttpRequest get(const QUrl& url)
{
    HttpRequest r;
    r.url = url;
    return r;
}

}  // namespace

class TestHttpClient : public QObject {
    Q_OBJECT
private slots:
    void connectTimeoutOnPortThatNeverAccepts();
    void bodyArrivesWhole_data();
    void bodyArrivesWhole();
    void bodyEndsInFailure_data();
    void bodyEndsInFailure();
    void silenceBeforeHeadersTimesOut();
    void sendTimeoutCoversOnlyTheRequestBody();
    void consumerTimeBetweenPullsIsNotSilence();
    void redirectIsReturnedNotFollowed_data();
    void redirectIsReturnedNotFollowed();
    void cancelUnblocksPull_data();
    void cancelUnblocksPull();
    void refusesCancelledAndClosed();
    void fetchOnUiThreadCancelsWithoutBlockingLoop();
    void streamedBodyPulledAsynchronously();
    void slowConsumerBoundsMemory();
    void requestHeadersAndBodyReachServer();
    void headRequest();
    void statusCheckCarriesStatus();
    void errorsCarryNoAddress_data();
    void errorsCarryNoAddress();
    void tlsVerifiesAgainstGivenCa();
};

void TestHttpClient::connectTimeoutOnPortThatNeverAccepts()
{
    NonAcceptingPort port;
    HttpClient client;
    client.setConnectTimeout(300ms);
    client.setReceiveTimeout(60s);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(failureCode([&] { client.send(get(port.url("/x"))); }), QStringLiteral("connect_timeout"));
    QVERIFY2(timer.elapsed() >= 250 && timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));

    // A per-request value overrides the client's.
    HttpRequest request = get(port.url("/x"));
    request.connectTimeout = 150ms;
    client.setConnectTimeout(60s);
    timer.restart();
    QCOMPARE(failureCode([&] { client.send(request); }), QStringLiteral("connect_timeout"));
    QVERIFY(timer.elapsed() < 3000);
}

void TestHttpClient::bodyArrivesWhole_data()
{
    QTest::addColumn<HttpTestResponse>("script");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("cap");  // -1: none

    const qint64 size = 3 * 1024 * 1024 + 17;
    HttpTestResponse plain;
    plain.generatedSize = size;
    QTest::newRow("content-length") << plain << size << qint64(-1);
    HttpTestResponse chunked = plain;
    chunked.chunked = true;
    QTest::newRow("chunked") << chunked << size << qint64(-1);
    HttpTestResponse toClose = plain;
    toClose.noContentLength = true;
    QTest::newRow("ends at close") << toClose << size << qint64(-1);
    QTest::newRow("exactly at the cap") << plain << size << size;
    HttpTestResponse empty;
    empty.generatedSize = 0;
    QTest::newRow("empty") << empty << qint64(0) << qint64(0);
    // 12 intervals of 60 ms: longer in total than the receive time-out, never silent as long.
    HttpTestResponse steady;
    steady.generatedSize = 3000;
    steady.bytesPerInterval = 250;
    steady.intervalMs = 60;
    QTest::newRow("slow but steady") << steady << qint64(3000) << qint64(-1);
}

void TestHttpClient::bodyArrivesWhole()
{
    QFETCH(HttpTestResponse, script);
    QFETCH(qint64, size);
    QFETCH(qint64, cap);
    HttpTestServer server;
    server.route("/body", script);
    HttpClient client;
    HttpRequest request = get(server.url("/body"));
    request.receiveTimeout = 400ms;
    if (cap >= 0)
        request.maxBodyBytes = cap;
    HttpResponse response = client.send(request);
    QCOMPARE(response.status, 200);
    qint64 offset = 0;
    while (auto chunk = response.body->next()) {
        QVERIFY(matchesPattern(offset, *chunk));
        offset += chunk->size();
    }
    QCOMPARE(offset, size);
    QVERIFY(!response.body->next());  // stays at its end
}

void TestHttpClient::bodyEndsInFailure_data()
{
    QTest::addColumn<HttpTestResponse>("script");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("deliveredFirst");  // body bytes handed out before the failure

    HttpTestResponse body;
    body.generatedSize = 100'000;
    HttpTestResponse s = body;
    s.stallAfterBytes = 0;
    QTest::newRow("silence after headers") << s << qint64(-1) << "receive_timeout" << qint64(0);
    s.stallAfterBytes = 5000;
    QTest::newRow("silence mid-body") << s << qint64(-1) << "receive_timeout" << qint64(5000);
    s.chunked = true;
    QTest::newRow("silence mid chunked body") << s << qint64(-1) << "receive_timeout" << qint64(5000);
    HttpTestResponse d = body;
    d.dropAfterBytes = 5000;
    QTest::newRow("dropped mid-body") << d << qint64(-1) << "connection_failed" << qint64(5000);
    d.chunked = true;
    QTest::newRow("dropped mid chunked body") << d << qint64(-1) << "connection_failed" << qint64(5000);
    QTest::newRow("one byte over the cap") << body << qint64(99'999) << "too_large" << qint64(-1);
    HttpTestResponse c = body;
    c.chunked = true;
    QTest::newRow("chunked body over the cap") << c << qint64(40'000) << "too_large" << qint64(-1);
}

void TestHttpClient::bodyEndsInFailure()
{
    QFETCH(HttpTestResponse, script);
    QFETCH(qint64, cap);
    QFETCH(QString, code);
    QFETCH(qint64, deliveredFirst);
    HttpTestServer server;
    server.route("/body", script);
    HttpClient client;
    HttpRequest request = get(server.url("/body"));
    request.receiveTimeout = 300ms;
    if (cap >= 0)
        request.maxBodyBytes = cap;
    HttpResponse response = client.send(request);
    QCOMPARE(response.status, 200);
    qint64 delivered = 0;
    QElapsedTimer timer;
    timer.start();
    const QString failure = failureCode([&] {
        while (auto chunk = response.body->next()) {
            QVERIFY(matchesPattern(delivered, *chunk));
            delivered += chunk->size();
        }
    });
    QCOMPARE(failure, code);
    QVERIFY(timer.elapsed() < 3000);
    if (deliveredFirst >= 0)
        QCOMPARE(delivered, deliveredFirst);
    if (cap >= 0)
        QVERIFY(delivered <= cap);
    // The failure sticks.
    QCOMPARE(failureCode([&] { response.body->next(); }), code);
}

void TestHttpClient::silenceBeforeHeadersTimesOut()
{
    HttpTestServer server;
    HttpTestResponse silent;
    silent.stallBeforeHeaders = true;
    server.route("/silent", silent);
    HttpTestResponse late = HttpTestResponse::text("late");
    late.delayBeforeHeadersMs = 150;
    server.route("/late", late);

    HttpClient client;
    client.setReceiveTimeout(300ms);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(failureCode([&] { client.send(get(server.url("/silent"))); }), QStringLiteral("receive_timeout"));
    QVERIFY2(timer.elapsed() >= 250 && timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    // The server sees the connection go away.
    QVERIFY(waitUntil([&] { return server.openConnections() == 0; }));
    // A pause shorter than the time-out is fine.
    QCOMPARE(client.send(get(server.url("/late"))).readAll(), QByteArray("late"));
}

void TestHttpClient::sendTimeoutCoversOnlyTheRequestBody()
{
    // A peer whose kernel takes the connection but which never reads: the body stalls once the
    // socket buffers are full.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 8) == 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);

    HttpClient client;
    client.setSendTimeout(300ms);
    client.setReceiveTimeout(60s);
    HttpRequest post;
    post.method = "POST";
    post.url = QUrl(QStringLiteral("http://127.0.0.1:%1/up").arg(ntohs(addr.sin_port)));
    post.body = QByteArray(64 * 1024 * 1024, 'x');
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(failureCode([&] { client.send(post); }), QStringLiteral("send_timeout"));
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    ::close(fd);

    // Once the body is out, waiting for the answer falls under the receive time-out.
    HttpTestServer server;
    HttpTestResponse slow = HttpTestResponse::text("done");
    slow.delayBeforeHeadersMs = 400;
    server.route("/up", slow);
    post.url = server.url("/up");
    post.body = "small";
    post.sendTimeout = 100ms;
    post.receiveTimeout = 2s;
    QCOMPARE(client.send(post).readAll(), QByteArray("done"));
}

void TestHttpClient::consumerTimeBetweenPullsIsNotSilence()
{
    // The server sends 1000 bytes, is silent for 400 ms, then sends the rest. The consumer takes
    // 300 ms over the first chunk, so the client itself waits only about 100 ms for the rest.
    HttpTestServer server;
    HttpTestResponse body;
    body.generatedSize = 2000;
    body.bytesPerInterval = 1000;
    body.intervalMs = 400;
    server.route("/body", body);
    HttpClient client;
    HttpRequest request = get(server.url("/body"));
    request.receiveTimeout = 250ms;
    HttpResponse response = client.send(request);
    qint64 offset = 0;
    while (auto chunk = response.body->next()) {
        QVERIFY(matchesPattern(offset, *chunk));
        offset += chunk->size();
        if (offset == 1000)
            QTest::qSleep(300);
    }
    QCOMPARE(offset, body.generatedSize);
}

void TestHttpClient::redirectIsReturnedNotFollowed_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<QByteArray>>("locations");
    QTest::newRow("301") << 301 << QList<QByteArray>{"/target"};
    QTest::newRow("302 with two locations") << 302 << QList<QByteArray>{"/target", "http://127.0.0.1:1/other"};
    QTest::newRow("307 without location") << 307 << QList<QByteArray>{};
    QTest::newRow("308") << 308 << QList<QByteArray>{"https://127.0.0.1/target"};
}

void TestHttpClient::redirectIsReturnedNotFollowed()
{
    QFETCH(int, status);
    QFETCH(QList<QByteArray>, locations);
    HttpTestServer server;
    HttpTestResponse redirect = HttpTestResponse::withStatus(status);
    redirect.body = "moved";
    for (const QByteArray& l : locations)
        redirect.headers.append({QByteArray("LOCATION"), l});
    redirect.headers.append({QByteArray("X-Extra"), QByteArray("1")});
    server.route("/from", redirect);
    server.route("/target", HttpTestResponse::text("target"));

    HttpClient client;
    HttpResponse response = client.send(get(server.url("/from")));
    QCOMPARE(response.status, status);
    QCOMPARE(response.headers.values("location"), locations);
    QCOMPARE(response.headers.value("x-extra"), std::optional<QByteArray>("1"));
    if (locations.size() == 1)
        QCOMPARE(response.headers.value("Location"), std::optional<QByteArray>(locations.front()));
    else if (locations.isEmpty())
        QVERIFY(!response.headers.value("Location"));
    else
        QCOMPARE(failureCode([&] { response.headers.value("Location"); }), QStringLiteral("multiple_header_values"));
    QCOMPARE(response.readAll(), QByteArray("moved"));
    QCOMPARE(server.requestCount("/target"), 0);
    QCOMPARE(server.requests().size(), 1);
}

void TestHttpClient::cancelUnblocksPull_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("request token") << "token";
    QTest::newRow("body source") << "source";
    QTest::newRow("client closed") << "close";
}

void TestHttpClient::cancelUnblocksPull()
{
    QFETCH(QString, how);
    HttpTestServer server;
    HttpTestResponse stalls;
    stalls.generatedSize = 1'000'000;
    stalls.stallAfterBytes = 1000;
    server.route("/stalls", stalls);
    HttpClient client;
    HttpRequest request = get(server.url("/stalls"));
    request.receiveTimeout = 60s;
    CancelToken token = request.cancelToken;
    HttpResponse response = client.send(request);

    std::atomic<qint64> pulled{0};
    std::atomic<qint64> blockedForMs{-1};
    QString code;
    std::thread consumer([&] {
        QElapsedTimer timer;
        code = failureCode([&] {
            while (auto chunk = response.body->next()) {
                pulled += chunk->size();
                timer.start();
            }
        });
        blockedForMs = timer.isValid() ? timer.elapsed() : -2;
    });
    QVERIFY(waitUntil([&] { return pulled.load() == 1000; }));
    QTest::qSleep(200);  // the consumer is now blocked inside next()
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    if (how == QLatin1String("token"))
        token.cancel();
    else if (how == QLatin1String("source"))
        response.body->cancel();
    else
        client.close();
    consumer.join();
    QVERIFY2(sinceCancel.elapsed() < 500, qPrintable(QString::number(sinceCancel.elapsed())));
    QCOMPARE(code, QStringLiteral("cancelled"));
    QVERIFY(blockedForMs.load() >= 200);
    QCOMPARE(failureCode([&] { response.body->next(); }), QStringLiteral("cancelled"));
    QVERIFY(waitUntil([&] { return server.openConnections() == 0; }));
}

void TestHttpClient::refusesCancelledAndClosed()
{
    HttpTestServer server;
    server.route("/ok", HttpTestResponse::text("ok"));
    HttpClient client;
    HttpRequest request = get(server.url("/ok"));
    request.cancelToken.cancel();
    QCOMPARE(failureCode([&] { client.send(request); }), QStringLiteral("cancelled"));
    QCOMPARE(failureCode([&] { client.send(get(server.url("/ok"))).readAll(); }), QString());
    client.close();
    QVERIFY(client.isClosed());
    QCOMPARE(failureCode([&] { client.send(get(server.url("/ok"))); }), QStringLiteral("closed"));
    QCOMPARE(server.requests().size(), 1);
}

void TestHttpClient::fetchOnUiThreadCancelsWithoutBlockingLoop()
{
    HttpTestServer server;
    HttpTestResponse silent;
    silent.stallBeforeHeaders = true;
    server.route("/silent", silent);
    server.route("/ok", HttpTestResponse::text("fine"));
    HttpClient client;

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);

    HttpRequest request = get(server.url("/silent"));
    request.receiveTimeout = 60s;
    CancelToken token = request.cancelToken;
    QTimer::singleShot(300, [token] { token.cancel(); });
    QElapsedTimer timer;
    timer.start();
    QString code;
    runTask([&]() -> QCoro::Task<> {
        try {
            co_await client.fetch(request);
        } catch (const HttpError& e) {
            code = e.code();
        }
    }());
    QCOMPARE(code, QStringLiteral("cancelled"));
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));  // the loop kept running meanwhile

    const HttpReply reply = runTask(client.fetch(get(server.url("/ok?x=1"))));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray("fine"));
    QCOMPARE(reply.headers.value("content-type"), std::optional<QByteArray>("text/plain"));
}

void TestHttpClient::streamedBodyPulledAsynchronously()
{
    HttpTestServer server;
    HttpTestResponse body;
    body.generatedSize = 1024 * 1024 + 5;
    body.chunked = true;
    server.route("/body", body);
    HttpClient client;
    const Qt::HANDLE uiThread = QThread::currentThreadId();
    bool alwaysOnUiThread = true;
    const qint64 total = runTask([&]() -> QCoro::Task<qint64> {
        HttpResponse response = co_await client.sendAsync(get(server.url("/body")));
        qint64 n = 0;
        while (auto chunk = co_await pullAsync(response.body)) {
            alwaysOnUiThread = alwaysOnUiThread && QThread::currentThreadId() == uiThread;
            if (!matchesPattern(n, *chunk))
                co_return -1;
            n += chunk->size();
        }
        co_return n;
    }());
    QCOMPARE(total, body.generatedSize);
    QVERIFY(alwaysOnUiThread);
}

void TestHttpClient::slowConsumerBoundsMemory()
{
    constexpr qint64 kSize = 200LL * 1024 * 1024;
    constexpr qint64 kLimit = 32LL * 1024 * 1024;
    HttpTestServer server;
    HttpTestResponse big;
    big.generatedSize = kSize;
    server.route("/big", big);
    HttpClient client;
    HttpResponse response = client.send(get(server.url("/big")));
    const qint64 rssBefore = currentRss();

    // Pull a little and stop: the server must stop too, held back by the socket.
    qint64 consumed = 0;
    while (consumed < 2 * 1024 * 1024)
        consumed += response.body->next()->size();
    QTest::qSleep(500);
    QVERIFY2(server.bodyBytesSent() - consumed < kLimit,
             qPrintable(QString::number(server.bodyBytesSent() - consumed)));
    QVERIFY(currentRss() - rssBefore < kLimit);

    // Then read the rest, pausing now and then, checking every byte and the memory.
    qint64 maxGrowth = 0;
    qint64 nextPause = consumed + 16 * 1024 * 1024;
    while (auto chunk = response.body->next()) {
        if (!matchesPattern(consumed, *chunk))
            QFAIL(qPrintable(QStringLiteral("wrong bytes at %1").arg(consumed)));
        consumed += chunk->size();
        if (consumed >= nextPause) {
            QTest::qSleep(30);
            maxGrowth = std::max(maxGrowth, currentRss() - rssBefore);
            nextPause += 16 * 1024 * 1024;
        }
    }
    QCOMPARE(consumed, kSize);
    QVERIFY2(maxGrowth < kLimit, qPrintable(QString::number(maxGrowth)));
}

void TestHttpClient::requestHeadersAndBodyReachServer()
{
    HttpTestServer server;
    server.handle("/echo", [](const HttpTestRequest& r) {
        HttpTestResponse out = HttpTestResponse::text("got " + r.body);
        out.status = 201;
        return out;
    });
    HttpClient client;
    HttpRequest request;
    request.method = "POST";
    request.url = server.url("/echo?a=1&b=%20");
    request.headers = {{"Content-Type", "application/json"}, {"X-Token", "t1"}, {"X-Token", "t2"}, {"X-Empty", ""}};
    const QByteArray body = patternBody(300'000);  // large enough that a 100-continue round trip would show
    request.body = body;
    HttpResponse response = client.send(request);
    QCOMPARE(response.status, 201);
    QCOMPARE(response.readAll(), "got " + body);

    const QList<HttpTestRequest> seen = server.requests();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].method, QByteArray("POST"));
    QCOMPARE(seen[0].target, QByteArray("/echo?a=1&b=%20"));
    QCOMPARE(seen[0].body, body);
    QCOMPARE(seen[0].header("content-type"), QByteArray("application/json"));
    QCOMPARE(seen[0].headerValues("x-token"), (QList<QByteArray>{"t1", "t2"}));
    QCOMPARE(seen[0].headerValues("x-empty"), QList<QByteArray>{QByteArray()});
    QVERIFY(seen[0].headerValues("expect").isEmpty());

    // A header that would split the request is refused before anything is sent.
    HttpRequest bad = get(server.url("/echo"));
    bad.headers = {{"X-Bad", "a\r\nInjected: 1"}};
    QCOMPARE(failureCode([&] { client.send(bad); }), QStringLiteral("invalid_request"));
    HttpRequest ftp = get(QUrl("ftp://127.0.0.1/x"));
    QCOMPARE(failureCode([&] { client.send(ftp); }), QStringLiteral("invalid_request"));
    QCOMPARE(server.requests().size(), 1);
}

void TestHttpClient::headRequest()
{
    HttpTestServer server;
    server.route("/file", HttpTestResponse::text("twelve bytes"));
    HttpClient client;
    HttpRequest request = get(server.url("/file"));
    request.method = "HEAD";
    HttpResponse response = client.send(request);
    QCOMPARE(response.status, 200);
    QCOMPARE(response.headers.value("content-length"), std::optional<QByteArray>("12"));
    QCOMPARE(response.readAll(), QByteArray());
    QCOMPARE(server.requests().value(0).method, QByteArray("HEAD"));
}

void TestHttpClient::statusCheckCarriesStatus()
{
    HttpTestServer server;
    HttpTestResponse missing = HttpTestResponse::text("no such thing");
    missing.status = 404;
    server.route("/missing", missing);
    HttpClient client;
    HttpResponse response = client.send(get(server.url("/missing")));
    QCOMPARE(response.status, 404);
    response.requireStatus(200, 499);
    try {
        response.requireStatus(200, 399);
        QFAIL("no failure");
    } catch (const HttpError& e) {
        QCOMPARE(e.code(), QStringLiteral("bad_status"));
        QCOMPARE(e.status(), 404);
    }
    QCOMPARE(response.readAll(), QByteArray("no such thing"));
}

void TestHttpClient::errorsCarryNoAddress_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("code");
    QTest::newRow("refused") << "refused" << "connection_failed";
    QTest::newRow("silent") << "/silent" << "receive_timeout";
    QTest::newRow("status") << "/missing" << "bad_status";
    QTest::newRow("cap") << "/big" << "too_large";
}

void TestHttpClient::errorsCarryNoAddress()
{
    QFETCH(QString, route);
    QFETCH(QString, code);
    HttpTestServer server;
    HttpTestResponse silent;
    silent.stallBeforeHeaders = true;
    server.route("/silent", silent);
    server.route("/missing", HttpTestResponse::withStatus(404));
    HttpTestResponse big;
    big.generatedSize = 10'000;
    server.route("/big", big);

    const quint16 port = route == QLatin1String("refused") ? refusedPort() : server.port();
    const QString path = route == QLatin1String("refused") ? QStringLiteral("/x") : route;
    QUrl url(QStringLiteral("http://secretuser:secretpass@127.0.0.1:%1%2?token=secrettoken").arg(port).arg(path));
    HttpClient client;
    HttpRequest request = get(url);
    request.receiveTimeout = 200ms;
    request.maxBodyBytes = 100;
    request.headers = {{"Authorization", "Bearer secretheader"}};
    try {
        HttpResponse response = client.send(request);
        response.requireStatus(200, 299);
        response.readAll();
        QFAIL("no failure");
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        QCOMPARE(errorCode(std::current_exception()), code);
        for (const char* secret : {"secret", "127.0.0.1", "token", "Bearer"})
            QVERIFY2(!text.contains(QLatin1String(secret)), qPrintable(text));
    }
}

void TestHttpClient::tlsVerifiesAgainstGivenCa()
{
    QTemporaryDir dir;
    QString cert, key;
    if (!makeTestCertificate(dir.path(), &cert, &key))
        QSKIP("the openssl tool could not make a certificate");
    HttpTestServer server;
    QVERIFY(server.enableTls(cert, key));
    HttpTestResponse body;
    body.generatedSize = 2 * 1024 * 1024;
    server.route("/secure", body);
    server.route("/moved", HttpTestResponse::redirect(302, "http://127.0.0.1/plain"));

    HttpClient untrusting;
    QCOMPARE(failureCode([&] { untrusting.send(get(server.httpsUrl("/secure"))); }), QStringLiteral("tls_failed"));
    QCOMPARE(server.requestCount("/secure"), 0);

    HttpClient client;
    client.setCaFile(cert);
    HttpResponse response = client.send(get(server.httpsUrl("/secure")));
    QCOMPARE(response.status, 200);
    qint64 offset = 0;
    while (auto chunk = response.body->next()) {
        QVERIFY(matchesPattern(offset, *chunk));
        offset += chunk->size();
    }
    QCOMPARE(offset, body.generatedSize);
    HttpResponse moved = client.send(get(server.httpsUrl("/moved")));
    QCOMPARE(moved.status, 302);
    QCOMPARE(moved.headers.value("location"), std::optional<QByteArray>("http://127.0.0.1/plain"));
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
