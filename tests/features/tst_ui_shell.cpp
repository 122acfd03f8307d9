// The library shell in the real application window under Xvfb: the start on Favourites, the menu
// through every page, the category hand-over with queued moves, the search pause, paging, adult
// groups, the unreadable library and its reset, and window grabs of the pages in two palettes.

#include "tst_ui_kit_scene.h"

#include "appearance/app_palette.h"
#include "data/keychain_store.h"
#include "data/parental_control.h"
#include "features/app/app_main.h"
#include "features/app/app_state.h"
#include "features/shell/shell_state.h"
#include "features/ui/motion.h"
#include "data/playlist_importer.h"
#include "data/sql.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"

#include <QSignalSpy>
#include <QThread>

#include <QQmlComponent>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// One M3U entry: live channels under /live/, films under /movie/, series under /series/.
void addEntry(QByteArray& out, const QString& name, const QString& group, const QString& path)
{
    out += QStringLiteral("#EXTINF:-1 group-title=\"%1\",%2\nhttp://127.0.0.1:9/%3\n").arg(group, name, path).toUtf8();
}

// A playlist of `groups` live groups of `perGroup` channels, an adult group, a group whose name
// holds markup, films (their names hold markup too) and series.
QByteArray playlistText(int groups, int perGroup)
{
    QByteArray out = "#EXTM3U\n";
    for (int g = 0; g < groups; ++g)
        for (int i = 0; i < perGroup; ++i)
            addEntry(out, QString("Channel %1.%2").arg(g).arg(i), QString("Group %1").arg(g, 2, 10, QChar('0')),
                     QString("live/%1/%2.ts").arg(g).arg(i));
    for (int i = 0; i < 5; ++i)
        addEntry(out, QString("Hidden %1").arg(i), "XXX Adults", QString("live/x/%1.ts").arg(i));
    addEntry(out, "Night <i>owl</i>", "<b>Late</b> night", "live/late/1.ts");
    for (int i = 0; i < 12; ++i)
        addEntry(out, QString("<b>Film</b> %1").arg(i), "Drama", QString("movie/%1.mp4").arg(i));
    for (int i = 0; i < 4; ++i)
        addEntry(out, QString("Series %1").arg(i), "Crime", QString("series/%1.mp4").arg(i));
    return out;
}

Source playlistSource(const QUrl& url)
{
    Source s;
    s.id = "src";
    s.name = "Provider";
    s.config = {{"type", "url"}, {"url", toStd(url.toString())}};
    return s;
}

// The id of the entry with that name (adult ones included).
QString idOf(LibraryStore& store, const QString& name)
{
    ChannelQuery query;
    query.search = name;
    query.includeAdult = true;
    for (const LibraryChannel& c : runTask(store.channels(query)))
        if (c.name == name)
            return c.id;
    return QString();
}

// The library through the real importer from a loopback server, then a few favourites (one of
// them adult) and a few seen entries, through the store's own operations.
struct ImportedLibrary {
    LibraryFixture f;
    HttpTestServer server;

