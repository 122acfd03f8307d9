// The player page with real libmpv, loopback media and a real library file: resume and saving,
// the keyboard walkthrough of the controls, the skip button, and Escape.

#include "tst_player_scene.h"

#include "desktop/desktop_window.h"
#include "features/player/player_page_controller.h"
#include "features/ui/motion.h"
#include "features/ui/navigator.h"
#include "playback/media_layer.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"
#include "support/media_fixtures.h"
#include "support/test_env.h"
#include "tst_player_fakes.h"

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QTest>

#include <clocale>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// Reads the position from the switcher's state and cuts it down to whole milliseconds: 40,000.9 ms
// becomes 40,000. The `>=` bounds in the tests therefore see a value that is never rounded up.
qint64 positionMs(PlayerPageController* page)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(page->switcher()->state().position).count();
}

}  // namespace

// The clip folder and its server are made once and shared by the tests. Each test that plays
// builds its own library, store and scene, so stored positions and preferences don't carry over
// from one test to the next.
class TestMediaPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Motion::instance()->setEnabled(false);
        // A failed check in initTestCase makes Qt Test skip the test functions, so they may rely
        // on the media layer, the clip and the server being there.
        QVERIFY(initializeMediaLayer());
        media_ = std::make_unique<MediaFolder>();
        // The clip has to outlast the furthest points the tests use: the resume at 40 s with up to
        // 12 s of playing after it, and the end of the intro at 30 s.
        QVERIFY(!media_->transportStream(QStringLiteral("film.ts"), 320, 240, 60).isEmpty());
        server_ = std::make_unique<MediaHttpServer>(media_->path());
    }
    // Qt Test runs this after each test function, also when a check has returned from it early.
    // The loopback address set by the skip test therefore can't reach a later test.
    void cleanup() { SkipLookup::setBaseAddress(SkipLookup::defaultBaseAddress()); }

    void resumesWhereStoredAndSavesAsItPlays()
    {
        // Declared before the store and the scene, and so destroyed after both. The other tests
        // keep the same order.
        LibraryFixture library;
        LibraryChannel film = makeChannel(QStringLiteral("film"), QStringLiteral("A film"), QStringLiteral("Films"),
                                          QStringLiteral("vod"));
        film.url = server_->url(QStringLiteral("/film.ts"));
        film.positionMs = 40'000;
        library.insert(makeSource(QStringLiteral("src")), {film});
        LibraryPlayerStore store(library.store());

        Scene scene;
        QVERIFY(start(scene));
        PlayerPageController* page = push(scene, store, film, {film});
        QVERIFY(page);
        // Playing alone would not show that the resume point was reached, so the wait asks for
        // both in the same moment.
        QVERIFY(waitUntil([&] { return page->playing() && positionMs(page) >= 40'000; }, 15000));
        QVERIFY(positionMs(page) < 45'000);
        // The row already holds 40,000 from the insert. As this baseline is at least 40,000, the
        // wait below can't be met by the inserted value: with a start at 40,200, only a save above
        // 40,200 passes.
        const qint64 startedAt = positionMs(page);
        // The next save (at most 10 s later) stores a later position.
        auto stored = [&] {
            // Runs the query anew on each call, so the wait watches the database row and not the
            // page's own idea of what it saved.
            return library.scalar(QStringLiteral("SELECT position_ms FROM channels WHERE id='film'"));
        };
        QVERIFY(waitUntil([&] { return stored() > startedAt; }, 12000));
        // Playback was below 45 s at the baseline and the wait lasts at most 12 s, which gives
        // about 57 s. A stored value of 60 s or more would not come from plain playing.
        QVERIFY(stored() < 60'000);
        // The position can move on without a picture, so the rendered frames are checked
        // separately.
        QVERIFY(page->switcher()->mpvInner()->videoOutput()->framesRendered() > 0);
    }

    // One long sequence in which each key acts on the focus that the step before left behind.
    // Adding, removing or reordering a step changes what the later keys hit.
    void keyboardWalkthrough()
    {
        LibraryFixture library;
        LibraryChannel film = makeChannel(QStringLiteral("film"), QStringLiteral("A film"), QStringLiteral("Films"),
                                          QStringLiteral("vod"));
        film.url = server_->url(QStringLiteral("/film.ts"));
        library.insert(makeSource(QStringLiteral("src")), {film});
        runTask(library.store().setPreference(QStringLiteral("player.hideSeconds"), QStringLiteral("3")));
        LibraryPlayerStore store(library.store());

        Scene scene;
        QVERIFY(start(scene));
        auto* nav = qobject_cast<Navigator*>(scene.item(QStringLiteral("nav")));
        PlayerPageController* page = push(scene, store, film, {film});
        QVERIFY(page);
        // The duration is awaited as well, because later steps seek and work on the timeline.
        QVERIFY(waitUntil([&] { return page->playing() && page->durationMs() > 0; }, 15000));
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.playPause"));

        // The controls hide after the delay; the subtitles move down with them.
        QTRY_VERIFY_WITH_TIMEOUT(!scene.item(QStringLiteral("player.panel")), 5000);
        // The panel leaving the scene and the controller's own flag are two separate results, so
        // both are checked.
        QTRY_VERIFY(!page->controlsVisible());
        // An arrow brings them back on play/pause.
        scene.sendKey(Qt::Key_Down);
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.playPause"));
        QTRY_VERIFY(page->controlsVisible());
        // OK on play/pause pauses.
        scene.sendKey(Qt::Key_Return);
        QTRY_VERIFY(!page->playing());
        // The same key resumes, which works only while the focus is still on play/pause. The pause
        // is awaited first so that the two presses can't merge into one unseen toggle.
        scene.sendKey(Qt::Key_Return);
        QTRY_VERIFY(page->playing());
        // Right to "forward 10 s", OK seeks ahead.
        scene.sendKey(Qt::Key_Right);
        QCOMPARE(scene.focused(), QStringLiteral("player.next"));
        // Taken right before the key. The bound below leaves one second of slack for where the
        // seek lands: from 8,000 ms, anything from 17,000 ms passes, which plain playing would not
        // reach within the default 5 s retry.
        const qint64 before = positionMs(page);
        scene.sendKey(Qt::Key_Return);
        QTRY_VERIFY(positionMs(page) >= before + 9'000);
        // Up to the timeline; Right seeks 30 s ahead of the shown position.
        scene.sendKey(Qt::Key_Up);
        QCOMPARE(scene.focused(), QStringLiteral("player.timeline.slider"));
        // Left seeks back. The position must fall below the value taken before the forward jump,
        // so the step has to undo more than that jump: from 8,000 to about 18,000, then under
        // 8,000 again.
        scene.sendKey(Qt::Key_Left);
        QTRY_VERIFY(positionMs(page) < before);
        // Up again to the options, up to the back button, down to the first option.
        scene.sendKey(Qt::Key_Up);
        QCOMPARE(scene.focused(), QStringLiteral("player.subtitles"));
        scene.sendKey(Qt::Key_Up);
        QCOMPARE(scene.focused(), QStringLiteral("player.back"));
        scene.sendKey(Qt::Key_Down);
        QCOMPARE(scene.focused(), QStringLiteral("player.subtitles"));
        // The fit option flips the picture's fit.
        for (int i = 0; i < 3; ++i)
            scene.sendKey(Qt::Key_Right);
        // The fit option is three steps to the right of the subtitles option; an option placed
        // between them changes the loop count above.
        QCOMPARE(scene.focused(), QStringLiteral("player.fit"));
        scene.sendKey(Qt::Key_Return);
        QTRY_VERIFY(page->fill());

        // F enters full screen; Escape leaves it, then closes the player.
        QPointer<PlayerPageController> alive(page);
        QQuickWindow* window = &scene.view;
        Q_UNUSED(window);
        scene.sendKey(Qt::Key_F);
        QVERIFY(SystemWindow::instance()->fullScreen());
        // Escape has two meanings by state. The depth of 2, the base page plus the player, shows
        // that the first press only left full screen and did not close the page too.
        scene.sendKey(Qt::Key_Escape);
        QVERIFY(!SystemWindow::instance()->fullScreen());
        QCOMPARE(nav->depth(), 2);
        scene.sendKey(Qt::Key_Escape);
        QTRY_COMPARE(nav->depth(), 1);
        // A QPointer turns null when its object is destroyed, so this proves that the controller
        // is deleted and not just taken off the navigator. `page` must not be used after this
        // point.
        QTRY_VERIFY(alive.isNull());
    }

    void skipButtonOfferedAndTakenWithOk()
    {
        HttpTestServer skips;
        skips.route("/v2/media", HttpTestResponse::text(R"({"intro":[{"start_ms":12000,"end_ms":30000}]})"));
        // Has to be set before the page is pushed, so that its lookup goes to the loopback server.
        // cleanup() puts the default back.
        SkipLookup::setBaseAddress(skips.url(QStringLiteral("/")));
        LibraryFixture library;
        LibraryChannel episode = makeChannel(QStringLiteral("ep1"), QStringLiteral("Episode 1"), QString(),
                                             QStringLiteral("series"));
        episode.url = server_->url(QStringLiteral("/film.ts"));
        episode.seriesId = QStringLiteral("s1");
        // Only the source is inserted; the episode itself reaches the page through push().
        library.insert(makeSource(QStringLiteral("src")));
        runTask(library.store().setPreference(QStringLiteral("player.hideSeconds"), QStringLiteral("3")));
        LibraryPlayerStore store(library.store());
        SkipSource source;
        source.tmdbId = 950001;
        // The key has to equal the channel's id, "ep1", for the entry to be matched with its
        // episode.
        source.episodes.insert(QStringLiteral("ep1"), EpisodeRef{1, 1});

        Scene scene;
        QVERIFY(start(scene));
        PlayerPageController* page = push(scene, store, episode, {episode}, source);
        QVERIFY(page);
        // Playback starts at zero and the intro at 12,000 ms, so 15 s leaves about 3 s for opening
        // the stream.
        QTRY_VERIFY_WITH_TIMEOUT(scene.item(QStringLiteral("player.skip")), 15000);
        QCOMPARE(scene.item(QStringLiteral("player.skip.label"))->property("text").toString(),
                 QStringLiteral("Skip intro"));
        // Hidden controls: OK takes the offer without showing them.
        QTRY_VERIFY_WITH_TIMEOUT(!page->controlsVisible(), 5000);
        scene.sendKey(Qt::Key_Return);
        // The intro ends at 30,000 ms, less one second of slack. Playing on from the offer would
        // only reach the low twenties by now, so the bound proves a seek.
        QTRY_VERIFY_WITH_TIMEOUT(positionMs(page) >= 29'000, 5000);
        QVERIFY(!page->controlsVisible());
        QTRY_VERIFY(!scene.item(QStringLiteral("player.skip")));
    }

    void deadStreamEndsInTheErrorPanel_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("not found") << QByteArray("404");
        QTest::newRow("closed after the headers") << QByteArray("closed");
        QTest::newRow("not a stream") << QByteArray("text");
    }
    void deadStreamEndsInTheErrorPanel()
    {
        // The real engine issues the load and says "playing"; the failure arrives later. The
        // page's timers are moved by hand, the failures come from libmpv.
        QFETCH(QByteArray, answer);
        HttpTestServer dead;
        // The "404" row matches neither branch and registers no route, so its request asks for a
        // path the server doesn't know.
        if (answer == "closed") {
            HttpTestResponse r;
            r.headers = {{"Content-Type", "video/mp2t"}};
            // Announces 1,048,576 bytes and drops the connection after none of them.
            r.generatedSize = 1 << 20;
            r.dropAfterBytes = 0;
            dead.route("/live.ts", r);
        } else if (answer == "text") {
            // The content type claims a transport stream, so only the bytes themselves can show
            // that this is not one.
            dead.route("/live.ts", HttpTestResponse::text("no stream here", "video/mp2t"));
        }
        LibraryFixture library;
        LibraryChannel channel = makeChannel(QStringLiteral("ch"), QStringLiteral("A channel"), QStringLiteral("News"),
                                             QStringLiteral("live"));
        channel.url = dead.url(QStringLiteral("/live.ts")).toString();
        library.insert(makeSource(QStringLiteral("src")), {channel});
        LibraryPlayerStore store(library.store());
        // The page and its timers share this clock, so advance() moves both together, while libmpv
        // and the network keep running in real time.
        auto clock = std::make_shared<ManualClock>();
        ManualTimers timers(clock);
        std::vector<bool> reports;

        Scene scene;
        QVERIFY(start(scene));
        auto* nav = qobject_cast<Navigator*>(scene.item(QStringLiteral("nav")));
        PlayerPageController::Setup setup;
        setup.store = &store;
        setup.channel = channel;
        setup.channels = {channel};
        setup.playerConfiguration.audioOutput = QStringLiteral("null");
        setup.wakeLock = [](bool) {};
        setup.timers = timers.factory();
        setup.clock = clock;
        // The callback writes to `reports` by reference; the vector is declared before the scene
        // and so outlives the page.
        setup.opened = [&reports](bool ok) { reports.push_back(ok); };
        Route* route = PlayerPageController::push(nav, std::move(setup));
        QVERIFY(route);
        PlayerPageController* page = route->findChild<PlayerPageController*>();
        QVERIFY(page);
        QQuickItem* panel = route->findChild<QQuickItem*>(QStringLiteral("player.error"));
        QVERIFY(panel);

        // Each failure shows the panel 3 s after the engine reported it; the reopens follow
        // after 1, 2 and 4 s, and the fourth failure leaves the panel.
        auto errorWaiting = [&] { return timers.pendingOnce() == std::vector<qint64>{3000}; };
        // Each value is the reopen delay that follows one failure, and 0 stands for no further
        // reopen. The manual time adds up to four times 3 s plus 1, 2 and 4 s, 19 s in all.
        for (qint64 delay : {1000, 2000, 4000, 0}) {
            QVERIFY2(waitUntil(errorWaiting, 15000), "the engine reported no failure");
            // The engine has already said "playing" for this load, and that must not count as
            // playback.
            QVERIFY(!page->playbackReported());
            timers.advance(3000);
            QVERIFY(page->failed());
            QTRY_VERIFY(panel->isVisible());
            if (delay == 0)
                break;
            // Comparing the whole list also shows that no second timer is left running beside the
            // reopen.
            QCOMPARE(timers.pendingOnce(), std::vector<qint64>{delay});
            timers.advance(delay);
        }
        // One report for each failed opening, the last included, with no duplicates and no early
        // success.
        QCOMPARE(reports, (std::vector<bool>{false, false, false, false}));
        QVERIFY(timers.pendingOnce().empty());
        const qsizetype asked = dead.requests().size();
        timers.advance(60'000);
        // A reopen set off by the minute above would reach the server in real time, so the request
        // count is given a moment to change.
        QTest::qWait(300);
        QCOMPARE(dead.requests().size(), asked);
        QVERIFY(panel->isVisible());

        // The stream is back: Retry opens it again, and its playback ends the failure.
        QFile clip(media_->path() + QStringLiteral("/film.ts"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        // Replaces the answer on the same path, so the page retries the address it already has.
        dead.route("/live.ts", HttpTestResponse::text(clip.readAll(), "video/mp2t"));
        QQuickItem* retry = route->findChild<QQuickItem*>(QStringLiteral("player.retry"));
        QVERIFY(retry);
        scene.click(scene.centreOf(retry));
        QVERIFY(waitUntil([&] { return page->playbackReported(); }, 15000));
        QCOMPARE(reports.back(), true);
        QVERIFY(dead.requests().size() > asked);
        QVERIFY(!page->failed());
        QTRY_VERIFY(!panel->isVisible());
        // Playback clears the count of reopens left by the failures.
        QCOMPARE(page->retries(), 0);
    }

private:
    bool start(Scene& scene) { return startPlayerScene(scene); }

    PlayerPageController* push(Scene& scene, PlayerStore& store, const LibraryChannel& first,
                               const QList<LibraryChannel>& list, std::optional<SkipSource> skip = std::nullopt)
    {
        return pushTestPlayer(scene, store, first, list, std::move(skip));
    }

    // Declared before the server, and so destroyed after it: the folder exists for as long as it
    // is being served.
    std::unique_ptr<MediaFolder> media_;
    std::unique_ptr<MediaHttpServer> server_;
};

NUVARO_MEDIA_TEST_MAIN(TestMediaPlayer)

#include "tst_media_player.moc"
