/*
 * Drives MediaDetailsRepository against a local HTTP server in the provider's place, a library
 * fixture as the store and a manual clock. init() builds them afresh and keeps the inserted
 * channels in entries_; a test copies one, bends it to its case and passes it to load(), mostly
 * through outcome(), which turns a success or a CodedError into a comparable string. What was
 * asked is then read from the server's request log, and what was saved from the library through
 * storedMetadata(). The lookup() test needs neither, since it calls a static function that maps a
 * source and a channel to a provider id and credentials.
 */
#include "data/media_details_repository.h"
#include "sourcekit/iptv_exception.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

constexpr qint64 hour = 3'600'000;

Source source(const QString& id, const Json& config)
{
    Source s = makeSource(id);
    s.config = config;
    return s;
}

// Leaving ref out gives a channel whose provider id can only be read from its address, as with m1
// in init().
LibraryChannel entry(const QString& id, const QString& sourceId, const QString& kind, const QString& url,
                     std::optional<QString> ref = std::nullopt)
{
    LibraryChannel c = makeChannel(id, QStringLiteral("Film ") + id, QStringLiteral("Films"), kind, sourceId);
    c.url = url;
    c.ref = std::move(ref);
    return c;
}

HttpTestResponse json(const QByteArray& body, int status = 200)
{
    HttpTestResponse r = HttpTestResponse::text(body, "application/json");
    r.status = status;
    return r;
}

// result is written only on success, so after a failure it still holds what the caller put there.
// An exception of a type other than CodedError is not caught here.
QString outcome(MediaDetailsRepository& repository, const LibraryChannel& c, MediaMetadata* result = nullptr)
{
    try {
        const MediaMetadata m = runTask(repository.load(c));
        if (result)
            *result = m;
        return QStringLiteral("ok");
    } catch (const CodedError& e) {
        // The password set up in init() is "secret", so a failure text that quotes the request
        // address yields this sentence instead of the code, and the caller's comparison fails.
        if (QString::fromUtf8(e.what()).contains(QLatin1String("secret")))
            return QStringLiteral("credentials in the failure text");
        return e.code();
    }
}

}  // namespace

class TestMediaDetails : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void whenItAsks_data();
    void whenItAsks();
    void lookup_data();
    void lookup();
    void detailsFromAGetPhpSource();
    void replies_data();
    void replies();
    void disposeCancelsAndWritesNothing();

private:
    // Reads the channel from the library again, because entries_ is a snapshot and does not show
    // what a load has written since. The id has to exist: first() may not be called on an empty
    // list.
    MediaMetadata storedMetadata(const QString& id)
    {
        return library_->channels({.channelId = id, .includeAdult = true}).first().metadata;
    }

    std::unique_ptr<HttpTestServer> provider_;
    std::unique_ptr<LibraryFixture> library_;
    std::shared_ptr<ManualClock> clock_;
    QList<LibraryChannel> entries_;
};

void TestMediaDetails::init()
{
    // The server comes first, since its port is part of the addresses stored below.
    provider_ = std::make_unique<HttpTestServer>();
    library_ = std::make_unique<LibraryFixture>();
    clock_ = std::make_shared<ManualClock>();
    provider_->route("/player_api.php", json(R"({"info":{"plot":"From the provider","genre":"Drama"},"movie_data":{}})"));
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(provider_->port());
    // The configured server ends in a slash, and the request must still go to /player_api.php with
    // a single one.
    library_->insert(source("x", Json{{"type", "xtream"}, {"server", origin.toStdString() + "/"}, {"username", "user"},
                                      {"password", "secret"}}),
                     {entry("x1", "x", "vod", origin + "/movie/user/secret/101.mkv", "101"),
                      entry("x2", "x", "series", origin + "/series", "55"),
                      entry("live", "x", "live", origin + "/live/user/secret/7.ts", "7")});
    // This source has no separate credentials and m1 has no ref: server, user and password have to
    // come out of the get.php address, and the id 202 out of the channel's own.
    library_->insert(source("m", Json{{"type", "url"}, {"url", origin.toStdString() + "/get.php?username=user&password=secret&type=m3u"}}),
                     {entry("m1", "m", "vod", origin + "/movie/user/secret/202.mp4")});
    entries_ = library_->channels({.includeAdult = true, .limit = 100});
}

void TestMediaDetails::cleanup()
{
    // Reverse order of init(): the library goes while the server still exists.
    library_.reset();
    provider_.reset();
}

