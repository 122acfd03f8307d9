/*
 * Exercises LibraryStore::replace(), which makes a stream of entries the new content of one
 * source, and ReplaceFeed, which reads and seals those entries in batches ahead of the store. Rows
 * go from the feed into the temporary table staging and from there into channels: a first import
 * does this in one transaction, a refresh in windows of 1000 rows, after which vanished entries
 * are deleted in chunks. To stop a replacement between two given steps, a test joins Wanted, the
 * check that replace() keeps asking, to StatementLog, which counts the SQL statements begun so
 * far. Afterwards the tests look at what was stored, what was left in staging and how far the
 * stream was read.
 */
#include "base/errors.h"
#include "data/replace_feed.h"
#include "support/library_fixtures.h"

#include "data/playlist_importer.h"
#include "support/http_test_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <cstring>
#include <mutex>
#include <sqlite3.h>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// failAt is the number of entries handed out before the failure: with 250, the 251st pull fails.
// -1 means that the stream does not fail.
std::shared_ptr<ListStream> stream(QList<LibraryChannel> entries, int failAt = -1)
{
    return std::make_shared<ListStream>(std::move(entries), failAt);
}

// An empty string means that f ran through without a CodedError. Other exceptions are not caught
// here and end the test as unexpected.
QString codeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CodedError& e) {
        return e.code();
    }
    return QString();
}

// Counts the rows left in staging. A temporary table is visible only on the connection that made
// it, so this has to run on the store's own. The table may not exist yet, and preparing a query on
// it would then fail, which is why the temporary schema is asked first; a missing table counts as
// 0.
qint64 staged(LibraryFixture& f)
{
    return f.store().database().runBlocking([](SqlConnection& c) {
        SqlStatement st = c.prepare("SELECT count(*) FROM temp.sqlite_master WHERE name='staging'");
        st.step();
        if (st.int64(0) == 0)
            return qint64(0);
        SqlStatement n = c.prepare("SELECT count(*) FROM staging");
        n.step();
        return n.int64(0);
    });
}

// A test of "still wanted", asked from the replacement's threads too. It answers false once
// `cancel()` ran or `when` (asked on the interface thread only) holds; `onMainCall` runs at each
// call on the interface thread.
struct Wanted {
    // Atomic because other threads read it and a stream may clear it from the thread that pulls.
    std::atomic<bool> wanted{true};
    std::function<bool()> when;
    std::function<void()> onMainCall;
    void cancel() { wanted = false; }
    std::function<bool()> test()
    {
        // The returned function holds a pointer to this object, so the Wanted must outlive the
        // replacement that asks it.
        return [this]() {
            // The callbacks use plain variables of the test without a lock, which is why they run
            // on one thread only. Other threads just read the flag.
            if (QThread::currentThread() == qApp->thread()) {
                // Runs before `when` is looked at, so a write issued here goes out even at the
                // check that then cancels.
                if (onMainCall)
                    onMainCall();
                // The answer stays false from then on, for all threads, even if the condition
                // should cease to hold.
                if (when && when())
                    wanted = false;
            }
            return wanted.load();
        };
    }
};

// The statements the store's connection starts, counted by their beginning.
class StatementLog {
public:
    // A connection has one trace callback, so a second log on the same fixture would take the
    // place of the first. Statements that ran before this point are not counted, which lets a test
    // fill the library first and then start counting.
    explicit StatementLog(LibraryFixture& f) : f_(f)
    {
        f.store().database().runBlocking([this](SqlConnection& c) {
            sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &StatementLog::onStatement, this);
        });
    }
    // SQLite holds a bare pointer to this object, so the callback has to be removed before the
    // object goes. The log must be declared after its fixture, as the store is still needed here.
    ~StatementLog()
    {
        f_.store().database().runBlocking(
            [](SqlConnection& c) { sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, nullptr, nullptr); });
    }
    // Compares beginnings, so the text asked for must have single spaces, as onStatement() stores
    // it.
    int count(const QString& start) const
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const QString& s : started_)
            n += s.startsWith(start);
        return n;
    }

private:
    // SQLite calls this as a statement begins to run, not when it ends. x is the SQL text with its
    // ? marks still in place, so the constants below can contain them.
    static int onStatement(unsigned, void* self, void*, void* x)
    {
        auto* log = static_cast<StatementLog*>(self);
        const char* sql = static_cast<const char*>(x);
        // For a statement inside a trigger SQLite passes a comment that starts with "--" instead
        // of the text; those are left out.
        if (sql && std::strncmp(sql, "--", 2) != 0) {
            std::lock_guard lock(log->mutex_);
            log->started_ << QString::fromUtf8(sql).simplified();
        }
        return 0;
    }
    LibraryFixture& f_;
    mutable std::mutex mutex_;
    QStringList started_;
};

// The statements of a replacement, by their beginning.
const QString kHasEntries = QStringLiteral("SELECT 1 FROM channels WHERE source_id=?");
// These texts must match the beginning of the store's own SQL. If one no longer does, its count
// stays 0, the cancellation tied to it never comes, and the test fails because the replacement
// succeeds.
const QString kSourceRow = QStringLiteral("INSERT INTO sources(id,name,config)");
// Runs once per window of a refresh, so its count tells how many windows have been begun: 45 for
// 45,000 entries.
const QString kCopy = QStringLiteral("INSERT INTO channels(id,source_id,name,grp,tvg,secret,kind)");
const QString kVanished = QStringLiteral("SELECT id FROM channels WHERE source_id=? AND rowid");
// Runs once per chunk of vanished entries, up to 500 at a time.
const QString kDelete = QStringLiteral("DELETE FROM channels WHERE id IN");

// A stream that answers the test false while it hands out its entry number `cancelAt` (from 1).
class CancellingStream final : public ListStream {
public:
    // Entries count from 1, so a cancelAt of 0 or -1 never matches and leaves the cancelling to
    // others. The Wanted is held by reference and must outlive the stream.
    CancellingStream(QList<LibraryChannel> entries, Wanted& wanted, int cancelAt)
        : ListStream(std::move(entries)), wanted_(wanted), cancelAt_(cancelAt)
    {
    }
    std::optional<LibraryChannel> next() override
    {
        // pulled still holds the number of entries handed out before this one. The entry is handed
        // out all the same, so after a cancellation at entry 99 pulled is 99, provided nothing
        // more is read.
        if (pulled.load() + 1 == cancelAt_)
            wanted_.cancel();
        return ListStream::next();
    }

private:
    Wanted& wanted_;
    const int cancelAt_;
};

}  // namespace

