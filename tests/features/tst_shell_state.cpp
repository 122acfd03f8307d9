// The shell's state without a screen: start-up, the reload of each page with its generation,
// paging, the search pause, adult groups behind the parental lock, pins, the unreadable library
// and its reset, the refresh of playlists and the lifecycle lock.

#include "data/parental_control.h"
#include "data/sql.h"
#include "features/shell/shell_state.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

LibraryChannel entry(const QString& id, const QString& group, const QString& kind, bool favorite = false,
                     qint64 seenAt = 0)
{
    LibraryChannel c = makeChannel(id, id, group, kind);
    c.favorite = favorite;
    c.seenAt = seenAt;
    return c;
}

// A small library: live channels in two groups and an adult group, films, series, favourites
// of several kinds and a few seen entries.
void fillSmallLibrary(LibraryFixture& f)
{
    f.insert(makeSource("src"), {
        entry("live-a1", "News", "live", true),
        entry("live-a2", "News", "live", false, 5000),
        entry("live-b1", "Sport", "live"),
        entry("live-x1", "XXX Adults", "live"),
        entry("live-x2", "XXX Adults", "live", true),
        entry("film-1", "Drama", "vod", true, 7000),
        entry("film-2", "Drama", "vod"),
        entry("series-1", "Crime", "series", false, 6000),
    });
}

QStringList ids(const ShellState& s)
{
    QStringList out;
    for (const LibraryChannel& c : s.entries())
        out << c.id;
    out.sort();
    return out;
}

// Runs the event loop until no reload is running any more (the last one was applied or failed).
bool settle(ShellState& s)
{
    return waitUntil([&] {
        return !s.loading() && !s.sectionLoading() && s.store()->activeReaders() == 0 && s.startReadsDone();
    });
}

// Declared after the state: before the state and its store go, the state's running work ends.
struct Drain {
    ShellState& s;
    ~Drain()
    {
        s.dispose();
        waitUntil([&] { return s.runningTasks() == 0 && s.store()->activeReaders() == 0; });
    }
};

// Keeps the database thread busy for a moment: work started now is still running afterwards,
// however fast the machine (a job that ended before it is awaited resumes at once).
void holdDatabase(LibraryFixture& f, int ms = 600)
{
    [[maybe_unused]] auto held = f.store().database().run([ms](SqlConnection&) {
        QThread::msleep(ms);
        return 0;
    });
}

void storePin(LibraryFixture& f, const QString& pin)
{
    ParentalControl maker(&f.store());
    runTask(maker.createPin(pin));
}

}  // namespace

class TestShellState : public QObject {
    Q_OBJECT
private slots:
    void startsOnFavourites();
    void storedRegionReloadsAgain();
    void pages_data();
    void pages();
    void onlyTheLastReloadApplies();
    void pagingByHundred_data();
    void pagingByHundred();
    void loadMoreAfterASwitchIsDropped();
    void searchWaitsForThePause();
    void searchClearCancelsThePause();
    void adultGroupsStayBehindTheLock();
    void pinsReorderWithoutReload();
    void unreadableLibraryAndReset();
    void failedReloadOfReadableData();
    void favouriteToggleAndHistory();
    void rowsAreKeyedByEntry_data();
    void rowsAreKeyedByEntry();
    void toggleDeepInTheListKeepsTheRows();
    void refreshWithoutOnlinePlaylists();
    void refreshOnlinePlaylists();
    void leavingTheForegroundLocks();
    void disposedShellAppliesNothing();
};

void TestShellState::startsOnFavourites()
{
    LibraryFixture f;
    fillSmallLibrary(f);
    ShellState s(&f.store());
    Drain drain{s};
    QCOMPARE(s.currentPage(), int(ShellState::Favorites));
    QCOMPARE(ShellState::menuPages(), (QList<int>{4, 1, 2, 3, 0, 6}));
    QVERIFY(s.loading());
    s.start();
    QVERIFY(settle(s));
    QCOMPARE(ids(s), (QStringList{"film-1", "live-a1"}));  // the adult favourite stays out
    QCOMPARE(s.entryCount(), qint64(8));
    QCOMPARE(s.sourceCount(), 1);
    QCOMPARE(s.reloadGeneration(), 1);  // nothing stored: one reload
    QVERIFY(s.parental() && s.parental()->loaded());
    QCOMPARE(s.contentRegion(), QString("SE"));
}

