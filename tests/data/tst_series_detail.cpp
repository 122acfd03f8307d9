/*
 * Checks how a provider's series reply becomes seasons and episodes, how one episode becomes a
 * playable library channel, and how the load over HTTP behaves when it works and when it fails.
 * The parsing tests feed JSON text straight to the parser, while the load tests run against a
 * local HTTP server and count the requests it received. Tables of rows drive most tests: a slot
 * ending in _data fills the table and the slot of the same name runs once per row. Small helpers
 * flatten results to text, so that a single comparison covers order, numbering and missing values.
 * Each test builds its own source, server and store, so none relies on another having run.
 */
#include "base/sha256.h"
#include "data/library_store.h"
#include "data/playlist_importer.h"
#include "data/series_detail.h"
#include "sourcekit/iptv_exception.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QTest>
#include <QUrlQuery>

using namespace nuvaro;
using nuvaro::test::HttpTestResponse;
using nuvaro::test::HttpTestServer;

namespace {

Json json(const QByteArray& text)
{
    std::optional<Json> value = parseJson(text);
    // A broken fixture aborts the whole run, so a typo in a row can't pass for a reply that the
    // parser rejected.
    if (!value)
        qFatal("bad fixture");
    return *value;
}

// "season:id#num.ext,id#num.ext season:…" — the shape of a detail, in order.
QString shape(const SeriesDetail& d)
{
    QStringList seasons;
    for (const Season& s : d.seasons) {
        QStringList eps;
        for (const Episode& e : s.episodes)
            eps << QStringLiteral("%1#%2.%3").arg(e.id).arg(e.episodeNum).arg(e.containerExtension);
        // Seasons and episodes are joined in the order the detail holds them, so a comparison also
        // checks sorting. A detail without seasons gives an empty string, which is what the rows
        // for unusable replies expect.
        seasons << QString::number(s.number) + u':' + eps.join(u',');
    }
    return seasons.join(u' ');
}

// Keeps a missing value apart from an empty one: an empty string stays empty, while an absent
// value becomes a marker that the tables can spell out.
QString opt(const std::optional<QString>& v) { return v ? *v : QStringLiteral("<none>"); }
QString opt(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("<none>"); }

// The password holds "@" and "/" on purpose: the address test needs characters that matter in a
// URL path, and the failure test searches error texts for its first part.
Source xtreamSource(const QUrl& server, const QString& id = QStringLiteral("acc"))
{
    Source source;
    source.id = id;
    source.name = "Account";
    source.config = {{"type", "xtream"}, {"server", toStd(server.toString())}, {"username", "user"},
                     {"password", "p@ss/word"}};
    return source;
}

// One season "1" holding one episode whose item is `item` (a JSON object text).
QByteArray oneEpisode(const QByteArray& item) { return R"({"episodes":{"1":[)" + item + "]}}"; }

}  // namespace

// Qt Test finds a table by name, so a test slot and its _data slot must be renamed together.
class TestSeriesDetail : public QObject {
    Q_OBJECT
private slots:
    void seasonsAndEpisodes_data();
    void seasonsAndEpisodes();
    void episodeFields_data();
    void episodeFields();
    void seriesInfoAndTmdb_data();
    void seriesInfoAndTmdb();
    void episodeChannelValues();
    void episodeChannelNeedsAnAccount_data();
    void episodeChannelNeedsAnAccount();
    void loadAsksTheProvider();
    void loadOfOtherSourcesSendsNothing();
    void loadFailuresCarryCodesOnly_data();
    void loadFailuresCarryCodesOnly();
};

