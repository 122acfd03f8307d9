// The player page's state with a scripted engine, hand-moved timers and a real library file.

#include "cloud/remote_control.h"
#include "features/player/player_page_controller.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"
#include "playback/video_view.h"
#include "tst_player_fakes.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QThread>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

LibraryChannel entry(const QString& id, const QString& kind, qint64 positionMs = 0)
{
    LibraryChannel c = makeChannel(id, QStringLiteral("Name ") + id, QStringLiteral("Group"), kind);
    c.url = QStringLiteral("http://127.0.0.1:9/") + id;
    c.positionMs = positionMs;
    return c;
}

// An episode entry of series "s1" (kept in the library's episode table, not as a row).
LibraryChannel episode(const QString& id, qint64 positionMs)
{
    LibraryChannel c = entry(id, QStringLiteral("series"), positionMs);
    c.seriesId = QStringLiteral("s1");
    return c;
}

SkipSource skipSource(qint64 tmdbId, const QList<LibraryChannel>& episodes)
{
    SkipSource s;
    s.tmdbId = tmdbId;
    for (int i = 0; i < episodes.size(); ++i)
        s.episodes.insert(episodes[i].id, EpisodeRef{1, i + 1});
    return s;
}

qint64 ms(std::optional<TimeSpan> t) { return t ? std::chrono::duration_cast<milliseconds>(*t).count() : -1; }

// One page over a fake engine, hand-moved timers and a library on a private data folder.
struct Harness {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ManualTimers timers{clock};
    LibraryFixture library{clock};
    LibraryPlayerStore libraryStore{library.store()};
    RecordingStore store{libraryStore};
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::vector<bool> reports;
    std::vector<bool> wakeLock;
    const SharedPlayback* factoryGot = nullptr;
    std::unique_ptr<PlayerPageController> page;

    explicit Harness(const QList<LibraryChannel>& stored = {})
    {
        library.insert(makeSource(QStringLiteral("src")), stored);
    }

    PlayerPageController& make(const LibraryChannel& first, const QList<LibraryChannel>& list,
                               std::optional<SkipSource> skip = std::nullopt,
                               std::shared_ptr<SharedPlayback> shared = nullptr)
    {
        PlayerPageController::Setup setup;
        setup.store = &store;
        setup.channel = first;
        setup.channels = list;
        setup.skipSource = std::move(skip);
        setup.shared = std::move(shared);
        setup.opened = [this](bool ok) { reports.push_back(ok); };
        setup.createEngine = [this](const SharedPlayback* shared) -> std::shared_ptr<PlaybackEngine> {
            factoryGot = shared;
            return engine;
        };
        setup.timers = timers.factory();
        setup.clock = clock;
        setup.wakeLock = [this](bool on) { wakeLock.push_back(on); };
        page = std::make_unique<PlayerPageController>(std::move(setup));
        return *page;
    }

    // Starts the page and waits until its first opening has issued the load (or failed, or the
    // borrowed player was accepted).
    void startAndOpen()
    {
        page->start();
        QVERIFY(waitUntil([&] { return (page->started() || !reports.empty()) && page->openingsIdle(); }));
    }
    void settle() { ManualTimers::settle(); }
    bool waitIdle() { return waitUntil([&] { return page->openingsIdle(); }); }
    // Delivers engine values through the wrapper (a later turn of the event loop).
    void deliver() { settle(); }
    qint64 storedPosition(const QString& id)
    {
        return library.scalar(QStringLiteral("SELECT position_ms FROM channels WHERE id='%1'").arg(id));
    }
};

}  // namespace

class TestPlayerPage : public QObject {
    Q_OBJECT

private slots:
    void init() { RemoteControl::instance().clear(); }

