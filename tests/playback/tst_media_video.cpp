// The video view and the preview hand-over with real libmpv rendering under OpenGL.

#include "playback/media_layer.h"
#include "playback/preview_handover.h"
#include "playback/switchable_engine.h"
#include "support/media_fixtures.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThread>

#include <clocale>

using namespace nuvaro;
using namespace nuvaro::test;
using namespace std::chrono_literals;

namespace {

struct PlayerPair {
    MpvPlayer* player = nullptr;
    platform::VideoOutput* output = nullptr;
};

PlayerPair makePlayer()
{
    PlayerConfiguration config;
    config.audioOutput = QStringLiteral("null");
    auto* player = new MpvPlayer(config);
    return {player, createVideoOutput(player)};
}

enum class Tone { Black, Red, Blue, Other };
Tone toneOf(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    if (r < 30 && g < 30 && b < 30)
        return Tone::Black;
    if (r > 150 && g < 80 && b < 80)
        return Tone::Red;
    if (b > 150 && r < 80 && g < 80)
        return Tone::Blue;
    return Tone::Other;
}

}  // namespace

Q_DECLARE_METATYPE(PictureFit)

class TestMediaVideo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pictureFit_data();
    void pictureFit();
    void subtitlesDrawnFromSubText();
    void handOverKeepsPreviewPlaying();
    void disposeStopsOwnedPlayer();
    void framesRenderWhileTheUiThreadIsBusy();

private:
    std::unique_ptr<MediaFolder> media_;
    std::unique_ptr<MediaHttpServer> server_;
};

void TestMediaVideo::initTestCase()
{
    QVERIFY(initializeMediaLayer());
    media_ = std::make_unique<MediaFolder>();
    QVERIFY(!media_->redOverBlue(QStringLiteral("rb.ts"), 3).isEmpty());
    QVERIFY(!media_->transportStream(QStringLiteral("a.ts"), 320, 240, 30).isEmpty());
    QVERIFY(!media_->matroskaWithTracks(QStringLiteral("subs.mkv"), 10).isEmpty());
    server_ = std::make_unique<MediaHttpServer>(media_->path());
}

void TestMediaVideo::pictureFit_data()
{
    QTest::addColumn<PictureFit>("fit");
    QTest::newRow("contain") << PictureFit::Contain;
    QTest::newRow("cover") << PictureFit::Cover;
}

void TestMediaVideo::pictureFit()
{
    QFETCH(PictureFit, fit);
    PlayerPair pair = makePlayer();
    MpvEngine engine(pair.player, pair.output);
    QQuickWindow window;
    window.resize(640, 360);  // 16:9
    QQuickItem* view = engine.buildVideo(fit, QMarginsF(), SubtitleStyle{});
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(640, 360));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    runTask(engine.open(server_->url(QStringLiteral("/rb.ts")), {}, std::nullopt));
    QVERIFY(waitUntil([&] { return pair.output->framesRendered() >= 5; }, 10000));
    QTest::qWait(100);
    const QImage grab = window.grabWindow();
    QVERIFY(!grab.isNull());
    const qreal dpr = grab.devicePixelRatio();
    auto at = [&](int x, int y) { return toneOf(grab.pixel(int(x * dpr), int(y * dpr))); };
    // 4:3 in 16:9: contain leaves 80 px bars at each side, cover fills the width.
    const Tone side = fit == PictureFit::Contain ? Tone::Black : Tone::Red;
    QCOMPARE(at(20, 90), side);
    QCOMPARE(at(620, 270), fit == PictureFit::Contain ? Tone::Black : Tone::Blue);
    // Upright: red above, blue below.
    QCOMPARE(at(320, 40), Tone::Red);
    QCOMPARE(at(320, 320), Tone::Blue);
    if (fit == PictureFit::Contain) {
        QCOMPARE(at(100, 90), Tone::Red);
        QCOMPARE(at(540, 270), Tone::Blue);
    }
    delete view;
    runTask(engine.dispose());
}

void TestMediaVideo::subtitlesDrawnFromSubText()
{
    PlayerPair pair = makePlayer();
    MpvEngine engine(pair.player, pair.output);
    QQuickWindow window;
    window.resize(960, 540);
    auto* view = static_cast<VideoView*>(engine.buildVideo(PictureFit::Contain, QMarginsF(0, 0, 0, 40), SubtitleStyle{}));
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(960, 540));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    runTask(engine.open(server_->url(QStringLiteral("/subs.mkv")), {}, std::nullopt));
    QVERIFY(waitUntil([&] { return engine.state().tracks.subtitle.size() == 3; }, 10000));
    runTask(engine.setSubtitleTrack(engine.state().tracks.subtitle[2]));
    // The text libmpv reports, line by line, trimmed, blank lines dropped.
    QVERIFY(waitUntil([&] { return view->subtitleLayer()->lines() == QStringList({"Hello", "subtitle world"}); }, 5000));
    // Padding moves over 100 ms, and only on the view on screen.
    engine.setSubtitlePadding(QMarginsF(0, 0, 0, 120));
    QCOMPARE(view->subtitlePadding().bottom(), 40.0);
    QVERIFY(waitUntil([&] { return view->subtitlePadding().bottom() == 120.0; }, 2000));
    delete view;
    runTask(engine.dispose());
}

