// Series folders opened from the shell in the real application window: the series page from a
// row and from a remote command (reported opened after its first frame), the PIN before the page
// of an adult series, its episodes playing only while the lock is open, and the player
// preferences read again when the page closes.

#include "tst_opening_shell.h"

#include "data/series_detail.h"
#include "features/series/series_page_state.h"
#include "support/http_test_server.h"

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// Depth-first search over the visual tree (childItems), returning the first visible item of that
// name. A hidden match is skipped, but its children are still searched. A null root gives null, so
// a caller can poll before the root item exists.
QQuickItem* visibleChild(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name && child->isVisible())
            return child;
        if (QQuickItem* found = visibleChild(child, name))
            return found;
    }
    return nullptr;
}

// The user name and password must stay in step with the media path served in initTestCase,
// /series/user/secret/11.ts; change one and the episodes are no longer found.
Source account(const QUrl& server)
{
    Source source;
    source.id = "src";
    source.name = "Account";
    source.config = {{"type", "xtream"}, {"server", toStd(server.toString())}, {"username", "user"},
                     {"password", "secret"}};
    return source;
}

}  // namespace

class TestSeriesOpening : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void adultSeriesAsksForThePinAndGuardsItsEpisodes_data();
    void adultSeriesAsksForThePinAndGuardsItsEpisodes();
    void remoteOpenReportsOpened();
    void closingReadsPreferencesWithoutAReload();
    void fromItsShelfStoresTheFavourite();

private:
    // Shared by all the tests; each one points its own library at it through account().
    HttpTestServer server_;
    std::unique_ptr<MediaFolder> media_;
};

// If a check fails here, Qt Test runs none of the test functions, so they can rely on the media
// layer and both routes being there.
void TestSeriesOpening::initTestCase()
{
    Motion::instance()->setEnabled(false);
    QVERIFY(initializeMediaLayer());
    media_ = std::make_unique<MediaFolder>();
    const QString path = media_->transportStream("clip.ts", 160, 120, 30);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    server_.route("/series/user/secret/11.ts", HttpTestResponse::text(file.readAll(), "video/mp2t"));
    // One season with one episode, whose id and container_extension give the file name 11.ts
    // routed above. It has no episode_num or title, so a label such as S01E01 has to be worked out
    // without them.
    server_.route("/player_api.php",
                  HttpTestResponse::text(R"({"info":{"plot":"Night"},"episodes":{"1":[{"id":"11","container_extension":"ts"}]}})"));
}

// Both ways into the folder, play() and openDetail(), have to meet the same PIN dialog.
void TestSeriesOpening::adultSeriesAsksForThePinAndGuardsItsEpisodes_data()
{
    QTest::addColumn<bool>("fromDetails");
    QTest::newRow("played") << false;
    QTest::newRow("details") << true;
}

void TestSeriesOpening::adultSeriesAsksForThePinAndGuardsItsEpisodes()
{
    QFETCH(bool, fromDetails);
    LibraryFixture f;
    LibraryChannel folder = mediaEntry("ser", "XXX Adults", "series", "nuvaro://series/1");
    folder.ref = QStringLiteral("1");
    f.insert(account(server_.url("/")), {folder});
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    runTask(app.parental()->ready());
    runTask(app.parental()->createPin("1357"));
    app.parental()->lock();

    // Tracked instead of run to its end: the task stays pending for as long as the series page is
    // open, and the test has to act meanwhile.
    auto done = std::make_shared<Pending<void>>();
    track(fromDetails ? app.opening()->openDetail(folder) : app.opening()->play(folder), done);
    // The dialog is awaited first; the missing page then shows that nothing of the series appears
    // before the PIN is accepted.
    QVERIFY(waitUntil([&] { return app.item("parental.dialog") != nullptr; }));
    QVERIFY(!app.item("series.page"));
    QVERIFY(waitUntil([&] { return app.item("parental-current-pin") != nullptr; }));
    app.item("parental-current-pin")->forceActiveFocus();
    app.type("1357");
    app.item("parental-submit")->forceActiveFocus();
    QTest::keyClick(&app.view, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return app.item("series.page") != nullptr; }, 10000));
    Route* seriesRoute = app.navigator()->top();
    QVERIFY(seriesRoute->findChild<QQuickItem*>("parental.guard"));
    auto* state = seriesRoute->findChild<SeriesPageState*>();
    QVERIFY(state);
    QVERIFY(waitUntil([&] { return state->loaded(); }));

    state->playNext();
    QVERIFY(waitUntil([&] { return app.topPlayer() && app.topPlayer()->playing(); }, 15000));
    // Locking may delete the player, so it is held weakly; a deleted and a disposed player both
    // count below.
    QPointer<PlayerPageController> player(app.topPlayer());
    // The episode carries no group of its own, so the guard checked next cannot come from the
    // episode's category name.
    QCOMPARE(player->current().group, QString());
    QVERIFY(app.navigator()->top()->findChild<QQuickItem*>("parental.guard"));
    // Locking disposes of the episode's player behind the lock page.
    app.parental()->lock();
    QVERIFY(waitUntil([&] { return !player || player->isDisposed(); }));
    // Locking leaves both pages on the stack, so the opening is still pending. The first pop takes
    // the player away, the second the series page, and only then does the task finish.
    QVERIFY(!done->done);
    app.navigator()->pop();
    app.navigator()->pop();
    QVERIFY(waitUntil([&] { return done->done; }));
}

