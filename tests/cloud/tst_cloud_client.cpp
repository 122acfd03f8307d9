/*
 * Drives CloudClient over local HTTP against a fake service and checks what it sends, what it
 * makes of the replies and which CloudException code each failure becomes. A typical test queues a
 * reply or registers a device, runs one client call to its end, then looks at the requests the
 * fake recorded. Failures are mostly compared through failureCode, where an empty text stands for
 * success. Tests that need the service start their own in each run, so queued replies and request
 * counts never leak between rows. Queued replies are used up in order, one per request.
 */
#include "base/async.h"
#include "base/sha256.h"
#include "cloud/cloud_client.h"
#include "support/fake_cloud_service.h"
#include "support/test_env.h"

#include <QRegularExpression>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// Registered with the fake through addDevice where a test needs a known device; other tests queue
// their replies and need no registration.
const QString kToken = QStringLiteral("tok-secret-0123");

// The code of the CloudException the task fails with; "" when it succeeds, "other" for anything else.
template <typename T>
QString failureCode(QCoro::Task<T> task)
{
    try {
        // The task is moved in because QCoro tasks can't be copied. Its value is dropped, since
        // only success or failure matters here.
        runTask(std::move(task));
        return QString();
    } catch (const CloudException& e) {
        return e.code();
    } catch (...) {
        // No test expects "other", so an exception of a different type shows up as a failed
        // comparison.
        return QStringLiteral("other");
    }
}

// Builds a JSON reply with a chosen status; the status is set afterwards because the text helper
// takes only body and content type.
HttpTestResponse jsonBody(int status, const QByteArray& body)
{
    HttpTestResponse r = HttpTestResponse::text(body, "application/json");
    r.status = status;
    return r;
}

}  // namespace

// Qt Test runs a slot once for each row made by the slot of the same name with the _data ending.
class TestCloudClient : public QObject {
    Q_OBJECT
private slots:
    void baseAddress_data();
    void baseAddress();
    void baseAddressFromEnvironment();
    void errorMapping_data();
    void errorMapping();
    void transportFailures();
    void replyCaps_data();
    void replyCaps();
    void pairingPreChecks_data();
    void pairingPreChecks();
    void pushPreChecks_data();
    void pushPreChecks();
    void beginPairingRequestAndChallenge();
    void beginPairingReplyChecks_data();
    void beginPairingReplyChecks();
    void pollPairingAnswers_data();
    void pollPairingAnswers();
    void deviceConfigReading();
    void syncPullLeniencies();
    void syncPushBody();
    void commandPollReading_data();
    void commandPollReading();
    void commandPollCancelled();
    void acksAndMessages();
    void randomHexShape();
};

void TestCloudClient::baseAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("kept");  // empty: refused with invalid_config

    QTest::newRow("https adds the final slash")
        << "https://cloud.example.org/functions/v1" << "https://cloud.example.org/functions/v1/";
    QTest::newRow("https with final slash") << "https://cloud.example.org/functions/v1/"
                                            << "https://cloud.example.org/functions/v1/";
    QTest::newRow("https with port") << "https://cloud.example.org:8443/functions/v1"
                                     << "https://cloud.example.org:8443/functions/v1/";
    // Plain http is accepted for this host and the two in the next rows; other hosts need https.
    QTest::newRow("http localhost") << "http://localhost:54321/functions/v1" << "http://localhost:54321/functions/v1/";
    QTest::newRow("http loopback") << "http://127.0.0.1/functions/v1" << "http://127.0.0.1/functions/v1/";
    QTest::newRow("http emulator host") << "http://10.0.2.2:8000/functions/v1" << "http://10.0.2.2:8000/functions/v1/";
    QTest::newRow("http other host") << "http://cloud.example.org/functions/v1" << "";
    // The host has to match as a whole. A check of its beginning alone would let this one through.
    QTest::newRow("http look-alike host") << "http://localhost.example.org/functions/v1" << "";
    // Only the one loopback address is accepted, not the whole 127 range.
    QTest::newRow("http other loopback") << "http://127.0.0.2/functions/v1" << "";
    QTest::newRow("query") << "https://cloud.example.org/functions/v1?x=1" << "";
    // A bare question mark already counts as a query, although the query text is empty, so testing
    // that text for emptiness would not be enough.
    QTest::newRow("empty query") << "https://cloud.example.org/functions/v1?" << "";
    QTest::newRow("fragment") << "https://cloud.example.org/functions/v1#top" << "";
    QTest::newRow("user info") << "https://user:pw@cloud.example.org/functions/v1" << "";
    // A user name without a password is refused as well.
    QTest::newRow("user name only") << "https://user@cloud.example.org/functions/v1" << "";
    QTest::newRow("ftp") << "ftp://cloud.example.org/functions/v1" << "";
    QTest::newRow("no host") << "https:///functions/v1" << "";
    QTest::newRow("relative") << "/functions/v1" << "";
    QTest::newRow("empty") << "" << "";
}

void TestCloudClient::baseAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, kept);
    try {
        CloudClient client(address);
        // Reaching this point means the constructor did not throw, which is wrong for rows with no
        // kept address.
        QVERIFY2(!kept.isEmpty(), "the address should have been refused");
        QCOMPARE(client.baseAddress().toString(), kept);
        // Endpoint names go below the functions path, not in place of its last segment.
        QCOMPARE(client.endpointAddress(QStringLiteral("device-config")).toString(), kept + "device-config");
    } catch (const CloudException& e) {
        QVERIFY2(kept.isEmpty(), "a valid address was refused");
        QCOMPARE(e.code(), QStringLiteral("invalid_config"));
        // The printed form carries the code and nothing else, in particular not the refused
        // address, which may hold a password.
        QCOMPARE(e.toString(), QStringLiteral("CloudException(invalid_config)"));
    }
}