void TestShellState::storedRegionReloadsAgain()
{
    LibraryFixture f;
    fillSmallLibrary(f);
    runTask(f.store().setPreference("contentRegion", "NO"));
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(waitUntil([&] { return s.reloadGeneration() == 2; }));
    QVERIFY(settle(s));
    QCOMPARE(s.contentRegion(), QString("NO"));
    QCOMPARE(s.regionCountry(), QString("NO"));
}

void TestShellState::pages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("categories");
    QTest::newRow("live") << int(ShellState::Live) << QStringList{"live-a1", "live-a2", "live-b1"}
                          << QStringList{"News", "Sport", "XXX Adults"};
    QTest::newRow("films") << int(ShellState::Movies) << QStringList{"film-1", "film-2"} << QStringList{"Drama"};
    QTest::newRow("series") << int(ShellState::Series) << QStringList{"series-1"} << QStringList{"Crime"};
    QTest::newRow("history: seen entries") << int(ShellState::Home) << QStringList{"film-1", "live-a2", "series-1"}
                                           << QStringList{"", "Crime", "Drama", "News", "Sport", "XXX Adults"};
    QTest::newRow("favourites of every kind") << int(ShellState::Favorites) << QStringList{"film-1", "live-a1"}
                                              << QStringList{"", "Crime", "Drama", "News", "Sport", "XXX Adults"};
    QTest::newRow("settings: sources and count only") << int(ShellState::Settings) << QStringList{} << QStringList{};
}

void TestShellState::pages()
{
    QFETCH(int, page);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, categories);
    LibraryFixture f;
    fillSmallLibrary(f);
    f.insert(makeSource("other", "Other"), {entry("ungrouped", "", "other")});
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    holdDatabase(f);
    s.navigate(page);
    QVERIFY(s.sectionLoading());
    QVERIFY(s.entries().isEmpty());
    QVERIFY(settle(s));
    QStringList got = ids(s);
    got.removeAll("ungrouped");
    QCOMPARE(got, expected);
    QStringList cats = s.categories();
    cats.sort();
    QCOMPARE(cats, categories);
    QCOMPARE(s.entryCount(), qint64(9));
    QCOMPARE(s.sourceCount(), 2);
    // Adult groups always come last.
    if (!s.categories().isEmpty() && s.categories().contains("XXX Adults"))
        QCOMPARE(s.categories().last(), QString("XXX Adults"));
}

void TestShellState::onlyTheLastReloadApplies()
{
    LibraryFixture f;
    fillSmallLibrary(f);
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    QSignalSpy finished(&s, &ShellState::reloadFinished);
    holdDatabase(f);
    s.navigate(ShellState::Movies);  // starts a reload of the films page
    s.navigate(ShellState::Live);    // supersedes it
    QVERIFY(waitUntil([&] { return finished.count() == 2; }));
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QCOMPARE(finished.at(1).at(1).toBool(), true);
    QCOMPARE(ids(s), (QStringList{"live-a1", "live-a2", "live-b1"}));
    QCOMPARE(s.currentPage(), int(ShellState::Live));
}

void TestShellState::pagingByHundred_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<int>>("sizes");  // after the reload, then after each load-more
    QTest::addColumn<QList<bool>>("more");
    QTest::newRow("250 entries") << 250 << QList<int>{100, 200, 250, 250} << QList<bool>{true, true, false, false};
    QTest::newRow("exactly 100") << 100 << QList<int>{100, 100, 100} << QList<bool>{true, false, false};
    QTest::newRow("fewer than a page") << 42 << QList<int>{42, 42} << QList<bool>{false, false};
}

void TestShellState::pagingByHundred()
{
    QFETCH(int, total);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<bool>, more);
    LibraryFixture f;
    QList<LibraryChannel> films;
    for (int i = 0; i < total; ++i)
        films << entry(QString("film-%1").arg(i, 4, 10, QChar('0')), "Drama", "vod");
    f.insert(makeSource("src"), films);
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    s.navigate(ShellState::Movies);
    QVERIFY(settle(s));
    for (int i = 0; i < sizes.size(); ++i) {
        if (i > 0) {
            runTask(s.loadMore());
            QVERIFY(!s.loadingMore());
        }
        QCOMPARE(int(s.entries().size()), sizes[i]);
        QCOMPARE(s.hasMore(), more[i]);
    }
    // The pages follow one another without gaps or repeats.
    QSet<QString> seen;
    for (const LibraryChannel& c : s.entries())
        seen.insert(c.id);
    QCOMPARE(int(seen.size()), total);
}

