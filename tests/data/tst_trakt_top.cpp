/*
 * Checks the path from a title's JSON to a row of trending entries: picking a picture address,
 * downloading and storing the picture, building the row, then turning entries into channels and
 * finding titles in the library. The download tests share one TLS server that initTestCase must
 * set up first. Its routes and request counts last from test to test, so those tests use paths of
 * their own. Pictures go to a fresh temporary folder, which lets the tests compare its whole
 * content. The process-wide instance is touched in start(), which runs last.
 */
#include "data/trakt_top.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"
#include "support/trakt_test_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// The bytes are no real picture. The cache accepts them all the same, so it goes by status,
// content type and length rather than by decoding.
QByteArray picture(int size) { return QByteArray(size, 'w'); }

HttpTestResponse image(const QByteArray& bytes, const QByteArray& type = "image/webp")
{
    return HttpTestResponse::text(bytes, type);
}

// Dereferences the result of fromJson unchecked, so the arguments must make a title that parses.
// The id ends up in the file name: id 603 is stored as movie-603.webp. An empty name becomes "Film
// 603".
TraktTitle movie(qint64 id, const Json& images, std::optional<double> rating = 8.0, const QString& name = QString())
{
    return *TraktTitle::fromJson(TraktKind::movie,
                                 FakeTrakt::title(name.isEmpty() ? QStringLiteral("Film %1").arg(id) : name, 2000, id,
                                                  rating, 1000, images));
}

// Overwrites what is there, which is how storedPictureIsReused empties a file. The parent folder
// must exist already, as QFile does not create it. A failure ends the run with qFatal, because a
// QVERIFY in a helper would only return from the helper and let the test go on.
void touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write a fixture file");
}

// Lists subfolders as well, so a leftover folder or .part file shows up in a comparison. The
// explicit sort gives a fixed order to compare with, and a folder that is empty gives an empty
// list.
QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared and feeds each one the rows of its
// `_data` partner, if it has one. Keep start() at the end: it changes environment variables and
// leaves an instance behind for the rest of the process.
class TestTraktTop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void imageUri_data();
    void imageUri();
    void ensure_data();
    void ensure();
    void contentLengthRefusedBeforeTheBody();
    void redirects();
    void storedPictureIsReused();
    void prune();
    void forKindSkipsWithoutCountingTries();
    void forKindStopsAfterThirtyTries_data();
    void forKindStopsAfterThirtyTries();
    void channelForm_data();
    void channelForm();
    void searchWords_data();
    void searchWords();
    void libraryMatch();
    void start();

private:
    QString pictureUrl(const QString& path) const
    {
        return QStringLiteral("https://localhost:%1%2").arg(tlsPort_).arg(path);
    }
    // A picture cache in a fresh folder that trusts the test certificate.
    std::unique_ptr<TraktImageCache> imageCache(const QString& folder)
    {
        auto cache = std::make_unique<TraktImageCache>(folder);
        // Has to come before the first download: the certificate is made at run time, so the
        // system's own list of authorities does not know it. The caller owns the cache and either
        // keeps it or hands it on to a TraktTop.
        cache->client().setCaFile(certificate_);
        return cache;
    }

    // Holds the certificate files for as long as the test object lives, since caches made later
    // still read certificate_. Declared before pictures_, so it is destroyed after the server.
    QTemporaryDir certDir_;
    QString certificate_;
    HttpTestServer pictures_;
    int tlsPort_ = 0;
};

void TestTraktTop::initTestCase()
{
    // Set before a cache exists, so the value is in place whenever the cache code reads it. It
    // makes localhost and its subdomains the accepted picture hosts.
    qputenv("NUVARO_TRAKT_IMAGE_DOMAIN", "localhost");
    QString key;
    // Only the server needs the key, so its path stays local, while the certificate path is kept
    // for the clients. If a check fails here, Qt Test runs none of the test functions.
    QVERIFY(makeTestCertificate(certDir_.path(), &certificate_, &key));
    QVERIFY(pictures_.enableTls(certificate_, key));
    tlsPort_ = pictures_.httpsUrl().port();
}

