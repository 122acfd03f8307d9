// The libmpv engine against real media made with ffmpeg, served from a loopback server.

#include "base/errors.h"
#include "playback/media_layer.h"
#include "playback/mpv_engine.h"
#include "support/media_fixtures.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

#include <mpv/client.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>

using namespace nuvaro;
using namespace nuvaro::test;
using namespace std::chrono_literals;

namespace {

std::unique_ptr<MpvEngine> makeEngine()
{
    PlayerConfiguration config;
    config.audioOutput = QStringLiteral("null");
    auto* player = new MpvPlayer(config);
    auto* output = createVideoOutput(player);
    return std::make_unique<MpvEngine>(player, output);
}

// Everything the process writes while it lives: Qt's messages and whatever reaches the standard
// output and error descriptors (libmpv's own terminal output included).
class LogCapture {
public:
    LogCapture()
    {
        sink_ = this;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            sink_->messages_ << m;
        });
        if (file_.open()) {
            std::fflush(stdout);
            std::fflush(stderr);
            savedOut_ = dup(STDOUT_FILENO);
            savedErr_ = dup(STDERR_FILENO);
            dup2(file_.handle(), STDOUT_FILENO);
            dup2(file_.handle(), STDERR_FILENO);
        }
    }
    ~LogCapture() { finish(); }
    // Everything written so far; ends the capture.
    QString text()
    {
        finish();
        return messages_.join(u'\n') + u'\n' + QString::fromUtf8(written_);
    }
    bool capturing() const { return savedErr_ >= 0; }

private:
    void finish()
    {
        if (sink_ != this)
            return;
        qInstallMessageHandler(previous_);
        sink_ = nullptr;
        if (savedErr_ >= 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            dup2(savedOut_, STDOUT_FILENO);
            dup2(savedErr_, STDERR_FILENO);
            close(savedOut_);
            close(savedErr_);
            file_.seek(0);
            written_ = file_.readAll();
        }
    }
    static inline LogCapture* sink_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    QStringList messages_;
    QTemporaryFile file_;
    int savedOut_ = -1, savedErr_ = -1;
    QByteArray written_;
};

void disposeEngine(std::unique_ptr<MpvEngine>& engine)
{
    if (engine)
        runTask(engine->dispose());
    engine.reset();
}

}  // namespace

class TestMediaEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { disposeEngine(engine_); }

    void headersPerAddress();
    void startPositionIsHonoured();
    void tracksAndSwitching();
    void refusedPortGivesError();
    void failingAddressesNeverReachTheLog_data();
    void failingAddressesNeverReachTheLog();
    void safetyOptionsReadBack_data();
    void safetyOptionsReadBack();
    void optionThatDoesNotTake_data();
    void optionThatDoesNotTake();
    void tuneAndCacheSizeReadBack_data();
    void tuneAndCacheSizeReadBack();
    void onlyStreamSchemesOpen_data();
    void onlyStreamSchemesOpen();
    void remotePlaylistCannotReadLocalFiles_data();
    void remotePlaylistCannotReadLocalFiles();
    void liveHlsWindow();
    void stopAndEndOfStream();

private:
    std::unique_ptr<MediaFolder> media_;
    std::unique_ptr<MediaHttpServer> server_;
    std::unique_ptr<MpvEngine> engine_;
    QString ts_, mkv_;
};

void TestMediaEngine::initTestCase()
{
    QVERIFY(initializeMediaLayer());
    media_ = std::make_unique<MediaFolder>();
    ts_ = media_->transportStream(QStringLiteral("clip.ts"), 320, 240, 20);
    mkv_ = media_->matroskaWithTracks(QStringLiteral("tracks.mkv"), 20);
    QVERIFY(!ts_.isEmpty() && !mkv_.isEmpty());
    server_ = std::make_unique<MediaHttpServer>(media_->path());
}

