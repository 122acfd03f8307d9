/*
 * Checks how PlaylistImporter turns an address into a stream of bytes: which addresses it accepts,
 * how it follows redirects, its timeouts and its size limit. The redirect tests set up routes on
 * an HttpTestServer, run a download through outcome() and compare the resulting text. The server's
 * record of requests then shows where the download stopped, which the text alone can't prove. The
 * size tests need no server and feed limitBytes() from a RepeatingSource. A function ending in
 * _data fills the table from which its namesake runs once per row.
 */
#include "data/playlist_importer.h"
#include "sourcekit/iptv_exception.h"
#include "support/http_test_server.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// Only nullopt ends the loop; an empty chunk would just add nothing. What next() throws passes
// through to the caller.
QByteArray readAll(ByteSource& source)
{
    QByteArray all;
    while (std::optional<QByteArray> chunk = source.next())
        all += *chunk;
    return all;
}

// The outcome of a download: the body, or the failure's code (with ":<status>" for HTTP statuses).
QString outcome(PlaylistImporter& importer, const QUrl& url, QByteArray* body = nullptr)
{
    try {
        // Opening and reading stand in the same try block, so a failure at either stage becomes a
        // text. The body is stored after the last chunk, and a failed download leaves the caller's
        // variable as it was.
        std::unique_ptr<ByteSource> source = runTask(importer.download(url));
        const QByteArray bytes = readAll(*source);
        if (body)
            *body = bytes;
        return QStringLiteral("ok");
    } catch (const HttpError& e) {
        // The exception's text must be exactly its code. A difference gives a text that no row
        // expects, so each test that expects a failure checks this as well.
        if (QString::fromUtf8(e.what()) != e.code())
            return QStringLiteral("text differs from code");
        // A status of 0 adds nothing: code bad_status with 404 becomes "bad_status:404", while a
        // code without a status stays bare.
        return e.status() ? e.code() + QLatin1Char(':') + QString::number(e.status()) : e.code();
    } catch (const CodedError& e) {
        if (QString::fromUtf8(e.what()) != e.code())
            return QStringLiteral("text differs from code");
        return e.code();
    }
}

// The same chunk, over and over, up to a total; counts what it handed out.
class RepeatingSource final : public ByteSource {
public:
    // The total is in bytes. The chunk must not be empty unless the total is 0, as an empty one
    // would never bring left_ down and next() would go on for ever.
    RepeatingSource(QByteArray chunk, qint64 total) : chunk_(std::move(chunk)), left_(total) {}
    std::optional<QByteArray> next() override
    {
        if (cancelled || left_ <= 0)
            return std::nullopt;
        // The last chunk is cut to what is left: 1000 bytes in chunks of 7 come as 142 whole ones
        // (994 bytes) and one of 6.
        const qint64 n = std::min<qint64>(left_, chunk_.size());
        left_ -= n;
        return n == chunk_.size() ? chunk_ : chunk_.left(n);
    }
    void cancel() override { cancelled = true; }
    bool cancelled = false;

private:
    QByteArray chunk_;
    qint64 left_;
};

}  // namespace

class TestPlaylistDownload : public QObject {
    Q_OBJECT
private slots:
    void validatedUrl_data();
    void validatedUrl();
    void redirects_data();
    void redirects();
    void relativeLocationsResolveAgainstTheirResponse();
    void tlsRedirects();
    void endlessRedirectBodyIsNotDrained();
    void clientTimeouts();
    void byteCap_data();
    void byteCap();
    void defaultByteCapBoundary();
};

void TestPlaylistDownload::validatedUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");  // the address, or the failure code
    QTest::newRow("blanks trimmed") << "  http://a.example/list.m3u \t" << "http://a.example/list.m3u";
    QTest::newRow("anything after the host") << "https://a.example:8443/p?q=1#f" << "https://a.example:8443/p?q=1#f";
    // User information is refused under https too, with or without a password.
    QTest::newRow("user information over https") << "https://me:pw@a.example/x" << "invalid_url";
    QTest::newRow("user name only") << "http://me@a.example/x" << "invalid_url";
    QTest::newRow("other scheme") << "ftp://a.example/x" << "invalid_url";
    QTest::newRow("no host") << "http:///x" << "invalid_url";
    QTest::newRow("not an address") << "just words" << "invalid_url";
    QTest::newRow("empty") << "" << "invalid_url";
    QTest::newRow("broken host") << "http://a b/" << "invalid_url";
}

void TestPlaylistDownload::validatedUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QString got;
    try {
        got = PlaylistImporter::validatedUrl(text).toString();
    } catch (const FormatError& e) {
        got = e.code();
        QCOMPARE(QString::fromUtf8(e.what()), got);
    }
    QCOMPARE(got, expected);
}

