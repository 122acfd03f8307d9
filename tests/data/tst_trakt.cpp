/*
 * Drives the Trakt title parser, the title matcher, the rating service and its caches against a
 * fake server on this machine and a clock that moves only when a test moves it. A library entry
 * goes in, the service turns its name into a search key and a year, asks the server or the cache,
 * matches the reply and stores a rating or a miss. The tests judge this from outside: by the
 * request targets and counts the server recorded, by the entries found under cache keys, and by
 * the exact millisecond at which an entry or a block ends. Most tests build their own server and
 * client, so request counts start at zero.
 */
#include "data/trakt_cache.h"
#include "data/trakt_service.h"
#include "data/trakt_title.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"
#include "support/trakt_test_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

// Json values compare with ==; the failure message shows both.
#define QCOMPARE_JSON(actual, expected)                                                                      \
    do {                                                                                                     \
        const Json a_ = (actual), e_ = (expected);                                                           \
        QVERIFY2(a_ == e_, (a_.dump() + " != " + e_.dump()).c_str());                                        \
    } while (0)

namespace {

// The manual clock counts milliseconds, so lifetimes are written as seconds times this: 86'400 *
// second is one day.
constexpr qint64 second = 1000;

// One service with the cache and clock it works on. Tests reach into all three: they advance the
// clock, read the cache directly and replace the service.
struct Client {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<TraktCache> cache;
    std::unique_ptr<TraktService> service;

    // A cache that is passed in keeps the clock it was built with, while the service gets this
    // client's own. A test that needs both on one clock has to build the service anew, as
    // fileCacheAcrossRestart does.
    Client(const QString& base, std::shared_ptr<TraktCache> withCache = nullptr)
    {
        cache = withCache ? std::move(withCache) : std::make_shared<MemoryTraktCache>(clock);
        service = std::make_unique<TraktService>(std::make_shared<ClientTraktHttp>(QStringLiteral("client-id"), base),
                                                 cache, clock);
    }
    std::optional<TraktRating> rating(const LibraryChannel& entry) { return runTask(service->ratingFor(entry)); }
    QList<TraktTitle> list(TraktKind kind) { return runTask(service->list(kind)); }
    // Null means that there is no live entry. A stored miss comes back as JSON false, so "not
    // asked yet" and "asked, nothing found" stay distinguishable.
    std::shared_ptr<const Json> stored(const QString& key) { return cache->read(key); }
};

// Without a metadata year the service has only the year tag in the name to go by. The kind decides
// which search is asked: "vod" leads to movies, "series" to shows.
LibraryChannel film(const QString& name, std::optional<int> metadataYear = std::nullopt, const QString& kind = "vod")
{
    LibraryChannel c = makeChannel(QStringLiteral("id-") + name, name, QStringLiteral("Films"), kind);
    MediaMetadata::Fields f;
    f.year = metadataYear;
    c.metadata = MediaMetadata(f);
    return c;
}

// The title sits under a member named after its kind, so "movie" gives
// [{"type":"movie","score":1000,"movie":{...}}].
Json searchReply(const char* kind, const Json& title) { return Json::array({Json{{"type", kind}, {"score", 1000}, {kind, title}}}); }

// QVERIFY leaves the function with a bare return, which a function with a result can't do, so a
// bad fixture ends the whole run through qFatal.
TraktTitle parsed(const Json& value)
{
    std::optional<TraktTitle> title = TraktTitle::fromJson(TraktKind::movie, value);
    if (!title)
        qFatal("fixture title does not parse");
    return *title;
}

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    // The inner block matters: the probe has to be destroyed before the number is used, or it
    // would still be listening and accept the connection.
    quint16 port;
    {
        HttpTestServer probe;
        port = probe.port();
    }
    return port;
}

}  // namespace

// Qt Test runs the slots in the order declared and calls a slot once for each row of the _data
// slot with the same name. startIfEnabled changes environment variables and leaves a process-wide
// service behind, so keep it last: a test after it would inherit both.
class TestTrakt : public QObject {
    Q_OBJECT
private slots:
    void labels_data();
    void labels();
    void fromJson_data();
    void fromJson();
    void fromJsonCleansTexts();
    void cacheFormRoundTrip();
    void matching_data();
    void matching();
    void requestsAndHeaders();
    void backOff_data();
    void backOff();
    void failedExchangesStoreAMiss_data();
    void failedExchangesStoreAMiss();
    void votesThreshold_data();
    void votesThreshold();
    void entriesWithoutAKindMakeNoRequest();
    void trendingListAnswersRatings();
    void concurrentListsShareOneRequest();
    void trendingListsAreCachedSixHours();
    void malformedTitleFailsTheList();
    void memoryCacheExpiry();
    void fileCacheAcrossRestart();
    void fileCacheRestoreSkipsAndStops();
    void fileCacheWriteNeverTruncates();
    void startIfEnabled();
};

void TestTrakt::labels_data()
{
    // The score shows one decimal, so 7.84 becomes 7.8 and 10 keeps its zero. Votes below 1000
    // stand in full, larger ones are rounded to thousands: 1499 gives 1k, 1500 gives 2k.
    QTest::addColumn<double>("score");
    QTest::addColumn<qint64>("votes");
    QTest::addColumn<QString>("label");
    QTest::newRow("999 in full") << 7.84 << qint64(999) << QStringLiteral("Trakt 7.8/10 · 999");
    QTest::newRow("1499 rounds down") << 7.84 << qint64(1499) << QStringLiteral("Trakt 7.8/10 · 1k");
    QTest::newRow("1500 rounds up") << 7.84 << qint64(1500) << QStringLiteral("Trakt 7.8/10 · 2k");
    QTest::newRow("12,345") << 7.84 << qint64(12345) << QStringLiteral("Trakt 7.8/10 · 12k");
    QTest::newRow("whole score") << 10.0 << qint64(0) << QStringLiteral("Trakt 10.0/10 · 0");
}