void TestCloudClient::baseAddressFromEnvironment()
{
    // Remembered so that the variable can be put back at the end, as the environment is shared by
    // the whole test process.
    const QByteArray before = qgetenv("NUVARO_CLOUD_BASE_URL");
    qputenv("NUVARO_CLOUD_BASE_URL", "http://127.0.0.1:9/functions/v1");
    // The variable is read at each call: the value set a moment ago is seen here, and after the
    // unset the call gives the built-in address.
    QCOMPARE(cloudServiceBaseAddress(), QStringLiteral("http://127.0.0.1:9/functions/v1"));
    qunsetenv("NUVARO_CLOUD_BASE_URL");
    // The build's own setting is an https address the client accepts.
    const QString built = cloudServiceBaseAddress();
    QVERIFY(built.startsWith(QStringLiteral("https://")));
    // The constructor throws on a refused address, which would fail the test at this line.
    CloudClient client(built);
    QVERIFY(client.baseAddress().path().endsWith(QStringLiteral("/functions/v1/")));
    // Put back only when there was a value; otherwise the variable stays unset.
    if (!before.isEmpty())
        qputenv("NUVARO_CLOUD_BASE_URL", before);
}

void TestCloudClient::errorMapping_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");

    const QByteArray json = "application/json";
    // One row for each code the client itself lists as coming from the service, so a code added to
    // that list is covered without a change here.
    for (const QString& c : CloudException::serviceCodes()) {
        QTest::addRow("400 %s", qPrintable(c))
            << 400 << json << QByteArray(R"({"error":{"code":")" + c.toLatin1() + R"("}})") << c;
    }
    // The code in the body decides, not the status: a 500 with a known code gives that code.
    QTest::newRow("500 queue_full") << 500 << json << QByteArray(R"({"error":{"code":"queue_full","message":"x"}})")
                                    << "queue_full";
    QTest::newRow("404 html") << 404 << QByteArray("text/html") << QByteArray("<html>not here</html>") << "unavailable";
    QTest::newRow("400 unknown code") << 400 << json << QByteArray(R"({"error":{"code":"teapot"}})") << "unavailable";
    // A code the client raises for its own failures is not accepted from a reply, so "network"
    // keeps meaning that no complete reply arrived.
    QTest::newRow("400 client-only code") << 400 << json << QByteArray(R"({"error":{"code":"network"}})")
                                          << "unavailable";
    QTest::newRow("400 code not text") << 400 << json << QByteArray(R"({"error":{"code":401}})") << "unavailable";
    QTest::newRow("400 error is text") << 400 << json << QByteArray(R"({"error":"forbidden"})") << "unavailable";
    // The status alone is not translated: a 401 without a code in its body is "unavailable", not
    // "unauthorized".
    QTest::newRow("401 empty body") << 401 << json << QByteArray() << "unavailable";
    QTest::newRow("302 not followed") << 302 << json << QByteArray("{}") << "unavailable";
    // A success status is not enough; the body must be a JSON object, and the rows below add the
    // members and types it needs.
    QTest::newRow("200 list") << 200 << json << QByteArray("[]") << "unavailable";
    QTest::newRow("200 null") << 200 << json << QByteArray("null") << "unavailable";
    QTest::newRow("200 not json") << 200 << QByteArray("text/plain") << QByteArray("ok") << "unavailable";
    QTest::newRow("200 missing device_id") << 200 << json << QByteArray(R"({"playlists":[]})") << "unavailable";
    QTest::newRow("200 device_id not text") << 200 << json << QByteArray(R"({"device_id":7,"playlists":[]})")
                                            << "unavailable";
    QTest::newRow("200 playlists not list") << 200 << json << QByteArray(R"({"device_id":"d","playlists":{}})")
                                            << "unavailable";
    QTest::newRow("200 good") << 200 << json << QByteArray(R"({"device_id":"d","playlists":[]})") << "";
    // The upper end of the 2xx range still counts as success.
    QTest::newRow("299 good") << 299 << json << QByteArray(R"({"device_id":"d","playlists":[]})") << "";
}

void TestCloudClient::errorMapping()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, code);

    FakeCloudService cloud;
    HttpTestResponse reply = HttpTestResponse::text(body, contentType);
    reply.status = status;
    // A redirect needs a target, or there would be nothing for the client to follow and the row
    // would show nothing.
    if (status == 302)
        reply.headers.append(std::pair<QByteArray, QByteArray>("Location", "/elsewhere"));
    cloud.replyNext(QStringLiteral("device-config"), reply);
    CloudClient client(cloud.baseAddress());
    QCOMPARE(failureCode(client.deviceConfig(kToken)), code);
    // One request for each call, so a failed one is not tried again behind the caller's back.
    QCOMPARE(cloud.requestCount(QStringLiteral("device-config")), 1);
}

void TestCloudClient::transportFailures()
{
    // Nobody listening: the request never got a response.
    int freePort = 0;
    {
        // Lives only in this block: its port is noted, and when the block ends nothing listens
        // there any more.
        HttpTestServer gone;
        freePort = gone.port();
    }
    CloudClient refused(QStringLiteral("http://127.0.0.1:%1/functions/v1").arg(freePort));
    // "network" stands for a missing or incomplete reply, "unavailable" for a reply that came but
    // can't be used.
    QCOMPARE(failureCode(refused.deviceConfig(kToken)), QStringLiteral("network"));

    // The connection ends before the reply is complete.
    FakeCloudService cloud;
    HttpTestResponse cut = jsonBody(200, R"({"device_id":"d","playlists":[]})");
    // The content would be valid, but the connection closes after 5 bytes, so the result depends
    // on the cut alone.
    cut.dropAfterBytes = 5;
    cloud.replyNext(QStringLiteral("device-config"), cut);
    CloudClient client(cloud.baseAddress());
    QCOMPARE(failureCode(client.deviceConfig(kToken)), QStringLiteral("network"));
}