    explicit ImportedLibrary(int groups = 40, int perGroup = 30)
    {
        server.route("/list.m3u", HttpTestResponse::text(playlistText(groups, perGroup), "audio/x-mpegurl"));
        importInto(f.store());
        for (const QString& name : {QString("Channel 0.0"), QString("Channel 1.0"), QString("Channel 2.0"),
                                    QString("<b>Film</b> 0"), QString("Hidden 0")})
            if (const QString id = idOf(f.store(), name); !id.isEmpty())
                runTask(f.store().favorite(id, true));
        for (const QString& name : {QString("Channel 0.1"), QString("<b>Film</b> 1")})
            if (const QString id = idOf(f.store(), name); !id.isEmpty())
                runTask(f.store().progress(id, 60'000, std::nullopt, "src"));
    }
    void importInto(LibraryStore& store)
    {
        PlaylistImporter importer(&store);
        runTask(importer.import(playlistSource(server.url("/list.m3u"))));
    }
};

// Keeps the database thread busy for a moment, so that a page switch made now is still loading
// while the keys that follow arrive, however fast the machine.
void holdDatabase(LibraryStore& store, int ms = 300)
{
    [[maybe_unused]] auto held = store.database().run([ms](SqlConnection&) {
        QThread::msleep(ms);
        return 0;
    });
}

QStringList names(const ShellState* s)
{
    QStringList out;
    for (const LibraryChannel& c : s->entries())
        out << c.name;
    return out;
}

struct ShellApp {
    QQuickView view;
    QPointer<QQuickItem> shell;

    explicit ShellApp(KeychainStore& keychain)
    {
        view.resize(1280, 720);
        StartOptions options;
        options.store.keychain = &keychain;
        runTask(startApplication(&view, options));
        view.requestActivate();
        if (!QTest::qWaitForWindowActive(&view))
            qWarning("the window did not become active");
        mount();
    }
    ~ShellApp()
    {
        if (ShellState* s = state()) {
            s->dispose();
            waitUntil([&] { return s->runningTasks() == 0 && s->store()->activeReaders() == 0; });
        }
    }

    // The shell, placed in the root application's frame.
    void mount()
    {
        QVERIFY(waitUntil([&] { return (shell = FocusRegistry::find(&view, "shell.library")) != nullptr; }));
    }

    ShellState* state() const { return shell ? shell->property("shellState").value<ShellState*>() : nullptr; }
    QQuickItem* item(const QString& name) { return FocusRegistry::find(&view, name); }
    QString focused() { return FocusRegistry::focusedName(&view); }
    void key(int k, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(&view, Qt::Key(k));
    }
    bool settled()
    {
        return waitUntil([&] {
            ShellState* s = state();
            return s && !s->loading() && !s->sectionLoading() && s->runningTasks() == 0;
        });
    }
    // Saves a grab of the window; the path when the file was written and reads back whole.
    QString grab(const QString& name)
    {
        QTest::qWait(50);
        const QString path = artifactsDir() + "/" + name + ".png";
        const QImage image = view.grabWindow();
        if (image.isNull() || !image.save(path))
            return QString();
        const QImage back(path);
        return back.size() == image.size() ? path : QString();
    }
};

}  // namespace

class TestUiShell : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::instance()->setEnabled(false); }
    void startsOnFavouritesWithTheMenuFocused();
    void menuReachesEveryPage();
    void handOverReplaysQueuedMoves_data();
    void handOverReplaysQueuedMoves();
    void menuEdgesAndFocusElsewhere();
    void searchPausesThenListsAndPages();
    void favouriteSurvivesARestart();
    void adultGroupsStayOut();
    void providerTextsArePlain();
    void emptyLibraryShowsWelcome();
    void addPlaylistOpensOverTheShell();
    void unreadableLibraryResets();
    void supersededReloadIsDropped();
    void clearHistoryFromTheHeader();
    void adultGroupsFollowTheLock();
    void grabsOfThePages();
};

void TestUiShell::startsOnFavouritesWithTheMenuFocused()
{
    ImportedLibrary lib;
    LibraryFixture& f = lib.f;
    ShellApp app(f.keychain());
    QVERIFY(app.shell);
    QVERIFY(app.settled());
    ShellState* s = app.state();
    QCOMPARE(s->currentPage(), int(ShellState::Favorites));
    QVERIFY(waitUntil([&] { return app.focused() == "shell.menu.4"; }));
    // The favourites of every kind, adult ones left out, ordered by their groups' places.
    QStringList shown = names(s);
    shown.sort();
    QCOMPARE(shown, (QStringList{"<b>Film</b> 0", "Channel 0.0", "Channel 1.0", "Channel 2.0"}));
    QVERIFY(app.item("shell.row.0"));
    QCOMPARE(app.item("shell.title")->property("text").toString(), QString("Favourites"));
    // Right moves into the page; the focus coming back into the menu, wherever it lands, goes to
    // the current page's entry.
    app.key(Qt::Key_Right);
    QCOMPARE(app.focused(), QString("shell.row.0"));
    QVERIFY(!s->menuFocused());
    FocusRegistry::instance()->focus(app.shell, "shell.menu.6");
    QVERIFY(waitUntil([&] { return app.focused() == "shell.menu.4"; }));
    QVERIFY(s->menuFocused());
    QCOMPARE(s->currentPage(), int(ShellState::Favorites));
}