void TestMediaEngine::headersPerAddress()
{
    engine_ = makeEngine();
    server_->alias(QStringLiteral("/a.ts"), ts_);
    server_->alias(QStringLiteral("/b.ts"), ts_);
    server_->clearRequests();
    const QString a = server_->url(QStringLiteral("/a.ts"));
    const QString b = server_->url(QStringLiteral("/b.ts"));
    const HttpHeaders headers = {{QStringLiteral("User-Agent"), QStringLiteral("Agent/1.0 (X11, Linux)")},
                                 {QStringLiteral("X-Broken"), QStringLiteral("v\r\nX-Injected: 1")},
                                 {QStringLiteral("X-Nul"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
                                 {QStringLiteral("Referer"), QStringLiteral("http://example.invalid/x,y")}};
    auto wentTo = [this](const QString& path) { return !server_->requestsFor(path).empty(); };

    runTask(engine_->open(a, headers, std::nullopt));
    QVERIFY(waitUntil([&] { return wentTo(QStringLiteral("/a.ts")); }, 10000));
    const auto first = server_->requestsFor(QStringLiteral("/a.ts")).front();
    QCOMPARE(first.header("User-Agent"), QByteArray("Agent/1.0 (X11, Linux)"));
    QCOMPARE(first.header("Referer"), QByteArray("http://example.invalid/x,y"));
    QVERIFY(first.header("X-Broken").isEmpty());
    QVERIFY(first.header("X-Injected").isEmpty());
    QVERIFY(first.header("X-Nul").isEmpty());
    int ua = -1, ref = -1;
    for (int i = 0; i < int(first.headers.size()); ++i) {
        if (first.headers[size_t(i)].first.compare("User-Agent", Qt::CaseInsensitive) == 0)
            ua = i;
        if (first.headers[size_t(i)].first.compare("Referer", Qt::CaseInsensitive) == 0)
            ref = i;
    }
    QVERIFY(ua >= 0 && ref > ua);

    // Another address without headers sends none of them.
    runTask(engine_->open(b, {}, std::nullopt));
    QVERIFY(waitUntil([&] { return wentTo(QStringLiteral("/b.ts")); }, 10000));
    const auto second = server_->requestsFor(QStringLiteral("/b.ts")).front();
    QVERIFY(second.header("Referer").isEmpty());
    QVERIFY(second.header("User-Agent") != QByteArray("Agent/1.0 (X11, Linux)"));

    // The first address again, without headers: its own headers come back.
    server_->clearRequests();
    runTask(engine_->open(a, {}, std::nullopt));
    QVERIFY(waitUntil([&] { return wentTo(QStringLiteral("/a.ts")); }, 10000));
    QCOMPARE(server_->requestsFor(QStringLiteral("/a.ts")).front().header("Referer"),
             QByteArray("http://example.invalid/x,y"));
}

void TestMediaEngine::startPositionIsHonoured()
{
    engine_ = makeEngine();
    server_->alias(QStringLiteral("/start.mkv"), mkv_);
    std::vector<TimeSpan> positions;
    auto sub = engine_->stream().position.listen([&](const TimeSpan& p) { positions.push_back(p); });
    runTask(engine_->open(server_->url(QStringLiteral("/start.mkv")), {}, TimeSpan(12345ms)));
    QVERIFY(waitUntil([&] { return positions.size() >= 3 && positions.back() > TimeSpan(12500ms); }, 10000));
    // The first position reported is the start, not the beginning of the file.
    QVERIFY2(positions.front() >= TimeSpan(12300ms) && positions.front() <= TimeSpan(12500ms),
             qPrintable(QString::number(positions.front().count())));
    QVERIFY(engine_->state().playing);
    QCOMPARE(engine_->state().rate, 1.0);

    // The start does not carry over to the next stream.
    positions.clear();
    runTask(engine_->open(server_->url(QStringLiteral("/start.mkv")) + QStringLiteral("?again"), {}, std::nullopt));
    QVERIFY(waitUntil([&] { return !positions.empty() && positions.back() > TimeSpan(0); }, 10000));
    QVERIFY(positions.back() < TimeSpan(5s));
    sub.cancel();
}

void TestMediaEngine::tracksAndSwitching()
{
    engine_ = makeEngine();
    server_->alias(QStringLiteral("/tracks.mkv"), mkv_);
    QCOMPARE(engine_->state().tracks, TrackLists::pseudoOnly());
    std::vector<TrackLists> seen;
    auto sub = engine_->stream().tracks.listen([&](const TrackLists& t) { seen.push_back(t); });
    runTask(engine_->open(server_->url(QStringLiteral("/tracks.mkv")), {}, std::nullopt));
    QVERIFY(waitUntil([&] { return engine_->state().tracks.audio.size() == 4 && engine_->state().pixelFormat; }, 10000));

    const EngineState s = engine_->state();
    auto ids = [](const std::vector<TrackInfo>& list) {
        QStringList out;
        for (const auto& t : list)
            out << t.id;
        return out;
    };
    QCOMPARE(ids(s.tracks.video), QStringList({"auto", "no", "1"}));
    QCOMPARE(ids(s.tracks.audio), QStringList({"auto", "no", "1", "2"}));
    QCOMPARE(ids(s.tracks.subtitle), QStringList({"auto", "no", "1"}));
    QCOMPARE(s.tracks.audio[2].language, std::optional<QString>("eng"));
    QCOMPARE(s.tracks.audio[3].language, std::optional<QString>("swe"));
    QCOMPARE(s.tracks.audio[3].title, std::optional<QString>("Svenska"));
    QCOMPARE(s.tracks.video[2].codec, std::optional<QString>("h264"));
    QVERIFY(s.tracks.video[2].frameRate && qFuzzyCompare(*s.tracks.video[2].frameRate, 25.0));
    QCOMPARE(s.width.value_or(0), 320);
    QCOMPARE(s.height.value_or(0), 240);
    QVERIFY(s.pixelFormat.has_value());
    QCOMPARE(s.track.audio.id, QStringLiteral("1"));
    QVERIFY(!seen.empty());

    runTask(engine_->setAudioTrack(s.tracks.audio[3]));
    runTask(engine_->setSubtitleTrack(s.tracks.subtitle[2]));
    QVERIFY(waitUntil([&] { return engine_->state().track.audio.id == u"2" && engine_->state().track.subtitle.id == u"1"; }));
    QCOMPARE(engine_->state().track.audio.language, std::optional<QString>("swe"));
    // The subtitle text reaches the player for the screen to draw.
    QVERIFY(waitUntil([&] { return engine_->player()->subtitleText().contains(QStringLiteral("subtitle world")); }, 5000));

    runTask(engine_->setSubtitleTrack(TrackInfo::none(TrackKind::Subtitle)));
    runTask(engine_->setAudioTrack(TrackInfo::none(TrackKind::Audio)));
    QVERIFY(waitUntil([&] { return engine_->state().track.subtitle.id == u"no" && engine_->state().track.audio.id == u"no"; }));
    QVERIFY(waitUntil([&] { return engine_->player()->subtitleText().isEmpty(); }));
    sub.cancel();
}

void TestMediaEngine::refusedPortGivesError()
{
    engine_ = makeEngine();
    QStringList errors;
    std::vector<bool> playing;
    auto e = engine_->stream().error.listen([&](const QString& t) { errors << t; });
    auto p = engine_->stream().playing.listen([&](const bool& v) { playing.push_back(v); });
    const QString address = QStringLiteral("http://user:secret@127.0.0.1:%1/none.ts").arg(refusedPort());
    runTask(engine_->open(address, {}, std::nullopt));
    QVERIFY(waitUntil([&] { return !errors.isEmpty() && !engine_->state().playing; }, 10000));
    QCOMPARE(playing.front(), true);
    QCOMPARE(playing.back(), false);
    e.cancel();
    p.cancel();
}

void TestMediaEngine::failingAddressesNeverReachTheLog_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("refused");
    QTest::newRow("nothing listens") << "/none.ts" << true;
    QTest::newRow("no such stream") << "/missing-stream.ts" << false;
    QTest::newRow("not a stream") << "/not-a-stream.ts" << false;
}

void TestMediaEngine::failingAddressesNeverReachTheLog()
{
    QFETCH(QString, path);
    QFETCH(bool, refused);
    QFile junk(media_->filePath(QStringLiteral("junk.bin")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(64 * 1024, '\x5a'));
    junk.close();
    server_->alias(QStringLiteral("/not-a-stream.ts"), junk.fileName());
    const quint16 port = refused ? refusedPort() : server_->port();
    const QString address = QStringLiteral("http://viewer:s3cr3t-pass@127.0.0.1:%1%2?token=tok-123").arg(port).arg(path);

    QStringList errors;
    {
        LogCapture log;
        QVERIFY(log.capturing());
        engine_ = makeEngine();
        auto e = engine_->stream().error.listen([&](const QString& t) { errors << t; });
        runTask(engine_->open(address, {{QStringLiteral("Cookie"), QStringLiteral("session=cookie-456")}}, std::nullopt));
        const bool failed = waitUntil([&] { return !errors.isEmpty() && !engine_->state().playing; }, 10000);
        e.cancel();
        disposeEngine(engine_);
        const QString text = log.text();
        QVERIFY(failed);
        for (const char* secret : {"s3cr3t-pass", "viewer:", "tok-123", "cookie-456", "127.0.0.1:"})
            QVERIFY2(!text.contains(QLatin1String(secret)), qPrintable(QStringLiteral("%1 in: %2").arg(secret, text)));
    }
    // The failure itself is known to the caller.
    QVERIFY(!errors.isEmpty());
}

void TestMediaEngine::safetyOptionsReadBack_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("no download helper") << QByteArray("ytdl") << QByteArray("no");
    QTest::newRow("no scripts") << QByteArray("load-scripts") << QByteArray("no");
    QTest::newRow("no stats script") << QByteArray("load-stats-overlay") << QByteArray("no");
    QTest::newRow("no console script") << QByteArray("load-osd-console") << QByteArray("no");
    QTest::newRow("no profile script") << QByteArray("load-auto-profiles") << QByteArray("no");
    QTest::newRow("no configuration files") << QByteArray("config") << QByteArray("no");
    QTest::newRow("no key bindings") << QByteArray("input-default-bindings") << QByteArray("no");
    QTest::newRow("nothing printed") << QByteArray("terminal") << QByteArray("no");
    QTest::newRow("protocols a stream may open")
        << QByteArray("demuxer-lavf-o")
        << QByteArray("seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
                      "protocol_whitelist=udp,rtp,tcp,tls,data,file,http,https,crypto");
}

void TestMediaEngine::safetyOptionsReadBack()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    engine_ = makeEngine();
    // What the running player has, not what was asked for (libmpv prints a list without the
    // quoting it was given in).
    const QByteArray got = engine_->player()->propertyText(("options/" + name).constData()).value_or("<none>");
    QCOMPARE(QString::fromUtf8(got).remove(QRegularExpression(QStringLiteral("[\"\\[\\]]"))), QString::fromUtf8(value));
    // And a libmpv without it would not have made the player.
    bool required = false;
    for (const PlayerOption& o : creationOptions(PlayerConfiguration{}, QStringLiteral("/tmp/x")))
        if (name == o.name)
            required = o.need == PlayerOption::Required;
    QVERIFY(required);
}

