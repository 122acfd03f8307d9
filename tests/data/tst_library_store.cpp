/*
 * Exercises LibraryStore from its data folder and key up to reads that run beside an open
 * transaction, plus the deletion of picked playlist copies. The store's coroutines are driven to
 * their end by runTask, and most tests get a ready store from LibraryFixture, going below it with
 * database().runBlocking to plant rows or to look at what is stored. Where the folder matters,
 * NUVARO_DATA_DIR chooses it and has to be set before open is called. Source configs and channel
 * secrets are sealed with a key held in the keychain store, so several tests seal records by hand
 * under the label of their row.
 */
#include "base/errors.h"
#include "data/picked_copy.h"
#include "support/library_fixtures.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

void touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

}  // namespace

class TestLibraryStore : public QObject {
    Q_OBJECT
private slots:
    // Test mode points QStandardPaths at separate test locations, which keeps the fallback folder
    // asked for in dataFolder away from the user's real data. Qt Test runs this before the first
    // test.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void dataFolder();
    void openCreatesTheFolderAndSchema();
    void openFailsWithoutTheKey();
    void preferences();
    void sourcesAreUnsealedInNameOrder();
    void removeCascades();
    void resetKeepsPreferencesAndGuide();
    void secretsReadable();
    void manyHeadersRoundTrip();
    void priorityCountsReaders();
    void deletePickedCopy();
    void transactionHoldsTheConnection();
    void readsDuringATransactionSeeWhatWasCommitted();
};