void TestTrakt::labels()
{
    QFETCH(double, score);
    QFETCH(qint64, votes);
    QFETCH(QString, label);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The label doesn't use the fetch time, so a null one will do.
    QCOMPARE((TraktRating{score, votes, QDateTime()}.label()), label);
}

void TestTrakt::fromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("outcome");  // "none", "type_error" or "rating=<r|-> votes=<v|-> year=<y|->"
    // The base has no outer braces: each row adds the opening one, its own members and the closing
    // one.
    const QByteArray base = R"("title":"Dune","ids":{"trakt":7})";
    // A number outside its range costs only that value and the title survives. For ratings 0 and
    // 11 are out and 10 is still in; for votes -1 is out.
    QTest::newRow("rating 0") << "{" + base + R"(,"rating":0,"votes":5})" << "rating=- votes=5 year=-";
    QTest::newRow("rating 11") << "{" + base + R"(,"rating":11,"votes":5})" << "rating=- votes=5 year=-";
    QTest::newRow("rating 10") << "{" + base + R"(,"rating":10})" << "rating=10 votes=- year=-";
    QTest::newRow("votes -1") << "{" + base + R"(,"rating":7.5,"votes":-1})" << "rating=7.5 votes=- year=-";
    // Fractions are cut, not rounded: 2021.6 stays 2021.
    QTest::newRow("real numbers cut") << "{" + base + R"(,"votes":12.9,"year":2021.6})" << "rating=- votes=12 year=2021";
    QTest::newRow("null members absent") << "{" + base + R"(,"rating":null,"votes":null,"year":null})"
                                         << "rating=- votes=- year=-";
    // A value of the wrong JSON type raises instead of counting as absent. This holds for the
    // secondary tmdb id too, although a title can do without one.
    QTest::newRow("rating a text") << "{" + base + R"(,"rating":"8.1"})" << "type_error";
    QTest::newRow("votes a truth value") << "{" + base + R"(,"votes":true})" << "type_error";
    QTest::newRow("year a text") << "{" + base + R"(,"year":"2021"})" << "type_error";
    QTest::newRow("trakt id a text") << QByteArray(R"({"title":"Dune","ids":{"trakt":"7"}})") << "type_error";
    QTest::newRow("tmdb id a text") << QByteArray(R"({"title":"Dune","ids":{"trakt":7,"tmdb":"x"}})") << "type_error";
    // Without a Trakt id or a usable title there is nothing to identify, so the result is empty. A
    // numeric title belongs here too, unlike a year of the wrong type, which raises.
    QTest::newRow("no trakt id") << QByteArray(R"({"title":"Dune","ids":{"tmdb":1}})") << "none";
    QTest::newRow("trakt id null") << QByteArray(R"({"title":"Dune","ids":{"trakt":null}})") << "none";
    QTest::newRow("no ids") << QByteArray(R"({"title":"Dune"})") << "none";
    QTest::newRow("blank title") << QByteArray(R"({"title":"  ","ids":{"trakt":7}})") << "none";
    QTest::newRow("title a number") << QByteArray(R"({"title":5,"ids":{"trakt":7}})") << "none";
    QTest::newRow("not an object") << QByteArray(R"([1,2])") << "none";
}

void TestTrakt::fromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, outcome);
    QString got;
    try {
        // The parse result is used unchecked because every row holds valid JSON, the array row
        // included.
        const std::optional<TraktTitle> title = TraktTitle::fromJson(TraktKind::movie, *parseJson(json));
        if (!title) {
            got = QStringLiteral("none");
        } else {
            QCOMPARE(title->traktId(), 7);
            // QString::number writes a double in its shortest general form, so 10.0 reads "10" and
            // 7.5 reads "7.5", as the rows expect.
            got = QStringLiteral("rating=%1 votes=%2 year=%3")
                      .arg(title->rating() ? QString::number(*title->rating()) : QStringLiteral("-"),
                           title->votes() ? QString::number(*title->votes()) : QStringLiteral("-"),
                           title->year() ? QString::number(*title->year()) : QStringLiteral("-"));
        }
    } catch (const TraktTypeError&) {
        got = QStringLiteral("type_error");
    }
    QCOMPARE(got, outcome);
}