void TestSeriesDetail::seasonsAndEpisodes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("expected");

    QTest::newRow("not an object") << QByteArray("[1,2]") << "";
    QTest::newRow("no episodes") << QByteArray(R"({"info":{}})") << "";
    QTest::newRow("episodes of another kind") << QByteArray(R"({"episodes":"x"})") << "";
    // Seasons come out by number, not in the order of the reply.
    QTest::newRow("season 2 listed first")
        << QByteArray(R"({"episodes":{"2":[{"id":"21","episode_num":1}],"1":[{"id":"11","episode_num":1}]}})")
        << "1:11#1.mp4 2:21#1.mp4";
    // In the array form the position gives the season number, counted from 1: the first inner
    // array is season 1, the second is season 2. Episode 22 has no episode_num and is second in
    // its list, so it gets 2.
    QTest::newRow("array form")
        << QByteArray(R"({"episodes":[[{"id":"11"}],[{"id":"21"},{"id":"22"}]]})") << "1:11#1.mp4 2:21#1.mp4,22#2.mp4";
    // The empty first array yields no season but still uses up number 1, so episode 21 lands in
    // season 2.
    QTest::newRow("array form keeps the place of an empty season")
        << QByteArray(R"({"episodes":[[],[{"id":"21"}]]})") << "2:21#1.mp4";
    QTest::newRow("numeric id accepted, 12a dropped")
        << QByteArray(R"({"episodes":{"1":[{"id":1234},{"id":"12a"},{"id":null},{"title":"x"}]}})") << "1:1234#1.mp4";
    // Trace: 7 is the first accepted episode and gets 1, "bad" is dropped without using a number,
    // 8 gets 2, and 9 gets 3 because "x" can't be read as a number.
    QTest::newRow("episode_num fallback counts accepted ones")
        << QByteArray(R"({"episodes":{"1":[{"id":"7"},{"id":"bad"},{"id":"8"},{"id":"9","episode_num":"x"}]}})")
        << "1:7#1.mp4,8#2.mp4,9#3.mp4";
    QTest::newRow("episodes sorted by number, text numbers read")
        << QByteArray(R"({"episodes":{"1":[{"id":"3","episode_num":"3"},{"id":"1","episode_num":1},{"id":"2","episode_num":" 2 "}]}})")
        << "1:1#1.mp4,2#2.mp4,3#3.mp4";
    // 2.5 is not rounded. Episode 5 takes its place in the list, 1, while the text "4" is read as
    // it stands.
    QTest::newRow("a fractional number falls back")
        << QByteArray(R"({"episodes":{"1":[{"id":"5","episode_num":2.5},{"id":"6","episode_num":"4"}]}})")
        << "1:5#1.mp4,6#4.mp4";
    QTest::newRow("only non-objects: season left out")
        << QByteArray(R"({"episodes":{"1":[1,"a",null,[]],"2":[{"id":"9"}]}})") << "2:9#1.mp4";
    // "x" and "1.5" are not whole numbers, and season 3 holds an object where a list is needed, so
    // only season 4 is left.
    QTest::newRow("unusable season keys and values")
        << QByteArray(R"({"episodes":{"x":[{"id":"1"}],"3":{"id":"2"},"1.5":[{"id":"3"}],"4":[{"id":"4"}]}})")
        << "4:4#1.mp4";
    // Zero and negative numbers are real seasons here, not signs of a missing number, and they
    // sort before 100.
    QTest::newRow("zero, negative and three-digit seasons")
        << QByteArray(R"({"episodes":{"100":[{"id":"1"}],"0":[{"id":"2"}],"-1":[{"id":"3"}]}})")
        << "-1:3#1.mp4 0:2#1.mp4 100:1#1.mp4";
    // Both keys read as 1, yet their episodes are not merged. The key "1" comes first, as in the
    // reply, although "01" would sort before it as text.
    QTest::newRow("1 and 01 make two seasons numbered 1")
        << QByteArray(R"({"episodes":{"1":[{"id":"1"}],"01":[{"id":"2"}]}})") << "1:1#1.mp4 1:2#1.mp4";
    // An extension that can't be used falls back to mp4 and the episode is kept: here one with a
    // semicolon, a null, an empty one and one of nine letters. Case is preserved, and the number 4
    // is read as the text "4".
    QTest::newRow("extensions")
        << QByteArray(R"({"episodes":{"1":[{"id":"1","container_extension":"m3u8"},{"id":"2","container_extension":"mp4;rm"},)"
                      R"({"id":"3","container_extension":null},{"id":"4","container_extension":""},)"
                      R"({"id":"5","container_extension":"abcdefghi"},{"id":"6","container_extension":"MKV"},)"
                      R"({"id":"7","container_extension":4}]}})")
        << "1:1#1.m3u8,2#2.mp4,3#3.mp4,4#4.mp4,5#5.mp4,6#6.MKV,7#7.4";
}

