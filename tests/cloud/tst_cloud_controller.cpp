// The link controller against the fake cloud service, a real library file and the importer, with
// a manual clock and a delay the test lets pass: pairing, restoring a link, configuration
// refreshes and their chain, revocation and refusal, the foreground check, unlinking, and remote
// commands from the service's queue.

#include "cloud/branding.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_controller.h"
#include "cloud/device_link.h"
#include "cloud/message_board.h"
#include "cloud/remote_control.h"
#include "cloud_fakes.h"
#include "data/refresh_policy.h"
#include "support/fake_cloud_service.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

const QString kToken = QStringLiteral("tok-linked");
const QString kDevice = QStringLiteral("dev-linked");
// Account playlist ids have the UUID form, as the service writes them.
const QString kPl1 = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kPl2 = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
const QString kPl3 = QStringLiteral("a3bb189e-8bf9-4888-9912-ace4e6543002");

const QByteArray kM3u = "#EXTM3U\n"
                        "#EXTINF:-1 group-title=\"News\",One\nhttp://127.0.0.1/live/1.ts\n"
                        "#EXTINF:-1 group-title=\"News\",Two\nhttp://127.0.0.1/live/2.ts\n"
                        "#EXTINF:-1 group-title=\"Films\",Film\nhttp://127.0.0.1/movie/f.mp4\n";
const QByteArray kFilmsOnly = "#EXTM3U\n#EXTINF:-1 group-title=\"Films\",Only film\nhttp://127.0.0.1/movie/o.mp4\n";

QString iso(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate); }

Json brandingJson() { return Json{{"bottom_line", "Hotel Aurora"}, {"logo_url", "https://brand.invalid/logo.png"}}; }

// The controller with everything it works with: a library file, the fake service, a key store of
// its own for the link, a manual clock moved by the delays the test lets pass, a message board
// and branding of its own, and recording reload and open callbacks.
struct Rig {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(QDateTime::currentMSecsSinceEpoch());
    LibraryFixture library{clock};
    FakeCloudService cloud;
    std::shared_ptr<CloudClient> client = std::make_shared<CloudClient>(cloud.baseAddress());
    MemoryKeychainStore keychain;
    FakeDelay delay{clock};
    MessageBoard board{nullptr, delay.fn()};
    BrandingState branding;
    int reloads = 0;
    bool reloadFails = false;
    bool openAnswer = true;
    QStringList opened;  // ids of the entries opened, in order
    int changes = 0;
    std::unique_ptr<CloudController> controller;

    Rig()
    {
        controller = std::make_unique<CloudController>(
            client, [this]() { return reload(this); },
            [this](LibraryChannel entry, std::function<bool()> stillWanted) {
                return open(this, std::move(entry), std::move(stillWanted));
            },
            QStringLiteral("web"), library.store(),
            CloudServices{&keychain, clock, delay.fn(), &board, &branding});
        QObject::connect(controller.get(), &CloudController::changed, [this] { ++changes; });
        // Command polls answer at once, so a running command poller rests in its 1 s pause.
        cloud.setLongPollMs(0);
    }
    // After a start: the data sync after the refresh has stored its cursor, and both pollers
    // have polled once and wait.
    bool settled()
    {
        return waitUntil([&] { return syncState().has_value(); }) && commandPollerResting(1) &&
               waitUntil([&] { return delay.waiting(15000) == 1 && cloud.requestCount("device-messages", "poll") == 1; });
    }
    // The command poller rests in its pause after this many polls.
    bool commandPollerResting(int polls)
    {
        return waitUntil([&] { return delay.waiting(1000) == 1 && cloud.requestCount("send-command", "poll") == polls; });
    }
    ~Rig() { controller.reset(); }

    CloudController& ctl() { return *controller; }

    static QCoro::Task<> reload(Rig* rig)
    {
        ++rig->reloads;
        co_await nuvaro::delay(1);
        if (rig->reloadFails)
            throw CodedError(QStringLiteral("reload_failed"));
    }
    static QCoro::Task<bool> open(Rig* rig, LibraryChannel entry, std::function<bool()> stillWanted)
    {
        co_await nuvaro::delay(1);
        if (!stillWanted())
            co_return false;
        rig->opened << entry.id;
        co_return rig->openAnswer;
    }

    // A device the service knows, with its link stored on this device.
    void storeLink(const QString& token = kToken, const QString& deviceId = kDevice)
    {
        cloud.addDevice(token, deviceId);
        runTask(DeviceLink(keychain).save(deviceId, token));
    }
    std::optional<StoredLink> link() { return runTask(DeviceLink(keychain).load()); }
    std::optional<QString> preference(const QString& key) { return runTask(library.store().preference(key)); }
    std::optional<QString> syncState() { return runTask(library.store().syncState()); }

    // Linked from a stored link; the refresh that start runs has ended.
    void startLinked()
    {
        storeLink();
        runTask(ctl().start());
        QCOMPARE(ctl().phase(), CloudPhase::Linked);
    }
    void serveList(const QByteArray& path, const QByteArray& body) { cloud.http().route(path, HttpTestResponse::text(body)); }
    QStringList ids(const QString& sourceId, const QString& kind = {})
    {
        ChannelQuery q{.limit = 100, .sourceId = sourceId};
        if (!kind.isEmpty())
            q.kind = kind;
        return library.ids(q);
    }
    QStringList failureTexts()
    {
        QStringList out;
        for (const PlaylistFailure& f : ctl().failures())
            out << f.playlistId.left(8) + ":" + reasonName(f.reason);
        return out;
    }
};

// Every rig of the run. A rig lives until the end of the run, as the program's store outlives its
// controller: background work that a disposed controller leaves on its way (a data-sync pass, an
// import) finishes against a store and a service that are still there.
std::vector<std::unique_ptr<Rig>>& rigs()
{
    static std::vector<std::unique_ptr<Rig>> all;
    return all;
}

Rig& newRig()
{
    rigs().push_back(std::make_unique<Rig>());
    return *rigs().back();
}

QCoro::Task<> markWhenDone(QCoro::Task<> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

QCoro::Task<> markBoolWhenDone(QCoro::Task<bool> task, std::optional<bool>* done)
{
    *done = co_await std::move(task);
}

RemoteCommand remote(const QString& command, const QByteArray& payload = "{}", std::optional<qint64> expiryMs = {})
{
    RemoteCommand c;
    c.id = QStringLiteral("cmd");
    c.command = command;
    c.payload = Json::parse(payload.toStdString());
    if (expiryMs)
        c.expiry = QDateTime::fromMSecsSinceEpoch(*expiryMs, Qt::UTC);
    return c;
}

}  // namespace