class TestReplace : public QObject {
    Q_OBJECT
private slots:
    void flushBoundaries_data();
    void flushBoundaries();
    void emptyStreamChangesNothing();
    void refreshKeepsWhatTheUserDid();
    void refreshRewritesOnlyChangedRows_data();
    void refreshRewritesOnlyChangedRows();
    void keptKinds();
    void duplicatesKeepFirstPlaceAndLastValues();
    void cancelFirstImport_data();
    void cancelFirstImport();
    void firstImportKeepsTheIndexesAsTheyWere_data();
    void firstImportKeepsTheIndexesAsTheyWere();
    void cancelRefresh_data();
    void cancelRefresh();
    void largeListLeavesStagingEmpty();
    void vanishedAcrossALargeLibrary();
    void streamFailureCancelsTheStream();
    void stalledDownloadIsCancelledAtOnce_data();
    void stalledDownloadIsCancelledAtOnce();
    void failedBatchIsNotRolledBack();
    void chainContinuesAfterAFailure();
    void readsComeFirstForAtMostThirtySeconds();
    void foreignWriteDuringRefreshWindows();
    void transactionKeepsForeignWritesOut();
    void feedKeepsOrderAndReadsOneBatchAhead();
    void feedPassesAFailureOnAfterTheBatchesBefore();
    void feedSealsInParallelInStreamOrder_data();
    void feedSealsInParallelInStreamOrder();
};

void TestReplace::flushBoundaries_data()
{
    // The sizes lie around the batch of 100 rows: a last batch that is full, one with a single row
    // and one that is half full. A remainder that was not flushed would show in the count.
    QTest::addColumn<int>("entries");
    QTest::newRow("100: one whole batch") << 100;
    QTest::newRow("101") << 101;
    QTest::newRow("250: two whole batches and half of one") << 250;
}

void TestReplace::flushBoundaries()
{
    QFETCH(int, entries);
    LibraryFixture f;
    Wanted wanted;
    auto s = stream(generatedEntries(entries, "s1"));
    runTask(f.store().replace(makeSource("s1"), s, wanted.test()));
    QCOMPARE(runTask(f.store().count()), qint64(entries));
    QCOMPARE(staged(f), qint64(0));
    QVERIFY(runTask(f.store().secretsReadable()));
    QVERIFY(runTask(f.store().sources()).first().config == makeSource("s1").config);
    // A stream read to its end is not told to stop; cancel() is for replacements that fail or are
    // cancelled.
    QVERIFY(!s->cancelled);
}

void TestReplace::emptyStreamChangesNothing()
{
    LibraryFixture f;
    runTask(f.store().replace(makeSource("s1", "Old name"), stream(generatedEntries(3, "s1"))));
    Source renamed = makeSource("s1", "New name");
    renamed.config = Json{{"type", "url"}, {"url", "http://127.0.0.1/other.m3u"}};
    // The new name and address must not be stored either, so the source row may be written only
    // once the stream has given at least one entry.
    QCOMPARE(codeOf([&] { runTask(f.store().replace(renamed, stream({}))); }), QStringLiteral("empty_playlist"));
    const auto sources = runTask(f.store().sources());
    QCOMPARE(sources.first().name, QStringLiteral("Old name"));
    QVERIFY(sources.first().config == makeSource("s1").config);
    QCOMPARE(runTask(f.store().count()), qint64(3));
    QCOMPARE(staged(f), qint64(0));
    // A new source with an empty list is not created.
    QCOMPARE(codeOf([&] { runTask(f.store().replace(makeSource("s2"), stream({}))); }), QStringLiteral("empty_playlist"));
    QCOMPARE(runTask(f.store().sources()).size(), 1);
}

