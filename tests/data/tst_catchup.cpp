/*
 * Checks how catch-up data is read from playlist attributes, Xtream items and stored references,
 * and how it becomes a playable archive entry. The table-driven tests cover the pure steps:
 * parsing into a CatchupInfo, its round trip through ref(), template expansion and the offset
 * worked out from a server reply. The later tests drive Catchup itself, with a local HTTP server
 * where requests matter and a manual clock where the time window matters. Remembered server
 * offsets are shared between Catchup objects, so they are cleared before each test. The fixed
 * start, stop and now below feed the expected texts, so changing them changes the literals in many
 * rows.
 */
#include "base/clock.h"
#include "base/sha256.h"
#include "data/catchup.h"
#include "sourcekit/xtream_urls.h"
#include "support/http_test_server.h"
#include "support/test_env.h"

#include <QTest>
#include <QUrlQuery>

using namespace nuvaro;
using namespace std::chrono_literals;
using nuvaro::test::HttpTestResponse;
using nuvaro::test::HttpTestServer;

// Lets optional texts travel through QTest columns and QFETCH, so that a row can tell an absent
// value from an empty one.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// 2024-01-05 08:09:07 UTC, an hour long, asked for two hours after it began.
const QDateTime start = QDateTime(QDate(2024, 1, 5), QTime(8, 9, 7), Qt::UTC);
// One hour of programme makes {duration} 3600 in the expected addresses.
const QDateTime stop = start.addSecs(3600);
// Two hours after start and one after stop, so {offset} gives 7200 and can't be mistaken for the
// 3600 of {duration}.
const QDateTime now = start.addSecs(7200);
const QString s = QString::number(start.toSecsSinceEpoch());
const QString e = QString::number(stop.toSecsSinceEpoch());
const QString n = QString::number(now.toSecsSinceEpoch());

TextMap attrs(std::initializer_list<std::pair<QString, QString>> items)
{
    TextMap map;
    for (const auto& [k, v] : items)
        map.set(k, v);
    return map;
}

// The text must be valid JSON, because the parse result is dereferenced without a check. Replies
// that aren't JSON are therefore tested through the HTTP server instead.
Json json(const char* text) { return *parseJson(std::string_view(text)); }

// The wall clock text carries no zone while the timestamp is an absolute instant; the distance
// between the two is the server's offset. "2024-05-01 13:00:00" with noonUtc reads as one hour
// ahead, so 60 minutes.
Json serverInfo(const QString& timeNow, qint64 timestamp)
{
    Json reply = Json::object();
    reply["user_info"] = Json::object();
    reply["server_info"] = {{"time_now", toStd(timeNow)}, {"timestamp_now", timestamp}};
    return reply;
}

// 2024-05-01 12:00:00 UTC as an instant.
constexpr qint64 noonUtc = 1714564800;

// The password holds '@' and '/' on purpose: both must be percent-encoded in a query, so a missing
// encoding step shows up in the request or in the built address.
Source xtreamSource(const QUrl& server)
{
    Source source;
    source.id = "acc";
    source.name = "Account";
    source.config = {{"type", "xtream"}, {"server", toStd(server.toString())}, {"username", "user"},
                     {"password", "p@ss/word"}};
    return source;
}

}  // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row.
// A column's type and name must match the QFETCH in the paired slot, or the row fails at run time.
class TestCatchup : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row. Without it, an
    // offset remembered in one row could answer for a later one and no request would be sent.
    void init() { Catchup::clearOffsets(); }

    void fromM3u_data();
    void fromM3u();
    void fromXtream_data();
    void fromXtream();
    void fromRef_data();
    void fromRef();
    void covers();
    void expandM3u_data();
    void expandM3u();
    void offsetFromServerInfo_data();
    void offsetFromServerInfo();
    void serverOffsetIsAskedOncePerHost();
    void serverOffsetFailuresAreNotRemembered_data();
    void serverOffsetFailuresAreNotRemembered();
    void playableXtream();
    void playableXtreamWithoutUsableData();
    void playableM3u();
};