void TestUiShell::menuReachesEveryPage()
{
    ImportedLibrary lib;
    LibraryFixture& f = lib.f;
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    QVERIFY(waitUntil([&] { return app.focused() == "shell.menu.4"; }));
    // Down walks the menu in its order, Enter opens the focused page.
    const QList<int> order = ShellState::menuPages();
    const QStringList titles = {"History", "Live TV", "Movies", "Series", "Favourites", "TV guide", "Settings"};
    for (int i = 1; i < order.size(); ++i) {
        app.key(Qt::Key_Down);
        QCOMPARE(app.focused(), QString("shell.menu.%1").arg(order[i]));
        QCOMPARE(s->currentPage(), order[i - 1]);  // moving the focus never switches the page
        app.key(Qt::Key_Return);
        QVERIFY(app.settled());
        QCOMPARE(s->currentPage(), order[i]);
        QCOMPARE(app.item("shell.title")->property("text").toString(), titles[order[i]]);
        if (order[i] == ShellState::Home) {
            // The history page puts the focus on its first entry once loaded.
            QVERIFY(waitUntil([&] { return app.focused() == "shell.row.0"; }));
            FocusRegistry::instance()->focus(app.shell, QString("shell.menu.%1").arg(order[i]));
        }
        if (order[i] == ShellState::Settings)
            QCOMPARE(s->sourceCount(), 1);
        if (app.focused() != QString("shell.menu.%1").arg(order[i]))
            FocusRegistry::instance()->focus(app.shell, QString("shell.menu.%1").arg(order[i]));
    }
}

void TestUiShell::handOverReplaysQueuedMoves_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("row");
    QTest::newRow("five downs") << 5 << 5;
    QTest::newRow("forty downs, thirty replayed") << 40 << 30;
}

void TestUiShell::handOverReplaysQueuedMoves()
{
    QFETCH(int, presses);
    QFETCH(int, row);
    ImportedLibrary lib(45, 5);  // more category rows than moves can be queued
    LibraryFixture& f = lib.f;
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    QVERIFY(waitUntil([&] { return app.focused() == "shell.menu.4"; }));
    app.key(Qt::Key_Down);
    QCOMPARE(app.focused(), QString("shell.menu.1"));
    holdDatabase(*s->store());
    app.key(Qt::Key_Right);
    QVERIFY(s->enteringCategories());
    app.key(Qt::Key_Down, presses);
    QVERIFY(s->enteringCategories());
    QCOMPARE(s->queuedMoves(), std::min(presses, 30));
    QVERIFY(app.settled());
    const bool arrived = waitUntil([&] { return app.focused() == QString("shell.category.%1").arg(row); });
    QVERIFY2(arrived, qPrintable(app.focused()));
    QVERIFY(!s->enteringCategories());
    QCOMPARE(s->queuedMoves(), 0);
}

void TestUiShell::menuEdgesAndFocusElsewhere()
{
    ImportedLibrary lib(45, 5);
    LibraryFixture& f = lib.f;
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    QVERIFY(waitUntil([&] { return app.focused() == "shell.menu.4"; }));
    app.key(Qt::Key_Up);  // the first entry: nothing moves
    QCOMPARE(app.focused(), QString("shell.menu.4"));
    FocusRegistry::instance()->focus(app.shell, "shell.menu.6");
    app.key(Qt::Key_Down);  // the last entry
    QCOMPARE(app.focused(), QString("shell.menu.6"));

    // The user moves the focus away before the page has loaded: no hand-over.
    FocusRegistry::instance()->focus(app.shell, "shell.menu.2");
    holdDatabase(*s->store());
    app.key(Qt::Key_Right);
    QVERIFY(s->enteringCategories());
    FocusRegistry::instance()->focus(app.shell, "shell.menu.3");
    QVERIFY(app.settled());
    QTest::qWait(100);
    QCOMPARE(app.focused(), QString("shell.menu.3"));
    QCOMPARE(s->currentPage(), int(ShellState::Movies));
    // Right on the current page's entry moves into the page without switching again.
    FocusRegistry::instance()->focus(app.shell, "shell.menu.2");
    const int generation = s->navigationGeneration();
    app.key(Qt::Key_Right);
    QCOMPARE(s->navigationGeneration(), generation);
    QCOMPARE(app.focused(), QString("shell.category.0"));
}