class TestCloudController : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void cleanupTestCase();
    void pairingLinksStartsThePollersAndSyncs();
    void expiredPairingGivesUpWithoutAnotherPoll();
    void cancelPairingDuringTheWaitStopsThePolls();
    void cancelWhileTheCodeIsAskedForDropsIt();
    void pairingPollErrors_data();
    void pairingPollErrors();
    void failureInsideThePairingWaitGivesUp();
    void beginPairingFailureKeepsUnlinked();
    void startRestoresAStoredLink();
    void refreshImportsReportsProgressAndFailures();
    void refreshesTakeTurnsAndAFailureHandsOn();
    void configurationOfAnotherDeviceChangesNothing();
    void revokedDevice_data();
    void revokedDevice();
    void refusedDevice_data();
    void refusedDevice();
    void foregroundRefreshesAtMostOncePer300s();
    void unlinkClearsLinkSyncStateAndBranding();
    void unlinkDuringADataSyncLeavesNoCursor();
    void disposeStopsEverything();
    void payloadValidation_data();
    void payloadValidation();
    void commandBounds_data();
    void commandBounds();
    void commandsFromTheServiceQueue();
    void targetedRefreshKeepsOtherFailures();
    void expiredOrOverrunCommandsDoNothing();
};

void TestCloudController::cleanup()
{
    for (const auto& rig : rigs())
        rig->controller->dispose();
    RemoteControl::instance().clear();
}

void TestCloudController::cleanupTestCase()
{
    QTest::qWait(500);
    while (!rigs().empty())
        rigs().pop_back();
}

// --- pairing ---------------------------------------------------------------------------------

void TestCloudController::pairingLinksStartsThePollersAndSyncs()
{
    LogCatcher logs;
    Rig& r = newRig();
    r.serveList("/a.m3u", kM3u);
    r.cloud.setPlaylists({FakeCloudService::m3uPlaylist(kPl1, "A", r.cloud.url("/a.m3u"))});
    r.cloud.setBranding(brandingJson());
    r.cloud.setPairedDevice(QStringLiteral("dev-new"), QStringLiteral("token-new"));
    r.cloud.scriptPairingPolls({FakeCloudService::Pending, FakeCloudService::Pending, FakeCloudService::Paired});

    runTask(r.ctl().beginPairing(QStringLiteral("Living room")));
    QCOMPARE(r.ctl().phase(), CloudPhase::Pairing);
    QVERIFY(r.ctl().pairing().has_value());
    QCOMPARE(r.ctl().pairingCode(), QStringLiteral("ABCD-2345"));
    QCOMPARE(stringMember(r.cloud.lastPairingBegin(), "name"), std::optional<QString>("Living room"));
    QCOMPARE(stringMember(r.cloud.lastPairingBegin(), "platform"), std::optional<QString>("web"));

    // Beginning again while pairing does nothing.
    runTask(r.ctl().beginPairing(QStringLiteral("Other")));
    QCOMPARE(r.cloud.pairingsBegun(), 1);

    // Pending, pending, paired: one poll every 3 s.
    for (int poll = 1; poll <= 3; ++poll) {
        QVERIFY(waitUntil([&] { return r.delay.waiting(3000) == 1; }));
        QCOMPARE(r.cloud.requestCount("pair-device", "poll"), poll - 1);
        QVERIFY(r.delay.release(3000));
        QVERIFY(waitUntil([&] { return r.cloud.requestCount("pair-device", "poll") == poll; }));
    }
    QVERIFY(waitUntil([&] { return r.ctl().phase() == CloudPhase::Linked; }));
    QVERIFY(!r.ctl().pairing());
    QVERIFY(!r.ctl().code());

    // The link is saved, the configuration fetched and applied, the page reloaded, the data synced.
    const std::optional<StoredLink> link = r.link();
    QVERIFY(link);
    QCOMPARE(link->deviceId, QStringLiteral("dev-new"));
    QCOMPARE(link->deviceToken, QStringLiteral("token-new"));
    QVERIFY(waitUntil([&] { return r.ctl().lastResult().has_value() && !r.ctl().busy(); }));
    QCOMPARE(r.ctl().lastResult()->toString(), QStringLiteral("SyncResult(1/0/0)"));
    QCOMPARE(r.ids("cloud-" + kPl1).size(), 3);
    QCOMPARE(r.reloads, 1);
    QVERIFY(r.branding.present());
    QCOMPARE(r.branding.bottomLine(), QStringLiteral("Hotel Aurora"));
    QVERIFY(waitUntil([&] { return r.cloud.requestCount("sync-data", "pull") == 1; }));
    QVERIFY(waitUntil([&] { return r.syncState().has_value(); }));

    // Both pollers run with the new token, and the data sync waits its 300 s.
    QVERIFY(r.commandPollerResting(1));
    QVERIFY(waitUntil([&] { return r.cloud.requestCount("device-messages", "poll") == 1; }));
    QVERIFY(waitUntil([&] { return r.delay.waiting(15000) == 1; }));
    QCOMPARE(r.delay.waiting(300000), 1);
    for (const FakeCloudService::Call& call : r.cloud.calls()) {
        if (call.endpoint != "pair-device")
            QCOMPARE(call.authorization, QByteArray("Bearer token-new"));
    }

    // The periodic sync runs after 300 s.
    QVERIFY(r.delay.release(300000));
    QVERIFY(waitUntil([&] { return r.cloud.requestCount("sync-data", "pull") == 2; }));
    QVERIFY(waitUntil([&] { return r.delay.waiting(300000) == 1; }));

    runTask(r.ctl().beginPairing(QStringLiteral("Again")));  // linked: nothing happens
    QCOMPARE(r.cloud.pairingsBegun(), 1);
    LogCatcher::verifyNoneHolds({"token-new"});
}

