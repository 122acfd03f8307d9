// Back in the real shell under Xvfb: the chain from a film grid with the menu folded to the menu,
// to favourites and then nowhere (the window stays open), Back in a text field, the live page's
// own handler, the edge swipe and the menu button that bring a folded menu back, and the first
// click into a category page that only folds the menu.

#include "tst_ui_kit_scene.h"

#include "data/playlist_importer.h"
#include "features/app/app_main.h"
#include "features/frame/message_overlay.h"
#include "features/shell/shell_state.h"
#include "features/ui/motion.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

QByteArray playlist()
{
    QByteArray out = "#EXTM3U\n";
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < 6; ++i)
            out += QStringLiteral("#EXTINF:-1 group-title=\"Group %1\",Channel %1.%2\nhttp://127.0.0.1:9/live/%1/%2.ts\n")
                       .arg(g)
                       .arg(i)
                       .toUtf8();
    for (int i = 0; i < 8; ++i)
        out += QStringLiteral("#EXTINF:-1 group-title=\"Drama\",Film %1\nhttp://127.0.0.1:9/movie/%1.mp4\n").arg(i).toUtf8();
    return out;
}

struct Library {
    LibraryFixture f;
    HttpTestServer server;
    Library()
    {
        server.route("/list.m3u", HttpTestResponse::text(playlist(), "audio/x-mpegurl"));
        Source s;
        s.id = "src";
        s.name = "Provider";
        s.config = {{"type", "url"}, {"url", toStd(server.url("/list.m3u").toString())}};
        PlaylistImporter importer(&f.store());
        runTask(importer.import(s));
    }
};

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
    bool focusIs(const QString& name)
    {
        const bool ok = waitUntil([&] { return focused() == name; });
        if (!ok)
            qWarning("the focus is on %s", qPrintable(focused()));
        return ok;
    }
    // The mouse's back button.
    void mouseBack()
    {
        const QPointF at(640, 400);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, view.mapToGlobal(at), Qt::BackButton, Qt::BackButton, {});
        QCoreApplication::sendEvent(&view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, view.mapToGlobal(at), Qt::BackButton, {}, {});
        QCoreApplication::sendEvent(&view, &release);
    }
    // The live page with the menu folded: Live from the menu, then Right into the channels.
    bool liveWithFoldedMenu()
    {
        if (!settled() || !focusIs("shell.menu.4"))
            return false;
        key(Qt::Key_Down);
        key(Qt::Key_Right);
        if (!settled() || !focusIs("shell.category.0"))
            return false;
        key(Qt::Key_Right);
        return waitUntil([&] { return state()->menuHidden(); });
    }
};

}  // namespace

class TestUiBack : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::instance()->setEnabled(false); }
    void chainFromAFilmGridToNowhere_data();
    void chainFromAFilmGridToNowhere();
    void backInATextFieldLeavesIt();
    void liveHandlerStopsTheChain();
    void edgeSwipeUnfoldsTheMenu();
    void menuButtonOnlyForPointerUsers();
    void firstClickOnlyFoldsTheMenu();
    void messageTakesThePlatformBackFirst();
};

void TestUiBack::chainFromAFilmGridToNowhere_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Back key") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("mouse back button") << 2;
}

void TestUiBack::chainFromAFilmGridToNowhere()
{
    QFETCH(int, how);
    Library lib;
    ShellApp app(lib.f.keychain());
    ShellState* s = app.state();
    const auto back = [&] {
        if (how == 0)
            app.key(Qt::Key_Back);
        else if (how == 1)
            app.key(Qt::Key_Escape);
        else
            app.mouseBack();
    };
    QVERIFY(app.settled());
    QVERIFY(app.focusIs("shell.menu.4"));
    // Movies, into its categories, into the grid: the menu folds.
    app.key(Qt::Key_Down, 2);
    app.key(Qt::Key_Right);
    QVERIFY(app.settled());
    QVERIFY(app.focusIs("shell.category.0"));
    app.key(Qt::Key_Right);
    QVERIFY(waitUntil([&] { return s->menuHidden(); }));
    // Back: the menu unfolds with the Movies entry focused.
    back();
    QVERIFY(app.focusIs("shell.menu.2"));
    QVERIFY(!s->menuHidden());
    QCOMPARE(s->currentPage(), int(ShellState::Movies));
    // Back again: favourites, its entry focused.
    back();
    QVERIFY(app.settled());
    QCOMPARE(s->currentPage(), int(ShellState::Favorites));
    QVERIFY(app.focusIs("shell.menu.4"));
    // Then nothing, however often: the window stays open on favourites.
    for (int i = 0; i < 5; ++i) {
        back();
        QTest::qWait(30);
    }
    QVERIFY(app.settled());
    QVERIFY(app.view.isVisible());
    QCOMPARE(s->currentPage(), int(ShellState::Favorites));
    QCOMPARE(app.focused(), QString("shell.menu.4"));
    QVERIFY(app.item("shell.library"));
}

