#include "support/library_fixtures.h"

#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {
std::shared_ptr<ListStream> stream(QList<LibraryChannel> entries) { return std::make_shared<ListStream>(std::move(entries)); }
}  // namespace

class TestSync : public QObject {
    Q_OBJECT
private slots:
    void localChangesOfAccountPlaylists();
    void remoteChanges();
    void dirtyIsCappedAndJoined();
    void cursorAndClearing();
};

void TestSync::localChangesOfAccountPlaylists()
{
    auto clock = std::make_shared<ManualClock>(1000);
    LibraryFixture f(clock);
    runTask(f.store().replace(makeSource("cloud-7"), stream(generatedEntries(2, "cloud-7", "c"))));
    runTask(f.store().replace(makeSource("local"), stream(generatedEntries(1, "local", "l"))));
    runTask(f.store().favorite("c0", true));
    clock->advance(500);
    runTask(f.store().favorite("c0", false));  // a second toggle replaces the time
    runTask(f.store().favorite("l0", true));
    runTask(f.store().progress("c1", 4200, std::nullopt, "cloud-7"));
    const auto favs = runTask(f.store().dirty("fav"));
    QCOMPARE(favs.size(), 1);
    QCOMPARE(favs[0].channelId, QStringLiteral("c0"));
    QCOMPARE(favs[0].sourceId, QStringLiteral("cloud-7"));
    QCOMPARE(favs[0].itemType, QStringLiteral("live"));
    QCOMPARE(favs[0].favorite, false);  // the current flag
    QCOMPARE(favs[0].changedMs, qint64(1500));
    const auto positions = runTask(f.store().dirty("pos"));
    QCOMPARE(positions.size(), 1);
    QCOMPARE(positions[0].positionMs, qint64(4200));

    // The sync engine's own delete after a push keeps a change made meanwhile.
    f.store().database().runBlocking([](SqlConnection& c) {
        c.prepare("DELETE FROM sync_dirty WHERE channel_id=? AND kind=? AND changed_ms<=?").bindAll("c0", "fav", 1400).exec();
    });
    QCOMPARE(runTask(f.store().dirty("fav")).size(), 1);
}

void TestSync::remoteChanges()
{
    auto clock = std::make_shared<ManualClock>(2000);
    LibraryFixture f(clock);
    runTask(f.store().replace(makeSource("cloud-1"), stream(generatedEntries(1, "cloud-1", "c"))));
    runTask(f.store().favorite("c0", true));  // pending at 2000
    QVERIFY(!runTask(f.store().applyRemote("c0", "fav", "cloud-1", 1000, false)));
    QVERIFY(f.channels({.channelId = QStringLiteral("c0")}).first().favorite);
    QVERIFY(runTask(f.store().applyRemote("c0", "fav", "cloud-1", 2000, false)));
    QVERIFY(!f.channels({.channelId = QStringLiteral("c0")}).first().favorite);
    QCOMPARE(runTask(f.store().dirty("fav")).size(), 1);  // the pending change stays

    // Another source's id changes nothing, yet counts as applied.
    QVERIFY(runTask(f.store().applyRemote("c0", "pos", "cloud-2", 3000, std::nullopt, 999)));
    QCOMPARE(f.channels({.channelId = QStringLiteral("c0")}).first().positionMs, qint64(0));

    // Positions before the last clearing of the history set the position only.
    clock->setNow(10'000);
    runTask(f.store().clearHistory());
    QVERIFY(runTask(f.store().applyRemote("c0", "pos", "cloud-1", 9000, std::nullopt, 1234)));
    auto c = f.channels({.channelId = QStringLiteral("c0")}).first();
    QCOMPARE(c.positionMs, qint64(1234));
    QCOMPARE(c.seenAt, qint64(0));
    QVERIFY(runTask(f.store().applyRemote("c0", "pos", "cloud-1", 11'000)));
    c = f.channels({.channelId = QStringLiteral("c0")}).first();
    QCOMPARE(c.positionMs, qint64(0));  // none counts as 0
    QCOMPARE(c.seenAt, qint64(11'000));
    QCOMPARE(runTask(f.store().dirty("pos")).size(), 0);  // a received change records nothing
}

void TestSync::dirtyIsCappedAndJoined()
{
    auto clock = std::make_shared<ManualClock>(1);
    LibraryFixture f(clock);
    runTask(f.store().replace(makeSource("cloud-1"), stream(generatedEntries(250, "cloud-1", "c"))));
    for (int i = 249; i >= 0; --i) {
        clock->advance(1);
        runTask(f.store().progress(QStringLiteral("c%1").arg(i), i, std::nullopt, "cloud-1"));
    }
    const auto oldest = runTask(f.store().dirty("pos"));
    QCOMPARE(oldest.size(), 200);
    QCOMPARE(oldest.first().channelId, QStringLiteral("c249"));
    QVERIFY(oldest.first().changedMs < oldest.last().changedMs);

    // A refresh drops entries: their rows are not yielded and go at the next prune.
    runTask(f.store().replace(makeSource("cloud-1"), stream(generatedEntries(100, "cloud-1", "c"))));
    QCOMPARE(f.scalar("SELECT count(*) FROM sync_dirty"), qint64(250));
    QCOMPARE(runTask(f.store().dirty("pos")).size(), 100);
    runTask(f.store().pruneDirty());
    QCOMPARE(f.scalar("SELECT count(*) FROM sync_dirty"), qint64(100));
}

void TestSync::cursorAndClearing()
{
    LibraryFixture f;
    QVERIFY(!runTask(f.store().syncState()));
    f.store().database().runBlocking([](SqlConnection& c) {
        SqlStatement st = c.prepare("INSERT INTO sync_state VALUES(?,?) ON CONFLICT(key) DO UPDATE SET value=excluded.value");
        st.bindAll("since", "cursor-1").exec();
        st.reset();
        st.bindAll("since", "cursor-2").exec();
        c.exec("INSERT INTO sync_dirty VALUES('x','fav',1)");
    });
    QCOMPARE(runTask(f.store().syncState()).value(), QStringLiteral("cursor-2"));
    runTask(f.store().clearSyncState());
    QVERIFY(!runTask(f.store().syncState()));
    QCOMPARE(f.scalar("SELECT count(*) FROM sync_dirty"), qint64(0));
}

QTEST_GUILESS_MAIN(TestSync)
#include "tst_sync.moc"
