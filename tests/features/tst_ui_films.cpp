// The films and series pages in the real shell over a library imported through the real
// importer from a loopback Xtream server (200 film groups, series groups, an adult group),
// posters served from loopback: the top-ten hero and the shelves, the keys along and between
// shelves, the recent series shelf, the hero's clock, the catalogue of a chosen group, the detail
// page with its resume question and its once-a-day provider fetch, and window grabs.

#include "tst_opening_shell.h"

#include "appearance/app_palette.h"
#include "appearance/player_preferences.h"
#include "base/clock.h"
#include "features/films/genre_shelves.h"
#include "features/films/media_detail_state.h"
#include "features/films/top_ten_hero.h"
#include "features/ui/focus_registry.h"
#include "data/title_key.h"
#include "support/film_provider.h"

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>


using namespace nuvaro;
using namespace nuvaro::test;

namespace {

struct FilmLibrary {
    LibraryFixture f;
    FakeFilmProvider provider;
    explicit FilmLibrary(const FilmLibraryShape& shape = {}) : provider(shape)
    {
        provider.importInto(f.store());
    }
    LibraryChannel entry(const QString& name)
    {
        for (const LibraryChannel& c : runTask(f.store().channels({.includeAdult = true, .search = name})))
            if (c.name == name)
                return c;
        return {};
    }
};

QQuickItem* findIn(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name && child->isVisible())
            return child;
        if (QQuickItem* found = findIn(child, name))
            return found;
    }
    return nullptr;
}

void sendKey(QQuickWindow* window, int key, bool repeat = false)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QGuiApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
    QGuiApplication::sendEvent(window, &release);
}

struct FilmsApp : ShellApp {
    using ShellApp::ShellApp;
    void key(int k) { QTest::keyClick(&view, Qt::Key(k)); }

    GenreShelvesState* shelves() { return view.findChild<GenreShelvesState*>(); }
    QQuickItem* shelfItem(const QString& name) { return item("shelf:" + name); }
    QQuickItem* poster(const QString& shelf, int index) { return findIn(shelfItem(shelf), QString("poster:%1").arg(index)); }
    QQuickItem* focusItem() { return view.activeFocusItem(); }
    // Switches to the page and waits until the shelves have their top row.
    bool openPage(int page)
    {
        state()->navigate(page);
        if (!settled())
            return false;
        return waitUntil([&] { return shelves() && shelves()->topReady(); }, 10000);
    }
    MediaDetailState* detail() { return view.findChild<MediaDetailState*>(); }
    // The category column's row of a group ("" with all: the "all" row).
    QQuickItem* categoryRow(const QString& group, bool all = false)
    {
        QQuickItem* column = item("shell.categories");
        QQuickItem* list = column ? column->property("list").value<QQuickItem*>() : nullptr;
        QQuickItem* content = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
        if (!content)
            return nullptr;
        for (QQuickItem* row : content->childItems())
            if (row->property("categoryRow").toBool() && row->property("all").toBool() == all
                && (all || row->property("group").toString() == group))
                return row;
        return nullptr;
    }
    int rowIndex(QQuickItem* row) { return row ? row->property("index").toInt() : -1; }
    // From the menu into the category column, then Right into the content.
    bool enterContent()
    {
        state()->enterPageRegion();
        if (!waitUntil([&] { return focused().startsWith("shell.category."); }))
            return false;
        FocusRegistry::instance()->focus(shell, "shell.category.0");
        key(Qt::Key_Right);
        const bool entered = waitUntil([&] { return state()->contentEntered(); });
        if (!entered)
            qWarning("focus on %s, entry %s", qPrintable(focused()),
                     state()->contentEntry() ? qPrintable(state()->contentEntry()->objectName()) : "none");
        return entered;
    }
};

QString grabTo(QQuickView& view, const QString& name)
{
    QTest::qWait(100);
    const QString path = artifactsDir() + "/" + name + ".png";
    const QImage image = view.grabWindow();
    return !image.isNull() && image.save(path) ? path : QString();
}

}  // namespace

class TestUiFilms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::instance()->setEnabled(false); }
    void filmsPageOpensOnTheHeroAndShelves();
    void fewRatedFilmsGiveNoHero();
    void allGroupsAdultGiveNoShelves();
    void leftOnTheFirstPosterLeavesOnce();
    void upAndDownMoveBetweenShelves();
    void historyReordersTheRecentShelfOnly();
    void heroClockStepsAndWaitsAfterTheUser();
    void chosenGroupShowsTheCatalogue();
    void clickOpensATileAndAPoster();
    void detailPlaysOrAsksToResume_data();
    void detailPlaysOrAsksToResume();
    void detailFetchesOncePerDay_data();
    void detailFetchesOncePerDay();
    void doublePressOpensOneDetailPage();
    void providerTextsStayPlain();
    void categoryColumnKeys();
    void pinningKeepsTheRowAndItsFocus();
    void adultGroupAsksForThePin();
    void grabsOfTheFilmsPages();
    // Last: once started, the Trakt service stays for the rest of the program.
    void traktTopRow_data();
    void traktTopRow();

