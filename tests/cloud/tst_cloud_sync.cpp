#include "cloud/cloud_client.h"
#include "cloud/sync_engine.h"
#include "support/fake_cloud_service.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

const QString kToken = QStringLiteral("tok-sync");

Json favRecord(const QString& playlist, const QString& ref, bool deleted, qint64 updated)
{
    return {{"playlist_id", toStd(playlist)}, {"item_type", "live"}, {"item_ref", toStd(ref)},
            {"deleted", deleted},             {"updated_ms", updated}};
}

Json posRecord(const QString& playlist, const QString& ref, qint64 position, qint64 updated)
{
    return {{"playlist_id", toStd(playlist)}, {"item_type", "vod"},  {"item_ref", toStd(ref)},
            {"position_ms", position},        {"duration_ms", 9000}, {"updated_ms", updated}};
}

QString failureOf(QCoro::Task<SyncStatus> task)
{
    try {
        runTask(std::move(task));
        return QString();
    } catch (const CloudException& e) {
        return e.code();
    }
}

}  // namespace

class TestCloudSync : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void changeDuringPushStaysPendingAndWins();
    void pageAndPassLimits();
    void failuresKeepWhatWasDone();

private:
    struct Setup {
        std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'000'000);
        LibraryFixture library{clock};
        FakeCloudService cloud;
        CloudClient client{cloud.baseAddress()};
        Setup() { cloud.addDevice(kToken, QStringLiteral("dev")); }
        LibraryChannel entry(const QString& id)
        {
            const auto found = library.channels({.channelId = id, .includeAdult = true});
            return found.value(0);
        }
        qint64 dirtyCount() { return library.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_dirty")); }
    };
};

void TestCloudSync::roundTrip()
{
    Setup s;
    s.library.insert(makeSource("cloud-pl1", "Account"),
                     {makeChannel("a", "A", "G", "live", "cloud-pl1"), makeChannel("b", "B", "G", "live", "cloud-pl1"),
                      makeChannel("m", "M", "G", "vod", "cloud-pl1"), makeChannel("n", "N", "G", "vod", "cloud-pl1")});
    s.library.insert(makeSource("local", "Local"), {makeChannel("l", "L", "G", "live", "local")});

    // Local changes: two of the account playlist, one of a local source (never recorded, never sent).
    runTask(s.library.store().favorite(QStringLiteral("a"), true));
    s.clock->advance(10);
    runTask(s.library.store().progress(QStringLiteral("m"), 4200, std::nullopt, QStringLiteral("cloud-pl1")));
    runTask(s.library.store().favorite(QStringLiteral("l"), true));
    QCOMPARE(s.dirtyCount(), 2);

    // The account's changes: b becomes a favourite, n gets a position (a negative one is stored as 0),
    // a record of a playlist that is not on this device changes nothing.
    s.cloud.addFavorite(favRecord("pl1", "b", false, 500));
    s.cloud.addFavorite(favRecord("other", "l", false, 500));
    s.cloud.addProgress(posRecord("pl1", "n", 7000, 600));
    s.cloud.addProgress(posRecord("pl1", "m", -5, 100));  // older than the pending local change: pushed first, then applied
    runTask(SyncEngine(s.client, s.library.store()).run(kToken));

    const QList<Json> favs = s.cloud.pushedFavorites();
    QCOMPARE(favs.size(), 1);
    QCOMPARE(QByteArray::fromStdString(favs[0].dump()),
             QByteArray(R"({"playlist_id":"pl1","item_type":"live","item_ref":"a","deleted":false,"updated_ms":1000000})"));
    const QList<Json> positions = s.cloud.pushedProgress();
    QCOMPARE(positions.size(), 1);
    QCOMPARE(QByteArray::fromStdString(positions[0].dump()),
             QByteArray(R"({"playlist_id":"pl1","item_type":"vod","item_ref":"m","position_ms":4200,)"
                        R"("duration_ms":0,"updated_ms":1000010})"));
    QCOMPARE(s.dirtyCount(), 0);

    QVERIFY(s.entry("b").favorite);
    QCOMPARE(s.entry("n").positionMs, qint64(7000));
    QCOMPARE(s.entry("m").positionMs, qint64(0));
    QVERIFY(s.entry("l").favorite);  // its own local flag, untouched by the other playlist's record
    QCOMPARE(runTask(s.library.store().syncState()), std::optional<QString>(QStringLiteral("2.2")));

    // The next pass sends the stored cursor and pushes nothing.
    runTask(SyncEngine(s.client, s.library.store()).run(kToken));
    QCOMPARE(s.cloud.requestCount(QStringLiteral("sync-data"), QStringLiteral("push")), 1);
    const auto calls = s.cloud.calls();
    QCOMPARE(stringMember(calls.last().body, "since"), std::optional<QString>(QStringLiteral("2.2")));
}

