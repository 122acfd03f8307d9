// The shell in Arabic (a right-to-left layout) and in the light brightness, in the real
// application window under Xvfb: the menu at the right with the page beside it, the header's
// actions clear of the brand, the arrows moving the focus the way they point, every page and the
// overlays laid out, a right-to-left marquee, the light theme's menu and focus colours read
// against what is really on screen, and grabs of all of it for the test pictures.

#include "tst_ui_kit_scene.h"

#include "appearance/app_palette.h"
#include "appearance/contrast.h"
#include "appearance/theme.h"
#include "data/keychain_store.h"
#include "features/app/app_main.h"
#include "features/app/app_state.h"
#include "features/dialogs/import_dialog.h"
#include "features/dialogs/parental_pin.h"
#include "features/shell/shell_state.h"
#include "features/ui/motion.h"
#include "support/library_fixtures.h"

#include <QTest>

#include <algorithm>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// A small library: live channels in three groups, films and series, a few favourites and a few
// seen entries; names in Arabic and in Latin letters.
void fillLibrary(LibraryFixture& f)
{
    QList<LibraryChannel> entries;
    const QStringList groups = {QStringLiteral("أخبار"), QStringLiteral("رياضة"), QStringLiteral("Kids")};
    for (int g = 0; g < groups.size(); ++g)
        for (int i = 0; i < 6; ++i)
            entries << makeChannel(QString("l%1.%2").arg(g).arg(i), QStringLiteral("قناة %1.%2").arg(g).arg(i), groups[g]);
    for (int i = 0; i < 6; ++i)
        entries << makeChannel(QString("m%1").arg(i), QStringLiteral("فيلم %1").arg(i), QStringLiteral("دراما"), "vod");
    for (int i = 0; i < 4; ++i)
        entries << makeChannel(QString("s%1").arg(i), QString("Series %1").arg(i), "Crime", "series");
    for (LibraryChannel& c : entries) {
        if (c.id == "l0.0" || c.id == "l1.0" || c.id == "m0")
            c.favorite = true;
        if (c.id == "l0.1" || c.id == "m1") {
            c.positionMs = 60'000;
            c.seenAt = 1'700'000'000'000;
        }
    }
    f.insert(makeSource("src", "Provider"), entries);
}

// The side a text lines up with, as drawn.
int alignmentOf(QQuickItem* text) { return text ? text->property("effectiveHorizontalAlignment").toInt() : -1; }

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
        waitUntil([&] { return (shell = FocusRegistry::find(&view, "shell.library")) != nullptr; });
    }
    ~ShellApp()
    {
        if (ShellState* s = state()) {
            s->dispose();
            waitUntil([&] { return s->runningTasks() == 0 && s->store()->activeReaders() == 0; });
        }
    }
    ShellState* state() const { return shell ? shell->property("shellState").value<ShellState*>() : nullptr; }
    AppState* appState() { return appStateOf(&view); }
    QQuickItem* item(const QString& name) { return FocusRegistry::find(&view, name); }
    QString focused() { return FocusRegistry::focusedName(&view); }
    void key(int k) { QTest::keyClick(&view, Qt::Key(k)); }
    bool settled()
    {
        return waitUntil([&] {
            ShellState* s = state();
            return s && !s->loading() && !s->sectionLoading() && s->runningTasks() == 0;
        });
    }
    // The item's rectangle in window coordinates.
    QRectF rect(const QString& name)
    {
        QQuickItem* i = item(name);
        return i ? i->mapRectToScene(QRectF(0, 0, i->width(), i->height())) : QRectF();
    }
    QString grab(const QString& name)
    {
        QTest::qWait(80);
        const QString path = artifactsDir() + "/" + name + ".png";
        const QImage image = view.grabWindow();
        return !image.isNull() && image.save(path) ? path : QString();
    }
};

// The preferences are written before the application opens the folder.
void store(LibraryFixture& f, const QString& key, const QString& value) { runTask(f.store().setPreference(key, value)); }

}  // namespace