void TestMediaEngine::optionThatDoesNotTake_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("made");
    QTest::newRow("unknown tuning option: left out") << "no-such-tuning" << "yes" << false << true;
    QTest::newRow("unknown safety option: no player") << "no-such-safety" << "no" << true << false;
    QTest::newRow("safety option refused: no player") << "ytdl" << "perhaps" << true << false;
    QTest::newRow("tuning option refused: no player") << "hr-seek" << "perhaps" << false << false;
}

void TestMediaEngine::optionThatDoesNotTake()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, required);
    QFETCH(bool, made);
    mpv_handle* handle = mpv_create();
    QVERIFY(handle);
    const QByteArray n = name.toUtf8();
    const std::vector<PlayerOption> options = {
        {"load-scripts", QStringLiteral("no"), PlayerOption::Required},
        {n.constData(), value, required ? PlayerOption::Required : PlayerOption::Tuning},
        {"ytdl-format", QStringLiteral("worst"), PlayerOption::Required},
    };
    QString code;
    try {
        setCreationOptions(handle, options);
    } catch (const CodedError& e) {
        code = e.code();
    }
    QCOMPARE(code.isEmpty(), made);
    if (!made)
        QCOMPARE(code, QStringLiteral("player_unavailable"));
    if (made) {  // the options after a left-out one are still set
        QVERIFY(mpv_initialize(handle) >= 0);
        char* format = mpv_get_property_string(handle, "options/ytdl-format");
        const QByteArray got(format ? format : "");
        mpv_free(format);
        QCOMPARE(got, QByteArray("worst"));
    }
    mpv_terminate_destroy(handle);
}