void TestUiBack::backInATextFieldLeavesIt()
{
    Library lib;
    ShellApp app(lib.f.keychain());
    ShellState* s = app.state();
    QVERIFY(app.settled());
    QVERIFY(app.focusIs("shell.menu.4"));
    // A text field inside the shell's page region.
    QQmlComponent component(app.view.engine());
    component.setData("import QtQuick\nTextInput { objectName: \"field\"; width: 200; height: 30; activeFocusOnTab: true }", {});
    auto* field = qobject_cast<QQuickItem*>(component.create());
    QVERIFY(field);
    field->setParentItem(app.item("shell.pageRegion"));
    field->forceActiveFocus();
    QCOMPARE(app.focused(), QString("field"));
    app.key(Qt::Key_Back);
    QVERIFY(!field->hasActiveFocus());
    QCOMPARE(s->currentPage(), int(ShellState::Favorites));
    // On a wide window the header's search button takes the focus.
    QVERIFY(s->searchNavigation());
    QVERIFY(waitUntil([&] { return s->searchNavigation()->hasActiveFocus(); }));
    delete field;
}

void TestUiBack::liveHandlerStopsTheChain()
{
    Library lib;
    ShellApp app(lib.f.keychain());
    ShellState* s = app.state();
    QVERIFY(app.liveWithFoldedMenu());
    const QString inGrid = app.focused();
    int asked = 0;
    bool handles = true;
    s->registerBackHandler(std::function<bool()>([&] { ++asked; return handles; }));
    app.key(Qt::Key_Back);
    QCOMPARE(asked, 1);
    QTest::qWait(50);
    QVERIFY(s->menuHidden());
    QCOMPARE(app.focused(), inGrid);
    // A handler that declines lets the chain go on to the menu.
    handles = false;
    app.key(Qt::Key_Back);
    QCOMPARE(asked, 2);
    QVERIFY(app.focusIs("shell.menu.1"));
    // Removed: asked no more (the menu has the focus, so Back goes to favourites).
    s->registerBackHandler(std::function<bool()>());
    app.key(Qt::Key_Back);
    QVERIFY(app.settled());
    QCOMPARE(asked, 2);
    QCOMPARE(s->currentPage(), int(ShellState::Favorites));
}

void TestUiBack::edgeSwipeUnfoldsTheMenu()
{
    Library lib;
    ShellApp app(lib.f.keychain());
    ShellState* s = app.state();
    QVERIFY(app.liveWithFoldedMenu());
    QQuickItem* strip = app.item("menu-edge-swipe");
    QVERIFY(strip && strip->isVisible());
    const auto drag = [&](int dx) {
        QPoint at(8, 360);
        QTest::mousePress(&app.view, Qt::LeftButton, {}, at);
        for (int i = 1; i <= 10; ++i) {
            QTest::mouseMove(&app.view, at + QPoint(dx * i / 10, 0), 10);
        }
        QTest::mouseRelease(&app.view, Qt::LeftButton, {}, at + QPoint(dx, 0), 10);
    };
    // A leftward drag does nothing.
    drag(-6);
    QTest::qWait(100);
    QVERIFY(s->menuHidden());
    drag(150);
    QVERIFY(waitUntil([&] { return !s->menuHidden(); }));
}