class TestUiShellRtl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::instance()->setEnabled(false); }
    void arabicMenuAtTheRightPageBesideIt();
    void arabicArrowsMoveTheWayTheyPoint();
    void arabicPagesAndOverlays_data();
    void arabicPagesAndOverlays();
    void arabicWelcome();
    void arabicDialogs();
    void rightToLeftMarqueeStartsAtTheRight();
    void arabicPlayerChrome();
    void lightThemeMenuAndFocusAreReadable_data();
    void lightThemeMenuAndFocusAreReadable();
};

void TestUiShellRtl::arabicMenuAtTheRightPageBesideIt()
{
    LibraryFixture f;
    fillLibrary(f);
    store(f, "locale", "ar");
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.appState()->rightToLeft(); }));
    QVERIFY(app.settled());
    const double w = app.view.width();

    // The menu stands at the right edge, the page area fills the rest to its left.
    const QRectF menu = app.rect("main-menu");
    QCOMPARE(menu.width(), 220.0);
    QCOMPARE(menu.right(), w);
    const QRectF page = app.rect("shell.pageRegion");
    QCOMPARE(page.left(), 0.0);
    QCOMPARE(page.right(), menu.left());

    // The brand sits in the menu; the header's actions at the far (left) end of the page, clear
    // of it, and the title next to the menu.
    const QRectF brand = app.rect("shell.brand");
    QVERIFY(menu.contains(brand));
    QVERIFY(brand.right() > menu.center().x());  // its start is the menu's right side
    const QRectF actions = app.rect("shell.headerActions");
    QVERIFY(actions.width() > 0);
    QVERIFY(!actions.intersects(brand));
    QVERIFY(actions.right() < menu.left());
    QVERIFY(actions.left() < w / 2);
    const QRectF title = app.rect("shell.title");
    QVERIFY(title.left() > actions.right());
    QVERIFY(title.right() <= menu.left());

    // The rows fill the page area; their texts line up at the right, the start of the layout.
    const QRectF row = app.rect("shell.row.0");
    QVERIFY(row.width() > 900);
    QVERIFY(page.contains(row.center()));
    QCOMPARE(alignmentOf(FocusRegistry::find(app.item("shell.row.0"), "focusCardTile.title")), int(Qt::AlignRight));
    QCOMPARE(alignmentOf(app.item("shell.title")), int(Qt::AlignRight));

    // The current page's bar is at the entry's start edge: the right.
    app.key(Qt::Key_Left);
    QVERIFY2(waitUntil([&] { return app.focused() == "shell.row.0"; }), qPrintable(app.focused()));
    QQuickItem* entry = app.item("shell.menu.4");
    QQuickItem* bar = FocusRegistry::find(entry, "shell.menu.bar");
    QVERIFY(bar && bar->isVisible());
    const QRectF barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    const QRectF entryRect = entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height()));
    QCOMPARE(barRect.right(), entryRect.right());
    QVERIFY(app.grab("shell-ar-favourites").size() > 0);
}