void TestCloudSync::changeDuringPushStaysPendingAndWins()
{
    Setup s;
    s.library.insert(makeSource("cloud-pl1", "Account"), {makeChannel("a", "A", "G", "live", "cloud-pl1")});
    runTask(s.library.store().favorite(QStringLiteral("a"), true));  // at 1 000 000

    // While the push is on its way, the user turns the favourite off again: that change is not
    // deleted with the one sent, and goes out with the next push pass.
    s.cloud.setDelay(QStringLiteral("sync-data"), 300);
    bool done = false;
    auto pass = [&]() -> QCoro::Task<> {
        co_await SyncEngine(s.client, s.library.store()).run(kToken);
        done = true;
    };
    auto running = pass();
    QVERIFY(waitUntil([&] { return s.cloud.requestCount(QStringLiteral("sync-data"), QStringLiteral("push")) == 1; }));
    s.clock->advance(100);
    runTask(s.library.store().favorite(QStringLiteral("a"), false));  // at 1 000 100
    QVERIFY(waitUntil([&] { return done; }));
    QList<Json> pushed = s.cloud.pushedFavorites();
    QCOMPARE(pushed.size(), 2);
    QCOMPARE(pushed[0]["deleted"].get<bool>(), false);
    QCOMPARE(pushed[1]["deleted"].get<bool>(), true);
    QCOMPARE(pushed[1]["updated_ms"].get<qint64>(), 1'000'100);
    QCOMPARE(s.dirtyCount(), 0);

    // A change made while a pull is on its way is newer than the account's record in that page:
    // the record is not applied, and the change stays pending for the next pass.
    s.cloud.addFavorite(favRecord("pl1", "a", false, 1'000'150));  // remote: a favourite
    done = false;
    auto pass2 = pass();
    QVERIFY(waitUntil([&] { return s.cloud.requestCount(QStringLiteral("sync-data"), QStringLiteral("pull")) == 2; }));
    s.clock->advance(100);
    runTask(s.library.store().favorite(QStringLiteral("a"), false));  // at 1 000 200
    QVERIFY(waitUntil([&] { return done; }));
    QVERIFY(!s.entry("a").favorite);
    QCOMPARE(s.dirtyCount(), 1);

    // A failed push keeps it pending; the next pass sends it.
    s.cloud.setDelay(QStringLiteral("sync-data"), 0);
    s.cloud.failNext(QStringLiteral("sync-data:push"), 503);
    QCOMPARE(failureOf(SyncEngine(s.client, s.library.store()).run(kToken)), QStringLiteral("unavailable"));
    QCOMPARE(s.dirtyCount(), 1);
    runTask(SyncEngine(s.client, s.library.store()).run(kToken));
    pushed = s.cloud.pushedFavorites();
    QCOMPARE(pushed.size(), 3);
    QCOMPARE(pushed[2]["updated_ms"].get<qint64>(), 1'000'200);
}

