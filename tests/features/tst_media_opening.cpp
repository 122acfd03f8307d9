// Opening content from the library shell in the real application window: a row reaches the
// player with the zap list of its page, adult entries (episodes of adult series among them)
// open only after the PIN, a series folder opens its series page, locking while an adult
// film plays disposes of the player behind the lock page, and the return from the player reads
// the player preferences again before it reloads the library view. Real libmpv, loopback media.

#include "tst_opening_shell.h"

#include "features/ui/motion.h"
#include "playback/media_layer.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <clocale>

using namespace nuvaro;
using namespace nuvaro::test;

class TestMediaOpening : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(clip_.start()); }

    void rowOpensThePlayerWithThePagesZapList();
    void adultEntryOpensOnlyAfterThePin_data();
    void adultEntryOpensOnlyAfterThePin();
    void adultSeriesEpisodeAsksForThePin();
    void seriesFolderOpensItsPage();
    void lockingClosesAnAdultPlayerBehindTheLockPage();
    void returnReadsPreferencesThenReloads();
    void growsOutOfTheTile();
    // Last: it runs the application's event loop to its end.
    void closingTheWindowWhilePlayingFinishesTheRun();

private:
    QString clip() const { return clip_.url(); }
    // A PIN set and the lock closed, or no PIN at all.
    static void setPin(ShellApp& app, const QString& pin)
    {
        runTask(app.parental()->ready());
        runTask(app.parental()->createPin(pin));
        app.parental()->lock();
    }
    static void unlock(ShellApp& app, const QString& pin)
    {
        QCOMPARE(runTask(app.parental()->verify(pin, true)), ParentalControl::Success);
    }
    static std::shared_ptr<Pending<void>> play(ShellApp& app, const LibraryChannel& entry,
                                              std::optional<QRectF> from = std::nullopt)
    {
        auto out = std::make_shared<Pending<void>>();
        track(app.opening()->play(entry, from), out);
        return out;
    }
    // Types the PIN into the unlock dialog and submits it.
    static void enterPin(ShellApp& app, const QString& pin)
    {
        QVERIFY(waitUntil([&] { return app.item("parental-current-pin") != nullptr; }));
        app.item("parental-current-pin")->forceActiveFocus();
        app.type(pin);
        app.item("parental-submit")->forceActiveFocus();
        QTest::keyClick(&app.view, Qt::Key_Return);
    }

    ServedClip clip_;
};

void TestMediaOpening::rowOpensThePlayerWithThePagesZapList()
{
    LibraryFixture f;
    // Favourites of two kinds and two sources: the zap list keeps the kind and source of the row.
    f.insert(makeSource("src"), {mediaEntry("a1", "News", "live", clip()), mediaEntry("a2", "Sport", "live", clip()),
                                 mediaEntry("film", "Drama", "vod", clip())});
    f.insert(makeSource("other"), {mediaEntry("b1", "News", "live", clip(), "other")});
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    QStringList viewOrder;
    for (const LibraryChannel& e : s->entries())
        if (e.kind == "live" && e.sourceId == "src")
            viewOrder << e.id;
    QCOMPARE(viewOrder.size(), 2);
    int row = -1;
    for (int i = 0; i < s->entries().size(); ++i)
        if (s->entries()[i].id == "a2")
            row = i;
    QVERIFY(row >= 0);

    // Select on the row opens the player.
    QQuickItem* tile = app.item(QString("shell.row.%1").arg(row));
    QVERIFY(tile);
    tile->property("row").value<QQuickItem*>()->forceActiveFocus();
    QTest::keyClick(&app.view, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return app.topPlayer() != nullptr; }));
    PlayerLaunch* launch = app.topLaunch();
    QStringList zap;
    for (const LibraryChannel& e : launch->setup().channels)
        zap << e.id;
    QCOMPARE(zap, viewOrder);
    QCOMPARE(launch->setup().channel.id, QString("a2"));
    QVERIFY(!launch->setup().shared);
    PlayerPageController* player = app.topPlayer();
    QVERIFY(waitUntil([&] { return player->playing(); }, 15000));
    QCOMPARE(player->current().id, QString("a2"));
    // Not adult: no guard around the page.
    QVERIFY(!app.navigator()->top()->findChild<QQuickItem*>("parental.guard"));
    // Next moves through the zap list.
    runTask(player->zap(1));
    QVERIFY(waitUntil([&] { return player->current().id == viewOrder[(viewOrder.indexOf("a2") + 1) % 2]; }));
}

