// Remote opens through the shell in the real application window: back to the shell, the
// player pushed and its first opening awaited; a newer open or the user's own play makes an
// older one give up and leave no page behind; adult entries are refused while the lock is
// closed (never with a dialog); a player that reports nothing in time, or reports a failure,
// answers false and its page is removed. Real libmpv, loopback media.

#include "tst_opening_shell.h"

#include "features/player/remote_playback_navigation.h"
#include "features/ui/motion.h"
#include "playback/media_layer.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTimer>

#include <clocale>
#include <functional>
#include <memory>
#include <optional>

using namespace nuvaro;
using namespace nuvaro::test;

class TestMediaRemoteNav : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(clip_.start()); }

    void openClosesWhatLiesAboveAndReportsSuccess();
    void supersededOpenGivesUp_data();
    void supersededOpenGivesUp();
    void adultEntriesAndStaleRequests_data();
    void adultEntriesAndStaleRequests();
    void failureOrSilenceAnswersFalse_data();
    void failureOrSilenceAnswersFalse();

private:
    QString clip() const { return clip_.url(); }
    static std::shared_ptr<Pending<bool>> openRemote(ShellApp& app, const LibraryChannel& entry,
                                                    std::function<bool()> current = [] { return true; })
    {
        auto out = std::make_shared<Pending<bool>>();
        track(app.opening()->openRemote(entry, std::move(current)), out);
        return out;
    }
    // Pushes a plain page, or a dialog, above whatever is shown.
    static QPointer<Route> pushPlain(ShellApp& app, Route::Kind kind, const QString& name)
    {
        QQmlComponent component(app.view.engine());
        component.setData(QByteArray("import QtQuick\nFocusScope { objectName: \"") + name.toUtf8() +
                              "\"; width: 200; height: 100; focus: true }",
                          QUrl("qrc:/Nuvaro/TestPlain.qml"));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (!item)
            return nullptr;
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
        return app.navigator()->push(QVariant::fromValue<QObject*>(item), {}, kind);
    }

    ServedClip clip_;
};

void TestMediaRemoteNav::openClosesWhatLiesAboveAndReportsSuccess()
{
    LibraryFixture f;
    const LibraryChannel channel = mediaEntry("a1", "News", "live", clip());
    f.insert(makeSource("src"), {channel, mediaEntry("a2", "News", "live", clip())});
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    QPointer<Route> detail = pushPlain(app, Route::Page, "test.detail");
    QPointer<Route> dialog = pushPlain(app, Route::Dialog, "test.dialog");
    QVERIFY(detail && dialog);
    QCOMPARE(app.depth(), 3);

    auto out = openRemote(app, channel);
    QVERIFY(waitUntil([&] { return out->done; }, 20000));
    QCOMPARE(out->value, true);
    QVERIFY(!detail && !dialog);
    QCOMPARE(app.depth(), 2);
    PlayerPageController* player = app.topPlayer();
    QVERIFY(player);
    QCOMPARE(player->current().id, QString("a1"));
    // A remote open zaps through nothing but its own entry.
    QCOMPARE(app.topLaunch()->setup().channels.size(), 1);
    QVERIFY(waitUntil([&] { return player->playing(); }, 15000));
}

void TestMediaRemoteNav::supersededOpenGivesUp_data()
{
    QTest::addColumn<bool>("byUser");
    QTest::newRow("a newer remote open") << false;
    QTest::newRow("the user's own play") << true;
}

void TestMediaRemoteNav::supersededOpenGivesUp()
{
    QFETCH(bool, byUser);
    LibraryFixture f;
    const LibraryChannel first = mediaEntry("a1", "News", "live", clip());
    const LibraryChannel second = mediaEntry("a2", "News", "live", clip());
    f.insert(makeSource("src"), {first, second});
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    runTask(app.parental()->ready());
    // The page starts playing as it is made, and a store job that has finished by the time it
    // is awaited does not suspend: the player's first report can come before the open returns.
    // The report of the first remote page is held back here until the test lets it go.
    struct Held {
        std::function<void(bool)> report;
        std::optional<bool> value;
    };
    auto held = std::make_shared<Held>();
    // Far beyond the waits below: the older request can only end early, by being overtaken.
    app.opening()->setRemoteTimeLimit(std::chrono::minutes(10));
    app.moreSetup = [held](PlayerPageController::Setup& setup) {
        if (!setup.opened || held->report)
            return;
        held->report = std::move(setup.opened);
        setup.opened = [held](bool ok) {
            if (!held->value)
                held->value = ok;
        };
    };

    // The open has pushed its page and waits for the player's first report, which says the
    // opening succeeded; the request is overtaken before the report reaches it.
    auto older = openRemote(app, first);
    QCOMPARE(app.depth(), 2);
    QVERIFY(waitUntil([&] { return held->value.has_value(); }, 15000));
    QCOMPARE(*held->value, true);
    QVERIFY(!older->done);
    const int generation = app.opening()->remoteNavigation()->generation();
    std::shared_ptr<Pending<bool>> newer;
    auto played = std::make_shared<Pending<void>>();
    if (byUser)
        track(app.opening()->play(second), played);
    else
        newer = openRemote(app, second);
    QVERIFY(waitUntil([&] { return older->done; }, 20000));
    QCOMPARE(older->value, false);
    QVERIFY(app.opening()->remoteNavigation()->generation() > generation);
    // The success reaching the given-up request late changes nothing.
    held->report(*held->value);
    if (newer) {
        QVERIFY(waitUntil([&] { return newer->done; }, 20000));
        QCOMPARE(newer->value, true);
    }
    // Only the page of the newer request is left, and it plays.
    QVERIFY(waitUntil([&] { return app.depth() == 2; }));
    QVERIFY(waitUntil([&] { return app.view.findChildren<PlayerLaunch*>().size() == 1; }));
    QCOMPARE(app.topPlayer()->current().id, QString("a2"));
    QVERIFY(waitUntil([&] { return app.topPlayer()->playing(); }, 15000));
    QVERIFY(!played->done);
}