void TestUiShellRtl::arabicArrowsMoveTheWayTheyPoint()
{
    LibraryFixture f;
    fillLibrary(f);
    store(f, "locale", "ar");
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.appState()->rightToLeft(); }));
    ShellState* s = app.state();
    QVERIFY(waitUntil([&] { return app.focused() == "shell.menu.4"; }));

    // Favourites: Left goes into the page (which lies to the left), Right comes back to the menu.
    app.key(Qt::Key_Left);
    QVERIFY2(waitUntil([&] { return app.focused() == "shell.row.0"; }), qPrintable(app.focused()));
    app.key(Qt::Key_Right);
    QVERIFY(waitUntil([&] { return app.focused() == "shell.menu.4"; }));
    // Up and down keep walking the menu in its order.
    app.key(Qt::Key_Down);
    QCOMPARE(app.focused(), QString("shell.menu.1"));

    // Live TV: the category column stands between the menu and the channels, the hand-over
    // puts the focus on its first row, Left goes on to the channels.
    app.key(Qt::Key_Return);
    QVERIFY(app.settled());
    QCOMPARE(s->currentPage(), int(ShellState::Live));
    QVERIFY(waitUntil([&] { return app.focused() == "shell.category.0"; }));
    const QRectF menu = app.rect("main-menu");
    const QRectF categories = app.rect("shell.categories");
    const QRectF content = app.rect("shell.content");
    QCOMPARE(categories.width(), 300.0);
    QCOMPARE(categories.right(), menu.left());
    QVERIFY(content.width() > 500);
    QVERIFY(content.right() <= categories.left() + 1);
    QVERIFY(app.grab("shell-ar-live").size() > 0);
    // Every category name lines up at the right, Latin ones ("Kids") too.
    for (int i = 0; i < 4; ++i) {
        QQuickItem* text = FocusRegistry::find(app.item(QString("shell.category.%1").arg(i)), "marquee.text");
        QVERIFY(text);
        const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        QCOMPARE(alignmentOf(text), int(Qt::AlignRight));
        QVERIFY2(std::abs(box.right() - (categories.right() - 24)) < 2, qPrintable(text->property("text").toString()));
    }
    app.key(Qt::Key_Down);
    QCOMPARE(app.focused(), QString("shell.category.1"));
    app.key(Qt::Key_Right);  // back towards the menu
    QVERIFY(waitUntil([&] { return s->menuFocused(); }));
    QCOMPARE(app.focused(), QString("shell.menu.1"));
    app.key(Qt::Key_Left);  // the current page's entry: into the page again
    QVERIFY(waitUntil([&] { return app.focused().startsWith("shell.category."); }));
    // Left points into the content; a group row's pin button comes first on the way.
    app.key(Qt::Key_Left);
    if (app.focused() == "category-pin")
        app.key(Qt::Key_Left);
    QVERIFY2(waitUntil([&] { return app.focused().startsWith("live.cell."); }), qPrintable(app.focused()));
    // The menu and the categories fold away; the live page takes the whole width.
    QVERIFY(waitUntil([&] { return s->menuHidden(); }));
    QVERIFY(app.grab("shell-ar-live-channels").size() > 0);
    const QRectF row = app.rect("live.page");
    QCOMPARE(row.left(), 0.0);
    QCOMPARE(row.right(), double(app.view.width()));
    // Left points away from the categories: the focus stays on the channel while the guide moves
    // on half an hour. Right points back: the first undoes that, the next returns to them.
    const QString channel = app.focused();
    app.key(Qt::Key_Left);
    QTest::qWait(100);
    QCOMPARE(app.focused(), channel);
    app.key(Qt::Key_Right);
    QTest::qWait(100);
    QCOMPARE(app.focused(), channel);
    app.key(Qt::Key_Right);
    QVERIFY(waitUntil([&] { return app.focused().startsWith("shell.category."); }));
}

void TestUiShellRtl::arabicPagesAndOverlays_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::newRow("history") << int(ShellState::Home) << "history";
    QTest::newRow("films") << int(ShellState::Movies) << "films";
    QTest::newRow("series") << int(ShellState::Series) << "series";
    QTest::newRow("settings") << int(ShellState::Settings) << "settings";
}