// The expected text fixes the stored format as well as the parsing: keys in the order d, m, s,
// with m and s left out when absent.
void TestCatchup::fromM3u_data()
{
    QTest::addColumn<TextMap>("attributes");
    QTest::addColumn<QString>("ref");  // "" for none

    // The mode is matched without regard to case and stored in lower case.
    QTest::newRow("mode in capitals") << attrs({{"catchup", "Default"}, {"catchup-days", "3"}})
                                      << R"(catchup:{"d":3,"m":"default"})";
    // The unreadable "abc" is not skipped in favour of timeshift: catchup-days is present, so it
    // alone decides and the result is none.
    QTest::newRow("first days attribute decides") << attrs({{"catchup", "default"}, {"catchup-days", "abc"}, {"timeshift", "5"}})
                                                  << "";
    QTest::newRow("timeshift") << attrs({{"catchup", "shift"}, {"timeshift", "5"}}) << R"(catchup:{"d":5,"m":"shift"})";
    QTest::newRow("tvg-rec") << attrs({{"catchup", "xc"}, {"tvg-rec", "2"}}) << R"(catchup:{"d":2,"m":"xc"})";
    // Too many days are cut to 60 here, whereas fromRef refuses a reference above 60.
    QTest::newRow("days capped") << attrs({{"catchup", "flussonic"}, {"catchup-days", "90"}})
                                 << R"(catchup:{"d":60,"m":"flussonic"})";
    // A template alone is enough. The missing mode stays missing in the reference and is treated
    // as "default" when the address is built.
    QTest::newRow("template without mode") << attrs({{"catchup-source", "?utc={utc}"}, {"catchup-days", "2"}})
                                           << R"(catchup:{"d":2,"s":"?utc={utc}"})";
    // Outer spaces survive, and the quotes are escaped only by the JSON encoding, so the template
    // comes back from the reference unchanged.
    QTest::newRow("template kept as written") << attrs({{"catchup", "append"}, {"catchup-source", " &a=\"{start}\" "}, {"catchup-days", "1"}})
                                              << R"(catchup:{"d":1,"m":"append","s":" &a=\"{start}\" "})";
    QTest::newRow("unknown mode") << attrs({{"catchup", "archive"}, {"catchup-days", "3"}}) << "";
    // An empty template doesn't count as one, so with no mode either there is nothing to build an
    // address from.
    QTest::newRow("no mode, empty template") << attrs({{"catchup-source", ""}, {"catchup-days", "3"}}) << "";
    QTest::newRow("no days") << attrs({{"catchup", "default"}}) << "";
    QTest::newRow("zero days") << attrs({{"catchup", "default"}, {"catchup-days", "0"}}) << "";
    QTest::newRow("negative days") << attrs({{"catchup", "default"}, {"catchup-days", "-2"}}) << "";
    QTest::newRow("fraction of days") << attrs({{"catchup", "default"}, {"catchup-days", "1.5"}}) << "";
    QTest::newRow("days only") << attrs({{"catchup-days", "3"}}) << "";
}

void TestCatchup::fromM3u()
{
    QFETCH(TextMap, attributes);
    QFETCH(QString, ref);
    const std::optional<CatchupInfo> info = CatchupInfo::fromM3u(attributes);
    // None becomes a null QString, which compares equal to the empty text used in the rows.
    QCOMPARE(info ? info->ref() : QString(), ref);
    // Whatever fromM3u accepts must survive being stored and read back. This also keeps the cap
    // and fromRef's upper limit in step: if the cap rose above 60, the "days capped" row would
    // fail here too.
    if (info)
        QCOMPARE(CatchupInfo::fromRef(info->ref()), info);
}