void TestShellState::loadMoreAfterASwitchIsDropped()
{
    LibraryFixture f;
    QList<LibraryChannel> films;
    for (int i = 0; i < 150; ++i)
        films << entry(QString("film-%1").arg(i, 3, 10, QChar('0')), "Drama", "vod");
    films << entry("live-1", "News", "live");
    f.insert(makeSource("src"), films);
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    s.navigate(ShellState::Movies);
    QVERIFY(settle(s));
    holdDatabase(f);
    auto more = s.loadMore();
    s.navigate(ShellState::Live);
    runTask(std::move(more));
    QVERIFY(settle(s));
    QCOMPARE(ids(s), QStringList{"live-1"});
}

void TestShellState::searchWaitsForThePause()
{
    LibraryFixture f;
    fillSmallLibrary(f);
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    s.navigate(ShellState::Live);
    QVERIFY(settle(s));
    const int before = s.reloadGeneration();
    QElapsedTimer clock;
    clock.start();
    s.searchEdited("b");
    s.searchEdited("b1");  // each change restarts the pause
    QVERIFY(s.searchPending());
    QTest::qWait(150);
    QCOMPARE(s.reloadGeneration(), before);
    QCOMPARE(s.searchText(), QString());
    QVERIFY(waitUntil([&] { return s.reloadGeneration() == before + 1; }));
    QVERIFY(clock.elapsed() >= 250);
    QVERIFY(settle(s));
    QCOMPARE(s.searchText(), QString("b1"));
    QCOMPARE(ids(s), QStringList{"live-b1"});

    // Submitting acts at once; a search never finds adult entries.
    s.searchSubmitted("x");
    QVERIFY(!s.searchPending());
    QCOMPARE(s.reloadGeneration(), before + 2);
    QVERIFY(settle(s));
    QCOMPARE(ids(s), QStringList{});
}

void TestShellState::searchClearCancelsThePause()
{
    LibraryFixture f;
    fillSmallLibrary(f);
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    s.searchEdited("zzz");
    s.clearSearch();
    QVERIFY(!s.searchPending());
    const int after = s.reloadGeneration();
    QTest::qWait(350);
    QCOMPARE(s.reloadGeneration(), after);
    QCOMPARE(s.searchText(), QString());
    // A page switch cancels a pending pause too.
    s.searchEdited("zzz");
    s.navigate(ShellState::Movies);
    QVERIFY(!s.searchPending());
    QCOMPARE(s.searchFieldText(), QString());
}

void TestShellState::adultGroupsStayBehindTheLock()
{
    LibraryFixture f;
    fillSmallLibrary(f);
    storePin(f, "4321");
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    s.navigate(ShellState::Live);
    QVERIFY(settle(s));

    // Closed lock: the adult group chosen shows nothing.
    s.chooseGroup("XXX Adults");
    QVERIFY(settle(s));
    QCOMPARE(ids(s), QStringList{});

    // Open lock: the adult group shows its entries, but only while it is selected.
    QCOMPARE(runTask(s.parental()->verify("4321", true)), ParentalControl::Success);
    s.chooseGroup("XXX Adults");
    QVERIFY(settle(s));
    QCOMPARE(ids(s), (QStringList{"live-x1", "live-x2"}));
    s.chooseAllGroups();
    QVERIFY(settle(s));
    QCOMPARE(ids(s), (QStringList{"live-a1", "live-a2", "live-b1"}));

    // Closing the lock while the adult group is selected clears it.
    s.chooseGroup("XXX Adults");
    QVERIFY(settle(s));
    const int generation = s.reloadGeneration();
    holdDatabase(f);
    s.parental()->lock();
    QVERIFY(!s.hasSelectedGroup());
    QVERIFY(s.entries().isEmpty());
    QCOMPARE(s.reloadGeneration(), generation + 1);
    QVERIFY(settle(s));
    QCOMPARE(ids(s), (QStringList{"live-a1", "live-a2", "live-b1"}));

    // With another group selected a closing lock changes nothing.
    QCOMPARE(runTask(s.parental()->verify("4321", true)), ParentalControl::Success);
    s.chooseGroup("News");
    QVERIFY(settle(s));
    const int before = s.reloadGeneration();
    s.parental()->lock();
    QCOMPARE(s.reloadGeneration(), before);
    QCOMPARE(s.selectedGroup(), std::optional<QString>("News"));
}

