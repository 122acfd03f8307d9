// The library shell in the real application window under Xvfb: the start on Favourites, the menu
// through every page, the category hand-over with queued moves, the search pause, paging, adult
// groups, the unreadable library and its reset, and window grabs of the pages in two palettes.

#include "tst_ui_kit_scene.h"

#include "appearance/app_palette.h"
#include "data/keychain_store.h"
#include "features/app/app_main.h"
#include "features/app/app_state.h"
#include "features/shell/shell_state.h"
#include "features/ui/motion.h"
#include "support/library_fixtures.h"

#include <QQmlComponent>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

LibraryChannel entry(const QString& id, const QString& name, const QString& group, const QString& kind,
                     bool favorite = false, qint64 seenAt = 0)
{
    LibraryChannel c = makeChannel(id, name, group, kind);
    c.favorite = favorite;
    c.seenAt = seenAt;
    return c;
}

// A library of `groups` live groups of `perGroup` channels, an adult group, films and series.
void fillLibrary(LibraryFixture& f, int groups = 40, int perGroup = 30)
{
    QList<LibraryChannel> all;
    for (int g = 0; g < groups; ++g)
        for (int i = 0; i < perGroup; ++i) {
            const QString id = QString("live-%1-%2").arg(g).arg(i);
            all << entry(id, QString("Channel %1.%2").arg(g).arg(i), QString("Group %1").arg(g, 2, 10, QChar('0')),
                         "live", i == 0 && g < 3, i == 1 && g < 2 ? 1000 + g : 0);
        }
    for (int i = 0; i < 5; ++i)
        all << entry(QString("adult-%1").arg(i), QString("Hidden %1").arg(i), "XXX Adults", "live", i == 0);
    for (int i = 0; i < 12; ++i)
        all << entry(QString("film-%1").arg(i), QString("<b>Film</b> %1").arg(i), "Drama", "vod", i == 0, i == 1 ? 9000 : 0);
    for (int i = 0; i < 4; ++i)
        all << entry(QString("series-%1").arg(i), QString("Series %1").arg(i), "Crime", "series");
    f.insert(makeSource("src", "Provider"), all);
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

    // The shell inside the root application's frame (placed there by the frame itself once it
    // holds it; until then by the test).
    void mount()
    {
        shell = FocusRegistry::find(&view, "shell.library");
        if (shell)
            return;
        QQuickItem* frame = FocusRegistry::find(&view, "shell.frame");
        QVERIFY(frame);
        QQmlComponent component(view.engine(), QUrl("qrc:/Nuvaro/LibraryShell.qml"));
        if (component.isError())
            qWarning("%s", qPrintable(component.errorString()));
        QObject* made = component.createWithInitialProperties(
            {{"appState", QVariant::fromValue(appStateOf(&view))}}, qmlContext(frame));
        QVERIFY2(made, qPrintable(component.errorString()));
        shell = qobject_cast<QQuickItem*>(made);
        shell->setParent(frame);
        shell->setParentItem(frame);
        shell->setSize(frame->size());
        QObject::connect(frame, &QQuickItem::widthChanged, shell, [this, frame] { shell->setSize(frame->size()); });
        QObject::connect(frame, &QQuickItem::heightChanged, shell, [this, frame] { shell->setSize(frame->size()); });
        QMetaObject::invokeMethod(shell, "forceActiveFocus");
        frame->forceActiveFocus();
        shell->forceActiveFocus();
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
    QString grab(const QString& name)
    {
        QTest::qWait(50);
        const QString dir = QStringLiteral(NUVARO_BINARY_DIR) + QStringLiteral("/tests/artefacts");
        QDir().mkpath(dir);
        const QString path = dir + "/" + name + ".png";
        const QImage image = view.grabWindow();
        return image.save(path) ? path : QString();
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
    void unreadableLibraryResets();
    void grabsOfThePages();
};

void TestUiShell::startsOnFavouritesWithTheMenuFocused()
{
    LibraryFixture f;
    fillLibrary(f);
    ShellApp app(f.keychain());
    QVERIFY(app.shell);
    QVERIFY(app.settled());
    ShellState* s = app.state();
    QCOMPARE(s->currentPage(), int(ShellState::Favorites));
    QVERIFY(waitUntil([&] { return app.focused() == "shell.menu.4"; }));
    // The favourites of every kind, adult ones left out.
    QStringList ids;
    for (const LibraryChannel& c : s->entries())
        ids << c.id;
    ids.sort();
    QCOMPARE(ids, (QStringList{"film-0", "live-0-0", "live-1-0", "live-2-0"}));
    QVERIFY(app.item("shell.row.0"));
    QCOMPARE(app.item("shell.title")->property("text").toString(), QString("Favourites"));
}

void TestUiShell::menuReachesEveryPage()
{
    LibraryFixture f;
    fillLibrary(f);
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
    LibraryFixture f;
    fillLibrary(f, 45, 200);  // large enough that the page is still loading while keys arrive
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    QVERIFY(waitUntil([&] { return app.focused() == "shell.menu.4"; }));
    app.key(Qt::Key_Down);
    QCOMPARE(app.focused(), QString("shell.menu.1"));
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
    LibraryFixture f;
    fillLibrary(f, 45, 200);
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
    LibraryFixture f;
    fillLibrary(f, 3, 150);
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    s->navigate(ShellState::Live);
    QVERIFY(app.settled());
    QCOMPARE(int(s->entries().size()), 100);
    QVERIFY(s->hasMore());

    // Scrolling near the end of the list appends the next 100.
    auto* rows = app.item("shell.rows");
    QVERIFY(rows);
    QMetaObject::invokeMethod(rows, "positionViewAtEnd");
    QVERIFY(waitUntil([&] { return s->entries().size() == 200; }));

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
    LibraryFixture f;
    fillLibrary(f, 2, 5);
    {
        ShellApp app(f.keychain());
        QVERIFY(app.settled());
        ShellState* s = app.state();
        s->navigate(ShellState::Live);
        QVERIFY(app.settled());
        // Row 1 of the live list ("Channel 0.1") is no favourite; its star makes it one.
        QQuickItem* star = FocusRegistry::find(app.item("shell.row.1"), "shell.row.favorite");
        QVERIFY(star);
        QTest::mouseClick(&app.view, Qt::LeftButton, {}, star->mapToScene({24, 24}).toPoint());
        QVERIFY(waitUntil([&] {
            return s->runningTasks() == 0 && s->entries().size() > 1 && s->entries()[1].favorite;
        }));
    }
    ShellApp again(f.keychain());
    QVERIFY(again.settled());
    QStringList ids;
    for (const LibraryChannel& c : again.state()->entries())
        ids << c.id;
    QVERIFY2(ids.contains("live-0-1"), qPrintable(ids.join(",")));
}

void TestUiShell::adultGroupsStayOut()
{
    LibraryFixture f;
    fillLibrary(f, 2, 5);
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    s->navigate(ShellState::Live);
    QVERIFY(app.settled());
    QCOMPARE(s->categories().last(), QString("XXX Adults"));
    for (const LibraryChannel& c : s->entries())
        QVERIFY(!c.id.startsWith("adult"));
    s->chooseGroup("XXX Adults");
    QVERIFY(app.settled());
    QCOMPARE(s->entries().size(), 0);
    QVERIFY(app.item("shell.empty")->isVisible());
}

void TestUiShell::providerTextsArePlain()
{
    LibraryFixture f;
    fillLibrary(f, 1, 1);
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    app.state()->navigate(ShellState::Movies);
    QVERIFY(app.settled());
    QQuickItem* title = FocusRegistry::find(app.item("shell.row.0"), "focusCardTile.title");
    QVERIFY(title);
    QCOMPARE(title->property("text").toString(), QString("<b>Film</b> 0"));
    QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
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

void TestUiShell::unreadableLibraryResets()
{
    LibraryFixture f;
    fillLibrary(f, 2, 3);
    f.keychain().setItem(SecretVault::kKeyItem, QString::fromLatin1(QByteArray(32, 'z').toBase64()));
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    ShellState* s = app.state();
    QVERIFY(waitUntil([&] { return s->unreadableLibrary(); }));
    QVERIFY(app.item("shell.unreadable"));
    QVERIFY(waitUntil([&] { return app.item("shell.snackBar")->property("shown").toBool(); }));
    QCOMPARE(app.item("shell.snackBar")->property("text").toString(),
             QString("Secure storage could not be opened. Restart the app."));
    QTest::mouseClick(&app.view, Qt::LeftButton, {},
                      app.item("shell.resetLibrary")->mapToScene({20, 20}).toPoint());
    QVERIFY(waitUntil([&] { return app.item("shell.confirm.yes") != nullptr; }));
    QCOMPARE(app.focused(), QString("shell.confirm.cancel"));
    QTest::mouseClick(&app.view, Qt::LeftButton, {}, app.item("shell.confirm.yes")->mapToScene({20, 20}).toPoint());
    QVERIFY(waitUntil([&] { return !s->unreadableLibrary(); }));
    QVERIFY(app.settled());
    QCOMPARE(s->entryCount(), qint64(0));
    QVERIFY(waitUntil([&] { return app.item("shell.welcome") != nullptr; }));
}

void TestUiShell::grabsOfThePages()
{
    LibraryFixture f;
    fillLibrary(f, 6, 8);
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