// Panels send numbers either as numbers or as texts, so both forms are accepted. The days are
// capped at 60 as in fromM3u.
void TestCatchup::fromXtream_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("days");  // 0 for none

    QTest::newRow("numbers") << R"({"tv_archive":1,"tv_archive_duration":7})" << 7;
    QTest::newRow("texts") << R"({"tv_archive":"1","tv_archive_duration":"3"})" << 3;
    QTest::newRow("capped") << R"({"tv_archive":1,"tv_archive_duration":"90"})" << 60;
    QTest::newRow("no archive") << R"({"tv_archive":0,"tv_archive_duration":7})" << 0;
    // 1.0 is a JSON real, not an integer, and is refused even though the text "1" is accepted.
    QTest::newRow("archive as real") << R"({"tv_archive":1.0,"tv_archive_duration":7})" << 0;
    QTest::newRow("duration zero") << R"({"tv_archive":1,"tv_archive_duration":0})" << 0;
    QTest::newRow("duration null") << R"({"tv_archive":1,"tv_archive_duration":null})" << 0;
    QTest::newRow("archive null") << R"({"tv_archive":null,"tv_archive_duration":3})" << 0;
    QTest::newRow("duration missing") << R"({"tv_archive":1})" << 0;
    QTest::newRow("duration text") << R"({"tv_archive":1,"tv_archive_duration":"week"})" << 0;
    QTest::newRow("not an object") << R"([1,2])" << 0;
}

void TestCatchup::fromXtream()
{
    QFETCH(QString, item);
    QFETCH(int, days);
    // The temporary byte array lives until the end of this full expression, so the pointer stays
    // valid while json() parses it.
    const std::optional<CatchupInfo> info = CatchupInfo::fromXtream(json(item.toUtf8().constData()));
    QCOMPARE(info ? info->days : 0, days);
    if (info) {
        // An Xtream item yields days alone; the address is later built from the account and the
        // stream id, so the reference has no m or s.
        QVERIFY(!info->mode && !info->source);
        QCOMPARE(info->ref(), QStringLiteral("catchup:{\"d\":%1}").arg(days));
    }
}

void TestCatchup::fromRef_data()
{
    // Optional, so that the last row can pass no reference at all, which differs from passing an
    // empty one.
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<int>("days");  // 0 for none
    QTest::addColumn<std::optional<QString>>("mode");
    QTest::addColumn<std::optional<QString>>("source");
    const std::optional<QString> none;

    QTest::newRow("full") << std::optional<QString>(R"(catchup:{"d":4,"m":"shift","s":"?x"})") << 4
                          << std::optional<QString>("shift") << std::optional<QString>("?x");
    // fromM3u drops an unknown mode, but reading a reference keeps it as it stands.
    QTest::newRow("modes are not checked") << std::optional<QString>(R"(catchup:{"d":1,"m":"odd"})") << 1
                                           << std::optional<QString>("odd") << none;
    // A wrong type in m or s just drops that field; a wrong type in d makes the whole reference
    // unusable, as the rows below show.
    QTest::newRow("non-text mode and template") << std::optional<QString>(R"(catchup:{"d":2,"m":5,"s":null})") << 2
                                                << none << none;
    QTest::newRow("days above 60") << std::optional<QString>(R"(catchup:{"d":90})") << 0 << none << none;
    QTest::newRow("days zero") << std::optional<QString>(R"(catchup:{"d":0})") << 0 << none << none;
    QTest::newRow("days negative") << std::optional<QString>(R"(catchup:{"d":-1})") << 0 << none << none;
    // This is 2^64 - 1, which turns into -1 or another small number if narrowed carelessly; the
    // range check has to see the full value.
    QTest::newRow("days huge") << std::optional<QString>(R"(catchup:{"d":18446744073709551615})") << 0 << none << none;
    QTest::newRow("days with fraction") << std::optional<QString>(R"(catchup:{"d":3.5})") << 0 << none << none;
    QTest::newRow("days as text") << std::optional<QString>(R"(catchup:{"d":"3"})") << 0 << none << none;
    QTest::newRow("no days") << std::optional<QString>(R"(catchup:{"m":"shift"})") << 0 << none << none;
    // The closing brace is missing.
    QTest::newRow("malformed") << std::optional<QString>(R"(catchup:{"d":3)") << 0 << none << none;
    QTest::newRow("array") << std::optional<QString>(R"(catchup:[3])") << 0 << none << none;
    // The prefix is matched case-sensitively.
    QTest::newRow("other prefix") << std::optional<QString>(R"(Catchup:{"d":3})") << 0 << none << none;
    // A reference field can hold other kinds of text, so one without the prefix gives none rather
    // than an error.
    QTest::newRow("provider id") << std::optional<QString>("12345") << 0 << none << none;
    QTest::newRow("absent") << none << 0 << none << none;
}