void TestShellState::pinsReorderWithoutReload()
{
    LibraryFixture f;
    fillSmallLibrary(f);
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    s.navigate(ShellState::Live);
    QVERIFY(settle(s));
    QVERIFY(s.categories().indexOf("Sport") > 0);
    const int generation = s.reloadGeneration();
    // The first save is still running when the second toggle comes.
    holdDatabase(f);
    auto first = s.toggleCategoryPin("Sport");
    QVERIFY(s.savingPins());
    runTask(s.toggleCategoryPin("News"));  // ignored while the first one saves
    runTask(std::move(first));
    QCOMPARE(s.categories().first(), QString("Sport"));
    QCOMPARE(s.pinned(), QSet<QString>{"Sport"});
    QCOMPARE(s.reloadGeneration(), generation);
    QCOMPARE(runTask(f.store().pinnedCategories("live")), QStringList{"Sport"});
    // Adult groups stay last, even pinned.
    runTask(s.toggleCategoryPin("XXX Adults"));
    QCOMPARE(s.categories().last(), QString("XXX Adults"));
}

void TestShellState::unreadableLibraryAndReset()
{
    LibraryFixture f;
    fillSmallLibrary(f);
    runTask(f.store().setPreference("locale", "sv"));
    // The key store lost its key: the stored data cannot be unsealed any more.
    f.keychain().setItem(SecretVault::kKeyItem, QString::fromLatin1(QByteArray(32, 'k').toBase64()));
    f.reopen();
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    QVERIFY(s.unreadableLibrary());
    QCOMPARE(s.lastMessage(), QString("Secure storage could not be opened. Restart the app."));

    // A reset that the database refuses says so and leaves the screen as it was.
    auto exec = [&](const char* sql) {
        runTask([](LibraryStore& store, QString text) -> QCoro::Task<> {
            auto job = store.database().run([text](SqlConnection& c) {
                c.exec(text.toStdString());
                return 0;
            });
            co_await job;
        }(f.store(), QString::fromLatin1(sql)));
    };
    exec("CREATE TRIGGER refuse_reset BEFORE DELETE ON sources BEGIN SELECT RAISE(ABORT, 'refused'); END");
    QSignalSpy messages(&s, &ShellState::messageShown);
    runTask(s.resetLibrary());
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), QString("Secure storage could not be opened. Restart the app."));
    QVERIFY(s.unreadableLibrary());
    QCOMPARE(f.scalar("SELECT count(*) FROM channels"), qint64(8));
    exec("DROP TRIGGER refuse_reset");

    runTask(s.resetLibrary());
    QVERIFY(settle(s));
    QVERIFY(!s.unreadableLibrary());
    QCOMPARE(s.entryCount(), qint64(0));
    QCOMPARE(s.sourceCount(), 0);
    QCOMPARE(runTask(f.store().preference("locale")), std::optional<QString>("sv"));  // preferences stay
}

void TestShellState::failedReloadOfReadableData()
{
    LibraryFixture f;
    fillSmallLibrary(f);
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    // One unreadable entry: the query fails, but the library as such can still be unsealed.
    f.store().database().runBlocking(
        [](SqlConnection& c) { c.exec("UPDATE channels SET secret='broken' WHERE id='film-2'"); });
    s.navigate(ShellState::Movies);
    QVERIFY(settle(s));
    QCOMPARE(s.lastMessage(), QString("Secure storage could not be opened. Restart the app."));
    QCOMPARE(s.unreadableLibrary(), !runTask(f.store().secretsReadable()));
    QVERIFY(s.entries().isEmpty());  // a failed reload replaces nothing
}

void TestShellState::favouriteToggleAndHistory()
{
    LibraryFixture f;
    fillSmallLibrary(f);
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    s.navigate(ShellState::Live);
    QVERIFY(settle(s));
    runTask(s.toggleListFavorite("live-b1"));
    QVERIFY(settle(s));
    s.navigate(ShellState::Favorites);
    QVERIFY(settle(s));
    QCOMPARE(ids(s), (QStringList{"film-1", "live-a1", "live-b1"}));
    runTask(s.toggleListFavorite("live-a1"));  // a toggle in the favourites list takes it out
    QVERIFY(settle(s));
    QCOMPARE(ids(s), (QStringList{"film-1", "live-b1"}));

    s.navigate(ShellState::Home);
    QVERIFY(settle(s));
    QVERIFY(!s.entries().isEmpty());
    runTask(s.clearHistory());
    QVERIFY(settle(s));
    QCOMPARE(s.lastMessage(), QString("History cleared"));
    QVERIFY(s.entries().isEmpty());
    QVERIFY(!s.clearingHistory());
}

