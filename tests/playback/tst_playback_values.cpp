// Pure parts of playback: the live window, track language defaults, subtitle lines and scale,
// header filtering, and the broadcast streams the engines are built on.

#include "data/track_defaults.h"
#include "playback/broadcast.h"
#include "playback/mpv_player.h"
#include "playback/video_view.h"
#include "support/test_env.h"

#include <QTest>

using namespace nuvaro;

using OptText = std::optional<QString>;
Q_DECLARE_METATYPE(OptText)

class TestPlaybackValues : public QObject {
    Q_OBJECT
private slots:
    void liveWindow_data();
    void liveWindow();
    void liveWindowLength();
    void codeOf_data();
    void codeOf();
    void bestIndex();
    void nameOf();
    void subtitleLinesAndScale();
    void placement();
    void headersWithLineBreaksDropped();
    void nestedProtocolsForRemotePlaylists();
    void asynchronousBroadcast();
};

void TestPlaybackValues::liveWindow_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QByteArray>("position");
    QTest::addColumn<bool>("has");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<qint64>("pos");
    const QByteArray two = R"({"seekable-ranges":[{"start":10,"end":100},{"start":50,"end":99}]})";
    QTest::newRow("only first contains 99.6") << two << QByteArray("99.6") << true << 10000LL << 100000LL << 99600LL;
    QTest::newRow("later match wins") << QByteArray(R"({"seekable-ranges":[{"start":10,"end":100},{"start":60,"end":100}]})")
                                      << QByteArray("99.6") << true << 60000LL << 100000LL << 99600LL;
    const QByteArray one = R"({"seekable-ranges":[{"start":10,"end":20}]})";
    QTest::newRow("slack below start") << one << QByteArray("9.6") << true << 10000LL << 20000LL << 9600LL;
    QTest::newRow("outside slack") << one << QByteArray("9.4") << false << 0LL << 0LL << 0LL;
    QTest::newRow("ranges missing") << QByteArray(R"({"cache-end":50})") << QByteArray("10") << false << 0LL << 0LL << 0LL;
    QTest::newRow("ranges empty") << QByteArray(R"({"seekable-ranges":[],"cache-end":50})") << QByteArray("10") << false
                                  << 0LL << 0LL << 0LL;
    QTest::newRow("null end skipped") << QByteArray(R"({"seekable-ranges":[{"start":10,"end":null},{"start":5,"end":30}]})")
                                      << QByteArray("12") << true << 5000LL << 30000LL << 12000LL;
    QTest::newRow("non-object skipped") << QByteArray(R"({"seekable-ranges":[7,{"start":5,"end":30}]})") << QByteArray("12")
                                        << true << 5000LL << 30000LL << 12000LL;
    QTest::newRow("text start spoils all") << QByteArray(R"({"seekable-ranges":[{"start":5,"end":30},{"start":"10","end":30}]})")
                                           << QByteArray("12") << false << 0LL << 0LL << 0LL;
    QTest::newRow("rounding") << QByteArray(R"({"seekable-ranges":[{"start":12.3456,"end":40.0004}]})") << QByteArray("20.0005")
                              << true << 12346LL << 40000LL << 20001LL;
    QTest::newRow("state not an object") << QByteArray("[1]") << QByteArray("1") << false << 0LL << 0LL << 0LL;
    QTest::newRow("state not JSON") << QByteArray("{") << QByteArray("1") << false << 0LL << 0LL << 0LL;
    QTest::newRow("position not a number") << one << QByteArray("abc") << false << 0LL << 0LL << 0LL;
}

void TestPlaybackValues::liveWindow()
{
    QFETCH(QByteArray, state);
    QFETCH(QByteArray, position);
    QFETCH(bool, has);
    const auto w = liveWindowFrom(state, position);
    QCOMPARE(w.has_value(), has);
    if (has) {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(qint64, pos);
        QCOMPARE(w->startMs, start);
        QCOMPARE(w->endMs, end);
        QCOMPARE(w->positionMs, pos);
    }
}

void TestPlaybackValues::liveWindowLength()
{
    QCOMPARE((LiveWindow{10, 10, 10}.lengthMs()), 0);
    QCOMPARE((LiveWindow{20, 10, 10}.lengthMs()), 0);
    QCOMPARE((LiveWindow{10, 25, 10}.lengthMs()), 15);
}

void TestPlaybackValues::codeOf_data()
{
    QTest::addColumn<OptText>("tag");
    QTest::addColumn<OptText>("title");
    QTest::addColumn<OptText>("code");
    const OptText none;
    QTest::newRow("nob") << OptText("nob") << none << OptText("no");
    QTest::newRow("pt with region") << OptText("pt-BR") << none << none;
    QTest::newRow("EN_GB") << OptText("EN_GB") << none << OptText("en");
    QTest::newRow("title any case") << none << OptText("Dub SVENSKA 5.1") << OptText("sv");
    QTest::newRow("und then title") << OptText("und") << OptText("English commentary") << OptText("en");
    QTest::newRow("tag wins over title") << OptText("swe") << OptText("English") << OptText("sv");
    QTest::newRow("table order in title") << none << OptText("danish / norsk") << OptText("no");
    QTest::newRow("leading space") << OptText(" sv") << none << none;
    QTest::newRow("leading space, title") << OptText(" sv") << OptText("Suomi") << OptText("fi");
    QTest::newRow("ger") << OptText("ger") << none << OptText("de");
    QTest::newRow("nothing") << none << none << none;
}

void TestPlaybackValues::codeOf()
{
    QFETCH(OptText, tag);
    QFETCH(OptText, title);
    QFETCH(OptText, code);
    QCOMPARE(TrackDefaults::codeOf(tag, title), code);
}