void TestLibraryStore::dataFolder()
{
    TempDataDir dir;
    QCOMPARE(LibraryStore::dataFolder(), dir.path());
    // A variable that is set but empty counts as not set, so the generic data location is used and
    // not an empty path.
    qputenv("NUVARO_DATA_DIR", "");
    QCOMPARE(LibraryStore::dataFolder(),
             QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/org.quillbay/Nuvaro");
}

void TestLibraryStore::openCreatesTheFolderAndSchema()
{
    TempDataDir dir;
    const QString nested = dir.filePath("a/b/c");
    // Set after TempDataDir is built, so that this value is the one in force when open looks for
    // the folder. None of the three levels a, b and c exists yet.
    qputenv("NUVARO_DATA_DIR", QFile::encodeName(nested));
    MemoryKeychainStore keychain;
    auto store = runTask(LibraryStore::open({&keychain, nullptr}));
    QVERIFY(QFileInfo(nested).isDir());
    QCOMPARE(runTask(store->count()), qint64(0));
    QVERIFY(QFileInfo::exists(nested + "/library.sqlite"));
    // The keychain started empty, so the first open must have made a key and stored it there.
    QVERIFY(keychain.item(SecretVault::kKeyItem));
}

void TestLibraryStore::openFailsWithoutTheKey()
{
    TempDataDir dir;
    MemoryKeychainStore keychain;
    keychain.setFailure(QStringLiteral("keychain_locked"));
    try {
        runTask(LibraryStore::open({&keychain, nullptr}));
        QFAIL("opened without a key store");
    } catch (const CodedError& e) {
        QCOMPARE(e.code(), QStringLiteral("keychain_locked"));
    }
    // A key store that cannot be read must not be given a new key, because data sealed under the
    // old one could then no longer be opened.
    QCOMPARE(keychain.writes(), 0);

    // A folder that cannot be made (a file stands in its way).
    touch(dir.filePath("file"));
    qputenv("NUVARO_DATA_DIR", QFile::encodeName(dir.filePath("file/sub")));
    // The key store works again from here, which leaves the folder as the only cause of the error
    // below.
    keychain.setFailure(std::nullopt);
    QVERIFY_THROWS_EXCEPTION(CodedError, runTask(LibraryStore::open({&keychain, nullptr})));
}

void TestLibraryStore::preferences()
{
    LibraryFixture f;
    QVERIFY(!runTask(f.store().preference("locale")));
    runTask(f.store().setPreference("locale", "sv"));
    runTask(f.store().setPreference("locale", "en"));
    QCOMPARE(runTask(f.store().preference("locale")).value(), QStringLiteral("en"));
    QCOMPARE(f.scalar("SELECT count(*) FROM preferences WHERE key='locale'"), qint64(1));

    // Pinned groups: stored order, texts only; other stored forms give none.
    runTask(f.store().savePinnedCategories("live", {"News", "Sport", "News"}));
    // A repeated group keeps its first place: News, Sport, News is stored as News, Sport.
    QCOMPARE(runTask(f.store().preference("pinnedCategories.live")).value(), QStringLiteral("[\"News\",\"Sport\"]"));
    QCOMPARE(runTask(f.store().pinnedCategories("live")), QStringList({"News", "Sport"}));
    // Items that are not texts are skipped one by one, so 3 and null drop out while A and B stay
    // in order.
    runTask(f.store().setPreference("pinnedCategories.vod", "[\"A\", 3, \"B\", null]"));
    QCOMPARE(runTask(f.store().pinnedCategories("vod")), QStringList({"A", "B"}));
    runTask(f.store().setPreference("pinnedCategories.series", "{\"A\": 1}"));
    QVERIFY(runTask(f.store().pinnedCategories("series")).isEmpty());
    // Text that does not parse gives an empty list and no exception, so a damaged preference
    // cannot stop the caller.
    runTask(f.store().setPreference("pinnedCategories.other", "not json"));
    QVERIFY(runTask(f.store().pinnedCategories("other")).isEmpty());
    QVERIFY(runTask(f.store().pinnedCategories("none")).isEmpty());
}

void TestLibraryStore::sourcesAreUnsealedInNameOrder()
{
    LibraryFixture f;
    // Beta goes in before Alpha, so insertion order would give the wrong result and the check
    // below can tell the two orders apart.
    Source b = makeSource("id-b", "Beta");
    b.config = Json{{"type", "xtream"}, {"server", "http://127.0.0.1:1"}, {"username", "u"}, {"password", "p"}};
    f.insert(b);
    f.insert(makeSource("id-a", "Alpha"));
    const QList<Source> sources = runTask(f.store().sources());
    QCOMPARE(sources.size(), 2);
    QCOMPARE(sources[0].id, QStringLiteral("id-a"));
    QVERIFY(sources[1].config == b.config);
    // The column holds only the sealed form.
    const QString stored = f.store().database().runBlocking([](SqlConnection& c) {
        SqlStatement st = c.prepare("SELECT config FROM sources WHERE id='id-b'");
        st.step();
        return st.text(0);
    });
    QVERIFY(!stored.contains("xtream"));
    // The label is 'source:' plus the row's id; channel secrets use 'channel:' plus theirs. The
    // comparison is exact, so the sealed text has to be the same JSON dump as that of the config.
    QCOMPARE(f.store().vault().unsealNow(stored, "source:id-b"), QString::fromStdString(b.config.dump()));
}

void TestLibraryStore::removeCascades()
{
    LibraryFixture f;
    f.insert(makeSource("s1"), {makeChannel("a", "A", "G", "live", "s1")});
    f.insert(makeSource("s2"), {makeChannel("b", "B", "G", "live", "s2")});
    f.store().database().runBlocking([](SqlConnection& c) {
        c.exec("INSERT INTO episode_progress(id,source_id) VALUES('e','s1')");
        c.exec("INSERT INTO sync_dirty VALUES('a','fav',1)");
    });
    runTask(f.store().remove("s1"));
    // Removing an id that is not there is no error and leaves the other source alone; the one
    // channel counted next is 'b'.
    runTask(f.store().remove("missing"));
    QCOMPARE(runTask(f.store().count()), qint64(1));
    QCOMPARE(f.scalar("SELECT count(*) FROM episode_progress"), qint64(0));
    QCOMPARE(f.scalar("SELECT count(*) FROM sync_dirty"), qint64(1));  // until pruneDirty
}

void TestLibraryStore::resetKeepsPreferencesAndGuide()
{
    LibraryFixture f;
    f.insert(makeSource("s1"), {makeChannel("a", "A", "G", "live", "s1")});
    runTask(f.store().setPreference("locale", "sv"));
    runTask(f.store().setPreference("parental.pin.v1", "sealed"));
    f.store().database().runBlocking([](SqlConnection& c) {
        c.exec("INSERT INTO episode_progress(id,source_id) VALUES('e','s1')");
        c.exec("INSERT INTO sync_dirty VALUES('a','fav',1)");
        c.exec("INSERT INTO sync_state VALUES('since','x')");
        // The test creates the guide table itself inside the library's file, which shows that a
        // reset clears chosen tables and does not simply replace the file.
        c.exec("CREATE TABLE epg_programmes (id INTEGER)");
        c.exec("INSERT INTO epg_programmes VALUES (1)");
    });
    runTask(f.store().resetLibrary());
    QCOMPARE(runTask(f.store().count()), qint64(0));
    QVERIFY(runTask(f.store().sources()).isEmpty());
    for (const char* table : {"episode_progress", "sync_dirty", "sync_state"})
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM ") + table), qint64(0));
    QCOMPARE(runTask(f.store().preference("locale")).value(), QStringLiteral("sv"));
    QVERIFY(runTask(f.store().preference("parental.pin.v1")));
    QCOMPARE(f.scalar("SELECT count(*) FROM epg_programmes"), qint64(1));
    QVERIFY(f.keychain().item(SecretVault::kKeyItem));
}

void TestLibraryStore::secretsReadable()
{
    LibraryFixture f;
    QVERIFY(runTask(f.store().secretsReadable()));  // an empty library
    f.insert(makeSource("s1"), {makeChannel("a", "A", "G", "live", "s1")});
    QVERIFY(runTask(f.store().secretsReadable()));

    // The key in the store is swapped (the key store was cleared): nothing opens any more.
    f.keychain().setItem(SecretVault::kKeyItem, QString::fromLatin1(QByteArray(32, 'z').toBase64()));
    // Reopening makes the store start from the swapped key item; the store opened before had
    // already started with the old key.
    f.reopen();
    QVERIFY(!runTask(f.store().secretsReadable()));
    QVERIFY_THROWS_EXCEPTION(CodedError, runTask(f.store().sources()));
    QVERIFY_THROWS_EXCEPTION(CodedError, runTask(f.store().channels({})));
    // Counting needs no secret, so it still works while reads of sources and channels throw.
    QCOMPARE(runTask(f.store().count()), qint64(1));

    // An entry whose record lacks an address fails the read even under the right key.
    LibraryFixture g;
    g.insert(makeSource("s1"));
    g.store().database().runBlocking([&](SqlConnection& c) {
        // The record is sealed with the right key and the right label, so unsealing succeeds and
        // the absent url is all that can make the check fail.
        c.prepare("INSERT INTO channels(id,source_id,name,grp,secret) VALUES('x','s1','X','G',?)")
            .bindAll(g.store().vault().sealNow("{\"headers\":{}}", "channel:x"))
            .exec();
    });
    QVERIFY(!runTask(g.store().secretsReadable()));
}

// A playlist line may give one entry many thousand headers: they are stored and read back in
// time in proportion to their number (a name search per header made this take hours), with a
// repeated name read as its last value.
void TestLibraryStore::manyHeadersRoundTrip()
{
    LibraryFixture f;
    LibraryChannel ch = makeChannel("a", "A", "G", "live", "s1");
    for (int i = 0; i < 200000; ++i)
        ch.headers.insert(QStringLiteral("X-H%1").arg(i), QString::number(i));
    f.insert(makeSource("s1"), {ch});
    const QList<LibraryChannel> page = runTask(f.store().channels({}));
    QCOMPARE(page.size(), 1);
    QCOMPARE(page[0].headers.size(), 200000);
    QCOMPARE(page[0].headers.value(QStringLiteral("X-H199999")), QStringLiteral("199999"));
    QCOMPARE(page[0].headers, ch.headers);

    LibraryFixture g;
    g.insert(makeSource("s1"));
    g.store().database().runBlocking([&](SqlConnection& c) {
        // The record is written as raw text because a header map cannot hold the name A twice. Of
        // the three pairs A=1, B=2 and A=3, two headers remain, with A reading as 3.
        c.prepare("INSERT INTO channels(id,source_id,name,grp,secret) VALUES('x','s1','X','G',?)")
            .bindAll(g.store().vault().sealNow("{\"url\":\"http://h/\",\"headers\":{\"A\":\"1\",\"B\":\"2\",\"A\":\"3\"}}",
                                               "channel:x"))
            .exec();
    });
    const QList<LibraryChannel> read = runTask(g.store().channels({}));
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0].headers.value(QStringLiteral("A")), QStringLiteral("3"));
    QCOMPARE(read[0].headers.size(), 2);
}