private:
    // One service for both rows: the program's Trakt client keeps the address it started with.
    std::unique_ptr<FakeTraktTop> trakt_;
};

void TestUiFilms::filmsPageOpensOnTheHeroAndShelves()
{
    FilmLibrary lib;
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    QVERIFY(app.openPage(ShellState::Movies));
    GenreShelvesState* shelves = app.shelves();
    // The top ten from the first eight shelves; one shelf per non-adult group.
    QCOMPARE(shelves->top()->count(), 10);
    QVERIFY(shelves->heroMode());
    QCOMPARE(shelves->shelves()->count(), 200);
    QVERIFY(!shelves->shelves()->names().contains("XXX Adults"));
    // The page opens at its top: the hero and its buttons are in view.
    QVERIFY(app.item("films.hero"));
    QVERIFY(waitUntil([&] { return app.item("films.hero.watch") != nullptr; }));
    QQuickItem* watchButton = app.item("films.hero.watch");
    const QRectF watch = watchButton->mapRectToScene(QRectF(0, 0, watchButton->width(), watchButton->height()));
    QVERIFY2(watch.top() >= 0 && watch.bottom() <= app.view.height(), qPrintable(QString::number(watch.top())));
    QVERIFY(waitUntil([&] { return app.poster("Genre 000", 0) != nullptr; }));
    QCOMPARE(shelves->rowFor("Genre 000")->count(), 6);
    // The poster shows its picture from loopback and the rating badge.
    QQuickItem* art = nullptr;
    for (QQuickItem* child : app.poster("Genre 000", 0)->childItems())
        if (child->property("shown").isValid())
            art = child;
    QVERIFY(art);
    QVERIFY(waitUntil([&] { return art->property("shown").toString() == "picture"; }));
    QVERIFY(findIn(app.poster("Genre 000", 0), "poster.rating"));
    QVERIFY(lib.provider.posterRequests() > 0);
    // The first shelves were queried once each, shared by the top ten and the shelves.
    const int queried = shelves->queries();
    QVERIFY2(queried >= 8 && queried <= 14, qPrintable(QString::number(queried)));
    // The content entry is the hero's watch button; the banner describes the first poster.
    QVERIFY(app.enterContent());
    QVERIFY(waitUntil([&] { return app.focused() == "films.hero.watch"; }));
    QCOMPARE(shelves->focused().value("name").toString(), QString("Film 0.0"));
    // Down reaches the first shelf's posters.
    app.key(Qt::Key_Down);
    QVERIFY(waitUntil([&] { return app.focused().startsWith("poster:"); }));
}

void TestUiFilms::fewRatedFilmsGiveNoHero()
{
    FilmLibrary lib({.groups = 12, .perGroup = 4, .rated = 2});
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    QVERIFY(app.openPage(ShellState::Movies));
    QCOMPARE(app.shelves()->top()->count(), 2);
    QVERIFY(!app.shelves()->heroMode());
    QVERIFY(!app.item("films.hero"));
    // The first poster of the first shelf holds the content entry.
    QVERIFY(waitUntil([&] { return app.poster("Genre 000", 0) != nullptr; }));
    QVERIFY(app.enterContent());
    QVERIFY(waitUntil([&] { return app.focusItem() == app.poster("Genre 000", 0); }));
}

void TestUiFilms::allGroupsAdultGiveNoShelves()
{
    FilmLibrary lib({.groups = 5, .perGroup = 3, .allAdult = true});
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    app.state()->navigate(ShellState::Movies);
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.shelves() && app.shelves()->topReady(); }) || app.state()->entries().isEmpty());
    if (app.shelves()) {
        QCOMPARE(app.shelves()->shelves()->count(), 0);
        QCOMPARE(app.shelves()->top()->count(), 0);
    }
}