void TestMediaOpening::adultEntryOpensOnlyAfterThePin_data()
{
    QTest::addColumn<QString>("pin");     // set beforehand; empty: none
    QTest::addColumn<bool>("unlocked");   // the lock already open
    QTest::addColumn<QString>("answer");  // typed into the dialog; empty: Escape
    QTest::addColumn<bool>("plays");
    QTest::newRow("right PIN") << "2468" << false << "2468" << true;
    QTest::newRow("dialog cancelled") << "2468" << false << "" << false;
    QTest::newRow("lock already open") << "2468" << true << "" << true;
    QTest::newRow("no PIN set") << "" << false << "" << false;
}

void TestMediaOpening::adultEntryOpensOnlyAfterThePin()
{
    QFETCH(QString, pin);
    QFETCH(bool, unlocked);
    QFETCH(QString, answer);
    QFETCH(bool, plays);
    LibraryFixture f;
    const LibraryChannel adult = mediaEntry("x1", "XXX Adults", "vod", clip());
    f.insert(makeSource("src"), {adult, mediaEntry("film", "Drama", "vod", clip())});
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    if (!pin.isEmpty())
        setPin(app, pin);
    if (unlocked)
        unlock(app, pin);

    auto done = play(app, adult);
    if (unlocked) {
        QVERIFY(waitUntil([&] { return app.topPlayer() != nullptr; }));
        QVERIFY(!app.item("parental.dialog"));
    } else if (pin.isEmpty()) {
        // The set-up notice only explains; nothing opens.
        QVERIFY(waitUntil([&] { return app.depth() == 2; }));
        QVERIFY(!app.topPlayer());
        QTest::keyClick(&app.view, Qt::Key_Escape);
    } else {
        QVERIFY(waitUntil([&] { return app.item("parental.dialog") != nullptr; }));
        QVERIFY(!app.topPlayer());
        if (answer.isEmpty())
            QTest::keyClick(&app.view, Qt::Key_Escape);
        else
            enterPin(app, answer);
    }
    if (plays) {
        QVERIFY(waitUntil([&] { return app.topPlayer() != nullptr; }, 10000));
        QVERIFY(app.navigator()->top()->findChild<QQuickItem*>("parental.guard"));
        QVERIFY(waitUntil([&] { return app.topPlayer()->playing(); }, 15000));
        QVERIFY(!done->done);
    } else {
        QVERIFY(waitUntil([&] { return done->done; }, 10000));
        QCOMPARE(app.depth(), 1);
        QVERIFY(!app.view.findChild<PlayerLaunch*>());
    }
}

void TestMediaOpening::adultSeriesEpisodeAsksForThePin()
{
    LibraryFixture f;
    LibraryChannel folder = makeChannel("ser", "Late series", "XXX Adults", "series");
    folder.ref = QStringLiteral("77");
    f.insert(makeSource("src"), {folder});
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    setPin(app, "1357");
    // An episode as the series page makes it: no group of its own, the folder's id.
    LibraryChannel episode = makeChannel("ep", "S1E1", QString(), "vod");
    episode.url = clip();
    episode.seriesId = QStringLiteral("ser");

    auto done = play(app, episode);
    QVERIFY(waitUntil([&] { return app.item("parental.dialog") != nullptr; }));
    QVERIFY(!app.topPlayer());
    enterPin(app, "1357");
    QVERIFY(waitUntil([&] { return app.topPlayer() != nullptr; }, 10000));
    // Guarded by the folder's group: locking hides it again.
    QVERIFY(app.navigator()->top()->findChild<QQuickItem*>("parental.guard"));
    QVERIFY(app.opening()->knownAdult(episode));
    app.parental()->lock();
    QVERIFY(waitUntil([&] { return app.topPlayer() && app.topPlayer()->isDisposed(); }));
}

void TestMediaOpening::seriesFolderOpensItsPage()
{
    LibraryFixture f;
    LibraryChannel folder = mediaEntry("ser", "Crime", "series", clip());
    folder.ref = QStringLiteral("12");
    f.insert(makeSource("src"), {folder});
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    auto done = play(app, folder);
    // The series page, not the player.
    QVERIFY(waitUntil([&] { return app.item("series.page") != nullptr; }));
    QCOMPARE(app.depth(), 2);
    QVERIFY(!app.view.findChild<PlayerPageController*>());
    app.navigator()->pop();
    QVERIFY(waitUntil([&] { return done->done; }));
    QCOMPARE(app.depth(), 1);
}

void TestMediaOpening::lockingClosesAnAdultPlayerBehindTheLockPage()
{
    LibraryFixture f;
    const LibraryChannel adult = mediaEntry("x1", "Adult films", "vod", clip());
    f.insert(makeSource("src"), {adult});
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    setPin(app, "2468");
    unlock(app, "2468");
    auto done = play(app, adult);
    QVERIFY(waitUntil([&] { return app.topPlayer() && app.topPlayer()->playing(); }, 15000));
    QPointer<PlayerPageController> player(app.topPlayer());
    Route* route = app.navigator()->top();
    QQuickItem* lockPage = route->findChild<QQuickItem*>("parental.lockPage");
    QVERIFY(lockPage && !lockPage->isVisible());

    app.parental()->lock();
    // The player is disposed of (its engine gone), the route shows the lock page.
    QVERIFY(waitUntil([&] { return !player || player->isDisposed(); }));
    QVERIFY(waitUntil([&] { return !route->findChild<QQuickItem*>("player.page"); }));
    QVERIFY(lockPage->isVisible());
    QCOMPARE(app.navigator()->top(), route);
    QVERIFY(!done->done);
    // Leaving the lock page ends the play as usual.
    route->close();
    QVERIFY(waitUntil([&] { return done->done; }));
}