void TestUiShell::searchPausesThenListsAndPages()
{
    ImportedLibrary lib(3, 150);
    LibraryFixture& f = lib.f;
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    s->navigate(ShellState::Live);
    QVERIFY(app.settled());
    QCOMPARE(int(s->entries().size()), 100);
    QVERIFY(s->hasMore());

    // Scrolling near the end of the list appends the next 100.
    auto* rows = app.item("live.rows");
    QVERIFY(rows);
    // (The view may still sit at the end when the page arrives and ask for one more.)
    QMetaObject::invokeMethod(rows, "positionViewAtEnd");
    QVERIFY(waitUntil([&] { return s->entries().size() >= 200; }));
    QCOMPARE(s->entries().size() % 100, 0);

    // The search overlay: typing waits 250 ms before the list follows.
    QTest::mouseClick(&app.view, Qt::LeftButton, {}, app.item("shell.search")->mapToScene({24, 24}).toPoint());
    QVERIFY(waitUntil([&] { return app.focused() == "shell.searchField"; }));
    const int generation = s->reloadGeneration();
    for (const QChar c : QString("Channel 2.14"))
        QTest::keyClick(&app.view, c.toLatin1());
    QVERIFY(s->searchPending());
    QCOMPARE(s->reloadGeneration(), generation);
    QVERIFY(waitUntil([&] { return s->reloadGeneration() == generation + 1; }));
    QVERIFY(app.settled());
    QCOMPARE(s->searchText(), QString("Channel 2.14"));
    QStringList names;
    for (const LibraryChannel& c : s->entries())
        names << c.name;
    QVERIFY(names.contains("Channel 2.14") && names.contains("Channel 2.149"));
    QVERIFY(!names.contains("Channel 1.14"));
    app.key(Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !app.item("shell.searchOverlay"); }));
    QCOMPARE(s->searchText(), QString("Channel 2.14"));  // kept after closing
    QVERIFY(app.item("shell.clearSearch")->isVisible());
}

void TestUiShell::favouriteSurvivesARestart()
{
    ImportedLibrary lib(2, 5);
    LibraryFixture& f = lib.f;
    {
        ShellApp app(f.keychain());
        QVERIFY(app.settled());
        ShellState* s = app.state();
        s->navigate(ShellState::Live);
        QVERIFY(app.settled());
        QCOMPARE(s->entries()[1].name, QString("Channel 0.1"));
        // Row 1 of the live list ("Channel 0.1") is no favourite; the menu key on its cell makes
        // it one.
        QVERIFY(waitUntil([&] { return app.item("live.cell.1") != nullptr; }));
        app.item("live.cell.1")->forceActiveFocus();
        app.key(Qt::Key_Menu);
        QVERIFY(waitUntil([&] {
            return s->runningTasks() == 0 && s->entries().size() > 1 && s->entries()[1].favorite;
        }));
    }
    ShellApp again(f.keychain());
    QVERIFY(again.settled());
    QVERIFY2(names(again.state()).contains("Channel 0.1"), qPrintable(names(again.state()).join(",")));
}

void TestUiShell::adultGroupsStayOut()
{
    ImportedLibrary lib(2, 5);
    LibraryFixture& f = lib.f;
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    s->navigate(ShellState::Live);
    QVERIFY(app.settled());
    QCOMPARE(s->categories().last(), QString("XXX Adults"));
    for (const QString& name : names(s))
        QVERIFY(!name.startsWith("Hidden"));
    s->chooseGroup("XXX Adults");
    QVERIFY(app.settled());
    QCOMPARE(s->entries().size(), 0);
    QVERIFY(app.item("shell.empty")->isVisible());
}