void TestUiFilms::leftOnTheFirstPosterLeavesOnce()
{
    FilmLibrary lib({.groups = 12, .perGroup = 4, .rated = 2});
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    QVERIFY(app.openPage(ShellState::Movies));
    QVERIFY(waitUntil([&] { return app.poster("Genre 000", 0) != nullptr; }));
    QVERIFY(app.enterContent());
    QVERIFY(waitUntil([&] { return app.focusItem() == app.poster("Genre 000", 0); }));
    // A held key's repeats do nothing on the first poster; the press itself leaves the content.
    sendKey(&app.view, Qt::Key_Left, true);
    sendKey(&app.view, Qt::Key_Left, true);
    QCOMPARE(app.focusItem(), app.poster("Genre 000", 0));
    sendKey(&app.view, Qt::Key_Right);
    QVERIFY(waitUntil([&] { return app.focusItem() == app.poster("Genre 000", 1); }));
    sendKey(&app.view, Qt::Key_Left);
    QVERIFY(waitUntil([&] { return app.focusItem() == app.poster("Genre 000", 0); }));
    sendKey(&app.view, Qt::Key_Left);
    QVERIFY(waitUntil([&] { return !app.state()->contentEntered(); }));
    QVERIFY(waitUntil([&] { return app.focused().startsWith("shell.category"); }));
    // A shelf does not wrap: right on the last poster keeps the focus.
    QVERIFY(app.enterContent());
    QVERIFY(waitUntil([&] { return app.focusItem() == app.poster("Genre 000", 0); }));
    for (int i = 0; i < 5; ++i)
        sendKey(&app.view, Qt::Key_Right);
    QVERIFY(waitUntil([&] { return app.focusItem() == app.poster("Genre 000", 3); }));
}

void TestUiFilms::upAndDownMoveBetweenShelves()
{
    FilmLibrary lib({.groups = 12, .perGroup = 4, .rated = 2});
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    QVERIFY(app.openPage(ShellState::Movies));
    QVERIFY(waitUntil([&] { return app.poster("Genre 001", 0) != nullptr; }));
    QVERIFY(app.enterContent());
    QVERIFY(waitUntil([&] { return app.focusItem() == app.poster("Genre 000", 0); }));
    app.key(Qt::Key_Down);
    QVERIFY(waitUntil([&] { return app.focusItem() == app.poster("Genre 001", 0); }));
    QCOMPARE(app.shelves()->focused().value("name").toString(), QString("Film 1.0"));
    app.key(Qt::Key_Down);
    QVERIFY(waitUntil([&] { return app.focusItem() == app.poster("Genre 002", 0); }));
    app.key(Qt::Key_Up);
    QVERIFY(waitUntil([&] { return app.focusItem() == app.poster("Genre 001", 0); }));
}

void TestUiFilms::historyReordersTheRecentShelfOnly()
{
    FilmLibrary lib({.groups = 12, .perGroup = 4, .rated = 2});
    const LibraryChannel a = lib.entry("Show 0.0"), b = lib.entry("Show 1.1");
    QVERIFY(!a.id.isEmpty() && !b.id.isEmpty());
    runTask(lib.f.store().progress("ep-a", 20000, a.id, a.sourceId));
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    QVERIFY(app.openPage(ShellState::Series));
    GenreShelvesState* shelves = app.shelves();
    QVERIFY(waitUntil([&] { return !shelves->recent().isEmpty(); }));
    QCOMPARE(shelves->shelves()->names().first(), GenreShelvesState::recentName);
    QVERIFY(waitUntil([&] { return app.poster("Shows 00", 0) != nullptr; }));
    QTest::qWait(200);
    const int queried = shelves->queries();
    // Another series watched: the recent shelf gains it first, the other shelves stay.
    runTask(app.state()->store()->progress("ep-b", 20000, b.id, b.sourceId));
    QVERIFY(waitUntil([&] { return shelves->recent().size() == 2; }));
    QCOMPARE(shelves->recent().first().id, b.id);
    QCOMPARE(shelves->rowFor(GenreShelvesState::recentName)->entries().first().id, b.id);
    QTest::qWait(200);
    QCOMPARE(shelves->queries(), queried);
}

void TestUiFilms::heroClockStepsAndWaitsAfterTheUser()
{
    auto clock = std::make_shared<ManualClock>();
    TopTenHeroState::setClockForTests(clock);
    Motion::instance()->setEnabled(true);
    FilmLibrary lib({.groups = 12, .perGroup = 4});
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    QVERIFY(app.openPage(ShellState::Movies));
    QVERIFY(waitUntil([&] { return app.view.findChild<TopTenHeroState*>() != nullptr; }));
    TopTenHeroState* hero = app.view.findChild<TopTenHeroState*>();
    QVERIFY(hero->running());
    QCOMPARE(hero->index(), 0);
    clock->advance(8999);
    hero->tick();
    QCOMPARE(hero->index(), 0);
    clock->advance(1);
    hero->tick();
    QCOMPARE(hero->index(), 1);
    // A step by the user: the next completion (9 s) does not step, the one after (18 s) does.
    QVERIFY(app.enterContent());
    QVERIFY(waitUntil([&] { return app.focused() == "films.hero.watch"; }));
    app.key(Qt::Key_Right);
    QCOMPARE(app.focused(), QString("films.hero.next"));
    app.key(Qt::Key_Return);
    QCOMPARE(hero->index(), 2);
    clock->advance(9000);
    hero->tick();
    QCOMPARE(hero->index(), 2);
    clock->advance(9000);
    hero->tick();
    QCOMPARE(hero->index(), 3);
    // Next and previous wrap around; right on next keeps the focus there.
    app.key(Qt::Key_Right);
    QCOMPARE(app.focused(), QString("films.hero.next"));
    const int n = hero->count();
    hero->step(n - 3);
    QCOMPARE(hero->index(), 0);
    hero->step(-1);
    QCOMPARE(hero->index(), n - 1);
    Motion::instance()->setEnabled(false);
    TopTenHeroState::setClockForTests(nullptr);
}