void TestSeriesDetail::seasonsAndEpisodes()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);
    const SeriesDetail d = parseSeriesDetail(json(reply));
    QCOMPARE(shape(d), expected);
    // No season may be empty, and episodeFields relies on this when it takes the first episode of
    // the first season.
    for (const Season& s : d.seasons)
        QVERIFY(!s.episodes.isEmpty());
}

void TestSeriesDetail::episodeFields_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("plot");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("releaseDate");
    QTest::addColumn<QString>("minutes");

    // Must be the same text that opt() returns for an absent value. The title is a plain string,
    // so a missing title is expected as "" instead.
    const QString none = QStringLiteral("<none>");
    QTest::newRow("bare") << QByteArray(R"({"id":"1"})") << "" << none << none << none << none;
    QTest::newRow("title trimmed, info not an object") << QByteArray(R"({"id":"1","title":"  Pilot ","info":[1]})")
                                                       << "Pilot" << none << none << none << none;
    QTest::newRow("numeric title") << QByteArray(R"({"id":"1","title":1984})") << "1984" << none << none << none << none;
    // Seconds become minutes rounded up: 1 gives 1, 61 gives 2 and 3600 gives 60. Zero means the
    // length is unknown, not a length of no minutes.
    QTest::newRow("duration 0") << QByteArray(R"({"id":"1","info":{"duration_secs":0}})") << "" << none << none << none << none;
    QTest::newRow("duration 1") << QByteArray(R"({"id":"1","info":{"duration_secs":1}})") << "" << none << none << none << "1";
    QTest::newRow("duration 61") << QByteArray(R"({"id":"1","info":{"duration_secs":61}})") << "" << none << none << none << "2";
    QTest::newRow("duration 3600") << QByteArray(R"({"id":"1","info":{"duration_secs":3600}})") << "" << none << none << none << "60";
    QTest::newRow("duration text 2700") << QByteArray(R"({"id":"1","info":{"duration_secs":"2700"}})") << "" << none << none << none << "45";
    // 864000 seconds is the largest length accepted and gives 14400 minutes. One second more gives
    // no value at all rather than a capped one.
    QTest::newRow("duration 864000") << QByteArray(R"({"id":"1","info":{"duration_secs":864000}})") << "" << none << none << none << "14400";
    QTest::newRow("duration 864001") << QByteArray(R"({"id":"1","info":{"duration_secs":864001}})") << "" << none << none << none << none;
    QTest::newRow("duration negative") << QByteArray(R"({"id":"1","info":{"duration_secs":-60}})") << "" << none << none << none << none;
    // A null counts as absent, so the next field is tried. A plot of the wrong kind, as in the row
    // below, ends the search with no plot.
    QTest::newRow("plot null takes description")
        << QByteArray(R"({"id":"1","info":{"plot":null,"description":"From the text"}})") << "" << "From the text" << none << none << none;
    QTest::newRow("plot a number: no plot, description not tried")
        << QByteArray(R"({"id":"1","info":{"plot":5,"description":"Unused"}})") << "" << none << none << none << none;
    QTest::newRow("plot wins over description")
        << QByteArray(R"({"id":"1","info":{"plot":"First","description":"Second"}})") << "" << "First" << none << none << none;
    QTest::newRow("plot cut to 600") << QByteArray(R"({"id":"1","info":{"plot":")" + QByteArray(700, 'a') + R"("}})")
                                     << "" << QString(600, u'a') << none << none << none;
    // release_date wins even though air_date stands first in the reply, so the order of preference
    // is the parser's own.
    QTest::newRow("release dates in order")
        << QByteArray(R"({"id":"1","info":{"air_date":"2020-01-03","release_date":"2020-01-02"}})") << "" << none << none
        << "2020-01-02" << none;
    QTest::newRow("release date cut to 32")
        << QByteArray(R"({"id":"1","info":{"releasedate":")" + QByteArray(40, '1') + R"("}})") << "" << none << none
        << QString(32, u'1') << none;
    QTest::newRow("image: movie_image first")
        << QByteArray(R"({"id":"1","info":{"movie_image":"https://img.example/a.jpg","cover":"https://img.example/b.jpg"}})")
        << "" << none << "https://img.example/a.jpg" << none << none;
    // The first image field that is present decides. Its ftp address is refused, and the usable
    // cover is not tried in its place.
    QTest::newRow("image: unusable first one not passed over")
        << QByteArray(R"({"id":"1","info":{"movie_image":"ftp://img.example/a.jpg","cover":"https://img.example/b.jpg"}})")
        << "" << none << none << none << none;
    QTest::newRow("image: cover_big when movie_image null")
        << QByteArray(R"({"id":"1","info":{"movie_image":null,"cover_big":"http://img.example/c.jpg"}})") << "" << none
        << "http://img.example/c.jpg" << none << none;
}

void TestSeriesDetail::episodeFields()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, title);
    QFETCH(QString, plot);
    QFETCH(QString, image);
    QFETCH(QString, releaseDate);
    QFETCH(QString, minutes);
    const SeriesDetail d = parseSeriesDetail(json(oneEpisode(item)));
    // QCOMPARE leaves the test when it fails, so the indexing below is reached only with exactly
    // one season.
    QCOMPARE(d.seasons.size(), 1);
    const Episode& e = d.seasons[0].episodes[0];
    QCOMPARE(e.title, title);
    QCOMPARE(opt(e.plot), plot);
    QCOMPARE(opt(e.image), image);
    QCOMPARE(opt(e.releaseDate), releaseDate);
    QCOMPARE(opt(e.minutes), minutes);
}