void TestTrakt::fromJsonCleansTexts()
{
    // The blank and the number among the genres use up two of the four places considered, so
    // "action", in fifth place, doesn't move up. The images cover each shape a value may take.
    Json value = Json::parse(R"({"title":" Dune ","ids":{"trakt":1,"imdb":42},
        "genres":[" science-fiction ","",5,"drama","action"],
        "images":{"poster":["walter.trakt.tv/p.jpg","second"],"fanart":"f.jpg","thumb":[],"logo":"","banner":[5],
                  "clearart":{"a":"b"}}})");
    value["overview"] = "  " + std::string(700, 'o') + "  ";
    value["original_title"] = std::string(250, 't');
    const TraktTitle title = parsed(value);
    QCOMPARE(title.title(), QStringLiteral(" Dune "));  // kept untrimmed
    QCOMPARE(title.key(), QStringLiteral("dune"));
    // A number here counts as absent, whereas a wrong type in the trakt or tmdb id raises.
    QVERIFY(!title.imdbId());  // not a text
    // Trimming comes before cutting. The text has 704 characters, 2 blanks on each side of 700
    // letters; cutting to 600 first and trimming afterwards would leave only 598.
    QCOMPARE(title.overview()->size(), 600);
    QVERIFY(!title.overview()->startsWith(QLatin1Char(' ')));
    QCOMPARE(title.originalTitle()->size(), 200);
    // Only the first four elements are considered.
    QCOMPARE(title.genres(), (QStringList{"science-fiction", "drama"}));
    // Of the six images two remain: the first text of the poster list and the bare fanart text. An
    // empty list, a blank text, a list that starts with a number and an object are dropped.
    QCOMPARE(title.images().size(), 2);
    QCOMPARE(title.image("poster").value_or(""), QStringLiteral("walter.trakt.tv/p.jpg"));
    QCOMPARE(title.image("fanart").value_or(""), QStringLiteral("f.jpg"));
    QVERIFY(!title.image("thumb"));

    // A text where the genre list belongs gives no genres and doesn't raise.
    const TraktTitle blanks = parsed(Json::parse(R"({"title":"X","ids":{"trakt":1},"overview":"   ","genres":"drama"})"));
    QVERIFY(!blanks.overview());
    QVERIFY(blanks.genres().isEmpty());
    QVERIFY(blanks.images().isEmpty());
}

void TestTrakt::cacheFormRoundTrip()
{
    const TraktTitle full = parsed(Json::parse(R"({"title":"The Matrix","year":1999,
        "ids":{"trakt":603,"tmdb":604,"imdb":"tt0133093"},"rating":8.2,"votes":5000,"overview":"Neo.",
        "genres":["action","science-fiction"],"original_title":"Matrix","images":{"fanart":["a.trakt.tv/f.jpg"]}})"));
    const Json form = full.toJson();
    // The members are expected in the order they were written, which isn't alphabetical, so the
    // Json type has to keep insertion order. The restore test for the file cache depends on the
    // same property.
    std::vector<std::string> keys;
    for (auto it = form.begin(); it != form.end(); ++it)
        keys.push_back(it.key());
    QCOMPARE(keys, (std::vector<std::string>{"kind", "title", "year", "trakt", "tmdb", "imdb", "rating", "votes",
                                             "overview", "genres", "original_title", "images"}));
    QCOMPARE_JSON(form["kind"], Json("movie"));

    // Unlike fromJson, fromCache gets no kind from the caller and reads it from the form itself.
    const std::optional<TraktTitle> back = TraktTitle::fromCache(form);
    QVERIFY(back);
    QCOMPARE_JSON(back->toJson(), form);
    QCOMPARE(back->kind(), TraktKind::movie);
    QCOMPARE(back->tmdbId().value_or(0), qint64(604));

    // Absent values are written as null and read back as absent.
    const TraktTitle bare = parsed(Json::parse(R"({"title":"X","ids":{"trakt":2}})"));
    const Json bareForm = bare.toJson();
    QVERIFY(bareForm["year"].is_null() && bareForm["rating"].is_null() && bareForm["imdb"].is_null());
    QCOMPARE_JSON(TraktTitle::fromCache(bareForm)->toJson(), bareForm);

    // The kind must be a member name exactly; a cached title passes the same checks again.
    Json wrongKind = form;
    wrongKind["kind"] = "TraktKind.movie";
    QVERIFY(!TraktTitle::fromCache(wrongKind));
    Json show = form;
    show["kind"] = "show";
    QCOMPARE(TraktTitle::fromCache(show)->kind(), TraktKind::show);
    // A stored rating of the wrong type raises just as it does in a server reply; only a wrong
    // kind gives an empty result here.
    Json badRating = form;
    badRating["rating"] = "8.2";
    QVERIFY_THROWS_EXCEPTION(TraktTypeError, TraktTitle::fromCache(badRating));
}

void TestTrakt::matching_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");  // 0 movie, 1 show
    QTest::addColumn<int>("year");  // 0: none given
    QTest::addColumn<int>("expected");  // Trakt id, 0: no match
    // The candidates must agree in kind and key, and in year when one is known; a candidate
    // without a year fits any. There is a match only if those left share one id. "Dune" alone
    // leaves ids 1 and 2, so none is chosen, while "Alien" leaves id 4 twice and matches.
    QTest::newRow("year tag picks 2021") << "Dune (2021)" << 0 << 0 << 2;
    QTest::newRow("given year picks 1984") << "Dune" << 0 << 1984 << 1;
    QTest::newRow("given year wins over the tag") << "Dune (2021)" << 0 << 1984 << 1;
    QTest::newRow("bare name: two ids") << "Dune" << 0 << 0 << 0;
    QTest::newRow("prefix and tags") << "EN - DUNE (1984) [4K]" << 0 << 0 << 1;
    QTest::newRow("no title of that year") << "Dune (1999)" << 0 << 0 << 0;
    QTest::newRow("candidate without year fits") << "Alien (1979)" << 0 << 0 << 4;
    QTest::newRow("same id listed twice") << "Alien" << 0 << 0 << 4;
    QTest::newRow("other kind") << "The Office" << 0 << 0 << 0;
    QTest::newRow("show") << "The Office (US)" << 1 << 0 << 3;
    // A title X of 2022 is among the candidates, so the one-letter key is the only reason for no
    // match.
    QTest::newRow("key too short") << "X (2022)" << 0 << 0 << 0;
    QTest::newRow("key must be equal") << "Dune Part Two (2024)" << 0 << 0 << 0;
}

