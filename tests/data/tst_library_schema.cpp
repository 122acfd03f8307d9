/*
 * Checks that opening a library file through LibraryDatabase yields the version 6 schema, whether
 * the file is new or was left at an older version, and that a file stamped with a higher version
 * is refused and left as it was. Old files are produced by writeOldFile over a bare SqlConnection
 * and then opened again through LibraryDatabase, whose runBlocking hands the test the upgraded
 * connection. The helpers columns, kinds and scalar turn the schema and rows into values that can
 * be compared. Every test works in its own temporary folder, so no state passes between them.
 */
#include "base/errors.h"
#include "data/library_database.h"
#include "support/test_env.h"

#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro;
using nuvaro::test::runTask;

namespace {

// Builds a file as an older program left it, with four live entries whose groups carry the
// old kind markers, one episode row and one pending sync row where the version has them.
void writeOldFile(const QString& path, int version, bool episodeSeriesId)
{
    SqlConnection c;
    c.open(path);
    c.exec("CREATE TABLE sources (id TEXT PRIMARY KEY, name TEXT NOT NULL, config TEXT NOT NULL)");
    std::string channels =
        "CREATE TABLE channels (id TEXT PRIMARY KEY, source_id TEXT NOT NULL REFERENCES sources(id) ON DELETE "
        "CASCADE, name TEXT NOT NULL, grp TEXT NOT NULL, tvg TEXT, secret TEXT NOT NULL, favorite INTEGER NOT NULL "
        "DEFAULT 0, position_ms INTEGER NOT NULL DEFAULT 0, seen_at INTEGER NOT NULL DEFAULT 0";
    // Version 1 has no kind column. From version 2 on it stands last in the table, and its default
    // makes all four rows below 'live', whatever their group says.
    if (version >= 2)
        channels += ", kind TEXT NOT NULL DEFAULT 'live'";
    c.exec(channels + ")");
    c.exec("CREATE INDEX channels_group ON channels(grp, name)");
    c.exec("CREATE INDEX channels_source ON channels(source_id)");
    c.exec("CREATE INDEX channels_favorite ON channels(favorite, name)");
    if (version >= 2)
        c.exec("CREATE INDEX channels_kind ON channels(kind, name)");
    c.exec("CREATE TABLE preferences (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    if (version >= 3) {
        c.exec("CREATE TABLE sync_dirty (channel_id TEXT NOT NULL, kind TEXT NOT NULL, changed_ms INTEGER NOT NULL, "
               "PRIMARY KEY(channel_id, kind))");
        c.exec("CREATE TABLE sync_state (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        c.exec("INSERT INTO sync_dirty VALUES('a','fav',1)");
    }
    if (version >= 4) {
        c.exec(std::string("CREATE TABLE episode_progress (id TEXT PRIMARY KEY, source_id TEXT NOT NULL REFERENCES "
                           "sources(id) ON DELETE CASCADE, position_ms INTEGER NOT NULL DEFAULT 0, seen_at INTEGER "
                           "NOT NULL DEFAULT 0") +
               (episodeSeriesId ? ", series_id TEXT)" : ")"));
        // This row names source 's' before that source is inserted, which works only while this
        // connection does not enforce foreign keys.
        c.exec("INSERT INTO episode_progress(id,source_id,position_ms,seen_at) VALUES('ep1','s',5000,1)");
    }
    c.exec("INSERT INTO sources VALUES('s','S','x')");
    // The columns are named because their number depends on the version, and kind is left to its
    // default. The groups hold a film marker (a), a series marker (b), none (c) and both (d), in
    // differing letter case.
    c.exec("INSERT INTO channels(id,source_id,name,grp,secret) VALUES"
           "('a','s','A','Films [VOD]','x'),('b','s','B','My [Series] list','x'),"
           "('c','s','C','News','x'),('d','s','D','[vod] and [SERIES]','x')");
    c.setUserVersion(version);
}

QStringList columns(SqlConnection& c, const char* table)
{
    QStringList out;
    SqlStatement st = c.prepare(std::string("PRAGMA table_info(") + table + ")");
    while (st.step())
        out << st.text(1);
    return out;
}

// Ordering by id fixes the result as a,b,c,d, which is the order the kindsAfter strings are
// written in.
QString kinds(SqlConnection& c)
{
    QStringList out;
    SqlStatement st = c.prepare("SELECT kind FROM channels ORDER BY id");
    while (st.step())
        out << st.text(0);
    return out.join(',');
}

// Gives -1 when the query has no row, which keeps a missing row apart from a count of 0.
qint64 scalar(SqlConnection& c, const char* sql)
{
    SqlStatement st = c.prepare(sql);
    return st.step() ? st.int64(0) : -1;
}

}  // namespace

class TestLibrarySchema : public QObject {
    Q_OBJECT
private slots:
    void creation();
    void upgrade_data();
    void upgrade();
    void newerFileFailsTheOpen();
    void deletingASourceCascades();
};

void TestLibrarySchema::creation()
{
    QTemporaryDir dir;
    LibraryDatabase db(dir.filePath("library.sqlite"));
    db.runBlocking([](SqlConnection& c) {
        QCOMPARE(c.userVersion(), 6);
        QCOMPARE(columns(c, "channels"), QStringList({"id", "source_id", "name", "grp", "tvg", "secret", "favorite",
                                                      "position_ms", "seen_at", "kind"}));
        QCOMPARE(columns(c, "episode_progress"), QStringList({"id", "source_id", "position_ms", "seen_at", "series_id"}));
        QCOMPARE(columns(c, "sync_dirty"), QStringList({"channel_id", "kind", "changed_ms"}));
        QCOMPARE(scalar(c, "SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN "
                           "('channels_group','channels_source','channels_favorite','channels_kind')"),
                 qint64(4));
        // SQLite keeps this setting per connection and not in the file, so it has to be read
        // through the connection LibraryDatabase opened.
        QCOMPARE(scalar(c, "PRAGMA foreign_keys"), qint64(1));
    });
}

void TestLibrarySchema::upgrade_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("seriesIdBefore");
    QTest::addColumn<QString>("kindsAfter");
    // The series marker wins over the film marker; files of version 5 were classified already.
    QTest::newRow("v1") << 1 << false << "vod,series,live,series";
    // A version 3 file already has kind, but all of its rows say 'live'. They are still expected
    // to be classified by group, so the presence of the column does not decide it; the version
    // does.
    QTest::newRow("v3") << 3 << false << "vod,series,live,series";
    QTest::newRow("v4 without series_id") << 4 << false << "vod,series,live,series";
    QTest::newRow("v5 without series_id") << 5 << false << "live,live,live,live";
    QTest::newRow("v5 with series_id") << 5 << true << "live,live,live,live";
}