void TestReplace::refreshKeepsWhatTheUserDid()
{
    ManualClock* clock = nullptr;
    auto shared = std::make_shared<ManualClock>();
    clock = shared.get();
    LibraryFixture f(shared);
    runTask(f.store().replace(makeSource("s1"), stream(generatedEntries(5, "s1"))));
    runTask(f.store().favorite("e1", true));
    runTask(f.store().progress("e2", 4000, std::nullopt, "s1"));
    // Taken before the clock moves on by a minute, so a refresh that set the time anew would show
    // as a difference of 60,000 ms.
    const qint64 seenAt = clock->nowMs();

    // Takes e0 to e3 and changes each field that comes from the list. The favourite mark, the
    // position and the time seen belong to the user and must stay on the same rows.
    QList<LibraryChannel> next = generatedEntries(4, "s1");  // e4 vanishes
    for (LibraryChannel& c : next) {
        c.name += " renamed";
        c.group = "New group";
        c.url += "?v=2";
        c.tvg = "new.tvg";
        c.kind = "vod";
    }
    next << makeChannel("fresh", "Fresh", "G", "live", "s1");
    clock->advance(60'000);
    runTask(f.store().replace(makeSource("s1", "Renamed source"), stream(next)));

    QCOMPARE(runTask(f.store().sources()).first().name, QStringLiteral("Renamed source"));
    const auto all = f.channels({.includeAdult = true, .limit = 100});
    // The four entries that came again and the fresh one; e4 is gone.
    QCOMPARE(all.size(), 5);
    QMap<QString, LibraryChannel> byId;
    for (const auto& c : all)
        byId.insert(c.id, c);
    QVERIFY(!byId.contains("e4"));
    QVERIFY(byId["e1"].favorite);
    QCOMPARE(byId["e2"].positionMs, qint64(4000));
    QCOMPARE(byId["e2"].seenAt, seenAt);
    QCOMPARE(byId["e1"].name, QStringLiteral("Entry 1 renamed"));
    QCOMPARE(byId["e1"].group, QStringLiteral("New group"));
    QVERIFY(byId["e1"].url.endsWith("?v=2"));
    QCOMPARE(byId["e1"].tvg.value(), QStringLiteral("new.tvg"));
    QCOMPARE(byId["e1"].kind, QStringLiteral("vod"));
    QVERIFY(!byId["fresh"].favorite);
    QCOMPARE(byId["fresh"].positionMs, qint64(0));
    QCOMPARE(staged(f), qint64(0));
}

void TestReplace::refreshRewritesOnlyChangedRows_data()
{
    QTest::addColumn<QString>("change");
    for (const char* change : {"none", "name", "group", "guide id set", "guide id cleared", "kind", "address",
                               "header", "logo", "unreadable stored record"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

void TestReplace::refreshRewritesOnlyChangedRows()
{
    QFETCH(QString, change);
    LibraryFixture f;
    QList<LibraryChannel> first = generatedEntries(3, "s1");
    // Gives e1 a guide id so that one row of the table can clear it. Setting one is tried on e0
    // instead, which is why the checks below pick the entry by the kind of change.
    first[1].tvg = "old.tvg";
    runTask(f.store().replace(makeSource("s1"), stream(first)));
    // The sealed text serves as the mark of a rewrite: a row left alone keeps it to the letter,
    // and a row written again is expected to have a different one, even when just the name
    // changed.
    auto sealed = [&f](const char* id) {
        return f.store().database().runBlocking([id](SqlConnection& c) {
            SqlStatement st = c.prepare("SELECT secret FROM channels WHERE id=?");
            st.bind(1, QString::fromLatin1(id));
            return st.step() ? st.text(0) : QString();
        });
    };
    // The list that follows is the same as before, so only the damage can make the refresh write
    // e1 again.
    if (change == "unreadable stored record")
        f.store().database().runBlocking(
            [](SqlConnection& c) { c.exec("UPDATE channels SET secret='AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA' WHERE id='e1'"); });
    // Read after the damage, so for that case before1 is the unreadable text, which the refresh
    // has to replace.
    const QString before0 = sealed("e0"), before1 = sealed("e1"), before2 = sealed("e2");

    QList<LibraryChannel> next = first;
    LibraryChannel& e = next[1];
    if (change == "name")
        e.name = "Entry 1 renamed";
    else if (change == "group")
        e.group = "";
    else if (change == "guide id set")
        next[0].tvg = "new.tvg";
    else if (change == "guide id cleared")
        e.tvg.reset();
    else if (change == "kind")
        e.kind = "vod";
    else if (change == "address")
        e.url += "?v=2";
    else if (change == "header")
        e.headers.insert("User-Agent", "Box/2");
    else if (change == "logo")
        e.logo = "http://127.0.0.1/logo.png";
    runTask(f.store().replace(makeSource("s1"), stream(next)));

    // All fields are compared, not just the changed one, as a rewrite must not lose the others.
    const LibraryChannel& changed = change == "guide id set" ? next[0] : next[1];
    const char* changedId = change == "guide id set" ? "e0" : "e1";
    QMap<QString, LibraryChannel> byId;
    for (const auto& c : f.channels({.includeAdult = true, .limit = 100}))
        byId.insert(c.id, c);
    QCOMPARE(byId.size(), 3);
    const LibraryChannel& stored = byId[changedId];
    QCOMPARE(stored.name, changed.name);
    QCOMPARE(stored.group, changed.group);
    QCOMPARE(stored.tvg, changed.tvg);
    QCOMPARE(stored.kind, changed.kind);
    QCOMPARE(stored.url, changed.url);
    QCOMPARE(stored.headers, changed.headers);
    QCOMPARE(stored.logo, changed.logo);
    // A row is written again only when something of it changed; the others keep their sealed text.
    const bool rewritten = change != "none";
    // For "none" both sides must be false: a refresh with the same list writes no row again.
    QCOMPARE(sealed("e0") != before0, rewritten && change == "guide id set");
    QCOMPARE(sealed("e1") != before1, rewritten && change != "guide id set");
    QCOMPARE(sealed("e2"), before2);
}

void TestReplace::keptKinds()
{
    for (bool keep : {true, false}) {
        LibraryFixture f;
        QList<LibraryChannel> first = generatedEntries(3, "s1", "live");
        // The library holds live0 to live2 and vod0 to vod2.
        for (int i = 0; i < 3; ++i)
            first << makeChannel(QStringLiteral("vod%1").arg(i), "Film", "Films", "vod", "s1");
        runTask(f.store().replace(makeSource("s1"), stream(first)));
        // The new list lacks the films (their list could not be read) and one live channel.
        runTask(f.store().replace(makeSource("s1"), stream(generatedEntries(2, "s1", "live")), {},
                                  keep ? QSet<QString>{"vod"} : QSet<QString>{}));
        // The last argument of replace() names kinds whose entries stay though the new list lacks
        // them. live2 goes in both rounds, since its kind is never in the set, while the three
        // films stay only when "vod" is.
        QCOMPARE(f.ids({.kind = QStringLiteral("vod")}).size(), keep ? 3 : 0);
        QCOMPARE(f.ids({.kind = QStringLiteral("live")}), QStringList({"live0", "live1"}));
    }
}

void TestReplace::duplicatesKeepFirstPlaceAndLastValues()
{
    LibraryFixture f;
    // The id d comes second and fourth. The row keeps the second place, between a and b, but takes
    // name, group and kind from the later entry.
    LibraryChannel d1 = makeChannel("d", "First", "G", "live", "s1");
    LibraryChannel d2 = makeChannel("d", "Last", "H", "vod", "s1");
    runTask(f.store().replace(makeSource("s1"), stream({makeChannel("a", "A", "G", "live", "s1"), d1,
                                                        makeChannel("b", "B", "G", "live", "s1"), d2})));
    const QStringList order = f.store().database().runBlocking([](SqlConnection& c) {
        QStringList out;
        // Rows are numbered as they are inserted, so this order shows the order in which the copy
        // wrote them.
        SqlStatement st = c.prepare("SELECT id FROM channels ORDER BY rowid");
        while (st.step())
            out << st.text(0);
        return out;
    });
    QCOMPARE(order, QStringList({"a", "d", "b"}));
    const auto d = f.channels({.channelId = QStringLiteral("d")});
    QCOMPARE(d.first().name, QStringLiteral("Last"));
    QCOMPARE(d.first().kind, QStringLiteral("vod"));
}

// Cancelled while streaming (the test turning false as entry `cancelAt` is handed out), at the
// start, or at either end of the first import's transaction: nothing is stored, and nothing is
// taken from the stream after the cancellation.
void TestReplace::cancelFirstImport_data()
{
    QTest::addColumn<int>("cancelAt");      // entry number; 0: at the start
    QTest::addColumn<QString>("afterStatement");  // else: once this statement ran
    QTest::newRow("at the start") << 0 << QString();
    // The first and the last entry, and those on both sides of the batch limit of 100.
    for (int k : {1, 99, 100, 101, 150})
        QTest::newRow(qPrintable(QStringLiteral("entry %1").arg(k))) << k << QString();
    // -1 keeps the stream from cancelling; the check does it once the named statement has begun.
    QTest::newRow("as the transaction begins") << -1 << kHasEntries;
    QTest::newRow("after the copy") << -1 << kCopy;
}

void TestReplace::cancelFirstImport()
{
    QFETCH(int, cancelAt);
    QFETCH(QString, afterStatement);
    LibraryFixture f;
    StatementLog log(f);
    Wanted wanted;
    // With the answer false from the beginning, not one entry may be pulled.
    if (cancelAt == 0)
        wanted.cancel();
    if (!afterStatement.isEmpty())
        wanted.when = [&]() { return log.count(afterStatement) > 0; };
    auto s = std::make_shared<CancellingStream>(generatedEntries(150, "s1"), wanted, cancelAt);
    QCOMPARE(codeOf([&] { runTask(f.store().replace(makeSource("s1"), s, wanted.test())); }),
             QStringLiteral("cancelled_import"));
    QCOMPARE(runTask(f.store().count()), qint64(0));
    QVERIFY(runTask(f.store().sources()).isEmpty());
    QCOMPARE(staged(f), qint64(0));
    if (cancelAt >= 0) {
        // Not one entry more is taken after the cancellation, and the stream is told to stop.
        QCOMPARE(s->pulled.load(), cancelAt);
        // At 0 the stream was never started on, so it isn't told to stop either.
        QCOMPARE(s->cancelled.load(), cancelAt > 0);
        QCOMPARE(log.count(kCopy), 0);
    } else {
        // 150 entries and the pull that found the end: the stream was read in full before the
        // transaction began.
        QCOMPARE(s->pulled.load(), 151);
    }
}

void TestReplace::firstImportKeepsTheIndexesAsTheyWere_data()
{
    QTest::addColumn<int>("stored");  // entries of another source in the library before
    QTest::addColumn<bool>("cancel");  // cancelled at the check after the copy
    // The copy has run by then, so only a rollback can bring the library back to what it was.
    QTest::newRow("empty library") << 0 << false;
    // The import brings 150 entries, so 60 and 400 lie on either side of it.
    QTest::newRow("fewer stored than imported") << 60 << false;
    QTest::newRow("more stored than imported") << 400 << false;
    QTest::newRow("cancelled after the copy") << 60 << true;
}

void TestReplace::firstImportKeepsTheIndexesAsTheyWere()
{
    QFETCH(int, stored);
    QFETCH(bool, cancel);
    LibraryFixture f;
    if (stored)
        runTask(f.store().replace(makeSource("s0"), stream(generatedEntries(stored, "s0", "old", 7))));
    // Planner statistics of every index, as a full analysis leaves them.
    f.store().database().runBlocking([](SqlConnection& c) { c.exec("ANALYZE"); });
    // Gives the definition of each index on channels, followed by the result of the integrity
    // check, which also compares the indexes with the table. Indexes that SQLite makes by itself
    // have no SQL text; without ifnull the whole line would be null.
    auto schema = [&f]() {
        return f.store().database().runBlocking([](SqlConnection& c) {
            QStringList out;
            SqlStatement indexes = c.prepare(
                "SELECT name || ': ' || ifnull(sql,'') FROM sqlite_master WHERE type='index' AND tbl_name='channels' "
                "ORDER BY name");
            while (indexes.step())
                out << indexes.text(0);
            SqlStatement check = c.prepare("PRAGMA integrity_check");
            while (check.step())
                out << check.text(0);
            return out;
        });
    };
    auto statistics = [&f](const char* index) {
        return f.store().database().runBlocking([index](SqlConnection& c) {
            SqlStatement st = c.prepare("SELECT stat FROM sqlite_stat1 WHERE idx=?");
            st.bind(1, index);
            return st.step() ? st.text(0) : QString();
        });
    };
    const QStringList before = schema();
    // Makes sure that the comparison further down is not one of two nearly empty lists.
    QVERIFY(before.size() > 6);
    // Statistics of two indexes that the replacement does not analyse again.
    const QString kindGroup = statistics("channels_kind_group"), order = statistics("epg_channel_order");
    // An analysis of an empty table leaves no statistics, so only a filled library must have them
    // here.
    QVERIFY(stored == 0 || !kindGroup.isEmpty());

    StatementLog log(f);
    Wanted wanted;
    if (cancel)
        wanted.when = [&]() { return log.count(kCopy) > 0; };
    auto run = [&] { runTask(f.store().replace(makeSource("s1"), stream(generatedEntries(150, "s1")), wanted.test())); };
    QCOMPARE(codeOf(run), cancel ? QStringLiteral("cancelled_import") : QString());

    QCOMPARE(schema(), before);
    QCOMPARE(statistics("channels_kind_group"), kindGroup);
    QCOMPARE(statistics("epg_channel_order"), order);
    // The entries of the other source stay in both cases; with 60 stored, the total is 210 after
    // success and 60 after the cancellation.
    QCOMPARE(runTask(f.store().count()), qint64(stored + (cancel ? 0 : 150)));
    // The rebuilt indexes answer: one group of the new source, through the group index.
    if (!cancel) {
        const auto group = f.ids({.group = QStringLiteral("Group 3"), .includeAdult = true, .limit = 1000, .sourceId = QStringLiteral("s1")});
        QCOMPARE(group.size(), 15);
    }
}

void TestReplace::cancelRefresh_data()
{
    QTest::addColumn<int>("cancelAt");         // entry number, or
    QTest::addColumn<QString>("afterStatement");  // once this statement ran `times` times
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("windowsDone");
    QTest::addColumn<int>("stored");
    // 2,500 of the 3,100 entries come again: three windows, 600 vanished in two chunks.
    QTest::newRow("while streaming") << 550 << QString() << 0 << 0 << 3100;
    QTest::newRow("before the source row") << -1 << kHasEntries << 1 << 0 << 3100;
    QTest::newRow("before window 1") << -1 << kSourceRow << 1 << 0 << 3100;
    // With the copy begun once, the next check comes after window 1 and before window 2, so 1000
    // entries carry the new name.
    QTest::newRow("before window 2") << -1 << kCopy << 1 << 1 << 3100;
    QTest::newRow("before window 3") << -1 << kCopy << 2 << 2 << 3100;
    QTest::newRow("before the vanished entries are read") << -1 << kCopy << 3 << 3 << 3100;
    QTest::newRow("before the first deletion") << -1 << kVanished << 1 << 3 << 3100;
    // The first chunk has removed 500 of the 600 vanished entries, which leaves 2600; the
    // remaining 100 stay until the next replacement.
    QTest::newRow("before the second deletion") << -1 << kDelete << 1 << 3 << 2600;
}

void TestReplace::cancelRefresh()
{
    QFETCH(int, cancelAt);
    QFETCH(QString, afterStatement);
    QFETCH(int, times);
    QFETCH(int, windowsDone);
    QFETCH(int, stored);
    LibraryFixture f;
    runTask(f.store().replace(makeSource("s1", "Old"), stream(generatedEntries(3100, "s1", "old"))));
    runTask(f.store().favorite("old7", true));
    // The same ids as the first 2500 stored ones, so old2500 to old3099 are the vanished entries.
    QList<LibraryChannel> next = generatedEntries(2500, "s1", "old");
    // The prefix makes copied rows countable: a row that still starts with "Entry " was not
    // reached.
    for (auto& c : next)
        c.name = "New " + c.name;
    StatementLog log(f);
    Wanted wanted;
    // The log started after the first import, so `times` counts statements of the refresh alone.
    if (!afterStatement.isEmpty())
        wanted.when = [&]() { return log.count(afterStatement) >= times; };
    auto s = std::make_shared<CancellingStream>(next, wanted, cancelAt);
    QCOMPARE(codeOf([&] { runTask(f.store().replace(makeSource("s1", "New"), s, wanted.test())); }),
             QStringLiteral("cancelled_import"));
    QCOMPARE(staged(f), qint64(0));
    if (cancelAt > 0)
        QCOMPARE(s->pulled.load(), cancelAt);
    // A consistent library: readable, the favourite kept, every entry either old or new.
    QVERIFY(runTask(f.store().secretsReadable()));
    const auto all = f.channels({.limit = 5000});
    QCOMPARE(all.size(), stored);
    qsizetype renamed = 0;
    for (const auto& c : all) {
        QVERIFY(c.name.startsWith("New ") || c.name.startsWith("Entry "));
        renamed += c.name.startsWith("New ");
    }
    // Every window copied before the cancellation stays copied, and nothing after it.
    QCOMPARE(renamed, qMin(qsizetype(windowsDone) * 1000, qsizetype(2500)));
    QVERIFY(f.channels({.channelId = QStringLiteral("old7")}).first().favorite);
    // The source row is written before the first window and is not taken back. After a later
    // cancellation the source therefore has its new name while some entries still have the old
    // one.
    const bool sourceWritten = afterStatement == kSourceRow || afterStatement == kCopy || afterStatement == kVanished ||
                               afterStatement == kDelete;
    QCOMPARE(runTask(f.store().sources()).first().name, sourceWritten ? QStringLiteral("New") : QStringLiteral("Old"));
    // The next replacement brings it fully up to date.
    runTask(f.store().replace(makeSource("s1", "New"), stream(next)));
    QCOMPARE(runTask(f.store().count()), qint64(2500));
}

// A list longer than a slice of the final emptying: staging is empty after a replacement that
// succeeds and after one that stops.
void TestReplace::largeListLeavesStagingEmpty()
{
    LibraryFixture f;
    runTask(f.store().replace(makeSource("s1"), stream(generatedEntries(45'001, "s1"))));
    QCOMPARE(runTask(f.store().count()), qint64(45'001));
    QCOMPARE(staged(f), qint64(0));
    // Stops at the check before the vanished-id query, once all 45 windows are copied.
    StatementLog log(f);
    // The second list has one entry fewer than the library. That entry would be the vanished one,
    // so the final count of 45,001 shows that nothing was deleted.
    Wanted wanted;
    wanted.when = [&]() { return log.count(kCopy) >= 45; };
    QCOMPARE(codeOf([&] { runTask(f.store().replace(makeSource("s1"), stream(generatedEntries(45'000, "s1")), wanted.test())); }),
             QStringLiteral("cancelled_import"));
    QCOMPARE(log.count(kCopy), 45);
    QCOMPARE(log.count(kVanished), 0);
    QCOMPARE(staged(f), qint64(0));
    QCOMPARE(runTask(f.store().count()), qint64(45'001));
}

// Vanished entries are looked for across every row of a large library, with entries of another
// source around them and a kept kind among them.
void TestReplace::vanishedAcrossALargeLibrary()
{
    LibraryFixture f;
    QList<LibraryChannel> first = generatedEntries(60'000, "s1");
    // Every tenth entry is a film, which gives both combinations among the vanished: entry 3 is
    // live and goes, while entry 10 (10 % 7 is 3 too) is a film and stays although the new list
    // lacks it.
    for (int i = 0; i < first.size(); i += 10)
        first[i].kind = "vod";
    runTask(f.store().replace(makeSource("s1"), stream(first)));
    runTask(f.store().replace(makeSource("s2"), stream(generatedEntries(10, "s2", "other"))));
    // Every seventh entry vanishes; a vanished film stays, as films are kept.
    QList<LibraryChannel> next;
    QSet<QString> expected;
    for (int i = 0; i < first.size(); ++i) {
        if (i % 7 != 3)
            next << first[i];
        if (i % 7 != 3 || first[i].kind == "vod")
            expected.insert(first[i].id);
    }
    runTask(f.store().replace(makeSource("s1"), stream(next), {}, {"vod"}));
    // The limit is above the 60,000 entries of the first list, so no row is cut off and a missing
    // one has really been deleted.
    const auto stored = f.channels({.includeAdult = true, .limit = 70'000, .sourceId = QStringLiteral("s1")});
    QSet<QString> ids;
    for (const auto& c : stored)
        ids.insert(c.id);
    // Compared by size first, since a failure then shows the two numbers.
    QCOMPARE(ids.size(), expected.size());
    QVERIFY(ids == expected);
    QCOMPARE(f.channels({.limit = 100, .sourceId = QStringLiteral("s2")}).size(), 10);
    QCOMPARE(staged(f), qint64(0));
}

void TestReplace::streamFailureCancelsTheStream()
{
    LibraryFixture f;
    // Fails at the 251st pull, when two whole batches have already been read. The store must still
    // end with no entry and an empty staging table.
    auto s = stream(generatedEntries(300, "s1"), 250);
    QCOMPARE(codeOf([&] { runTask(f.store().replace(makeSource("s1"), s)); }), QStringLiteral("download_failed"));
    QVERIFY(s->cancelled);
    QCOMPARE(runTask(f.store().count()), qint64(0));
    QCOMPARE(staged(f), qint64(0));
}

void TestReplace::stalledDownloadIsCancelledAtOnce_data()
{
    QTest::addColumn<bool>("trickle");  // else: silent after the first 150 entries
    QTest::newRow("one byte a second") << true;
    QTest::newRow("silent after the first entries") << false;
}

// An import whose download stalls ends within a second of its cancellation, however the server
// behaves, and the next replacement runs.
void TestReplace::stalledDownloadIsCancelledAtOnce()
{
    QFETCH(bool, trickle);
    LibraryFixture f;
    auto server = std::make_unique<HttpTestServer>();
    QByteArray playlist = "#EXTM3U\n";
    qint64 firstEntries = 0;
    for (int i = 0; i < 400; ++i) {
        playlist += "#EXTINF:-1 group-title=\"G\",Channel " + QByteArray::number(i) + "\nhttp://127.0.0.1/" +
                    QByteArray::number(i) + ".ts\n";
        // The byte at which the 150th entry ends, so the silent server stops between two entries
        // and a whole batch of 100 is in by then.
        if (i == 149)
            firstEntries = playlist.size();
    }
    HttpTestResponse response = HttpTestResponse::text(playlist, "audio/x-mpegurl");
    if (trickle) {
        // At one byte a second data keeps coming, so a timeout on silence wouldn't end this
        // download; the cancellation has to.
        response.bytesPerInterval = 1;
        response.intervalMs = 1000;
    } else {
        response.stallAfterBytes = firstEntries;
    }
    server->route("/list.m3u", response);
    Source source = makeSource("s1");
    source.config = Json{{"type", "url"}, {"url", server->url("/list.m3u").toString().toStdString()}};

    PlaylistImporter importer(&f.store());
    Wanted wanted;
    QString code = "running";
    qint64 endedAfterMs = -1;
    QElapsedTimer sinceCancel;
    // The captures live in the lambda, not in the coroutine's frame, so this lambda and scenario
    // must stay alive until their tasks have ended. runTask() below waits for that.
    auto importing = [&]() -> QCoro::Task<> {
        try {
            auto running = importer.import(source, ImportOptions{.isCurrent = wanted.test()});
            co_await std::move(running);
            code = QString();
        } catch (const CodedError& e) {
            code = e.code();
        }
        // Stays -1 if the import ends before the cancellation, and the check for 0 or more then
        // fails instead of passing by accident.
        endedAfterMs = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
    };
    QString nextCode = "running";
    auto scenario = [&]() -> QCoro::Task<> {
        // The task starts running at once and is awaited further down, so the lines between can
        // watch it and cancel it.
        auto running = importing();
        // The download is under way (and, when silent, its first entries are in).
        for (int i = 0; i < 500 && server->bodyBytesSent() < (trickle ? 1 : firstEntries); ++i)
            co_await delay(10);
        co_await delay(300);
        // Started before the cancellation, so the time measured covers all of it.
        sinceCancel.start();
        wanted.cancel();
        // Waits up to 3 seconds, longer than the one second allowed, so a slow end is reported
        // with its time.
        for (int i = 0; i < 300 && code == QLatin1String("running"); ++i)
            co_await delay(10);
        if (code == QLatin1String("running"))
            server.reset();  // lets a replacement that hangs on end, so the test can report it
        co_await std::move(running);
        try {
            auto next = f.store().replace(makeSource("s2"), stream(generatedEntries(10, "s2", "x")));
            co_await std::move(next);
            nextCode = QString();
        } catch (const CodedError& e) {
            nextCode = e.code();
        }
    };
    runTask(scenario());
    QCOMPARE(code, QStringLiteral("cancelled_import"));
    QVERIFY2(endedAfterMs >= 0 && endedAfterMs <= 1000, qPrintable(QString::number(endedAfterMs)));
    QCOMPARE(nextCode, QString());
    // Just the ten entries of s2: nothing of the cancelled import was stored, though its first
    // entries had arrived.
    QCOMPARE(f.ids({.includeAdult = true, .limit = 1000}).size(), 10);
    QCOMPARE(staged(f), qint64(0));
}

// The staging table keeps no journal: a batch that fails is not rolled back (which SQLite leaves
// undefined without one). The replacement fails, nothing of it stays, and the next one runs.
void TestReplace::failedBatchIsNotRolledBack()
{
    LibraryFixture f;
    f.store().database().runBlocking([](SqlConnection& c) {
        // The trigger needs a table to sit on, so staging is made here before the store first uses
        // it. Its columns must fit what the store writes into it.
        c.exec("CREATE TEMP TABLE IF NOT EXISTS staging (id TEXT NOT NULL, name TEXT NOT NULL, grp TEXT NOT NULL, "
               "tvg TEXT, secret TEXT NOT NULL, kind TEXT NOT NULL)");
        // e120 lies in the second batch (e100 to e199), so the first batch is already in staging
        // when the insert fails.
        c.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON staging WHEN NEW.id='e120' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    StatementLog log(f);
    auto s = stream(generatedEntries(300, "s1"));
    QCOMPARE(codeOf([&] { runTask(f.store().replace(makeSource("s1"), s)); }), QStringLiteral("database_error"));
    QCOMPARE(log.count(QStringLiteral("ROLLBACK")), 0);
    QVERIFY(s->cancelled);
    // The first batch's rows must be gone as well. As nothing was rolled back, the store has to
    // delete them itself.
    QCOMPARE(staged(f), qint64(0));
    QCOMPARE(runTask(f.store().count()), qint64(0));
    QVERIFY(runTask(f.store().sources()).isEmpty());
    // Without the trigger the same list goes through, which shows that the failure left the
    // connection and the staging table usable.
    f.store().database().runBlocking([](SqlConnection& c) { c.exec("DROP TRIGGER temp.refuse"); });
    runTask(f.store().replace(makeSource("s1"), stream(generatedEntries(300, "s1"))));
    QCOMPARE(runTask(f.store().count()), qint64(300));
    QCOMPARE(staged(f), qint64(0));
}

void TestReplace::chainContinuesAfterAFailure()
{
    LibraryFixture f;
    QStringList events;
    Wanted firstCheck;
    // Notes the first check only. A replacement asks its check once it runs, so the first call
    // marks its start.
    firstCheck.onMainCall = [&]() {
        if (!events.contains("first started"))
            events << "first started";
    };
    Wanted secondCheck;
    secondCheck.onMainCall = [&]() {
        if (!events.contains("second started"))
            events << "second started";
    };
    // "none" tells a replacement that never ended from one that succeeded, which sets an empty
    // code.
    QString firstCode, secondCode = "none";
    auto both = [&]() -> QCoro::Task<> {
        // Both are issued before either is awaited, so the second has to queue behind the first.
        // Its check must not be asked until the first has failed.
        auto first = f.store().replace(makeSource("s1"), stream(generatedEntries(250, "s1"), 200), firstCheck.test());
        auto second = f.store().replace(makeSource("s2"), stream(generatedEntries(10, "s2", "x")), secondCheck.test());
        try {
            co_await std::move(first);
        } catch (const CodedError& e) {
            firstCode = e.code();
            events << "first failed";
        }
        co_await std::move(second);
        secondCode = QString();
    };
    runTask(both());
    QCOMPARE(events, QStringList({"first started", "first failed", "second started"}));
    QCOMPARE(firstCode, QStringLiteral("download_failed"));
    QCOMPARE(secondCode, QString());
    QCOMPARE(runTask(f.store().count()), qint64(10));
}

void TestReplace::readsComeFirstForAtMostThirtySeconds()
{
    auto clock = std::make_shared<ManualClock>();
    LibraryFixture f(clock);
    runTask(f.store().replace(makeSource("s1", "Old"), stream(generatedEntries(5, "s1"))));

    bool readDone = false;
    bool release = false;
    // Runs until release is set, so the read ends when the test wants it to and not after some
    // time.
    auto longRead = [&]() -> QCoro::Task<> {
        while (!release)
            co_await delay(5);
    };
    auto reader = [&]() -> QCoro::Task<> {
        // While this runs the store counts one active reader, and a replacement gives way to it.
        co_await f.store().priority(longRead);
        readDone = true;
    };
    bool replaced = false;
    auto writer = [&]() -> QCoro::Task<> {
        co_await f.store().replace(makeSource("s1", "New"), stream(generatedEntries(5, "s1")));
        replaced = true;
    };
    auto scenario = [&]() -> QCoro::Task<> {
        auto r = reader();
        auto w = writer();
        // The replacement waits before its first batch insert while the read runs.
        co_await delay(300);
        // The QTest macros leave a function with a plain return, which a coroutine can't contain,
        // so failures are thrown here instead.
        if (replaced || f.store().activeReaders() != 1)
            throw std::runtime_error("the replacement did not wait for the read");
        // Each waiting step goes ahead 30 s after it began, although the read still runs.
        int advances = 0;
        while (!replaced) {
            // Just over the limit, so each round lets one waiting step go ahead. The pause after
            // it gives the step time to look at the clock again.
            clock->advance(30'001);
            ++advances;
            co_await delay(3 * LibraryStore::kYieldStepMs);
        }
        co_await std::move(w);
        // Before the batch insert, the source row, the window and the vanished-id query.
        if (advances < 4)
            throw std::runtime_error("fewer waiting steps than expected");
        if (readDone)
            throw std::runtime_error("the read ended first");
        // The read ends last, after the replacement is done.
        release = true;
        co_await std::move(r);
    };
    runTask(scenario());
    QVERIFY(replaced && readDone);
    QCOMPARE(runTask(f.store().sources()).first().name, QStringLiteral("New"));
}

// The windows of a refresh are committed in groups; a statement of someone else that comes
// meanwhile runs at the next window, outside the group, and stays when the refresh then stops.
void TestReplace::foreignWriteDuringRefreshWindows()
{
    LibraryFixture f;
    runTask(f.store().replace(makeSource("other"), stream({makeChannel("mine", "Mine", "G", "live", "other")})));
    runTask(f.store().replace(makeSource("s1", "Old"), stream(generatedEntries(6000, "s1", "old"))));
    QList<LibraryChannel> next = generatedEntries(6000, "s1", "old");
    for (auto& c : next)
        c.name = "New " + c.name;
    StatementLog log(f);
    Wanted wanted;
    bool favoriteDone = false;
    int windowsAtFavorite = -1;
    // Keeps the task beyond the callback that starts it, so it can be awaited once the refresh has
    // stopped.
    QCoro::Task<> toggled;
    bool issued = false;
    auto toggle = [&]() -> QCoro::Task<> {
        co_await f.store().favorite("mine", true);
        favoriteDone = true;
        // Read as soon as the toggle is through, so it tells how many windows had begun by then.
        windowsAtFavorite = log.count(kCopy);
    };
    // Issued before window 2, while the group of window 1 is open; cancelled before window 5.
    wanted.onMainCall = [&]() {
        // The count is 1 at the checks between window 1 and window 2; the flag keeps a second
        // check there from issuing the toggle again.
        if (!issued && log.count(kCopy) == 1) {
            issued = true;
            toggled = toggle();
        }
    };
    wanted.when = [&]() { return log.count(kCopy) >= 4; };
    QCOMPARE(codeOf([&] { runTask(f.store().replace(makeSource("s1", "New"), stream(next), wanted.test())); }),
             QStringLiteral("cancelled_import"));
    // The toggle ran right after window 2, not after the refresh.
    QVERIFY(favoriteDone);
    QCOMPARE(windowsAtFavorite, 2);
    runTask(std::move(toggled));
    QVERIFY(f.channels({.channelId = QStringLiteral("mine")}).first().favorite);
    qsizetype renamed = 0;
    for (const auto& c : f.channels({.limit = 7000, .sourceId = QStringLiteral("s1")}))
        renamed += c.name.startsWith("New ");
    // Four of the six windows ran before the cancellation, 1000 entries each. The toggle in
    // between cost none of them.
    QCOMPARE(renamed, qsizetype(4000));
    QCOMPARE(staged(f), qint64(0));
}

void TestReplace::transactionKeepsForeignWritesOut()
{
    LibraryFixture f;
    runTask(f.store().replace(makeSource("other"), stream({makeChannel("mine", "Mine", "G", "live", "other")})));
    StatementLog log(f);
    // Issued as the first import's transaction begins; cancelled after the copy.
    Wanted wanted;
    QCoro::Task<> toggled;
    bool issued = false;
    wanted.onMainCall = [&]() {
        // The check that has entries to look for is the first statement after the transaction
        // began, so the toggle is issued while the transaction is open.
        if (!issued && log.count(kHasEntries) > 0) {
            toggled = f.store().favorite("mine", true);
            issued = true;
        }
    };
    // Cancels after the copy, so the transaction is rolled back. A toggle that had slipped into it
    // would be undone as well.
    wanted.when = [&]() { return log.count(kCopy) > 0; };
    QCOMPARE(codeOf([&] { runTask(f.store().replace(makeSource("s1"), stream(generatedEntries(50, "s1")), wanted.test())); }),
             QStringLiteral("cancelled_import"));
    QVERIFY(issued);
    // The toggle is let through once the transaction is over, and its task is awaited before the
    // mark is read.
    runTask(std::move(toggled));
    QVERIFY(f.channels({.channelId = QStringLiteral("mine")}).first().favorite);
    // Only "mine" is left; the 50 copied entries went with the rollback.
    QCOMPARE(runTask(f.store().count()), qint64(1));
}

// The feed hands out sealed batches in stream order and pulls at most one batch beyond the one
// the store works on, however long the store takes.
void TestReplace::feedKeepsOrderAndReadsOneBatchAhead()
{
    LibraryFixture f;
    const QList<LibraryChannel> entries = generatedEntries(1050, "s1");
    auto s = stream(entries);
    ReplaceFeed feed(s, f.store().sharedVault(), 100, 2);
    int taken = 0;
    for (int batch = 1;; ++batch) {
        // An empty batch marks the end of the stream. The 1050 entries come as ten batches of 100
        // and one of 50.
        const std::vector<StagedRow> rows = runTask(feed.next());
        if (rows.empty())
            break;
        QCOMPARE(int(rows.size()), batch <= 10 ? 100 : 50);
        for (const StagedRow& row : rows) {
            const LibraryChannel& e = entries[taken++];
            QCOMPARE(row.id, e.id);
            QCOMPARE(row.name, e.name);
            QCOMPARE(row.group, e.group);
            QCOMPARE(row.kind, e.kind);
            // Unsealing takes the entry's id as well as the text, and the result must be the
            // record that the store itself would make of the entry.
            QCOMPARE(f.store().vault().unsealNow(row.secret, QStringLiteral("channel:") + e.id),
                     QString::fromStdString(LibraryStore::secretRecord(e)));
        }
        // A slow store: the feed does not run further ahead meanwhile.
        QTest::qWait(30);
        // After batch 1 at most 201 pulls are allowed: batches 1 and 2 and one pull more. The
        // upper limit of 1051 is all entries and the pull that finds the end.
        QVERIFY2(s->pulled <= qMin(1051, (batch + 1) * 100 + 1), qPrintable(QString::number(s->pulled)));
    }
    QCOMPARE(taken, 1050);
    // Asking again after the end is allowed and gives an empty batch once more.
    QVERIFY(runTask(feed.next()).empty());
    QVERIFY(!s->cancelled);
}

void TestReplace::feedPassesAFailureOnAfterTheBatchesBefore()
{
    LibraryFixture f;
    auto s = stream(generatedEntries(500, "s1"), 250);
    ReplaceFeed feed(s, f.store().sharedVault(), 100, 2);
    QCOMPARE(runTask(feed.next()).size(), size_t(100));
    QCOMPARE(runTask(feed.next()).size(), size_t(100));
    // The 50 entries read before the failure are not handed out.
    QCOMPARE(codeOf([&] { runTask(feed.next()); }), QStringLiteral("download_failed"));
    // The failure is thrown once; after that the feed behaves as at the end of a stream.
    QVERIFY(runTask(feed.next()).empty());
    runTask(feed.stop());
    // 250 entries and the pull that failed: nothing is read from the stream after its failure.
    QCOMPARE(s->pulled.load(), 251);
}

void TestReplace::feedSealsInParallelInStreamOrder_data()
{
    QTest::addColumn<int>("failAt");
    // 5050 entries make 50 full batches and one of 50. A failure after 2345 entries leaves 23 full
    // batches, and the 45 entries read after them are dropped; after 2300 it is 23 as well, with
    // nothing to drop.
    QTest::addColumn<int>("batches");
    QTest::addColumn<bool>("slow");
    QTest::newRow("whole stream") << -1 << 51 << false;
    QTest::newRow("whole stream, read slowly") << -1 << 51 << true;
    QTest::newRow("failure within a batch") << 2345 << 23 << false;
    QTest::newRow("failure within a batch, read slowly") << 2345 << 23 << true;
    QTest::newRow("failure at a batch's start") << 2300 << 23 << false;
    QTest::newRow("failure at once") << 0 << 0 << false;
}

namespace {
// A stream that pauses every 50 entries: the sealing threads catch up with the pulling one, so
// a batch's first runs are sealed long before its last one is read.
class SlowStream final : public ListStream {
public:
    using ListStream::ListStream;
    std::optional<LibraryChannel> next() override
    {
        // Holds before the 50th, the 100th entry and so on, which is in the middle and at the end
        // of each batch of 100.
        if (pulled.load() % 50 == 49)
            QTest::qSleep(1);
        return ListStream::next();
    }
};
}  // namespace

// Taken as fast as they come, batches sealed by several threads still come whole and in stream
// order, and a failure comes after exactly the batches before it.
void TestReplace::feedSealsInParallelInStreamOrder()
{
    QFETCH(int, failAt);
    QFETCH(int, batches);
    QFETCH(bool, slow);
    LibraryFixture f;
    const QList<LibraryChannel> entries = generatedEntries(5050, "s1");
    auto s = slow ? std::make_shared<SlowStream>(entries, failAt) : stream(entries, failAt);
    ReplaceFeed feed(s, f.store().sharedVault(), 100, 2);
    int taken = 0;
    int batch = 0;
    // A QTest check that fails in here leaves the lambda, not the test. The failure is recorded,
    // and the comparisons after it still run.
    const QString failure = codeOf([&] {
        for (;;) {
            const std::vector<StagedRow> rows = runTask(feed.next());
            if (rows.empty())
                break;
            ++batch;
            // The bound holds without a pause between batches too, so reading ahead is limited by
            // the feed and not by the speed of the one who takes.
            QVERIFY2(s->pulled <= (batch + 1) * 100 + 1, qPrintable(QString::number(s->pulled)));
            QCOMPARE(int(rows.size()), batch <= 50 ? 100 : 50);
            for (const StagedRow& row : rows) {
                const LibraryChannel& e = entries[taken++];
                QCOMPARE(row.id, e.id);
                QCOMPARE(f.store().vault().unsealNow(row.secret, QStringLiteral("channel:") + e.id),
                         QString::fromStdString(LibraryStore::secretRecord(e)));
            }
        }
    });
    QCOMPARE(failure, failAt < 0 ? QString() : QStringLiteral("download_failed"));
    QCOMPARE(batch, batches);
    // Without a failure 51 * 100 - 50 = 5050, as the last batch is half full; with one at 2345 it
    // is 23 * 100 = 2300.
    QCOMPARE(taken, batches * 100 - (failAt < 0 ? 50 : 0));
    QVERIFY(runTask(feed.next()).empty());
    runTask(feed.stop());
}

QTEST_GUILESS_MAIN(TestReplace)
#include "tst_replace.moc"