void TestMediaOpening::returnReadsPreferencesThenReloads()
{
    LibraryFixture f;
    const LibraryChannel film = mediaEntry("film", "Drama", "vod", clip());
    f.insert(makeSource("src"), {film});
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    QVERIFY(waitUntil([&] { return s->startReadsDone(); }));
    QCOMPARE(s->playerPreferences().clock, false);

    auto done = play(app, film);
    QVERIFY(waitUntil([&] { return app.topPlayer() && app.topPlayer()->playing(); }, 15000));
    // Changed while the player is open (as its own settings would), and a favourite added.
    runTask(f.store().setPreference("player.clock", "true"));
    f.insertChannels({mediaEntry("film2", "Drama", "vod", clip())});
    const int before = s->reloadGeneration();
    QVERIFY(s->playerPreferences().clock == false);
    bool clockAtReload = false;
    int reloads = 0;
    auto c = connect(s, &ShellState::reloadFinished, this, [&](int, bool applied) {
        if (applied) {
            ++reloads;
            clockAtReload = s->playerPreferences().clock;
        }
    });
    app.navigator()->top()->close();
    QVERIFY(waitUntil([&] { return done->done; }, 10000));
    disconnect(c);
    QCOMPARE(s->playerPreferences().clock, true);
    QVERIFY(s->reloadGeneration() > before);
    QCOMPARE(reloads, 1);
    QVERIFY(clockAtReload);
    QCOMPARE(s->entries().size(), 2);
}

void TestMediaOpening::growsOutOfTheTile()
{
    LibraryFixture f;
    const LibraryChannel channel = mediaEntry("a1", "News", "live", clip());
    f.insert(makeSource("src"), {channel});
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    auto done = play(app, channel, QRectF(100, 100, 200, 120));
    QVERIFY(waitUntil([&] { return app.topPlayer() != nullptr; }));
    Route* route = app.navigator()->top();
    QVERIFY(route->findChild<QQuickItem*>("growRoute.frame"));
    QCOMPARE(route->property("from").toRectF(), QRectF(100, 100, 200, 120));
    QVERIFY(waitUntil([&] { return app.topPlayer()->playing(); }, 15000));
    QPointer<PlayerPageController> player(app.topPlayer());
    route->close();
    QVERIFY(waitUntil([&] { return done->done; }));
    QVERIFY(waitUntil([&] { return !player; }));
}

void TestMediaOpening::closingTheWindowWhilePlayingFinishesTheRun()
{
    LibraryFixture f;
    const LibraryChannel film = mediaEntry("film", "Drama", "vod", clip());
    f.insert(makeSource("src"), {film});
    auto app = std::make_unique<ShellApp>(f.keychain());
    QVERIFY(app->settled());
    auto done = play(*app, film);
    auto position = [&] { return app->topPlayer() ? app->topPlayer()->positionMs() : 0; };
    QVERIFY(waitUntil([&] { return position() >= 3000; }, 15000));
    PlayerPageController* page = app->topPlayer();
    QPointer<MpvPlayer> player(page->switcher()->mpvInner()->player());
    QVERIFY(player);

    // The window is closed as the desktop closes it; the application's loop ends and returns.
    qint64 reached = 0;
    QElapsedTimer sinceClose;
    QTimer::singleShot(0, &app->view, [&] {
        reached = position();
        sinceClose.start();
        app->view.close();
    });
    const int code = QCoreApplication::exec();
    const qint64 took = sinceClose.elapsed();
    QCOMPARE(code, 0);
    QVERIFY2(took < 2000, qPrintable(QString::number(took)));
    // The player saved where it was and shut libmpv down before the loop returned.
    QVERIFY(player.isNull());
    QCOMPARE(PlayerPageController::disposalsRunning(), 0);
    const qint64 stored = f.scalar(QStringLiteral("SELECT position_ms FROM channels WHERE id='film'"));
    QVERIFY2(stored >= reached && stored < reached + 1000,
             qPrintable(QStringLiteral("stored %1, reached %2").arg(stored).arg(reached)));
    app.reset();
}

NUVARO_MEDIA_TEST_MAIN(TestMediaOpening)

#include "tst_media_opening.moc"