void TestSeriesOpening::remoteOpenReportsOpened()
{
    LibraryFixture f;
    LibraryChannel folder = mediaEntry("ser", "Crime", "series", "nuvaro://series/1");
    folder.ref = QStringLiteral("1");
    f.insert(account(server_.url("/")), {folder});
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    // Unlike play(), the remote open finishes while its page is still showing, hence the depth of
    // 2 below.
    QVERIFY(runTask(app.opening()->openRemote(folder, [] { return true; })));
    QVERIFY(app.item("series.page"));
    QCOMPARE(app.depth(), 2);
    // A folder of a closed adult category is refused without a dialog.
    LibraryChannel adult = folder;
    adult.group = QStringLiteral("XXX Adults");
    runTask(app.parental()->ready());
    runTask(app.parental()->createPin("2468"));
    app.parental()->lock();
    QVERIFY(!runTask(app.opening()->openRemote(adult, [] { return true; })));
    QVERIFY(!app.item("parental.dialog"));
}

void TestSeriesOpening::closingReadsPreferencesWithoutAReload()
{
    LibraryFixture f;
    LibraryChannel folder = mediaEntry("ser", "Crime", "series", "nuvaro://series/1");
    folder.ref = QStringLiteral("1");
    f.insert(account(server_.url("/")), {folder});
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    // The reads made at start must be over before the preference is written; a late one could pick
    // up the new value and the check after closing would prove nothing.
    QVERIFY(waitUntil([&] { return s->startReadsDone(); }));
    QCOMPARE(s->playerPreferences().clock, false);

    auto done = std::make_shared<Pending<void>>();
    track(app.opening()->play(folder), done);
    QVERIFY(waitUntil([&] { return app.item("series.page") != nullptr; }));
    QCOMPARE(app.depth(), 2);
    // Written straight to the store, so the shell state can learn of it only by reading again.
    runTask(f.store().setPreference("player.clock", "true"));
    // Opened by playing it, the page's favourite toggle only changes what it shows.
    auto* page = app.navigator()->top()->findChild<SeriesPageState*>();
    QVERIFY(page);
    QVERIFY(page->favorite());
    page->toggleFavorite();
    QVERIFY(!page->favorite());
    // Taken after the toggle and just before closing, so any reload the closing causes would show
    // as a difference.
    const int before = s->reloadGeneration();
    app.navigator()->top()->close();
    QVERIFY(waitUntil([&] { return done->done; }, 10000));
    QCOMPARE(s->playerPreferences().clock, true);
    QCOMPARE(s->reloadGeneration(), before);
    // The page showed the favourite as off, yet the stored row still holds 1.
    QCOMPARE(f.scalar("SELECT favorite FROM channels WHERE id='ser'"), 1);
}

void TestSeriesOpening::fromItsShelfStoresTheFavourite()
{
    LibraryFixture f;
    // The last argument makes the folder start as no favourite, so the 1 found in the database
    // later can only come from the pill.
    LibraryChannel folder = mediaEntry("ser", "Crime", "series", "nuvaro://series/1", "src", false);
    folder.ref = QStringLiteral("1");
    f.insert(account(server_.url("/")), {folder});
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    s->navigate(ShellState::Series);
    QVERIFY(app.settled());
    QQuickItem* poster = nullptr;
    // Looked up inside its own shelf, and again on each poll, because the shelf and its posters
    // may not exist yet.
    QVERIFY(waitUntil([&] { return (poster = visibleChild(app.item("shelf:Crime"), "poster:0")) != nullptr; }, 10000));
    poster->forceActiveFocus();
    QTest::keyClick(&app.view, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return app.item("series.page") != nullptr; }, 10000));
    QCOMPARE(app.depth(), 2);
    auto* page = app.navigator()->top()->findChild<SeriesPageState*>();
    QVERIFY(page);
    // Both conditions matter: the keys sent below go to whatever has the focus, and the label
    // needs the loaded episodes.
    QVERIFY(waitUntil([&] { return page->loaded() && app.focused() == "series.play"; }));
    QCOMPARE(app.item("series.play")->property("text").toString(), QStringLiteral("Watch now S01E01"));

    // The favourite pill stores the flag at once; the library view reloads only when the page
    // closes.
    const int before = s->reloadGeneration();
    QTest::keyClick(&app.view, Qt::Key_Down);
    QCOMPARE(app.focused(), QStringLiteral("series.favorite"));
    QTest::keyClick(&app.view, Qt::Key_Return);
    QVERIFY(page->favorite());
    // The page's flag changes at once, but the row is written asynchronously and has to be waited
    // for.
    QVERIFY(waitUntil([&] { return f.scalar("SELECT favorite FROM channels WHERE id='ser'") == 1; }));
    QCOMPARE(s->reloadGeneration(), before);
    // Down: the episodes; Back closes them, a second Back the page.
    QTest::keyClick(&app.view, Qt::Key_Down);
    QVERIFY(waitUntil([&] { return app.focused() == "series.season.0"; }));
    QTest::keyClick(&app.view, Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return app.focused() == "series.play"; }));
    // Still 2: the first Back was used up inside the page.
    QCOMPARE(app.depth(), 2);
    QTest::keyClick(&app.view, Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return app.depth() == 1; }));
    QVERIFY(waitUntil([&] { return s->reloadGeneration() > before; }));
    // A higher generation only tells that a reload has begun, so the entries are read once the
    // shell has settled.
    QVERIFY(app.settled());
    QVERIFY(s->entries().size() == 1 && s->entries().first().favorite);
}

QTEST_MAIN(TestSeriesOpening)
#include "tst_media_series_opening.moc"