void TestSeriesDetail::seriesInfoAndTmdb_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<qint64>("tmdb");  // 0 for none
    QTest::addColumn<QString>("plot");

    QTest::newRow("number") << QByteArray(R"({"info":{"tmdb":1399,"plot":"Winter"}})") << qint64(1399) << "Winter";
    QTest::newRow("text") << QByteArray(R"({"info":{"tmdb":"1399"}})") << qint64(1399) << "<none>";
    // Only a positive whole number counts as an id, given as a number or as text. Zero, negative,
    // fractional and lettered values all leave it unset.
    QTest::newRow("zero") << QByteArray(R"({"info":{"tmdb":"0"}})") << qint64(0) << "<none>";
    QTest::newRow("negative") << QByteArray(R"({"info":{"tmdb":-4}})") << qint64(0) << "<none>";
    QTest::newRow("letters") << QByteArray(R"({"info":{"tmdb":"tt1399"}})") << qint64(0) << "<none>";
    QTest::newRow("empty text") << QByteArray(R"({"info":{"tmdb":""}})") << qint64(0) << "<none>";
    QTest::newRow("fraction") << QByteArray(R"({"info":{"tmdb":13.5}})") << qint64(0) << "<none>";
    QTest::newRow("info not an object") << QByteArray(R"({"info":[{"tmdb":1}]})") << qint64(0) << "<none>";
    QTest::newRow("no info") << QByteArray(R"({"episodes":{}})") << qint64(0) << "<none>";
}

void TestSeriesDetail::seriesInfoAndTmdb()
{
    QFETCH(QByteArray, reply);
    QFETCH(qint64, tmdb);
    QFETCH(QString, plot);
    const SeriesDetail d = parseSeriesDetail(json(reply));
    // An absent id is turned into 0 to match the table, whose column can't hold an empty optional.
    QCOMPARE(d.tmdbId.value_or(0), tmdb);
    QCOMPARE(opt(d.info.plot()), plot);
}