void TestUiShellRtl::arabicPagesAndOverlays()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    LibraryFixture f;
    fillLibrary(f);
    store(f, "locale", "ar");
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.appState()->rightToLeft(); }));
    ShellState* s = app.state();
    s->navigate(page);
    QVERIFY(app.settled());
    QTest::qWait(100);
    const QRectF menu = app.rect("main-menu");
    const QRectF region = app.rect("shell.pageRegion");
    QCOMPARE(menu.right(), double(app.view.width()));
    QCOMPARE(region.right(), menu.left());
    QVERIFY(region.width() > 1000);
    const QRectF title = app.rect("shell.title");
    QVERIFY(title.width() > 0);
    QVERIFY(title.right() <= menu.left());
    QVERIFY(!app.rect("shell.headerActions").intersects(app.rect("shell.brand")));
    if (page != ShellState::Settings) {
        // The films and series pages open on their shelves, the others on their rows.
        const bool shelves = page == ShellState::Movies || page == ShellState::Series;
        if (shelves)
            QVERIFY(waitUntil([&] { return app.item("films.shelves.list") && app.item("films.shelves.list")->isVisible(); }));
        const QRectF row = app.rect(shelves ? "films.shelves.list" : "shell.row.0");
        QVERIFY2(row.width() > 400, qPrintable(name));
        QVERIFY(row.right() <= menu.left());
    }
    QVERIFY(app.grab("shell-ar-" + name).size() > 0);

    if (page == ShellState::Home) {
        // The confirmation of clearing the history: its buttons lie inside its card.
        QQuickItem* clear = app.item("clear-history");
        QVERIFY(clear && clear->isVisible());
        QMetaObject::invokeMethod(clear, "clicked");
        QVERIFY(waitUntil([&] { return app.item("shell.confirm") != nullptr; }));
        QTest::qWait(100);
        const QRectF card = app.rect("shell.confirm");
        QVERIFY(card.width() > 200);
        QVERIFY(QRectF(0, 0, app.view.width(), app.view.height()).contains(card));
        QVERIFY(app.grab("shell-ar-confirm").size() > 0);
        app.key(Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return app.item("shell.confirm") == nullptr; }));
    }
    if (page == ShellState::Movies) {
        emit s->searchRequested();
        QVERIFY(waitUntil([&] { return app.item("shell.searchOverlay") != nullptr; }));
        QTest::qWait(100);
        const QRectF overlay = app.rect("shell.searchOverlay");
        QVERIFY(overlay.width() > 400);
        QVERIFY(app.grab("shell-ar-search").size() > 0);
    }
}

void TestUiShellRtl::arabicWelcome()
{
    LibraryFixture f;
    f.insert(makeSource("src"));
    store(f, "locale", "ar");
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.appState()->rightToLeft(); }));
    QVERIFY(app.settled());
    QQuickItem* add = app.item("shell.welcome.add");
    QVERIFY(add && add->isVisible());
    const QRectF menu = app.rect("main-menu");
    const QRectF button = app.rect("shell.welcome.add");
    QVERIFY(button.width() > 0);
    QVERIFY(button.right() <= menu.left());
    // The welcome column keeps to the start edge: 32 from the menu, the note and the button too.
    QVERIFY(std::abs(button.right() - (menu.left() - 32)) < 2);
    const QRectF note = app.rect("shell.welcome.note");
    QVERIFY(std::abs(note.right() - (menu.left() - 32)) < 2);
    QVERIFY(app.grab("shell-ar-welcome").size() > 0);
}

// Completes `done` when the task has.
QCoro::Task<> noteDone(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}
QCoro::Task<> noteDone(QCoro::Task<bool> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

void TestUiShellRtl::arabicDialogs()
{
    LibraryFixture f;
    fillLibrary(f);
    store(f, "locale", "ar");
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.appState()->rightToLeft(); }));
    ShellState* s = app.state();
    const QRectF window(0, 0, app.view.width(), app.view.height());
    struct Case {
        QString grab, dialog, field;
        std::function<QCoro::Task<>(std::shared_ptr<bool>)> open;
    };
    const QList<Case> cases = {
        {"dialog-import-ar", "import.dialog", "import.name",
         [&](std::shared_ptr<bool> done) { return noteDone(showImportDialog(app.shell, s->store()), done); }},
        {"dialog-pin-ar", "parental.dialog", "parental-new-pin",
         [&](std::shared_ptr<bool> done) { return noteDone(showParentalPin(app.shell, s->parental(), true), done); }},
    };
    for (const Case& c : cases) {
        auto done = std::make_shared<bool>(false);
        [[maybe_unused]] auto task = c.open(done);
        QVERIFY2(waitUntil([&] { return app.item(c.field) != nullptr; }), qPrintable(c.dialog));
        QTest::qWait(150);
        // The dialog and its field lie whole inside the window; the field's text starts at the right.
        const QRectF dialog = app.rect(c.dialog);
        const QRectF field = app.rect(c.field);
        QVERIFY2(field.width() > 200, qPrintable(c.field));
        QVERIFY(window.contains(field));
        QVERIFY(dialog.width() > 0 && window.intersects(dialog));
        QVERIFY(app.grab(c.grab).size() > 0);
        app.key(Qt::Key_Escape);
        QVERIFY2(waitUntil([&] { return *done; }), qPrintable(c.dialog));
    }
}