void TestMediaVideo::handOverKeepsPreviewPlaying()
{
    // The live-TV page's preview.
    LivePreviewHolder holder;
    PlayerPair pair = makePlayer();
    holder.player = pair.player;
    holder.videoController = pair.output;
    holder.channelId = QStringLiteral("ch-1");
    runTask(MpvEngine(pair.player, pair.output, MpvEngine::Ownership::Borrowed).setVolume(100));
    runTask(MpvEngine(pair.player, pair.output, MpvEngine::Ownership::Borrowed)
                .open(server_->url(QStringLiteral("/a.ts")), {}, std::nullopt));

    QQuickWindow window;
    window.resize(640, 360);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The preview's view on the first page.
    auto* preview = new VideoView(pair.player, pair.output, PictureFit::Cover, {}, {}, window.contentItem());
    preview->setSize(QSizeF(320, 180));
    QVERIFY(waitUntil([&] { return pair.output->framesRendered() >= 3; }, 10000));

    // The player page borrows it: no new opening, the same picture continues.
    SharedPlayback shared{holder.player, holder.videoController, *holder.channelId};
    auto page = std::make_unique<SwitchableEngine>(
        std::make_shared<MpvEngine>(shared.player, shared.videoController, MpvEngine::Ownership::Borrowed));
    preview->setVisible(false);
    QQuickItem* pageView = page->buildVideo(PictureFit::Contain, {}, {});
    pageView->setParentItem(window.contentItem());
    pageView->setSize(QSizeF(640, 360));
    QVERIFY(page->state().playing);
    std::vector<TimeSpan> pagePositions;
    bool pageStreamEnded = false;
    auto sub = page->stream().position.listen([&](const TimeSpan& p) { pagePositions.push_back(p); },
                                              [&] { pageStreamEnded = true; });
    // A second view of the same streams delivers the same values.
    std::vector<TimeSpan> otherView;
    auto sub2 = page->stream().position.listen([&](const TimeSpan& p) { otherView.push_back(p); });
    const quint64 framesBefore = pair.output->framesRendered();
    QVERIFY(waitUntil([&] { return pagePositions.size() >= 5 && pair.output->framesRendered() > framesBefore + 5; }, 10000));
    QCOMPARE(otherView, pagePositions);

    // The page goes: it writes back the channel, releases its wrapper and its view.
    shared.channelId = QStringLiteral("ch-2");
    runTask(page->release());
    QVERIFY(pageStreamEnded);
    const size_t seenAtRelease = pagePositions.size();
    delete pageView;
    page.reset();
    preview->setVisible(true);

    // The borrowed player keeps playing for the preview.
    const TimeSpan at = pair.player->position();
    const quint64 frames = pair.output->framesRendered();
    QVERIFY(waitUntil([&] { return pair.player->position() > at + TimeSpan(500ms) && pair.output->framesRendered() > frames + 5; }, 10000));
    QVERIFY(pair.player->playing());
    QCOMPARE(pagePositions.size(), seenAtRelease);
    QCOMPARE(shared.channelId, QStringLiteral("ch-2"));

    // Closing the holder disposes of the player once; a second close does nothing.
    QPointer<MpvPlayer> player = pair.player;
    delete preview;
    runTask(holder.close());
    QVERIFY(!holder.player && !holder.videoController && !holder.channelId);
    QVERIFY(waitUntil([&] { return player.isNull(); }));
    runTask(holder.close());
}

void TestMediaVideo::disposeStopsOwnedPlayer()
{
    PlayerPair pair = makePlayer();
    QPointer<MpvPlayer> player = pair.player;
    SwitchableEngine engine(std::make_shared<MpvEngine>(pair.player, pair.output));
    bool ended = false;
    auto sub = engine.stream().playing.listen([](const bool&) {}, [&] { ended = true; });
    runTask(engine.open(server_->url(QStringLiteral("/a.ts")), {}, std::nullopt));
    QVERIFY(waitUntil([&] { return pair.output->framesRendered() >= 2; }, 10000));
    runTask(engine.dispose());
    QVERIFY(ended);
    QVERIFY(waitUntil([&] { return player.isNull(); }));
}

void TestMediaVideo::framesRenderWhileTheUiThreadIsBusy()
{
    PlayerPair pair = makePlayer();
    QVERIFY(pair.output);
    // On X11 libmpv gets the display, which its hardware decoders need.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        QVERIFY(x11->display());
        QCOMPARE(pair.output->windowSystemDisplay(), static_cast<void*>(x11->display()));
    }
    MpvEngine engine(pair.player, pair.output);
    QQuickWindow window;
    window.resize(320, 240);
    QQuickItem* view = engine.buildVideo(PictureFit::Contain, QMarginsF(), SubtitleStyle{});
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(320, 240));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    runTask(engine.open(server_->url(QStringLiteral("/a.ts")), {}, std::nullopt));
    QVERIFY(waitUntil([&] { return pair.output->framesRendered() >= 5; }, 10000));
    // The UI thread does not turn its event loop for 800 ms: frames go on being drawn.
    const quint64 before = pair.output->framesRendered();
    QThread::msleep(800);
    const quint64 during = pair.output->framesRendered() - before;
    QVERIFY2(during >= 5, qPrintable(QString::number(during)));
    // And the view still shows them afterwards.
    QVERIFY(waitUntil([&] { return pair.output->framesRendered() > before + during + 5; }, 5000));
    const QImage grab = window.grabWindow();
    QVERIFY(!grab.isNull());
    int lit = 0;
    for (int i = 1; i < 6; ++i)
        for (int j = 1; j < 6; ++j)
            lit += toneOf(grab.pixel(grab.width() * i / 6, grab.height() * j / 6)) != Tone::Black;
    QVERIFY2(lit >= 10, qPrintable(QString::number(lit)));
    delete view;
    runTask(engine.dispose());
}

NUVARO_MEDIA_TEST_MAIN(TestMediaVideo)

#include "tst_media_video.moc"