void TestTrakt::matching()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(int, year);
    QFETCH(int, expected);
    // Each title below has a text and an id, so the parse can't come back empty. Ids start at 1,
    // which leaves 0 free to mean "no match" in the rows.
    auto make = [](TraktKind k, const char* title, std::optional<int> y, qint64 id) {
        return *TraktTitle::fromJson(k, FakeTrakt::title(QString::fromUtf8(title), y, id));
    };
    const QList<TraktTitle> candidates{
        make(TraktKind::movie, "Dune", 1984, 1),   make(TraktKind::movie, "Dune", 2021, 2),
        make(TraktKind::show, "The Office", 2005, 3), make(TraktKind::movie, "Alien", std::nullopt, 4),
        make(TraktKind::movie, "Alien", 1979, 4),  make(TraktKind::movie, "X", 2022, 5),
    };
    const std::optional<TraktTitle> match = matchTrakt(candidates, kind ? TraktKind::show : TraktKind::movie, name,
                                                       year ? std::optional<int>(year) : std::nullopt);
    QCOMPARE(match ? match->traktId() : 0, qint64(expected));
}

void TestTrakt::requestsAndHeaders()
{
    FakeTrakt trakt;
    trakt.setSearch("movie", searchReply("movie", FakeTrakt::title("The Matrix", 1999, 603, 8.24, 5000)));
    trakt.setTrending("shows", Json::array());
    Client client(trakt.baseAddress());

    // The name carries a language prefix, a year tag and a quality tag. The search must go out as
    // "the matrix" with years=1999 and none of the rest.
    const std::optional<TraktRating> rating = client.rating(film("EN - The Matrix (1999) [4K]"));
    QVERIFY(rating);
    QCOMPARE(rating->score, 8.24);
    QCOMPARE(rating->votes, qint64(5000));
    // The fetch time comes from the injected clock, not from the system, so it can be compared
    // exactly.
    QCOMPARE(rating->fetchedAt.toMSecsSinceEpoch(), client.clock->nowMs());
    client.list(TraktKind::show);

    // The two calls above ran one after the other, so the recorded order is fixed: the search
    // first, then the trending list.
    const QList<HttpTestRequest> requests = trakt.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].target, QByteArray("/search/movie?query=the%20matrix&extended=full&limit=5&years=1999"));
    QCOMPARE(requests[1].target, QByteArray("/shows/trending?extended=full&limit=100"));
    for (const HttpTestRequest& r : requests) {
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.header("trakt-api-version"), QByteArray("2"));
        QCOMPARE(r.header("trakt-api-key"), QByteArray("client-id"));
        QCOMPARE(r.header("User-Agent"), QByteArray("Nuvaro/1.0.11+927"));
    }
    // Without a year tag or a metadata year, no "years" is sent.
    client.rating(film("Heat"));
    QCOMPARE(trakt.requests().last().target, QByteArray("/search/movie?query=heat&extended=full&limit=5"));

    // The rating is cached under its key; the next call asks nothing.
    const auto stored = client.stored("rating:movie:the matrix:1999");
    QVERIFY(stored && stored->is_object());
    QCOMPARE_JSON((*stored)["votes"], Json(5000));
    QCOMPARE_JSON((*stored)["at"], Json(client.clock->nowMs()));
    // The server still answers with The Matrix, which doesn't match "heat", so what is stored here
    // is a miss. The last part of the key is 0 when no year is known.
    QVERIFY(client.stored("rating:movie:heat:0"));
    QCOMPARE(client.rating(film("The Matrix", 1999))->votes, qint64(5000));  // the metadata year gives the same key
    // The three are the Matrix search, the show list and the Heat search. Asking for a rating
    // doesn't fetch the trending list by itself.
    QCOMPARE(trakt.total(), 3);

    // The request key sorts the parameters by name and leaves them unencoded, so the same request
    // gets the same key whatever order its parameters were given in.
    QCOMPARE(TraktService::requestKey("/search/movie", {{"query", "a b"}, {"extended", "full"}, {"limit", "5"}, {"years", "1"}}),
             QStringLiteral("/search/movie?extended=full&limit=5&query=a b&years=1"));
}

void TestTrakt::backOff_data()
{
    QTest::addColumn<QByteArray>("retryAfter");  // empty: no header
    QTest::addColumn<int>("seconds");
    // A whole number of seconds is held between 1 and 3600, so 0 becomes 1 and 7200 becomes 3600.
    // Digits too many for 64 bits still mean "very long" and give the upper limit. Anything else,
    // such as a date or a fraction, falls back to 300 as if there were no header.
    QTest::newRow("no header") << QByteArray() << 300;
    QTest::newRow("0") << QByteArray("0") << 1;
    QTest::newRow("120") << QByteArray("120") << 120;
    QTest::newRow("7200") << QByteArray("7200") << 3600;
    QTest::newRow("date form") << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << 300;
    QTest::newRow("beyond 64 bits") << QByteArray("99999999999999999999999") << 3600;
    QTest::newRow("fraction") << QByteArray("1.5") << 300;
}