void TestCatchup::fromRef()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(int, days);
    QFETCH(std::optional<QString>, mode);
    QFETCH(std::optional<QString>, source);
    const std::optional<CatchupInfo> info = CatchupInfo::fromRef(text);
    QCOMPARE(info ? info->days : 0, days);
    if (info) {
        QCOMPARE(info->mode, mode);
        QCOMPARE(info->source, source);
    }
}

// The window runs from now minus the days, inclusive, up to now, exclusive. With 2 days, a start
// exactly 48 hours ago is covered, one second earlier is not, and a programme starting at this
// very moment is not yet in the archive.
void TestCatchup::covers()
{
    const CatchupInfo info{2, std::nullopt, std::nullopt};
    const QDateTime t = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
    QVERIFY(info.covers(t.addDays(-2), t));
    QVERIFY(!info.covers(t.addDays(-2).addSecs(-1), t));
    QVERIFY(info.covers(t.addSecs(-1), t));
    QVERIFY(!info.covers(t, t));
    QVERIFY(!info.covers(t.addSecs(60), t));
}

// Expected addresses are put together from s, e and n, the start, stop and current time in epoch
// seconds.
void TestCatchup::expandM3u_data()
{
    QTest::addColumn<std::optional<QString>>("mode");
    QTest::addColumn<std::optional<QString>>("tpl");
    QTest::addColumn<QString>("live");
    QTest::addColumn<QString>("expected");  // "" for none
    const std::optional<QString> none;
    const QString live = "http://tv.example/ch/index.m3u8";
    // Wraps the text because a row value must have exactly the column's type, and a bare literal
    // would be taken for a QString.
    const auto m = [](const char* t) { return std::optional<QString>(t); };

    // Without a template, append falls back to utc for the start and lutc for the current time.
    QTest::newRow("append, no template") << m("append") << none << live << live + "?utc=" + s + "&lutc=" + n;
    // Placeholders may be written as {name} or ${name}; the dollar sign goes away together with
    // the braces.
    QTest::newRow("append, template") << m("append") << m("&s=${start}&e={utcend}") << live << live + "&s=" + s + "&e=" + e;
    // Append adds the expanded text as it is, without asking for a leading '?' or '&'. The
    // duration is stop minus start: 3600.
    QTest::newRow("append keeps any template") << m("append") << m("x{duration}") << live << live + "x3600";
    QTest::newRow("default, query template") << m("default") << m("?from={utc}&to={end}") << live
                                             << live + "?from=" + s + "&to=" + e;
    QTest::newRow("no mode counts as default") << none << m("?t={timestamp}") << live << live + "?t=" + n;
    // An absolute template replaces the live address altogether. The date parts come from the
    // start in UTC, zero-padded: 08:09:07 becomes 080907.
    QTest::newRow("default, absolute template") << m("default") << m("https://arch.example/{Y}/{m}{d}/{H}{M}{S}.ts")
                                                << live << "https://arch.example/2024/0105/080907.ts";
    QTest::newRow("default, query holding an address") << m("default") << m("?u=http://x/{utc}") << live << "";
    QTest::newRow("default, no template") << m("default") << none << live << "";
    QTest::newRow("default, bare template") << m("default") << m("archive.m3u8") << live << "";
    // Shift ignores its template. The live address already has a query, so the parameters join
    // with '&'; the next row has none and gets '?'.
    QTest::newRow("shift on a query") << m("shift") << m("?ignored") << live + "?token=a"
                                      << live + "?token=a&utc=" + s + "&lutc=" + n;
    QTest::newRow("shift without a query") << m("shift") << none << live << live + "?utc=" + s + "&lutc=" + n;
    // A template starting with '/' is put straight after the live address, which keeps its own
    // path.
    QTest::newRow("flussonic path") << m("flussonic") << m("/archive-{utc}-{duration}.m3u8") << "http://f.example/ch1"
                                    << "http://f.example/ch1/archive-" + s + "-3600.m3u8";
    // The offset is now minus start, 7200 seconds, not the distance from the programme's end.
    QTest::newRow("fs ampersand") << m("fs") << m("&offset=${offset}") << live + "?a=1" << live + "?a=1&offset=7200";
    // In "$${duration}" the placeholder takes one dollar sign with it and the other stays, giving
    // "$3600".
    QTest::newRow("xc absolute with now and offset")
        << m("xc") << m("http://a.example/t?n={now}&l=${lutc}&o={offset}&d=$${duration}") << live
        << "http://a.example/t?n=" + n + "&l=" + n + "&o=7200&d=$3600";
    QTest::newRow("flussonic-ts, other template") << m("flussonic-ts") << m("index-{utc}.ts") << live << "";
    // {M} is the minute (09) and {m} the month (01), while {y} and {D} are unknown and stay in the
    // address as written.
    QTest::newRow("placeholders are case-sensitive") << m("xc") << m("http://a.example/{y}-{M}-{m}-{D}") << live
                                                     << "http://a.example/{y}-09-01-{D}";
    // This row and the two after it show the check on the finished address: it needs an http or
    // https scheme and a host, whichever of template or live address supplied them.
    QTest::newRow("rtmp template") << m("default") << m("rtmp://a.example/{utc}") << live << "";
    QTest::newRow("live address not http") << m("append") << none << "rtsp://cam.example/1" << "";
    QTest::newRow("no host") << m("xc") << m("http:///{utc}") << live << "";
}

