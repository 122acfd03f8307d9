// The series page in a real window: the hero and the episodes page, their keys and the focus
// memory, back handling, and an episode played through the real player from a loopback clip.
#include "appearance/theme.h"
#include "data/library_store.h"
#include "data/series_detail.h"
#include "features/series/series_page_state.h"
#include "features/shell/opening_content.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"
#include "support/media_fixtures.h"
#include "tst_player_scene.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// Season 1: episodes 101…104; season 2: 201…203; season 3: 301…305.
QByteArray reply()
{
    QByteArray episodes;
    auto season = [](int number, int count) {
        QByteArray out = "\"" + QByteArray::number(number) + "\":[";
        for (int i = 1; i <= count; ++i) {
            if (i > 1)
                out += ',';
            out += R"({"id":")" + QByteArray::number(number * 100 + i) + R"(","episode_num":)" + QByteArray::number(i)
                   + R"(,"title":"Part )" + QByteArray::number(i) + R"(","container_extension":"ts","info":{"duration_secs":600,"plot":"A plot"}})";
        }
        return out + ']';
    };
    return R"({"info":{"name":"Show","plot":"The plot of the show","genre":"Drama","cast":"A, B","tmdb":"1399"},"episodes":{)"
           + season(1, 4) + ',' + season(2, 3) + ',' + season(3, 5) + "}}";
}

QString entryId(const QString& episodeId) { return episodeEntryId("acc", episodeId); }

}  // namespace

class TestSeriesPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void heroAndEpisodes();
    void playAndComeBack();
    void byMouse();

private:
    QByteArray clip_;
    MediaFolder media_;
};

void TestSeriesPage::initTestCase()
{
    const QString path = media_.transportStream("clip.ts", 320, 240, 3);
    QVERIFY(!path.isEmpty());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    clip_ = f.readAll();
}

struct SeriesScene {
    HttpTestServer server;
    LibraryFixture library;
    Scene scene;
    SeriesPageState* state = nullptr;
    Route* route = nullptr;
    LibraryChannel folder;

    // Stores the positions (episode id → ms) once the source is in the library.
    bool start(const QByteArray& clip, const QList<std::pair<QString, qint64>>& positions = {})
    {
        server.route("/player_api.php", HttpTestResponse::text(reply(), "application/json"));
        for (const char* id : {"104", "201", "202"}) {
            HttpTestResponse media = HttpTestResponse::text(clip, "video/mp2t");
            server.route("/series/user/secret/" + QByteArray(id) + ".ts", media);
        }
        Source source;
        source.id = "acc";
        source.name = "Account";
        source.config = {{"type", "xtream"}, {"server", toStd(server.url("/").toString())}, {"username", "user"},
                         {"password", "secret"}};
        folder = makeChannel("folder-1", "The Long Show", "Drama", "series", "acc");
        folder.ref = "555";
        library.insert(source, {folder});
        for (const auto& [id, ms] : positions)
            runTask(library.store().progress(entryId(id), ms, std::nullopt, "acc"));
        if (!startPlayerScene(scene))
            return false;
        auto* nav = qobject_cast<Navigator*>(scene.item("nav"));
        SeriesPageState::Setup setup;
        setup.store = &library.store();
        setup.channel = folder;
        setup.playerSetupHook = [](PlayerPageController::Setup& s) {
            s.playerConfiguration.audioOutput = QStringLiteral("null");
            s.wakeLock = [](bool) {};
        };
        state = new SeriesPageState(std::move(setup));
        route = nav->push(QUrl("qrc:/Nuvaro/SeriesPage.qml"), {{"state", QVariant::fromValue<QObject*>(state)}});
        if (!route)
            return false;
        state->setParent(route);
        return waitUntil([&] { return !state->loading(); });
    }
    QString label(const char* name) { return scene.item(name)->property("text").toString(); }
};

