/*
 * Tests version comparison, manifest parsing and the full update request, the last against a local
 * TLS server. The server, a client that accepts its certificate and the NUVARO_MAKER_SITE_URL
 * variable are set up once and shared, so a slot that changes the variable has to put it back. The
 * expected values fit a running version of 1.0.11. Slots that send a request first route the
 * answer they need on the shared server, and an empty optional stands for no release.
 */
#include "base/http_client.h"
#include "cloud/update_check.h"
#include "support/http_test_server.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro;
using nuvaro::test::HttpTestResponse;
using nuvaro::test::HttpTestServer;
using nuvaro::test::runTask;

// QTest stores data cells by meta type, so addColumn and QFETCH need this to carry an optional
// string.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Builds a manifest with a fixed windows entry next to the one under test. The windows version,
// 9.9.9, is higher than the others used here, so code that picked the wrong platform's entry would
// show up as an offer of 9.9.9.
QByteArray manifest(const char* version, const char* url = "https://dl.example.com/nuvaro.tar.gz",
                    const char* key = "linux")
{
    const char* form = R"({"windows":{"version":"9.9.9","url":"https://dl.example.com/w.exe"},"%1":{"version":"%2","url":"%3"}})";
    // The three-argument arg() fills all the places in one pass, so a percent sign inside a
    // version or address is not replaced again.
    return QString::fromLatin1(form)
        .arg(QString::fromLatin1(key), QString::fromLatin1(version), QString::fromLatin1(url))
        .toUtf8();
}

}  // namespace

class TestCloudUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void isNewer_data();
    void isNewer();
    void parseManifest_data();
    void parseManifest();
    void check_data();
    void check();
    void timeOutGivesNone();
    void siteMustBeHttps();

private:
    // Declared first and so destroyed last: the client and the server go before the folder made
    // for their certificate.
    QTemporaryDir dir_;
    QString certificate_;
    QString key_;
    std::unique_ptr<HttpTestServer> server_;
    std::shared_ptr<HttpClient> client_;
};

void TestCloudUpdate::initTestCase()
{
    QVERIFY(test::makeTestCertificate(dir_.path(), &certificate_, &key_));
    server_ = std::make_unique<HttpTestServer>();
    QVERIFY(server_->enableTls(certificate_, key_));
    client_ = std::make_shared<HttpClient>();
    // The server's own certificate is the client's CA, so the handshake succeeds without the
    // system's root certificates.
    client_->setCaFile(certificate_);
    // A path on the site's address does not move the manifest off the root.
    qputenv("NUVARO_MAKER_SITE_URL", server_->httpsUrl(QStringLiteral("/some/page")).toString().toUtf8());
}

void TestCloudUpdate::cleanupTestCase() { qunsetenv("NUVARO_MAKER_SITE_URL"); }

void TestCloudUpdate::isNewer_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("newer");
    for (const char* v : {"1.0.12", "1.1", "2", "1.0.11.1", "1.0.12+1", " 1.0.12 ", "10.0.0"})
        QTest::newRow(v) << QString::fromLatin1(v) << true;
    for (const char* v : {"1.0.11", "1.0.11+928", "1.0.11+", "1.0.11.0", "1.0.10.99", "1.0", "0.99.99", "1.0.x", "",
                          "1.0.11.0.1", "1..12", "-1.0.12", "1.0.12a", "1.0.+12", "99999999999999999999"})
        QTest::newRow(*v ? v : "empty") << QString::fromLatin1(v) << false;
}

void TestCloudUpdate::isNewer()
{
    QFETCH(QString, version);
    QFETCH(bool, newer);
    // The qualifier is needed because the slot of the same name hides the free function inside
    // this class.
    QCOMPARE(nuvaro::isNewer(version), newer);
}

void TestCloudUpdate::parseManifest_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QString>>("version");  // none: refused

    QTest::newRow("newer") << manifest("1.0.12") << std::optional<QString>(QStringLiteral("1.0.12"));
    QTest::newRow("not newer is still an entry") << manifest("1.0.11") << std::optional<QString>(QStringLiteral("1.0.11"));
    QTest::newRow("refused version") << manifest("1.0.x") << std::optional<QString>();
    QTest::newRow("five parts") << manifest("1.0.11.0.1") << std::optional<QString>();
    QTest::newRow("empty version") << manifest("") << std::optional<QString>();
    QTest::newRow("http address") << manifest("1.0.12", "http://dl.example.com/n.tar.gz") << std::optional<QString>();
    // The scheme is right but the third slash leaves the host empty, so checking the scheme alone
    // would let this through.
    QTest::newRow("address without host") << manifest("1.0.12", "https:///n.tar.gz") << std::optional<QString>();
    // This body holds a windows and an android entry; neither may stand in for the linux one that
    // is asked for.
    QTest::newRow("only a windows entry") << manifest("1.0.12", "https://dl.example.com/n", "android")
                                          << std::optional<QString>();
    QTest::newRow("entry not an object") << QByteArray(R"({"linux":"1.0.12"})") << std::optional<QString>();
    // A bare 2 would count as newer if it were turned into text, so the value's JSON type has to
    // be checked too.
    QTest::newRow("version a number") << QByteArray(R"({"linux":{"version":2,"url":"https://dl.example.com/n"}})")
                                      << std::optional<QString>();
    QTest::newRow("list body") << QByteArray(R"([{"linux":{}}])") << std::optional<QString>();
    QTest::newRow("not JSON") << QByteArray("<html>") << std::optional<QString>();
}