void TestCloudClient::replyCaps_data()
{
    QTest::addColumn<QString>("operation");
    // Length of the filler text; the reply is longer by the JSON around it. Rows cast to qint64
    // because the type given must be the type of the column.
    QTest::addColumn<qint64>("padding");
    QTest::addColumn<QString>("code");

    // Configuration and pull replies may reach 8 MiB, the others 1 MiB.
    QTest::newRow("config 2 MiB") << "config" << qint64(2) * 1024 * 1024 << "";
    // The filler alone is 10 bytes over the cap, so the exact size of the JSON around it doesn't
    // matter.
    QTest::newRow("config over 8 MiB") << "config" << qint64(8) * 1024 * 1024 + 10 << "unavailable";
    QTest::newRow("pull 2 MiB") << "pull" << qint64(2) * 1024 * 1024 << "";
    QTest::newRow("pull over 8 MiB") << "pull" << qint64(8) * 1024 * 1024 + 10 << "unavailable";
    // The filler has 1048576 - 100 = 1048476 bytes and the JSON around it 10, so the reply of
    // 1048486 bytes stays 90 below the cap.
    QTest::newRow("ack just under 1 MiB") << "ack" << qint64(1024) * 1024 - 100 << "";
    QTest::newRow("ack over 1 MiB") << "ack" << qint64(1024) * 1024 + 10 << "unavailable";
    QTest::newRow("commands over 1 MiB") << "commands" << qint64(1024) * 1024 + 10 << "unavailable";
}

void TestCloudClient::replyCaps()
{
    QFETCH(QString, operation);
    QFETCH(qint64, padding);
    QFETCH(QString, code);

    // Registers the device, though the replies that matter are queued below and carry the
    // oversized member "pad", which the client ignores when the size is allowed.
    FakeCloudService cloud;
    cloud.addDevice(kToken, QStringLiteral("d"));
    CloudClient client(cloud.baseAddress());
    const QByteArray pad(padding, 'x');
    if (operation == QLatin1String("config")) {
        cloud.replyNext("device-config", jsonBody(200, R"({"device_id":"d","playlists":[],"pad":")" + pad + "\"}"));
        QCOMPARE(failureCode(client.deviceConfig(kToken)), code);
    } else if (operation == QLatin1String("pull")) {
        cloud.replyNext("sync-data",
                        jsonBody(200, R"({"favorites":[],"progress":[],"next_since":"1","pad":")" + pad + "\"}"));
        QCOMPARE(failureCode(client.syncPull(kToken, std::nullopt)), code);
    } else if (operation == QLatin1String("ack")) {
        // The reply has no member besides the filler, so an acknowledgement needs only a JSON
        // object of allowed size.
        cloud.replyNext("send-command", jsonBody(200, R"({"pad":")" + pad + "\"}"));
        QCOMPARE(failureCode(client.ackCommand(kToken, QStringLiteral("c1"), true)), code);
    } else {
        cloud.replyNext("send-command", jsonBody(200, R"({"commands":[],"pad":")" + pad + "\"}"));
        QCOMPARE(failureCode(client.pollCommands(kToken, CancelToken())), code);
    }
}

void TestCloudClient::pairingPreChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("platform");
    // Whether a request may leave the client at all; a refused name or platform must fail before
    // any traffic.
    QTest::addColumn<bool>("sent");

    QTest::newRow("80 characters") << QString(80, QLatin1Char('a')) << "web" << true;
    QTest::newRow("81 characters") << QString(81, QLatin1Char('a')) << "web" << false;
    // The length counts after trimming: 84 characters come in, 80 remain.
    QTest::newRow("80 between spaces") << "  " + QString(80, QLatin1Char('a')) + "  " << "web" << true;
    // Each of these letters takes two UTF-16 units, so the QString has a size of 160. The row
    // passes only if the limit counts characters and not units.
    QTest::newRow("80 letters outside the BMP") << QString::fromUcs4(std::u32string(80, U'\U0001F600').c_str(), 80)
                                                << "web" << true;
    QTest::newRow("empty") << "" << "web" << false;
    QTest::newRow("spaces only") << "   \t " << "web" << false;
    QTest::newRow("windows") << "Living room" << "windows" << false;
    // Platform names are compared with their case, and nothing is converted.
    QTest::newRow("platform case") << "Living room" << "Web" << false;
    for (const char* p : {"android", "android_tv", "ios", "web"})
        QTest::addRow("platform %s", p) << "Living room" << p << true;
}

void TestCloudClient::pairingPreChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, platform);
    QFETCH(bool, sent);

    FakeCloudService cloud;
    CloudClient client(cloud.baseAddress());
    QCOMPARE(failureCode(client.beginPairing(name, platform)), sent ? QString() : QStringLiteral("invalid_request"));
    // The count separates a refusal by the client from one by the service, which could carry the
    // same code.
    QCOMPARE(cloud.requestCount(QStringLiteral("pair-device")), sent ? 1 : 0);
    // The service gets the trimmed name, the same text whose length was checked.
    if (sent)
        QCOMPARE(stringMember(cloud.lastPairingBegin(), "name").value_or(QString()), name.trimmed());
}

void TestCloudClient::pushPreChecks_data()
{
    QTest::addColumn<int>("favorites");
    QTest::addColumn<int>("progress");
    QTest::addColumn<bool>("sent");
    // The limit of 200 holds for each list on its own; 400 entries together are accepted.
    QTest::newRow("200 and 200") << 200 << 200 << true;
    QTest::newRow("201 favourites") << 201 << 0 << false;
    QTest::newRow("201 positions") << 0 << 201 << false;
    // An empty push is not skipped: the request still goes out.
    QTest::newRow("both empty") << 0 << 0 << true;
}

