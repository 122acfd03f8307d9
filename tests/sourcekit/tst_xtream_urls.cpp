/*
 * Checks the addresses built from an account: the API query, the live and series paths, and the
 * timeshift query. Nothing is sent; the data rows hold complete expected addresses, and the
 * results are compared in encoded form, since escaping is the main concern. Invalid input has to
 * throw an IptvException, whose code is compared instead of an address.
 */
#include "sourcekit/iptv_exception.h"
#include "sourcekit/xtream_urls.h"

#include <QTest>
#include <QTimeZone>

using namespace nuvaro;
using namespace std::chrono_literals;

namespace {

XtreamUrls urlsFor(const QString& server, const QString& user, const QString& password)
{
    return XtreamUrls(XtreamCredentials({.server = QUrl(server), .username = user, .password = password}));
}

// The encoded form is plain ASCII, so Latin-1 loses nothing, and an escaped slash (%2F) stays
// distinct from a path separator.
QString encoded(const QUrl& url) { return QString::fromLatin1(url.toEncoded()); }

// Takes a callable because the address builders throw while they run. Returns an empty string when
// nothing was thrown.
QString failureOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const IptvException& e) {
        return e.code();
    }
    return QString();
}

}  // namespace

class TestXtreamUrls : public QObject {
    Q_OBJECT
private slots:
    void addresses_data();
    void addresses();
    void invalidIds_data();
    void invalidIds();
    void timeshift_data();
    void timeshift();
};

void TestXtreamUrls::addresses_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("api");       // api(action "get_vod_info", {vod_id: 7, username: evil})
    QTest::addColumn<QString>("live");      // stream("live", "12", "ts")
    QTest::addColumn<QString>("episode");   // series("34", "mkv")

    QTest::newRow("plain") << "http://panel.example:8080" << "u" << "p"
                           << "http://panel.example:8080/player_api.php?vod_id=7&username=u&password=p&action=get_vod_info"
                           << "http://panel.example:8080/live/u/p/12.ts" << "http://panel.example:8080/series/u/p/34.mkv";
    // Runs of slashes shrink to one and the trailing slash goes: "//a//b/" becomes "/a/b" before
    // the rest is appended.
    QTest::newRow("server path with doubled and trailing slashes")
        << "https://panel.example//a//b/" << "u" << "p"
        << "https://panel.example/a/b/player_api.php?vod_id=7&username=u&password=p&action=get_vod_info"
        << "https://panel.example/a/b/live/u/p/12.ts" << "https://panel.example/a/b/series/u/p/34.mkv";
    // Query and path escape differently. A blank is "+" in the query but %20 in the path; a plus
    // sign is %2B in the query, where a bare one would read as a blank, and stays as it is in the
    // path. A percent sign is %25 in both.
    QTest::newRow("slash, question mark, blank, plus, percent")
        << "http://panel.example" << "a/b?c d" << "x+y%z"
        << "http://panel.example/player_api.php?vod_id=7&username=a%2Fb%3Fc+d&password=x%2By%25z&action=get_vod_info"
        << "http://panel.example/live/a%2Fb%3Fc%20d/x+y%25z/12.ts" << "http://panel.example/series/a%2Fb%3Fc%20d/x+y%25z/34.mkv";
    // The server path arrives already escaped and must not be escaped twice (%C3 would become
    // %25C3). "&" and "=" separate parameters, so they are escaped in the query only; "#" would
    // start a fragment and is escaped in both.
    QTest::newRow("non-ASCII, hash and ampersand")
        << "http://panel.example/p%C3%A4th" << QString::fromUtf8("j\xC3\xB6rg#1") << "a&b=c"
        << "http://panel.example/p%C3%A4th/player_api.php?vod_id=7&username=j%C3%B6rg%231&password=a%26b%3Dc&action=get_vod_info"
        << "http://panel.example/p%C3%A4th/live/j%C3%B6rg%231/a&b=c/12.ts"
        << "http://panel.example/p%C3%A4th/series/j%C3%B6rg%231/a&b=c/34.mkv";
    // The brackets and the port must survive in front of the appended path.
    QTest::newRow("IPv6 host") << "http://[::1]:25461" << "u" << "p"
                               << "http://[::1]:25461/player_api.php?vod_id=7&username=u&password=p&action=get_vod_info"
                               << "http://[::1]:25461/live/u/p/12.ts" << "http://[::1]:25461/series/u/p/34.mkv";
}