void TestPlaylistDownload::redirects_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("expected");
    // Counts all requests, the first included. chain5 asks for /r0 to /r4 and then the list, which
    // makes 6; chain6 asks for /r0 to /r5, also 6, and the answer of /r5 is the sixth redirect.
    QTest::addColumn<int>("requests");
    QTest::newRow("five redirects then the list") << "chain5" << "ok" << 6;
    QTest::newRow("a sixth redirect is refused without a seventh request") << "chain6" << "too_many_redirects" << 6;
    QTest::newRow("404 is not followed up") << "missing" << "bad_status:404" << 1;
    QTest::newRow("503 fails with its status") << "unavailable" << "bad_status:503" << 1;
    QTest::newRow("redirect without location") << "nolocation" << "bad_redirect" << 1;
    QTest::newRow("two location headers") << "twolocations" << "multiple_header_values" << 1;
    QTest::newRow("location with another scheme") << "ftp" << "invalid_url" << 1;
    QTest::newRow("location with user information") << "userinfo" << "invalid_url" << 1;
}

void TestPlaylistDownload::redirects()
{
    QFETCH(QString, scenario);
    QFETCH(QString, expected);
    QFETCH(int, requests);

    HttpTestServer server;
    server.route("/list.m3u", HttpTestResponse::text("#EXTM3U\n"));
    for (int i = 0; i < 4; ++i)
        server.route("/r" + QByteArray::number(i), HttpTestResponse::redirect(302, "/r" + QByteArray::number(i + 1)));
    // The fifth redirect, and the point where the two chains part. The statuses 301, 302 and 307
    // are mixed along the way, so following is not tied to one of them.
    server.route("/r4", HttpTestResponse::redirect(301, scenario == QLatin1String("chain6") ? "/r5" : "/list.m3u"));
    server.route("/r5", HttpTestResponse::redirect(307, "/list.m3u"));
    server.route("/missing", HttpTestResponse::withStatus(404));
    server.route("/unavailable", HttpTestResponse::withStatus(503));
    server.route("/nolocation", HttpTestResponse::withStatus(302));
    // A second Location beside the one redirect() sets. Both targets exist on the server, so
    // following either would show as more than one request.
    HttpTestResponse two = HttpTestResponse::redirect(302, "/list.m3u");
    two.headers.append(std::pair<QByteArray, QByteArray>("Location", "/r1"));
    server.route("/twolocations", two);
    server.route("/ftp", HttpTestResponse::redirect(302, "ftp://127.0.0.1/list.m3u"));
    server.route("/userinfo", HttpTestResponse::redirect(302, "http://me:pw@127.0.0.1/list.m3u"));

    const QString start = scenario.startsWith(QLatin1String("chain")) ? QStringLiteral("/r0") : QLatin1Char('/') + scenario;
    PlaylistImporter importer(nullptr);
    QByteArray body;
    QCOMPARE(outcome(importer, server.url(start), &body), expected);
    QCOMPARE(server.requests().size(), requests);
    if (expected == QLatin1String("ok"))
        QCOMPARE(body, QByteArray("#EXTM3U\n"));
}

void TestPlaylistDownload::relativeLocationsResolveAgainstTheirResponse()
{
    HttpTestServer server;
    // "next?x=1" against /a/b/start gives /a/b/next?x=1, and "../c/final.m3u" against that gives
    // /a/c/final.m3u. The route is set without the query, while the recorded target keeps it.
    server.route("/a/b/start", HttpTestResponse::redirect(302, "next?x=1"));
    server.route("/a/b/next", HttpTestResponse::redirect(302, "../c/final.m3u"));
    server.route("/a/c/final.m3u", HttpTestResponse::text("#EXTM3U\n"));
    PlaylistImporter importer(nullptr);
    QCOMPARE(outcome(importer, server.url(QStringLiteral("/a/b/start"))), QStringLiteral("ok"));
    const QList<HttpTestRequest> requests = server.requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[1].target, QByteArray("/a/b/next?x=1"));
    QCOMPARE(requests[2].target, QByteArray("/a/c/final.m3u"));
}

void TestPlaylistDownload::tlsRedirects()
{
    QTemporaryDir dir;
    QString certificate, key;
    QVERIFY(makeTestCertificate(dir.path(), &certificate, &key));
    HttpTestServer server;
    QVERIFY(server.enableTls(certificate, key));
    server.route("/list.m3u", HttpTestResponse::text("#EXTM3U\n"));
    server.route("/up", HttpTestResponse::redirect(302, server.httpsUrl(QStringLiteral("/list.m3u")).toEncoded()));
    server.route("/down", HttpTestResponse::redirect(302, server.url(QStringLiteral("/list.m3u")).toEncoded()));

    PlaylistImporter importer(nullptr);
    // The certificate was made for this test, so the client has to be given it as an authority, or
    // the https requests would fail before a redirect is judged.
    importer.httpClient()->setCaFile(certificate);
    // http to https is followed.
    QCOMPARE(outcome(importer, server.url(QStringLiteral("/up"))), QStringLiteral("ok"));
    QCOMPARE(server.requestCount("/list.m3u"), 1);
    // https to http is refused before the http address is asked.
    QCOMPARE(outcome(importer, server.httpsUrl(QStringLiteral("/down"))), QStringLiteral("redirect_downgrade"));
    QCOMPARE(server.requestCount("/list.m3u"), 1);
}