void TestPlaybackValues::bestIndex()
{
    using T = TrackDefaults::TrackLanguage;
    QCOMPARE(TrackDefaults::bestIndex("en", {T{"swe", "English"}, T{"eng", std::nullopt}}), std::optional<int>(1));
    QCOMPARE(TrackDefaults::bestIndex("en", {T{"eng", std::nullopt}, T{"en-US", std::nullopt}}), std::optional<int>(0));
    QCOMPARE(TrackDefaults::bestIndex("en", {T{"swe", "English"}, T{std::nullopt, "english"}}), std::optional<int>(0));
    QCOMPARE(TrackDefaults::bestIndex("de", {T{"swe", "Svenska"}, T{"eng", std::nullopt}}), std::nullopt);
    QCOMPARE(TrackDefaults::bestIndex("de", {}), std::nullopt);
}

void TestPlaybackValues::nameOf()
{
    QCOMPARE(TrackDefaults::nameOf("de", "sv"), QStringLiteral("Tyska"));
    QCOMPARE(TrackDefaults::nameOf("de", "fi"), QStringLiteral("German"));
    QCOMPARE(TrackDefaults::nameOf("no", "en"), QStringLiteral("Norwegian"));
    QCOMPARE(TrackDefaults::nameOf("pt", "sv"), QStringLiteral("pt"));
    QCOMPARE(TrackDefaults::codes().size(), 11);
}

void TestPlaybackValues::subtitleLinesAndScale()
{
    QCOMPARE(subtitleLines(QStringLiteral("  one \n\n \t\ntwo\n")), QStringList({"one", "two"}));
    QCOMPARE(subtitleLines(QString()), QStringList());
    QCOMPARE(subtitleScale(QSizeF(1920, 1080)), 1.0);
    QCOMPARE(subtitleScale(QSizeF(3840, 2160)), 1.0);
    QCOMPARE(subtitleScale(QSizeF(960, 540)), 0.5);
    QCOMPARE(subtitleScale(QSizeF(0, 540)), 0.0);
}

void TestPlaybackValues::placement()
{
    // 4:3 in 16:9.
    auto c = placePicture(QSizeF(640, 480), QSizeF(1280, 720), PictureFit::Contain);
    QCOMPARE(c.target, QRectF(160, 0, 960, 720));
    QCOMPARE(c.source, QRectF(0, 0, 640, 480));
    auto v = placePicture(QSizeF(640, 480), QSizeF(1280, 720), PictureFit::Cover);
    QCOMPARE(v.target, QRectF(0, 0, 1280, 720));
    QCOMPARE(v.source, QRectF(0, 60, 640, 360));
    QVERIFY(placePicture(QSizeF(), QSizeF(1280, 720), PictureFit::Contain).target.isEmpty());
}

void TestPlaybackValues::headersWithLineBreaksDropped()
{
    const HttpHeaders in = {{"User-Agent", "A, B"},   {"X-CR", "a\rb"},     {"X-LF", "a\nb"},
                            {"X\nName", "v"},         {"X-NUL", QString("a") + QChar(0)}, {"Referer", "r"}};
    const HttpHeaders out = sendableHeaders(in);
    QCOMPARE(out.size(), size_t(2));
    QCOMPARE(out[0].first, QStringLiteral("User-Agent"));
    QCOMPARE(out[0].second, QStringLiteral("A, B"));
    QCOMPARE(out[1].first, QStringLiteral("Referer"));
}

void TestPlaybackValues::nestedProtocolsForRemotePlaylists()
{
    const QStringList protocols = PlayerConfiguration{}.protocols;
    const QString all = "seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
                        "protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]";
    QCOMPARE(demuxerOptionsFor(protocols, QString()), all);
    QCOMPARE(demuxerOptionsFor(protocols, "rtsp://h/x"), all);
    const QString noFile = "seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
                           "protocol_whitelist=[udp,rtp,tcp,tls,data,http,https,crypto]";
    QCOMPARE(demuxerOptionsFor(protocols, "http://h/x.m3u8"), noFile);
    QCOMPARE(demuxerOptionsFor(protocols, "HTTPS://h/x.m3u8"), noFile);
}

void TestPlaybackValues::asynchronousBroadcast()
{
    BroadcastController<int> c(BroadcastController<int>::Delivery::Asynchronous);
    std::vector<int> a, late;
    bool aEnded = false, closed = false;
    auto sa = c.stream().listen([&](const int& v) { a.push_back(v); }, [&] { aEnded = true; });
    c.add(1);
    QVERIFY(a.empty());  // delivered in a later turn
    // A listener that comes late gets only what is added after it came.
    QVERIFY(test::waitUntil([&] { return a.size() == 1; }));
    auto sl = c.stream().listen([&](const int& v) { late.push_back(v); });
    c.add(2);
    c.add(3);
    c.close([&] { closed = true; });
    QVERIFY(test::waitUntil([&] { return closed; }));
    QCOMPARE(a, std::vector<int>({1, 2, 3}));
    QCOMPARE(late, std::vector<int>({2, 3}));
    QVERIFY(aEnded);
    c.add(4);
    QTest::qWait(10);
    QCOMPARE(a.size(), size_t(3));
    // Nothing is lost for listeners that cancel: they just stop.
    BroadcastController<int> d;
    std::vector<int> b;
    auto sb = d.stream().listen([&](const int& v) { b.push_back(v); });
    d.add(1);
    sb.cancel();
    d.add(2);
    QCOMPARE(b, std::vector<int>({1}));
}

QTEST_GUILESS_MAIN(TestPlaybackValues)
#include "tst_playback_values.moc"