void TestUiFilms::chosenGroupShowsTheCatalogue()
{
    FilmLibrary lib({.groups = 12, .perGroup = 20, .rated = 2});
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    QVERIFY(app.openPage(ShellState::Movies));
    app.state()->chooseGroup("Genre 003");
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.item("films.catalogue") && app.item("tile:0"); }));
    QVERIFY(waitUntil([&] { return !app.shelves(); }));
    QCOMPARE(app.state()->entries().size(), 20);
    // 1280 wide less the folded menu's… whatever the width, the key rule follows the columns.
    QQuickItem* catalogue = app.item("films.catalogue");
    const int columns = catalogue->property("columns").toInt();
    QVERIFY(columns >= 3);
    QVERIFY(app.enterContent());
    QVERIFY(waitUntil([&] { return app.focusItem() && app.focusItem()->parentItem() == app.item("tile:0"); }));
    app.key(Qt::Key_Right);
    QVERIFY(waitUntil([&] { return app.focusItem()->parentItem() == app.item("tile:1"); }));
    app.key(Qt::Key_Return);
    QVERIFY(waitUntil([&] { return app.detail() != nullptr; }));
    QCOMPARE(app.detail()->name(), app.state()->entries().at(1).name);
    QVERIFY(waitUntil([&] { return app.focused() == "films.detail.play"; }));
    app.key(Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return app.detail() == nullptr && app.depth() == 1; }));
    // Left on a first-column tile leaves the content (the return from the detail page reloaded
    // the view; the first tile takes the focus again).
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.item("tile:0") != nullptr; }));
    app.item("tile:0")->childItems().first()->forceActiveFocus();
    QVERIFY(waitUntil([&] { return app.state()->contentEntered(); }));
    app.key(Qt::Key_Left);
    QVERIFY(waitUntil([&] { return !app.state()->contentEntered(); }));
}

void TestUiFilms::clickOpensATileAndAPoster()
{
    FilmLibrary lib({.groups = 4, .perGroup = 6});
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    QVERIFY(app.openPage(ShellState::Movies));
    QVERIFY(app.shelves()->heroMode());
    const auto click = [&](QQuickItem* item) {
        QTest::mouseClick(&app.view, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    };
    // While the menu is open the first click into the page only folds it; the next click on the
    // hero's watch button opens the title.
    QQuickItem* watch = app.item("films.hero.watch");
    QVERIFY(watch);
    click(watch);
    QVERIFY(waitUntil([&] { return app.state()->contentEntered(); }));
    QTest::qWait(100);
    QVERIFY(!app.detail());
    click(watch);
    QVERIFY(waitUntil([&] { return app.detail() != nullptr; }));
    QCOMPARE(app.detail()->name(), app.shelves()->top()->entries().at(app.view.findChild<TopTenHeroState*>()->index()).name);
    app.key(Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return app.detail() == nullptr && app.depth() == 1; }));
    // A poster of a shelf, once the page is scrolled down as far as the shelf.
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.poster("Genre 001", 1) != nullptr; }));
    QQuickItem* poster = app.poster("Genre 001", 1);
    const auto posterY = [&] { return poster->mapToScene(QPointF(0, poster->height())).y(); };
    QQuickItem* list = app.item("films.shelves.list");
    list->setProperty("contentY", list->property("contentY").toDouble() + posterY() - app.view.height() + 40);
    QTest::qWait(50);
    QVERIFY2(posterY() <= app.view.height(), qPrintable(QString::number(posterY())));
    if (!app.state()->contentEntered()) {
        click(poster);
        QVERIFY(waitUntil([&] { return app.state()->contentEntered(); }));
        QTest::qWait(100);
    }
    click(poster);
    QVERIFY(waitUntil([&] { return app.detail() != nullptr; }));
    QCOMPARE(app.detail()->name(), QString("Film 1.1"));
    app.key(Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return app.detail() == nullptr && app.depth() == 1; }));
    // A group chosen by a click in the category column (which takes clicks while the menu is
    // open), then a tile of its catalogue.
    app.state()->returnFromContent();
    QVERIFY(waitUntil([&] { return !app.state()->contentEntered() && app.categoryRow("Genre 002"); }));
    QTest::qWait(100);
    click(app.categoryRow("Genre 002"));
    QVERIFY(waitUntil([&] { return app.state()->selectedGroup() == std::optional<QString>("Genre 002"); }));
    QVERIFY(!app.state()->contentEntered());
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.item("tile:2") != nullptr; }));
    QTest::qWait(100);
    click(app.item("tile:2"));
    QVERIFY(waitUntil([&] { return app.state()->contentEntered(); }));
    QTest::qWait(100);
    click(app.item("tile:2"));
    QVERIFY(waitUntil([&] { return app.detail() != nullptr; }));
    QCOMPARE(app.detail()->name(), app.state()->entries().at(2).name);
}