void TestXtreamUrls::addresses()
{
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, api);
    QFETCH(QString, live);
    QFETCH(QString, episode);
    const XtreamUrls urls = urlsFor(server, user, password);
    // The account's user name replaces a same-named parameter in place.
    const TextMap parameters{{"vod_id", "7"}, {"username", "evil"}};
    QCOMPARE(encoded(urls.api(QStringLiteral("get_vod_info"), parameters)), api);
    QCOMPARE(encoded(urls.stream(QStringLiteral("live"), QStringLiteral("12"), QStringLiteral("ts"))), live);
    QCOMPARE(encoded(urls.series(QStringLiteral("34"), QStringLiteral("mkv"))), episode);
    // Each segment decodes back to its credential.
    const QStringList segments =
        urls.stream(QStringLiteral("live"), QStringLiteral("12"), QStringLiteral("ts")).path(QUrl::FullyEncoded).split('/');
    // The path ends in user, password and "12.ts", so counting from the end works for a server
    // path of any depth. The split is made on the encoded path: decoded, the user "a/b?c d" would
    // fall into two segments.
    QCOMPARE(QUrl::fromPercentEncoding(segments[segments.size() - 3].toLatin1()), user);
    QCOMPARE(QUrl::fromPercentEncoding(segments[segments.size() - 2].toLatin1()), password);
}

void TestXtreamUrls::invalidIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("extension");
    QTest::newRow("letters in id") << "12a" << "ts";
    QTest::newRow("empty id") << "" << "ts";
    // U+0661, a digit to Unicode; only ASCII digits may pass, so a general digit test would be too
    // lenient.
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("\xD9\xA1") << "ts";
    QTest::newRow("dot in extension") << "12" << "m3u8.ts";
    // A slash would add path segments of the caller's choosing.
    QTest::newRow("slash in extension") << "12" << "ts/../x";
    QTest::newRow("empty extension") << "12" << "";
}

void TestXtreamUrls::invalidIds()
{
    QFETCH(QString, id);
    QFETCH(QString, extension);
    const XtreamUrls urls = urlsFor(QStringLiteral("http://panel.example"), QStringLiteral("u"), QStringLiteral("p"));
    // A bad id and a bad extension share one code, and both builders must refuse them alike.
    QCOMPARE(failureOf([&] { urls.series(id, extension); }), QStringLiteral("invalid_stream_id"));
    QCOMPARE(failureOf([&] { urls.stream(QStringLiteral("movie"), id, extension); }), QStringLiteral("invalid_stream_id"));
}

void TestXtreamUrls::timeshift_data()
{
    QTest::addColumn<QString>("streamId");
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<qint64>("offsetMs");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QString>("expected");  // the address, or the failure code

    // 18:05 at two hours ahead of UTC, which is 16:05 UTC.
    const QDateTime localEvening(QDate(2024, 3, 9), QTime(18, 5), QTimeZone(2 * 3600));
    // The duration is sent in whole minutes, rounded down: 90,000 ms is 1.5 minutes and gives 1.
    // The colon before the time is escaped as %3A.
    QTest::newRow("local time is written in UTC")
        << "42" << qint64(90'000) << qint64(0) << localEvening
        << "http://panel.example/streaming/timeshift.php?username=u&password=p&stream=42&start=2024-03-09%3A16-05&duration=1";
    // 16:05 UTC plus 8 hours is 00:05 on 10 March, so the offset has to be added before the date
    // is written. 3,600,000 ms gives 60 minutes.
    QTest::newRow("server offset added, day rolls over")
        << "42" << qint64(3'600'000) << qint64(8 * 3'600'000) << localEvening
        << "http://panel.example/streaming/timeshift.php?username=u&password=p&stream=42&start=2024-03-10%3A00-05&duration=60";
    // Less than one whole minute would round down to a duration of 0, so it is refused.
    QTest::newRow("59 seconds") << "42" << qint64(59'000) << qint64(0) << localEvening << "invalid_timeshift";
    // The duration is valid here, so the id alone is at fault; the code differs from the
    // "invalid_stream_id" of the other builders.
    QTest::newRow("non-numeric id") << "4x" << qint64(600'000) << qint64(0) << localEvening << "invalid_timeshift";
}

void TestXtreamUrls::timeshift()
{
    QFETCH(QString, streamId);
    QFETCH(qint64, durationMs);
    QFETCH(qint64, offsetMs);
    QFETCH(QDateTime, start);
    QFETCH(QString, expected);
    const XtreamUrls urls = urlsFor(QStringLiteral("http://panel.example"), QStringLiteral("u"), QStringLiteral("p"));
    // Holds either the address or the failure code, so that one column can describe both outcomes.
    QString got;
    try {
        got = encoded(urls.timeshift(streamId, std::chrono::milliseconds(durationMs), std::chrono::milliseconds(offsetMs), start));
    } catch (const IptvException& e) {
        got = e.code();
    }
    QCOMPARE(got, expected);
    // The text form must show neither server nor account, whichever row is running.
    QCOMPARE(urls.toString(), QStringLiteral("XtreamUrls([redacted])"));
}

QTEST_GUILESS_MAIN(TestXtreamUrls)
#include "tst_xtream_urls.moc"