void TestUiBack::menuButtonOnlyForPointerUsers()
{
    Library lib;
    ShellApp app(lib.f.keychain());
    ShellState* s = app.state();
    QVERIFY(app.liveWithFoldedMenu());
    // Keys only: no button, however long one waits.
    QTest::qWait(700);
    QVERIFY(!app.item("live-show-menus"));
    // After a click the button drops in (at once with animations off, after the 480 ms).
    QQuickItem* header = app.item("shell.title");
    QVERIFY(header);
    QTest::mouseClick(&app.view, Qt::LeftButton, {}, header->mapToScene(QPointF(4, 4)).toPoint());
    QVERIFY(s->pointerUsed());
    QVERIFY(waitUntil([&] {
        QQuickItem* button = app.item("live-show-menus");
        return button && button->isVisible() && button->parentItem()->opacity() == 1;
    }, 2000));
    QQuickItem* button = app.item("live-show-menus");
    QTest::mouseClick(&app.view, Qt::LeftButton, {}, button->mapToScene(QPointF(18, 18)).toPoint());
    QVERIFY(waitUntil([&] { return !s->menuHidden(); }));
    QVERIFY(app.focusIs("shell.menu.1"));
}

void TestUiBack::firstClickOnlyFoldsTheMenu()
{
    Library lib;
    ShellApp app(lib.f.keychain());
    ShellState* s = app.state();
    QVERIFY(app.settled());
    s->navigate(ShellState::Movies);
    QVERIFY(app.settled());
    QVERIFY(!s->menuHidden());
    QQuickItem* gate = app.item("library-gate");
    QVERIFY(gate && gate->isVisible());
    QTest::mouseClick(&app.view, Qt::LeftButton, {}, QPoint(900, 400));
    QVERIFY(waitUntil([&] { return s->menuHidden(); }));
    QVERIFY(!app.item("library-gate"));  // gone: the next click reaches the page
    // The back arrow of a folded film page brings the menu back.
    QVERIFY(waitUntil([&] { QQuickItem* b = app.item("menu-back"); return b && b->parentItem()->opacity() == 1; }, 2000));
    QQuickItem* arrow = app.item("menu-back");
    QTest::qWait(50);
    QVERIFY(app.view.grabWindow().save(artifactsDir() + "/shell-movies-folded.png"));
    QTest::mouseClick(&app.view, Qt::LeftButton, {}, arrow->mapToScene(QPointF(18, 18)).toPoint());
    QVERIFY(waitUntil([&] { return !s->menuHidden(); }));
    QVERIFY(app.focusIs("shell.menu.2"));
}

void TestUiBack::messageTakesThePlatformBackFirst()
{
    Library lib;
    ShellApp app(lib.f.keychain());
    ShellState* s = app.state();
    QVERIFY(app.settled());
    QVERIFY(app.focusIs("shell.menu.4"));
    QVERIFY(deviceMessageBoard().offer(DeviceMessage{"back-1", "Hello from the web panel", 0}));
    QVERIFY(app.focusIs("message-close"));
    // Keys do not reach the menu below: no arrow moves the focus out of the card, F leaves the
    // window as it is.
    for (int k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Tab, Qt::Key_F})
        app.key(k);
    QCOMPARE(app.focused(), QString("message-close"));
    QCOMPARE(s->currentPage(), int(ShellState::Favorites));
    QVERIFY(!(app.view.windowStates() & Qt::WindowFullScreen));
    // A click on the dark barrier keeps the message.
    QTest::mouseClick(&app.view, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::qWait(50);
    QVERIFY(deviceMessageBoard().shown());
    // A platform Back closes the message and nothing else.
    app.key(Qt::Key_Back);
    QVERIFY(waitUntil([&] { return !deviceMessageBoard().shown(); }));
    QVERIFY(app.focusIs("shell.menu.4"));
    QCOMPARE(s->currentPage(), int(ShellState::Favorites));
    // An id already shown is not shown again; a display time closes a message by itself.
    QVERIFY(!deviceMessageBoard().offer(DeviceMessage{"back-1", "again", 0}));
    QVERIFY(deviceMessageBoard().offer(DeviceMessage{"back-2", "Short", 1}));
    QVERIFY(app.focusIs("message-close"));
    QVERIFY(waitUntil([&] { return !deviceMessageBoard().shown(); }, 3000));
    QVERIFY(app.focusIs("shell.menu.4"));
}

QTEST_MAIN(TestUiBack)
#include "tst_ui_back.moc"