void TestCloudController::expiredPairingGivesUpWithoutAnotherPoll()
{
    Rig& r = newRig();
    r.cloud.setPairingExpiresAt(iso(r.clock->nowMs() + 4'000));
    runTask(r.ctl().beginPairing(QStringLiteral("TV")));
    QVERIFY(waitUntil([&] { return r.delay.waiting(3000) == 1; }));
    QVERIFY(r.delay.release(3000));  // at +3 s: still open, polled (pending)
    QVERIFY(waitUntil([&] { return r.delay.waiting(3000) == 1; }));
    QCOMPARE(r.cloud.requestCount("pair-device", "poll"), 1);
    QVERIFY(r.delay.release(3000));  // at +6 s: polled once more, then the expiry is seen
    QVERIFY(waitUntil([&] { return r.ctl().phase() == CloudPhase::Unlinked; }));
    QCOMPARE(r.ctl().code(), std::optional<QString>("expired"));
    QVERIFY(!r.ctl().pairing());
    QCOMPARE(r.cloud.requestCount("pair-device", "poll"), 2);
    QTest::qWait(50);
    QCOMPARE(r.delay.waiting(3000), 0);

    // An expiry already past when the pairing begins gives up before any poll.
    Rig& late = newRig();
    late.cloud.setPairingExpiresAt(iso(late.clock->nowMs() - 1'000));
    runTask(late.ctl().beginPairing(QStringLiteral("TV")));
    QVERIFY(waitUntil([&] { return late.ctl().phase() == CloudPhase::Unlinked; }));
    QCOMPARE(late.ctl().code(), std::optional<QString>("expired"));
    QCOMPARE(late.cloud.requestCount("pair-device", "poll"), 0);
    QVERIFY(late.delay.asked().isEmpty());
}

namespace {
// A pairing begun in the background; `done` is set once its call has ended.
QCoro::Task<> beginAndMark(CloudController& controller, bool& done)
{
    co_await controller.beginPairing(QStringLiteral("TV"));
    done = true;
}
}  // namespace

void TestCloudController::cancelWhileTheCodeIsAskedForDropsIt()
{
    // Back on the pairing screen before the service has answered: the code that comes later is
    // not shown and no pairing runs behind the user's back.
    Rig& r = newRig();
    r.cloud.setDelay("pair-device", 400);
    bool done = false;
    auto asking = beginAndMark(r.ctl(), done);
    QVERIFY(waitUntil([&] { return r.cloud.requestCount("pair-device", "begin") == 1; }));
    QCOMPARE(r.ctl().phase(), CloudPhase::Unlinked);
    r.ctl().cancelPairing();
    QVERIFY(waitUntil([&] { return done; }));
    QCOMPARE(r.ctl().phase(), CloudPhase::Unlinked);
    QVERIFY(!r.ctl().pairing());
    QTest::qWait(100);
    QCOMPARE(r.delay.waiting(3000), 0);

    // A new ask afterwards pairs as usual.
    r.cloud.setDelay("pair-device", 0);
    runTask(r.ctl().beginPairing(QStringLiteral("TV")));
    QCOMPARE(r.ctl().phase(), CloudPhase::Pairing);
}

void TestCloudController::cancelPairingDuringTheWaitStopsThePolls()
{
    Rig& r = newRig();
    r.cloud.failNext("pair-device:begin", 429, "rate_limited");
    runTask(r.ctl().beginPairing(QStringLiteral("TV")));
    QCOMPARE(r.ctl().code(), std::optional<QString>("rate_limited"));

    runTask(r.ctl().beginPairing(QStringLiteral("TV")));
    QCOMPARE(r.ctl().phase(), CloudPhase::Pairing);
    QVERIFY(!r.ctl().code());  // cleared by the new begin
    QVERIFY(waitUntil([&] { return r.delay.waiting(3000) == 1; }));
    const int before = r.changes;
    r.ctl().cancelPairing();
    QCOMPARE(r.ctl().phase(), CloudPhase::Unlinked);
    QVERIFY(!r.ctl().pairing());
    QCOMPARE(r.changes, before + 1);

    // The wait ends silently after its delay, without a poll.
    QVERIFY(r.delay.release(3000));
    QTest::qWait(100);
    QCOMPARE(r.cloud.requestCount("pair-device", "poll"), 0);
    QCOMPARE(r.delay.waiting(3000), 0);
    QCOMPARE(r.changes, before + 1);

    // Cancelling while not pairing does nothing; a new pairing starts afresh.
    r.ctl().cancelPairing();
    QCOMPARE(r.changes, before + 1);
    r.cloud.scriptPairingPolls({FakeCloudService::Paired});
    runTask(r.ctl().beginPairing(QStringLiteral("TV")));
    QCOMPARE(r.cloud.pairingsBegun(), 2);  // the refused begin made none
    QVERIFY(waitUntil([&] { return r.delay.waiting(3000) == 1; }));
    QVERIFY(r.delay.release(3000));
    QVERIFY(waitUntil([&] { return r.ctl().phase() == CloudPhase::Linked; }));
}

void TestCloudController::pairingPollErrors_data()
{
    QTest::addColumn<int>("status");     // 0: the connection drops inside the body
    QTest::addColumn<QString>("code");   // the error body's code, empty for none
    QTest::addColumn<QString>("outcome");  // "next pass" or the code given up with

    QTest::newRow("network") << 0 << "" << "next pass";
    QTest::newRow("503 without a code") << 503 << "" << "next pass";
    QTest::newRow("500 unavailable") << 500 << "unavailable" << "next pass";
    QTest::newRow("429 rate_limited") << 429 << "rate_limited" << "next pass";
    QTest::newRow("invalid_pairing") << 400 << "invalid_pairing" << "expired";
    QTest::newRow("unauthorized") << 401 << "unauthorized" << "unauthorized";
    QTest::newRow("invalid_request") << 400 << "invalid_request" << "invalid_request";
    QTest::newRow("not_found") << 404 << "not_found" << "not_found";
    QTest::newRow("queue_full") << 500 << "queue_full" << "queue_full";
}

void TestCloudController::pairingPollErrors()
{
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, outcome);

    Rig& r = newRig();
    if (status == 0) {
        HttpTestResponse dropped = HttpTestResponse::text(R"({"status":"pending"})", "application/json");
        dropped.dropAfterBytes = 3;
        r.cloud.replyNext("pair-device:poll", dropped);
    } else {
        r.cloud.failNext("pair-device:poll", status, code);
    }
    r.cloud.scriptPairingPolls({FakeCloudService::Paired});
    runTask(r.ctl().beginPairing(QStringLiteral("TV")));
    QVERIFY(waitUntil([&] { return r.delay.waiting(3000) == 1; }));
    QVERIFY(r.delay.release(3000));
    QVERIFY(waitUntil([&] { return r.cloud.requestCount("pair-device", "poll") == 1; }));

    if (outcome == "next pass") {
        // The pairing stays open and the next poll, 3 s later, is answered "paired".
        QVERIFY(waitUntil([&] { return r.delay.waiting(3000) == 1; }));
        QCOMPARE(r.ctl().phase(), CloudPhase::Pairing);
        QVERIFY(!r.ctl().code());
        QVERIFY(r.delay.release(3000));
        QVERIFY(waitUntil([&] { return r.ctl().phase() == CloudPhase::Linked; }));
    } else {
        QVERIFY(waitUntil([&] { return r.ctl().phase() == CloudPhase::Unlinked; }));
        QCOMPARE(r.ctl().code(), std::optional<QString>(outcome));
        QVERIFY(!r.ctl().pairing());
        QTest::qWait(50);
        QCOMPARE(r.delay.waiting(3000), 0);
        QVERIFY(!r.link());
    }
}

void TestCloudController::failureInsideThePairingWaitGivesUp()
{
    LogCatcher logs;
    Rig& r = newRig();
    r.cloud.setPairedDevice(QStringLiteral("dev-x"), QStringLiteral("token-secret-x"));
    r.cloud.scriptPairingPolls({FakeCloudService::Paired});
    runTask(r.ctl().beginPairing(QStringLiteral("TV")));
    QVERIFY(waitUntil([&] { return r.delay.waiting(3000) == 1; }));
    // The service answers "paired", but the protected store refuses to keep the link.
    r.keychain.setFailure(QStringLiteral("keychain_locked"));
    QVERIFY(r.delay.release(3000));
    QVERIFY(waitUntil([&] { return r.ctl().phase() != CloudPhase::Pairing; }));
    QCOMPARE(r.ctl().phase(), CloudPhase::Unlinked);
    QCOMPARE(r.ctl().code(), std::optional<QString>("unavailable"));
    QVERIFY(!r.ctl().pairing());
    QTest::qWait(50);
    QCOMPARE(r.cloud.requestCount("send-command"), 0);
    QCOMPARE(r.cloud.requestCount("device-config"), 0);
    LogCatcher::verifyNoneHolds({"token-secret-x"});

    // A later pairing works once the store does.
    r.keychain.setFailure(std::nullopt);
    r.cloud.scriptPairingPolls({FakeCloudService::Paired});
    runTask(r.ctl().beginPairing(QStringLiteral("TV")));
    QVERIFY(waitUntil([&] { return r.delay.waiting(3000) == 1; }));
    QVERIFY(r.delay.release(3000));
    QVERIFY(waitUntil([&] { return r.ctl().phase() == CloudPhase::Linked; }));
    QVERIFY(r.link());
}

void TestCloudController::beginPairingFailureKeepsUnlinked()
{
    Rig& r = newRig();
    r.cloud.failNext("pair-device:begin", 500, "unconfigured");
    QSignalSpy spy(&r.ctl(), &CloudController::changed);
    runTask(r.ctl().beginPairing(QStringLiteral("TV")));
    QCOMPARE(r.ctl().phase(), CloudPhase::Unlinked);
    QCOMPARE(r.ctl().code(), std::optional<QString>("unconfigured"));
    QCOMPARE(r.ctl().codeText(), QStringLiteral("unconfigured"));
    QCOMPARE(spy.size(), 1);
    QVERIFY(r.delay.asked().isEmpty());
}

// --- restoring and refreshing ----------------------------------------------------------------

void TestCloudController::startRestoresAStoredLink()
{
    // No stored link: nothing happens.
    {
        Rig& r = newRig();
        runTask(r.ctl().start());
        QCOMPARE(r.ctl().phase(), CloudPhase::Unlinked);
        QCOMPARE(r.changes, 0);
        QCOMPARE(r.cloud.calls().size(), 0);
    }
    // A stored link and a refresh due: linked, pollers running, a refresh run and marked done.
    Rig& r = newRig();
    r.serveList("/a.m3u", kM3u);
    r.cloud.setPlaylists({FakeCloudService::m3uPlaylist(kPl1, "A", r.cloud.url("/a.m3u"))});
    r.startLinked();
    QCOMPARE(r.cloud.requestCount("device-config"), 1);
    QCOMPARE(r.preference(RefreshPolicy::lastAtKey), std::optional<QString>(QString::number(r.clock->nowMs())));
    QVERIFY(r.commandPollerResting(1));
    QVERIFY(waitUntil([&] { return r.delay.waiting(15000) == 1 && r.delay.waiting(300000) == 1; }));

    // A stored link with the refresh done recently: linked, no refresh.
    Rig& again = newRig();
    runTask(RefreshPolicy::markDone(again.library.store(), again.clock->nowMs()));
    again.startLinked();
    QVERIFY(again.commandPollerResting(1));
    QCOMPARE(again.cloud.requestCount("device-config"), 0);
    QVERIFY(!again.ctl().busy());
}

void TestCloudController::refreshImportsReportsProgressAndFailures()
{
    Rig& r = newRig();
    r.serveList("/a.m3u", kM3u);
    r.cloud.http().route("/gone.m3u", HttpTestResponse::withStatus(410));
    r.cloud.http().route("/broken.m3u", HttpTestResponse::withStatus(500));
    r.cloud.http().handle("/player_api.php", [](const HttpTestRequest& q) {
        if (q.target.contains("action=get_live_streams"))
            return HttpTestResponse::text(R"([{"stream_id":1,"name":"X One"},{"stream_id":2,"name":"X Two"}])",
                                          "application/json");
        return HttpTestResponse::text("[]", "application/json");
    });
    // Content kept from before: a local source and an account playlist no longer assigned.
    r.library.insert(makeSource("local", "Local"), {makeChannel("l1", "L", "G", "live", "local")});
    r.library.insert(makeSource("cloud-old", "Old"), {makeChannel("o1", "O", "G", "live", "cloud-old")});
    r.cloud.setPlaylists({
        FakeCloudService::m3uPlaylist(kPl1, "M3U list", r.cloud.url("/a.m3u")),
        FakeCloudService::xtreamPlaylist(kPl2, "Provider", r.cloud.url("/"), "u", "p"),
        FakeCloudService::m3uPlaylist(kPl3, "Gone", r.cloud.url("/gone.m3u")),
        FakeCloudService::m3uPlaylist("b0000000-0000-4000-8000-000000000000", "Broken", r.cloud.url("/broken.m3u")),
    });
    r.storeLink();
    QList<SyncProgress> seen;
    QList<bool> busy;
    QObject::connect(r.controller.get(), &CloudController::changed, [&] {
        if (auto p = r.ctl().progress(); p && (seen.isEmpty() || !(seen.last() == *p)))
            seen << *p;
        if (busy.isEmpty() || busy.last() != r.ctl().busy())
            busy << r.ctl().busy();
    });
    runTask(r.ctl().start());

    QCOMPARE(r.ctl().lastResult()->toString(), QStringLiteral("SyncResult(2/2/1)"));
    QCOMPARE(r.failureTexts(), (QStringList{"a3bb189e:missing", "b0000000:unavailable"}));
    QCOMPARE(r.ids("cloud-" + kPl1).size(), 3);
    QCOMPARE(r.ids("cloud-" + kPl2).size(), 2);
    QCOMPARE(r.ids("local"), QStringList{"l1"});
    QCOMPARE(r.ids("cloud-old"), QStringList());
    QStringList started;
    for (const SyncProgress& p : seen) {
        QCOMPARE(p.total, 4);
        if (p.items == 0)
            started << QString::number(p.index) + " " + p.name;
    }
    QCOMPARE(started, (QStringList{"1 M3U list", "2 Provider", "3 Gone", "4 Broken"}));
    QCOMPARE(busy, (QList<bool>{false, true, false}));
    QVERIFY(!r.ctl().progress());
    QVERIFY(!r.ctl().code());
    QCOMPARE(r.reloads, 1);
    // A failed playlist leaves the refresh due.
    QVERIFY(!r.preference(RefreshPolicy::lastAtKey));

    // An empty configuration removes every account playlist and nothing else, and marks the
    // refresh done.
    r.cloud.setPlaylists({});
    runTask(r.ctl().sync());
    QCOMPARE(r.ctl().lastResult()->toString(), QStringLiteral("SyncResult(0/0/2)"));
    QVERIFY(r.ctl().failures().isEmpty());
    const QList<Source> sources = runTask(r.library.store().sources());
    QCOMPARE(sources.size(), 1);
    QCOMPARE(sources[0].id, QStringLiteral("local"));
    QCOMPARE(r.preference(RefreshPolicy::lastAtKey), std::optional<QString>(QString::number(r.clock->nowMs())));
    QCOMPARE(r.reloads, 2);
}

void TestCloudController::refreshesTakeTurnsAndAFailureHandsOn()
{
    Rig& r = newRig();
    r.startLinked();  // an empty configuration
    QCOMPARE(r.cloud.requestCount("device-config"), 1);

    r.cloud.setDelay("device-config", 300);
    r.cloud.failNext("device-config", 500, "queue_full");
    bool first = false;
    bool second = false;
    markWhenDone(r.ctl().sync(), &first);
    markWhenDone(r.ctl().sync(), &second);
    QVERIFY(waitUntil([&] { return r.cloud.requestCount("device-config") == 2; }));
    QVERIFY(r.ctl().busy());
    QTest::qWait(150);
    QCOMPARE(r.cloud.requestCount("device-config"), 2);  // the second waits for the first
    QVERIFY(waitUntil([&] { return first; }));
    QVERIFY(!second);
    QVERIFY(waitUntil([&] { return second; }));
    QCOMPARE(r.cloud.requestCount("device-config"), 3);
    QVERIFY(!r.ctl().code());  // set to "queue_full" by the first, cleared by the second
    QVERIFY(!r.ctl().busy());

    // A failing reload counts as a failure of the refresh.
    r.cloud.setDelay("device-config", 0);
    r.reloadFails = true;
    runTask(r.ctl().sync());
    QCOMPARE(r.ctl().code(), std::optional<QString>("unavailable"));
    QVERIFY(!r.ctl().busy());
    r.reloadFails = false;
    runTask(r.ctl().sync());
    QVERIFY(!r.ctl().code());

    // Only a failure of the protected store reaches the caller; the state stays as it was.
    r.keychain.setFailure(QStringLiteral("keychain_locked"));
    const int configs = r.cloud.requestCount("device-config");
    QString failure;
    try {
        runTask(r.ctl().sync());
    } catch (const CodedError& e) {
        failure = e.code();
    }
    QCOMPARE(failure, QStringLiteral("keychain_locked"));
    QCOMPARE(r.cloud.requestCount("device-config"), configs);
    QCOMPARE(r.ctl().phase(), CloudPhase::Linked);
    QVERIFY(!r.ctl().code());
    QVERIFY(!r.ctl().busy());
    r.keychain.setFailure(std::nullopt);
}

void TestCloudController::configurationOfAnotherDeviceChangesNothing()
{
    Rig& r = newRig();
    r.serveList("/a.m3u", kM3u);
    r.cloud.setPlaylists({FakeCloudService::m3uPlaylist(kPl1, "A", r.cloud.url("/a.m3u"))});
    r.cloud.setBranding(brandingJson());
    r.cloud.addDevice(kToken, QStringLiteral("someone-else"));
    runTask(DeviceLink(r.keychain).save(kDevice, kToken));
    runTask(r.ctl().start());
    QCOMPARE(r.ctl().phase(), CloudPhase::Linked);
    QCOMPARE(r.cloud.requestCount("device-config"), 1);
    QVERIFY(!r.ctl().busy());
    QVERIFY(!r.ctl().lastResult());
    QVERIFY(!r.ctl().code());
    QVERIFY(!r.branding.present());
    QVERIFY(!r.preference(BrandingState::kPreference));
    QCOMPARE(r.ids("cloud-" + kPl1), QStringList());
    QCOMPARE(r.reloads, 0);
}

void TestCloudController::revokedDevice_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("refresh") << "refresh";
    QTest::newRow("data sync") << "data sync";
    QTest::newRow("command poll") << "command poll";
}

void TestCloudController::revokedDevice()
{
    QFETCH(QString, where);
    Rig& r = newRig();
    r.serveList("/a.m3u", kM3u);
    r.cloud.http().route("/gone.m3u", HttpTestResponse::withStatus(410));
    r.cloud.setPlaylists({FakeCloudService::m3uPlaylist(kPl1, "A", r.cloud.url("/a.m3u")),
                          FakeCloudService::m3uPlaylist(kPl2, "Gone", r.cloud.url("/gone.m3u"))});
    r.cloud.setBranding(brandingJson());
    r.startLinked();
    QVERIFY(r.settled());
    QCOMPARE(r.ctl().failures().size(), 1);

    r.cloud.revokeDevice(kToken);
    if (where == "refresh") {
        runTask(r.ctl().sync());
    } else if (where == "data sync") {
        runTask(r.ctl().syncData());
    } else {
        QVERIFY(r.delay.release(1000));  // the next poll is refused
    }
    QVERIFY(waitUntil([&] { return r.ctl().phase() == CloudPhase::Unlinked; }));
    QCOMPARE(r.ctl().code(), std::optional<QString>("revoked"));
    QVERIFY(!r.link());
    QVERIFY(!r.syncState());
    QVERIFY(!r.ctl().lastResult());
    QVERIFY(r.ctl().failures().isEmpty());
    // The branding stays until the next unlink or configuration.
    QVERIFY(r.branding.present());
    QVERIFY(!r.preference(BrandingState::kPreference).value_or(QString()).isEmpty());

    // The pollers and the periodic sync are stopped: their waits end without another request.
    const int calls = r.cloud.calls().size();
    r.delay.release(1000);
    QVERIFY(r.delay.release(15000));
    QVERIFY(r.delay.release(300000));
    QTest::qWait(100);
    QCOMPARE(r.cloud.calls().size(), calls);
    QCOMPARE(r.delay.waiting(1000) + r.delay.waiting(15000) + r.delay.waiting(300000), 0);
}

void TestCloudController::refusedDevice_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("refresh") << "refresh";
    QTest::newRow("data sync") << "data sync";
    QTest::newRow("command poll") << "command poll";
}

void TestCloudController::refusedDevice()
{
    QFETCH(QString, where);
    Rig& r = newRig();
    r.startLinked();
    QVERIFY(waitUntil([&] { return r.syncState().has_value(); }));
    QVERIFY(r.commandPollerResting(1));

    if (where == "refresh") {
        r.cloud.failNext("device-config", 403, "forbidden");
        runTask(r.ctl().sync());
    } else if (where == "data sync") {
        r.cloud.failNext("sync-data", 403, "forbidden");
        runTask(r.ctl().syncData());
    } else {
        r.cloud.failNext("send-command:ack", 403, "forbidden");
        r.cloud.queueCommand(Json{{"id", "c1"}, {"command", "play"}});
        QVERIFY(r.delay.release(1000));
    }
    QVERIFY(waitUntil([&] { return r.ctl().code().has_value(); }));
    QCOMPARE(r.ctl().code(), std::optional<QString>("forbidden"));
    QCOMPARE(r.ctl().phase(), CloudPhase::Linked);
    QVERIFY(r.link());

    // The pollers keep running: the command poller (after its pause, or its back-off when its
    // acknowledgement was refused) polls again, and so does the message poller.
    const int polls = where == "command poll" ? 2 : 1;
    QVERIFY(r.commandPollerResting(polls));
    QVERIFY(r.delay.release(1000));
    QVERIFY(r.commandPollerResting(polls + 1));
    QVERIFY(r.delay.release(15000));
    QVERIFY(waitUntil([&] { return r.cloud.requestCount("device-messages", "poll") == 2; }));

    // The next successful refresh clears the code.
    runTask(r.ctl().sync());
    QVERIFY(!r.ctl().code());
    QCOMPARE(r.ctl().phase(), CloudPhase::Linked);
}

void TestCloudController::foregroundRefreshesAtMostOncePer300s()
{
    Rig& r = newRig();
    // A playlist that keeps failing keeps the refresh due.
    r.cloud.http().route("/gone.m3u", HttpTestResponse::withStatus(410));
    r.cloud.setPlaylists({FakeCloudService::m3uPlaylist(kPl1, "Gone", r.cloud.url("/gone.m3u"))});
    r.startLinked();
    QCOMPARE(r.cloud.requestCount("device-config"), 1);

    // Two returns within 300 s of the refresh start: no second refresh.
    r.clock->advance(10'000);
    runTask(r.ctl().onForeground());
    r.clock->advance(200'000);
    runTask(r.ctl().onForeground());
    QCOMPARE(r.cloud.requestCount("device-config"), 1);

    // Past 300 s: one refresh, then again none for 300 s.
    r.clock->advance(90'001);
    runTask(r.ctl().onForeground());
    QCOMPARE(r.cloud.requestCount("device-config"), 2);
    r.clock->advance(299'000);
    runTask(r.ctl().onForeground());
    QCOMPARE(r.cloud.requestCount("device-config"), 2);

    // A return while a refresh runs does nothing, nor one while another check runs.
    r.clock->advance(10'000);
    r.cloud.setDelay("device-config", 300);
    bool syncing = false;
    markWhenDone(r.ctl().sync(), &syncing);
    QVERIFY(waitUntil([&] { return r.ctl().busy(); }));
    runTask(r.ctl().onForeground());
    QVERIFY(waitUntil([&] { return syncing; }));
    QCOMPARE(r.cloud.requestCount("device-config"), 3);

    // Once the refresh is done, the policy says it is not due: no refresh however long after.
    r.cloud.setDelay("device-config", 0);
    r.cloud.setPlaylists({});
    r.clock->advance(400'000);
    runTask(r.ctl().onForeground());
    QCOMPARE(r.cloud.requestCount("device-config"), 4);
    r.clock->advance(400'000);
    runTask(r.ctl().onForeground());
    QCOMPARE(r.cloud.requestCount("device-config"), 4);
}

void TestCloudController::unlinkClearsLinkSyncStateAndBranding()
{
    Rig& r = newRig();
    r.serveList("/a.m3u", kM3u);
    r.cloud.setPlaylists({FakeCloudService::m3uPlaylist(kPl1, "A", r.cloud.url("/a.m3u"))});
    r.cloud.setBranding(brandingJson());
    r.startLinked();
    QVERIFY(r.settled());
    QVERIFY(r.branding.present());
    const int calls = r.cloud.calls().size();

    runTask(r.ctl().unlink());
    QCOMPARE(r.ctl().phase(), CloudPhase::Unlinked);
    QVERIFY(!r.ctl().code());
    QVERIFY(!r.ctl().lastResult());
    QVERIFY(!r.link());
    QVERIFY(!r.syncState());
    QVERIFY(!r.branding.present());
    QCOMPARE(r.preference(BrandingState::kPreference), std::optional<QString>(QString()));
    // The account's playlists stay in the library; the service is not told.
    QCOMPARE(r.ids("cloud-" + kPl1).size(), 3);
    QVERIFY(r.delay.release(1000));
    QVERIFY(r.delay.release(15000));
    QVERIFY(r.delay.release(300000));
    QTest::qWait(100);
    QCOMPARE(r.cloud.calls().size(), calls);
}

void TestCloudController::unlinkDuringADataSyncLeavesNoCursor()
{
    Rig& r = newRig();
    r.serveList("/a.m3u", kM3u);
    r.cloud.setPlaylists({FakeCloudService::m3uPlaylist(kPl1, "A", r.cloud.url("/a.m3u"))});
    r.startLinked();
    QVERIFY(r.settled());
    const QString one = r.ids("cloud-" + kPl1, "live").value(0);
    r.cloud.addFavorite({{"playlist_id", kPl1.toStdString()}, {"item_type", "live"}, {"item_ref", one.toStdString()},
                         {"deleted", false}, {"updated_ms", 5}});

    // The account's page is on its way when the user unlinks: it is neither applied nor is its
    // cursor stored in the sync state that the unlink cleared.
    r.cloud.setDelay("sync-data", 300);
    bool synced = false;
    markWhenDone(r.ctl().syncData(), &synced);
    QVERIFY(waitUntil([&] { return r.cloud.requestCount("sync-data", "pull") == 2; }));
    runTask(r.ctl().unlink());
    QVERIFY(waitUntil([&] { return synced; }));
    QTest::qWait(50);
    QVERIFY(!r.syncState());
    QCOMPARE(r.library.channels({.channelId = one}).value(0).favorite, false);
}

void TestCloudController::disposeStopsEverything()
{
    Rig& r = newRig();
    r.startLinked();
    QVERIFY(r.commandPollerResting(1));
    r.cloud.setDelay("device-config", 200);
    bool synced = false;
    markWhenDone(r.ctl().sync(), &synced);
    QVERIFY(waitUntil([&] { return r.ctl().busy(); }));
    const int changes = r.changes;
    r.ctl().dispose();
    QVERIFY(r.ctl().isDisposed());
    QVERIFY(waitUntil([&] { return synced; }));
    const int calls = r.cloud.calls().size();
    QVERIFY(r.delay.release(1000));
    QVERIFY(r.delay.release(15000));
    QVERIFY(r.delay.release(300000));
    QTest::qWait(100);
    QCOMPARE(r.cloud.calls().size(), calls);
    runTask(r.ctl().syncData());
    runTask(r.ctl().onForeground());
    runTask(r.ctl().beginPairing(QStringLiteral("TV")));
    QCOMPARE(r.changes, changes);
    QCOMPARE(r.cloud.pairingsBegun(), 0);
    QCOMPARE(r.reloads, 1);  // the start's refresh only
}

// --- remote commands -------------------------------------------------------------------------

void TestCloudController::payloadValidation_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("valid");

    const QByteArray id = kPl1.toUtf8();
    const QByteArray upper = kPl1.toUpper().toUtf8();
    QTest::newRow("refresh, empty") << "refresh" << QByteArray("{}") << true;
    QTest::newRow("refresh, playlist") << "refresh" << "{\"playlist_id\":\"" + id + "\"}" << true;
    QTest::newRow("refresh, upper-case playlist") << "refresh" << "{\"playlist_id\":\"" + upper + "\"}" << true;
    QTest::newRow("refresh, autoplay") << "refresh" << "{\"playlist_id\":\"" + id + "\",\"autoplay\":true}" << true;
    QTest::newRow("refresh, autoplay false") << "refresh" << "{\"playlist_id\":\"" + id + "\",\"autoplay\":false}" << true;
    QTest::newRow("refresh, autoplay alone") << "refresh" << QByteArray(R"({"autoplay":true})") << false;
    QTest::newRow("refresh, autoplay as text") << "refresh" << "{\"playlist_id\":\"" + id + "\",\"autoplay\":\"true\"}" << false;
    QTest::newRow("refresh, null playlist") << "refresh" << QByteArray(R"({"playlist_id":null})") << false;
    QTest::newRow("refresh, playlist a number") << "refresh" << QByteArray(R"({"playlist_id":7})") << false;
    QTest::newRow("refresh, not a uuid") << "refresh" << QByteArray(R"({"playlist_id":"pl-1"})") << false;
    QTest::newRow("refresh, uuid with more") << "refresh" << "{\"playlist_id\":\"" + id + "x\"}" << false;
    QTest::newRow("refresh, uuid with a final newline") << "refresh" << "{\"playlist_id\":\"" + id + "\\n\"}" << false;
    QTest::newRow("refresh, extra key") << "refresh" << QByteArray(R"({"force":true})") << false;

    const QByteArray item = "{\"playlist_id\":\"" + id + "\",\"item_type\":\"vod\",\"item_ref\":\"";
    QTest::newRow("open, valid") << "open_item" << item + "abc_1.2~x-y\"}" << true;
    QTest::newRow("open, 200 characters") << "open_item" << item + QByteArray(200, 'a') + "\"}" << true;
    QTest::newRow("open, 201 characters") << "open_item" << item + QByteArray(201, 'a') + "\"}" << false;
    QTest::newRow("open, empty ref") << "open_item" << item + "\"}" << false;
    QTest::newRow("open, ref with a slash") << "open_item" << item + "a/b\"}" << false;
    QTest::newRow("open, ref with a space") << "open_item" << item + "a b\"}" << false;
    QTest::newRow("open, extra key") << "open_item" << item + "a\",\"autoplay\":true}" << false;
    QTest::newRow("open, live") << "open_item" << "{\"playlist_id\":\"" + id + "\",\"item_type\":\"live\",\"item_ref\":\"a\"}" << true;
    QTest::newRow("open, series") << "open_item" << "{\"playlist_id\":\"" + id + "\",\"item_type\":\"series\",\"item_ref\":\"a\"}" << true;
    QTest::newRow("open, other kind") << "open_item" << "{\"playlist_id\":\"" + id + "\",\"item_type\":\"radio\",\"item_ref\":\"a\"}" << false;
    QTest::newRow("open, kind in capitals") << "open_item" << "{\"playlist_id\":\"" + id + "\",\"item_type\":\"VOD\",\"item_ref\":\"a\"}" << false;
    QTest::newRow("open, no playlist") << "open_item" << QByteArray(R"({"item_type":"vod","item_ref":"a"})") << false;
    QTest::newRow("open, null playlist") << "open_item" << QByteArray(R"({"playlist_id":null,"item_type":"vod","item_ref":"a"})") << false;
    QTest::newRow("open, ref a number") << "open_item" << "{\"playlist_id\":\"" + id + "\",\"item_type\":\"vod\",\"item_ref\":5}" << false;
    QTest::newRow("open, empty") << "open_item" << QByteArray("{}") << false;
}

void TestCloudController::payloadValidation()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, payload);
    QFETCH(bool, valid);
    QCOMPARE(CloudController::validPayload(remote(command, payload)), valid);
}

void TestCloudController::commandBounds_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<qint64>("expiresInMs");  // -1: no expiry
    QTest::addColumn<qint64>("bound");        // -1: none, nothing is done

    const QByteArray targeted = "{\"playlist_id\":\"" + kPl1.toUtf8() + "\"}";
    QTest::newRow("play") << "play" << QByteArray("{}") << qint64(-1) << qint64(25'000);
    QTest::newRow("full refresh") << "refresh" << QByteArray("{}") << qint64(-1) << qint64(25'000);
    QTest::newRow("targeted refresh") << "refresh" << targeted << qint64(-1) << qint64(105'000);
    QTest::newRow("refresh naming a null playlist") << "refresh" << QByteArray(R"({"playlist_id":null})") << qint64(-1)
                                                    << qint64(105'000);
    QTest::newRow("open item") << "open_item" << targeted << qint64(-1) << qint64(25'000);
    QTest::newRow("expiry 10 s away") << "pause" << QByteArray("{}") << qint64(10'000) << qint64(8'000);
    QTest::newRow("targeted, expiry 60 s away") << "refresh" << targeted << qint64(60'000) << qint64(58'000);
    QTest::newRow("expiry 60 s away") << "play" << QByteArray("{}") << qint64(60'000) << qint64(25'000);
    QTest::newRow("expiry 2 s away") << "play" << QByteArray("{}") << qint64(2'000) << qint64(-1);
    QTest::newRow("expiry 2.001 s away") << "play" << QByteArray("{}") << qint64(2'001) << qint64(1);
    QTest::newRow("expired") << "play" << QByteArray("{}") << qint64(-5'000) << qint64(-1);
}

void TestCloudController::commandBounds()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, payload);
    QFETCH(qint64, expiresInMs);
    QFETCH(qint64, bound);
    const qint64 now = 1'700'000'000'000;
    const RemoteCommand c =
        remote(command, payload, expiresInMs == -1 ? std::nullopt : std::optional<qint64>(now + expiresInMs));
    QCOMPARE(CloudController::commandBoundMs(c, now), bound < 0 ? std::nullopt : std::optional<qint64>(bound));
}

void TestCloudController::commandsFromTheServiceQueue()
{
    Rig& r = newRig();
    r.serveList("/a.m3u", kM3u);
    r.serveList("/films.m3u", kFilmsOnly);
    r.cloud.setPlaylists({FakeCloudService::m3uPlaylist(kPl1, "A", r.cloud.url("/a.m3u")),
                          FakeCloudService::m3uPlaylist(kPl2, "Films", r.cloud.url("/films.m3u"))});
    r.startLinked();
    QVERIFY(r.commandPollerResting(1));
    const QStringList live = r.ids("cloud-" + kPl1, "live");
    const QStringList films = r.ids("cloud-" + kPl1, "vod");
    const QStringList onlyFilm = r.ids("cloud-" + kPl2, "vod");
    QCOMPARE(live.size(), 2);
    QCOMPARE(films.size(), 1);

    // A fake player in the remote-control slots; pause stays empty.
    RemoteControl& rc = RemoteControl::instance();
    QStringList player;
    rc.clear();
    rc.play = [&player]() -> QCoro::Task<> {
        player << "play";
        co_return;
    };
    rc.volume = [&player](double v) -> QCoro::Task<> {
        player << "volume " + QString::number(v);
        co_return;
    };

    const std::string p1 = kPl1.toStdString();
    const std::string p1Upper = kPl1.toUpper().toStdString();
    const std::string p2 = kPl2.toStdString();
    const QList<Json> commands = {
        {{"id", "full"}, {"command", "refresh"}, {"payload", Json::object()}},
        {{"id", "one-upper"}, {"command", "refresh"}, {"payload", {{"playlist_id", p1Upper}}}},
        {{"id", "autoplay"}, {"command", "refresh"}, {"payload", {{"playlist_id", p1Upper}, {"autoplay", true}}}},
        {{"id", "autoplay-film"}, {"command", "refresh"}, {"payload", {{"playlist_id", p2}, {"autoplay", true}}}},
        {{"id", "open"},
         {"command", "open_item"},
         {"payload", {{"playlist_id", p1}, {"item_type", "vod"}, {"item_ref", films[0].toStdString()}}}},
        {{"id", "open-wrong-kind"},
         {"command", "open_item"},
         {"payload", {{"playlist_id", p1}, {"item_type", "live"}, {"item_ref", films[0].toStdString()}}}},
        {{"id", "unassigned"}, {"command", "refresh"}, {"payload", {{"playlist_id", kPl3.toStdString()}}}},
        {{"id", "autoplay-alone"}, {"command", "refresh"}, {"payload", {{"autoplay", true}}}},
        {{"id", "play"}, {"command", "play"}},
        {{"id", "pause"}, {"command", "pause"}},
        {{"id", "volume"}, {"command", "set_volume"}, {"payload", {{"volume", 0.5}}}},
        {{"id", "volume-high"}, {"command", "set_volume"}, {"payload", {{"volume", 1.5}}}},
        {{"id", "unknown"}, {"command", "reboot"}},
    };
    const int configsBefore = r.cloud.requestCount("device-config");
    for (const Json& c : commands)
        r.cloud.queueCommand(c);
    QVERIFY(r.delay.release(1000));  // the next poll fetches them all
    QVERIFY(waitUntil([&] { return r.cloud.commandAcks().size() == commands.size(); }, 15000));

    const QList<std::pair<QString, QString>> expected = {
        {"full", "acked"},      {"one-upper", "acked"},    {"autoplay", "acked"}, {"autoplay-film", "acked"},
        {"open", "acked"},      {"open-wrong-kind", "failed"}, {"unassigned", "failed"},
        {"autoplay-alone", "failed"}, {"play", "acked"},   {"pause", "failed"},   {"volume", "acked"},
        {"volume-high", "failed"},    {"unknown", "failed"}};
    QCOMPARE(r.cloud.commandAcks(), expected);
    // Refreshes: the full one, the four targeted ones and both open_item ones; none for the
    // refused payload.
    QCOMPARE(r.cloud.requestCount("device-config") - configsBefore, 7);
    // Autoplay opens the first live entry, or the first film of a list without live entries.
    QCOMPARE(r.opened, (QStringList{live[0], onlyFilm[0], films[0]}));
    QCOMPARE(player, (QStringList{"play", "volume 0.5"}));
    // Each command was bound in time: 25 s, or 105 s for a refresh naming a playlist.
    QCOMPARE(r.delay.asked().count(25'000), 9);
    QCOMPARE(r.delay.asked().count(105'000), 4);

    // A player that does not open fails the command.
    r.openAnswer = false;
    r.cloud.queueCommand({{"id", "open-refused"},
                          {"command", "open_item"},
                          {"payload", {{"playlist_id", p1}, {"item_type", "vod"}, {"item_ref", films[0].toStdString()}}}});
    QVERIFY(r.commandPollerResting(2));
    QVERIFY(r.delay.release(1000));
    QVERIFY(waitUntil([&] { return r.cloud.commandAcks().size() == commands.size() + 1; }));
    QCOMPARE(r.cloud.commandAcks().last(), (std::pair<QString, QString>("open-refused", "failed")));
    rc.clear();
}

void TestCloudController::targetedRefreshKeepsOtherFailures()
{
    Rig& r = newRig();
    r.cloud.http().route("/a.m3u", HttpTestResponse::withStatus(410));
    r.cloud.http().route("/b.m3u", HttpTestResponse::withStatus(500));
    r.cloud.http().route("/c.m3u", HttpTestResponse::withStatus(404));
    r.cloud.setPlaylists({FakeCloudService::m3uPlaylist(kPl1, "A", r.cloud.url("/a.m3u")),
                          FakeCloudService::m3uPlaylist(kPl2, "B", r.cloud.url("/b.m3u")),
                          FakeCloudService::m3uPlaylist(kPl3, "C", r.cloud.url("/c.m3u"))});
    r.startLinked();
    QCOMPARE(r.failureTexts(), (QStringList{"0f8fad5b:missing", "7c9e6679:unavailable", "a3bb189e:missing"}));

    // B now imports and C is no longer assigned: a refresh of B (in capitals) keeps A's failure only.
    r.serveList("/b.m3u", kM3u);
    r.cloud.setPlaylists({FakeCloudService::m3uPlaylist(kPl1, "A", r.cloud.url("/a.m3u")),
                          FakeCloudService::m3uPlaylist(kPl2, "B", r.cloud.url("/b.m3u"))});
    RemoteCommand c = remote("refresh", "{\"playlist_id\":\"" + kPl2.toUpper().toUtf8() + "\"}");
    QVERIFY(runTask(r.ctl().handleCommand(c)));
    QCOMPARE(r.failureTexts(), QStringList{"0f8fad5b:missing"});
    QCOMPARE(r.ctl().lastResult()->toString(), QStringLiteral("SyncResult(1/0/0)"));
    QCOMPARE(r.cloud.http().requestCount("/a.m3u"), 1);  // only B was fetched again
    QCOMPARE(r.ids("cloud-" + kPl2).size(), 3);

    // A targeted refresh of A that fails again keeps one failure for A, not two.
    QVERIFY(!runTask(r.ctl().handleCommand(remote("refresh", "{\"playlist_id\":\"" + kPl1.toUtf8() + "\"}"))));
    QCOMPARE(r.failureTexts(), QStringList{"0f8fad5b:missing"});
}

void TestCloudController::expiredOrOverrunCommandsDoNothing()
{
    Rig& r = newRig();
    r.serveList("/a.m3u", kM3u);
    r.cloud.setPlaylists({FakeCloudService::m3uPlaylist(kPl1, "A", r.cloud.url("/a.m3u"))});
    r.startLinked();
    const int configs = r.cloud.requestCount("device-config");

    // Expiring 2 s from now: failed, with no refresh and no wait.
    r.delay.clearAsked();
    QVERIFY(!runTask(r.ctl().handleCommand(remote("refresh", "{}", r.clock->nowMs() + 2'000))));
    QCOMPARE(r.cloud.requestCount("device-config"), configs);
    QVERIFY(!r.delay.asked().contains(25'000));

    // 10 s from now: an 8 s bound. The refresh is held by the service past the bound: the command
    // fails, and the refresh stops at its next test without applying anything.
    r.cloud.setDelay("device-config", 300);
    r.cloud.setPlaylists({});
    std::optional<bool> done;
    markBoolWhenDone(r.ctl().handleCommand(remote("refresh", "{}", r.clock->nowMs() + 10'000)), &done);
    QVERIFY(waitUntil([&] { return r.delay.waiting(8'000) == 1; }));
    QVERIFY(r.delay.release(8'000));
    QVERIFY(waitUntil([&] { return done.has_value(); }));
    QCOMPARE(*done, false);
    QVERIFY(waitUntil([&] { return r.cloud.requestCount("device-config") == configs + 1; }));
    QTest::qWait(500);  // the held reply arrives and is dropped
    QVERIFY(waitUntil([&] { return !r.ctl().busy(); }));
    QCOMPARE(r.ids("cloud-" + kPl1).size(), 3);  // not removed by the stopped refresh
    QCOMPARE(r.ctl().lastResult()->toString(), QStringLiteral("SyncResult(1/0/0)"));

    // Commands take turns: a second command waits for the first.
    r.cloud.setDelay("device-config", 200);
    std::optional<bool> first;
    std::optional<bool> second;
    markBoolWhenDone(r.ctl().handleCommand(remote("refresh")), &first);
    markBoolWhenDone(r.ctl().handleCommand(remote("refresh")), &second);
    QVERIFY(waitUntil([&] { return r.cloud.requestCount("device-config") == configs + 2; }));
    QTest::qWait(100);
    QCOMPARE(r.cloud.requestCount("device-config"), configs + 2);
    QVERIFY(waitUntil([&] { return first.has_value() && second.has_value(); }));
    QVERIFY(*first && *second);
    QCOMPARE(r.ids("cloud-" + kPl1), QStringList());

    // Not linked: refused.
    runTask(r.ctl().unlink());
    QVERIFY(!runTask(r.ctl().handleCommand(remote("refresh"))));
}

QTEST_GUILESS_MAIN(TestCloudController)
#include "tst_cloud_controller.moc"