void TestUiFilms::detailPlaysOrAsksToResume_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QString>("answer");  // "" none asked, "yes", "no", "dismiss"
    QTest::addColumn<qint64>("played");   // -1: nothing plays
    QTest::newRow("59,999 ms plays at once") << qint64(59'999) << "" << qint64(59'999);
    QTest::newRow("60,000 ms, yes continues") << qint64(60'000) << "yes" << qint64(60'000);
    QTest::newRow("60,000 ms, no from the start") << qint64(60'000) << "no" << qint64(0);
    QTest::newRow("60,000 ms, dismissed") << qint64(60'000) << "dismiss" << qint64(-1);
}

void TestUiFilms::detailPlaysOrAsksToResume()
{
    QFETCH(qint64, position);
    QFETCH(QString, answer);
    QFETCH(qint64, played);
    FilmLibrary lib({.groups = 3, .perGroup = 3, .rated = 2});
    LibraryChannel film = lib.entry("Film 1.1");
    runTask(lib.f.store().progress(film.id, position, std::nullopt, film.sourceId));
    film = lib.entry("Film 1.1");
    QCOMPARE(film.positionMs, position);
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    QList<qint64> starts;
    QObject::connect(app.opening(), &OpeningContent::playerOpened, &app.view,
                     [&](PlayerLaunch* launch) { starts << launch->setup().channel.positionMs; });
    app.opening()->openDetail(film);
    QVERIFY(waitUntil([&] { return app.focused() == "films.detail.play"; }));
    QCOMPARE(app.item("films.detail.play")->property("text").toString(),
             position >= 60'000 ? QString("Continue watching") : QString("Play"));
    app.key(Qt::Key_Return);
    if (!answer.isEmpty()) {
        QVERIFY(waitUntil([&] { return app.item("films.resume") != nullptr; }));
        QVERIFY(app.item("films.resume")->findChild<QQuickItem*>() != nullptr);
        QCOMPARE(app.focused(), QString("films.resume.yes"));
        if (answer == "no")
            app.key(Qt::Key_Left);
        if (answer == "dismiss")
            app.key(Qt::Key_Escape);
        else
            app.key(Qt::Key_Return);
    }
    if (played < 0) {
        QVERIFY(waitUntil([&] { return app.item("films.resume") == nullptr; }));
        QTest::qWait(200);
        QVERIFY(starts.isEmpty());
        QVERIFY(app.detail());
        return;
    }
    QVERIFY(waitUntil([&] { return starts.size() == 1; }));
    QCOMPARE(starts.first(), played);
    QVERIFY(waitUntil([&] { return app.detail() == nullptr; }));
}

void TestUiFilms::detailFetchesOncePerDay_data()
{
    QTest::addColumn<int>("ageHours");  // -1: never fetched
    QTest::addColumn<int>("requests");
    QTest::newRow("fetched 23 h ago") << 23 << 0;
    QTest::newRow("fetched 25 h ago") << 25 << 1;
    QTest::newRow("never fetched") << -1 << 1;
}

void TestUiFilms::detailFetchesOncePerDay()
{
    QFETCH(int, ageHours);
    QFETCH(int, requests);
    FilmLibrary lib({.groups = 3, .perGroup = 3, .rated = 2});
    LibraryChannel film = lib.entry("Film 2.0");
    if (ageHours >= 0) {
        MediaMetadata::Fields fields = film.metadata.fields();
        fields.fetchedAt = QDateTime::currentDateTimeUtc().addSecs(-ageHours * 3600);
        runTask(lib.f.store().cacheMediaMetadata(film, MediaMetadata(fields)));
        film = lib.entry("Film 2.0");
    }
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    app.opening()->openDetail(film);
    QVERIFY(waitUntil([&] { return app.detail() && !app.detail()->loading(); }, 10000));
    QCOMPARE(lib.provider.asked("get_vod_info"), requests);
    QCOMPARE(app.detail()->director(), requests ? QString("A. Director") : QString());
    QCOMPARE(app.item("films.detail.genre")->property("text").toString(),
             requests ? QString("Drama") : QString("Genre 002"));
    QVERIFY(!app.detail()->failed());
}

void TestUiFilms::doublePressOpensOneDetailPage()
{
    FilmLibrary lib({.groups = 3, .perGroup = 3, .rated = 2});
    const LibraryChannel film = lib.entry("Film 0.1");
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    app.opening()->openDetail(film);
    app.opening()->openDetail(film);
    QVERIFY(waitUntil([&] { return app.detail() != nullptr; }));
    QTest::qWait(200);
    QCOMPARE(app.depth(), 2);
    QCOMPARE(app.view.findChildren<MediaDetailState*>().size(), 1);
}

namespace {

// Every shown text item below the root that holds one of the marked-up texts, with whether it
// shows it as plain text.
void markedTexts(QQuickItem* root, QList<QPair<QString, bool>>& out)
{
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible())
            continue;
        const QVariant format = child->property("textFormat");
        const QString text = child->property("text").toString();
        if (format.isValid() && text.contains(QLatin1Char('<')))
            out << qMakePair(text, format.toInt() == 0);  // Text.PlainText
        markedTexts(child, out);
    }
}

}  // namespace