void TestCloudClient::pushPreChecks()
{
    QFETCH(int, favorites);
    QFETCH(int, progress);
    QFETCH(bool, sent);

    FakeCloudService cloud;
    cloud.addDevice(kToken, QStringLiteral("d"));
    CloudClient client(cloud.baseAddress());
    QList<FavoriteSync> f;
    // Each entry gets its own item reference, so none of them can be taken for a repeat and the
    // counts below stay exact.
    for (int i = 0; i < favorites; ++i)
        f.append(FavoriteSync{"p", "live", QString::number(i), false, i});
    QList<ProgressSync> p;
    for (int i = 0; i < progress; ++i)
        p.append(ProgressSync{"p", "movie", QString::number(i), 1000, 2000, i});
    QCOMPARE(failureCode(client.syncPush(kToken, f, p)), sent ? QString() : QStringLiteral("invalid_request"));
    QCOMPARE(cloud.requestCount(QStringLiteral("sync-data")), sent ? 1 : 0);
    // A refused push sends nothing, not even the first 200 entries or the list that was within its
    // limit.
    QCOMPARE(cloud.pushedFavorites().size(), sent ? favorites : 0);
    QCOMPARE(cloud.pushedProgress().size(), sent ? progress : 0);
}

void TestCloudClient::beginPairingRequestAndChallenge()
{
    FakeCloudService cloud;
    cloud.setPairingCode(QStringLiteral("K7QM2XPA"));
    cloud.setPairingExpiresAt(QStringLiteral("2030-05-01T10:00:00+02:00"));
    // The first poll is answered with pending, the second with paired; the polls below rely on
    // this order.
    cloud.scriptPairingPolls({FakeCloudService::Pending, FakeCloudService::Paired});

    int hashCalls = 0;
    // Stands in for the source of the install-id hash and counts how often the client asks for it.
    CloudClient client(cloud.baseAddress(), [&hashCalls]() -> QCoro::Task<std::optional<QString>> {
        ++hashCalls;
        // Makes the task really suspend, so the client has to wait for the hash before it can
        // build the request.
        co_await delay(1);
        co_return QStringLiteral("feedbeef");
    });
    const PairingStart start = runTask(client.beginPairing(QStringLiteral("  Living room  "), QStringLiteral("web")));
    QCOMPARE(hashCalls, 1);
    QCOMPARE(start.pairingId, QStringLiteral("pairing-1"));
    QCOMPARE(start.code, QStringLiteral("K7QM2XPA"));
    // The dash belongs to the shown form only; the code itself stays as received.
    QCOMPARE(start.displayCode(), QStringLiteral("K7QM-2XPA"));
    // 10:00 at an offset of +02:00 is 08:00 UTC, so the offset must be applied and not dropped.
    QCOMPARE(start.expiry.toUTC(), QDateTime(QDate(2030, 5, 1), QTime(8, 0), Qt::UTC));
    // 64 lower-case hex digits are 32 bytes. The \A and \z anchors cover the whole text, whereas a
    // closing $ would also accept a line break at the end.
    QVERIFY(QRegularExpression(QStringLiteral("\\A[0-9a-f]{64}\\z")).match(start.challenge).hasMatch());
    // The printed form hides the challenge and the code, so printing a start can't put them in a
    // log.
    QCOMPARE(start.toString(), QStringLiteral("PairingStart([redacted])"));

    // Members in order; the service sees only the challenge's hash at the start.
    const Json begin = cloud.lastPairingBegin();
    QStringList keys;
    for (auto it = begin.begin(); it != begin.end(); ++it)
        keys << toQString(it.key());
    // The order is not alphabetical, so Json has to keep members in the order in which they were
    // added.
    QCOMPARE(keys, (QStringList{"action", "challenge_hash", "name", "platform", "install_id"}));
    // The hash is computed again from the challenge handed to the caller, which ties the two
    // together.
    QCOMPARE(stringMember(begin, "challenge_hash"), std::optional<QString>(sha256Hex(start.challenge)));
    QCOMPARE(stringMember(begin, "name"), std::optional<QString>(QStringLiteral("Living room")));
    QCOMPARE(stringMember(begin, "install_id"), std::optional<QString>(QStringLiteral("feedbeef")));
    // Searches the whole body, so the challenge can't slip out in some other member either.
    QVERIFY(!QByteArray::fromStdString(begin.dump()).contains(start.challenge.toLatin1()));

    // Polls carry the challenge itself (the fake checks it against the hash) and no token.
    QCOMPARE(runTask(client.pollPairing(start)).status, PairingStatus::Pending);
    const PairingResult paired = runTask(client.pollPairing(start));
    QCOMPARE(paired.status, PairingStatus::Paired);
    QCOMPARE(paired.deviceId, QStringLiteral("device-1"));
    QCOMPARE(paired.deviceToken, QStringLiteral("token-1"));
    // The device gets its token only at the end of pairing, so no call up to here may carry an
    // authorization.
    for (const auto& call : cloud.calls())
        QVERIFY(call.authorization.isEmpty());

    // A wrong challenge is refused by the service.
    PairingStart forged = start;
    // The pairing id stays right and only the challenge changes, so the refusal comes from the
    // hash not matching.
    forged.challenge = randomHex();
    QCOMPARE(failureCode(client.pollPairing(forged)), QStringLiteral("invalid_pairing"));

    // Without an install-id hash the member is left out.
    CloudClient noHash(cloud.baseAddress(), []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    runTask(noHash.beginPairing(QStringLiteral("Den"), QStringLiteral("web")));
    // Left out means no member at all, not a null or an empty text.
    QVERIFY(!member(cloud.lastPairingBegin(), "install_id"));
}

void TestCloudClient::beginPairingReplyChecks_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");
    QTest::newRow("good, Z") << QByteArray(R"({"pairing_id":"p","code":"ABCDEFGH","expires_at":"2030-01-01T00:00:00Z"})")
                             << "";
    // Fractions of a second and a negative offset are both read.
    QTest::newRow("good, millis and offset")
        << QByteArray(R"({"pairing_id":"p","code":"ABCDEFGH","expires_at":"2030-01-01T00:00:00.250-05:00"})") << "";
    // A time without a zone is accepted too.
    QTest::newRow("good, local time") << QByteArray(R"({"pairing_id":"p","code":"ABCDEFGH","expires_at":"2030-01-01T00:00:00"})")
                                      << "";
    // The code must have exactly eight characters; this row and the next are one off on either
    // side.
    QTest::newRow("code of 7") << QByteArray(R"({"pairing_id":"p","code":"ABCDEFG","expires_at":"2030-01-01T00:00:00Z"})")
                               << "unavailable";
    QTest::newRow("code of 9") << QByteArray(R"({"pairing_id":"p","code":"ABCDEFGHI","expires_at":"2030-01-01T00:00:00Z"})")
                               << "unavailable";
    // Eight digits would have the right length, but a number is not turned into text.
    QTest::newRow("code a number") << QByteArray(R"({"pairing_id":"p","code":12345678,"expires_at":"2030-01-01T00:00:00Z"})")
                                   << "unavailable";
    QTest::newRow("expiry unparsable") << QByteArray(R"({"pairing_id":"p","code":"ABCDEFGH","expires_at":"soon"})")
                                       << "unavailable";
    // The expiry must be text; a count of seconds is refused, although it names a real time.
    QTest::newRow("expiry a number") << QByteArray(R"({"pairing_id":"p","code":"ABCDEFGH","expires_at":1893456000})")
                                     << "unavailable";
    QTest::newRow("no pairing id") << QByteArray(R"({"code":"ABCDEFGH","expires_at":"2030-01-01T00:00:00Z"})")
                                   << "unavailable";
}