void TestSeriesDetail::episodeChannelValues()
{
    // The server address has a path and a trailing slash. Both matter below: the path must stay in
    // the episode's address, and the slash must not be doubled.
    const Source source = xtreamSource(QUrl("http://tv.example:8080/base/"));
    Season s1{1, {}};
    Episode pilot;
    pilot.id = "1234";
    pilot.title = "Pilot";
    pilot.episodeNum = 2;
    pilot.containerExtension = "mkv";
    pilot.plot = "Unused here";

    const LibraryChannel e = episodeChannel(source, s1, pilot, {.positionMs = 61'000, .seriesId = QStringLiteral("folder-9")});
    // The literal pins the way the id is derived. The next check alone would still pass if
    // episodeEntryId() and the channel changed together.
    QCOMPARE(e.id, QStringLiteral("a8c15206158ef1f4cdb269e8cf31a87a479c65cdc37cd7c5ed6bc9d0b69d5f8d"));
    QCOMPARE(e.id, episodeEntryId("acc", "1234"));
    QCOMPARE(e.sourceId, QStringLiteral("acc"));
    QCOMPARE(e.name, QStringLiteral("S1E2 \u00b7 Pilot"));
    // The "/" in the password becomes %2F, since a bare one would split the path into another
    // segment, while "@" stays as it is.
    QCOMPARE(e.url, QStringLiteral("http://tv.example:8080/base/series/user/p@ss%2Fword/1234.mkv"));
    QCOMPARE(e.kind, QStringLiteral("vod"));
    QCOMPARE(e.group, QString());
    QVERIFY(e.headers.isEmpty());
    // The pilot has a plot, but none of it reaches the channel's metadata.
    QVERIFY(e.metadata.isEmpty());
    QVERIFY(!e.favorite);
    QCOMPARE(e.positionMs, 61'000);
    QCOMPARE(e.seenAt, 0);
    QCOMPARE(e.seriesId, std::optional<QString>("folder-9"));
    QVERIFY(!e.tvg && !e.logo && !e.ref);

    // The id depends on the source and the episode id alone; a title-less episode has a bare name.
    Season s100{100, {}};
    Episode bare;
    bare.id = "1234";
    bare.episodeNum = 7;
    const LibraryChannel f = episodeChannel(source, s100, bare);
    QCOMPARE(f.id, e.id);
    QCOMPARE(f.name, QStringLiteral("S100E7"));
    QCOMPARE(f.positionMs, 0);
    QVERIFY(!f.seriesId);
    // No extension was set on this episode, and the address ends in mp4.
    QCOMPARE(f.url, QStringLiteral("http://tv.example:8080/base/series/user/p@ss%2Fword/1234.mp4"));
    // The same episode id under another source must give a different id, or the entries of two
    // accounts would collide.
    QVERIFY(episodeChannel(xtreamSource(QUrl("http://tv.example:8080/base/"), "other"), s1, pilot).id != e.id);
}

void TestSeriesDetail::episodeChannelNeedsAnAccount_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("code");
    // Every row must fail with a code rather than yield a channel. An ftp server and a server with
    // a login inside its address are both refused as addresses.
    QTest::newRow("bad server") << QByteArray(R"({"type":"xtream","server":"ftp://x","username":"u","password":"p"})") << "invalid_url";
    QTest::newRow("user info in server")
        << QByteArray(R"({"type":"xtream","server":"http://a:b@x","username":"u","password":"p"})") << "invalid_url";
    QTest::newRow("empty password") << QByteArray(R"({"type":"xtream","server":"http://x","username":"u","password":""})")
                                    << "missing_credentials";
    // A missing user name is a fault of the configuration itself, whereas the empty password above
    // is present but blank and gets a different code.
    QTest::newRow("no user name") << QByteArray(R"({"type":"xtream","server":"http://x","password":"p"})")
                                  << "invalid_source_config";
}

void TestSeriesDetail::episodeChannelNeedsAnAccount()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, code);
    Source source;
    source.id = "acc";
    source.config = json(config);
    Episode e;
    e.id = "1";
    // Reaching QFAIL means a channel was built from an unusable account. Only CodedError is
    // caught, so an exception of another type also fails the test.
    try {
        episodeChannel(source, Season{1, {}}, e);
        QFAIL("no failure");
    } catch (const CodedError& error) {
        QCOMPARE(error.code(), code);
    }
}

void TestSeriesDetail::loadAsksTheProvider()
{
    HttpTestServer server;
    server.route("/player_api.php",
                 HttpTestResponse::text(R"({"info":{"name":"Show","tmdb":"77","plot":"About"},)"
                                        R"("episodes":{"2":[{"id":"21"}],"1":[{"id":"11","title":"One"}]}})",
                                        "application/json"));
    test::LibraryFixture library;
    // The importer is given a pointer to the fixture's store, so it is declared after the fixture
    // and destroyed before it.
    PlaylistImporter importer(&library.store());
    const SeriesDetail d = test::runTask(loadSeriesDetail(xtreamSource(server.url("/")), "555", importer));
    QCOMPARE(shape(d), QStringLiteral("1:11#1.mp4 2:21#1.mp4"));
    QCOMPARE(d.tmdbId, std::optional<qint64>(77));
    QCOMPARE(opt(d.info.plot()), QStringLiteral("About"));

    // One load costs exactly one request, and its query must name the action, the series and the
    // account.
    QCOMPARE(server.requests().size(), 1);
    const QUrlQuery query(QUrl(QString::fromUtf8(server.requests()[0].target)).query());
    QCOMPARE(query.queryItemValue("action"), QStringLiteral("get_series_info"));
    QCOMPARE(query.queryItemValue("series_id"), QStringLiteral("555"));
    QCOMPARE(query.queryItemValue("username"), QStringLiteral("user"));
}

void TestSeriesDetail::loadOfOtherSourcesSendsNothing()
{
    HttpTestServer server;
    // The route would answer with valid JSON, so a request sent by mistake would still load as an
    // empty detail. Only the request count at the end reveals it.
    server.route("/player_api.php", HttpTestResponse::text("{}"));
    test::LibraryFixture library;
    PlaylistImporter importer(&library.store());
    for (const char* type : {"url", "file"}) {
        Source source = xtreamSource(server.url("/"));
        // The server and login stay in the configuration, so the type alone has to keep the load
        // from contacting the provider.
        source.config["type"] = type;
        source.config["url"] = toStd(server.url("/list.m3u").toString());
        const SeriesDetail d = test::runTask(loadSeriesDetail(source, "555", importer));
        QVERIFY(d.isEmpty());
    }
    QCOMPARE(server.requests().size(), 0);
}

void TestSeriesDetail::loadFailuresCarryCodesOnly_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("requests");
    // Three requests are the first try plus two more. A 404 fails with the same code but after one
    // request, so only the count tells the two cases apart.
    QTest::newRow("server error, retried twice") << 503 << QByteArray() << "provider_unavailable" << 3;
    QTest::newRow("not found, not retried") << 404 << QByteArray() << "provider_unavailable" << 1;
    // The status is fine and the body is not JSON, so this fails in reading the reply, has its own
    // code and is not tried again.
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "invalid_provider_response" << 1;
}

void TestSeriesDetail::loadFailuresCarryCodesOnly()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    QFETCH(int, requests);
    HttpTestServer server;
    HttpTestResponse response = HttpTestResponse::text(body);
    response.status = status;
    server.route("/player_api.php", response);
    test::LibraryFixture library;
    PlaylistImporter importer(&library.store());
    try {
        test::runTask(loadSeriesDetail(xtreamSource(server.url("/")), "555", importer));
        QFAIL("no failure");
    } catch (const CodedError& error) {
        QCOMPARE(error.code(), code);
        const QString what = QString::fromUtf8(error.what());
        // The request carries the user name and password to a server on the local address, so this
        // checks that none of them leaks into the error text.
        QVERIFY(!what.contains("user") && !what.contains("p@ss") && !what.contains("127.0.0.1"));
    }
    // Counted after the failure has been caught, when any further tries are over.
    QCOMPARE(server.requests().size(), requests);
}

// Runs with a core application object and no GUI. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSeriesDetail)
#include "tst_series_detail.moc"