void TestSeriesPage::heroAndEpisodes()
{
    SeriesScene s;
    QVERIFY(s.start(clip_, {{"103", 7 * 60000}}));
    QVERIFY(s.state->loaded());
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.play"; }));
    QCOMPARE(s.label("series.play"), QStringLiteral("Resume S01E03 \u00b7 7 min"));
    QCOMPARE(s.label("series.plot"), QStringLiteral("The plot of the show"));
    QCOMPARE(s.label("series.credits"), QStringLiteral("Cast: A, B"));
    QTest::qWait(500);
    // Pictures for a person to look at: the default dark mint, and light ruby.
    auto grabBoth = [&](const QString& name) {
        s.scene.saveGrab(name + "-dark-mint");
        Theme::instance()->setTheme(AppPalette::ruby, false);
        QTest::qWait(150);
        s.scene.saveGrab(name + "-light-ruby");
        Theme::instance()->setTheme(AppPalette::mint, true);
    };
    grabBoth("series-hero");

    // Down, down: the favourite pill, then the episodes page with the selected season's pill.
    s.scene.sendKey(Qt::Key_Down);
    QCOMPARE(s.scene.focused(), QStringLiteral("series.favorite"));
    s.scene.sendKey(Qt::Key_Down);
    QVERIFY(s.state->episodesOpen());
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.season.0"; }));
    // Into the cards: the continue choice's card.
    s.scene.sendKey(Qt::Key_Down);
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.card.2"; }));
    QTest::qWait(400);
    grabBoth("series-episodes");
    s.scene.sendKey(Qt::Key_Right);
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.card.3"; }));
    // Down is consumed on a card.
    s.scene.sendKey(Qt::Key_Down);
    QCOMPARE(s.scene.focused(), QStringLiteral("series.card.3"));

    // Up to the pills, along to season 3 (the cards follow at once), and back to season 1.
    s.scene.sendKey(Qt::Key_Up);
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.season.0"; }));
    s.scene.sendKey(Qt::Key_Right);
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.season.1"; }));
    QCOMPARE(s.state->seasonIndex(), 1);
    QCOMPARE(s.state->episodeModel()->rowCount(), 3);
    s.scene.sendKey(Qt::Key_Right);
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.season.2"; }));
    s.scene.sendKey(Qt::Key_Down);
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.card.0"; }));
    s.scene.sendKey(Qt::Key_Right);
    s.scene.sendKey(Qt::Key_Right);
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.card.2"; }));
    s.scene.sendKey(Qt::Key_Up);
    s.scene.sendKey(Qt::Key_Left);
    s.scene.sendKey(Qt::Key_Left);
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.season.0"; }));
    QCOMPARE(s.state->episodeModel()->rowCount(), 4);
    // The card left last in season 1 gets the focus again.
    s.scene.sendKey(Qt::Key_Down);
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.card.3"; }));

    // Back closes the episodes page and focuses the play pill; a second back leaves the page.
    auto* nav = qobject_cast<Navigator*>(s.scene.item("nav"));
    s.scene.sendKey(Qt::Key_Escape);
    QVERIFY(!s.state->episodesOpen());
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.play"; }));
    QCOMPARE(nav->depth(), 2);
    s.scene.sendKey(Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return nav->depth() == 1; }));
}