void TestCloudSync::pageAndPassLimits()
{
    Setup s;
    QList<LibraryChannel> entries = generatedEntries(2100, QStringLiteral("cloud-big"));
    s.library.insert(makeSource("cloud-big", "Big"), entries);
    // 2,100 pending favourite changes: ten passes of 200 go out, 100 stay for the next pass.
    auto mark = [](SqlConnection& c) {
        c.exec("INSERT INTO sync_dirty(channel_id,kind,changed_ms) SELECT id,'fav',rowid FROM channels");
    };
    runTask([&]() -> QCoro::Task<> { co_await s.library.store().database().run(mark); }());

    // Eleven pages waiting (one favourite each): ten are applied, the tenth cursor is stored.
    s.cloud.setPageSize(1);
    for (int i = 0; i < 11; ++i)
        s.cloud.addFavorite(favRecord("big", entries[i].id, true, 1));

    runTask(SyncEngine(s.client, s.library.store()).run(kToken));
    QCOMPARE(s.cloud.requestCount(QStringLiteral("sync-data"), QStringLiteral("push")), 10);
    QCOMPARE(s.cloud.pushedFavorites().size(), 2000);
    QCOMPARE(s.dirtyCount(), 100);
    QCOMPARE(s.cloud.requestCount(QStringLiteral("sync-data"), QStringLiteral("pull")), 10);
    QCOMPARE(runTask(s.library.store().syncState()), std::optional<QString>(QStringLiteral("10.0")));

    runTask(SyncEngine(s.client, s.library.store()).run(kToken));
    QCOMPARE(s.cloud.pushedFavorites().size(), 2100);
    QCOMPARE(s.dirtyCount(), 0);
    QCOMPARE(s.cloud.requestCount(QStringLiteral("sync-data"), QStringLiteral("pull")), 11);
    QCOMPARE(runTask(s.library.store().syncState()), std::optional<QString>(QStringLiteral("11.0")));
}

void TestCloudSync::failuresKeepWhatWasDone()
{
    Setup s;
    s.library.insert(makeSource("cloud-pl1", "Account"),
                     {makeChannel("a", "A", "G", "live", "cloud-pl1"), makeChannel("b", "B", "G", "live", "cloud-pl1")});
    runTask(s.library.store().favorite(QStringLiteral("a"), true));

    // A failed push leaves every change pending and pulls nothing.
    s.cloud.failNext(QStringLiteral("sync-data:push"), 500, QStringLiteral("unavailable"));
    QCOMPARE(failureOf(SyncEngine(s.client, s.library.store()).run(kToken)), QStringLiteral("unavailable"));
    QCOMPARE(s.dirtyCount(), 1);
    QCOMPARE(s.cloud.requestCount(QStringLiteral("sync-data"), QStringLiteral("pull")), 0);

    // A pull that fails on its second page keeps the first page applied and its cursor stored;
    // the push before it went out and its changes are gone.
    HttpTestResponse page = HttpTestResponse::text(
        R"({"favorites":[{"playlist_id":"pl1","item_type":"live","item_ref":"b","deleted":false,"updated_ms":5}],)"
        R"("progress":[],"next_since":"p1","has_more":true})",
        "application/json");
    s.cloud.replyNext(QStringLiteral("sync-data:pull"), page);
    s.cloud.failNext(QStringLiteral("sync-data:pull"), 401, QStringLiteral("unauthorized"));
    QCOMPARE(failureOf(SyncEngine(s.client, s.library.store()).run(kToken)), QStringLiteral("unauthorized"));
    QCOMPARE(s.dirtyCount(), 0);
    QCOMPARE(s.cloud.pushedFavorites().size(), 1);
    QVERIFY(s.entry("b").favorite);
    QCOMPARE(runTask(s.library.store().syncState()), std::optional<QString>(QStringLiteral("p1")));
    const auto calls = s.cloud.calls();
    QCOMPARE(stringMember(calls.last().body, "since"), std::optional<QString>(QStringLiteral("p1")));
}

QTEST_GUILESS_MAIN(TestCloudSync)
#include "tst_cloud_sync.moc"
