/*
 * Runs the client against a local HTTP server and checks both what comes back and what was sent. A
 * slot typically routes a canned reply or handler for "/player_api.php", builds a client from an
 * account on that server, and drives the returned task to its end. Failures arrive as exceptions
 * whose code is compared, while the server's request count shows whether a retry took place.
 * Timing checks rest on back-off waits of 100 ms and then 200 ms. The worker test differs: it
 * leaves its task pending while it blocks the worker pool, so the order of its steps matters.
 */
#include "base/async.h"
#include "sourcekit/iptv_exception.h"
#include "sourcekit/xtream_client.h"
#include "support/http_test_server.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace nuvaro;
using namespace nuvaro::test;
using namespace std::chrono_literals;

namespace {

// The user name holds a slash and a question mark and the password a blank, so a request that
// leaves them unescaped shows up in the target the server records.
XtreamCredentials accountOn(const HttpTestServer& server)
{
    return XtreamCredentials({.server = server.url(QStringLiteral("/")), .username = QStringLiteral("me/x?"),
                              .password = QStringLiteral("s3cret pw")});
}

// The failure code of a task, or "" when it succeeded.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    // Only IptvException is turned into a code; another exception type passes through and fails
    // the test. The mismatch text equals none of the expected codes, so a leaking message fails
    // the caller's comparison too.
    try {
        runTask(std::move(task));
    } catch (const IptvException& e) {
        // Error texts carry the code alone: no address, user name or password.
        if (QString::fromUtf8(e.what()) != e.code())
            return QStringLiteral("text differs from code");
        return e.code();
    }
    return QString();
}

}  // namespace

// Each slot builds its own server and client where it needs them, so the slots share no state and
// can run alone.
class TestXtreamClient : public QObject {
    Q_OBJECT
private slots:
    void replies_data();
    void replies();
    void sendsTheAccountAndParameters();
    void retriesServerErrorsThenSucceeds();
    void timeoutsAreRetried();
    void cancelDuringBackOff();
    void unsupportedActionSendsNothing();
    void lists_data();
    void lists();
    void oversizedReplyIsRefused();
    void replyDecodedOnAWorker();
    void kinds();
};

void TestXtreamClient::replies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("minMs");  // least time the attempts must take (back-off waits)

    // Accepted replies are an object or an array, even an empty one, whatever the content type
    // says.
    QTest::newRow("object") << 200 << QByteArray("{\"user_info\":{\"auth\":1}}") << QByteArray("application/json") << "" << 1 << 0;
    QTest::newRow("empty array") << 200 << QByteArray("[]") << QByteArray("application/json") << "" << 1 << 0;
    QTest::newRow("JSON served as text/html") << 200 << QByteArray("{\"a\":[1,2]}") << QByteArray("text/html") << "" << 1 << 0;
    // Valid JSON, but a bare scalar is refused like malformed text. One attempt is expected: a bad
    // body is final and not asked for again.
    QTest::newRow("number") << 200 << QByteArray("42") << QByteArray("application/json") << "invalid_provider_response" << 1 << 0;
    QTest::newRow("text") << 200 << QByteArray("\"ok\"") << QByteArray("application/json") << "invalid_provider_response" << 1 << 0;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>login</html>") << QByteArray("text/html") << "invalid_provider_response" << 1 << 0;
    QTest::newRow("empty body") << 200 << QByteArray() << QByteArray("text/html") << "invalid_provider_response" << 1 << 0;
    // The body would be accepted with status 200, so the status alone causes this failure.
    QTest::newRow("404 is not retried") << 404 << QByteArray("{}") << QByteArray("application/json") << "provider_unavailable" << 1 << 0;
    QTest::newRow("401 is not retried") << 401 << QByteArray("{}") << QByteArray("application/json") << "provider_unavailable" << 1 << 0;
    // Three attempts have two waits between them, 100 + 200 = 300 ms.
    QTest::newRow("503 is tried three times") << 503 << QByteArray("{}") << QByteArray("application/json") << "provider_unavailable" << 3 << 300;
    QTest::newRow("500 is tried three times") << 500 << QByteArray() << QByteArray("text/plain") << "provider_unavailable" << 3 << 300;
}