void TestShellState::rowsAreKeyedByEntry_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("reset");
    QTest::newRow("unchanged") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << false;
    QTest::newRow("one removed") << QStringList{"a", "b", "c"} << QStringList{"a", "c"} << false;
    QTest::newRow("inserted between and after") << QStringList{"a", "c"} << QStringList{"a", "b", "c", "d"} << false;
    QTest::newRow("moved") << QStringList{"a", "b", "c", "d"} << QStringList{"d", "a", "c", "b"} << false;
    QTest::newRow("removed, moved and inserted") << QStringList{"a", "b", "c", "d", "e"}
                                                 << QStringList{"e", "x", "b", "y", "a"} << false;
    QTest::newRow("emptied") << QStringList{"a", "b"} << QStringList{} << true;
    QTest::newRow("nothing in common") << QStringList{"a", "b"} << QStringList{"x", "y"} << true;
    QTest::newRow("first page") << QStringList{} << QStringList{"a", "b"} << true;
}

// A new list changes the model row by row: a row whose entry stays keeps its index object (the
// view keeps its delegate, focus and scroll position), and only a list with nothing in common
// starts afresh.
void TestShellState::rowsAreKeyedByEntry()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(bool, reset);
    auto channels = [](const QStringList& names, bool favorite) {
        QList<LibraryChannel> out;
        for (const QString& id : names)
            out << entry(id, "News", "live", favorite);
        return out;
    };
    ShellEntryModel model;
    model.replace(channels(before, false));
    QList<QPersistentModelIndex> held;
    for (int i = 0; i < model.rowCount(); ++i)
        held << QPersistentModelIndex(model.index(i));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.replace(channels(after, true));

    QStringList shown;
    for (int i = 0; i < model.rowCount(); ++i) {
        shown << model.data(model.index(i), ShellEntryModel::IdRole).toString();
        QVERIFY(model.data(model.index(i), ShellEntryModel::FavoriteRole).toBool());
    }
    QCOMPARE(shown, after);
    QCOMPARE(model.count(), int(after.size()));
    QCOMPARE(resets.size(), reset ? 1 : 0);
    if (reset)
        return;
    // Each kept entry's index moved with it; a removed one's is gone.
    for (int i = 0; i < before.size(); ++i) {
        const int now = int(after.indexOf(before[i]));
        QCOMPARE(held[i].isValid(), now >= 0);
        if (now >= 0)
            QCOMPARE(held[i].row(), now);
    }
    // The kept rows told the view of their changed favourite flag.
    int kept = 0;
    for (const QString& id : before)
        kept += after.contains(id) ? 1 : 0;
    QCOMPARE(int(changed.size()), kept);
}