void TestUiShell::providerTextsArePlain()
{
    ImportedLibrary lib(1, 1);
    ShellApp app(lib.f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    // Names and groups with markup, on the live page (the group column and the rows) and on the
    // films page: every text item that shows them shows them as written.
    for (const auto& [page, group] : {std::pair{int(ShellState::Live), QString("<b>Late</b> night")},
                                      std::pair{int(ShellState::Movies), QString()}}) {
        s->navigate(page);
        QVERIFY(app.settled());
        if (!group.isEmpty()) {
            s->chooseGroup(group);
            QVERIFY(app.settled());
        }
        // The live page builds its rows and panel a moment after the shell has settled.
        auto shownWithMarkup = [&] {
            QList<QQuickItem*> out;
            QList<QQuickItem*> pending{app.view.contentItem()};
            while (!pending.isEmpty()) {
                QQuickItem* item = pending.takeLast();
                pending += item->childItems();
                if (item->isVisible() && item->inherits("QQuickText") && item->property("text").toString().contains('<'))
                    out << item;
            }
            return out;
        };
        QList<QQuickItem*> shown;
        QVERIFY2(waitUntil([&] { return (shown = shownWithMarkup()).size() >= (group.isEmpty() ? 1 : 3); }),
                 qPrintable(QString::number(shown.size())));
        for (QQuickItem* item : std::as_const(shown))
            QVERIFY2(item->property("textFormat").toInt() == int(Qt::PlainText), qPrintable(item->property("text").toString()));
    }
}

void TestUiShell::emptyLibraryShowsWelcome()
{
    LibraryFixture f;
    f.insert(makeSource("src"));  // a source without entries still welcomes
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    QVERIFY(app.item("shell.welcome"));
    QVERIFY(app.item("shell.welcome.add")->isVisible());
    // Down from the header's actions goes to the welcome content, Up returns to the search.
    FocusRegistry::instance()->focus(app.shell, "refresh-playlists");
    app.key(Qt::Key_Down);
    QCOMPARE(app.focused(), QString("shell.welcome.add"));
    app.key(Qt::Key_Up);
    QCOMPARE(app.focused(), QString("shell.search"));
    QCOMPARE(s->entryCount(), qint64(0));
    // The refresh with only a plain source that cannot be imported yet reports on it.
    QVERIFY(app.grab("shell-welcome").size() > 0);
}

void TestUiShell::addPlaylistOpensOverTheShell()
{
    LibraryFixture f;
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    QVERIFY(waitUntil([&] { return app.focused() == "shell.menu.4"; }));

    // The header's button, by keys: the dialog lies over the shell, and closing it in any way
    // (here Escape) reloads the library view.
    FocusRegistry::instance()->focus(app.shell, "shell.addPlaylist");
    int generation = s->reloadGeneration();
    app.key(Qt::Key_Return);
    QVERIFY(waitUntil([&] { return app.item("import.dialog") != nullptr; }));
    QCOMPARE(app.focused(), QString("import.name"));
    QCOMPARE(s->reloadGeneration(), generation);
    app.key(Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !app.item("import.dialog"); }));
    QVERIFY(waitUntil([&] { return s->reloadGeneration() == generation + 1; }));
    QVERIFY(app.settled());

    // The welcome screen's button, by mouse; Cancel closes it and the view reloads again.
    generation = s->reloadGeneration();
    QTest::mouseClick(&app.view, Qt::LeftButton, {}, app.item("shell.welcome.add")->mapToScene({20, 20}).toPoint());
    QVERIFY(waitUntil([&] { return app.item("import.dialog") != nullptr; }));
    QTest::mouseClick(&app.view, Qt::LeftButton, {}, app.item("import.cancel")->mapToScene({20, 20}).toPoint());
    QVERIFY(waitUntil([&] { return !app.item("import.dialog"); }));
    QVERIFY(waitUntil([&] { return s->reloadGeneration() == generation + 1; }));

    // Icon-only buttons name themselves in a tooltip while the pointer rests on them.
    const QList<std::pair<const char*, QString>> buttons{{"shell.addPlaylist", "Add playlist"}, {"shell.search", "Search library"}};
    for (const auto& [name, text] : buttons) {
        QQuickItem* button = app.item(name);
        QVERIFY(button);
        QObject* tip = button->findChild<QObject*>("tooltip");
        QVERIFY(tip);
        QVERIFY(!tip->property("visible").toBool());
        QTest::mouseMove(&app.view, button->mapToScene({24, 24}).toPoint());
        QVERIFY2(waitUntil([&] { return tip->property("visible").toBool(); }), name);
        QCOMPARE(tip->property("text").toString(), text);
        QTest::mouseMove(&app.view, {640, 700});
        QVERIFY(waitUntil([&] { return !tip->property("visible").toBool(); }));
    }
}