void TestXtreamClient::replies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, error);
    QFETCH(int, attempts);
    QFETCH(int, minMs);

    // Declared before the client, so it is destroyed after it.
    HttpTestServer server;
    HttpTestResponse response = HttpTestResponse::text(body, contentType);
    response.status = status;
    server.route("/player_api.php", response);
    auto http = std::make_shared<HttpClient>();
    XtreamClient client(accountOn(server), http);

    QElapsedTimer timer;
    timer.start();
    // Stays unset when the request throws, which is why it is read only in the rows without an
    // error.
    FrozenJson reply;
    QString got;
    try {
        reply = runTask(client.request(QStringLiteral("get_live_categories")));
    } catch (const IptvException& e) {
        got = e.code();
        QCOMPARE(QString::fromUtf8(e.what()), got);
    }
    // Compared first, so that an unexpected failure is reported by its code rather than by a wrong
    // count.
    QCOMPARE(got, error);
    QCOMPARE(server.requestCount("/player_api.php"), attempts);
    // For a minimum of 300 the bound is 300 * 95 / 100 = 285 ms; for 0 it always holds.
    QVERIFY2(timer.elapsed() >= minMs * 95 / 100, qPrintable(QString::number(timer.elapsed())));  // coarse timers may fire 5 % early
    if (error.isEmpty()) {
        QVERIFY(reply);
        QVERIFY(*reply == Json::parse(body.toStdString()));
    }
}

void TestXtreamClient::sendsTheAccountAndParameters()
{
    HttpTestServer server;
    server.route("/player_api.php", HttpTestResponse::text("{}", "application/json"));
    server.route("/other", HttpTestResponse::text("{}", "application/json"));
    server.route("/moved", HttpTestResponse::redirect(302, "/other"));
    auto http = std::make_shared<HttpClient>();
    XtreamClient client(accountOn(server), http, {.timeout = 7s, .retries = 2});
    QCOMPARE(http->connectTimeout(), 7000ms);  // the shared client takes the time-out

    // A caller's "username" must not override the account: its value is replaced, but it keeps its
    // place ahead of "vod_id".
    TextMap parameters{{"username", "evil"}, {"vod_id", "5"}};
    runTask(client.request(QStringLiteral("get_vod_info"), parameters));
    const QList<HttpTestRequest> requests = server.requests();
    QCOMPARE(requests.size(), 1);
    // The password and the action follow the caller's parameters. In this query "/" becomes %2F,
    // "?" becomes %3F and a blank becomes "+".
    QCOMPARE(requests[0].target, QByteArray("/player_api.php?username=me%2Fx%3F&vod_id=5&password=s3cret+pw&action=get_vod_info"));

    runTask(client.info(QStringLiteral("77")));
    // The id given to info() travels as "series_id".
    QVERIFY(server.requests().last().target.contains("series_id=77"));
}

void TestXtreamClient::retriesServerErrorsThenSucceeds()
{
    HttpTestServer server;
    // Atomic, so the count stays right should the handler run on a thread other than the test's.
    std::atomic<int> calls{0};
    server.handle("/player_api.php", [&](const HttpTestRequest&) {
        // The post-increment lets only the first call since the last reset see 0 and get the 502.
        if (calls++ == 0)
            return HttpTestResponse::withStatus(502);
        return HttpTestResponse::text("[{\"a\":1}]", "application/json");
    });
    XtreamClient client(accountOn(server), std::make_shared<HttpClient>());
    FrozenJson reply = runTask(client.request(QStringLiteral("get_live_streams")));
    // One failed attempt and the one that succeeded.
    QCOMPARE(calls.load(), 2);
    QCOMPARE(reply->size(), size_t(1));

    // No retries: one attempt only.
    calls = 0;
    // With the counter back at 0 the handler answers 502 again, and without a retry that first
    // answer is the result.
    XtreamClient once(accountOn(server), std::make_shared<HttpClient>(), {.timeout = 20s, .retries = 0});
    QCOMPARE(failureOf(once.request(QStringLiteral("get_live_streams"))), QStringLiteral("provider_unavailable"));
    QCOMPARE(calls.load(), 1);
}

void TestXtreamClient::timeoutsAreRetried()
{
    HttpTestServer server;
    HttpTestResponse stall;
    stall.stallBeforeHeaders = true;
    server.route("/player_api.php", stall);
    // One retry means two attempts, each given up after 200 ms because the server never sends its
    // headers.
    XtreamClient client(accountOn(server), std::make_shared<HttpClient>(), {.timeout = 200ms, .retries = 1});
    QCOMPARE(failureOf(client.request(QStringLiteral("get_live_streams"))), QStringLiteral("provider_unavailable"));
    QCOMPARE(server.requestCount("/player_api.php"), 2);

    // A refused connection is retried as well.
    quint16 closedPort = 0;
    {
        // Lives only for this block: it is there to get a port number that nothing listens on once
        // it is destroyed.
        HttpTestServer gone;
        closedPort = gone.port();
    }
    XtreamCredentials nowhere({.server = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)),
                               .username = QStringLiteral("u"), .password = QStringLiteral("p")});
    // Two retries make three attempts, and so two waits.
    XtreamClient refused(nowhere, std::make_shared<HttpClient>(), {.timeout = 1s, .retries = 2});
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(failureOf(refused.request(QStringLiteral("get_live_streams"))), QStringLiteral("provider_unavailable"));
    // 285 is 95 % of the 300 ms, the same allowance for coarse timers as in replies().
    QVERIFY2(timer.elapsed() >= 285, qPrintable(QString::number(timer.elapsed())));  // waited 100 ms and 200 ms between the attempts
}

