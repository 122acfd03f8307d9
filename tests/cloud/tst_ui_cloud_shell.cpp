// The cloud link in the real shell under Xvfb, against the fake cloud service: the first-run
// pairing offer (made once, recorded, not made with a stored link or a playlist source), the
// pairing screen through the fake (the code, its QR code read back from a window grab, a new
// code after expiry, a refused begin, the close once linked), its two layouts, the cloud card
// in each phase with its actions, the welcome invitation, the branding kept across a start
// without network, and the update reminder from a manifest served over local TLS.

#include "features/ui/focus_registry.h"
#include "features/ui/ui_engine.h"

#include "base/http_client.h"
#include "appearance/app_palette.h"
#include "cloud/branding.h"
#include "cloud/cloud_controller.h"
#include "cloud/device_link.h"
#include "data/keychain_store.h"
#include "data/library_store.h"
#include "features/app/app_main.h"
#include "features/app/app_state.h"
#include "features/cloud/cloud_card.h"
#include "features/cloud/pairing_screen.h"
#include "features/cloud/qr_code_item.h"
#include "features/cloud/shell_cloud.h"
#include "features/shell/shell_state.h"
#include "features/ui/motion.h"
#include "features/ui/navigator.h"
#include "support/fake_cloud_service.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QProcess>
#include <QStandardPaths>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// The program's window with the shell over the data folder of the test.
struct CloudShell {
    QQuickView view;
    // Null until the shell item appears and again once it is destroyed; state(), cloud(),
    // navigator() and depth() all build on that.
    QPointer<QQuickItem> shell;

    // Starts the program and returns once the window is active and the shell item exists, or once
    // the waits run out. A constructor cannot fail a test, so trouble is only a warning here and
    // shows later as a null state(). The keychain is handed over by address and has to outlive
    // this object.
    explicit CloudShell(KeychainStore& keychain, QSize size = QSize(1280, 720))
    {
        view.resize(size);
        StartOptions options;
        options.store.keychain = &keychain;
        runTask(startApplication(&view, options));
        view.requestActivate();
        if (!QTest::qWaitForWindowActive(&view))
            qWarning("the window did not become active");
        if (!waitUntil([&] { return (shell = FocusRegistry::find(&view, "shell.library")) != nullptr; }))
            qWarning("no shell");
    }
    ~CloudShell()
    {
        // The predicate never holds, so no route is kept as the one to stop at.
        if (Navigator* nav = navigator())
            nav->popUntil([](Route*) { return false; });
        // The routes go before their engine does.
        QTest::qWait(50);
        // Deletes what deleteLater() has queued now, instead of leaving it to a later pass of the
        // event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (ShellState* s = state()) {
            s->dispose();
            // Tasks and store readers may still be finishing after dispose(), so the application
            // is closed only when both counts are zero or the wait has run out.
            waitUntil([&] { return s->runningTasks() == 0 && s->store()->activeReaders() == 0; });
        }
        closeApplication(&view);
    }
    ShellState* state() const { return shell ? shell->property("shellState").value<ShellState*>() : nullptr; }
    CloudController* cloud() const { return state() ? state()->cloud() : nullptr; }
    Navigator* navigator() const { return state() ? state()->navigator() : nullptr; }
    // The tests read 1 as the shell alone and 2 or more as a page on top of it; 0 means there is
    // no navigator.
    int depth() const { return navigator() ? navigator()->depth() : 0; }
    QQuickItem* item(const QString& name) { return FocusRegistry::find(&view, name); }
    // Searches the object tree by object name without going through the focus registry, as the
    // brand logo check does.
    QQuickItem* anyItem(const QString& name) { return view.rootObject()->findChild<QQuickItem*>(name); }
    QString focused() { return FocusRegistry::focusedName(&view); }
    // Gives an empty string for a missing item too, so a wait can poll for a text before its page
    // exists.
    QString text(const QString& name)
    {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }
    // True only for the moment at which nothing is loading or running. Tests that something does
    // not appear therefore add a fixed wait after it.
    bool settled()
    {
        return waitUntil([&] {
            ShellState* s = state();
            return s && !s->loading() && s->runningTasks() == 0;
        });
    }
    std::optional<QString> preference(const QString& key) { return runTask(state()->store()->preference(key)); }
    // Clicks the centre of the item through the window, as a user would, so an item lying on top
    // would get the click instead. The target must not be null.
    void click(QQuickItem* target)
    {
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier,
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    // Null while no pairing page is open, which is why the waits test the pointer before they use
    // it.
    PairingScreenState* pairing() { return view.rootObject()->findChild<PairingScreenState*>(); }
    // The text the QR code on screen holds, read from a grab of the window.
    QString scanQr(const QString& name)
    {
        QQuickItem* qr = item("pairing.qr");
        if (!qr)
            return QString();
        // Leaves time for a frame with the current code to be drawn before the grab.
        QTest::qWait(100);
        // Takes 14 units more on every side, so a code 200 wide gives a box of 228: a reader needs
        // the quiet border to find the code. Scene units are used as image pixels here, which
        // holds at a device pixel ratio of 1.
        const QRectF box = qr->mapRectToScene(QRectF(-14, -14, qr->width() + 28, qr->height() + 28));
        const QImage grab = view.grabWindow().copy(box.toRect());
        const QString path = artifactsDir() + QLatin1Char('/') + name + QStringLiteral(".png");
        grab.save(path);
        QProcess zbar;
        // With --raw the tool prints the bare content without the symbol type in front. If it
        // finds no code the output is empty, and the caller's comparison fails.
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), path});
        zbar.waitForFinished(10'000);
        return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }
};

}  // namespace

