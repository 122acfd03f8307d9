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
    void adultSeriesAsksForThePinAndGuardsItsEpisodes();
    void remoteOpenReportsOpened();
    void closingReadsPreferencesWithoutAReload();

private:
    HttpTestServer server_;
    std::unique_ptr<MediaFolder> media_;
};

void TestSeriesOpening::initTestCase()
{
    Motion::instance()->setEnabled(false);
    QVERIFY(initializeMediaLayer());
    media_ = std::make_unique<MediaFolder>();
    const QString path = media_->transportStream("clip.ts", 160, 120, 30);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    server_.route("/series/user/secret/11.ts", HttpTestResponse::text(file.readAll(), "video/mp2t"));
    server_.route("/player_api.php",
                  HttpTestResponse::text(R"({"info":{"plot":"Night"},"episodes":{"1":[{"id":"11","container_extension":"ts"}]}})"));
}

void TestSeriesOpening::adultSeriesAsksForThePinAndGuardsItsEpisodes()
{
    LibraryFixture f;
    LibraryChannel folder = mediaEntry("ser", "XXX Adults", "series", "nuvaro://series/1");
    folder.ref = QStringLiteral("1");
    f.insert(account(server_.url("/")), {folder});
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    runTask(app.parental()->ready());
    runTask(app.parental()->createPin("1357"));
    app.parental()->lock();

    auto done = std::make_shared<Pending<void>>();
    track(app.opening()->play(folder), done);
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
    QPointer<PlayerPageController> player(app.topPlayer());
    QCOMPARE(player->current().group, QString());
    QVERIFY(app.navigator()->top()->findChild<QQuickItem*>("parental.guard"));
    // Locking disposes of the episode's player behind the lock page.
    app.parental()->lock();
    QVERIFY(waitUntil([&] { return !player || player->isDisposed(); }));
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
    QVERIFY(waitUntil([&] { return s->startReadsDone(); }));
    QCOMPARE(s->playerPreferences().clock, false);

    auto done = std::make_shared<Pending<void>>();
    track(app.opening()->play(folder), done);
    QVERIFY(waitUntil([&] { return app.item("series.page") != nullptr; }));
    QCOMPARE(app.depth(), 2);
    runTask(f.store().setPreference("player.clock", "true"));
    const int before = s->reloadGeneration();
    app.navigator()->top()->close();
    QVERIFY(waitUntil([&] { return done->done; }, 10000));
    QCOMPARE(s->playerPreferences().clock, true);
    QCOMPARE(s->reloadGeneration(), before);
}

QTEST_MAIN(TestSeriesOpening)
#include "tst_media_series_opening.moc"