void TestCatchup::expandM3u()
{
    QFETCH(std::optional<QString>, mode);
    QFETCH(std::optional<QString>, tpl);
    QFETCH(QString, live);
    QFETCH(QString, expected);
    const CatchupInfo info{3, mode, tpl};
    // The time is handed in rather than read from a clock, which keeps the expected addresses
    // fixed.
    QCOMPARE(Catchup::expandM3u(info, live, start, stop, now).value_or(QString()), expected);
}

// The difference is first cut to whole minutes, then rounded to the nearest quarter of an hour,
// and last held against the limit of 14 hours. Anything unreadable gives 0, the same as a server
// running on UTC.
void TestCatchup::offsetFromServerInfo_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("minutes");
    const auto at = [](const char* wall, qint64 ts = noonUtc) {
        return QString::fromStdString(serverInfo(wall, ts).dump());
    };
    // 67 / 15 is 4.47, which rounds to 4 quarters or 60 minutes; 68 / 15 is 4.53 and gives 75.
    QTest::newRow("67 minutes") << at("2024-05-01 13:07:00") << 60;
    QTest::newRow("68 minutes") << at("2024-05-01 13:08:00") << 75;
    // Negative differences round by distance too: -38 / 15 is -2.53, so -3 quarters.
    QTest::newRow("minus 38") << at("2024-05-01 11:22:00") << -45;
    // 67 minutes and 59 seconds count as 67. Rounded to 68 first, they would give 75.
    QTest::newRow("seconds are cut") << at("2024-05-01 13:07:59") << 60;
    // -37.5 minutes are cut to -37, which rounds to -30 (cutting downward to -38 would give -45).
    QTest::newRow("cut toward zero") << at("2024-05-01 11:22:30") << -30;
    QTest::newRow("same clock") << at("2024-05-01 12:00:03") << 0;
    QTest::newRow("14 hours") << at("2024-05-02 02:00:00") << 840;
    // 847 minutes exceed 840 but round down to it, so the limit must be applied after rounding.
    // 848 rounds to 855 and is discarded, not clamped.
    QTest::newRow("rounds to 14 hours") << at("2024-05-02 02:07:00") << 840;
    QTest::newRow("beyond 14 hours") << at("2024-05-02 02:08:00") << 0;
    QTest::newRow("minus 14 hours") << at("2024-04-30 22:00:00") << -840;
    QTest::newRow("T separator") << at("2024-05-01T14:00:00") << 120;
    QTest::newRow("timestamp as text")
        << R"({"server_info":{"time_now":"2024-05-01 14:00:00","timestamp_now":"1714564800"}})" << 120;
    QTest::newRow("timestamp null") << R"({"server_info":{"time_now":"2024-05-01 14:00:00","timestamp_now":null}})" << 0;
    // The timestamp may be an integer or a text holding one, but a real is refused.
    QTest::newRow("timestamp real") << R"({"server_info":{"time_now":"2024-05-01 14:00:00","timestamp_now":1714564800.5}})"
                                    << 0;
    QTest::newRow("unreadable wall clock") << at("yesterday") << 0;
    QTest::newRow("no server_info") << R"({"user_info":{}})" << 0;
    QTest::newRow("server_info not an object") << R"({"server_info":"x"})" << 0;
    QTest::newRow("array") << R"([])" << 0;
}