void TestSeriesPage::playAndComeBack()
{
    SeriesScene s;
    QVERIFY(s.start(clip_, {{"104", 6 * 60000}}));
    QSignalSpy pushed(s.state, &SeriesPageState::playerPushed);
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.play"; }));
    QCOMPARE(s.label("series.play"), QStringLiteral("Resume S01E04 \u00b7 6 min"));
    s.scene.sendKey(Qt::Key_Down);
    s.scene.sendKey(Qt::Key_Down);
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.season.0"; }));
    s.scene.sendKey(Qt::Key_Down);
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.card.3"; }));
    const double before = s.state->episodeModel()->rows()[3].progress;
    QVERIFY(qAbs(before - 0.6) < 1e-9);

    // A fast double press opens one player.
    s.state->playEpisode(3);
    s.state->playEpisode(3);
    QCOMPARE(pushed.size(), 1);
    auto* route = qobject_cast<Route*>(pushed.first().first().value<QObject*>());
    QVERIFY(route);
    PlayerLaunch* launch = route->findChild<PlayerLaunch*>();
    QVERIFY(launch);
    QVERIFY(waitUntil([&] { return launch->current() && launch->current()->playing(); }, 15000));
    PlayerPageController* player = launch->current();
    QCOMPARE(player->current().name, QStringLiteral("S1E4 \u00b7 Part 4"));
    QCOMPARE(player->current().seriesId, std::optional<QString>("folder-1"));
    QCOMPARE(launch->setup().channels.size(), 12);
    QVERIFY(launch->setup().skipSource);
    // The next episode follows across the season boundary.
    test::runTask(player->zap(1));
    QCOMPARE(player->current().name, QStringLiteral("S2E1 \u00b7 Part 1"));
    QVERIFY(waitUntil([&] { return player->playing(); }, 15000));

    // Positions stored meanwhile show once the player closes, without a new load.
    const int requests = s.server.requestCount("/player_api.php");
    test::runTask(s.library.store().progress(entryId("104"), 9 * 60000, std::nullopt, "acc"));
    route->close();
    QVERIFY(waitUntil([&] { return !s.state->opening(); }));
    QVERIFY(waitUntil([&] { return qAbs(s.state->episodeModel()->rows()[3].progress - 0.9) < 1e-9; }));
    QCOMPARE(s.server.requestCount("/player_api.php"), requests);
    QCOMPARE(s.state->seasonIndex(), 0);
    QVERIFY(s.state->episodesOpen());
    // Back on the same card.
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.card.3"; }));
}

void TestSeriesPage::byMouse()
{
    SeriesScene s;
    QVERIFY(s.start(clip_));
    QSignalSpy pushed(s.state, &SeriesPageState::playerPushed);
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.play"; }));
    // Clicks the centre of a named item once it is shown and has stopped moving (the pages
    // slide, the lists make their delegates after a frame).
    auto click = [&](const char* name) {
        QPointF last(-1, -1);
        const bool still = waitUntil([&] {
            QQuickItem* item = s.scene.item(name);
            if (!item || !item->isVisible())
                return false;
            const QPointF at = item->mapToScene(QPointF(0, 0));
            const bool same = at == last;
            last = at;
            return same;
        });
        if (still)
            s.scene.click(s.scene.centreOf(s.scene.item(name)));
        return still;
    };
    // The hint under the pills opens the episodes page.
    QVERIFY(click("series.allEpisodes"));
    QVERIFY(s.state->episodesOpen());
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.season.0"; }));
    // A click on another season's pill shows that season and goes to its first card.
    QVERIFY(click("series.season.2"));
    QCOMPARE(s.state->seasonIndex(), 2);
    QCOMPARE(s.state->episodeModel()->rowCount(), 5);
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.card.0"; }));
    // The chevron in the corner closes the episodes page.
    QVERIFY(click("series-hide-episodes"));
    QVERIFY(!s.state->episodesOpen());
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.play"; }));
    // Back to season 2 by mouse, and a click on its second card plays that episode and focuses
    // the card.
    QVERIFY(click("series.allEpisodes"));
    QVERIFY(click("series.season.1"));
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.card.0"; }));
    QVERIFY(click("series.card.1"));
    QCOMPARE(pushed.size(), 1);
    auto* route = qobject_cast<Route*>(pushed.first().first().value<QObject*>());
    PlayerLaunch* launch = route->findChild<PlayerLaunch*>();
    QVERIFY(launch);
    QCOMPARE(launch->setup().channel.name, QStringLiteral("S2E2 \u00b7 Part 2"));
    QVERIFY(waitUntil([&] { return launch->current() && launch->current()->playing(); }, 15000));
    route->close();
    QVERIFY(waitUntil([&] { return s.scene.focused() == "series.card.1"; }));
}

QTEST_MAIN(TestSeriesPage)
#include "tst_media_series_page.moc"