class TestUiCloudShell : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void updateReminder();
    void disposedShellAsksForNoUpdate();
    void firstStartOffersPairingOnce();
    void storedLinkOrSourceMakesNoOffer_data();
    void storedLinkOrSourceMakesNoOffer();
    void pairingThroughTheService();
    void repeatedInstantExpiriesStop();
    void refusedBeginShowsItsTextAndWaits();
    void layoutAt760();
    void cloudCardPhasesAndActions();
    void welcomeInvitationOpensPairing();
    void accountMessageShowsAndItsCloseIsAcknowledged();
    void picturesInPalettesAndArabic_data();
    void picturesInPalettesAndArabic();
    void brandingShowsAndSurvivesAStartWithoutNetwork();

private:
    std::unique_ptr<FakeCloudService> fake_;
    std::unique_ptr<TempDataDir> data_;
    std::unique_ptr<MemoryKeychainStore> keychain_;
    QTemporaryDir tlsDir_;
    QString certificate_, key_;
};

void TestUiCloudShell::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        QSKIP("zbarimg is not installed (scripts/setup installs zbar-tools)");
    // Without animations, the window grabs and the positions clicked do not depend on how far a
    // transition has got.
    Motion::instance()->setEnabled(false);
    QVERIFY(makeTestCertificate(tlsDir_.path(), &certificate_, &key_));
    // The keychain is looked up when the shell asks for its services, not now, so each test gets
    // the store that init() made for it.
    shellCloudSetup().services = [this] {
        CloudServices services;
        services.keychain = keychain_.get();
        return services;
    };
    // disposedShellAsksForNoUpdate raises this delay for its own run and then sets the same value
    // again.
    shellCloudSetup().updateDelayMs = 300;
    const QString ca = certificate_;
    shellCloudSetup().updateClient = [ca] {
        auto client = std::make_shared<HttpClient>();
        // The manifest comes from a local TLS server with the test certificate, which the system's
        // root certificates do not cover.
        client->setCaFile(ca);
        return client;
    };
}

// Gives each test and data row a fresh service, data folder and keychain, so a recorded offer or
// stored link cannot leak into the next one. The update site is off unless a test turns it on,
// which keeps the reminder out of the other tests.
void TestUiCloudShell::init()
{
    fake_ = std::make_unique<FakeCloudService>();
    data_ = std::make_unique<TempDataDir>();
    keychain_ = std::make_unique<MemoryKeychainStore>();
    qputenv("NUVARO_CLOUD_BASE_URL", fake_->baseAddress().toUtf8());
    qputenv("NUVARO_MAKER_SITE_URL", "off");
}

// Runs after the slot has returned, so the CloudShell objects local to it are already closed when
// the data folder and the service go.
void TestUiCloudShell::cleanup()
{
    qputenv("NUVARO_CLOUD_BASE_URL", "off");
    data_.reset();
    fake_.reset();
}