void TestCloudClient::beginPairingReplyChecks()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    FakeCloudService cloud;
    cloud.replyNext(QStringLiteral("pair-device"), jsonBody(200, body));
    CloudClient client(cloud.baseAddress());
    QCOMPARE(failureCode(client.beginPairing(QStringLiteral("TV"), QStringLiteral("web"))), code);
}

void TestCloudClient::pollPairingAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("paired");
    QTest::newRow("pending") << QByteArray(R"({"status":"pending"})") << "" << false;
    QTest::newRow("paired") << QByteArray(R"({"status":"paired","device_token":"t","device_id":"d"})") << "" << true;
    // A paired answer needs both token and id as text; with either missing or of another type the
    // poll fails instead of giving half a result.
    QTest::newRow("paired without token") << QByteArray(R"({"status":"paired","device_id":"d"})") << "unavailable"
                                          << false;
    QTest::newRow("paired, id a number") << QByteArray(R"({"status":"paired","device_token":"t","device_id":4})")
                                         << "unavailable" << false;
    // The client knows two statuses, pending and paired; every other one tested here, or none,
    // makes the reply unusable.
    QTest::newRow("expired status") << QByteArray(R"({"status":"expired"})") << "unavailable" << false;
    QTest::newRow("no status") << QByteArray(R"({})") << "unavailable" << false;
}

void TestCloudClient::pollPairingAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    QFETCH(bool, paired);
    FakeCloudService cloud;
    cloud.replyNext(QStringLiteral("pair-device"), jsonBody(200, body));
    CloudClient client(cloud.baseAddress());
    // Built by hand, with no pairing begun. Its expiry is the present moment, yet the poll is
    // still sent: the client leaves the judgement on expiry to others.
    PairingStart start{QStringLiteral("p"), QStringLiteral("ABCDEFGH"), randomHex(), QDateTime::currentDateTimeUtc()};
    try {
        const PairingResult result = runTask(client.pollPairing(start));
        // A row that expects a failure must not get this far.
        QVERIFY(code.isEmpty());
        QCOMPARE(result.status == PairingStatus::Paired, paired);
        if (paired) {
            QCOMPARE(result.deviceToken, QStringLiteral("t"));
            QCOMPARE(result.deviceId, QStringLiteral("d"));
        }
    } catch (const CloudException& e) {
        // Rows that expect success have an empty code here, so an unexpected failure shows up as a
        // mismatch.
        QCOMPARE(e.code(), code);
    }
    // Checked for every row, since the challenge is sent before the answer is known. value(0)
    // gives an empty call when none was recorded, so a missing request fails the comparison
    // without reading past the end.
    const Json sent = cloud.calls().value(0).body;
    QCOMPARE(stringMember(sent, "challenge"), std::optional<QString>(start.challenge));
}