void TestMediaRemoteNav::adultEntriesAndStaleRequests_data()
{
    QTest::addColumn<bool>("adult");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("opens");
    QTest::newRow("adult, locked: refused") << true << false << true << false;
    QTest::newRow("adult, unlocked: opens") << true << true << true << true;
    QTest::newRow("no longer current: refused") << false << false << false << false;
}

void TestMediaRemoteNav::adultEntriesAndStaleRequests()
{
    QFETCH(bool, adult);
    QFETCH(bool, unlocked);
    QFETCH(bool, current);
    QFETCH(bool, opens);
    LibraryFixture f;
    const LibraryChannel entry = mediaEntry("x1", adult ? "XXX Adults" : "Drama", "vod", clip());
    f.insert(makeSource("src"), {entry});
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    runTask(app.parental()->ready());
    runTask(app.parental()->createPin("2468"));
    app.parental()->lock();
    if (unlocked)
        QCOMPARE(runTask(app.parental()->verify("2468", true)), ParentalControl::Success);

    auto out = openRemote(app, entry, [current] { return current; });
    QVERIFY(waitUntil([&] { return out->done; }, 20000));
    QCOMPARE(out->value, opens);
    // Never a dialog.
    QVERIFY(!app.item("parental.dialog"));
    if (opens) {
        QVERIFY(app.navigator()->top()->findChild<QQuickItem*>("parental.guard"));
        // Locking afterwards hides the page and disposes of its player.
        QPointer<PlayerPageController> player(app.topPlayer());
        app.parental()->lock();
        QVERIFY(waitUntil([&] { return !player || player->isDisposed(); }));
    } else {
        QCOMPARE(app.depth(), 1);
        QVERIFY(!app.view.findChild<PlayerLaunch*>());
    }
}

void TestMediaRemoteNav::failureOrSilenceAnswersFalse_data()
{
    // How the page answers: never, false after a moment, or closed before it reports.
    QTest::addColumn<QString>("page");
    QTest::newRow("no report within the time limit") << "silent";
    QTest::newRow("failed first opening") << "fails";
    QTest::newRow("page closed before a report") << "closed";
    QTest::newRow("success, but overtaken first") << "overtaken";
}

void TestMediaRemoteNav::failureOrSilenceAnswersFalse()
{
    QFETCH(QString, page);
    LibraryFixture f;
    f.insert(makeSource("src"));
    ShellApp app(f.keychain());
    QVERIFY(app.settled());
    // Only the silent page runs into the time limit; the others answer well before it, also on
    // a busy machine.
    const auto limit = std::chrono::milliseconds(page == "silent" ? 400 : 20'000);
    QPointer<QQuickItem> built;
    std::function<void(bool)> report;
    QPointer<ShellState> state(app.state());
    // The navigation over the shell, with pages that answer as the row says.
    RemotePlaybackNavigation navigation(
        [state]() -> QQuickItem* { return state && state->shown() ? state->menuColumn() : nullptr; },
        [&](const LibraryChannel&, std::function<void(bool)> opened) -> QQuickItem* {
            auto* item = new QQuickItem;
            item->setObjectName("test.remotePage");
            built = item;
            report = opened;
            if (page == "fails")
                QTimer::singleShot(50, item, [opened] { opened(false); });
            else if (page == "closed" || page == "overtaken")
                QTimer::singleShot(50, item, [opened] { opened(true); });
            return item;
        },
        limit);
    QCOMPARE(navigation.timeLimit(), limit);
    auto out = std::make_shared<Pending<bool>>();
    QElapsedTimer clock;
    clock.start();
    track(navigation.open(makeChannel("a1", "A", "News"), [] { return true; }), out);
    QVERIFY(waitUntil([&] { return built != nullptr; }));
    QCOMPARE(app.depth(), 2);
    if (page == "closed")
        app.navigator()->top()->close();
    if (page == "overtaken")
        navigation.cancel();
    QVERIFY(waitUntil([&] { return out->done; }, 5000));
    QCOMPARE(out->value, false);
    if (page == "silent")
        QVERIFY(clock.elapsed() >= limit.count());
    else
        QVERIFY(clock.elapsed() < limit.count());
    // The pushed page is gone again; a late report changes nothing.
    QCOMPARE(app.depth(), 1);
    QVERIFY(waitUntil([&] { return !built; }));
    report(true);
    // With no shell context there is no navigation at all.
    state->dispose();
    QCOMPARE(runTask(navigation.open(makeChannel("a2", "B", "News"), [] { return true; })), false);
    QCOMPARE(app.depth(), 1);
}

NUVARO_MEDIA_TEST_MAIN(TestMediaRemoteNav)

#include "tst_media_remote_nav.moc"