void TestTrakt::backOff()
{
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, seconds);
    FakeTrakt trakt;
    HttpTestResponse limited = FakeTrakt::json(Json::object(), 429);
    if (!retryAfter.isEmpty())
        limited.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", retryAfter));
    trakt.answer("/search/movie", limited);
    Client client(trakt.baseAddress());
    const qint64 start = client.clock->nowMs();

    QVERIFY(!client.rating(film("Heat")));
    QCOMPARE(trakt.total(), 1);
    QVERIFY(client.service->blocked());
    // The clock stands still during the call, so the end is exact: for "120" it is start + 120'000
    // ms.
    QCOMPARE(*client.service->blockedUntilMs(), start + seconds * second);
    QVERIFY(!client.stored("rating:movie:heat:0"));  // no miss while blocked

    // While blocked: no request, no miss, for any title.
    client.clock->advance(seconds * second - 1);
    QVERIFY(!client.rating(film("Heat")));
    QVERIFY(!client.rating(film("Ronin")));
    // A blocked list call returns an empty list, which must not reach the cache: there it would
    // pass for a real empty reply for six hours.
    QVERIFY(client.list(TraktKind::movie).isEmpty());
    QCOMPARE(trakt.total(), 1);
    QVERIFY(!client.stored("rating:movie:ronin:0"));
    QVERIFY(!client.stored("list:trending:movie"));

    // After the back-off the title is asked again.
    client.clock->advance(1);
    // The end itself no longer belongs to the block: one millisecond earlier the calls above were
    // refused, now requests go out again.
    QVERIFY(!client.service->blocked());
    trakt.setSearch("movie", searchReply("movie", FakeTrakt::title("Heat", 1995, 9, 8.3, 900)));
    // A miss written during the block would still hold here, since a miss lasts a day and the
    // longest block an hour. No second request would go out and the film would stay unrated.
    QCOMPARE(client.rating(film("Heat"))->votes, qint64(900));
    QCOMPARE(trakt.total(), 2);
}

void TestTrakt::failedExchangesStoreAMiss_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("refused connection") << "refused";
    QTest::newRow("status 500") << "500";
    QTest::newRow("status 404") << "404";
    QTest::newRow("redirect not followed") << "redirect";
    QTest::newRow("reply over 8 MiB") << "oversized";
    QTest::newRow("body not JSON") << "text";
    QTest::newRow("not a list") << "object";
}

void TestTrakt::failedExchangesStoreAMiss()
{
    QFETCH(QString, failure);
    FakeTrakt trakt;
    const Json match = searchReply("movie", FakeTrakt::title("Heat", 1995, 9, 8.3, 900));
    // The good reply is set first and the failures below replace it or lead away from it. Most of
    // them still carry the matching title, so a rating would appear if the service overlooked the
    // failure.
    trakt.setSearch("movie", match);
    trakt.answer("/elsewhere/search/movie", FakeTrakt::json(match));
    if (failure == "500" || failure == "404") {
        trakt.answer("/search/movie", FakeTrakt::json(match, failure.toInt()));
    } else if (failure == "redirect") {
        trakt.answer("/search/movie", HttpTestResponse::redirect(302, "/elsewhere/search/movie"));
    } else if (failure == "oversized") {
        // A well-formed reply, padded with blanks to one byte over the cap.
        QByteArray body = QByteArray::fromStdString(match.dump());
        // Blanks after a JSON value are legal, so this reply would parse and match; its size alone
        // has to make it fail.
        body += QByteArray(ClientTraktHttp::maxReplyBytes + 1 - body.size(), ' ');
        trakt.answer("/search/movie", HttpTestResponse::text(body, "application/json"));
    } else if (failure == "text") {
        trakt.answer("/search/movie", HttpTestResponse::text("<html>busy</html>", "text/html"));
    } else if (failure == "object") {
        // The title inside is valid, but the outermost value is an object where a search reply
        // must be a list.
        trakt.answer("/search/movie", FakeTrakt::json(Json{{"movie", match[0]["movie"]}}));
    }
    const QString base =
        failure == "refused" ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) : trakt.baseAddress();
    Client client(base);

    QVERIFY(!client.rating(film("Heat")));
    // Of the failures tested, only status 429 starts a block. The ones here affect the one title
    // asked for.
    QVERIFY(!client.service->blocked());
    const auto miss = client.stored("rating:movie:heat:0");
    QVERIFY(miss);
    // The miss is stored as false, not left out, so that the next call finds an answer and stays
    // off the network.
    QCOMPARE_JSON(*miss, Json(false));
    QCOMPARE(trakt.count("/elsewhere/search/movie"), 0);

    // The miss holds for one day: no request meanwhile.
    const int before = trakt.total();
    client.clock->advance(86'400 * second - 1);
    QVERIFY(!client.rating(film("Heat")));
    QCOMPARE(trakt.total(), before);
    client.clock->advance(1);
    // An entry is gone as soon as the clock reaches its end: it was still there at one day less a
    // millisecond and is missing at one day exactly.
    QVERIFY(!client.stored("rating:movie:heat:0"));
}

void TestTrakt::votesThreshold_data()
{
    QTest::addColumn<int>("votes");
    QTest::addColumn<bool>("rated");
    QTest::newRow("49 votes") << 49 << false;
    QTest::newRow("50 votes") << 50 << true;
}

