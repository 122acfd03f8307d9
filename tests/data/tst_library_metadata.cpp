/*
 * Feeds provider-style JSON to MediaMetadata and checks which fields come out, then checks that
 * library records keep private values out of their text forms. A slot whose name ends in _data
 * fills a table; Qt Test runs the slot of the same name once per row, and QFETCH reads the
 * columns. Later tests take one record through fromMap(), toJson() and merge(), so a change in
 * accepted input or in the stored form shows up here. The tests share no state.
 */
#include "data/library_records.h"
#include "data/media_metadata.h"

#include <QTest>

using namespace nuvaro;

namespace {
Json j(const char* text) { return Json::parse(text); }
}  // namespace

class TestLibraryMetadata : public QObject {
    Q_OBJECT
private slots:
    void numbers_data();
    void numbers();
    void texts();
    void images_data();
    void images();
    void fetchedAt();
    void roundTripAndMerge();
    void recordsAndTextForms();
};

// Each row: the input object, then the expected year, minutes and rating (-1 = absent).
void TestLibraryMetadata::numbers_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<double>("rating");
    // A numeric year is refused, although minutes and rating accept both numbers and numeric text.
    // toJson() therefore has to write the year as a string, or a stored record would lose it when
    // read back.
    QTest::newRow("year must be text") << R"({"year": 2019})" << -1 << -1 << -1.0;
    QTest::newRow("year text") << R"({"year": "2019"})" << 2019 << -1 << -1.0;
    QTest::newRow("release date with dashes") << R"({"releasedate": "2019-05-01", "year": "1999"})" << 2019 << -1 << -1.0;
    QTest::newRow("release date with slashes") << R"({"release_date": "2019/05/01"})" << -1 << -1 << -1.0;
    QTest::newRow("null key falls to next") << R"({"releasedate": null, "releaseDate": "2001-01-01"})" << 2001 << -1 << -1.0;
    QTest::newRow("year out of range") << R"({"year": "1870"})" << -1 << -1 << -1.0;
    // A zero rating yields no rating, yet it still ends the search: the 4 under rating_5based
    // would otherwise give 8.
    QTest::newRow("rating zero is not replaced") << R"({"rating": 0, "rating_5based": 4})" << -1 << -1 << -1.0;
    QTest::newRow("five-based doubled") << R"({"rating_5based": 4})" << -1 << -1 << 8.0;
    QTest::newRow("rating text") << R"({"rating": "7.5"})" << -1 << -1 << 7.5;
    QTest::newRow("rating above ten") << R"({"rating": 10.5})" << -1 << -1 << -1.0;
    // Text that is no number counts as missing, unlike a numeric zero, so the chain moves on and
    // 2.5 * 2 gives 5.0.
    QTest::newRow("rating not a number falls back") << R"({"rating": "n/a", "rating_5based": "2.5"})" << -1 << -1 << 5.0;
    QTest::newRow("duration h:m:s") << R"({"duration": "01:30:00"})" << -1 << 90 << -1.0;
    // 01:30:01 is 90 minutes and 1 second; a started minute counts in full, hence 91.
    QTest::newRow("duration rounds seconds up") << R"({"duration": "01:30:01"})" << -1 << 91 << -1.0;
    // 75 is not a valid minute part, so the whole duration is dropped instead of being read as 135
    // minutes, and 5400 / 60 gives 90.
    QTest::newRow("bad duration minutes, secs used") << R"({"duration": "01:75:00", "duration_secs": 5400})" << -1 << 90 << -1.0;
    QTest::newRow("duration secs rounds up") << R"({"duration_secs": "5401"})" << -1 << 91 << -1.0;
    // As with the rating, a zero is found first and blocks the 90 minutes that duration would
    // supply.
    QTest::newRow("minutes zero stops the chain") << R"({"minutes": 0, "duration": "01:30:00"})" << -1 << -1 << -1.0;
    QTest::newRow("runtime text") << R"({"runtime": "120"})" << -1 << 120 << -1.0;
    QTest::newRow("minutes out of range") << R"({"minutes": 14401})" << -1 << -1 << -1.0;
}

void TestLibraryMetadata::numbers()
{
    QFETCH(QString, input);
    QFETCH(int, year);
    QFETCH(int, minutes);
    QFETCH(double, rating);
    const MediaMetadata m = MediaMetadata::fromMap(Json::parse(input.toStdString()));
    QCOMPARE(m.year().value_or(-1), year);
    QCOMPARE(m.minutes().value_or(-1), minutes);
    QCOMPARE(m.rating().value_or(-1.0), rating);
}