void TestMediaDetails::whenItAsks_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("ageHours");  // -999: never fetched
    QTest::addColumn<int>("requests");
    // An age of 23 h needs no request and 24 h does, so the limit itself already counts as stale.
    // A fetch time ahead of the clock gives a negative age and is asked again; otherwise such
    // details would look fresh until the clock had caught up and a day had passed.
    QTest::newRow("fetched 23 h ago") << "x1" << 23 << 0;
    QTest::newRow("fetched 24 h ago") << "x1" << 24 << 1;
    QTest::newRow("fetched in the future") << "x1" << -1 << 1;
    QTest::newRow("never fetched") << "x1" << -999 << 1;
    QTest::newRow("series folder") << "x2" << -999 << 1;
    QTest::newRow("live channel") << "live" << -999 << 0;
    QTest::newRow("source gone") << "gone" << -999 << 0;
}

void TestMediaDetails::whenItAsks()
{
    QFETCH(QString, id);
    QFETCH(int, ageHours);
    QFETCH(int, requests);
    LibraryChannel c = *std::find_if(entries_.begin(), entries_.end(),
                                     [&](const LibraryChannel& e) { return e.id == (id == "gone" ? QStringLiteral("x1") : id); });
    // The row borrows x1 and points it at a source the library does not have. load() must then
    // return quietly instead of throwing.
    if (id == "gone")
        c.sourceId = QStringLiteral("removed-source");
    // An age of 24 gives now - 86,400,000 ms, and -1 gives now + 3,600,000 ms. Only this local
    // copy gets the metadata, so the age is judged from the channel handed to load(), and whatever
    // storedMetadata() finds later was written by load() itself.
    MediaMetadata::Fields f;
    f.plot = QStringLiteral("Stored");
    if (ageHours != -999)
        f.fetchedAt = QDateTime::fromMSecsSinceEpoch(clock_->nowMs() - ageHours * hour, Qt::UTC);
    c.metadata = MediaMetadata(f);

    MediaDetailsRepository repository(library_->store(), clock_);
    MediaMetadata result;
    QCOMPARE(outcome(repository, c, &result), QStringLiteral("ok"));
    QCOMPARE(provider_->requestCount("/player_api.php"), requests);
    // Without a request the metadata passed in comes back unchanged; a live channel or a missing
    // source is no error.
    if (requests == 0) {
        QCOMPARE(result, c.metadata);
        return;
    }
    // The target is compared as one string, so the order of the parameters counts too. The ref
    // supplies the id: 101 as vod_id for a film, 55 as series_id for a series.
    const QByteArray expected = id == "x2" ? "/player_api.php?series_id=55&username=user&password=secret&action=get_series_info"
                                           : "/player_api.php?vod_id=101&username=user&password=secret&action=get_vod_info";
    QCOMPARE(provider_->requests().first().target, expected);
    // The provider's fields replace the stored ones; the fetch time is now.
    QCOMPARE(result.plot().value_or(""), QStringLiteral("From the provider"));
    QCOMPARE(result.genre().value_or(""), QStringLiteral("Drama"));
    QCOMPARE(result.fetchedAt()->toMSecsSinceEpoch(), clock_->nowMs());
    QCOMPARE(storedMetadata(id), result);
}