void TestMediaEngine::tuneAndCacheSizeReadBack_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("hwdec");
    QTest::addColumn<QString>("maxBytes");
    QTest::addColumn<QString>("maxBackBytes");
    QTest::newRow("tune 64, no hardware") << "tune" << 64 << 0 << "no" << "67108864" << "33554432";
    QTest::newRow("tune 16, hardware") << "tune" << 16 << 1 << "auto-safe" << "16777216" << "33554432";
    QTest::newRow("cache 32/150") << "cache" << 32 << 150 << "" << "33554432" << "157286400";
    QTest::newRow("cache 64/384") << "cache" << 64 << 384 << "" << "67108864" << "402653184";
}

void TestMediaEngine::tuneAndCacheSizeReadBack()
{
    QFETCH(QString, call);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QString, hwdec);
    QFETCH(QString, maxBytes);
    QFETCH(QString, maxBackBytes);
    engine_ = makeEngine();
    if (call == u"tune")
        runTask(engine_->tune(a, b != 0));
    else
        runTask(engine_->setCacheSize(a, b));
    MpvPlayer* p = engine_->player();
    if (!hwdec.isEmpty())
        QCOMPARE(p->propertyText("hwdec").value_or(""), hwdec.toUtf8());
    QCOMPARE(p->propertyText("demuxer-max-bytes").value_or(""), maxBytes.toUtf8());
    QCOMPARE(p->propertyText("demuxer-max-back-bytes").value_or(""), maxBackBytes.toUtf8());
    QCOMPARE(p->propertyText("cache").value_or(""), QByteArray("yes"));
}

