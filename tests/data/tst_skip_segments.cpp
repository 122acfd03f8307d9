#include "base/errors.h"
#include "base/http_client.h"
#include "data/skip_segments.h"
#include "support/http_test_server.h"
#include "support/test_env.h"

#include <QTest>
#include <QUrlQuery>

using namespace nuvaro;
using namespace nuvaro::test;
using namespace std::chrono_literals;
using std::chrono::microseconds;

Q_DECLARE_METATYPE(std::optional<nuvaro::SkipRange>)
Q_DECLARE_METATYPE(std::optional<nuvaro::SkipAction>)
Q_DECLARE_METATYPE(std::optional<nuvaro::SkipSegments>)

namespace {

std::optional<SkipRange> range(qint64 startMs, std::optional<qint64> endMs)
{
    SkipRange r{std::chrono::milliseconds(startMs), std::nullopt};
    if (endMs)
        r.end = std::chrono::milliseconds(*endMs);
    return r;
}

SkipSegments parse(const char* text) { return SkipSegments::fromJson(*parseJson(QByteArray(text))); }

std::optional<SkipAction> offer(SkipKind kind, std::optional<microseconds> target = std::nullopt)
{
    return SkipAction{kind, target};
}

}  // namespace

class TestSkipSegments : public QObject {
    Q_OBJECT

private slots:
    void decodesRanges_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<SkipRange>>("opening");
        QTest::addColumn<std::optional<SkipRange>>("intro");
        QTest::addColumn<std::optional<SkipRange>>("credits");
        const std::optional<SkipRange> none;