void TestTrakt::votesThreshold()
{
    QFETCH(int, votes);
    QFETCH(bool, rated);
    FakeTrakt trakt;
    trakt.setSearch("show", searchReply("show", FakeTrakt::title("The Office", 2005, 3, 8.6, votes)));
    Client client(trakt.baseAddress());
    // The year may also stand in square brackets: "[2005]" gives years=2005, and "(US)" is left
    // out of the key.
    const std::optional<TraktRating> rating = client.rating(film("The Office (US) [2005]", std::nullopt, "series"));
    QCOMPARE(bool(rating), rated);
    QCOMPARE(trakt.requests().first().target, QByteArray("/search/show?query=the%20office&extended=full&limit=5&years=2005"));
    const auto stored = client.stored("rating:show:the office:2005");
    QVERIFY(stored);
    // A match with too few votes is stored as the same false as a title not found, so it too isn't
    // asked again while the miss lasts.
    QCOMPARE(stored->is_object(), rated);
    QCOMPARE(*stored == Json(false), !rated);
}

void TestTrakt::entriesWithoutAKindMakeNoRequest()
{
    FakeTrakt trakt;
    trakt.setSearch("movie", searchReply("movie", FakeTrakt::title("Heat", 1995, 9)));
    Client client(trakt.baseAddress());
    // Each of the next three entries rules itself out differently: an episode through its series
    // id, a live channel through its kind, and a name that consists only of tags through its empty
    // key.
    LibraryChannel episode = film("Heat");
    episode.seriesId = QStringLiteral("s1");
    QVERIFY(!client.rating(episode));
    QVERIFY(!client.rating(film("Heat", std::nullopt, "live")));
    QVERIFY(!client.rating(film("HD (2020)")));  // the key is empty
    QCOMPARE(trakt.total(), 0);
    // Not even a miss is stored for them. The cast holds because a client built without a cache
    // makes a MemoryTraktCache.
    QCOMPARE(static_cast<MemoryTraktCache&>(*client.cache).size(), 0);
}

void TestTrakt::trendingListAnswersRatings()
{
    FakeTrakt trakt;
    // Trakt wraps each trending title in an object with its kind; a bare title is read too.
    trakt.setTrending("movies", Json::array({Json{{"watchers", 10}, {"movie", FakeTrakt::title("Heat", 1995, 9, 8.3, 900)}},
                                             FakeTrakt::title("Ronin", 1998, 10, 7.2, 400), Json(5), Json::object()}));
    Client client(trakt.baseAddress());
    const QList<TraktTitle> titles = client.list(TraktKind::movie);
    // The number and the empty object in the reply are skipped without spoiling the list, so two
    // of four elements remain.
    QCOMPARE(titles.size(), 2);
    QCOMPARE(titles[0].title(), QStringLiteral("Heat"));
    QCOMPARE(titles[1].title(), QStringLiteral("Ronin"));

    // The cached trending list answers the rating, with or without a year in the name, before any
    // search is tried.
    QCOMPARE(client.rating(film("Ronin (1998)"))->score, 7.2);
    QCOMPARE(client.rating(film("Heat"))->votes, qint64(900));
    QCOMPARE(trakt.count("/search/movie"), 0);
    // A film that is not on the list is searched.
    QVERIFY(!client.rating(film("Alien")));
    QCOMPARE(trakt.count("/search/movie"), 1);
}

void TestTrakt::concurrentListsShareOneRequest()
{
    FakeTrakt trakt;
    HttpTestResponse slow = FakeTrakt::json(Json::array({FakeTrakt::title("Heat", 1995, 9), FakeTrakt::title("Ronin", 1998, 10)}));
    // The delay keeps the first request open long enough for the second call to arrive while it is
    // still running.
    slow.delayBeforeHeadersMs = 300;
    trakt.answer("/movies/trending", slow);
    Client client(trakt.baseAddress());

    QList<TraktTitle> first, second;
    // The lambdas are named because a coroutine reaches its captures through the lambda object,
    // which therefore has to live until the coroutine ends.
    auto a = [&]() -> QCoro::Task<> { first = co_await client.service->list(TraktKind::movie); };
    auto b = [&]() -> QCoro::Task<> { second = co_await client.service->list(TraktKind::movie); };
    // A QCoro task starts running when it is called, so both calls are under way before the first
    // is waited for. Waiting for one before starting the other would only test the cache.
    QCoro::Task<> ta = a();
    QCoro::Task<> tb = b();
    runTask(std::move(ta));
    runTask(std::move(tb));
    QCOMPARE(first.size(), 2);
    QCOMPARE(second.size(), 2);
    QCOMPARE(trakt.count("/movies/trending"), 1);
    // This third call comes after the shared request has finished and is answered from the cache.
    QCOMPARE(client.list(TraktKind::movie).size(), 2);
    QCOMPARE(trakt.count("/movies/trending"), 1);
}