void TestMediaEngine::onlyStreamSchemesOpen_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("http") << "http://127.0.0.1:1/a.ts" << true;
    QTest::newRow("HTTPS upper case") << "HTTPS://127.0.0.1:1/a.ts" << true;
    QTest::newRow("rtsp") << "rtsp://127.0.0.1:1/cam" << true;
    QTest::newRow("rtmp") << "rtmp://127.0.0.1:1/live" << true;
    QTest::newRow("udp") << "udp://127.0.0.1:1" << true;
    QTest::newRow("file url") << "file:///etc/hostname" << false;
    QTest::newRow("bare path") << "/etc/hostname" << false;
    QTest::newRow("relative path") << "clip.ts" << false;
    QTest::newRow("lavfi") << "av://lavfi:testsrc" << false;
    QTest::newRow("edl") << "edl://%10%/etc/hostname" << false;
    QTest::newRow("memory") << "memory://text" << false;
    QTest::newRow("scheme only") << "http://" << false;
    QTest::newRow("no slashes") << "http:127.0.0.1/a.ts" << false;
    QTest::newRow("empty") << "" << false;
}

void TestMediaEngine::onlyStreamSchemesOpen()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    engine_ = makeEngine();
    QString code;
    try {
        runTask(engine_->open(address, {}, std::nullopt));
    } catch (const CodedError& e) {
        code = e.code();
    }
    QCOMPARE(code.isEmpty(), opens);
    if (!opens) {
        QCOMPARE(code, QStringLiteral("unsupported_address"));
        QVERIFY(!engine_->state().playing);
    }
}