void TestUiCloudShell::firstStartOffersPairingOnce()
{
    // The service hands out the bare eight characters. The screen shows them as K7PQ-2M9X, while
    // the QR code holds them without the dash.
    fake_->setPairingCode(QStringLiteral("K7PQ2M9X"));
    {
        CloudShell app(*keychain_);
        QVERIFY(waitUntil([&] { return app.item("pairing.screen") != nullptr; }));
        QVERIFY(waitUntil([&] { return app.text("pairing.code") == QStringLiteral("K7PQ-2M9X"); }));
        // The offer is recorded while the page is still open, before the user has linked or gone
        // back.
        QCOMPARE(app.preference(QStringLiteral("firstPairingShown")), std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(app.state()->deviceLabel(), QStringLiteral("Nuvaro Android"));
        QCOMPARE(fake_->lastPairingBegin().value("platform", std::string()), std::string("web"));
        QCOMPARE(fake_->lastPairingBegin().value("name", std::string()), std::string("Nuvaro Android"));
        QCOMPARE(app.focused(), QStringLiteral("pairing.back"));
        QCOMPARE(app.scanQr(QStringLiteral("pairing-first-start")), QStringLiteral("K7PQ2M9X"));
        // Back cancels the pairing and closes the page.
        QTest::keyClick(&app.view, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return app.depth() == 1; }));
        QCOMPARE(app.cloud()->phase(), CloudController::Phase::Unlinked);
    }
    // Same data folder and keychain as the first start, so the recorded preference is what keeps
    // the offer away.
    CloudShell again(*keychain_);
    QVERIFY(again.settled());
    QTest::qWait(500);
    QVERIFY(!again.item("pairing.screen"));
    // The service counts over both starts: the one pairing is that of the first.
    QCOMPARE(fake_->pairingsBegun(), 1);
}

void TestUiCloudShell::storedLinkOrSourceMakesNoOffer_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("stored link") << true;
    QTest::newRow("a playlist source") << false;
}

void TestUiCloudShell::storedLinkOrSourceMakesNoOffer()
{
    QFETCH(bool, linked);
    if (linked) {
        // The link needs both halves: the service has to know the token, and the keychain has to
        // hold it for the program to find at start.
        fake_->addDevice(QStringLiteral("token-9"), QStringLiteral("device-9"));
        runTask(DeviceLink(*keychain_).save(QStringLiteral("device-9"), QStringLiteral("token-9")));
    }
    // Declared before the shell, so the library and the keychain it lends are destroyed after the
    // shell that uses them.
    std::unique_ptr<LibraryFixture> library;
    if (!linked) {
        library = std::make_unique<LibraryFixture>();
        Source source;
        source.id = QStringLiteral("local");
        source.name = QStringLiteral("Local");
        source.config = {{"type", "url"}, {"url", "http://127.0.0.1:9/a.m3u"}};
        library->insert(source, {});
    }
    const int begunBefore = fake_->pairingsBegun();
    CloudShell app(library ? library->keychain() : *keychain_);
    QVERIFY(app.settled());
    if (linked)
        QVERIFY(waitUntil([&] { return app.cloud() && app.cloud()->phase() == CloudController::Phase::Linked; }));
    QTest::qWait(600);
    QVERIFY(!app.item("pairing.screen"));
    // Nothing is recorded when the offer is merely not due, which differs from an offer that was
    // made and closed.
    QCOMPARE(app.preference(QStringLiteral("firstPairingShown")), std::optional<QString>());
    QCOMPARE(fake_->pairingsBegun(), begunBefore);
}