void TestUiShellRtl::rightToLeftMarqueeStartsAtTheRight()
{
    Motion::instance()->setEnabled(true);
    Scene scene;
    QVERIFY(scene.load("Item { MarqueeText { objectName: \"m\"; x: 20; y: 20; width: 120; active: true; color: \"white\";"
                       " text: \"اسم فئة طويل جدا لا يتسع في مكانه أبدا\" } }"));
    QVERIFY(scene.show());
    QQuickItem* m = scene.item("m");
    QVERIFY(m->property("rightToLeft").toBool());
    const double extent = m->property("extent").toDouble();
    QVERIFY(extent > 20);
    // At rest the text's start (its right end) is in view; a run moves it towards the left end.
    QCOMPARE(m->property("offset").toDouble(), -extent);
    QVERIFY(waitUntil([&] { return m->property("offset").toDouble() > -extent + 5; }, 2500));
    m->setProperty("active", false);
    QCOMPARE(m->property("offset").toDouble(), 0.0);  // cut with an ellipsis in its own box
    QVERIFY(scene.saveGrab("marquee-ar").size() > 0);
    Motion::instance()->setEnabled(false);
}

void TestUiShellRtl::arabicPlayerChrome()
{
    Scene scene;
    QVERIFY(scene.load(R"(
Item {
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    PlayerChrome {
        objectName: "chrome"
        anchors.fill: parent
        focus: true
        title: "فيلم بعنوان طويل"
        hideAfter: 60000
        hasSeekBy: true
        timeline: Component { PlaybackTimeline { position: 600000; duration: 5400000 } }
    }
}
)"));
    QVERIFY(scene.show());
    QTRY_COMPARE(scene.focused(), QStringLiteral("player.playPause"));
    QTest::qWait(100);
    // Every control of the chrome lies inside the window.
    const QRectF window(0, 0, scene.view.width(), scene.view.height());
    QQuickItem* play = scene.item("player.playPause");
    QVERIFY(window.contains(play->mapRectToScene(QRectF(0, 0, play->width(), play->height()))));
    // The back button sits at the start edge (the right), clear of the volume control at the left.
    auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    QQuickItem* back = scene.item("player.back");
    QQuickItem* volume = scene.item("player.volumeControl");
    QVERIFY(back && volume);
    QVERIFY(!sceneRect(back).intersects(sceneRect(volume)));
    QVERIFY(sceneRect(back).center().x() > window.center().x());
    QVERIFY(sceneRect(volume).center().x() < window.center().x());
    // The played part of the timeline (a ninth) runs from the right end.
    QQuickItem* slider = scene.item("player.timeline.slider");
    QVERIFY(slider);
    const QImage grab = scene.view.grabWindow();
    const QRectF track = sceneRect(slider);
    const int y = int(track.center().y());
    auto isAccent = [&](double fraction) {
        const QColor c = grab.pixelColor(int(track.left() + fraction * track.width()), y);
        return c.blue() > 200 && c.red() < 120;
    };
    QVERIFY(isAccent(0.97));
    QVERIFY(!isAccent(0.5));
    QVERIFY(scene.saveGrab("player-chrome-ar").size() > 0);
}

void TestUiShellRtl::lightThemeMenuAndFocusAreReadable_data()
{
    QTest::addColumn<int>("palette");
    QTest::newRow("mint") << int(AppPalette::mint);
    QTest::newRow("violet") << int(AppPalette::violet);
    QTest::newRow("lime") << int(AppPalette::lime);
}

void TestUiShellRtl::lightThemeMenuAndFocusAreReadable()
{
    QFETCH(int, palette);
    const QString paletteName = appPalette::name(AppPalette(palette));
    LibraryFixture f;
    fillLibrary(f);
    store(f, "theme", "light");
    store(f, "palette", paletteName);
    store(f, "locale", "en");
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return !Theme::instance()->dark() && !Theme::instance()->fading(); }));
    QVERIFY(waitUntil([&] { return app.focused() == "shell.menu.4"; }));
    QTest::qWait(300);  // the light backdrop is baked

    // What is on screen: the focused entry's fill against the panel around it, the other
    // entries' labels against the panel.
    QImage shot = app.view.grabWindow();
    auto pixel = [&](QPointF p) { return QColor(shot.pixel(p.toPoint())); };
    const QRectF focusedEntry = app.rect("shell.menu.4");
    const QColor fill = pixel({focusedEntry.right() - 12, focusedEntry.center().y()});
    const QColor panel = pixel({focusedEntry.right() - 12, focusedEntry.top() - 2});
    QVERIFY2(contrast::ratio(fill, panel) >= contrast::fillMinimum,
             qPrintable(fill.name() + " on " + panel.name()));
    QCOMPARE(fill, Theme::instance()->focusFill());
    QVERIFY(contrast::ratio(Theme::instance()->onFocus(), fill) >= contrast::textMinimum);
    const QRectF other = app.rect("shell.menu.2");
    const QColor otherPanel = pixel({other.right() - 12, other.center().y()});
    QVERIFY2(contrast::ratio(Theme::instance()->menuText(), otherPanel) >= contrast::textMinimum,
             qPrintable(Theme::instance()->menuText().name() + " on " + otherPanel.name()));
    QVERIFY(app.grab("shell-light-menu-" + paletteName).size() > 0);

    // A focused row against the cards and the page around it.
    app.key(Qt::Key_Right);
    QVERIFY2(waitUntil([&] { return app.focused() == "shell.row.0"; }), qPrintable(app.focused()));
    QTest::qWait(100);
    shot = app.view.grabWindow();
    const QRectF row = app.rect("shell.row.0");
    const QRectF next = app.rect("shell.row.1");
    const QColor rowFill = pixel({row.right() - 80, row.top() + 8});
    const QColor card = pixel({next.right() - 80, next.top() + 8});
    const QColor page = pixel({row.right() - 80, row.top() - 2});
    QVERIFY2(contrast::ratio(rowFill, card) >= contrast::fillMinimum, qPrintable(rowFill.name() + " vs " + card.name()));
    QVERIFY2(contrast::ratio(rowFill, page) >= contrast::fillMinimum, qPrintable(rowFill.name() + " vs " + page.name()));
    QVERIFY(app.grab("shell-light-rows-" + paletteName).size() > 0);
    // The channel's stand-in (the product's mark) stays readable on the fill: its ground or its
    // light letter (the left upright) stands out from it. The texts line up at the left (the start
    // of this layout) even where they are Arabic.
    QQuickItem* mark = FocusRegistry::find(app.item("shell.row.0"), "channelLogo.mark");
    QVERIFY(mark && mark->isVisible());
    const QColor markGround = pixel(mark->mapToScene(QPointF(6, 24)));
    const QColor markLetter = pixel(mark->mapToScene(QPointF(15.5, 24)));
    QVERIFY2(std::max(contrast::ratio(markGround, rowFill), contrast::ratio(markLetter, rowFill)) >= contrast::fillMinimum,
             qPrintable(markGround.name() + " / " + markLetter.name() + " vs " + rowFill.name()));
    QCOMPARE(alignmentOf(FocusRegistry::find(app.item("shell.row.0"), "focusCardTile.title")), int(Qt::AlignLeft));
}

QTEST_MAIN(TestUiShellRtl)
#include "tst_ui_shell_rtl.moc"