void TestPlaylistDownload::endlessRedirectBodyIsNotDrained()
{
    // A redirect whose body would take minutes to arrive in full.
    HttpTestServer server;
    HttpTestResponse trickle = HttpTestResponse::redirect(302, "/list.m3u");
    // At 16 KiB every 20 ms, 819,200 bytes a second, these 1,000,000,000 bytes take about 20
    // minutes. Without a length in the headers the client can't tell how much is still to come.
    trickle.generatedSize = 1'000'000'000;
    trickle.noContentLength = true;
    trickle.bytesPerInterval = 16 * 1024;
    trickle.intervalMs = 20;
    server.route("/slow", trickle);
    server.route("/list.m3u", HttpTestResponse::text("#EXTM3U\n"));
    PlaylistImporter importer(nullptr);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(outcome(importer, server.url(QStringLiteral("/slow"))), QStringLiteral("ok"));
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(server.bodyBytesSent() < 10 * 1024 * 1024);
}

void TestPlaylistDownload::clientTimeouts()
{
    PlaylistImporter importer(nullptr);
    QCOMPARE(importer.httpClient()->connectTimeout(), std::chrono::milliseconds(15'000));
    QCOMPARE(importer.httpClient()->receiveTimeout(), std::chrono::milliseconds(30'000));
}

void TestPlaylistDownload::byteCap_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<bool>("passes");
    QTest::newRow("exactly the cap in one chunk") << 1000 << 1000 << true;
    QTest::newRow("exactly the cap in pieces") << 1000 << 7 << true;
    // 142 chunks bring 994 bytes and the 143rd makes 1001, so the cap is passed only after many
    // chunks that fit.
    QTest::newRow("one byte over in the last chunk") << 1001 << 7 << false;
    QTest::newRow("one chunk over the cap") << 1001 << 1001 << false;
    QTest::newRow("empty") << 0 << 7 << true;
}

void TestPlaylistDownload::byteCap()
{
    QFETCH(int, total);
    QFETCH(int, chunk);
    QFETCH(bool, passes);
    auto source = std::make_unique<RepeatingSource>(QByteArray(chunk, 'x'), total);
    // Ownership moves into the limited source; this pointer is kept for reading the flag and must
    // not be used once limited is gone.
    RepeatingSource* raw = source.get();
    auto limited = PlaylistImporter::limitBytes(std::move(source), 1000);
    qint64 passed = 0;
    QString error;
    try {
        while (std::optional<QByteArray> c = limited->next())
            passed += c->size();
    } catch (const FormatError& e) {
        error = e.code();
    }
    if (passes) {
        QCOMPARE(error, QString());
        QCOMPARE(passed, qint64(total));
    } else {
        QCOMPARE(error, QStringLiteral("too_large"));
        // What came through before the failure must fit the cap, so the bytes beyond it were not
        // handed out first.
        QVERIFY(passed <= 1000);
        QVERIFY(raw->cancelled);
    }

    // Cancelling the result cancels the source.
    auto other = std::make_unique<RepeatingSource>(QByteArray(10, 'x'), 100);
    RepeatingSource* otherRaw = other.get();
    auto otherLimited = PlaylistImporter::limitBytes(std::move(other));
    otherLimited->cancel();
    QVERIFY(otherRaw->cancelled);
}

void TestPlaylistDownload::defaultByteCapBoundary()
{
    const QByteArray mebibyte(1 << 20, 'x');
    // Exactly the default cap passes and one byte more fails. The source hands out the same 1 MiB
    // block over and over, so the whole total is never held in memory here.
    for (qint64 extra : {0, 1}) {
        auto limited = PlaylistImporter::limitBytes(
            std::make_unique<RepeatingSource>(mebibyte, PlaylistImporter::defaultMaxBytes + extra));
        qint64 passed = 0;
        bool failed = false;
        try {
            while (std::optional<QByteArray> c = limited->next())
                passed += c->size();
        } catch (const FormatError&) {
            failed = true;
        }
        QCOMPARE(failed, extra == 1);
        if (!failed)
            QCOMPARE(passed, PlaylistImporter::defaultMaxBytes);
    }
}

// Gives main() a QCoreApplication without a GUI. The .moc include has to follow the class, since
// the code in it refers to the class.
QTEST_GUILESS_MAIN(TestPlaylistDownload)
#include "tst_playlist_download.moc"