void TestCatchup::offsetFromServerInfo()
{
    QFETCH(QString, reply);
    QFETCH(int, minutes);
    QCOMPARE(Catchup::offsetFromServerInfo(json(reply.toUtf8().constData())).count(), minutes);
}

void TestCatchup::serverOffsetIsAskedOncePerHost()
{
    HttpTestServer server;
    server.route("/api/player_api.php",
                 HttpTestResponse::text(QByteArray::fromStdString(serverInfo("2024-05-01 13:00:00", noonUtc).dump()),
                                        "application/json"));
    // The server address has a path of its own, and the request must go below it, to
    // /api/player_api.php.
    const XtreamUrls urls(XtreamCredentials({server.url("/api"), "user", "p@ss/word"}));
    Catchup catchup(std::make_shared<HttpClient>());
    QCOMPARE(test::runTask(catchup.serverOffset(urls)).count(), 60);
    QCOMPARE(test::runTask(catchup.serverOffset(urls)).count(), 60);
    // Two equal answers alone would not prove that the first was remembered; the request count
    // does.
    QCOMPARE(server.requestCount("/api/player_api.php"), 1);
    // The account information request: credentials encoded, no action.
    const QByteArray target = server.requests().first().target;
    QVERIFY2(target.contains("username=user") && target.contains("password=p%40ss%2Fword") && !target.contains("action"),
             target.constData());

    // Another object on the same host reuses the remembered offset.
    Catchup other(std::make_shared<HttpClient>());
    QCOMPARE(test::runTask(other.serverOffset(urls)).count(), 60);
    QCOMPARE(server.requestCount("/api/player_api.php"), 1);
}

// The kind is an index into the list of first replies in the test, so rows and list must keep the
// same order. A failed request is tried again next time, while a successful reply without a usable
// offset settles on zero.
void TestCatchup::serverOffsetFailuresAreNotRemembered_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("remembered");
    QTest::newRow("status 500") << 0 << false;
    QTest::newRow("redirect, not followed") << 1 << false;
    QTest::newRow("not JSON: zero, remembered") << 2 << true;
    QTest::newRow("object without server_info: zero, remembered") << 3 << true;
}

void TestCatchup::serverOffsetFailuresAreNotRemembered()
{
    QFETCH(int, kind);
    QFETCH(bool, remembered);
    HttpTestServer server;
    const QByteArray good = QByteArray::fromStdString(serverInfo("2024-05-01 14:00:00", noonUtc).dump());
    // The redirect target holds a good reply, so following the redirect would show at once as 120
    // minutes and a request counted here.
    server.route("/elsewhere/player_api.php", HttpTestResponse::text(good));
    const QList<HttpTestResponse> first = {HttpTestResponse::withStatus(500),
                                           HttpTestResponse::redirect(302, "/elsewhere/player_api.php?username=user"),
                                           HttpTestResponse::text("<html>busy</html>"),
                                           HttpTestResponse::text(R"({"user_info":{"auth":1}})")};
    server.route("/player_api.php", first[kind]);

    QList<QString> logged;
    // The message handler is a plain function pointer, so its lambda can't capture the list and
    // reaches it through this static pointer instead.
    static QList<QString>* sink;
    sink = &logged;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { sink->append(m); });

    const XtreamUrls urls(XtreamCredentials({server.url("/"), "user", "secret-word"}));
    Catchup catchup(std::make_shared<HttpClient>());
    QCOMPARE(test::runTask(catchup.serverOffset(urls)).count(), 0);
    // The server now answers properly with +120 minutes. A remembered zero hides that; a forgotten
    // failure leads to a second request that finds it.
    server.route("/player_api.php", HttpTestResponse::text(good));
    QCOMPARE(test::runTask(catchup.serverOffset(urls)).count(), remembered ? 0 : 120);
    QCOMPARE(server.requestCount("/player_api.php"), remembered ? 1 : 2);
    QCOMPARE(server.requestCount("/elsewhere/player_api.php"), 0);

    qInstallMessageHandler(previous);
    // The port is looked for as well as the password, because a logged request address would
    // contain it.
    for (const QString& line : logged)
        QVERIFY2(!line.contains("secret-word") && !line.contains(QString::number(server.port())), qPrintable(line));
}