void TestXtreamClient::cancelDuringBackOff()
{
    HttpTestServer server;
    server.route("/player_api.php", HttpTestResponse::withStatus(503));
    XtreamClient client(accountOn(server), std::make_shared<HttpClient>());
    // The timer's lambda holds a copy, and the request still sees the cancel, so copies of a token
    // must share one state.
    CancelToken token;
    // The first attempt fails at once; the token fires during the 100 ms wait after it.
    QTimer::singleShot(50, [token] { token.cancel(); });
    // The cancel wins over the 503 that started the wait; without it the code would be
    // "provider_unavailable".
    QCOMPARE(failureOf(client.request(QStringLiteral("get_live_streams"), {}, token)), QStringLiteral("cancelled"));
    // The token fires at about 50 ms, before the wait is over, so the second attempt is never
    // sent.
    QCOMPARE(server.requestCount("/player_api.php"), 1);

    // The client stays usable.
    server.route("/player_api.php", HttpTestResponse::text("{}", "application/json"));
    // An empty string from failureOf() means success.
    QCOMPARE(failureOf(client.request(QStringLiteral("get_live_streams"))), QString());
}

void TestXtreamClient::unsupportedActionSendsNothing()
{
    HttpTestServer server;
    XtreamClient client(accountOn(server), std::make_shared<HttpClient>());
    // request() and list() both have to check the action before they send; the empty request log
    // below proves it.
    QCOMPARE(failureOf(client.request(QStringLiteral("get_account_secrets"))), QStringLiteral("unsupported_action"));
    QCOMPARE(failureOf(client.list(QStringLiteral("get_user_info"))), QStringLiteral("unsupported_action"));
    QCOMPARE(server.requests().size(), 0);
    QVERIFY(XtreamClient::isAllowedAction(QStringLiteral("get_simple_data_table")));
}

void TestXtreamClient::lists_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");

    // Brackets and an escaped quote inside a string, nested values and blanks around the elements
    // would mislead a splitter that merely counts brackets.
    QTest::newRow("objects with awkward content")
        << QByteArray(" [ {\"name\":\"a}\\\"{[\",\"n\":[1,{\"x\":null}],\"e\":{}} ,{}, {\"u\":\"\\u00e9\\ud83d\\udcfa\",\"f\":1.5e3}\n] ")
        << "";
    QTest::newRow("empty list") << QByteArray("[]") << "";
    // One element that is not an object spoils the whole list, even after a good one.
    QTest::newRow("a number element") << QByteArray("[{\"a\":1},2]") << "invalid_provider_response";
    QTest::newRow("a list element") << QByteArray("[{\"a\":1},[]]") << "invalid_provider_response";
    QTest::newRow("a null element") << QByteArray("[null]") << "invalid_provider_response";
    // request() accepts an object as a reply; list() does not.
    QTest::newRow("an object reply") << QByteArray("{\"1\":{\"a\":1}}") << "invalid_provider_response";
    QTest::newRow("cut off") << QByteArray("[{\"a\":1},{\"b\":") << "invalid_provider_response";
    QTest::newRow("trailing garbage") << QByteArray("[{\"a\":1}] x") << "invalid_provider_response";
    // The byte C3 opens a two-byte sequence, but the closing quote follows it.
    QTest::newRow("malformed UTF-8") << QByteArray("[{\"a\":\"\xC3\"}]") << "invalid_provider_response";
}