void TestLibraryStore::priorityCountsReaders()
{
    LibraryFixture f;
    LibraryStore& store = f.store();
    int seen = -1;
    const int result = runTask(store.priority([&]() -> QCoro::Task<int> {
        // The count is taken inside the task, since it is raised only while the task runs and is
        // back at 0 once priority has returned.
        seen = store.activeReaders();
        co_return 7;
    }));
    QCOMPARE(result, 7);
    QCOMPARE(seen, 1);
    QCOMPARE(store.activeReaders(), 0);
    auto failing = [&]() -> QCoro::Task<> {
        // The wait suspends the task first, so the exception comes after a resume and not during
        // the first call. The reader count must come down on this path as well.
        co_await delay(1);
        throw CodedError(QStringLiteral("boom"));
    };
    QVERIFY_THROWS_EXCEPTION(CodedError, runTask(store.priority(failing)));
    QCOMPARE(store.activeReaders(), 0);
}

void TestLibraryStore::deletePickedCopy()
{
    const QString own = pickedCopyFolder();
    QVERIFY(!own.isEmpty());
    QVERIFY(QFileInfo(own).isDir());
    // Masking with the group and other read bits must leave nothing: only the owner may read the
    // copies.
    QCOMPARE(QFileInfo(own).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    const QString copy = own + "/playlist.m3u";
    touch(copy);
    // A file the user picked in the temporary folder itself, and one elsewhere, are kept.
    QTemporaryDir elsewhere;
    // The process id keeps the name apart from that of another run going on at the same time, as
    // this folder is shared.
    const QString picked = QDir::tempPath() + "/nuvaro-user-picked-" + QString::number(QCoreApplication::applicationPid());
    touch(picked);
    const QString userFile = elsewhere.filePath("mine.m3u");
    touch(userFile);
    // A link in the own folder that points at the user's file is judged by its target.
    const QString link = own + "/link.m3u";
    QVERIFY(QFile::link(userFile, link));

    // The nuvaro:: prefix is needed because the bare name would find this test slot. None of the
    // calls up to the absent file may throw or delete anything, including those given no path, the
    // own folder itself or the whole temporary folder.
    runTask(nuvaro::deletePickedCopy(std::nullopt));
    runTask(nuvaro::deletePickedCopy(own));
    runTask(nuvaro::deletePickedCopy(QDir::tempPath()));
    runTask(nuvaro::deletePickedCopy(picked));
    runTask(nuvaro::deletePickedCopy(userFile));
    runTask(nuvaro::deletePickedCopy(link));
    // As text this path begins with the own folder, yet it climbs out of it, so a plain prefix
    // comparison would take it for a copy.
    runTask(nuvaro::deletePickedCopy(own + "/../" + QFileInfo(picked).fileName()));
    runTask(nuvaro::deletePickedCopy(own + "/absent.m3u"));
    QVERIFY(QFileInfo(own).isDir());
    QVERIFY(QFileInfo::exists(picked));
    QVERIFY(QFileInfo::exists(userFile));
    QVERIFY(QFileInfo::exists(copy));

    runTask(nuvaro::deletePickedCopy(copy));
    QVERIFY(!QFileInfo::exists(copy));
    // The picked file and the link lie outside the QTemporaryDir, which removes only its own
    // content, so they are deleted by hand.
    QFile::remove(picked);
    QFile::remove(link);
}

void TestLibraryStore::transactionHoldsTheConnection()
{
    LibraryFixture f;
    f.insert(makeSource("s1"), {makeChannel("a", "A", "G", "live", "s1")});
    LibraryDatabase& db = f.store().database();
    QStringList order;
    auto scenario = [&]() -> QCoro::Task<> {
        auto tx = co_await db.transaction();
        auto inside = [](SqlConnection& c) { c.exec("UPDATE channels SET name='in transaction' WHERE id='a'"); };
        co_await tx->run(std::move(inside));
        // A foreign statement issued now waits for the end of the transaction.
        auto foreign = [&order](SqlConnection& c) {
            c.exec("UPDATE channels SET favorite=1 WHERE id='a'");
            order << QStringLiteral("foreign");
        };
        // A QCoro task starts when it is called, so the job is already asked for here, although
        // its end is awaited only after the rollback.
        auto pendingForeign = db.run(std::move(foreign));
        // Gives a job that did not wait the time to run; it would then put "foreign" ahead of
        // "rollback" in the list.
        co_await delay(50);
        order << QStringLiteral("rollback");
        co_await tx->rollback();
        co_await pendingForeign;
    };
    runTask(scenario());
    QCOMPARE(order, QStringList({"rollback", "foreign"}));
    const auto rows = f.channels({.channelId = QStringLiteral("a")});
    QCOMPARE(rows.first().name, QStringLiteral("A"));  // rolled back
    QVERIFY(rows.first().favorite);                    // not rolled back with it

    // A transaction dropped without an end rolls back and frees the connection.
    auto dropped = [&]() -> QCoro::Task<> {
        // The handle is a local of the coroutine and goes away when the coroutine ends, with
        // neither commit nor rollback called. The count below would be 0 if the delete had stayed.
        auto tx = co_await db.transaction();
        auto inside = [](SqlConnection& c) { c.exec("DELETE FROM channels"); };
        co_await tx->run(std::move(inside));
    };
    runTask(dropped());
    QCOMPARE(runTask(f.store().count()), qint64(1));
}

// While a long transaction that lets reads go aside holds the connection (a first import's copy),
// the store's reads do not wait for it: they answer at once from what was committed before. The
// remembered groups follow the writer's commits on that side as well.
void TestLibraryStore::readsDuringATransactionSeeWhatWasCommitted()
{
    LibraryFixture f;
    f.insert(makeSource("s1"), {makeChannel("a", "A", "Old group", "live", "s1")});
    runTask(f.store().setPreference("locale", "sv"));
    LibraryDatabase& db = f.store().database();
    QStringList during;
    QStringList afterCommit;
    // Each run of withinTransaction overwrites this flag, so it has to be checked before the next
    // run starts.
    bool readsWaited = false;
    bool sawOpenTransaction = false;
    // Sealed before the transaction starts, under the label of the row 'b' that will hold it, so
    // that the new channel is a readable one once it is committed.
    const QString sealed = f.store().vault().sealNow(
        QString::fromStdString(LibraryStore::secretRecord(makeChannel("b", "B", "New group", "live", "s1"))),
        QStringLiteral("channel:b"));
    // Opens a transaction in the given mode, starts the reads beside it and notes whether they
    // ended before it did. With commit set it also writes a channel, a name and a preference;
    // without it the transaction stays empty and merely holds the connection.
    auto withinTransaction = [&](bool commit, QStringList& groups,
                                 SqlDatabase::Reads mode = SqlDatabase::Reads::Aside) -> QCoro::Task<> {
        auto tx = co_await db.transaction(mode);
        auto inside = [sealed](SqlConnection& c) {
            c.prepare("INSERT INTO channels(id,source_id,name,grp,secret,kind) VALUES('b','s1','B','New group',?,'live')")
                .bindAll(sealed)
                .exec();
            c.exec("UPDATE channels SET name='renamed' WHERE id='a'");
            c.exec("UPDATE preferences SET value='en' WHERE key='locale'");
        };
        if (commit)
            co_await tx->run(std::move(inside));
        bool done = false;
        auto reads = [&]() -> QCoro::Task<> {
            auto readingGroups = f.store().groups(QStringLiteral("live"));
            groups = co_await std::move(readingGroups);
            auto readingPage = f.store().channels({.kind = QStringLiteral("live")});
            const auto page = co_await std::move(readingPage);
            auto counting = f.store().count();
            const qint64 n = co_await std::move(counting);
            auto readingLocale = f.store().preference(QStringLiteral("locale"));
            const auto locale = co_await std::move(readingLocale);
            auto readingSources = f.store().sources();
            const auto sources = co_await std::move(readingSources);
            // Only what was committed before the transaction.
            if (commit && (page.size() != 1 || page.first().name != QLatin1String("A") || n != 1 ||
                           locale.value_or(QString()) != QLatin1String("sv") || sources.size() != 1))
                sawOpenTransaction = true;
            done = true;
        };
        // Started but not awaited, so that the reads and the open transaction overlap.
        auto reading = reads();
        // Waits up to 100 times 10 ms, about a second, and stops early once the reads are done. In
        // Wait mode the whole second passes.
        for (int i = 0; i < 100 && !done; ++i)
            co_await delay(10);
        readsWaited = !done;
        if (commit)
            co_await tx->commit();
        else
            co_await tx->rollback();
        // Awaited only after the transaction has ended: reads that had to wait can finish now, and
        // they refer to locals of this coroutine, which must still exist until then.
        co_await std::move(reading);
    };
    runTask(withinTransaction(true, during));
    QVERIFY2(!readsWaited, "the reads waited for the transaction");
    QVERIFY(!sawOpenTransaction);
    QCOMPARE(during, QStringList({"Old group"}));
    // Read aside again: the groups remembered there before the commit are not answered again.
    runTask(withinTransaction(false, afterCommit));
    QVERIFY(!readsWaited);
    QCOMPARE(afterCommit, QStringList({"New group", "Old group"}));
    QCOMPARE(runTask(f.store().groups(QStringLiteral("live"))), QStringList({"New group", "Old group"}));
    // A transaction that did not ask for it keeps the reads waiting until its end, as any job.
    QStringList waited;
    runTask(withinTransaction(false, waited, SqlDatabase::Reads::Wait));
    // Here waiting is the expected result, which also proves that the flag can become true and
    // that the earlier checks mean something.
    QVERIFY(readsWaited);
    QCOMPARE(waited, QStringList({"New group", "Old group"}));
    QCOMPARE(f.channels({.channelId = QStringLiteral("a")}).first().name, QStringLiteral("renamed"));
    QCOMPARE(runTask(f.store().preference(QStringLiteral("locale"))).value(), QStringLiteral("en"));
}

QTEST_GUILESS_MAIN(TestLibraryStore)
#include "tst_library_store.moc"