void TestLibraryMetadata::texts()
{
    // The cut comes before the tag removal; then tags go and the ends are trimmed.
    const MediaMetadata m = MediaMetadata::fromMap(j(R"({"plot": "  <b>Bold</b> start  ", "actors": "A, B",
        "director": 7, "genre": "<i></i>  "})"));
    QCOMPARE(m.plot().value(), QStringLiteral("Bold start"));
    QCOMPARE(m.cast().value(), QStringLiteral("A, B"));
    // A number is not turned into text, and a text that holds only tags and blanks counts as
    // absent, not as an empty string.
    QVERIFY(!m.director());
    QVERIFY(!m.genre());

    const std::string longPlot(6000, 'x');
    const MediaMetadata big = MediaMetadata::fromMap(Json{{"description", longPlot}});
    QCOMPARE(big.plot()->size(), 5000);
    // A tag that straddles the cut is not a tag any more: only "<b" remains at the end.
    std::string straddle(4998, 'y');
    // 4998 + 5 gives 5003 characters, and the cut at 5000 leaves the y's plus the first two
    // characters of the tag. Were tags removed first, the text would be exactly 5000 characters
    // long and end in zz.
    straddle += "<b>zz";
    QCOMPARE(MediaMetadata::text(Json(straddle), 5000)->right(2), QStringLiteral("<b"));
    QVERIFY(!MediaMetadata::text(Json(12)));
    QVERIFY(!MediaMetadata::text(Json::array({"a"})));
}

void TestLibraryMetadata::images_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");  // "" = none
    QTest::newRow("https") << R"("https://img.example/p.jpg")" << "https://img.example/p.jpg";
    QTest::newRow("trimmed and untagged") << R"(" <b>http://img.example/p.jpg</b> ")" << "http://img.example/p.jpg";
    QTest::newRow("user information") << R"("https://user:pw@img.example/p.jpg")" << "";
    QTest::newRow("other scheme") << R"("ftp://img.example/p.jpg")" << "";
    QTest::newRow("no host") << R"("http:///p.jpg")" << "";
    QTest::newRow("not text") << R"(42)" << "";
    QTest::newRow("list skips empty") << R"(["", "https://img.example/2.jpg"])" << "https://img.example/2.jpg";
    QTest::newRow("only first five of a list")
        << R"(["", "", "", "", "", "https://img.example/6.jpg"])" << "";
    QTest::newRow("nested list") << R"([["x", "https://img.example/n.jpg"]])" << "https://img.example/n.jpg";
    // The scheme, host and first slash take 20 characters, so 2028 letters bring the address to
    // exactly 2048.
    const QString atLimit = QStringLiteral("https://img.example/") + QString(2048 - 20, QLatin1Char('a'));
    QTest::newRow("2048 characters") << QStringLiteral("\"%1\"").arg(atLimit) << atLimit;
    // A longer address is rejected rather than cut into a different address.
    QTest::newRow("2049 characters") << QStringLiteral("\"%1b\"").arg(atLimit) << "";
    // Provider picture paths often hold characters an address should escape; they are kept as
    // written, like every other address the program reads.
    QTest::newRow("raw spaces") << R"("http://img.example/posters/The Long Night (2019).jpg")"
                                << "http://img.example/posters/The Long Night (2019).jpg";
    QTest::newRow("bar and braces") << R"("https://img.example/t/p/w600|{id}/cover.png")"
                                    << "https://img.example/t/p/w600|{id}/cover.png";
    QTest::newRow("caret and bare percent") << R"("http://img.example:8080/images/a^b/100%.jpg")"
                                            << "http://img.example:8080/images/a^b/100%.jpg";
    QTest::newRow("query with raw space") << R"("http://img.example/resize.php?src=cover art.jpg&w=300")"
                                          << "http://img.example/resize.php?src=cover art.jpg&w=300";
    QTest::newRow("non-ASCII path") << R"("https://img.example/affiches/Amélie.jpg")"
                                    << "https://img.example/affiches/Amélie.jpg";
    // Keeping raw spaces must not loosen the other checks: the user part is still found, and a
    // space is accepted in the path or query but not in the host.
    QTest::newRow("user information, raw space") << R"("https://user@img.example/a b.jpg")" << "";
    QTest::newRow("space in the host") << R"("http://img example/p.jpg")" << "";
}

void TestLibraryMetadata::images()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const auto got = MediaMetadata::image(Json::parse(input.toStdString()));
    QCOMPARE(got.value_or(QString()), expected);
    // The same through the poster key chain.
    const MediaMetadata m = MediaMetadata::fromMap(Json{{"cover", Json::parse(input.toStdString())}});
    QCOMPARE(m.poster().value_or(QString()), expected);
}