void TestCloudClient::deviceConfigReading()
{
    FakeCloudService cloud;
    cloud.addDevice(kToken, QStringLiteral("dev-9"));
    // Two sound entries with five damaged ones between them, each damaged in a different place, to
    // show that one bad entry neither fails the reply nor hides those after it.
    cloud.setPlaylists({
        FakeCloudService::m3uPlaylist("pl-1", "First", QUrl("http://127.0.0.1/a.m3u")),
        Json("not an object"),
        Json{{"playlist", {{"id", "pl-2"}, {"name", "No source"}, {"type", "m3u"}}}},
        Json{{"playlist", {{"id", "pl-3"}, {"name", "Source is text"}, {"type", "m3u"}}}, {"source", "x"}},
        Json{{"playlist", {{"id", 4}, {"name", "Id a number"}, {"type", "m3u"}}}, {"source", Json::object()}},
        Json{{"playlist", {{"id", "pl-5"}, {"type", "xtream"}}}, {"source", Json::object()}},
        FakeCloudService::xtreamPlaylist("pl-6", "Sixth", QUrl("http://127.0.0.1:1"), "u", "p"),
    });
    cloud.setBranding(Json{{"bottom_line", "Hello"}});
    CloudClient client(cloud.baseAddress());

    const DeviceConfig config = runTask(client.deviceConfig(kToken));
    QCOMPARE(config.deviceId, QStringLiteral("dev-9"));
    // Entries without a readable playlist id are dropped; those with one are kept, marked when malformed.
    QStringList read;
    // An exclamation mark is added to the id of a malformed entry, so one list shows both what was
    // kept and how it was marked.
    for (const RemoteSource& p : config.playlists)
        read << p.id + (p.wellFormed ? "" : "!");
    // Seven entries go in and five come out. The plain text and the entry with a number as its id
    // are dropped. pl-2 has no source, pl-3 has a text as source and pl-5 has no name, so these
    // are kept but marked.
    QCOMPARE(read, (QStringList{"pl-1", "pl-2!", "pl-3!", "pl-5!", "pl-6"}));
    QCOMPARE(config.playlists[0].type, QStringLiteral("m3u"));
    QCOMPARE(stringMember(config.playlists[0].source, "url"), std::optional<QString>("http://127.0.0.1/a.m3u"));
    QCOMPARE(config.playlists[4].id, QStringLiteral("pl-6"));
    // The source is handed on with its credentials, which is why the printed forms checked below
    // are redacted.
    QCOMPARE(stringMember(config.playlists[4].source, "password"), std::optional<QString>("p"));
    QVERIFY(config.branding.has_value());
    QCOMPARE(config.branding->bottomLine, std::optional<QString>("Hello"));
    // The branding inside the configuration may be partial: a missing member stays empty and the
    // rest is used.
    QVERIFY(!config.branding->logoUrl);
    QCOMPARE(config.toString(), QStringLiteral("DeviceConfig([redacted])"));
    QCOMPARE(config.playlists[4].toString(), QStringLiteral("RemoteSource([redacted])"));

    // The token travels in the header only; the body names the application version.
    const auto call = cloud.calls().value(0);
    QCOMPARE(call.authorization, "Bearer " + kToken.toUtf8());
    // The text holds the application's version, so a new version has to be entered here as well.
    QCOMPARE(QByteArray::fromStdString(call.body.dump()), QByteArray(R"({"app_version":"1.0.11+927"})"));

    // An unknown token is refused by the service as unauthorized; no branding when absent.
    QCOMPARE(failureCode(client.deviceConfig(QStringLiteral("other"))), QStringLiteral("unauthorized"));
    cloud.setBranding(std::nullopt);
    // A configuration without branding is still a good reply; the optional is simply empty.
    QVERIFY(!runTask(client.deviceConfig(kToken)).branding);
}

void TestCloudClient::syncPullLeniencies()
{
    FakeCloudService cloud;
    // Queued replies are given without looking at the token, so no device is registered here. The
    // three replies serve the three pulls below in this order.
    cloud.replyNext(QStringLiteral("sync-data"), jsonBody(200, R"({
        "favorites": [
          {"playlist_id":"p","item_type":"live","item_ref":"a","updated_ms":1.9,"deleted":true},
          {"playlist_id":"p","item_type":"live","item_ref":"b","updated_ms":"5"},
          {"playlist_id":"p","item_type":"live","item_ref":"c","updated_ms":7,"deleted":"true"},
          {"playlist_id":"p","item_type":"live","item_ref":"d","updated_ms":-2.7},
          {"playlist_id":"p","item_type":"live","updated_ms":8},
          {"playlist_id":"p","item_type":"live","item_ref":"e","updated_ms":1e300},
          42
        ],
        "progress": [
          {"playlist_id":"p","item_type":"movie","item_ref":"m","position_ms":1500.5,"duration_ms":9000,"updated_ms":3},
          {"playlist_id":"p","item_type":"movie","item_ref":"n","position_ms":1500,"updated_ms":3},
          {"playlist_id":"p","item_type":"movie","item_ref":"o","position_ms":null,"duration_ms":1,"updated_ms":3}
        ],
        "next_since": "c-1",
        "has_more": "true"
    })"));
    cloud.replyNext(QStringLiteral("sync-data"),
                    jsonBody(200, R"({"favorites":[],"progress":[],"next_since":"c-2","has_more":true})"));
    cloud.replyNext(QStringLiteral("sync-data"), jsonBody(200, R"({"favorites":[],"progress":[]})"));
    CloudClient client(cloud.baseAddress());

    const SyncPage page = runTask(client.syncPull(kToken, std::nullopt));
    // Of seven entries a, c and d remain. Dropped are b, whose time is a text, the one without an
    // item reference, e, whose time of 1e300 doesn't fit 64 bits, and the bare number.
    QCOMPARE(page.favorites.size(), 3);
    // The fraction is cut off: 1.9 becomes 1.
    QCOMPARE(page.favorites[0], (FavoriteSync{"p", "live", "a", true, 1}));
    // Only a JSON true marks a deletion; the text "true" reads as not deleted, and the entry is
    // kept.
    QCOMPARE(page.favorites[1], (FavoriteSync{"p", "live", "c", false, 7}));
    // Cutting goes towards zero, so -2.7 becomes -2 and not -3.
    QCOMPARE(page.favorites[2], (FavoriteSync{"p", "live", "d", false, -2}));
    // Position and duration are both required as numbers, so n, without a duration, and o, with a
    // null position, are dropped.
    QCOMPARE(page.progress.size(), 1);
    QCOMPARE(page.progress[0], (ProgressSync{"p", "movie", "m", 1500, 9000, 3}));
    QCOMPARE(page.nextCursor, QStringLiteral("c-1"));
    // As with deletions, the text "true" doesn't count; only a real JSON true asks for a further
    // page.
    QVERIFY(!page.hasMore);

    const SyncPage second = runTask(client.syncPull(kToken, QStringLiteral("c-1")));
    QVERIFY(second.hasMore);
    QCOMPARE(second.nextCursor, QStringLiteral("c-2"));

    // A reply without "next_since" fails the pull.
    QCOMPARE(failureCode(client.syncPull(kToken, QStringLiteral("c-2"))), QStringLiteral("unavailable"));

    const auto calls = cloud.calls();
    // On the first pull "since" is left out, not sent as null or empty.
    QCOMPARE(QByteArray::fromStdString(calls[0].body.dump()), QByteArray(R"({"action":"pull"})"));
    // The cursor goes back exactly as it was received; the client doesn't interpret it.
    QCOMPARE(QByteArray::fromStdString(calls[1].body.dump()), QByteArray(R"({"action":"pull","since":"c-1"})"));
}