void TestCloudUpdate::parseManifest()
{
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QString>, version);
    const auto release = nuvaro::parseManifest(body, QStringLiteral("linux"));
    QCOMPARE(release ? std::optional<QString>(release->version) : std::nullopt, version);
}

void TestCloudUpdate::check_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QString>>("dismissed");
    QTest::addColumn<std::optional<QString>>("offered");

    const auto v = [](const char* s) { return std::optional<QString>(QString::fromLatin1(s)); };
    QTest::newRow("newer") << 200 << manifest("1.0.12") << std::optional<QString>() << v("1.0.12");
    QTest::newRow("not newer") << 200 << manifest("1.0.11+999") << std::optional<QString>() << std::optional<QString>();
    QTest::newRow("refused version") << 200 << manifest("1.0.x") << std::optional<QString>() << std::optional<QString>();
    QTest::newRow("http address") << 200 << manifest("1.0.12", "http://dl.example.com/n") << std::optional<QString>()
                                  << std::optional<QString>();
    QTest::newRow("dismissed") << 200 << manifest("1.0.12") << v("1.0.12") << std::optional<QString>();
    QTest::newRow("a later one than dismissed") << 200 << manifest("1.0.13") << v("1.0.12") << v("1.0.13");
    // Both texts compare as the same version number, yet only the exact text that was dismissed is
    // held back, so 1.0.12+5 is offered.
    QTest::newRow("dismissed compares the text") << 200 << manifest("1.0.12+5") << v("1.0.12") << v("1.0.12+5");
    QTest::newRow("no linux entry") << 200 << manifest("1.0.12", "https://dl.example.com/n", "macos")
                                    << std::optional<QString>() << std::optional<QString>();
    // The body is a good, newer manifest in this row and the next, so only the status can be what
    // refuses it.
    QTest::newRow("error status") << 500 << manifest("1.0.12") << std::optional<QString>() << std::optional<QString>();
    QTest::newRow("not found") << 404 << manifest("1.0.12") << std::optional<QString>() << std::optional<QString>();
    QTest::newRow("non-object body") << 200 << QByteArray("[1,2]") << std::optional<QString>() << std::optional<QString>();
    QByteArray padded = manifest("1.0.12");
    // Spaces after the opening brace keep the JSON valid while the body grows to the limit plus
    // the manifest's own length. Only the size check can refuse it.
    padded.insert(1, QByteArray(int(kManifestMaxBytes), ' '));
    QTest::newRow("body over 64 KiB") << 200 << padded << std::optional<QString>() << std::optional<QString>();
}

void TestCloudUpdate::check()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QString>, dismissed);
    QFETCH(std::optional<QString>, offered);

    HttpTestResponse r = HttpTestResponse::text(body, "application/json");
    r.status = status;
    server_->route("/nuvaro-versions.json", r);
    const auto release = runTask(checkForUpdate(dismissed, runTask(updatePlatform()), client_));
    QCOMPARE(release ? std::optional<QString>(release->version) : std::nullopt, offered);
    // Rows that end in an offer use the default address of manifest(), so one expected value fits
    // them all.
    if (release)
        QCOMPARE(release->url, QStringLiteral("https://dl.example.com/nuvaro.tar.gz"));
    QVERIFY(server_->requestCount("/nuvaro-versions.json") > 0);
}

void TestCloudUpdate::timeOutGivesNone()
{
    HttpTestResponse stalled = HttpTestResponse::text(manifest("1.0.12"));
    // The body names a newer version, so an empty result shows that the client gave up before it
    // got an answer.
    stalled.stallBeforeHeaders = true;
    server_->route("/nuvaro-versions.json", stalled);
    QElapsedTimer t;
    t.start();
    QCOMPARE(runTask(checkForUpdate(std::nullopt, QStringLiteral("linux"), client_)), std::optional<LatestRelease>());
    // The lower bound shows that the request really waited and did not fail at once; the upper one
    // shows that the wait ends.
    QVERIFY2(t.elapsed() >= 5'500 && t.elapsed() < 15'000, qPrintable(QString::number(t.elapsed())));
}

void TestCloudUpdate::siteMustBeHttps()
{
    server_->route("/nuvaro-versions.json", HttpTestResponse::text(manifest("1.0.12")));
    const QByteArray previous = qgetenv("NUVARO_MAKER_SITE_URL");
    // Earlier slots used the same server and path, so the check is that the count does not grow,
    // not that it is zero.
    const int before = server_->requestCount("/nuvaro-versions.json");
    qputenv("NUVARO_MAKER_SITE_URL", server_->url(QStringLiteral("/")).toString().toUtf8());  // plain http
    QVERIFY(!updateManifestUrl());
    QCOMPARE(runTask(checkForUpdate(std::nullopt, QStringLiteral("linux"), client_)), std::optional<LatestRelease>());
    qputenv("NUVARO_MAKER_SITE_URL", previous);
    QCOMPARE(server_->requestCount("/nuvaro-versions.json"), before);

    // Without the override, the build setting is the site.
    qunsetenv("NUVARO_MAKER_SITE_URL");
    const auto built = updateManifestUrl();
    // Put back before the checks, because a failing QVERIFY or QCOMPARE returns from the function
    // at once.
    qputenv("NUVARO_MAKER_SITE_URL", previous);
    QVERIFY(built);
    QCOMPARE(built->scheme(), QStringLiteral("https"));
    QCOMPARE(built->path(), QStringLiteral("/nuvaro-versions.json"));
}

QTEST_GUILESS_MAIN(TestCloudUpdate)
#include "tst_cloud_update.moc"