void TestUiCloudShell::pairingThroughTheService()
{
    // The first code runs out two seconds after it is handed out.
    fake_->setPairingCode(QStringLiteral("AAAA2222"));
    fake_->setPairingExpiresAt(QDateTime::currentDateTimeUtc().addSecs(2).toString(Qt::ISODate));
    CloudShell app(*keychain_);
    QVERIFY(waitUntil([&] { return app.text("pairing.code") == QStringLiteral("AAAA-2222"); }));
    QCOMPARE(app.scanQr(QStringLiteral("pairing-code-1")), QStringLiteral("AAAA2222"));
    // Set while the first code is still on screen: the pairing already begun keeps its code and
    // expiry, and the next begin gets these. The hour keeps the second code from running out
    // during the rest of the test.
    fake_->setPairingCode(QStringLiteral("BBBB3333"));
    fake_->setPairingExpiresAt(QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate));
    QVERIFY(waitUntil([&] { return app.text("pairing.code") == QStringLiteral("BBBB-3333"); }, 12'000));
    QCOMPARE(app.scanQr(QStringLiteral("pairing-code-2")), QStringLiteral("BBBB3333"));
    QVERIFY(app.text("pairing.status").contains(QStringLiteral("refreshes automatically")));
    // One begin for the first code and one for its replacement; more would mean that the screen
    // asks again while a code is still good.
    QCOMPARE(fake_->pairingsBegun(), 2);

    // The account claims the code: the page closes once, the device is linked.
    int closes = 0;
    connect(app.pairing(), &PairingScreenState::closeRequested, this, [&] { ++closes; });
    fake_->scriptPairingPolls({FakeCloudService::Paired});
    QVERIFY(waitUntil([&] { return app.depth() == 1; }, 10'000));
    QCOMPARE(app.cloud()->phase(), CloudController::Phase::Linked);
    // A second close request could take away another page after this one, so the count has to be
    // exactly one.
    QCOMPARE(closes, 1);
    // The link must also be in the keychain, as the phase alone would not outlast the program.
    QVERIFY(runTask(DeviceLink(*keychain_).load()).has_value());
}

void TestUiCloudShell::repeatedInstantExpiriesStop()
{
    // A device clock far ahead of the service: every code has expired when it arrives.
    fake_->setPairingExpiresAt(QStringLiteral("2001-01-01T00:00:00Z"));
    CloudShell app(*keychain_);
    // The screen asks for a new code each time one arrives expired and gives up after the third,
    // so a wrong clock cannot keep it asking forever.
    QVERIFY(waitUntil([&] { return app.pairing() && app.pairing()->stopped(); }, 20'000));
    QCOMPARE(fake_->pairingsBegun(), 3);
    QCOMPARE(app.text("pairing.status"), QStringLiteral("The code expired. Try again."));
    QVERIFY(app.item("pairing.retry"));
    QTest::qWait(3500);
    QCOMPARE(fake_->pairingsBegun(), 3);  // it stopped asking
    // Has to come before the click, or the code that the retry fetches would be expired as well.
    fake_->setPairingExpiresAt(QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate));
    app.click(app.item("pairing.retry"));
    QVERIFY(waitUntil([&] { return app.pairing()->hasPairing(); }));
    // The three automatic attempts plus the one from the button.
    QCOMPARE(fake_->pairingsBegun(), 4);
    QVERIFY(!app.item("pairing.retry"));
}

void TestUiCloudShell::refusedBeginShowsItsTextAndWaits()
{
    // Only the next begin is refused. If the screen tried again by itself it would get a code, and
    // the count at the end would be 2.
    fake_->failNext(QStringLiteral("pair-device:begin"), 429, QStringLiteral("rate_limited"));
    CloudShell app(*keychain_);
    QVERIFY(waitUntil([&] { return app.text("pairing.status") == QStringLiteral("Too many attempts. Wait a moment."); }));
    // The placeholder stands where a code would be, so the page does not look like an offer of
    // one.
    QCOMPARE(app.text("pairing.code"), QStringLiteral("····-····"));
    QTest::qWait(3500);
    QCOMPARE(fake_->requestCount(QStringLiteral("pair-device"), QStringLiteral("begin")), 1);
}

// Checks both sides of the layout limit: at a width of 760 the text and the QR code are side by
// side, at 759 the code is under the text.
void TestUiCloudShell::layoutAt760()
{
    CloudShell app(*keychain_, QSize(760, 720));
    QVERIFY(waitUntil([&] { return app.pairing() && app.pairing()->hasPairing(); }));
    QTest::qWait(100);
    // Stacked means that the top of the QR column is at or below the bottom of the text column,
    // both in scene coordinates. It reads both items without a null check, hence the wait for the
    // pairing before it is called.
    auto stacked = [&] {
        QQuickItem* text = app.item("pairing.textColumn");
        QQuickItem* qr = app.item("pairing.qrColumn");
        return qr->mapToScene(QPointF(0, 0)).y() >= text->mapToScene(QPointF(0, text->height())).y();
    };
    QVERIFY(!stacked());
    app.item("pairing.screen")->grabToImage();
    QString path = artifactsDir() + QStringLiteral("/pairing-760.png");
    app.view.grabWindow().save(path);
    app.view.resize(759, 720);
    QVERIFY(waitUntil([&] { return stacked(); }));
    app.view.grabWindow().save(artifactsDir() + QStringLiteral("/pairing-759.png"));
}

void TestUiCloudShell::cloudCardPhasesAndActions()
{
    // One playlist that serves, one the provider no longer has.
    fake_->http().route("/good.m3u", HttpTestResponse::text("#EXTM3U\n#EXTINF:-1,Cloud One\nhttp://127.0.0.1:9/1.ts\n"));
    fake_->http().route("/gone.m3u", HttpTestResponse::withStatus(404));
    fake_->setPlaylists({FakeCloudService::m3uPlaylist("pl-good", "Good list", fake_->url("/good.m3u")),
                         FakeCloudService::m3uPlaylist("pl-gone", "Gone list", fake_->url("/gone.m3u"))});
    fake_->setPairingCode(QStringLiteral("CARD7777"));
    CloudShell app(*keychain_);
    QVERIFY(waitUntil([&] { return app.item("pairing.screen") != nullptr; }));
    // The first-run offer covers the shell, so it is closed before the settings page and its card
    // are used.
    QTest::keyClick(&app.view, Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return app.depth() == 1; }));
    app.state()->navigate(ShellState::Settings);
    QVERIFY(waitUntil([&] { return app.item("cloud.link") != nullptr; }));
    QVERIFY(!app.item("cloud.problem"));
    app.view.grabWindow().save(artifactsDir() + QStringLiteral("/cloud-card-unlinked.png"));

    // Link device opens the pairing screen; its back button cancels.
    app.click(app.item("cloud.link"));
    QVERIFY(waitUntil([&] { return app.text("pairing.code") == QStringLiteral("CARD-7777"); }));
    app.click(app.item("pairing.back"));
    QVERIFY(waitUntil([&] { return app.depth() == 1 && app.item("cloud.link"); }));
    QCOMPARE(app.cloud()->phase(), CloudController::Phase::Unlinked);

    // Pairing with the page closed: the card shows the code again without a new pairing.
    runTask(app.cloud()->beginPairing(QStringLiteral("Nuvaro Android")));
    QVERIFY(waitUntil([&] { return app.item("cloud-show-code") && app.item("cloud.cancel"); }));
    app.view.grabWindow().save(artifactsDir() + QStringLiteral("/cloud-card-pairing.png"));
    const int begun = fake_->pairingsBegun();
    app.click(app.item("cloud-show-code"));
    QVERIFY(waitUntil([&] { return app.text("pairing.code") == QStringLiteral("CARD-7777"); }));
    // An unchanged count shows that the page joined the running pairing and did not begin another.
    QCOMPARE(fake_->pairingsBegun(), begun);

    // Linked: the screen closes, the account's playlists import, the failed one is named.
    fake_->scriptPairingPolls({FakeCloudService::Paired});
    QVERIFY(waitUntil([&] { return app.depth() == 1; }, 10'000));
    // The card names failures only after the import has tried the lists, hence the longer wait.
    QVERIFY(waitUntil([&] { return app.item("cloud.failures") != nullptr; }, 15'000));
    CloudCardState* card = app.item("cloud.card")->property("cardState").value<CloudCardState*>();
    QVERIFY(card);
    // Only the list that answered 404 is named, with a readable reason; the good one adds no line.
    QCOMPARE(card->failureLines(),
             QStringList{QStringLiteral("Gone list: The playlist was not found at this address.")});
    QVERIFY(!app.item("cloud.completed"));
    app.view.grabWindow().save(artifactsDir() + QStringLiteral("/cloud-card-failures.png"));

    // Sync now: busy while it runs (the button disabled and reading "Syncing…"), then the
    // completion line once nothing fails.
    fake_->setPlaylists({FakeCloudService::m3uPlaylist("pl-good", "Good list", fake_->url("/good.m3u"))});
    // Holds the sync open for 700 ms so that the wait can see the busy state; an immediate answer
    // could start and finish it between two looks.
    fake_->setDelay(QStringLiteral("device-config"), 700);
    const int configs = fake_->requestCount(QStringLiteral("device-config"));
    app.click(app.item("cloud.sync"));
    QVERIFY(waitUntil([&] { return card->busy(); }));
    QCOMPARE(app.item("cloud.sync")->property("enabled").toBool(), false);
    QCOMPARE(app.text("cloud.sync"), QStringLiteral("Syncing…"));
    // The failures of the previous sync are taken down as soon as a new one starts.
    QVERIFY(!app.item("cloud.failures"));
    app.view.grabWindow().save(artifactsDir() + QStringLiteral("/cloud-card-busy.png"));
    QVERIFY(waitUntil([&] { return app.item("cloud.completed") != nullptr; }, 15'000));
    // One click makes exactly one more configuration request.
    QCOMPARE(fake_->requestCount(QStringLiteral("device-config")), configs + 1);
    QVERIFY(app.item("cloud.sync")->property("enabled").toBool());
    app.view.grabWindow().save(artifactsDir() + QStringLiteral("/cloud-card-linked.png"));

    // The account's playlist is on Live TV without a restart.
    app.state()->navigate(ShellState::Live);
    // Polled because the entries are not certain to be filled at the moment the page changes.
    QVERIFY(waitUntil([&] {
        for (const LibraryChannel& e : app.state()->entries())
            if (e.name == QStringLiteral("Cloud One"))
                return true;
        return false;
    }));

    // Unlink at once: unlinked, no problem text.
    app.state()->navigate(ShellState::Settings);
    QVERIFY(waitUntil([&] { return app.item("cloud.unlink") != nullptr; }));
    app.click(app.item("cloud.unlink"));
    QVERIFY(waitUntil([&] { return app.item("cloud.link") != nullptr; }));
    QVERIFY(!app.item("cloud.problem"));
    // Unlinking has to remove the stored link too, or the next start would find it again.
    QVERIFY(!runTask(DeviceLink(*keychain_).load()).has_value());
}

void TestUiCloudShell::welcomeInvitationOpensPairing()
{
    {
        // This start uses up the offer, which is recorded in the data folder. The second one then
        // shows the welcome page with nothing on top of it.
        CloudShell first(*keychain_);  // the first-run offer, out of the way
        QVERIFY(waitUntil([&] { return first.item("pairing.screen") != nullptr; }));
    }
    CloudShell app(*keychain_);
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.item("shell.welcome.linkButton") != nullptr; }));
    const int begun = fake_->pairingsBegun();
    app.click(app.item("shell.welcome.linkButton"));
    QVERIFY(waitUntil([&] { return app.pairing() && app.pairing()->hasPairing(); }));
    // The invitation begins a pairing of its own; the one from the first start is gone with that
    // shell.
    QCOMPARE(fake_->pairingsBegun(), begun + 1);
    // Linked, the invitation goes.
    fake_->scriptPairingPolls({FakeCloudService::Paired});
    QVERIFY(waitUntil([&] { return app.depth() == 1; }, 10'000));
    QVERIFY(waitUntil([&] { return !app.item("shell.welcome.linkButton"); }));
}

void TestUiCloudShell::accountMessageShowsAndItsCloseIsAcknowledged()
{
    fake_->addDevice(QStringLiteral("token-m"), QStringLiteral("device-m"));
    runTask(DeviceLink(*keychain_).save(QStringLiteral("device-m"), QStringLiteral("token-m")));
    // The tags in the body are there to show that account text is displayed as typed and not as
    // markup.
    fake_->queueMessage(Json::parse(R"({"id":"msg-1","body":"Checkout at <b>11</b>","display_seconds":0})"));
    CloudShell app(*keychain_);
    QVERIFY(waitUntil([&] { return app.text("message-body") == QStringLiteral("Checkout at <b>11</b>"); }, 10'000));
    QCOMPARE(app.item("message-body")->property("textFormat").toInt(), int(Qt::PlainText));
    // The close button takes the focus by itself, so the message can be dismissed from the
    // keyboard.
    QVERIFY(waitUntil([&] { return app.focused() == QStringLiteral("message-close"); }));
    app.view.grabWindow().save(artifactsDir() + QStringLiteral("/cloud-message.png"));
    app.click(app.item("message-close"));
    QVERIFY(waitUntil([&] { return !app.item("message-body"); }));
    const auto closed = std::make_pair(QStringLiteral("msg-1"), QStringLiteral("closed"));
    QVERIFY(waitUntil([&] { return fake_->messageAcks().contains(closed); }, 10'000));
    // The shown report is expected before the closed one, so it is checked at once, without
    // another wait.
    QVERIFY(fake_->messageAcks().contains(std::make_pair(QStringLiteral("msg-1"), QStringLiteral("shown"))));
}

void TestUiCloudShell::picturesInPalettesAndArabic_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<int>("palette");
    QTest::addColumn<QString>("locale");
    // The row names also become part of the picture file names, so they have to differ and suit a
    // file name.
    QTest::newRow("dark") << "dark" << int(AppPalette::mint) << "en";
    QTest::newRow("light-violet") << "light" << int(AppPalette::violet) << "en";
    QTest::newRow("arabic") << "dark" << int(AppPalette::mint) << "ar";
}

void TestUiCloudShell::picturesInPalettesAndArabic()
{
    QFETCH(QString, theme);
    QFETCH(int, palette);
    QFETCH(QString, locale);
    CloudShell app(*keychain_);
    AppState* look = appStateOf(&app.view);
    QVERIFY(look);
    runTask(look->setThemeMode(theme));
    runTask(look->setPalette(AppPalette(palette)));
    runTask(look->setLocale(locale));
    // The look is changed while the shell is already running, so the pairing page has to follow it
    // without a restart.
    QVERIFY(waitUntil([&] { return app.pairing() && app.pairing()->hasPairing(); }));
    QTest::qWait(400);
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    app.view.grabWindow().save(artifactsDir() + QStringLiteral("/pairing-wide-") + row + QStringLiteral(".png"));
    // The code is still read from the grab in every look.
    QCOMPARE(app.scanQr(QStringLiteral("pairing-qr-") + row), QStringLiteral("ABCD2345"));
    // A width of 700 is under the limit of 760, which gives the stacked layout.
    app.view.resize(700, 720);
    QTest::qWait(400);
    app.view.grabWindow().save(artifactsDir() + QStringLiteral("/pairing-stacked-") + row + QStringLiteral(".png"));
    app.view.resize(1280, 720);
    QTest::keyClick(&app.view, Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return app.depth() == 1; }));
    app.state()->navigate(ShellState::Settings);
    QVERIFY(waitUntil([&] { return app.item("cloud.link") != nullptr; }));
    QTest::qWait(400);
    app.view.grabWindow().save(artifactsDir() + QStringLiteral("/cloud-card-") + row + QStringLiteral(".png"));
    runTask(look->setLocale(QStringLiteral("en")));
    runTask(look->setThemeMode(QStringLiteral("dark")));
}

void TestUiCloudShell::updateReminder()
{
    // Without a cloud address there is no pairing offer that could open over the reminder.
    qputenv("NUVARO_CLOUD_BASE_URL", "off");
    HttpTestServer site;
    QVERIFY(site.enableTls(certificate_, key_));
    auto serve = [&](const char* version) {
        site.route("/nuvaro-versions.json",
                   HttpTestResponse::text(QByteArray(R"({"linux":{"version":")") + version +
                                              R"(","url":"https://dl.example.com/nuvaro"}})",
                                          "application/json"));
    };
    serve("1.0.12");
    qputenv("NUVARO_MAKER_SITE_URL", site.httpsUrl(QStringLiteral("/")).toString().toUtf8());
    QList<QUrl> launched;
    // Takes the place of opening a browser: it notes the address and reports success.
    shellCloudSetup().launchUrl = [&](const QUrl& url) {
        launched << url;
        return true;
    };
    {
        CloudShell app(*keychain_);
        QVERIFY(waitUntil([&] { return app.item("update.dialog") != nullptr; }));
        QCOMPARE(app.text("update.body"),
                 QStringLiteral("Version 1.0.12 of Nuvaro is ready. Update to get the latest improvements."));
        QVERIFY(waitUntil([&] { return app.focused() == QStringLiteral("update.now"); }));
        app.view.grabWindow().save(artifactsDir() + QStringLiteral("/update-dialog.png"));
        QTest::keyClick(&app.view, Qt::Key_Escape);
        // Closing the dialog with Escape counts as a dismissal and records the exact version that
        // was offered.
        QVERIFY(waitUntil([&] { return app.preference(QStringLiteral("updateDismissed")) == QStringLiteral("1.0.12"); }));
        QVERIFY(!app.item("update.dialog"));
    }
    {
        CloudShell app(*keychain_);
        // One request per start, so 2 means that the second start has asked. Only then does the
        // missing dialog say something about the dismissed version.
        QVERIFY(waitUntil([&] { return site.requestCount("/nuvaro-versions.json") == 2; }));
        QTest::qWait(500);
        QVERIFY(!app.item("update.dialog"));
    }
    // Differs from the recorded 1.0.12, so the reminder is due again.
    serve("1.0.13");
    for (int start = 0; start < 2; ++start) {
        // Update opens the address and records nothing, so the next start offers it again.
        CloudShell app(*keychain_);
        QVERIFY(waitUntil([&] { return app.item("update.now") != nullptr; }));
        app.click(app.item("update.now"));
        QVERIFY(waitUntil([&] { return launched.size() == start + 1; }));
        QCOMPARE(launched.last(), QUrl(QStringLiteral("https://dl.example.com/nuvaro")));
        // Still the version dismissed earlier: choosing to update does not overwrite it with
        // 1.0.13.
        QCOMPARE(app.preference(QStringLiteral("updateDismissed")), std::optional<QString>(QStringLiteral("1.0.12")));
    }
    // The hook refers to the local list above, so it must not stay in the shared setup after this
    // function returns.
    shellCloudSetup().launchUrl = nullptr;
}

void TestUiCloudShell::disposedShellAsksForNoUpdate()
{
    qputenv("NUVARO_CLOUD_BASE_URL", "off");
    HttpTestServer site;
    QVERIFY(site.enableTls(certificate_, key_));
    site.route("/nuvaro-versions.json",
               HttpTestResponse::text(R"({"linux":{"version":"9.0","url":"https://dl.example.com/n"}})"));
    qputenv("NUVARO_MAKER_SITE_URL", site.httpsUrl(QStringLiteral("/")).toString().toUtf8());
    // Long enough for the shell to be disposed before the check is due. The wait of 2500 ms then
    // runs past that moment, so a request that was not called off would be counted.
    shellCloudSetup().updateDelayMs = 1500;
    {
        CloudShell app(*keychain_);
        // The CloudShell destructor disposes the state again if the shell is still there, so a
        // second call has to do no harm.
        app.state()->dispose();
        QTest::qWait(2500);
    }
    shellCloudSetup().updateDelayMs = 300;
    QCOMPARE(site.requestCount("/nuvaro-versions.json"), 0);
}

void TestUiCloudShell::brandingShowsAndSurvivesAStartWithoutNetwork()
{
    fake_->addDevice(QStringLiteral("token-b"), QStringLiteral("device-b"));
    runTask(DeviceLink(*keychain_).save(QStringLiteral("device-b"), QStringLiteral("token-b")));
    // The spaces around the line are expected to be trimmed, while the tags stay as plain
    // characters.
    fake_->setBranding(Json{{"logo_url", "https://logo.example.com/brand.png"},
                            {"bottom_line", "  Hotel <b>Aurora</b> · Room TV  "}});
    {
        CloudShell app(*keychain_);
        QVERIFY(waitUntil([&] { return app.text("shell.bottomLine") == QStringLiteral("Hotel <b>Aurora</b> · Room TV"); },
                          10'000));
        QCOMPARE(app.item("shell.bottomLine")->property("textFormat").toInt(), int(Qt::PlainText));
        // Compares only the address set on the image; the logo does not have to load.
        QCOMPARE(app.anyItem("shell.brandLogo")->property("source").toUrl(),
                 QUrl(QStringLiteral("https://logo.example.com/brand.png")));
        app.view.grabWindow().save(artifactsDir() + QStringLiteral("/shell-branding.png"));
    }
    // No cloud service this time: the stored branding shows all the same.
    qputenv("NUVARO_CLOUD_BASE_URL", "off");
    CloudShell app(*keychain_);
    QVERIFY(waitUntil([&] { return app.text("shell.bottomLine") == QStringLiteral("Hotel <b>Aurora</b> · Room TV"); }));
    // With the address off no controller is made, so the line seen above can only come from what
    // the first start stored.
    QVERIFY(!app.cloud());
}

QTEST_MAIN(TestUiCloudShell)
#include "tst_ui_cloud_shell.moc"