void TestUiShell::unreadableLibraryResets()
{
    ImportedLibrary lib(2, 3);
    LibraryFixture& f = lib.f;
    f.keychain().setItem(SecretVault::kKeyItem, QString::fromLatin1(QByteArray(32, 'z').toBase64()));
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    QVERIFY(waitUntil([&] { return s->unreadableLibrary(); }));
    QVERIFY(app.item("shell.unreadable"));
    QVERIFY(waitUntil([&] { return app.item("shell.snackBar")->property("shown").toBool(); }));
    QCOMPARE(app.item("shell.snackBar")->property("text").toString(),
             QString("Secure storage could not be opened. Restart the app."));
    // The keyboard reaches the reset: Right from the menu lands on it.
    QVERIFY(waitUntil([&] { return app.focused() == "shell.menu.4"; }));
    app.key(Qt::Key_Right);
    QCOMPARE(app.focused(), QString("shell.resetLibrary"));
    app.key(Qt::Key_Return);
    QVERIFY(waitUntil([&] { return app.item("shell.confirm.yes") != nullptr; }));
    QCOMPARE(app.focused(), QString("shell.confirm.cancel"));
    QTest::mouseClick(&app.view, Qt::LeftButton, {}, app.item("shell.confirm.yes")->mapToScene({20, 20}).toPoint());
    QVERIFY(waitUntil([&] { return !s->unreadableLibrary(); }));
    QVERIFY(app.settled());
    QCOMPARE(s->entryCount(), qint64(0));
    QVERIFY(waitUntil([&] { return app.item("shell.welcome") && app.item("shell.welcome")->isVisible(); }));
    // The emptied library takes a new import under the current key and lists it.
    lib.importInto(*s->store());
    s->navigate(ShellState::Live);
    QVERIFY(app.settled());
    QVERIFY(!s->unreadableLibrary());
    QCOMPARE(int(s->entries().size()), 7);
    QVERIFY(waitUntil([&] { return app.item("live.cell.0") && app.item("live.cell.0")->isVisible(); }));
}

void TestUiShell::supersededReloadIsDropped()
{
    ImportedLibrary lib(6, 20);
    ShellApp app(lib.f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    QSignalSpy finished(s, &ShellState::reloadFinished);
    // The page switch's reload is overtaken by the choice of a group before it has read anything
    // (the database thread is held a moment so that it cannot finish first).
    holdDatabase(*s->store(), 150);
    s->navigate(ShellState::Live);
    s->chooseGroup("Group 03");
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return finished.size() == 2; }));
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QCOMPARE(finished.at(1).at(1).toBool(), true);
    QCOMPARE(int(s->entries().size()), 20);
    for (const QString& name : names(s))
        QVERIFY2(name.startsWith("Channel 3."), qPrintable(name));
    QVERIFY(waitUntil([&] { return app.item("live.cell.0") != nullptr; }));
    QCOMPARE(FocusRegistry::find(app.item("live.cell.0"), "live.cell.name")->property("text").toString(),
             QString("Channel 3.0"));
}