void TestCloudClient::syncPushBody()
{
    FakeCloudService cloud;
    cloud.addDevice(kToken, QStringLiteral("d"));
    CloudClient client(cloud.baseAddress());
    runTask(client.syncPush(kToken, {FavoriteSync{"p", "live", "r", true, 12}}, {}));
    const Json body = cloud.calls().value(0).body;
    // Compares the whole text, so names, order and number form are all fixed. The empty progress
    // list is still sent as a list.
    QCOMPARE(QByteArray::fromStdString(body.dump()),
             QByteArray(R"({"action":"push","favorites":[{"playlist_id":"p","item_type":"live","item_ref":"r",)"
                        R"("deleted":true,"updated_ms":12}],"progress":[]})"));
    runTask(client.syncPush(kToken, {}, {ProgressSync{"p", "episode", "e", 5, 60, 9}}));
    // Read from what the fake stored, which shows that the entry arrived as written.
    QCOMPARE(QByteArray::fromStdString(cloud.pushedProgress().value(0).dump()),
             QByteArray(R"({"playlist_id":"p","item_type":"episode","item_ref":"e","position_ms":5,)"
                        R"("duration_ms":60,"updated_ms":9})"));
    // Any JSON object answers a push; its content is not read.
    cloud.replyNext(QStringLiteral("sync-data"), jsonBody(200, "{}"));
    QCOMPARE(failureCode(client.syncPush(kToken, {}, {})), QString());
}

void TestCloudClient::commandPollReading_data()
{
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<QString>("code");
    // Each command is flattened into one short text, so a row can state the full result in a
    // single column.
    QTest::addColumn<QString>("read");  // "id:command:payload:expiry in UTC ms or -", joined by " "

    // A command without an id is dropped, and the valid one beside it still comes through.
    QTest::newRow("one valid, one without id")
        << QByteArray(R"([{"id":"c1","command":"play"},{"command":"pause"}])") << "" << "c1:play:{}:-";
    QTest::newRow("entries not objects or missing command")
        << QByteArray(R"([1,"x",null,{"id":"c2"},{"id":"c3","command":"stop"}])") << "" << "c3:stop:{}:-";
    // A payload that is not an object is replaced by an empty object, and the command is kept.
    QTest::newRow("payload a list") << QByteArray(R"([{"id":"c1","command":"set_volume","payload":[1]}])") << ""
                                    << "c1:set_volume:{}:-";
    QTest::newRow("payload kept") << QByteArray(R"([{"id":"c1","command":"set_volume","payload":{"volume":0.5}}])")
                                  << "" << R"(c1:set_volume:{"volume":0.5}:-)";
    QTest::newRow("expiry null") << QByteArray(R"([{"id":"c1","command":"play","expires_at":null}])") << ""
                                 << "c1:play:{}:-";
    // The start of 2030 in UTC is 1893456000 seconds; 10 more seconds, times 1000, give the value
    // expected here.
    QTest::newRow("expiry text") << QByteArray(R"([{"id":"c1","command":"play","expires_at":"2030-01-01T00:00:10Z"}])")
                                 << "" << "c1:play:{}:1893456010000";
    // A bad expiry is treated more strictly than other damage: it fails the whole reply, so even
    // the valid c1 is not returned. Zero is not read as "no expiry"; only null or a missing member
    // is.
    QTest::newRow("expiry number 0") << QByteArray(R"([{"id":"c1","command":"play"},{"id":"c2","command":"play","expires_at":0}])")
                                     << "unavailable" << "";
    QTest::newRow("expiry unparsable") << QByteArray(R"([{"id":"c1","command":"play","expires_at":"tomorrow"}])")
                                       << "unavailable" << "";
    // The test wraps this value, so the reply has an object where the list should be.
    QTest::newRow("commands not a list") << QByteArray(R"({})") << "unavailable" << "";
}

void TestCloudClient::commandPollReading()
{
    QFETCH(QByteArray, commands);
    QFETCH(QString, code);
    QFETCH(QString, read);
    FakeCloudService cloud;
    cloud.replyNext(QStringLiteral("send-command"), jsonBody(200, R"({"commands":)" + commands + "}"));
    CloudClient client(cloud.baseAddress());
    try {
        const QList<RemoteCommand> list = runTask(client.pollCommands(kToken, CancelToken()));
        QVERIFY(code.isEmpty());
        QStringList parts;
        for (const RemoteCommand& c : list) {
            // All four texts go into one arg() call, which fills the places in a single pass, so a
            // percent sign in a payload can't be taken for a placeholder.
            parts << QStringLiteral("%1:%2:%3:%4")
                         .arg(c.id, c.command, toQString(c.payload.dump()),
                              c.expiry ? QString::number(c.expiry->toMSecsSinceEpoch()) : QStringLiteral("-"));
        }
        QCOMPARE(parts.join(QLatin1Char(' ')), read);
    } catch (const CloudException& e) {
        QCOMPARE(e.code(), code);
    }
    // Checked for good and bad replies alike: the poll asks the service to hold it for up to 20000
    // ms while no command is there.
    QCOMPARE(QByteArray::fromStdString(cloud.calls().value(0).body.dump()),
             QByteArray(R"({"action":"poll","wait_ms":20000})"));
}