void TestMediaEngine::remotePlaylistCannotReadLocalFiles_data()
{
    QTest::addColumn<bool>("localSegment");
    QTest::newRow("segment over http plays") << false;
    QTest::newRow("local file segment refused") << true;
}

void TestMediaEngine::remotePlaylistCannotReadLocalFiles()
{
    QFETCH(bool, localSegment);
    engine_ = makeEngine();
    const QString name = localSegment ? QStringLiteral("local.m3u8") : QStringLiteral("remote.m3u8");
    QFile list(media_->filePath(name));
    QVERIFY(list.open(QIODevice::WriteOnly));
    const QString segment = localSegment ? QUrl::fromLocalFile(ts_).toString() : server_->url(QStringLiteral("/clip.ts"));
    list.write(QStringLiteral("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:20\n#EXT-X-MEDIA-SEQUENCE:0\n"
                              "#EXTINF:20.0,\n%1\n#EXT-X-ENDLIST\n")
                   .arg(segment)
                   .toUtf8());
    list.close();
    runTask(engine_->open(server_->url(name), {}, std::nullopt));
    if (!localSegment) {
        QVERIFY(waitUntil([&] { return engine_->state().position > TimeSpan(500ms); }, 10000));
        return;
    }
    // Give it the time it would need to play; it must not get a picture or a position.
    QVERIFY(waitUntil([&] { return !engine_->state().playing; }, 10000));
    QTest::qWait(500);
    QCOMPARE(engine_->state().position, TimeSpan(0));
    QVERIFY(!engine_->state().width.has_value());
}

void TestMediaEngine::liveHlsWindow()
{
    QVERIFY(media_->startLiveHls(QStringLiteral("live")));
    QVERIFY(waitUntil([&] { return QFile::exists(media_->filePath(QStringLiteral("live/live.m3u8"))); }, 15000));
    QTest::qWait(2500);  // a few segments
    engine_ = makeEngine();
    runTask(engine_->setCacheSize(16, 96));
    runTask(engine_->open(server_->url(QStringLiteral("/live/live.m3u8")), {}, std::nullopt));
    std::optional<LiveWindow> window;
    QVERIFY(waitUntil(
        [&] {
            window = runTask(engine_->liveWindow());
            return window && window->lengthMs() > 1000;
        },
        20000));
    QVERIFY(window->positionMs >= window->startMs - 500);
    QVERIFY(window->positionMs <= window->endMs + 500);
    // Without a stream there is no window.
    runTask(engine_->stop());
    QVERIFY(waitUntil([&] { return !runTask(engine_->liveWindow()).has_value(); }));
}

void TestMediaEngine::stopAndEndOfStream()
{
    engine_ = makeEngine();
    const QString shortClip = media_->transportStream(QStringLiteral("short.ts"), 160, 120, 1);
    QVERIFY(!shortClip.isEmpty());
    runTask(engine_->open(server_->url(QStringLiteral("/short.ts")), {}, std::nullopt));
    QVERIFY(waitUntil([&] { return engine_->state().playing; }, 10000));
    // The end of the stream stops playing; play() starts it again from the beginning.
    QVERIFY(waitUntil([&] { return !engine_->state().playing; }, 10000));
    runTask(engine_->play());
    QVERIFY(waitUntil([&] { return engine_->state().playing; }, 10000));
    runTask(engine_->stop());
    QVERIFY(!engine_->state().playing);
    QVERIFY(waitUntil([&] { return engine_->state().tracks == TrackLists::pseudoOnly(); }));

    // A disposed engine refuses every further operation.
    runTask(engine_->dispose());
    QString code;
    try {
        runTask(engine_->play());
    } catch (const CodedError& e) {
        code = e.code();
    }
    QCOMPARE(code, QStringLiteral("player_disposed"));
    engine_.reset();
}

NUVARO_MEDIA_TEST_MAIN(TestMediaEngine)

#include "tst_media_engine.moc"