void TestLibraryMetadata::fetchedAt()
{
    // fetched_at is ignored without a detail_version beside it; the next input adds one and is
    // accepted.
    const MediaMetadata without = MediaMetadata::fromMap(j(R"({"fetched_at": "2024-03-01T10:00:00.000Z"})"));
    QVERIFY(!without.fetchedAt());
    const MediaMetadata with =
        MediaMetadata::fromMap(j(R"({"detail_version": 2, "fetched_at": "2024-03-01T12:00:00.250+02:00"})"));
    QVERIFY(with.fetchedAt());
    // 12:00 at +02:00 is 10:00 UTC. Milliseconds since the epoch compare the instant, whatever
    // time zone the QDateTime holds.
    QCOMPARE(with.fetchedAt()->toMSecsSinceEpoch(), QDateTime::fromString("2024-03-01T10:00:00.250Z", Qt::ISODateWithMs).toMSecsSinceEpoch());
    QCOMPARE(with.toJson().at("fetched_at").get<std::string>(), std::string("2024-03-01T10:00:00.250Z"));
    QCOMPARE(with.toJson().at("detail_version").get<int>(), 2);
}

void TestLibraryMetadata::roundTripAndMerge()
{
    const MediaMetadata full = MediaMetadata::fromMap(j(R"({"plot": "P", "cast": "C", "director": "D",
        "genre": "G", "poster": "https://i.example/p.jpg", "backdrop_path": ["https://i.example/b.jpg"],
        "releasedate": "2001-02-03", "minutes": "95", "rating": 6.4, "detail_version": 2,
        "fetched_at": "2024-01-02T03:04:05.678Z"})"));
    const Json stored = full.toJson();
    // Key order and kinds of the stored form.
    QStringList keys;
    // Iteration must follow insertion order for this check; a Json type that sorts its keys would
    // put backdrop first.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        keys << QString::fromStdString(it.key());
    QCOMPARE(keys, QStringList({"plot", "cast", "director", "genre", "poster", "backdrop", "year", "minutes", "rating",
                                "detail_version", "fetched_at"}));
    QVERIFY(stored.at("year").is_string());
    QVERIFY(stored.at("minutes").is_number_integer());
    QVERIFY(MediaMetadata::fromMap(stored) == full);
    QVERIFY(MediaMetadata::empty().toJson().empty());
    QVERIFY(MediaMetadata::fromMap(Json("text")).isEmpty());

    const MediaMetadata other = MediaMetadata::fromMap(j(R"({"plot": "New", "year": "1999"})"));
    // Fields present in the argument win and the others are kept from full; the result is a new
    // value, so full can still be compared below.
    const MediaMetadata merged = full.merge(other);
    QCOMPARE(merged.plot().value(), QStringLiteral("New"));
    QCOMPARE(merged.year().value(), 1999);
    QCOMPARE(merged.genre().value(), QStringLiteral("G"));  // never cleared by an absent field
    QCOMPARE(merged.fetchedAt(), full.fetchedAt());
}

void TestLibraryMetadata::recordsAndTextForms()
{
    LibraryChannel c;
    c.id = "secret-id-123";
    c.name = "Secret Name";
    c.url = "http://user:pw@host.example/live.ts";
    c.kind = "series";
    c.positionMs = 5000;
    c.seriesId = "series-7";
    // A series folder needs both the kind series and a reference: adding the reference makes it
    // one, and changing the kind to vod undoes that.
    QVERIFY(!c.isSeriesFolder());  // a series entry without a reference
    c.ref = "42";
    QVERIFY(c.isSeriesFolder());
    c.kind = "vod";
    QVERIFY(!c.isSeriesFolder());

    // Called without an argument, withPosition() returns a copy with position 0 that still carries
    // the address and seriesId.
    const LibraryChannel start = c.withPosition();
    QCOMPARE(start.positionMs, 0);
    QCOMPARE(start.seriesId.value(), QStringLiteral("series-7"));
    QCOMPARE(start.url, c.url);

    Source s{"src-id-9", "Provider Name", Json{{"password", "pw"}}};
    QString logged;
    // The temporary QDebug ends with the statement, so logged is complete before the loop reads
    // it. The fragments are parts of the values above, so a partly printed id or name is caught as
    // well.
    QDebug(&logged) << c << s << DirtyChange{"secret-id-123", "src-id-9", "vod", true, 1, 2} << c.metadata;
    for (const char* secret : {"secret-id", "Secret Name", "host.example", "src-id", "Provider", "pw"})
        QVERIFY2(!logged.contains(QLatin1String(secret)), secret);
    QCOMPARE(c.toString(), QStringLiteral("LibraryChannel([redacted])"));
    QCOMPARE(s.toString(), QStringLiteral("Source([redacted])"));
}

// The macro supplies main() with a QCoreApplication, and the moc file must be included here
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLibraryMetadata)
#include "tst_library_metadata.moc"