    void startPositionAndResumeTarget_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("storedMs");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("targetMs");
        QTest::newRow("film at 20 s: start, no target") << "vod" << qint64(20'000) << qint64(20'000) << qint64(-1);
        QTest::newRow("film at 40 min: start and target") << "vod" << qint64(2'400'000) << qint64(2'400'000)
                                                          << qint64(2'400'000);
        QTest::newRow("film at 30 s: the target begins here") << "vod" << qint64(30'000) << qint64(30'000)
                                                               << qint64(30'000);
        QTest::newRow("film at 1 ms") << "vod" << qint64(1) << qint64(1) << qint64(-1);
        QTest::newRow("film never played") << "vod" << qint64(0) << qint64(-1) << qint64(-1);
        QTest::newRow("live never gets a start") << "live" << qint64(2'400'000) << qint64(-1) << qint64(-1);
    }
    void startPositionAndResumeTarget()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, storedMs);
        QFETCH(qint64, startMs);
        QFETCH(qint64, targetMs);
        const LibraryChannel film = entry(QStringLiteral("a"), kind, storedMs);
        Harness h({film});
        h.make(film, {film});
        h.startAndOpen();
        QCOMPARE(int(h.engine->opens.size()), 1);
        QCOMPARE(h.engine->opens[0].url, film.url);
        QCOMPARE(ms(h.engine->opens[0].start), startMs);
        QCOMPARE(ms(h.page->resumeTarget()), targetMs);
        // The opening marks the entry as seen with its stored position unchanged.
        QCOMPARE(h.store.writes.size(), size_t(1));
        QCOMPARE(h.store.writes[0].positionMs, storedMs);
        QVERIFY(h.library.scalar(QStringLiteral("SELECT seen_at FROM channels WHERE id='a'")) > 0);
        // The order of calls of one opening.
        const QStringList expected = {QStringLiteral("prepareLive %1").arg(kind == u"live"),
                                      kind == u"live" ? QStringLiteral("cache 32 192") : QStringLiteral("cache 32 150"),
                                      QStringLiteral("open ") + film.url};
        QStringList calls = h.engine->calls;
        calls.removeIf([](const QString& c) { return c == u"liveWindow"; });
        QCOMPARE(calls, expected);
        // The opening has succeeded only once the stream plays.
        QVERIFY(h.reports.empty());
        h.engine->play(std::max(startMs, qint64(1)) * 1ms, 3600s);
        h.deliver();
        QCOMPARE(h.reports, std::vector<bool>{true});
    }

    void savesEveryTenSecondsAndAtDisposal()
    {
        const LibraryChannel film = entry(QStringLiteral("a"), QStringLiteral("vod"), 20'000);
        Harness h({film});
        h.make(film, {film});
        h.startAndOpen();
        h.engine->play(20s, 3600s);
        h.deliver();
        h.engine->moveTo(29'500ms);
        h.timers.advance(10'000);
        QVERIFY(waitUntil([&] { return h.storedPosition(QStringLiteral("a")) == 29'500; }));
        h.engine->moveTo(33'250ms);
        h.page->dispose();
        QVERIFY(waitUntil([&] { return h.storedPosition(QStringLiteral("a")) == 33'250; }));
        QVERIFY(waitUntil([&] { return h.engine->disposed; }));
        QCOMPARE(h.engine->calls.last(), QStringLiteral("dispose"));
        QCOMPARE(h.wakeLock, (std::vector<bool>{true, false}));
        QCOMPARE(h.timers.activeCount(), 0);
    }

    void longResumeWaitsForTheTarget()
    {
        // Stored at 40 min, but the stream begins at 0.
        const LibraryChannel film = entry(QStringLiteral("a"), QStringLiteral("vod"), 2'400'000);
        Harness h({film});
        h.make(film, {film});
        h.startAndOpen();
        h.engine->play(0s, 3600s);
        h.deliver();
        h.store.writes.clear();
        // Ticks at 10, 20, 30 and 40 s write nothing; the first (10 s) seeks once to 40 min.
        for (int tick = 1; tick <= 4; ++tick) {
            h.engine->moveTo(std::chrono::seconds(tick * 10));
            h.timers.advance(10'000);
        }
        QCOMPARE(h.store.writes.size(), size_t(0));
        QCOMPARE(h.engine->seeks, std::vector<TimeSpan>{2400s});
        // After 45 s the page gives up waiting and saves what plays.
        h.engine->moveTo(50s);
        h.timers.advance(10'000);
        QVERIFY(waitUntil([&] { return h.store.writes.size() == 1; }));
        QCOMPARE(h.store.writes[0].positionMs, qint64(50'000));
        QCOMPARE(h.engine->seeks.size(), size_t(1));
    }

    void resumeSeekOnlyInsideTheStream()
    {
        // A target past the stream's end is never sought to.
        const LibraryChannel film = entry(QStringLiteral("a"), QStringLiteral("vod"), 2'400'000);
        Harness h({film});
        h.make(film, {film});
        h.startAndOpen();
        h.engine->play(0s, 1800s);
        h.deliver();
        h.timers.advance(20'000);
        QVERIFY(h.engine->seeks.empty());
    }

    void savingResumesNearTheTarget()
    {
        const LibraryChannel film = entry(QStringLiteral("a"), QStringLiteral("vod"), 2'400'000);
        Harness h({film});
        h.make(film, {film});
        h.startAndOpen();
        // Within 15 s of the target: the target is reached and saving goes on normally.
        h.engine->play(2'385s, 3600s);
        h.deliver();
        h.store.writes.clear();
        h.timers.advance(10'000);
        QVERIFY(waitUntil([&] { return h.store.writes.size() == 1; }));
        QCOMPARE(h.store.writes[0].positionMs, qint64(2'385'000));
        QCOMPARE(ms(h.page->resumeTarget()), qint64(-1));
        QVERIFY(h.engine->seeks.empty());
    }

    void retryScheduleAndItsResets()
    {
        const LibraryChannel ch = entry(QStringLiteral("a"), QStringLiteral("live"));
        Harness h({ch});
        h.engine->failOpens = 100;
        h.make(ch, {ch});
        h.startAndOpen();
        QVERIFY(h.page->failed());
        // 1 s, 2 s, 4 s, then nothing more.
        for (qint64 delay : {1000, 2000, 4000}) {
            QCOMPARE(h.timers.pendingOnce(), std::vector<qint64>{delay});
            const size_t before = h.engine->opens.size();
            h.timers.advance(delay - 1);
            QCOMPARE(h.engine->opens.size(), before);
            h.timers.advance(1);
            QVERIFY(h.waitIdle());
            QCOMPARE(h.engine->opens.size(), before + 1);
        }
        QCOMPARE(h.engine->opens.size(), size_t(4));
        QVERIFY(h.timers.pendingOnce().empty());
        QCOMPARE(h.reports, (std::vector<bool>{false, false, false, false}));
        QVERIFY(h.page->failed());
        h.timers.advance(60'000);
        QCOMPARE(h.engine->opens.size(), size_t(4));

        // Retry starts a fresh count.
        h.page->retry();
        QVERIFY(h.waitIdle());
        QCOMPARE(h.engine->opens.size(), size_t(5));
        QCOMPARE(h.timers.pendingOnce(), std::vector<qint64>{1000});

        // Zapping resets the count and cancels the pending reopen (here the 2 s one); its own
        // failure then starts again at 1 s.
        h.timers.advance(1000);
        QVERIFY(h.waitIdle());
        QCOMPARE(h.page->retries(), 2);
        QCOMPARE(h.timers.pendingOnce(), std::vector<qint64>{2000});
        runTask(h.page->zap(1));
        QCOMPARE(h.page->retries(), 1);
        QCOMPARE(h.timers.pendingOnce(), std::vector<qint64>{1000});

        // A reopen whose load is issued has not succeeded yet; playback of the stream resets
        // the count and ends the failure.
        h.engine->failOpens = 0;
        h.timers.advance(1000);
        QVERIFY(h.waitIdle());
        h.deliver();
        QCOMPARE(h.page->retries(), 1);
        QVERIFY(h.page->started() && !h.page->playbackReported());
        h.engine->play(1s, 0s);
        h.deliver();
        QCOMPARE(h.page->retries(), 0);
        QVERIFY(!h.page->failed());
        QCOMPARE(h.reports.back(), true);
    }

    void deadStreamEndsInTheErrorPanel()
    {
        // Every open is issued and reports playing; the stream fails a moment later.
        const LibraryChannel ch = entry(QStringLiteral("a"), QStringLiteral("live"));
        Harness h({ch});
        h.engine->deadStreams = true;
        h.make(ch, {ch});
        h.startAndOpen();
        // 3 s after each failure the panel shows and a reopen follows after 1, 2 and 4 s.
        for (qint64 delay : {1000, 2000, 4000}) {
            h.deliver();
            QVERIFY(!h.page->failed());
            h.timers.advance(3'000);
            QVERIFY(h.page->failed());
            QCOMPARE(h.timers.pendingOnce(), std::vector<qint64>{delay});
            const size_t before = h.engine->opens.size();
            h.timers.advance(delay);
            QVERIFY(h.waitIdle());
            QCOMPARE(h.engine->opens.size(), before + 1);
        }
        // The fourth failure leaves the panel, with nothing more scheduled.
        h.deliver();
        h.timers.advance(3'000);
        QVERIFY(h.page->failed());
        QVERIFY(h.timers.pendingOnce().empty());
        h.timers.advance(60'000);
        QCOMPARE(h.engine->opens.size(), size_t(4));
        QVERIFY(h.page->failed());
        QCOMPARE(h.reports, (std::vector<bool>{false, false, false, false}));

        // Retry tries again with a fresh count: the next failure reopens after 1 s, and a stream
        // that plays then ends the failure.
        h.page->retry();
        QVERIFY(h.waitIdle());
        QCOMPARE(h.engine->opens.size(), size_t(5));
        h.deliver();
        h.timers.advance(3'000);
        QVERIFY(h.page->failed());
        QCOMPARE(h.timers.pendingOnce(), std::vector<qint64>{1000});
        h.engine->deadStreams = false;
        h.timers.advance(1'000);
        QVERIFY(h.waitIdle());
        QCOMPARE(h.engine->opens.size(), size_t(6));
        h.engine->play(2s, 0s);
        h.deliver();
        QVERIFY(!h.page->failed());
        QCOMPARE(h.page->retries(), 0);
        QCOMPARE(h.reports.back(), true);
    }

    void errorWithPlaybackBackWithinThreeSeconds()
    {
        const LibraryChannel ch = entry(QStringLiteral("a"), QStringLiteral("live"));
        Harness h({ch});
        h.make(ch, {ch});
        h.startAndOpen();
        h.engine->play(1s, 0s);
        h.deliver();
        QSignalSpy changes(h.page.get(), &PlayerPageController::stateChanged);

        h.engine->fail(QStringLiteral("tcp: connection reset"));
        h.deliver();
        h.timers.advance(2'000);
        h.engine->play(3s, 0s);
        h.deliver();
        h.timers.advance(5'000);
        QVERIFY(!h.page->failed());
        QCOMPARE(h.engine->opens.size(), size_t(1));

        // Without playback the panel shows after 3 s and a reopen follows 1 s later.
        h.engine->fail(QStringLiteral("stream: gone"));
        h.deliver();
        h.timers.advance(2'999);
        QVERIFY(!h.page->failed());
        h.timers.advance(1);
        QVERIFY(h.page->failed());
        QCOMPARE(h.timers.pendingOnce(), std::vector<qint64>{1000});
        // The engine saying "playing" again (a play toggle on the ended stream) is no playback.
        h.engine->current.playing = true;
        h.engine->playing.add(true);
        h.deliver();
        QVERIFY(h.page->failed());
        h.timers.advance(1000);
        QVERIFY(h.waitIdle());
        QCOMPARE(h.engine->opens.size(), size_t(2));
        QVERIFY(!h.page->failed());
    }

    void zapDuringASlowOpeningRunsAfterIt()
    {
        const LibraryChannel a = entry(QStringLiteral("a"), QStringLiteral("live"));
        const LibraryChannel b = entry(QStringLiteral("b"), QStringLiteral("live"));
        Harness h({a, b});
        h.engine->holdOpens = true;
        h.make(a, {a, b});
        h.page->start();
        QVERIFY(waitUntil([&] { return h.engine->heldOpens() == 1; }));
        h.page->next();
        h.settle();
        QCOMPARE(h.engine->opens.size(), size_t(1));
        h.engine->releaseOpens();
        QVERIFY(waitUntil([&] { return h.engine->opens.size() == 2 && h.page->openingsIdle(); }));
        QCOMPARE(h.engine->opens[0].url, a.url);
        QCOMPARE(h.engine->opens[1].url, b.url);
        QCOMPARE(h.page->current().id, QStringLiteral("b"));
        // The first opening was replaced before its stream played: only the second reports.
        QVERIFY(h.reports.empty());
        h.engine->play(1s, 0s);
        h.deliver();
        QCOMPARE(h.reports, std::vector<bool>{true});
    }

    void disposalDuringAnOpeningEndsIt()
    {
        const LibraryChannel a = entry(QStringLiteral("a"), QStringLiteral("vod"), 60'000);
        Harness h({a});
        h.engine->holdOpens = true;
        h.make(a, {a});
        h.page->start();
        QVERIFY(waitUntil([&] { return h.engine->heldOpens() == 1; }));
        h.page->dispose();
        QVERIFY(waitUntil([&] { return h.engine->disposed; }));
        h.engine->releaseOpens();
        h.timers.advance(30'000);
        QCOMPARE(h.engine->callsAfterDispose, 0);
        QVERIFY(h.reports.empty());
        QVERIFY(h.store.writes.empty());
        QCOMPARE(h.storedPosition(QStringLiteral("a")), qint64(60'000));
    }

    void borrowedPlayerIsReleasedWithTheLastChannel()
    {
        const LibraryChannel a = entry(QStringLiteral("a"), QStringLiteral("live"));
        const LibraryChannel b = entry(QStringLiteral("b"), QStringLiteral("live"));
        Harness h({a, b});
        auto shared = std::make_shared<SharedPlayback>();
        shared->channelId = QStringLiteral("a");
        h.make(a, {a, b}, std::nullopt, shared);
        h.startAndOpen();
        // Already showing the entry: not reopened, told true at once.
        QCOMPARE(h.factoryGot, shared.get());
        QVERIFY(h.engine->opens.empty());
        QCOMPARE(h.reports, std::vector<bool>{true});
        QVERIFY(h.page->started());

        runTask(h.page->zap(1));
        QCOMPARE(h.engine->opens.size(), size_t(1));
        bool streamEnded = false;
        h.page->switcher()->stream().playing.listen([](const bool&) {}, [&] { streamEnded = true; });
        h.page->dispose();
        QCOMPARE(shared->channelId, QStringLiteral("b"));
        QVERIFY(waitUntil([&] { return streamEnded; }));
        h.settle();
        QVERIFY(!h.engine->disposed);
        QVERIFY(!h.engine->calls.contains(QStringLiteral("dispose")));
    }

    void borrowedPlayerOfAnotherEntryIsReopened()
    {
        const LibraryChannel a = entry(QStringLiteral("a"), QStringLiteral("live"));
        Harness h({a});
        auto shared = std::make_shared<SharedPlayback>();
        shared->channelId = QStringLiteral("other");
        h.make(a, {a}, std::nullopt, shared);
        h.startAndOpen();
        QCOMPARE(h.engine->opens.size(), size_t(1));
    }

    void retryResumesFromTheLastSavedPosition()
    {
        const LibraryChannel film = entry(QStringLiteral("a"), QStringLiteral("vod"), 20'000);
        Harness h({film});
        h.make(film, {film});
        h.startAndOpen();
        h.engine->play(20s, 3600s);
        h.deliver();
        h.engine->moveTo(80s);
        h.timers.advance(10'000);
        QVERIFY(waitUntil([&] { return h.storedPosition(QStringLiteral("a")) == 80'000; }));
        // The stream breaks; the reopen starts at 80 s and keeps the stored 80 s.
        h.engine->failOpens = 1;
        h.page->retry();
        QVERIFY(h.waitIdle());
        h.timers.advance(1'000);
        QVERIFY(h.waitIdle());
        QCOMPARE(h.engine->opens.size(), size_t(3));
        QCOMPARE(ms(h.engine->opens[1].start), qint64(80'000));
        QCOMPARE(ms(h.engine->opens[2].start), qint64(80'000));
        QCOMPARE(h.store.writes.back().positionMs, qint64(80'000));
        QCOMPARE(h.storedPosition(QStringLiteral("a")), qint64(80'000));
    }

    void zappingThroughTheList_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("to");
        QTest::newRow("next") << 3 << 0 << 1 << 1;
        QTest::newRow("next from the last wraps") << 3 << 2 << 1 << 0;
        QTest::newRow("previous from the first wraps") << 3 << 0 << -1 << 2;
        QTest::newRow("a list of one reopens it") << 1 << 0 << 1 << 0;
    }
    void zappingThroughTheList()
    {
        QFETCH(int, count);
        QFETCH(int, from);
        QFETCH(int, step);
        QFETCH(int, to);
        QList<LibraryChannel> list;
        for (int i = 0; i < count; ++i)
            list << entry(QStringLiteral("c%1").arg(i), QStringLiteral("live"));
        Harness h(list);
        h.make(list[from], list);
        h.startAndOpen();
        runTask(h.page->zap(step));
        QCOMPARE(h.engine->opens.size(), size_t(2));
        QCOMPARE(h.engine->opens[1].url, list[to].url);
        QCOMPARE(h.page->current().id, list[to].id);
    }

    void liveWindowHoldRuleAndGoLive()
    {
        const LibraryChannel ch = entry(QStringLiteral("a"), QStringLiteral("live"));
        Harness h({ch});
        h.make(ch, {ch});
        h.startAndOpen();
        QSignalSpy windows(h.page.get(), &PlayerPageController::liveWindowChanged);
        h.engine->window = LiveWindow{0, 600'000, 590'000};
        h.timers.advance(1'000);
        QCOMPARE(windows.count(), 1);
        QCOMPARE(h.page->windowLengthMs(), qint64(600'000));
        QCOMPARE(h.page->windowPositionMs(), qint64(590'000));
        // Moves of 0.3 s keep the held window; 0.5 s replace it; any change of the start too.
        h.engine->window = LiveWindow{0, 600'300, 590'300};
        h.timers.advance(1'000);
        QCOMPARE(windows.count(), 1);
        QCOMPARE(h.page->windowPositionMs(), qint64(590'000));
        h.engine->window = LiveWindow{0, 600'500, 590'000};
        h.timers.advance(1'000);
        QCOMPARE(windows.count(), 2);
        h.engine->window = LiveWindow{1, 600'500, 590'000};
        h.timers.advance(1'000);
        QCOMPARE(windows.count(), 3);

        // Go-live seeks 3 s short of the end and plays.
        h.engine->window = LiveWindow{0, 600'000, 500'000};
        h.timers.advance(1'000);
        h.engine->calls.clear();
        h.page->goLive();
        h.settle();
        QCOMPARE(h.engine->calls, (QStringList{QStringLiteral("seek 597000"), QStringLiteral("play")}));

        // Jumps inside the window stay inside it.
        h.engine->seeks.clear();
        h.page->seekLive(900'000);
        h.page->seekLive(-5'000);
        h.page->seekLiveBy(-10'000);
        h.settle();
        QCOMPARE(h.engine->seeks, (std::vector<TimeSpan>{599'200ms, 0ms, 490'000ms}));

        // No window: nothing happens, and the held one goes.
        h.engine->window.reset();
        h.timers.advance(1'000);
        QVERIFY(!h.page->hasLiveWindow());
        h.engine->calls.clear();
        h.page->goLive();
        h.page->seekLiveBy(10'000);
        h.settle();
        QVERIFY(h.engine->calls.filter(QStringLiteral("seek")).isEmpty());
    }

    void noLiveWindowWithoutTimeshift()
    {
        const LibraryChannel ch = entry(QStringLiteral("a"), QStringLiteral("live"));
        Harness h({ch});
        h.engine->timeshift = false;
        h.engine->window = LiveWindow{0, 600'000, 590'000};
        h.make(ch, {ch});
        h.startAndOpen();
        h.timers.advance(3'000);
        QVERIFY(!h.page->hasLiveWindow());
        QVERIFY(!h.engine->calls.contains(QStringLiteral("liveWindow")));
        QVERIFY(h.engine->calls.filter(QStringLiteral("cache")).isEmpty());
    }

    void relativeSeeks()
    {
        const LibraryChannel film = entry(QStringLiteral("a"), QStringLiteral("vod"));
        Harness h({film});
        h.make(film, {film});
        h.startAndOpen();
        // Before the duration is known the seeks add up and go as one.
        h.page->seekBy(10'000);
        h.page->seekBy(10'000);
        h.settle();
        QVERIFY(h.engine->seeks.empty());
        QCOMPARE(h.page->pendingSeek(), TimeSpan(20s));
        h.engine->play(3s, 600s);
        h.deliver();
        QCOMPARE(h.engine->seeks, std::vector<TimeSpan>{23s});
        QCOMPARE(h.page->pendingSeek(), TimeSpan(0s));
        // Held inside the stream.
        h.engine->seeks.clear();
        h.engine->moveTo(4s);
        h.page->seekBy(-10'000);
        h.engine->moveTo(595s);
        h.page->seekBy(10'000);
        h.settle();
        QCOMPARE(h.engine->seeks, (std::vector<TimeSpan>{0s, 600s}));
    }

    void remoteControlSlots()
    {
        const LibraryChannel a = entry(QStringLiteral("a"), QStringLiteral("live"));
        const LibraryChannel b = entry(QStringLiteral("b"), QStringLiteral("live"));
        Harness h({a, b});
        h.make(a, {a, b});
        h.startAndOpen();
        RemoteControl& remote = RemoteControl::instance();
        QVERIFY(runTask(remote.handle(QStringLiteral("pause"))));
        QVERIFY(runTask(remote.handle(QStringLiteral("next"))));
        QVERIFY(runTask(remote.handle(QStringLiteral("set_volume"), Json{{"volume", 0.25}})));
        QVERIFY(h.engine->calls.contains(QStringLiteral("pause")));
        QVERIFY(h.engine->calls.contains(QStringLiteral("volume 25")));
        QCOMPARE(h.page->current().id, QStringLiteral("b"));
        // The remote volume leaves the page's own level alone.
        QCOMPARE(h.page->volume(), PlayerPageController::rememberedVolume);

        // A page opened meanwhile keeps its handlers when the older one goes.
        Harness second({a});
        second.make(a, {a});
        second.startAndOpen();
        h.page->dispose();
        QVERIFY(bool(remote.play));
        QVERIFY(runTask(remote.handle(QStringLiteral("stop"))));
        QVERIFY(second.engine->calls.contains(QStringLiteral("stop")));
        QVERIFY(!h.engine->calls.contains(QStringLiteral("stop")));
        second.page->dispose();
        QVERIFY(!remote.play && !remote.pause && !remote.stop && !remote.next && !remote.previous && !remote.volume);
        QVERIFY(!runTask(remote.handle(QStringLiteral("play"))));
    }

    void skipOfferFollowsThePosition()
    {
        HttpTestServer server;
        server.route("/v2/media", HttpTestResponse::text(
                                      R"({"intro":[{"start_ms":60000,"end_ms":90000}],"credits":[{"start_ms":2500000}]})"));
        SkipLookup::setBaseAddress(server.url(QStringLiteral("/")));
        const QList<LibraryChannel> episodes = {episode(QStringLiteral("e1"), 0), episode(QStringLiteral("e2"), 100'000)};
        Harness h;
        h.make(episodes[0], episodes, skipSource(940001, episodes));
        h.startAndOpen();
        QVERIFY(waitUntil([&] { return h.page->segmentsLoaded(); }));
        QCOMPARE(server.requests().constFirst().target, QByteArray("/v2/media?tmdb_id=940001&season=1&episode=1"));
        h.engine->play(0s, 2700s);
        h.deliver();
        QVERIFY(!h.page->skipOffered());
        h.engine->moveTo(59s);
        h.deliver();
        QVERIFY(h.page->skipOffered());
        QCOMPARE(h.page->skipKindName(), QStringLiteral("intro"));
        QCOMPARE(h.page->skipLabelKey(), QStringLiteral("skipIntro"));
        h.page->skip();
        h.settle();
        QCOMPARE(h.engine->seeks, std::vector<TimeSpan>{90s});
        h.engine->moveTo(88s);
        h.deliver();
        QVERIFY(!h.page->skipOffered());
        QCOMPARE(h.page->skipKindName(), QStringLiteral("intro"));

        // The credits offer the next episode, which starts from its beginning.
        h.engine->moveTo(2500s);
        h.deliver();
        QCOMPARE(h.page->skipLabelKey(), QStringLiteral("playNextEpisode"));
        h.page->skip();
        QVERIFY(waitUntil([&] { return h.engine->opens.size() == 2 && h.page->openingsIdle(); }));
        QCOMPARE(h.engine->opens[1].url, episodes[1].url);
        QCOMPARE(ms(h.engine->opens[1].start), qint64(-1));
        QVERIFY(!h.page->skipOffered());

        // The last episode has no next one.
        QVERIFY(waitUntil([&] { return h.page->segmentsLoaded(); }));
        h.engine->play(2690s, 2700s);
        h.deliver();
        QVERIFY(!h.page->hasNextEpisode());
        QVERIFY(!h.page->skipOffered());
        runTask(h.page->openNextEpisode());
        QCOMPARE(h.engine->opens.size(), size_t(2));
    }

    void skipTargetStaysInsideTheStream()
    {
        HttpTestServer server;
        server.route("/v2/media", HttpTestResponse::text(R"({"intro":[{"start_ms":60000,"end_ms":3000000}]})"));
        SkipLookup::setBaseAddress(server.url(QStringLiteral("/")));
        const QList<LibraryChannel> episodes = {episode(QStringLiteral("e1"), 0)};
        Harness h;
        h.make(episodes[0], episodes, skipSource(940002, episodes));
        h.startAndOpen();
        QVERIFY(waitUntil([&] { return h.page->segmentsLoaded(); }));
        h.engine->play(61s, 2700s);
        h.deliver();
        QVERIFY(h.page->skipOffered());
        h.page->skip();
        h.settle();
        QCOMPARE(h.engine->seeks, std::vector<TimeSpan>{2699s});
    }

    void forwardOfferOnceTheLookupAnswered()
    {
        HttpTestServer server;
        server.route("/v2/media", HttpTestResponse::withStatus(404));
        SkipLookup::setBaseAddress(server.url(QStringLiteral("/")));
        const QList<LibraryChannel> episodes = {episode(QStringLiteral("e1"), 0)};
        Harness h;
        h.make(episodes[0], episodes, skipSource(940003, episodes));
        h.startAndOpen();
        h.engine->play(20s, 1500s);
        QVERIFY(waitUntil([&] { return h.page->segmentsLoaded(); }));
        h.deliver();
        QCOMPARE(h.page->skipLabelKey(), QStringLiteral("skipForward60"));
        h.page->skip();
        h.settle();
        QCOMPARE(h.engine->seeks, std::vector<TimeSpan>{80s});
    }

    void lateSkipAnswerOfAnotherEntryIsDropped()
    {
        HttpTestServer server;
        server.handle("/v2/media", [](const HttpTestRequest& r) {
            if (r.target.contains("episode=1")) {
                QThread::msleep(400);
                return HttpTestResponse::text(R"({"intro":[{"start_ms":60000,"end_ms":90000}]})");
            }
            return HttpTestResponse::text(R"({"recap":[{"start_ms":0,"end_ms":30000}]})");
        });
        SkipLookup::setBaseAddress(server.url(QStringLiteral("/")));
        const QList<LibraryChannel> episodes = {episode(QStringLiteral("e1"), 0), episode(QStringLiteral("e2"), 0)};
        Harness h;
        h.make(episodes[0], episodes, skipSource(940004, episodes));
        h.startAndOpen();
        runTask(h.page->zap(1));
        QVERIFY(waitUntil([&] { return h.page->segmentsLoaded(); }));
        QTest::qWait(600);
        QVERIFY(h.page->segments()->opening.has_value());
        QVERIFY(!h.page->segments()->intro.has_value());
    }

    void liveEntriesGetNoSkip()
    {
        HttpTestServer server;
        server.route("/v2/media", HttpTestResponse::withStatus(404));
        SkipLookup::setBaseAddress(server.url(QStringLiteral("/")));
        const LibraryChannel ch = entry(QStringLiteral("a"), QStringLiteral("live"));
        Harness h({ch});
        h.make(ch, {ch}, skipSource(940005, {ch}));
        h.startAndOpen();
        h.engine->play(20s, 1500s);
        QVERIFY(waitUntil([&] { return h.page->segmentsLoaded(); }));
        h.deliver();
        QVERIFY(!h.page->skipOffered());
    }

    void cleanup() { SkipLookup::setBaseAddress(SkipLookup::defaultBaseAddress()); }

    void subtitlesOnTheirBackground_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("pixels");
        QTest::newRow("small") << "small" << 30;
        QTest::newRow("normal") << "normal" << 40;
        QTest::newRow("large") << "large" << 52;
        QTest::newRow("unknown") << "huge" << 40;
    }
    void subtitlesOnTheirBackground()
    {
        QFETCH(QString, size);
        QFETCH(int, pixels);
        const SubtitleStyle style = PlayerPageController::subtitleStyle(size);
        QCOMPARE(style.fontPixelSize, qreal(pixels));
        // Painted on a full-HD layer: two lines, 1.3 × the size apart, each on a translucent box.
        SubtitleLayer layer;
        layer.setSize(QSizeF(1920, 1080));
        layer.setStyle(style);
        layer.setPadding(PlayerPageController::subtitlePadding(false, 1920));
        layer.setText(QStringLiteral("iiii\nWWWW"));
        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        layer.paint(&painter);
        painter.end();
        int top = -1, bottom = -1;
        for (int y = 0; y < 1080; ++y)
            if (qAlpha(image.pixel(960, y)) > 0) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        QVERIFY(top >= 0);
        QCOMPARE(bottom, 1080 - 24 - 1);
        QVERIFY(qAbs((bottom - top + 1) - 2 * 1.3 * pixels) <= 2);
        // The box is black at 0xAA where no glyph covers it: below the glyphs of the last line.
        const QRgb box = image.pixel(960, bottom - 1);
        QCOMPARE(qAlpha(box), 0xAA);
        QCOMPARE(qRed(box), 0);
    }

    void volumeAndSubtitlePlacement()
    {
        const LibraryChannel a = entry(QStringLiteral("a"), QStringLiteral("live"));
        Harness h({a});
        h.make(a, {a});
        h.startAndOpen();
        h.page->setVolume(0.4);
        h.settle();
        QCOMPARE(PlayerPageController::rememberedVolume, 0.4);
        QVERIFY(h.engine->calls.contains(QStringLiteral("volume 40")));
        h.page->setControlsVisible(false, 1280);
        h.page->setControlsVisible(true, 650);
        h.page->setControlsVisible(true, 650);
        QCOMPARE(h.engine->calls.filter(QStringLiteral("padding")),
                 (QStringList{QStringLiteral("padding 24"), QStringLiteral("padding 240")}));
        QCOMPARE(PlayerPageController::subtitlePadding(true, 1280).bottom(), 216.0);

        // A later page starts from the remembered level.
        Harness next({a});
        next.make(a, {a});
        next.startAndOpen();
        QVERIFY(next.engine->calls.contains(QStringLiteral("volume 40")));
        PlayerPageController::rememberedVolume = 1.0;
    }
};

QTEST_MAIN(TestPlayerPage)
#include "tst_player_page.moc"