void TestMediaDetails::lookup_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("ref");  // "-": none
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("target");  // "<kind>:<id> <server>", empty: none

    const QByteArray xtream = R"({"type":"xtream","server":"http://h:8080/","username":"u","password":"p"})";
    // The blanks around the address belong to the case: the first film row that uses it still
    // expects a target.
    const QByteArray getPhp = R"({"type":"url","url":" http://h:8080/get.php?username=u&password=p&type=m3u "})";
    const QByteArray withPath = R"({"type":"url","url":"https://h/iptv//get.php?username=u&password=p%2Fq"})";
    // A ref of digits is enough by itself: the address /x holds no id, and the target is still
    // vod:101.
    QTest::newRow("xtream film") << xtream << "vod" << "101" << "http://h:8080/x" << "vod:101 http://h:8080/";
    QTest::newRow("xtream series folder") << xtream << "series" << "55" << "" << "series:55 http://h:8080/";
    QTest::newRow("xtream series without ref") << xtream << "series" << "-" << "" << "";
    QTest::newRow("xtream live") << xtream << "live" << "7" << "http://h:8080/live/u/p/7.ts" << "";
    // A ref that is not digits is passed over and the address is tried: /movie/u/p/303.mkv gives
    // 303. The address /vod/303.mkv in the next row lacks the user and password segments, so it
    // gives nothing.
    QTest::newRow("xtream ref not digits: the address")
        << xtream << "vod" << "abc" << "http://h:8080/movie/u/p/303.mkv" << "vod:303 http://h:8080/";
    QTest::newRow("xtream ref not digits, other address") << xtream << "vod" << "abc" << "http://h:8080/vod/303.mkv" << "";
    QTest::newRow("xtream bad server") << QByteArray(R"({"type":"xtream","server":"ftp://h","username":"u","password":"p"})")
                                       << "vod" << "1" << "" << "";
    QTest::newRow("xtream no password") << QByteArray(R"({"type":"xtream","server":"http://h","username":"u","password":""})")
                                        << "vod" << "1" << "" << "";
    // The address must agree with the source in scheme, host, port, user and password, and its
    // path must be /movie/user/password/id.extension. The rows down to the rtmp one each change
    // one part of this good address and expect no target, so the source's credentials are not
    // paired with a film from another server or account.
    QTest::newRow("get.php film") << getPhp << "vod" << "-" << "http://h:8080/movie/u/p/202.mp4" << "vod:202 http://h:8080";
    QTest::newRow("get.php other host") << getPhp << "vod" << "-" << "http://g:8080/movie/u/p/202.mp4" << "";
    QTest::newRow("get.php other port") << getPhp << "vod" << "-" << "http://h:8081/movie/u/p/202.mp4" << "";
    QTest::newRow("get.php other scheme") << getPhp << "vod" << "-" << "https://h:8080/movie/u/p/202.mp4" << "";
    QTest::newRow("get.php user information") << getPhp << "vod" << "-" << "http://a:b@h:8080/movie/u/p/202.mp4" << "";
    QTest::newRow("get.php other user") << getPhp << "vod" << "-" << "http://h:8080/movie/v/p/202.mp4" << "";
    QTest::newRow("get.php extra segment") << getPhp << "vod" << "-" << "http://h:8080/x/movie/u/p/202.mp4" << "";
    QTest::newRow("get.php extension too long") << getPhp << "vod" << "-" << "http://h:8080/movie/u/p/202.abcdefghi" << "";
    QTest::newRow("get.php id not digits") << getPhp << "vod" << "-" << "http://h:8080/movie/u/p/20a.mp4" << "";
    QTest::newRow("get.php rtmp address") << getPhp << "vod" << "-" << "rtmp://h:8080/movie/u/p/202.mp4" << "";
    // For a get.php source a ref does not help a series folder, unlike the xtream row with the
    // same ref 55.
    QTest::newRow("get.php series folder") << getPhp << "series" << "55" << "" << "";
    QTest::newRow("get.php with a path and an encoded password")
        << withPath << "vod" << "-" << "https://h:443/iptv/movie/u/p%2Fq/5.ts" << "vod:5 https://h/iptv/";
    QTest::newRow("get.php without password")
        << QByteArray(R"({"type":"url","url":"http://h/get.php?username=u"})") << "vod" << "-" << "http://h/movie/u/p/1.ts" << "";
    // Credentials in the query are not enough, the file name has to be get.php. The last row has
    // that name, but its source is of type file.
    QTest::newRow("plain playlist") << QByteArray(R"({"type":"url","url":"http://h/list.m3u?username=u&password=p"})") << "vod"
                                    << "-" << "http://h/movie/u/p/1.ts" << "";
    QTest::newRow("local file") << QByteArray(R"({"type":"file","url":"/tmp/get.php"})") << "vod" << "-"
                                << "http://h/movie/u/p/1.ts" << "";
}

void TestMediaDetails::lookup()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, kind);
    QFETCH(QString, ref);
    QFETCH(QString, url);
    QFETCH(QString, target);
    const LibraryChannel c = entry("e", "s", kind, url, ref == "-" ? std::nullopt : std::optional<QString>(ref));
    // The parsed config is dereferenced unchecked, so each config in the table has to be valid
    // JSON.
    const std::optional<MediaDetailsTarget> found = MediaDetailsRepository::lookup(source("s", *parseJson(config)), c);
    const QString got = found ? found->kind + QLatin1Char(':') + found->providerId + QLatin1Char(' ')
                                    + found->credentials.server().toString()
                              : QString();
    QCOMPARE(got, target);
    if (target.contains("p%2Fq"))
        QCOMPARE(found->credentials.password(), QStringLiteral("p/q"));
}

void TestMediaDetails::detailsFromAGetPhpSource()
{
    const LibraryChannel m1 =
        *std::find_if(entries_.begin(), entries_.end(), [](const LibraryChannel& e) { return e.id == "m1"; });
    MediaDetailsRepository repository(library_->store(), clock_);
    MediaMetadata result;
    QCOMPARE(outcome(repository, m1, &result), QStringLiteral("ok"));
    QCOMPARE(provider_->requests().first().target,
             QByteArray("/player_api.php?vod_id=202&username=user&password=secret&action=get_vod_info"));
    QCOMPARE(storedMetadata("m1").plot().value_or(""), QStringLiteral("From the provider"));

    // The same film on another port gets none.
    LibraryChannel elsewhere = m1;
    // Port 1, or 2 should the server itself be on 1, so the port differs from the source's in
    // either case.
    elsewhere.url = QStringLiteral("http://127.0.0.1:%1/movie/user/secret/202.mp4").arg(provider_->port() == 1 ? 2 : 1);
    // Cleared so that an empty result can only mean that nothing was fetched; result still holds
    // the details of the first load until then.
    elsewhere.metadata = MediaMetadata();
    QCOMPARE(outcome(repository, elsewhere, &result), QStringLiteral("ok"));
    QVERIFY(result.isEmpty());
    QCOMPARE(provider_->requestCount("/player_api.php"), 1);
}

void TestMediaDetails::replies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("info an empty list") << QByteArray(R"({"info":[]})") << 200 << "invalid_provider_response";
    QTest::newRow("no info") << QByteArray(R"({"movie_data":{}})") << 200 << "invalid_provider_response";
    QTest::newRow("a list") << QByteArray("[]") << 200 << "invalid_provider_response";
    QTest::newRow("not JSON") << QByteArray("<html>") << 200 << "invalid_provider_response";
    QTest::newRow("status 500, no retry") << QByteArray("{}") << 500 << "provider_unavailable";
    QTest::newRow("status 404") << QByteArray("{}") << 404 << "provider_unavailable";
    QTest::newRow("info an empty object") << QByteArray(R"({"info":{}})") << 200 << "ok";
}