void TestXtreamClient::lists()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    HttpTestServer server;
    server.route("/player_api.php", HttpTestResponse::text(body, "text/html"));
    XtreamClient client(accountOn(server), std::make_shared<HttpClient>());
    if (!error.isEmpty()) {
        // A refused reply gives no list to compare, so these rows end here.
        QCOMPARE(failureOf(client.list(QStringLiteral("get_vod_streams"))), error);
        return;
    }
    const XtreamList list = runTask(client.list(QStringLiteral("get_vod_streams")));
    // The body parsed in one go is the yardstick: list() must give the same number of objects,
    // equal and in the same order.
    const Json whole = Json::parse(body.toStdString());
    QCOMPARE(list.size(), qsizetype(whole.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        QVERIFY(list.object(i) == whole[size_t(i)]);
}

void TestXtreamClient::oversizedReplyIsRefused()
{
    // One byte over the cap: refused as a bad reply, not retried, and not held whole.
    HttpTestServer server;
    HttpTestResponse big;
    // The smallest size that is over the cap.
    big.generatedSize = XtreamClient::maxReplyBytes + 1;
    server.route("/player_api.php", big);
    XtreamClient client(accountOn(server), std::make_shared<HttpClient>());
    QCOMPARE(failureOf(client.list(QStringLiteral("get_vod_streams"))), QStringLiteral("invalid_provider_response"));
    QCOMPARE(server.requestCount("/player_api.php"), 1);
}

// A reply is decoded on a worker, never on the thread that asked: when every worker is busy as
// the reply arrives, the request waits until one is free.
void TestXtreamClient::replyDecodedOnAWorker()
{
    // A latch that stays open once released: a job that comes to wait later sees the flag and
    // passes straight through.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        void release()
        {
            {
                // The flag changes under the mutex, so a worker cannot check it, miss the
                // notification and then sleep for good.
                std::lock_guard lock(mutex);
                open = true;
            }
            opened.notify_all();
        }
    };
    // Shared with the queued jobs, which may still be running when this function has returned.
    auto gate = std::make_shared<Gate>();
    // A failed check returns early; without this the workers would stay blocked. A second release
    // after the one below does no harm.
    const auto releaseAtEnd = qScopeGuard([gate] { gate->release(); });

    HttpTestServer server;
    const QByteArray reply = R"({"info":{"name":"Series"},"episodes":{}})";
    // With 8 ideal threads this queues 4 * 8 + 8 = 40 blocking jobs.
    server.handle("/player_api.php", [gate, reply](const HttpTestRequest&) {
        // More jobs than there are workers, queued before the reply leaves: the worker that
        // fetched it takes one of them next.
        for (int i = 0; i < 4 * QThread::idealThreadCount() + 8; ++i)
            postToWorker([gate] {
                // The wait gives up the mutex while it sleeps, so many workers can be held here at
                // once.
                std::unique_lock lock(gate->mutex);
                gate->opened.wait(lock, [&] { return gate->open; });
            });
        return HttpTestResponse::text(reply, "application/json");
    });
    XtreamClient client(accountOn(server), std::make_shared<HttpClient>());

    bool done = false;
    FrozenJson result;
    // The coroutine reaches its captures through this lambda object, so the lambda must be a named
    // local that outlives the task, not a temporary.
    auto asking = [&]() -> QCoro::Task<> {
        auto requesting = client.request(QStringLiteral("get_series_info"), TextMap{{QStringLiteral("series_id"), QStringLiteral("1")}});
        result = co_await requesting;
        done = true;
    };
    // A QCoro task starts at once and runs to its first suspension. It is not passed to runTask(),
    // which would block until the gate opens.
    QCoro::Task<> task = asking();
    // Keeps the event loop turning until the server has sent the whole body.
    QTRY_VERIFY(server.bodyBytesSent() >= reply.size());
    // Still handles events, so a decode on this thread would have time to finish and set the flag.
    QTest::qWait(300);
    QVERIFY2(!done, "the reply was decoded on the calling thread");

    gate->release();
    // With the workers free again, the decode runs and the waiting coroutine resumes on this event
    // loop.
    QTRY_VERIFY(done);
    QCOMPARE(textForm(result->at("info").at("name")), QStringLiteral("Series"));
}

void TestXtreamClient::kinds()
{
    // An accepted kind comes back unchanged.
    for (const char* k : {"live", "vod", "series"})
        QCOMPARE(XtreamClient::kind(QLatin1String(k)), QLatin1String(k));
    QVERIFY_THROWS_EXCEPTION(IptvException, XtreamClient::kind(QStringLiteral("movie")));
    try {
        XtreamClient::kind(QStringLiteral("Live"));
        // Reached only if nothing was thrown.
        QFAIL("a kind in another letter case was accepted");
    } catch (const IptvException& e) {
        QCOMPARE(e.code(), QStringLiteral("unsupported_kind"));
    }
}

// Provides the application object, without a GUI, that the timers and the event loop need.
QTEST_GUILESS_MAIN(TestXtreamClient)
#include "tst_xtream_client.moc"