// The rows fix two rules. Kinds are tried in the order fanart, thumb, poster, and a value may be a
// string or an array. An address must then be https on the accepted domain or below it, or have no
// scheme at all; a refused one does not end the search but passes the turn to the next kind.
void TestTraktTop::imageUri_data()
{
    QTest::addColumn<QByteArray>("images");
    QTest::addColumn<QString>("address");  // empty: none
    QTest::newRow("fanart first") << QByteArray(R"({"poster":"https://localhost/p.jpg","fanart":["https://localhost/f.jpg"]})")
                                  << "https://localhost/f.jpg";
    QTest::newRow("thumb before poster") << QByteArray(R"({"poster":"https://localhost/p.jpg","thumb":"https://localhost/t.jpg"})")
                                         << "https://localhost/t.jpg";
    QTest::newRow("no scheme gets https") << QByteArray(R"({"poster":["img.localhost/p.jpg"]})") << "https://img.localhost/p.jpg";
    QTest::newRow("plain http refused") << QByteArray(R"({"fanart":"http://localhost/f.jpg"})") << "";
    QTest::newRow("refused one falls through")
        << QByteArray(R"({"fanart":"http://localhost/f.jpg","poster":"https://a.b.localhost/p.jpg"})") << "https://a.b.localhost/p.jpg";
    // Refused although the host itself, localhost, is right.
    QTest::newRow("user information") << QByteArray(R"({"poster":"https://u:p@localhost/p.jpg"})") << "";
    QTest::newRow("foreign domain") << QByteArray(R"({"poster":"https://example.com/p.jpg"})") << "";
    // The host ends in "localhost" but has no dot in front of it, so a bare suffix test would let
    // it through. The next row shows that the host counts and not the whole address.
    QTest::newRow("look-alike domain") << QByteArray(R"({"poster":"https://evillocalhost/p.jpg"})") << "";
    QTest::newRow("domain in the path") << QByteArray(R"({"poster":"https://example.com/localhost/p.jpg"})") << "";
    QTest::newRow("other picture kinds") << QByteArray(R"({"logo":"https://localhost/l.png","banner":"https://localhost/b.png"})")
                                         << "";
    QTest::newRow("not parseable") << QByteArray(R"({"poster":"https://local host/p.jpg"})") << "";
}

void TestTraktTop::imageUri()
{
    QFETCH(QByteArray, images);
    QFETCH(QString, address);
    // No address and an empty string compare as equal here, which lets the table write "" for a
    // refusal.
    const std::optional<QUrl> uri = TraktImageCache::imageUri(movie(1, *parseJson(images)));
    QCOMPARE(uri ? uri->toString() : QString(), address);
}

// The cap is inclusive: 4 MiB is 4,194,304 bytes and is stored, one byte more is not. Status 203
// is a success code in HTTP and still stores nothing.
void TestTraktTop::ensure_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("stored");
    QTest::newRow("picture") << "ok" << true;
    QTest::newRow("exactly 4 MiB") << "cap" << true;
    QTest::newRow("text/html") << "html" << false;
    QTest::newRow("no content-type") << "untyped" << false;
    QTest::newRow("empty body") << "empty" << false;
    QTest::newRow("4,194,305 bytes") << "over" << false;
    QTest::newRow("4,194,305 bytes chunked") << "over-chunked" << false;
    QTest::newRow("status 404") << "404" << false;
    QTest::newRow("status 203") << "203" << false;
}

void TestTraktTop::ensure()
{
    QFETCH(QString, reply);
    QFETCH(bool, stored);
    const qint64 cap = TraktImageCache::maxPictureBytes;
    // Starts from a reply that would be stored; the branches below then change one property, so a
    // refusal can have only that cause.
    HttpTestResponse r = image(picture(2000));
    if (reply == "cap")
        r = image(picture(int(cap)));
    else if (reply == "html")
        r = image(picture(2000), "text/html");
    else if (reply == "untyped")
        r.headers.clear();
    else if (reply == "empty")
        r = image(QByteArray());
    else if (reply == "over" || reply == "over-chunked") {
        // The same oversized body goes out in two ways. With a Content-Length it can be refused
        // from the header; a chunked reply announces no length, so the cap must also hold while
        // the body is being read.
        r = image(picture(int(cap) + 1));
        r.chunked = reply == "over-chunked";
    } else if (reply == "404" || reply == "203")
        r.status = reply.toInt();
    const QByteArray path = "/ensure/" + reply.toUtf8() + ".webp";
    pictures_.route(path, r);

    QTemporaryDir dir;
    const QString folder = dir.filePath("support/trakt_images");  // made by the first download
    auto cache = imageCache(folder);
    const TraktTitle title = movie(603, Json{{"fanart", pictureUrl(path).toStdString()}});
    const std::optional<QString> file = runTask(cache->ensure(title));
    // One request for refused replies too: a failure is not retried within the call.
    QCOMPARE(pictures_.requestCount(path), 1);
    QCOMPARE(bool(file), stored);
    // A refused download must leave neither the picture nor its .part file, otherwise a later call
    // could take the remains for a stored picture.
    QCOMPARE(QFile::exists(folder + "/movie-603.webp"), stored);
    QVERIFY(!QFile::exists(folder + "/movie-603.webp.part"));
    if (stored) {
        QCOMPARE(*file, folder + "/movie-603.webp");
        QCOMPARE(QFileInfo(*file).size(), qint64(reply == "cap" ? cap : 2000));
    }
}

void TestTraktTop::contentLengthRefusedBeforeTheBody()
{
    // A slow 8 MiB picture: the announced length alone refuses it, long before the body is through.
    HttpTestResponse slow = image(QByteArray());
    // 8 MiB in steps of 64 KiB every 20 ms makes 128 steps, about 2.5 seconds. A client that
    // stopped only at the 4 MiB cap would have let some 64 steps through, twice the limit checked
    // below.
    slow.generatedSize = 8 * 1024 * 1024;
    slow.bytesPerInterval = 64 * 1024;
    slow.intervalMs = 20;
    pictures_.route("/slow.webp", slow);
    QTemporaryDir dir;
    auto cache = imageCache(dir.path());
    // The counter also holds what earlier tests were sent, so only the difference counts.
    const qint64 before = pictures_.bodyBytesSent();
    QVERIFY(!runTask(cache->ensure(movie(7, Json{{"poster", pictureUrl("/slow.webp").toStdString()}}))));
    // Gives the server time to go on sending if the connection were still open. Ten steps add 640
    // KiB at most, well below the limit of 2 MiB, so the wait cannot fail the test by itself.
    QTest::qWait(200);
    QVERIFY2(pictures_.bodyBytesSent() - before < TraktImageCache::maxPictureBytes / 2,
             qPrintable(QString::number(pictures_.bodyBytesSent() - before)));
    QVERIFY(filesIn(dir.path()).isEmpty());
}

void TestTraktTop::redirects()
{
    pictures_.route("/r/target.webp", image(picture(100)));
    const QByteArray foreign = pictures_.httpsUrl("/r/target.webp").toEncoded();  // 127.0.0.1: not the domain
    const QByteArray plain = QStringLiteral("http://localhost:%1/r/target.webp").arg(pictures_.port()).toUtf8();
    // The three redirects lead to the same target, whose request count therefore tells whether one
    // was followed. The first leaves the domain, the second leaves https, and the third is
    // relative and stays on both.
    pictures_.route("/r/foreign", HttpTestResponse::redirect(302, foreign));
    pictures_.route("/r/plain", HttpTestResponse::redirect(301, plain));
    pictures_.route("/r/same", HttpTestResponse::redirect(307, "/r/target.webp"));

    QTemporaryDir dir;
    auto cache = imageCache(dir.path());
    QVERIFY(!runTask(cache->ensure(movie(1, Json{{"fanart", pictureUrl("/r/foreign").toStdString()}}))));
    QVERIFY(!runTask(cache->ensure(movie(2, Json{{"fanart", pictureUrl("/r/plain").toStdString()}}))));
    // Must be checked before the third title, which does fetch the target. It shows that a
    // forbidden redirect is refused before a request goes out, not after the reply is in.
    QCOMPARE(pictures_.requestCount("/r/target.webp"), 0);
    QVERIFY(runTask(cache->ensure(movie(3, Json{{"fanart", pictureUrl("/r/same").toStdString()}}))));
    QCOMPARE(pictures_.requestCount("/r/target.webp"), 1);
    QCOMPARE(filesIn(dir.path()), QStringList{"movie-3.webp"});
}

void TestTraktTop::storedPictureIsReused()
{
    pictures_.route("/reuse.webp", image(picture(10)));
    QTemporaryDir dir;
    auto cache = imageCache(dir.path());
    const TraktTitle title = movie(11, Json{{"poster", pictureUrl("/reuse.webp").toStdString()}});
    // The stored file has 6 bytes and the served picture 10, so the size tells the two apart later
    // on. The temporary folder exists already, as touch needs.
    touch(cache->fileFor(title), "stored");
    QCOMPARE(runTask(cache->ensure(title)), std::optional<QString>(dir.filePath("movie-11.webp")));
    QCOMPARE(pictures_.requestCount("/reuse.webp"), 0);

    // An empty file counts as missing.
    touch(cache->fileFor(title), QByteArray());
    // The empty file is replaced by a real download: the request count goes from 0 to 1 and the
    // size to 10.
    QVERIFY(runTask(cache->ensure(title)));
    QCOMPARE(pictures_.requestCount("/reuse.webp"), 1);
    QCOMPARE(QFileInfo(cache->fileFor(title)).size(), qint64(10));

    // A title without an address gets nothing, without a request.
    QVERIFY(!runTask(cache->ensure(movie(12, Json{{"poster", "http://localhost/p.webp"}}))));
}

void TestTraktTop::prune()
{
    QTemporaryDir dir;
    for (const char* name : {"movie-1.webp", "movie-2.webp", "movie-603.webp.part", "show-1.webp", "show-9.webp.part",
                             "notes.txt", "movies-5.webp"})
        touch(dir.filePath(name));
    // A folder whose name begins like a movie picture. It must survive, and so must the matching
    // file inside it.
    QVERIFY(QDir(dir.path()).mkpath("movie-sub"));
    touch(dir.filePath("movie-sub/movie-3.webp"));

    TraktImageCache cache(dir.path());
    // The list holds bare file names to keep. Of the movie files, movie-2.webp goes as it is not
    // listed. Both .part files go, even the one of the other kind, while the finished show-1.webp
    // stays. "movies-5.webp" does not match because the prefix includes the dash.
    cache.prune(TraktKind::movie, {"movie-1.webp"});
    QCOMPARE(filesIn(dir.path()), (QStringList{"movie-1.webp", "movie-sub", "movies-5.webp", "notes.txt", "show-1.webp"}));
    QVERIFY(QFile::exists(dir.filePath("movie-sub/movie-3.webp")));

    // A folder that does not exist is left alone.
    TraktImageCache(dir.filePath("absent")).prune(TraktKind::show, {});
    QVERIFY(!QDir(dir.filePath("absent")).exists());
}

void TestTraktTop::forKindSkipsWithoutCountingTries()
{
    FakeTrakt trakt;
    // Twelve titles, of which number 3 loses its rating and number 5 gets a foreign picture
    // address. Ten remain for the row, in the order of the trending list.
    Json trending = Json::array();
    for (int i = 1; i <= 12; ++i) {
        const QByteArray path = "/top/" + QByteArray::number(i) + ".webp";
        pictures_.route(path, image(picture(50)));
        Json t = FakeTrakt::title(QStringLiteral("Film %1").arg(i), 2000 + i, i, 7.0, 500,
                                  Json{{"fanart", pictureUrl(QString::fromUtf8(path)).toStdString()}});
        if (i == 3)
            t.erase("rating");
        if (i == 5)
            t["images"] = Json{{"poster", "https://example.com/p.webp"}};
        // Wrapped in an object under "movie" here, while forKindStopsAfterThirtyTries passes bare
        // titles; both have to produce a row.
        trending.push_back(Json{{"movie", t}});
    }
    trakt.setTrending("movies", trending);
    TraktService service(std::make_shared<ClientTraktHttp>("id", trakt.baseAddress()));
    QTemporaryDir dir;
    // Leftovers of an earlier row, one of each kind. Building a movie row must sweep the first and
    // leave the second.
    touch(dir.filePath("movie-99.webp"));
    touch(dir.filePath("show-99.webp"));
    // Takes over the cache but gets only the address of the service, so the service is declared
    // first and outlives it.
    TraktTop top(&service, imageCache(dir.path()));

    const QList<TraktTopEntry> row = runTask(top.forKind(TraktKind::movie));
    QStringList ids;
    for (const TraktTopEntry& entry : row) {
        ids << entry.id();
        QVERIFY(QFileInfo(entry.image).size() > 0);
    }
    QCOMPARE(ids, (QStringList{"trakt:movie:1", "trakt:movie:2", "trakt:movie:4", "trakt:movie:6", "trakt:movie:7",
                               "trakt:movie:8", "trakt:movie:9", "trakt:movie:10", "trakt:movie:11", "trakt:movie:12"}));
    // Both titles were dropped before a download was tried, not after one had failed.
    QCOMPARE(pictures_.requestCount("/top/3.webp"), 0);
    QCOMPARE(pictures_.requestCount("/top/5.webp"), 0);
    // The pictures of titles that left the row go; the other kind's stay.
    QVERIFY(!QFile::exists(dir.filePath("movie-99.webp")));
    QVERIFY(QFile::exists(dir.filePath("show-99.webp")));

    // With no trending titles (the service is unreachable) the pictures stay.
    TraktService offline(std::make_shared<ClientTraktHttp>("id", QStringLiteral("http://127.0.0.1:1")));
    TraktTop empty(&offline, imageCache(dir.path()));
    QVERIFY(runTask(empty.forKind(TraktKind::movie)).isEmpty());
    // The ten movie pictures of the first row and show-99.webp. An empty answer must not be taken
    // for a row that every title has left, or a lost connection would wipe the stored pictures.
    QCOMPARE(filesIn(dir.path()).size(), 11);
}

void TestTraktTop::forKindStopsAfterThirtyTries_data()
{
    QTest::addColumn<int>("successes");  // among the first 30 tries
    QTest::newRow("21 failures") << 9;
    QTest::newRow("all 30 fail") << 0;
}

void TestTraktTop::forKindStopsAfterThirtyTries()
{
    QFETCH(int, successes);
    FakeTrakt trakt;
    Json trending = Json::array();
    // Differs from row to row, because the server still remembers the requests of the row before.
    // The closing slash keeps one prefix from matching a longer number.
    const QByteArray prefix = "/tries" + QByteArray::number(successes) + "/";
    for (int i = 1; i <= 40; ++i) {
        const QByteArray path = prefix + QByteArray::number(i) + ".webp";
        // Successes spread over the first 30; every title after them would succeed.
        const bool ok = i > 30 || (i % 3 == 0 && i / 3 <= successes);
        // With 9 successes, titles 3, 6 and so on up to 27 get a picture; title 30 does not, since
        // 30 / 3 = 10 is above 9. Titles 31 to 40 would all succeed, so a loop that went on would
        // return a longer row.
        pictures_.route(path, ok ? image(picture(20)) : HttpTestResponse::withStatus(404));
        trending.push_back(FakeTrakt::title(QStringLiteral("Film %1").arg(i), 2000, i, 6.5, 100,
                                            Json{{"thumb", pictureUrl(QString::fromUtf8(path)).toStdString()}}));
    }
    trakt.setTrending("movies", trending);
    TraktService service(std::make_shared<ClientTraktHttp>("id", trakt.baseAddress()));
    QTemporaryDir dir;
    TraktTop top(&service, imageCache(dir.path()));

    QCOMPARE(runTask(top.forKind(TraktKind::movie)).size(), successes);
    int asked = 0;
    for (const HttpTestRequest& r : pictures_.requests())
        asked += r.path.startsWith(prefix);
    // Exactly 30 in both rows: the loop gives up there, but not earlier, even when nothing has
    // succeeded.
    QCOMPARE(asked, 30);
}

// The first two genres are kept and joined with " / ". Dashes turn into spaces and only the first
// letter of a genre is raised, so "sci-fi" gives "Sci fi". The É needs a Unicode upper case, not
// an ASCII one.
void TestTraktTop::channelForm_data()
{
    QTest::addColumn<QByteArray>("genres");
    QTest::addColumn<QString>("genre");  // empty: absent
    QTest::newRow("two of three") << QByteArray(R"(["sci-fi","drama","action"])") << "Sci fi / Drama";
    QTest::newRow("one") << QByteArray(R"(["science-fiction"])") << "Science fiction";
    QTest::newRow("capital only first") << QByteArray(R"(["tv-movie","élan"])") << "Tv movie / Élan";
    QTest::newRow("none") << QByteArray("[]") << "";
}

void TestTraktTop::channelForm()
{
    QFETCH(QByteArray, genres);
    QFETCH(QString, genre);
    Json t = FakeTrakt::title("Breaking Bad", 2008, 1390);
    t["genres"] = *parseJson(genres);
    // The entry has a picture path on purpose: the checks below expect no logo, poster or
    // backdrop, so the path must not leak into the channel.
    const TraktTopEntry entry{*TraktTitle::fromJson(TraktKind::show, t), QStringLiteral("/tmp/show-1390.webp")};
    const LibraryChannel c = entry.channel();
    QCOMPARE(c.id, QStringLiteral("trakt:show:1390"));
    QCOMPARE(c.sourceId, QStringLiteral("trakt"));
    QCOMPARE(c.name, QStringLiteral("Breaking Bad"));
    QCOMPARE(c.group, QStringLiteral("Trakt"));
    QCOMPARE(c.kind, QStringLiteral("series"));
    QVERIFY(c.url.isEmpty() && c.headers.isEmpty() && !c.ref && !c.logo && !c.tvg && !c.seriesId && !c.favorite);
    QCOMPARE(c.metadata.genre().value_or(QString()), genre);
    QCOMPARE(c.metadata.plot().value_or(QString()), QStringLiteral("An overview."));
    QCOMPARE(c.metadata.year().value_or(0), 2008);
    QVERIFY(!c.metadata.poster() && !c.metadata.backdrop() && !c.metadata.rating());
    // The same JSON read as a movie: the title's kind alone decides between "series" and "vod". A
    // missing picture path does not matter to channel().
    const TraktTopEntry film{*TraktTitle::fromJson(TraktKind::movie, t), QString()};
    QCOMPARE(film.channel().kind, QStringLiteral("vod"));
}

// At most two words come back, longest first: "return" (6) stands before "rings" (5) although it
// comes later in the key. Words under three letters are passed over. When no word is left, the
// whole key is returned as one item, so the list is not empty for these keys.
void TestTraktTop::searchWords_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("two longest, in order") << "the lord of the rings the return of the king" << QStringList{"return", "rings"};
    QTest::newRow("equal lengths keep their order") << "dune part two" << QStringList{"dune", "part"};
    QTest::newRow("no word of three") << "it" << QStringList{"it"};
    QTest::newRow("short words only") << "up of it" << QStringList{"up of it"};
    QTest::newRow("letters, not bytes") << "amélie ab" << QStringList{"amélie"};
}

void TestTraktTop::searchWords()
{
    QFETCH(QString, key);
    QFETCH(QStringList, words);
    QCOMPARE(TraktTop::searchWords(key), words);
}

void TestTraktTop::libraryMatch()
{
    LibraryFixture library;
    // Builds a library entry whose year is set apart from its name, so a year can be in the
    // metadata, only in the name, or in neither.
    auto entry = [](const QString& id, const QString& name, std::optional<int> year, bool backdrop,
                    const QString& kind = "vod") {
        LibraryChannel c = makeChannel(id, name, QStringLiteral("Films"), kind);
        MediaMetadata::Fields f;
        f.year = year;
        if (backdrop)
            f.backdrop = QStringLiteral("https://img.example/") + id + QStringLiteral(".jpg");
        c.metadata = MediaMetadata(f);
        return c;
    };
    // The names carry additions a library may have: a language prefix, a year, a quality mark. For
    // "Heat" the entries come in the order h1, h2, h3: h1 fits but has no backdrop, h2 takes its
    // place, and h3 changes nothing as a backdrop has been found.
    library.insert(makeSource("src"),
                   {
                       entry("k1", "EN - The Lord of the Rings: The Return of the King (2003)", std::nullopt, false),
                       entry("h1", "Heat", 1995, false),
                       entry("h2", "Heat (1995)", std::nullopt, true),
                       entry("h3", "Heat [4K]", 1995, true),
                       entry("r1", "Ronin", std::nullopt, true),
                       entry("r2", "Ronin HD", std::nullopt, true),
                       entry("t1", "Troy", 2003, true),
                       entry("t2", "Troy", std::nullopt, false),
                       entry("s1", "Dark", 2017, true, "series"),
                       entry("a1", "Le fabuleux destin d'Amélie Poulain", 2001, false),
                       entry("i1", "It (2017)", std::nullopt, false),
                   });
    // The kind sets both the type of the title and the entries asked for, so the two agree. No
    // match comes back as an empty string.
    auto match = [&](const QString& name, std::optional<int> year, const QString& kind = "vod",
                     std::optional<QString> original = std::nullopt) -> QString {
        Json t = FakeTrakt::title(name, year, 1);
        if (original)
            t["original_title"] = original->toStdString();
        const TraktTitle title = *TraktTitle::fromJson(kind == "vod" ? TraktKind::movie : TraktKind::show, t);
        const std::optional<LibraryChannel> found = runTask(TraktTop::libraryMatch(library.store(), title, kind));
        return found ? found->id : QString();
    };
    QCOMPARE(match("The Lord of the Rings: The Return of the King", 2003), QStringLiteral("k1"));
    // The first entry that fits (the store lists them by name), unless a later one has a backdrop
    // and it has none; a third with a backdrop replaces nothing.
    QCOMPARE(match("Heat", 1995), QStringLiteral("h2"));
    // Both entries have a backdrop, so the first one stays.
    QCOMPARE(match("Ronin", 1998), QStringLiteral("r1"));
    // A year that differs is refused; a missing year on either side fits.
    QCOMPARE(match("Troy", 2004), QStringLiteral("t2"));
    // With no year asked for, t1 and t2 both fit, and t1 is the one with a backdrop.
    QCOMPARE(match("Troy", std::nullopt), QStringLiteral("t1"));
    // Only entries of the asked kind.
    QCOMPARE(match("Dark", 2017), QString());
    // The same name as before, now found: it was the kind that kept it out, not the title.
    QCOMPARE(match("Dark", 2017, "series"), QStringLiteral("s1"));
    // The original title is tried when the title finds nothing.
    QCOMPARE(match("Amélie", 2001, "vod", QStringLiteral("Le Fabuleux Destin d'Amélie Poulain")), QStringLiteral("a1"));
    // A two-letter title has to be found too, although it has no word of three letters to search
    // by.
    QCOMPARE(match("It", 2017), QStringLiteral("i1"));
    QCOMPARE(match("Alien", 1979), QString());
}

void TestTraktTop::start()
{
    QTemporaryDir home;
    // Moves the data folder into the temporary one. This and the API base are set before start(),
    // which builds the service and the cache from them.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    FakeTrakt trakt;
    pictures_.route("/start/1.webp", image(picture(30)));
    trakt.setTrending("shows", Json::array({Json{{"show", FakeTrakt::title("Dark", 2017, 1, 8.7, 100,
                                                                           Json{{"fanart", pictureUrl("/start/1.webp").toStdString()}})}}}));
    qputenv("NUVARO_TRAKT_API_BASE", trakt.baseAddress().toUtf8());

    // Without a client id there is no client, and so no row.
    qputenv("NUVARO_TRAKT_CLIENT_ID", "");
    runTask(TraktTop::start());
    QVERIFY(!TraktTop::instance());

    qputenv("NUVARO_TRAKT_CLIENT_ID", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ");
    // A start that came to nothing does not block a later one.
    runTask(TraktTop::start());
    // Owned by the class, not by the test; do not delete it.
    TraktTop* top = TraktTop::instance();
    QVERIFY(top && TraktService::instance());
    const QString folder = home.filePath("org.quillbay/Nuvaro/trakt_images");
    QCOMPARE(top->imageCache().folder(), folder);
    QVERIFY(!QDir(folder).exists());  // made by the first download
    // start() builds its own cache, which knows nothing of the test certificate. Without this line
    // the download fails and the row stays empty.
    top->imageCache().client().setCaFile(certificate_);
    const QList<TraktTopEntry> row = runTask(top->forKind(TraktKind::show));
    QCOMPARE(row.size(), 1);
    QCOMPARE(row.first().image, folder + "/show-1.webp");
    // Starting again keeps the existing instance, so pointers obtained earlier remain valid.
    runTask(TraktTop::start());
    QCOMPARE(TraktTop::instance(), top);
}

// Runs with a QCoreApplication and no display. The .moc file has to be included below because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTraktTop)
#include "tst_trakt_top.moc"