void TestCatchup::playableXtream()
{
    HttpTestServer server;
    server.route("/player_api.php",
                 HttpTestResponse::text(QByteArray::fromStdString(serverInfo("2024-05-01 13:00:00", noonUtc).dump())));
    const Source source = xtreamSource(server.url("/"));

    // The fields that must not carry over (tvg, ref, favorite, positionMs) are given values here,
    // so that the checks on the entry can tell a reset from a field that was never set.
    LibraryChannel live;
    live.id = "live-1";
    live.sourceId = "acc";
    live.name = "News";
    live.group = "Nordic";
    // The password in this path differs from the one in the source, which lets the last check show
    // which of them ends up in the archive address.
    live.url = server.url("/live/user/pass/12345.ts").toString();
    live.logo = "http://img.example/news.png";
    live.tvg = "news.se";
    live.ref = CatchupInfo{3, std::nullopt, std::nullopt}.ref();
    live.headers = {{"User-Agent", "Box/1"}};
    live.favorite = true;
    live.positionMs = 99;

    // Holds the time two hours after the start, well inside the channel's three days. With the
    // real clock the 2024 programme would lie outside the window.
    auto clock = std::make_shared<ManualClock>(now.toMSecsSinceEpoch());
    Catchup catchup(std::make_shared<HttpClient>(), clock);
    const std::optional<LibraryChannel> entry = test::runTask(catchup.playable(live, source, start, stop, "Morning"));
    QVERIFY(entry);
    // The id is derived from the channel id and the start in milliseconds, so the same programme
    // gets the same id each time and another start on that channel gets a different one.
    QCOMPARE(entry->id, sha256Hex(QStringLiteral("live-1:catchup:%1").arg(start.toMSecsSinceEpoch())));
    QCOMPARE(entry->sourceId, QStringLiteral("acc"));
    QCOMPARE(entry->name, QString::fromUtf8("News · Morning"));
    QCOMPARE(entry->group, QStringLiteral("Nordic"));
    QCOMPARE(entry->logo, live.logo);
    QCOMPARE(entry->headers, live.headers);
    QCOMPARE(entry->kind, QStringLiteral("vod"));
    // The entry is an item of its own: it can't be taken for a catch-up channel again, and the
    // live channel's favourite mark and position stay behind.
    QVERIFY(!entry->tvg && !entry->ref && !entry->seriesId && !entry->favorite && entry->positionMs == 0);
    QVERIFY(entry->metadata.isEmpty());

    // Stream 12345 from the start shifted by the server's +60 minutes, for 60 + 5 minutes.
    const QUrl url(entry->url);
    QCOMPARE(url.path(), QStringLiteral("/streaming/timeshift.php"));
    const QUrlQuery query(url);
    QCOMPARE(query.queryItemValue("stream"), QStringLiteral("12345"));
    // 08:09 UTC plus 60 minutes is 09:09 on the server's clock. The format has no seconds, so the
    // 07 is dropped.
    QCOMPARE(query.queryItemValue("start", QUrl::FullyDecoded), QStringLiteral("2024-01-05:09-09"));
    QCOMPARE(query.queryItemValue("duration"), QStringLiteral("65"));
    // Taken from the source's configuration, not from the live address, and intact after decoding.
    QCOMPARE(query.queryItemValue("password", QUrl::FullyDecoded), QStringLiteral("p@ss/word"));
}