void TestMediaDetails::replies()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, outcome);
    // Replaces the answer from init(), so it has to be set before load() runs.
    provider_->route("/player_api.php", json(body, status));
    const LibraryChannel x1 =
        *std::find_if(entries_.begin(), entries_.end(), [](const LibraryChannel& e) { return e.id == "x1"; });
    MediaDetailsRepository repository(library_->store(), clock_);
    MediaMetadata result;
    // The fetched column outcome hides the helper of the same name; the leading :: reaches the
    // helper.
    QCOMPARE(::outcome(repository, x1, &result), outcome);
    // Exactly one request in each row, so neither a bad body nor a status of 500 is tried again.
    QCOMPARE(provider_->requestCount("/player_api.php"), 1);
    if (outcome != "ok") {
        QVERIFY(!storedMetadata("x1").fetchedAt());  // nothing written
        return;
    }
    // An empty object: the stored details, stamped now, and cached.
    QCOMPARE(result.fetchedAt()->toMSecsSinceEpoch(), clock_->nowMs());
    // x1 had no plot in the library and the reply brought none, yet the fetch time is saved, which
    // keeps the next load from asking again for a day.
    QVERIFY(!result.plot());
    QCOMPARE(storedMetadata("x1").fetchedAt()->toMSecsSinceEpoch(), clock_->nowMs());
}

void TestMediaDetails::disposeCancelsAndWritesNothing()
{
    HttpTestResponse slow = json(R"({"info":{"plot":"Late"}})");
    slow.delayBeforeHeadersMs = 3000;
    provider_->route("/player_api.php", slow);
    const LibraryChannel x1 =
        *std::find_if(entries_.begin(), entries_.end(), [](const LibraryChannel& e) { return e.id == "x1"; });
    auto repository = std::make_unique<MediaDetailsRepository>(library_->store(), clock_);

    bool done = false;
    QString code;
    // The lambda is kept in a variable because the coroutine reaches its captures through the
    // lambda object, which must therefore outlive the task.
    auto running = [&]() -> QCoro::Task<> {
        try {
            co_await repository->load(x1);
            code = QStringLiteral("ok");
        } catch (const CodedError& e) {
            code = e.code();
        }
        done = true;
    };
    QCoro::Task<> task = running();
    // Waits for the connection, so that dispose() meets a request under way and not one still to
    // be sent.
    QVERIFY(waitUntil([&] { return provider_->openConnections() > 0; }));
    repository->dispose();
    QVERIFY(waitUntil([&] { return done; }, 1500));  // long before the reply would come
    QCOMPARE(code, QStringLiteral("cancelled"));
    runTask(std::move(task));
    QVERIFY(!storedMetadata("x1").plot());

    // A disposed repository sends nothing more.
    const qsizetype asked = provider_->requests().size();
    QCOMPARE(outcome(*repository, x1), QStringLiteral("cancelled"));
    QCOMPARE(provider_->requests().size(), asked);
}

// The tests need an event loop for network and coroutines but no GUI. The moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMediaDetails)
#include "tst_media_details.moc"