void TestCloudClient::commandPollCancelled()
{
    FakeCloudService cloud;
    cloud.addDevice(kToken, QStringLiteral("d"));
    // The fake holds the poll for 10 seconds, far beyond the 2 seconds allowed below, so an early
    // end can only come from the cancel.
    cloud.setLongPollMs(10000);
    CloudClient client(cloud.baseAddress());
    CancelToken cancel;
    // Three outcomes can be told apart: still "running", empty after a normal end, or the code of
    // the failure.
    QString code = QStringLiteral("running");
    // Captures by reference, so the lambda and the locals it uses must live until the task has
    // ended; the wait for the code below sees to that.
    auto poll = [&]() -> QCoro::Task<> {
        try {
            co_await client.pollCommands(kToken, cancel);
            code.clear();
        } catch (const CloudException& e) {
            code = e.code();
        }
    };
    auto running = poll();
    // Waits until the service really holds the poll; a cancel before that would test a request not
    // yet sent.
    QVERIFY(waitUntil([&] { return cloud.waitingPolls() == 1; }));
    QElapsedTimer timer;
    timer.start();
    cancel.cancel();
    QVERIFY(waitUntil([&] { return code != QLatin1String("running"); }));
    QCOMPARE(code, QStringLiteral("cancelled"));
    QVERIFY(timer.elapsed() < 2000);

    // A queued command ends a waiting poll at once (a fresh service: the abandoned poll above
    // still waits there).
    FakeCloudService cloud2;
    cloud2.addDevice(kToken, QStringLiteral("d"));
    CloudClient client2(cloud2.baseAddress());
    QList<RemoteCommand> got;
    // Needed next to the list, because an empty list could mean either no result yet or a poll
    // that ended without commands.
    bool done = false;
    auto poll2 = [&]() -> QCoro::Task<> {
        got = co_await client2.pollCommands(kToken, CancelToken());
        done = true;
    };
    auto running2 = poll2();
    // The command is queued only once the poll is waiting; queued earlier, it would be answered at
    // once and the wake-up would go untested.
    QVERIFY(waitUntil([&] { return cloud2.waitingPolls() == 1; }));
    cloud2.queueCommand(Json{{"id", "c9"}, {"command", "next"}});
    QVERIFY(waitUntil([&] { return done; }));
    QCOMPARE(got.size(), 1);
    // The printed form names the command but leaves out its id.
    QCOMPARE(got[0].toString(), QStringLiteral("RemoteCommand(next)"));
}

void TestCloudClient::acksAndMessages()
{
    FakeCloudService cloud;
    cloud.addDevice(kToken, QStringLiteral("d"));
    cloud.queueMessage(Json{{"id", "m1"}, {"body", "Hi"}, {"display_seconds", 0}});
    cloud.queueMessage(Json("not a message"));
    CloudClient client(cloud.baseAddress());

    runTask(client.ackCommand(kToken, QStringLiteral("c1"), true));
    runTask(client.ackCommand(kToken, QStringLiteral("c2"), false));
    // The flag becomes a status: true is sent as "acked", false as "failed".
    QCOMPARE(cloud.commandAcks(), (QList<std::pair<QString, QString>>{{"c1", "acked"}, {"c2", "failed"}}));

    // Entries come back as received: the message reader decides what it takes.
    const QList<Json> messages = runTask(client.pollMessages(kToken));
    // The entry that is not an object is counted too, unlike in command polls and sync pulls,
    // where such entries are dropped.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(stringMember(messages[0], "id"), std::optional<QString>("m1"));
    runTask(client.ackMessage(kToken, QStringLiteral("m1"), QStringLiteral("shown")));
    QCOMPARE(cloud.messageAcks(), (QList<std::pair<QString, QString>>{{"m1", "shown"}}));
    // The acknowledged message is gone from the service, and the damaged one, which has no id to
    // acknowledge, is still delivered.
    QCOMPARE(runTask(client.pollMessages(kToken)).size(), 1);

    cloud.replyNext(QStringLiteral("device-messages"), jsonBody(200, R"({"messages":"none"})"));
    // Single entries are not judged, but the list itself must be a list.
    QCOMPARE(failureCode(client.pollMessages(kToken)), QStringLiteral("unavailable"));

    const auto calls = cloud.calls();
    QCOMPARE(QByteArray::fromStdString(calls[0].body.dump()),
             QByteArray(R"({"action":"ack","command_id":"c1","status":"acked"})"));
    // Index 3, because two command acknowledgements and the first message poll came before it.
    QCOMPARE(QByteArray::fromStdString(calls[3].body.dump()),
             QByteArray(R"({"action":"ack","message_id":"m1","event":"shown"})"));
    // Covers every request of the test, including the last one, whose reply was unusable: the
    // token is in the header and nowhere in a body.
    for (const auto& call : calls) {
        QCOMPARE(call.authorization, "Bearer " + kToken.toUtf8());
        QVERIFY(!QByteArray::fromStdString(call.body.dump()).contains(kToken.toUtf8()));
    }
}

void TestCloudClient::randomHexShape()
{
    const QRegularExpression hex(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    QSet<QString> seen;
    // Fifty values in the right form could still be one value repeated, so they are also collected
    // in a set, which drops repeats.
    for (int i = 0; i < 50; ++i) {
        const QString h = randomHex();
        QVERIFY(hex.match(h).hasMatch());
        seen.insert(h);
    }
    // With 64 random hex digits a chance repeat is practically impossible, so a smaller set means
    // the generator repeats itself.
    QCOMPARE(seen.size(), 50);
}

// The tests need an event loop for sockets and timers but no GUI, which a QCoreApplication
// provides.
QTEST_GUILESS_MAIN(TestCloudClient)
#include "tst_cloud_client.moc"