void TestCatchup::playableXtreamWithoutUsableData()
{
    HttpTestServer server;
    auto clock = std::make_shared<ManualClock>(now.toMSecsSinceEpoch());
    Catchup catchup(std::make_shared<HttpClient>(), clock);
    LibraryChannel live;
    live.id = "live-1";
    // One day of archive: the programme two hours ago is inside, and the start moved back two days
    // below is outside.
    live.ref = CatchupInfo{1, std::nullopt, std::nullopt}.ref();

    // No numeric id before an extension, or a slash at the end: none, and nothing is asked.
    for (const QString path : {"/live/u/p/12345", "/live/u/p/news.ts", "/live/u/p/12345.ts/"}) {
        live.url = server.url(path).toString();
        QVERIFY(!test::runTask(catchup.playable(live, xtreamSource(server.url("/")), start, stop, "T")));
    }
    live.url = server.url("/live/u/p/12345.ts").toString();
    // Outside the one-day window.
    QVERIFY(!test::runTask(catchup.playable(live, xtreamSource(server.url("/")), start.addDays(-2), stop, "T")));
    // No reference.
    LibraryChannel plain = live;
    plain.ref = std::nullopt;
    QVERIFY(!test::runTask(catchup.playable(plain, xtreamSource(server.url("/")), start, stop, "T")));
    // All the cases above are settled from local data, so not even the server's offset may have
    // been requested.
    QCOMPARE(server.requests().size(), 0);

    // A configuration that does not validate fails.
    Source bad = xtreamSource(server.url("/"));
    // The channel and times are usable from here on, so the configuration alone causes the
    // failure. It is reported as a CodedError, unlike an unavailable programme, which gives none.
    bad.config["server"] = "ftp://127.0.0.1/";
    QVERIFY_THROWS_EXCEPTION(CodedError, test::runTask(catchup.playable(live, bad, start, stop, "T")));
    bad = xtreamSource(server.url("/"));
    bad.config["password"] = "";
    QVERIFY_THROWS_EXCEPTION(CodedError, test::runTask(catchup.playable(live, bad, start, stop, "T")));
}

void TestCatchup::playableM3u()
{
    auto clock = std::make_shared<ManualClock>(now.toMSecsSinceEpoch());
    Catchup catchup(std::make_shared<HttpClient>(), clock);
    Source source;
    source.id = "m3u";
    // The type "url" selects the playlist way of building the address, from the template in the
    // reference instead of the account.
    source.config = {{"type", "url"}, {"url", "http://list.example/tv.m3u"}};
    LibraryChannel live;
    live.id = "e1";
    live.name = "Film One";
    live.url = "http://tv.example/one.m3u8";
    // Goes through fromM3u and ref() as a playlist entry would. There is no mode, so the template
    // is handled as "default" and, starting with '?', is appended to the live address.
    live.ref = CatchupInfo::fromM3u(attrs({{"catchup-source", "?archive={utc}-{duration}"}, {"catchup-days", "2"}}))->ref();
    const std::optional<LibraryChannel> entry = test::runTask(catchup.playable(live, source, start, stop, "News"));
    QVERIFY(entry);
    QCOMPARE(entry->url, live.url + "?archive=" + s + "-3600");
    QCOMPARE(entry->name, QString::fromUtf8("Film One · News"));

    // An unusable template gives none.
    live.ref = CatchupInfo{2, QStringLiteral("default"), QStringLiteral("rtmp://x/{utc}")}.ref();
    QVERIFY(!test::runTask(catchup.playable(live, source, start, stop, "News")));
}

// A QCoreApplication is enough, as the network code needs an event loop but no display. The moc
// file is included below because the Q_OBJECT class is declared in this source file rather than in
// a header.
QTEST_GUILESS_MAIN(TestCatchup)
#include "tst_catchup.moc"
