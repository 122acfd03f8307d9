// A device message over a playing player (real libmpv, loopback media): the card takes the focus,
// the player's keys do nothing under it, a click on the barrier keeps it, Escape closes it and
// the focus goes back to the player; a platform Back closes it without closing the player.

#include "tst_player_scene.h"

#include "desktop/desktop_window.h"
#include "features/frame/message_overlay.h"
#include "features/player/player_page_controller.h"
#include "features/ui/motion.h"
#include "features/ui/navigator.h"
#include "playback/media_layer.h"
#include "support/library_fixtures.h"
#include "support/media_fixtures.h"
#include "support/test_env.h"
#include "tst_player_fakes.h"

#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// The player window of the other player tests inside the message overlay, as in the program.
const QByteArray overlayScene = R"(
MessageOverlay {
    navigator: nav
    DesktopInput {
        anchors.fill: parent
        systemWindow: DesktopWindow
        Navigator {
            id: nav
            objectName: "nav"
            anchors.fill: parent
            home: Component { Item { OutlinedButton { objectName: "home"; text: "Home"; x: 40; y: 40 } } }
        }
    }
}
)";

qint64 positionMs(PlayerPageController* page)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(page->switcher()->state().position).count();
}

}  // namespace

class TestMediaMessageOverlay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Motion::instance()->setEnabled(false);
        QVERIFY(initializeMediaLayer());
        media_ = std::make_unique<MediaFolder>();
        QVERIFY(!media_->transportStream(QStringLiteral("film.ts"), 320, 240, 60).isEmpty());
        server_ = std::make_unique<MediaHttpServer>(media_->path());
    }

    void messageOverAPlayingPlayer()
    {
        LibraryFixture library;
        LibraryChannel film = makeChannel(QStringLiteral("film"), QStringLiteral("A film"), QStringLiteral("Films"),
                                          QStringLiteral("vod"));
        film.url = server_->url(QStringLiteral("/film.ts"));
        library.insert(makeSource(QStringLiteral("src")), {film});
        LibraryPlayerStore store(library.store());

        Scene scene;
        QVERIFY(scene.load(overlayScene));
        runTask(DesktopWindow::initialize(&scene.view));
        QVERIFY(scene.show());
        auto* nav = qobject_cast<Navigator*>(scene.item(QStringLiteral("nav")));
        PlayerPageController* page = pushTestPlayer(scene, store, film, {film});
        QVERIFY(page);
        QVERIFY(waitUntil([&] { return page->playing() && page->durationMs() > 0; }, 15000));
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.playPause"));
        QCOMPARE(nav->depth(), 2);

        MessageBoard* board = &deviceMessageBoard();
        QVERIFY(board->offer(DeviceMessage{QStringLiteral("m1"), QStringLiteral("Maintenance tonight"), 0}));
        QTRY_COMPARE(scene.focused(), QStringLiteral("message-close"));
        // The player's keys do nothing under the card: no pause, no seek, no full screen.
        // (Space and Enter belong to the focused Close button.)
        const qint64 before = positionMs(page);
        for (int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_MediaNext, Qt::Key_F,
                        Qt::Key_MediaPause, Qt::Key_MediaTogglePlayPause})
            scene.sendKey(key);
        QTest::qWait(300);
        QVERIFY(page->playing());
        QVERIFY(positionMs(page) >= before);
        QVERIFY(positionMs(page) < before + 5000);
        QCOMPARE(scene.focused(), QStringLiteral("message-close"));
        QCOMPARE(nav->depth(), 2);
        QVERIFY(!(scene.view.windowStates() & Qt::WindowFullScreen));
        // A click on the barrier keeps the card.
        QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::qWait(50);
        QVERIFY(board->shown());
        // Escape closes it; the focus goes back to the player.
        scene.sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!board->shown());
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.playPause"));
        QCOMPARE(nav->depth(), 2);

        // A platform Back closes the next message and does not close the player.
        QVERIFY(board->offer(DeviceMessage{QStringLiteral("m2"), QStringLiteral("Second"), 0}));
        QTRY_COMPARE(scene.focused(), QStringLiteral("message-close"));
        scene.sendKey(Qt::Key_Back);
        QTRY_VERIFY(!board->shown());
        QTest::qWait(100);
        QCOMPARE(nav->depth(), 2);
        QVERIFY(page->playing());
        // Without a message the platform Back is the player's own Back: it closes.
        scene.sendKey(Qt::Key_Back);
        QTRY_COMPARE(nav->depth(), 1);
    }

private:
    std::unique_ptr<MediaFolder> media_;
    std::unique_ptr<MediaHttpServer> server_;
};

QTEST_MAIN(TestMediaMessageOverlay)
#include "tst_media_message_overlay.moc"