// A favourite toggled far down a long list: the reload reads as deep as the list was scrolled,
// and every row stays where it was.
void TestShellState::toggleDeepInTheListKeepsTheRows()
{
    LibraryFixture f;
    QList<LibraryChannel> films;
    for (int i = 0; i < 250; ++i)
        films << entry(QString("film-%1").arg(i, 4, 10, QChar('0')), "Drama", "vod");
    f.insert(makeSource("src"), films);
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    s.navigate(ShellState::Movies);
    QVERIFY(settle(s));
    runTask(s.loadMore());
    runTask(s.loadMore());
    QCOMPARE(int(s.entries().size()), 250);
    const QPersistentModelIndex deep(s.entryModel()->index(180));
    QCOMPARE(deep.data(ShellEntryModel::IdRole).toString(), QString("film-0180"));
    QSignalSpy resets(s.entryModel(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(s.entryModel(), &QAbstractItemModel::rowsRemoved);

    runTask(s.toggleListFavorite("film-0180"));
    QVERIFY(settle(s));
    QCOMPARE(int(s.entries().size()), 250);
    QVERIFY(deep.isValid());
    QCOMPARE(deep.row(), 180);
    QVERIFY(deep.data(ShellEntryModel::FavoriteRole).toBool());
    QCOMPARE(resets.size(), 0);
    QCOMPARE(removed.size(), 0);
    QVERIFY(!s.hasMore());
    // Paging goes on from there without repeats.
    runTask(s.loadMore());
    QCOMPARE(int(s.entries().size()), 250);

    // A new search starts from the first page again.
    s.searchFor("film-01");
    QVERIFY(settle(s));
    QCOMPARE(int(s.entries().size()), 100);
}

void TestShellState::refreshWithoutOnlinePlaylists()
{
    LibraryFixture f;
    Source file = makeSource("file-1", "Local");
    file.config = Json{{"type", "file"}};
    LibraryChannel local = entry("c1", "News", "live");
    local.sourceId = "file-1";
    f.insert(file, {local});
    Source cloud = makeSource("cloud-7", "Account");
    f.insert(cloud);
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    runTask(s.refreshPlaylists());
    QCOMPARE(s.lastMessage(), QString("There are no online playlists to update."));
    QVERIFY(!s.refreshing());
}

// Two playlists served from a loopback server: both update; then one of them fails, the other
// still updates and the message says that something failed.
void TestShellState::refreshOnlinePlaylists()
{
    LibraryFixture f;
    HttpTestServer server;
    auto playlist = [](const QString& name) {
        return QStringLiteral("#EXTM3U\n#EXTINF:-1 group-title=\"News\",%1\nhttp://127.0.0.1:9/live/%1.ts\n")
            .arg(name)
            .toUtf8();
    };
    server.route("/a.m3u", HttpTestResponse::text(playlist("Alpha")));
    server.route("/b.m3u", HttpTestResponse::text(playlist("Beta")));
    for (const char* id : {"a", "b"}) {
        Source source = makeSource(id, id);
        source.config = Json{{"type", "url"}, {"url", toStd(server.url(QString("/%1.m3u").arg(id)).toString())}};
        f.insert(source);
    }
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    s.navigate(ShellState::Live);
    QVERIFY(settle(s));
    QCOMPARE(s.entryCount(), qint64(0));
    runTask(s.refreshPlaylists());
    QCOMPARE(s.lastMessage(), QString("Playlists are up to date."));
    QVERIFY(settle(s));
    QCOMPARE(s.entryCount(), qint64(2));
    QStringList names;
    for (const LibraryChannel& c : s.entries())
        names << c.name;
    QCOMPARE(names, (QStringList{"Alpha", "Beta"}));

    server.route("/a.m3u", HttpTestResponse::withStatus(500));
    server.route("/b.m3u", HttpTestResponse::text(playlist("Gamma")));
    runTask(s.refreshPlaylists());
    QCOMPARE(s.lastMessage(), QString("Refresh failed. Your saved playlist is still available."));
    QVERIFY(settle(s));
    names.clear();
    for (const LibraryChannel& c : s.entries())
        names << c.name;
    QCOMPARE(names, (QStringList{"Alpha", "Gamma"}));  // the failed one keeps what it had
    QVERIFY(!s.refreshing());
}

void TestShellState::leavingTheForegroundLocks()
{
    LibraryFixture f;
    storePin(f, "4321");
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    // Closed lock: leaving and coming back closes nothing.
    s.applicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(!s.lockPending());
    s.applicationStateChanged(Qt::ApplicationActive);

    QCOMPARE(runTask(s.parental()->verify("4321", true)), ParentalControl::Success);
    QVERIFY(s.lockOpen());
    s.applicationStateChanged(Qt::ApplicationHidden);
    QVERIFY(!s.lockOpen());
    QVERIFY(s.lockPending());
    s.applicationStateChanged(Qt::ApplicationSuspended);  // stays pending
    QVERIFY(s.lockPending());
    s.applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(!s.lockPending());
}

void TestShellState::disposedShellAppliesNothing()
{
    LibraryFixture f;
    fillSmallLibrary(f);
    ShellState s(&f.store());
    Drain drain{s};
    s.start();
    QVERIFY(settle(s));
    holdDatabase(f);
    s.navigate(ShellState::Live);
    s.dispose();
    QVERIFY(waitUntil([&] { return f.store().activeReaders() == 0; }));
    QTest::qWait(50);
    QVERIFY(s.entries().isEmpty());
    QVERIFY(s.loading());
    QVERIFY(s.parental()->disposed());
}

QTEST_MAIN(TestShellState)
#include "tst_shell_state.moc"