void TestTrakt::trendingListsAreCachedSixHours()
{
    FakeTrakt trakt;
    trakt.setTrending("shows", Json::array());
    trakt.answer("/movies/trending", FakeTrakt::json(Json::object()));
    Client client(trakt.baseAddress());

    QVERIFY(client.list(TraktKind::show).isEmpty());
    // An empty list is a valid answer and is cached like a full one.
    QCOMPARE_JSON(*client.stored("list:trending:show"), Json::array());
    client.clock->advance(21'600 * second - 1);
    QVERIFY(client.list(TraktKind::show).isEmpty());
    QCOMPARE(trakt.count("/shows/trending"), 1);
    client.clock->advance(1);
    client.list(TraktKind::show);
    QCOMPARE(trakt.count("/shows/trending"), 2);

    // A reply that is not a list is not cached: the next call asks again.
    QVERIFY(client.list(TraktKind::movie).isEmpty());
    QVERIFY(!client.stored("list:trending:movie"));
    client.list(TraktKind::movie);
    QCOMPARE(trakt.count("/movies/trending"), 2);
}

void TestTrakt::malformedTitleFailsTheList()
{
    FakeTrakt trakt;
    // The first title is fine, yet the wrong type in the second fails the whole list. Compare the
    // trending test above, where elements that aren't titles at all are merely skipped.
    trakt.setTrending("movies", Json::array({FakeTrakt::title("Heat", 1995, 9), Json::parse(R"({"title":"Bad","ids":{"trakt":1},"votes":"many"})")}));
    trakt.setSearch("movie", Json::array({Json{{"movie", Json::parse(R"({"title":"Heat","ids":{"trakt":"9"}})")}}}));
    Client client(trakt.baseAddress());
    QVERIFY_THROWS_EXCEPTION(TraktTypeError, client.list(TraktKind::movie));
    QVERIFY(!client.stored("list:trending:movie"));
    QVERIFY_THROWS_EXCEPTION(TraktTypeError, client.rating(film("Heat")));
    // The exception leaves no miss behind, unlike a failed exchange, so the title isn't held back
    // for a day.
    QVERIFY(!client.stored("rating:movie:heat:0"));
}

void TestTrakt::memoryCacheExpiry()
{
    auto clock = std::make_shared<ManualClock>();
    MemoryTraktCache cache(clock);
    cache.write("a", Json(1), std::chrono::seconds(10));
    cache.write("b", Json(2), std::chrono::seconds(5));
    // The text form is built to be parsed back, so it is checked against the Json form, here and
    // again below with quotes, a line break and a letter outside ASCII.
    QCOMPARE_JSON(*parseJson(cache.snapshotText()), cache.snapshot());
    cache.write("a", Json(3), std::chrono::seconds(20));  // replaced in place
    cache.write("quote \"and\" ümlaut", Json{{"x", "\n"}}, std::chrono::seconds(20));
    Json snapshot = cache.snapshot();
    QCOMPARE_JSON(*parseJson(cache.snapshotText()), snapshot);
    // Overwriting keeps the entry's place, so "a" still comes first.
    QCOMPARE(snapshot.begin().key(), std::string("a"));
    QCOMPARE_JSON(snapshot["a"]["v"], Json(3));
    // The lifetime counts from the latest write: 20 seconds from now, not the 10 of the first.
    QCOMPARE_JSON(snapshot["a"]["u"], Json(clock->nowMs() + 20'000));

    clock->advance(5'000);
    QVERIFY(!cache.read("b"));  // expired, and removed by the read
    QCOMPARE_JSON(*cache.read("a"), Json(3));
    // Three keys were written, and reading "b" at the end of its 5 seconds removed it.
    QCOMPARE(cache.size(), 2);
}

void TestTrakt::fileCacheAcrossRestart()
{
    QTemporaryDir dir;
    // The "support" folder doesn't exist yet; the cache has to create it before its first write.
    const QString file = dir.filePath("support/trakt_cache.json");
    FakeTrakt trakt;
    trakt.setTrending("movies", Json::array({FakeTrakt::title("Heat", 1995, 9, 8.3, 900)}));
    trakt.setSearch("movie", searchReply("movie", FakeTrakt::title("Ronin", 1998, 10, 7.2, 400)));
    auto clock = std::make_shared<ManualClock>();
    {
        Client client(trakt.baseAddress(), std::make_shared<FileTraktCache>(file, clock));
        // The client gave its service a clock of its own. This one shares the test's clock with
        // the cache, so both agree on the time when it is advanced later.
        client.service = std::make_unique<TraktService>(std::make_shared<ClientTraktHttp>("client-id", trakt.baseAddress()),
                                                        client.cache, clock);
        QCOMPARE(client.list(TraktKind::movie).size(), 1);
        QVERIFY(client.rating(film("Ronin")));
        QVERIFY(!client.rating(film("Alien")));
    }
    QVERIFY(QFile::exists(file));
    QVERIFY(!QFile::exists(file + ".tmp"));
    // One request for the list, one for Ronin and one for Alien, which the server answers with
    // Ronin and which is therefore stored as a miss.
    QCOMPARE(trakt.total(), 3);

    // A new service over the same file answers from it, with no request.
    clock->advance(3'600 * second);
    auto cache = std::make_shared<FileTraktCache>(file, clock);
    TraktService service(std::make_shared<ClientTraktHttp>("client-id", trakt.baseAddress()), cache, clock);
    QCOMPARE(runTask(service.list(TraktKind::movie)).first().title(), QStringLiteral("Heat"));
    QCOMPARE(runTask(service.ratingFor(film("Ronin")))->votes, qint64(400));
    // The miss survived the restart as well; otherwise this call would be the fourth request.
    QVERIFY(!runTask(service.ratingFor(film("Alien"))));
    QCOMPARE(trakt.total(), 3);

    // Past its lifetime (the list's six hours), an entry is not loaded by the next start.
    clock->advance(5 * 3'600 * second);
    // One hour passed before and five now, so the list is exactly six hours old and counts as
    // expired, while the rating lives longer.
    FileTraktCache later(file, clock);
    QVERIFY(!later.read("list:trending:movie"));
    QVERIFY(later.read("rating:movie:ronin:0"));
}

void TestTrakt::fileCacheRestoreSkipsAndStops()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("trakt_cache.json");
    auto clock = std::make_shared<ManualClock>();
    const qint64 future = clock->nowMs() + 60'000;
    // The order of insertion is the point here. Restoring goes through the entries in file order,
    // skips those that are expired or incomplete, and stops at the first expiry of a wrong type.
    // What was loaded before the stop stays.
    Json snapshot = Json::object();
    snapshot["past"] = Json{{"v", 1}, {"u", clock->nowMs() - 1}};
    // An expiry equal to the current time already counts as past.
    snapshot["now"] = Json{{"v", 1}, {"u", clock->nowMs()}};
    snapshot["kept"] = Json{{"v", Json::array({1, 2})}, {"u", future}};
    snapshot["not an object"] = 5;
    snapshot["no expiry"] = Json{{"v", 1}};
    snapshot["real expiry"] = Json{{"v", "r"}, {"u", double(future) + 0.5}};
    snapshot["text expiry"] = Json{{"v", 1}, {"u", "tomorrow"}};
    // This entry is valid and would load if it stood earlier; it is lost only because it follows
    // the text expiry.
    snapshot["after the stop"] = Json{{"v", 1}, {"u", future}};
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromStdString(snapshot.dump()));
    out.close();

    FileTraktCache cache(file, clock);
    // The two are "kept" and "real expiry", whose fractional end is accepted.
    QCOMPARE(cache.memory().size(), 2);
    QCOMPARE_JSON(*cache.read("kept"), Json::array({1, 2}));
    QCOMPARE_JSON(*cache.read("real expiry"), Json("r"));
    QVERIFY(!cache.read("past"));
    QVERIFY(!cache.read("after the stop"));

    // A malformed file is ignored.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text breaks off inside an entry. The constructor must not throw on it but start with an
    // empty cache.
    out.write("{\"kept\": {\"v\": 1, \"u\": ");
    out.close();
    FileTraktCache broken(file, clock);
    QCOMPARE(broken.memory().size(), 0);
}

void TestTrakt::fileCacheWriteNeverTruncates()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("trakt_cache.json");
    auto clock = std::make_shared<ManualClock>();
    FileTraktCache cache(file, clock);
    cache.write("a", Json(1), std::chrono::seconds(60));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // The file can be read right after the write, with the cache still alive: a write goes to disk
    // at once, not when the cache is destroyed.
    const QByteArray before = in.readAll();
    in.close();
    QCOMPARE(parseJson(before)->size(), size_t(1));

    // A write that cannot complete leaves the old file whole; the memory entry stays.
    QVERIFY(QDir(dir.path()).mkdir("trakt_cache.json.tmp"));
    // A folder now occupies the name of the temporary file, so that file can't be opened and the
    // step that replaces the real one is not reached.
    cache.write("b", Json(2), std::chrono::seconds(60));
    QCOMPARE_JSON(*cache.read("b"), Json(2));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), before);
    in.close();

    QVERIFY(QDir(dir.path()).rmdir("trakt_cache.json.tmp"));
    cache.write("c", Json(3), std::chrono::seconds(60));
    FileTraktCache reread(file, clock);
    // Entry "b" had reached only memory. Because each write saves the whole snapshot, the write of
    // "c" brought it to disk along with "a".
    QCOMPARE(reread.memory().size(), 3);  // the whole snapshot, written in one piece
}

void TestTrakt::startIfEnabled()
{
    // The variables have to be set before startIfEnabled runs, since it takes the data folder, the
    // server address and the client id from the environment. The temporary folder keeps the test
    // away from the user's real data.
    QTemporaryDir home;
    TempDataDir data;  // the library's folder: the Trakt cache does not go there
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    FakeTrakt trakt;
    trakt.setTrending("movies", Json::array({FakeTrakt::title("Heat", 1995, 9)}));
    qputenv("NUVARO_TRAKT_API_BASE", trakt.baseAddress().toUtf8());

    qputenv("NUVARO_TRAKT_CLIENT_ID", "   ");
    runTask(TraktService::startIfEnabled());
    QVERIFY(!TraktService::instance());  // a blank client id: no client

    // The blanks around the id are cut off before use; the request header checked below must carry
    // it without them.
    qputenv("NUVARO_TRAKT_CLIENT_ID", "  abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ ");
    runTask(TraktService::startIfEnabled());
    TraktService* service = TraktService::instance();
    QVERIFY(service);
    // A second start keeps the existing service, so the pointer taken above stays the same.
    runTask(TraktService::startIfEnabled());
    QCOMPARE(TraktService::instance(), service);  // once

    QCOMPARE(runTask(service->list(TraktKind::movie)).size(), 1);
    QCOMPARE(trakt.requests().first().header("trakt-api-key"), QByteArray("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ"));
    QVERIFY(QFile::exists(home.filePath("org.quillbay/Nuvaro/trakt_cache.json")));
    QVERIFY(!QFile::exists(data.filePath("trakt_cache.json")));
}

// This main creates a QCoreApplication without a GUI, enough for the event loop that the network
// calls and coroutines need. The .moc include is required because the Q_OBJECT class is defined in
// a source file.
QTEST_GUILESS_MAIN(TestTrakt)
#include "tst_trakt.moc"