void TestUiFilms::providerTextsStayPlain()
{
    FilmLibrary lib({.groups = 4, .perGroup = 4, .markup = true});
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    QVERIFY(app.openPage(ShellState::Movies));
    QVERIFY(waitUntil([&] { return app.poster("<u>Genre 000</u>", 0) != nullptr; }));
    QVERIFY(app.enterContent());
    app.key(Qt::Key_Down);  // the banner describes a focused poster
    QVERIFY(waitUntil([&] { return app.focused().startsWith("poster:"); }));
    QList<QPair<QString, bool>> shelves;
    markedTexts(app.view.contentItem(), shelves);
    // Names and group names as written, on the hero, the banner and the shelves.
    QStringList seen;
    for (const auto& [text, plain] : shelves) {
        QVERIFY2(plain, qPrintable(text));
        seen << text;
    }
    QVERIFY(seen.contains("<u>Genre 000</u>"));
    QVERIFY(seen.contains("<b>Film 0.0</b>") || seen.contains("<b>Film 0.1</b>"));
    // The detail page with the provider's details (every marked-up text there as written).
    app.opening()->openDetail(lib.entry("<b>Film 1.1</b>"));
    QVERIFY(waitUntil([&] { return app.detail() && !app.detail()->loading(); }, 10000));
    QVERIFY(!app.detail()->director().isEmpty());
    QTest::qWait(100);
    QList<QPair<QString, bool>> detail;
    markedTexts(app.navigator()->top(), detail);
    seen.clear();
    for (const auto& [text, plain] : detail) {
        QVERIFY2(plain, qPrintable(text));
        seen << text;
    }
    QVERIFY2(seen.contains("<b>Film 1.1</b>"), qPrintable(seen.join(" | ")));
}

void TestUiFilms::categoryColumnKeys()
{
    FilmLibrary lib({.groups = 12, .perGroup = 4, .rated = 2});
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    QVERIFY(app.openPage(ShellState::Movies));
    app.state()->enterPageRegion();
    QVERIFY(waitUntil([&] { return app.focusItem() == app.categoryRow({}, true); }));
    // Up on the first row keeps the focus there (the key does not reach the header).
    app.key(Qt::Key_Up);
    QCOMPARE(app.focusItem(), app.categoryRow({}, true));
    // Right on "all" goes straight into the content.
    app.key(Qt::Key_Right);
    QVERIFY(waitUntil([&] { return app.state()->contentEntered(); }));
    QVERIFY(app.focused() != QString("category-pin"));
    // Back in the column on the row left; Down to a group row, Right to its pin, Right again
    // into the content.
    app.key(Qt::Key_Left);
    QVERIFY(waitUntil([&] { return !app.state()->contentEntered(); }));
    QVERIFY(waitUntil([&] { return app.focusItem() == app.categoryRow({}, true); }));
    app.key(Qt::Key_Down);
    QQuickItem* first = app.categoryRow(app.state()->categories().first());
    QCOMPARE(app.focusItem(), first);
    app.key(Qt::Key_Right);
    QCOMPARE(app.focused(), QString("category-pin"));
    QVERIFY(first->isAncestorOf(app.focusItem()));
    // Left returns to the row; Right, Right enters the content.
    app.key(Qt::Key_Left);
    QCOMPARE(app.focusItem(), first);
    app.key(Qt::Key_Right);
    app.key(Qt::Key_Right);
    QVERIFY(waitUntil([&] { return app.state()->contentEntered(); }));
    // Coming back lands on the row that was focused last (from its pin: the row itself).
    app.key(Qt::Key_Left);
    QVERIFY(waitUntil([&] { return !app.state()->contentEntered(); }));
    QVERIFY(waitUntil([&] { return app.focusItem() == first; }));
    // Down through every row stops on the last one; the key is consumed there.
    for (int i = 0; i < app.state()->categories().size() + 3; ++i)
        app.key(Qt::Key_Down);
    QQuickItem* last = app.categoryRow(app.state()->categories().last());
    QVERIFY(waitUntil([&] { return app.focusItem() == last; }));
    app.key(Qt::Key_Down);
    QCOMPARE(app.focusItem(), last);
    // Up from a pin button moves to the row above, not to another pin.
    app.key(Qt::Key_Right);
    QCOMPARE(app.focused(), QString("category-pin"));
    app.key(Qt::Key_Up);
    const QString above = app.state()->categories().at(app.state()->categories().size() - 2);
    QCOMPARE(app.focusItem(), app.categoryRow(above));
}