void TestUiShell::clearHistoryFromTheHeader()
{
    ImportedLibrary lib(2, 3);
    ShellApp app(lib.f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    s->navigate(ShellState::Home);
    QVERIFY(app.settled());
    QStringList seen = names(s);
    seen.sort();
    QCOMPARE(seen, (QStringList{"<b>Film</b> 1", "Channel 0.1"}));
    QQuickItem* clear = app.item("clear-history");
    QVERIFY(clear && clear->isVisible());
    QTest::mouseClick(&app.view, Qt::LeftButton, {}, clear->mapToScene({20, 20}).toPoint());
    QVERIFY(waitUntil([&] { return app.item("shell.confirm.yes") != nullptr; }));
    QCOMPARE(app.focused(), QString("shell.confirm.cancel"));
    QTest::mouseClick(&app.view, Qt::LeftButton, {}, app.item("shell.confirm.yes")->mapToScene({20, 20}).toPoint());
    QVERIFY(waitUntil([&] { return s->entries().isEmpty() && !s->clearingHistory(); }));
    QVERIFY(waitUntil([&] { return app.item("shell.snackBar")->property("text").toString() == "History cleared"; }));
    QCOMPARE(app.item("shell.empty.text")->property("text").toString(), QString("You have no viewing history yet."));
    // Favourites stay (the adult one is not listed).
    s->navigate(ShellState::Favorites);
    QVERIFY(app.settled());
    QStringList favourites = names(s);
    favourites.sort();
    QCOMPARE(favourites, (QStringList{"<b>Film</b> 0", "Channel 0.0", "Channel 1.0"}));
}

void TestUiShell::adultGroupsFollowTheLock()
{
    ImportedLibrary lib(2, 5);
    ShellApp app(lib.f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    ParentalControl* parental = s->parental();
    runTask(parental->createPin("4321"));
    QCOMPARE(runTask(parental->verify("4321", true)), ParentalControl::Success);
    QVERIFY(s->lockOpen());
    s->navigate(ShellState::Live);
    QVERIFY(app.settled());
    // Open lock, no group chosen: still no adult entries.
    for (const QString& name : names(s))
        QVERIFY(!name.startsWith("Hidden"));
    s->chooseGroup("XXX Adults");
    QVERIFY(app.settled());
    QCOMPARE(int(s->entries().size()), 5);
    // A screen above the shell (here the search overlay) while the application leaves the
    // foreground: the lock closes, the adult list goes away, and on return the screen is closed.
    emit s->searchRequested();
    QVERIFY(waitUntil([&] { return app.item("shell.searchOverlay") != nullptr; }));
    s->applicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(!s->lockOpen());
    QVERIFY(app.settled());
    QVERIFY(!s->hasSelectedGroup());
    for (const QString& name : names(s))
        QVERIFY(!name.startsWith("Hidden"));
    QVERIFY(!names(s).isEmpty());
    QVERIFY(app.item("shell.searchOverlay"));
    s->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(!s->lockPending());
    QVERIFY(waitUntil([&] { return app.item("shell.searchOverlay") == nullptr; }));
    // With the lock closed before, leaving and returning closes nothing.
    emit s->searchRequested();
    QVERIFY(waitUntil([&] { return app.item("shell.searchOverlay") != nullptr; }));
    s->applicationStateChanged(Qt::ApplicationInactive);
    s->applicationStateChanged(Qt::ApplicationActive);
    QTest::qWait(100);
    QVERIFY(app.item("shell.searchOverlay"));
}

void TestUiShell::grabsOfThePages()
{
    ImportedLibrary lib(6, 8);
    LibraryFixture& f = lib.f;
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    AppState* appState = appStateOf(&app.view);
    const QList<QPair<int, QString>> pages = {{ShellState::Home, "home"},
                                              {ShellState::Live, "live"},
                                              {ShellState::Movies, "films"},
                                              {ShellState::Favorites, "favourites"}};
    for (const AppPalette palette : {AppPalette::mint, appPalette::all().at(5)}) {
        runTask(appState->setPalette(palette));
        for (const auto& [page, name] : pages) {
            s->navigate(page);
            QVERIFY(app.settled());
            const QString path = app.grab(QString("shell-%1-%2").arg(name, appPalette::name(palette)));
            QVERIFY(!path.isEmpty());
        }
    }
}

QTEST_MAIN(TestUiShell)
#include "tst_ui_shell.moc"