void TestLibrarySchema::upgrade()
{
    QFETCH(int, version);
    QFETCH(bool, seriesIdBefore);
    QFETCH(QString, kindsAfter);
    QTemporaryDir dir;
    const QString path = dir.filePath("library.sqlite");
    writeOldFile(path, version, seriesIdBefore);

    LibraryDatabase db(path);
    db.runBlocking([&](SqlConnection& c) {
        QCOMPARE(c.userVersion(), 6);
        QCOMPARE(kinds(c), kindsAfter);
        // A count of one covers both cases: series_id is added where it was missing, and is not
        // added again where the version 5 file had it.
        QCOMPARE(columns(c, "episode_progress").count("series_id"), 1);
        QCOMPARE(columns(c, "channels").count("kind"), 1);
        QCOMPARE(scalar(c, "SELECT count(*) FROM sqlite_master WHERE name IN ('sync_dirty','sync_state','channels_kind')"),
                 qint64(3));
        // Rows the old file held are still there.
        QCOMPARE(scalar(c, "SELECT count(*) FROM channels"), qint64(4));
        // The row 'ep1' is written from version 4 on; for older files the query would find no row
        // and scalar would give -1.
        if (version >= 4)
            QCOMPARE(scalar(c, "SELECT position_ms FROM episode_progress WHERE id='ep1'"), qint64(5000));
    });
}

void TestLibrarySchema::newerFileFailsTheOpen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("library.sqlite");
    {
        SqlConnection c;
        c.open(path);
        c.exec("CREATE TABLE future (x)");
        c.setUserVersion(7);
    }
    {
        // The constructor stands outside the try block, since the refusal is expected from the
        // first job and not from here.
        LibraryDatabase db(path);
        try {
            db.runBlocking([](SqlConnection&) {});
            QFAIL("a file of a newer version opened");
        } catch (const CodedError& e) {
            QCOMPARE(e.code(), QStringLiteral("database_too_new"));
        }
        // Every later statement fails the same way; nothing was re-stamped.
        QVERIFY_THROWS_EXCEPTION(CodedError, db.runBlocking([](SqlConnection&) {}));
    }
    // A bare connection shows what is really on disk: the stamp is still 7, and no channels table
    // was added before the open failed.
    SqlConnection c;
    c.open(path);
    QCOMPARE(c.userVersion(), 7);
    QCOMPARE(scalar(c, "SELECT count(*) FROM sqlite_master WHERE name='channels'"), qint64(0));
}

void TestLibrarySchema::deletingASourceCascades()
{
    QTemporaryDir dir;
    LibraryDatabase db(dir.filePath("library.sqlite"));
    db.runBlocking([](SqlConnection& c) {
        c.exec("INSERT INTO sources VALUES('s1','A','x'),('s2','B','x')");
        c.exec("INSERT INTO channels(id,source_id,name,grp,secret) VALUES('c1','s1','n','g','x'),('c2','s2','n','g','x')");
        c.exec("INSERT INTO episode_progress(id,source_id) VALUES('e1','s1'),('e2','s2')");
        c.exec("INSERT INTO sync_dirty VALUES('c1','fav',1)");
        c.exec("DELETE FROM sources WHERE id='s1'");
        QCOMPARE(scalar(c, "SELECT count(*) FROM channels WHERE source_id='s1'"), qint64(0));
        QCOMPARE(scalar(c, "SELECT count(*) FROM episode_progress WHERE source_id='s1'"), qint64(0));
        QCOMPARE(scalar(c, "SELECT count(*) FROM channels"), qint64(1));
        // The sync_dirty table has no foreign key to channels, so the row for 'c1' outlives the
        // channel that the cascade removed.
        QCOMPARE(scalar(c, "SELECT count(*) FROM sync_dirty"), qint64(1));
    });
    // Async path: the same connection serves awaited jobs.
    const qint64 n = runTask([&]() -> QCoro::Task<qint64> {
        // The enclosing closure is a temporary that lives until the end of the whole statement. As
        // runTask returns the finished value within it, the captured reference to db stays valid
        // across the await.
        auto job = [](SqlConnection& c) { return scalar(c, "SELECT count(*) FROM sources"); };
        co_return co_await db.run(std::move(job));
    }());
    QCOMPARE(n, qint64(1));
}

QTEST_GUILESS_MAIN(TestLibrarySchema)
#include "tst_library_schema.moc"