void TestUiFilms::pinningKeepsTheRowAndItsFocus()
{
    FilmLibrary lib({.groups = 12, .perGroup = 4, .rated = 2});
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    QVERIFY(app.openPage(ShellState::Movies));
    const QString group = app.state()->categories().at(5);
    QPointer<QQuickItem> row = app.categoryRow(group);
    QVERIFY(row);
    QCOMPARE(app.rowIndex(row), 6);
    row->forceActiveFocus();
    app.key(Qt::Key_Right);
    QCOMPARE(app.focused(), QString("category-pin"));
    QPointer<QQuickItem> pin = app.focusItem();
    app.key(Qt::Key_Return);
    // Pinned groups come first: the same row (not a new one) moves up and keeps its focus.
    QVERIFY(waitUntil([&] { return app.state()->pinned().contains(group); }));
    QVERIFY(waitUntil([&] { return app.state()->categories().first() == group; }));
    QVERIFY(waitUntil([&] { return app.rowIndex(row) == 1; }));
    QCOMPARE(app.categoryRow(group), row.data());
    QCOMPARE(app.focusItem(), pin.data());
    QVERIFY(row->property("pinned").toBool());
    QCOMPARE(runTask(lib.f.store().pinnedCategories("vod")), QStringList{group});
    // Unpinned again: back to its place, still focused.
    app.key(Qt::Key_Return);
    QVERIFY(waitUntil([&] { return !app.state()->pinned().contains(group); }));
    QVERIFY(waitUntil([&] { return app.rowIndex(row) == 6; }));
    QCOMPARE(app.focusItem(), pin.data());
    QVERIFY(!row->property("pinned").toBool());
}

void TestUiFilms::adultGroupAsksForThePin()
{
    FilmLibrary lib({.groups = 6, .perGroup = 3, .rated = 2});
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    runTask(app.parental()->ready());
    runTask(app.parental()->createPin("1357"));
    app.parental()->lock();
    QVERIFY(app.openPage(ShellState::Movies));
    QPointer<QQuickItem> adult = app.categoryRow("XXX Adults");
    QVERIFY(adult);
    QVERIFY(adult->property("locked").toBool());
    QVERIFY(!app.categoryRow(app.state()->categories().first())->property("locked").toBool());
    adult->forceActiveFocus();
    // Refused: nothing chosen, the column and its row stay.
    app.key(Qt::Key_Return);
    QVERIFY(waitUntil([&] { return app.item("parental.cancel") != nullptr; }));
    app.item("parental.cancel")->forceActiveFocus();
    app.key(Qt::Key_Return);
    QVERIFY(waitUntil([&] { return app.item("parental.dialog") == nullptr; }));
    QTest::qWait(100);
    QVERIFY(!app.state()->hasSelectedGroup());
    QVERIFY(app.item("shell.categories")->isVisible());
    QVERIFY(adult);
    QVERIFY(app.shelves());
    // Granted: the group is chosen and its catalogue shows.
    adult->forceActiveFocus();
    app.key(Qt::Key_Return);
    QVERIFY(waitUntil([&] { return app.item("parental-current-pin") != nullptr; }));
    app.item("parental-current-pin")->forceActiveFocus();
    app.type("1357");
    app.item("parental-submit")->forceActiveFocus();
    app.key(Qt::Key_Return);
    QVERIFY(waitUntil([&] { return app.state()->hasSelectedGroup(); }));
    QCOMPARE(app.state()->selectedGroup(), std::optional<QString>("XXX Adults"));
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.item("films.catalogue") && app.item("tile:0"); }));
}