        QTest::newRow("recap wins over an early intro")
            << QByteArray(R"({"recap":[{"start_ms":0,"end_ms":50000}],"intro":[{"start_ms":5000,"end_ms":40000}]})")
            << range(0, 50000) << none << none;
        QTest::newRow("early intro becomes the opening, the later one the intro")
            << QByteArray(R"({"intro":[{"start_ms":120000,"end_ms":200000},{"start_ms":3000,"end_ms":40000}]})")
            << range(3000, 40000) << range(120000, 200000) << none;
        QTest::newRow("intro without an end is not early")
            << QByteArray(R"({"intro":[{"start_ms":12000}],"credits":[{"start_ms":1300000,"end_ms":null}]})") << none
            << range(12000, {}) << range(1300000, {});
        QTest::newRow("an early intro without an end takes the intro slot")
            << QByteArray(R"({"intro":[{"start_ms":2000}]})") << none << range(2000, {}) << none;
        QTest::newRow("empty, negative and missing starts are skipped; reals are truncated")
            << QByteArray(R"({"recap":[{"start_ms":30000,"end_ms":30000},{"start_ms":-5,"end_ms":900},
                             {"end_ms":10},7,{"start_ms":1500.9,"end_ms":9000.99}]})")
            << range(1500, 9000) << none << none;
        QTest::newRow("earliest range first, later ones dropped")
            << QByteArray(R"({"credits":[{"start_ms":2000000},{"start_ms":1900000,"end_ms":2100000}],
                             "intro":[{"start_ms":60000,"end_ms":90000},{"start_ms":30000,"end_ms":50000}]})")
            << none << range(30000, 50000) << range(1900000, 2100000);
        QTest::newRow("members that are not lists") << QByteArray(R"({"intro":{"start_ms":1},"recap":"x"})") << none
                                                    << none << none;
        QTest::newRow("not an object") << QByteArray(R"([{"start_ms":1,"end_ms":2}])") << none << none << none;
    }
    void decodesRanges()
    {
        QFETCH(QByteArray, body);
        const std::optional<Json> json = parseJson(body);
        QVERIFY(json);
        const SkipSegments s = SkipSegments::fromJson(*json);
        QFETCH(std::optional<SkipRange>, opening);
        QFETCH(std::optional<SkipRange>, intro);
        QFETCH(std::optional<SkipRange>, credits);
        QCOMPARE(s.opening, opening);
        QCOMPARE(s.intro, intro);
        QCOMPARE(s.credits, credits);
    }

    void refusesRangesThatAreNotNumbers()
    {
        for (const char* body : {R"({"intro":[{"start_ms":"10","end_ms":20}]})",
                                 R"({"credits":[{"start_ms":10,"end_ms":true}]})"}) {
            try {
                parse(body);
                QFAIL(body);
            } catch (const CodedError& e) {
                QCOMPARE(e.code(), QStringLiteral("skip_range_invalid"));
            }
        }
        QCOMPARE(skipKindText(SkipKind::Forward), QStringLiteral("SkipKind.forward"));
        QCOMPARE(skipKindText(SkipKind::Recap), QStringLiteral("SkipKind.recap"));
    }

    void picksTheOffer_data()
    {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<bool>("hasNext");
        QTest::addColumn<bool>("lookupDone");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<std::optional<SkipSegments>>("segments");
        QTest::addColumn<std::optional<SkipAction>>("expected");

        const qint64 film = 45 * 60'000;
        SkipSegments intro;
        intro.intro = range(60'000, 90'000);
        QTest::newRow("intro: 1 s early") << film << true << true << qint64(59'000) << std::optional(intro)
                                          << offer(SkipKind::Intro, 90s);
        QTest::newRow("intro: just before") << film << true << true << qint64(58'999) << std::optional(intro)
                                            << std::optional<SkipAction>();
        QTest::newRow("intro: last moment") << film << true << true << qint64(87'999) << std::optional(intro)
                                            << offer(SkipKind::Intro, 90s);
        QTest::newRow("intro: 2 s before its end") << film << true << true << qint64(88'000) << std::optional(intro)
                                                   << std::optional<SkipAction>();
        SkipSegments both = intro;
        both.opening = range(0, 70'000);
        QTest::newRow("the opening goes first") << film << true << true << qint64(65'000) << std::optional(both)
                                                << offer(SkipKind::Recap, 70s);
        SkipSegments endless;
        endless.intro = range(12'000, {});
        QTest::newRow("intro without an end: no offer, no forward")
            << qint64(25 * 60'000) << false << true << qint64(20'000) << std::optional(endless)
            << std::optional<SkipAction>();

        QTest::newRow("next: 300 s exactly is too short") << qint64(300'000) << true << true << qint64(290'000)
                                                           << std::optional<SkipSegments>() << std::optional<SkipAction>();
        QTest::newRow("next: 301 s at 276 s") << qint64(301'000) << true << true << qint64(276'000)
                                              << std::optional<SkipSegments>() << offer(SkipKind::Next);
        QTest::newRow("next: 301 s at 275.999 s") << qint64(301'000) << true << true << qint64(275'999)
                                                  << std::optional<SkipSegments>() << std::optional<SkipAction>();
        QTest::newRow("next: not without a next episode") << qint64(301'000) << false << true << qint64(290'000)
                                                          << std::optional<SkipSegments>() << std::optional<SkipAction>();
        SkipSegments credits120;
        credits120.credits = range(120'000, {});
        QTest::newRow("credits at 120 s exactly do not count")
            << qint64(600'000) << true << true << qint64(200'000) << std::optional(credits120)
            << std::optional<SkipAction>();
        SkipSegments credits120001;
        credits120001.credits = SkipRange{microseconds(120'001'000), std::nullopt};
        QTest::newRow("credits at 120.001 s count once reached")
            << qint64(600'000) << true << true << qint64(120'001) << std::optional(credits120001)
            << offer(SkipKind::Next);
        QTest::newRow("credits at 120.001 s not yet reached")
            << qint64(600'000) << true << true << qint64(120'000) << std::optional(credits120001)
            << std::optional<SkipAction>();

        const qint64 long25 = 25 * 60'000;
        QTest::newRow("forward from 15 s") << long25 << false << true << qint64(15'000)
                                           << std::optional<SkipSegments>(SkipSegments{}) << offer(SkipKind::Forward, 75s);
        QTest::newRow("forward before 25 s") << long25 << false << true << qint64(24'999)
                                             << std::optional<SkipSegments>()
                                             << offer(SkipKind::Forward, microseconds(84'999'000));
        QTest::newRow("forward ends at 25 s") << long25 << false << true << qint64(25'000)
                                              << std::optional<SkipSegments>() << std::optional<SkipAction>();
        QTest::newRow("forward not before 15 s") << long25 << false << true << qint64(14'999)
                                                 << std::optional<SkipSegments>() << std::optional<SkipAction>();
        QTest::newRow("forward waits for the lookup") << long25 << false << false << qint64(20'000)
                                                      << std::optional<SkipSegments>() << std::optional<SkipAction>();
        QTest::newRow("forward not at 20 min exactly") << qint64(20 * 60'000) << false << true << qint64(20'000)
                                                       << std::optional<SkipSegments>() << std::optional<SkipAction>();
        SkipSegments laterIntro;
        laterIntro.intro = range(300'000, 360'000);
        QTest::newRow("forward not when an intro is known") << long25 << false << true << qint64(20'000)
                                                            << std::optional(laterIntro) << std::optional<SkipAction>();
    }
    void picksTheOffer()
    {
        QFETCH(qint64, durationMs);
        QFETCH(bool, hasNext);
        QFETCH(bool, lookupDone);
        QFETCH(qint64, positionMs);
        QFETCH(std::optional<SkipSegments>, segments);
        QFETCH(std::optional<SkipAction>, expected);
        const auto got = skipActionFor(std::chrono::milliseconds(durationMs), hasNext, lookupDone,
                                       std::chrono::milliseconds(positionMs), segments);
        QCOMPARE(got.has_value(), expected.has_value());
        if (got) {
            QCOMPARE(skipKindText(got->kind), skipKindText(expected->kind));
            QCOMPARE(got->target.has_value(), expected->target.has_value());
            if (got->target)
                QCOMPARE(got->target->count(), expected->target->count());
        }
    }

    void looksUpAndKeepsAnswers()
    {
        HttpTestServer server;
        server.route("/base/v2/media", HttpTestResponse::text(
                                           R"({"recap":[{"start_ms":0,"end_ms":42000}],"credits":[{"start_ms":2500000}]})",
                                           "application/json"));
        SkipLookup::setBaseAddress(server.url(QStringLiteral("/base/")));
        SkipLookup lookup(std::make_shared<HttpClient>());

        const SkipSegments first = runTask(lookup.find(4, 2, 910001));
        QCOMPARE(first.opening, range(0, 42000));
        QCOMPARE(first.credits, range(2500000, {}));
        QCOMPARE(server.requestCount("/base/v2/media"), 1);
        const HttpTestRequest request = server.requests().constFirst();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/base/v2/media?tmdb_id=910001&season=2&episode=4"));

        // Kept for the run, also across lookup objects and clients.
        SkipLookup other(std::make_shared<HttpClient>());
        QCOMPARE(runTask(other.find(4, 2, 910001)), first);
        QCOMPARE(server.requestCount("/base/v2/media"), 1);
        // Another episode asks again.
        runTask(other.find(5, 2, 910001));
        QCOMPARE(server.requestCount("/base/v2/media"), 2);
    }

    void cachesRefusalsButNotFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("kept");
        QTest::newRow("404 is an answer") << 404 << QByteArray("not found") << true;
        QTest::newRow("200 with something else than an object") << 200 << QByteArray("[]") << true;
        QTest::newRow("429 asks again later") << 429 << QByteArray() << false;
        QTest::newRow("408 asks again later") << 408 << QByteArray() << false;
        QTest::newRow("500 is a failure") << 500 << QByteArray(R"({"intro":[]})") << false;
        QTest::newRow("503 is a failure") << 503 << QByteArray() << false;
        QTest::newRow("200 that is not JSON") << 200 << QByteArray("<html>") << false;
        QTest::newRow("200 with a text range") << 200 << QByteArray(R"({"intro":[{"start_ms":"1"}]})") << false;
    }
    void cachesRefusalsButNotFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, kept);
        HttpTestServer server;
        HttpTestResponse response = HttpTestResponse::text(body, "application/json");
        response.status = status;
        server.route("/v2/media", response);
        SkipLookup::setBaseAddress(server.url(QStringLiteral("/")));
        // A series id of its own for every row: the table of answers lives for the whole run.
        static qint64 series = 920000;
        ++series;
        SkipLookup lookup(std::make_shared<HttpClient>());
        QVERIFY(runTask(lookup.find(1, 1, series)).isEmpty());
        QVERIFY(runTask(lookup.find(1, 1, series)).isEmpty());
        QCOMPARE(server.requestCount("/v2/media"), kept ? 1 : 2);
    }

    void unreachableServiceGivesNothing()
    {
        quint16 port = 0;
        {
            HttpTestServer gone;
            port = gone.port();
        }
        SkipLookup::setBaseAddress(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        SkipLookup lookup(std::make_shared<HttpClient>());
        QVERIFY(runTask(lookup.find(1, 1, 930001)).isEmpty());
        // Not kept: once the service answers, the ranges arrive.
        HttpTestServer server;
        server.route("/v2/media", HttpTestResponse::text(R"({"intro":[{"start_ms":60000,"end_ms":90000}]})"));
        SkipLookup::setBaseAddress(server.url(QStringLiteral("/")));
        QCOMPARE(runTask(lookup.find(1, 1, 930001)).intro, range(60000, 90000));
    }

    void cleanup() { SkipLookup::setBaseAddress(SkipLookup::defaultBaseAddress()); }
};

QTEST_GUILESS_MAIN(TestSkipSegments)
#include "tst_skip_segments.moc"