void TestUiFilms::grabsOfTheFilmsPages()
{
    // Few enough groups that the locked adult group shows at the column's end.
    FilmLibrary lib({.groups = 8, .perGroup = 10});
    for (const AppPalette p : {AppPalette::mint, appPalette::all().at(5)}) {
        const QString palette = appPalette::name(p);
        FilmsApp app(lib.f.keychain());
        QVERIFY(app.settled());
        runTask(appStateOf(&app.view)->setPalette(p));
        QVERIFY(app.openPage(ShellState::Movies));
        QVERIFY(waitUntil([&] { return app.poster("Genre 000", 0) != nullptr; }));
        QTest::qWait(300);
        QVERIFY(!grabTo(app.view, "films-shelves-" + palette).isEmpty());
        // The column with a pinned group first and the locked adult group last, a row focused.
        if (!app.state()->pinned().contains("Genre 004"))
            app.state()->requestTogglePin("Genre 004");
        QVERIFY(waitUntil([&] { return app.categoryRow("Genre 004") && app.rowIndex(app.categoryRow("Genre 004")) == 1; }));
        QVERIFY(app.categoryRow("XXX Adults") && app.categoryRow("XXX Adults")->isVisible());
        app.categoryRow(app.state()->categories().at(2))->forceActiveFocus();
        QVERIFY(!grabTo(app.view, "films-categories-" + palette).isEmpty());
        app.state()->chooseGroup("Genre 002");
        QVERIFY(app.settled());
        QVERIFY(waitUntil([&] { return app.item("tile:0") != nullptr; }));
        QTest::qWait(300);
        QVERIFY(!grabTo(app.view, "films-catalogue-" + palette).isEmpty());
        app.opening()->openDetail(app.state()->entries().first());
        QVERIFY(waitUntil([&] { return app.detail() && !app.detail()->loading(); }));
        QTest::qWait(300);
        QVERIFY(!grabTo(app.view, "films-detail-" + palette).isEmpty());
    }
}

void TestUiFilms::traktTopRow_data()
{
    QTest::addColumn<bool>("traktOn");
    QTest::newRow("Trakt off: the library's top ten") << false;
    QTest::newRow("Trakt on: the Trakt top list") << true;
}

void TestUiFilms::traktTopRow()
{
    QFETCH(bool, traktOn);
    if (!trakt_)
        trakt_ = std::make_unique<FakeTraktTop>(QStringList{"Film 0.1", "Nowhere Land", "Film 1.2", "Film 2.0"});
    FakeTraktTop& trakt = *trakt_;
    FilmLibrary lib({.groups = 6, .perGroup = 4});
    if (!traktOn)
        runTask(lib.f.store().setPreference("ui.trakt", "false"));
    FilmsApp app(lib.f.keychain());
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return trakt.trustPictures(); }));
    QVERIFY(app.openPage(ShellState::Movies));
    GenreShelvesState* shelves = app.shelves();
    if (!traktOn) {
        QVERIFY(!shelves->fromTrakt());
        QCOMPARE(shelves->top()->count(), 10);
        QVERIFY(shelves->top()->entries().first().name.startsWith("Film "));
        QCOMPARE(trakt.requests(), 0);
        return;
    }
    QVERIFY(shelves->fromTrakt());
    QCOMPARE(shelves->top()->count(), 4);
    QCOMPARE(shelves->top()->entries().at(1).name, QString("Nowhere Land"));
    QVERIFY(shelves->hasTraktMatch(0));
    QVERIFY(!shelves->hasTraktMatch(1));
    QVERIFY(!shelves->traktRatingLabel(0).isEmpty());
    QVERIFY(FakeTraktTop::pictureStored(shelves->traktImage(0)));
    // Watch on a title with a library match opens that film's detail page.
    QVERIFY(app.enterContent());
    QVERIFY(waitUntil([&] { return app.focused() == "films.hero.watch"; }));
    app.key(Qt::Key_Return);
    QVERIFY(waitUntil([&] { return app.detail() != nullptr; }));
    QCOMPARE(app.detail()->name(), QString("Film 0.1"));
    app.key(Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return app.detail() == nullptr && app.depth() == 1; }));
    QVERIFY(app.settled());
    // Without a match it searches the library for the title.
    TopTenHeroState* hero = app.view.findChild<TopTenHeroState*>();
    QVERIFY(hero);
    while (hero->index() != 1)
        hero->step(1);
    hero->watch();
    QVERIFY(waitUntil([&] { return app.state()->searchText() == titleKey("Nowhere Land").key; }));
    QCOMPARE(app.depth(), 1);
}

QTEST_MAIN(TestUiFilms)
#include "tst_ui_films.moc"
