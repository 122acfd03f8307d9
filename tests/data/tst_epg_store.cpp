/*
 * Runs EpgStore against a real SQLite library database, feeding it small XMLTV guides written to a
 * temporary folder. Before each test, init builds a new database, a manual clock standing at kNow
 * and a store on top of both, so the import window is the same in every run. Most tests import a
 * guide and then look at the result from two sides: raw SQL on epg_programmes and epg_imports, and
 * the store's own queries. Failures are compared by the code of the thrown CodedError. The rest
 * covers what must survive a failed import, and how the queries filter, page and shorten their
 * results.
 */
#include "data/epg_store.h"
#include "sourcekit/iptv_exception.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace nuvaro;
using test::runTask;

namespace {

constexpr qint64 kHour = 3'600'000;
constexpr qint64 kDay = 24 * kHour;
// A fixed noon in UTC. Everything is laid out around it, so results depend neither on the day nor
// on the time zone of the machine.
const qint64 kNow = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

// The real library database on a private data folder, with helpers for the tests' statements.
class TestDatabase {
public:
    TestDatabase() { fixture_.insert(test::makeSource(QStringLiteral("src"))); }
    SqlDatabase& database() { return fixture_.store().database(); }

    // Goes through the fixture's scalar helper and drops the value, so statements without a result
    // row can use it too.
    void exec(const QString& sql) { fixture_.scalar(sql); }
    qint64 scalar(const QString& sql) { return fixture_.scalar(sql); }
    // `tvg` is the guide id that links an entry to the programmes of a guide channel. No value and
    // an empty string are different inputs, and guideIdsInUse tests both.
    void addChannel(const QString& id, const QString& name, const std::optional<QString>& tvg)
    {
        LibraryChannel c = test::makeChannel(id, name, QStringLiteral("group"));
        c.tvg = tvg;
        fixture_.insertChannels({c});
    }
    // sqlite_master lists views and indexes as well as tables, so any object of this name counts.
    // The name is pasted into the SQL text and must not contain a quote.
    bool hasTable(const QString& name) { return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='%1'").arg(name)) > 0; }

private:
    test::LibraryFixture fixture_;
};

// One programme as it will appear in a guide file; times are milliseconds since the epoch. The
// texts go into the XML unescaped, so they must not hold markup characters such as & or <.
struct Prog {
    QByteArray channel;
    qint64 start;
    qint64 stop;
    QByteArray title = "T";
    QByteArray desc = QByteArray();  // empty: no desc child
};

// Gives the XMLTV form of a time in whole seconds: kNow becomes "20240310120000 +0000".
// Milliseconds are dropped, so test times must be full seconds to come back equal.
QByteArray stamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
}

QByteArray programmeXml(const Prog& p)
{
    QByteArray x = "<programme start=\"" + stamp(p.start) + "\" stop=\"" + stamp(p.stop) + "\" channel=\"" + p.channel + "\"><title>"
                   + p.title + "</title>";
    // Leaving the element out, rather than writing an empty one, is what lets a test expect a
    // programme with no description at all.
    if (!p.desc.isEmpty())
        x += "<desc>" + p.desc + "</desc>";
    return x + "</programme>\n";
}

// The file is closed when `f` goes out of scope, so the data is complete on disk before an import
// opens the returned path. Opening for writing truncates, so a second file of the same name
// replaces the first.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return f.fileName();
}

// `tail` ends the document. Passing "<programme></tv>" instead of the normal end leaves an element
// unclosed, so the parser meets the error after it has read all the good programmes.
QString writeGuide(const QTemporaryDir& dir, const QString& name, const QList<Prog>& programmes, const QByteArray& tail = "</tv>")
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (const Prog& p : programmes)
        doc += programmeXml(p);
    return writeFile(dir, name, doc + tail);
}

// `n` programmes of `step` each on channel `channel` from `from` on.
QList<Prog> series(const QByteArray& channel, qint64 from, int n, const QByteArray& title = "T", qint64 step = kHour)
{
    QList<Prog> out;
    // Programmes adjoin without gaps, and the title carries the index: three from kNow with title
    // "A" are A0 to A2, and A1 runs from kNow + 1 h to kNow + 2 h.
    for (int i = 0; i < n; ++i)
        out.append({channel, from + i * step, from + (i + 1) * step, title + QByteArray::number(i)});
    return out;
}

// Turns the outcome of an import into a string: the error code, or an empty string on success,
// where the row count is dropped. Exceptions of other types pass through and fail the test.
QString failureOf(QCoro::Task<qint64> task)
{
    try {
        runTask(std::move(task));
    } catch (const CodedError& e) {
        return e.code();
    }
    return QString();
}

}  // namespace

// Qt Test runs each private slot as a test, calls init before each one and before each data row,
// and takes the rows from the slot whose name ends in _data.
class TestEpgStore : public QObject {
    Q_OBJECT
private slots:
    void init();

    void importKeepsTheWindowAndRecordsIt();
    void onlyChannelsAreExactAndEmptyMeansAll();
    void duplicateProgrammesCollapse();
    void emptyGuideKeepsThePreviousOne();
    void failureAfterManyBatchesRollsBack();
    void indexesHoldEveryRowAfterEachImport();
    void fieldLimitsOfStoredRows_data();
    void fieldLimitsOfStoredRows();
    void silentWorkerTimesOut();
    void schemaFailureStays();
    void guideIdsInUse();

    void windowQuery();
    void channelPageAndCount_data();
    void channelPageAndCount();
    void channelPagePaging();
    void detailsAndCuts();

private:
    std::unique_ptr<TestDatabase> db_;
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<EpgStore> store_;
    // One folder serves all tests of the run, unlike the members above, which init replaces. Names
    // such as old.xml and broken.xml are used by more than one test and simply overwritten.
    QTemporaryDir files_;

    void importGuideA();
};

void TestEpgStore::init()
{
    db_ = std::make_unique<TestDatabase>();
    clock_ = std::make_shared<ManualClock>(kNow);
    store_ = std::make_unique<EpgStore>(db_->database(), clock_);
}

// Stores a known guide, A0 to A2 on channel "a", for tests that check what a later failure leaves
// behind. Returns nothing because QCOMPARE leaves the function with a plain return on a mismatch.
void TestEpgStore::importGuideA()
{
    const QString a = writeGuide(files_, QStringLiteral("a.xml"), series("a", kNow, 3, "A"));
    QCOMPARE(runTask(store_->importFile(a, XmltvCompression::none)), qint64(3));
}

void TestEpgStore::importKeepsTheWindowAndRecordsIt()
{
    // The window reaches from one day before the clock to eight days after it. A programme belongs
    // to it when it stops after the start and starts before the end, so merely touching a border
    // is not enough.
    const qint64 windowStart = kNow - kDay;
    const qint64 windowEnd = kNow + 8 * kDay;
    const QString path = writeGuide(files_, QStringLiteral("w.xml"),
                                    {{"c", windowStart - kHour, windowStart, "ends at the window's start"},
                                     {"c", kNow - 2 * kDay, kNow + kHour, "started two days ago"},
                                     {"c", windowEnd - kHour, windowEnd, "ends at the window's end"},
                                     {"c", windowEnd, windowEnd + kHour, "starts at the window's end"},
                                     {"d", kNow, kNow + kHour, "other channel"}});
    // Five programmes go in and three stay: the one stopping exactly at the window's start and the
    // one starting exactly at its end are dropped.
    QCOMPARE(runTask(store_->importFile(path, XmltvCompression::none)), qint64(3));
    // Checks by title that the right three were kept, since a count alone would not show a swapped
    // border. The doubled quote is SQL's way to write an apostrophe.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM epg_programmes WHERE title IN "
                                        "('started two days ago','ends at the window''s end','other channel')")),
             qint64(3));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM epg_programmes WHERE guide_id='default'")), qint64(3));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT updated_at_ms FROM epg_imports WHERE guide_id='default'")), kNow);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT programme_count FROM epg_imports")), qint64(3));
    QCOMPARE(runTask(store_->programmeCount()), qint64(3));

    // The next import replaces the guide and its summary row.
    clock_->advance(kHour);
    const QString next = writeGuide(files_, QStringLiteral("w2.xml"), series("e", kNow, 2));
    QCOMPARE(runTask(store_->importFile(next, XmltvCompression::none)), qint64(2));
    // No row of the first guide is left, although its programmes would still lie inside the window
    // after the clock moved by an hour.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM epg_programmes WHERE channel_id<>'e'")), qint64(0));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM epg_imports")), qint64(1));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT updated_at_ms FROM epg_imports")), kNow + kHour);

    // Rows of another guide are not touched by a replacement of "default".
    db_->exec(QStringLiteral("INSERT INTO epg_programmes VALUES('other','z',1,2,'kept',NULL,NULL)"));
    // The same file again replaces its own 2 rows, which with the foreign one makes 3. The foreign
    // row stops at 2 ms after the epoch, far before the window, so it survives because the guide
    // id decides what is replaced, not the age.
    QCOMPARE(runTask(store_->importFile(next, XmltvCompression::none)), qint64(2));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM epg_programmes WHERE guide_id='other'")), qint64(1));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM epg_programmes")), qint64(3));
}

void TestEpgStore::onlyChannelsAreExactAndEmptyMeansAll()
{
    // "a" and "A" differ in case alone. A filter that ignored case would store 5 programmes for
    // "a" instead of 2.
    const QString path = writeGuide(files_, QStringLiteral("k.xml"),
                                    series("a", kNow, 2) + series("A", kNow, 3) + series("b", kNow, 4));
    QCOMPARE(runTask(store_->importFile(path, XmltvCompression::none, QSet<QString>{QStringLiteral("a")})), qint64(2));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM epg_programmes WHERE channel_id='a'")), qint64(2));
    // An empty set does not mean "no channels": it imports the same 2 + 3 + 4 = 9 programmes as a
    // call without the argument.
    QCOMPARE(runTask(store_->importFile(path, XmltvCompression::none, QSet<QString>())), qint64(9));
    QCOMPARE(runTask(store_->importFile(path, XmltvCompression::none)), qint64(9));
}

// Channel, start and stop together identify a programme, and the later one wins. "second" replaces
// "first" as a whole, so the description "one" goes with it, while "longer" has another stop and
// stays as a second row.
void TestEpgStore::duplicateProgrammesCollapse()
{
    const QString path = writeGuide(files_, QStringLiteral("d.xml"),
                                    {{"a", kNow, kNow + kHour, "first", "one"}, {"a", kNow, kNow + kHour, "second"},
                                     {"a", kNow, kNow + 2 * kHour, "longer"}});
    QCOMPARE(runTask(store_->importFile(path, XmltvCompression::none)), qint64(2));
    const auto window = runTask(store_->window({QStringLiteral("a")}, kNow, kNow + kHour));
    QCOMPARE(window.value(QStringLiteral("a")).size(), 2);
    const EpgProgramme& first = window.value(QStringLiteral("a"))[0];
    QCOMPARE(first.title, QStringLiteral("second"));
    QCOMPARE(first.desc, std::nullopt);
}

// A guide without a single programme in the window counts as a failure, not as an order to clear
// the store. The ten programmes here ended more than four days ago.
void TestEpgStore::emptyGuideKeepsThePreviousOne()
{
    importGuideA();
    const QString old = writeGuide(files_, QStringLiteral("old.xml"), series("x", kNow - 5 * kDay, 10));
    clock_->advance(kHour);
    QCOMPARE(failureOf(store_->importFile(old, XmltvCompression::none)), QStringLiteral("empty_epg"));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM epg_programmes WHERE channel_id='a'")), qint64(3));
    // The clock has moved on by an hour, so the old time shows that the summary row was not
    // rewritten either.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT updated_at_ms FROM epg_imports")), kNow);
    // A missing file is a failed worker.
    QCOMPARE(failureOf(store_->importFile(files_.filePath(QStringLiteral("none.xml")), XmltvCompression::none)),
             QStringLiteral("invalid_xmltv"));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM epg_programmes")), qint64(3));
}

// The three rows of guide A and their summary must come through a document that breaks at its end.
// The closing import uses ten-minute programmes because 1000 of them span about 167 hours and so
// fit into the 192 hours between the clock and the window's end.
void TestEpgStore::failureAfterManyBatchesRollsBack()
{
    importGuideA();
    // 600 good programmes (a full batch has been stored) and then a broken document.
    const QString broken = writeGuide(files_, QStringLiteral("broken.xml"), series("b", kNow - kDay / 2, 600), "<programme></tv>");
    QCOMPARE(failureOf(store_->importFile(broken, XmltvCompression::none)), QStringLiteral("invalid_xmltv"));
    // Three rows in all, and three on channel "a" in the next check, together mean that no row of
    // "b" stayed.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM epg_programmes")), qint64(3));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM epg_programmes WHERE channel_id='a'")), qint64(3));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT programme_count FROM epg_imports")), qint64(3));
    // The store works on after the failure.
    QCOMPARE(runTask(store_->importFile(writeGuide(files_, QStringLiteral("ok.xml"), series("c", kNow, 1000, "C", 10 * 60'000)), XmltvCompression::none)),
             qint64(1000));
}

void TestEpgStore::indexesHoldEveryRowAfterEachImport()
{
    // An import into an empty table builds the secondary indexes after its rows; a failed one
    // leaves them as they were, and an import beside another guide keeps them up to date.
    auto check = [this](qint64 rows) {
        // Both indexes must exist by name before they are used below, because INDEXED BY makes a
        // statement fail when the index is missing or cannot serve it.
        QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND "
                                            "name IN ('epg_interval','epg_expiry')")),
                 qint64(2));
        // INDEXED BY forces the count to be taken through this index, so rows it lacks would be
        // missing from the result. The condition holds for every row here and is there to make the
        // index usable. The next check does the same for epg_expiry.
        QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM epg_programmes INDEXED BY epg_interval WHERE channel_id>''")), rows);
        QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM epg_programmes INDEXED BY epg_expiry WHERE stop_ms>0")), rows);
        // SQLite's integrity check also compares index entries with table rows, and returns the
        // single row "ok" when it finds nothing.
        QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check='ok'")), qint64(1));
    };
    // 700 programmes of ten minutes last under five days, so the window cuts none of them.
    const QString good = writeGuide(files_, QStringLiteral("good.xml"), series("a", kNow, 700, "A", 10 * 60'000));
    QCOMPARE(runTask(store_->importFile(good, XmltvCompression::none)), qint64(700));
    check(700);
    const QString broken = writeGuide(files_, QStringLiteral("broken.xml"), series("b", kNow, 600), "<programme></tv>");
    QCOMPARE(failureOf(store_->importFile(broken, XmltvCompression::none)), QStringLiteral("invalid_xmltv"));
    check(700);
    const QString old = writeGuide(files_, QStringLiteral("old.xml"), series("x", kNow - 5 * kDay, 10));
    QCOMPARE(failureOf(store_->importFile(old, XmltvCompression::none)), QStringLiteral("empty_epg"));
    check(700);
    // With a row of another guide present, the table is not empty when the next import begins.
    db_->exec(QStringLiteral("INSERT INTO epg_programmes VALUES('other','z',1,2,'kept',NULL,NULL)"));
    QCOMPARE(runTask(store_->importFile(writeGuide(files_, QStringLiteral("c.xml"), series("c", kNow, 5)), XmltvCompression::none)),
             qint64(5));
    // The 700 rows of the default guide gave way to 5 new ones, and the row of "other" makes 6.
    check(6);
}

// An empty `error` means the import is accepted. The pairs around 32768 and 4096 show that the
// limit itself is still allowed and that one character more fails the import rather than
// shortening the text.
void TestEpgStore::fieldLimitsOfStoredRows_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("desc");
    QTest::addColumn<QByteArray>("channel");
    QTest::addColumn<QString>("error");
    QTest::newRow("description at its limit") << QByteArray("t") << QByteArray(32768, 'd') << QByteArray("a") << "";
    QTest::newRow("description over its limit") << QByteArray("t") << QByteArray(32769, 'd') << QByteArray("a") << "invalid_xmltv";
    QTest::newRow("title at its limit") << QByteArray(4096, 't') << QByteArray() << QByteArray("a") << "";
    QTest::newRow("title over its limit") << QByteArray(4097, 't') << QByteArray() << QByteArray("a") << "invalid_xmltv";
    QTest::newRow("channel over its limit") << QByteArray("t") << QByteArray() << QByteArray(4097, 'c') << "invalid_xmltv";
}

void TestEpgStore::fieldLimitsOfStoredRows()
{
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, desc);
    QFETCH(QByteArray, channel);
    QFETCH(QString, error);
    const QString path = writeGuide(files_, QStringLiteral("l.xml"), {{channel, kNow, kNow + kHour, title, desc}});
    // failureOf gives an empty string on success, so this one comparison serves accepted and
    // refused rows alike.
    QCOMPARE(failureOf(store_->importFile(path, XmltvCompression::none)), error);
    if (error.isEmpty()) {
        // The texts are plain ASCII, so SQLite's count of characters equals the size in bytes. A
        // missing description is stored as NULL, which coalesce turns into 0; without it the whole
        // sum would be NULL.
        QCOMPARE(db_->scalar(QStringLiteral("SELECT length(title)+coalesce(length(description),0) FROM epg_programmes")),
                 qint64(title.size() + desc.size()));
    }
}

void TestEpgStore::silentWorkerTimesOut()
{
    importGuideA();
    // The worker blocks opening a pipe that nobody writes: it never sends a batch and cannot be
    // stopped, so the importer gives up after its silence limit and lets the thread go.
    const QString fifo = files_.filePath(QStringLiteral("silent.xml"));
    // Opening a pipe for reading blocks until somebody opens it for writing, which gives a worker
    // that hangs before its first byte.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EpgStore::Options options;
    options.messageTimeout = std::chrono::milliseconds(300);
    // A second store on the same database, so that the short limit of 300 ms applies to this
    // import alone.
    EpgStore store(db_->database(), clock_, options);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(failureOf(store.importFile(fifo, XmltvCompression::none)), QStringLiteral("epg_import_failed"));
    const qint64 elapsed = timer.elapsed();
    // The lower bound shows that the limit was waited out, the upper one, 3800 ms in all, that the
    // import returned although its thread was still blocked.
    QVERIFY2(elapsed >= 300 && elapsed < 300 + 2000 + 1500, qPrintable(QString::number(elapsed)));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM epg_programmes WHERE channel_id='a'")), qint64(3));
    // Release the abandoned worker: it sees the end of the pipe and ends.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    // With O_NONBLOCK, opening the write end fails at once if no reader is there, instead of
    // hanging the test. In that case there is nothing to release or close.
    if (fd >= 0)
        ::close(fd);
}

// A store remembers that preparing its tables failed and answers later calls with an error, even
// when the cause is gone. Recovery takes a new EpgStore.
void TestEpgStore::schemaFailureStays()
{
    // A view where the table should be: creating the indexes fails.
    db_->exec(QStringLiteral("CREATE VIEW epg_programmes AS SELECT 1 AS channel_id"));
    QVERIFY_THROWS_EXCEPTION(CodedError, runTask(store_->ensureSchema()));
    db_->exec(QStringLiteral("DROP VIEW epg_programmes"));
    // The view has been dropped, so this error comes from the remembered failure and not from the
    // database.
    QVERIFY_THROWS_EXCEPTION(CodedError, runTask(store_->programmeCount()));
    // The file does not exist either, yet the code is not the "invalid_xmltv" of a missing file:
    // the schema failure is reported first.
    QCOMPARE(failureOf(store_->importFile(files_.filePath(QStringLiteral("x.xml")), XmltvCompression::none)),
             QStringLiteral("epg_import_failed"));
    // A new store object tries again.
    EpgStore fresh(db_->database(), clock_);
    QCOMPARE(runTask(fresh.programmeCount()), qint64(0));
}

void TestEpgStore::guideIdsInUse()
{
    // With no entries in the library the answer is no set at all, which callers can tell apart
    // from an empty set.
    QCOMPARE(runTask(store_->guideIdsInUse()), std::nullopt);
    db_->addChannel(QStringLiteral("1"), QStringLiteral("One"), QStringLiteral("a"));
    db_->addChannel(QStringLiteral("2"), QStringLiteral("Two"), QStringLiteral("a"));
    db_->addChannel(QStringLiteral("3"), QStringLiteral("Three"), QString(""));
    db_->addChannel(QStringLiteral("4"), QStringLiteral("Four"), std::nullopt);
    db_->addChannel(QStringLiteral("5"), QStringLiteral("Five"), QStringLiteral("B"));
    // Five entries give two ids: the repeated "a" counts once, the empty and the missing id are
    // left out, and "B" keeps its case.
    QCOMPARE(runTask(store_->guideIdsInUse()), std::optional<QSet<QString>>(QSet<QString>{"a", "B"}));
    // The question is answered from the library's entries, so asking it must not create the guide
    // tables.
    QVERIFY(!db_->hasTable(QStringLiteral("epg_programmes")));
}

void TestEpgStore::windowQuery()
{
    // No ids: nothing is asked, not even the tables are made.
    QCOMPARE(runTask(store_->window({}, kNow, kNow + kHour)).size(), 0);
    QVERIFY(!db_->hasTable(QStringLiteral("epg_programmes")));

    // 100 programmes of five minutes cover 500 minutes from ten hours before kNow, more than one
    // channel may return. The "edge" rows that follow touch or cross the borders of the second
    // query.
    QList<Prog> guide = series("many", kNow - 10 * kHour, 100, "T", 5 * 60'000);
    guide += {{"edge", kNow - 2 * kHour, kNow, "ends at the start"},
              {"edge", kNow - kHour, kNow + kHour, "spans the start"},
              {"edge", kNow + 3 * kHour, kNow + 4 * kHour, "starts at the end"},
              {"Edge", kNow, kNow + kHour, "other case"}};
    QCOMPARE(runTask(store_->importFile(writeGuide(files_, QStringLiteral("q.xml"), guide), XmltvCompression::none)), qint64(104));

    // An id asked for twice gives one key, and an id without programmes gives none instead of an
    // empty list. That leaves "many" and "edge".
    const auto w = runTask(store_->window({"many", "edge", "edge", "absent"}, kNow - 10 * kHour, kNow + 3 * kHour));
    QCOMPARE(w.keys().size(), 2);
    QVERIFY(!w.contains(QStringLiteral("absent")));
    const QList<EpgProgramme> many = w.value(QStringLiteral("many"));
    // All 100 programmes lie in the queried range, but a channel returns at most 80. They are the
    // earliest ones, so the list ends at T79.
    QCOMPARE(many.size(), 80);
    QCOMPARE(many.first().title, QStringLiteral("T0"));
    QCOMPARE(many.last().title, QStringLiteral("T79"));
    const auto edge = runTask(store_->window({"edge"}, kNow, kNow + 3 * kHour)).value(QStringLiteral("edge"));
    // As in the import, touching a border does not count: one programme stops at kNow and another
    // starts at the end. "Edge" is a different channel, since ids are compared with their case.
    QCOMPARE(edge.size(), 1);
    QCOMPARE(edge[0].title, QStringLiteral("spans the start"));
    // A programme that began earlier keeps its real start and is not cut to the queried range.
    QCOMPARE(edge[0].start, kNow - kHour);
}

void TestEpgStore::channelPageAndCount_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("ids");  // the page's entries, in order
    // The order ignores case: "BBC Four" comes before "bbc one", whereas a bytewise order would
    // put "bbc one" last.
    QTest::newRow("no filters: every entry, by name then id")
        << "" << "" << QStringList{"e4", "e1", "e3", "e2", "e5", "e6"};
    // The filter text is taken literally. As a LIKE wildcard the percent sign would also let in
    // e3, "Channel 50".
    QTest::newRow("name filter with percent") << "" << "50%" << QStringList{"e2"};
    QTest::newRow("name filter is case-insensitive") << "" << "BBC" << QStringList{"e4", "e1"};
    QTest::newRow("name filter with backslash") << "" << "a\\b" << QStringList{"e6"};
    // Were the underscore a wildcard, "newsy" on g3 would match as well and bring in e3.
    QTest::newRow("title filter with underscore") << "news_" << "" << QStringList{"e4", "e1"};
    // "late" starts five hours after kNow and the page ends after three, so the title is stored
    // but not searched.
    QTest::newRow("title filter outside the window matches nothing") << "late" << "" << QStringList{};
    QTest::newRow("both filters") << "Film" << "Channel" << QStringList{"e2"};
}

void TestEpgStore::channelPageAndCount()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(QStringList, ids);
    // e1 and e4 share the guide id g1, and e5 has none. The names hold the characters that are
    // special in LIKE patterns.
    db_->addChannel(QStringLiteral("e1"), QStringLiteral("bbc one"), QStringLiteral("g1"));
    db_->addChannel(QStringLiteral("e2"), QStringLiteral("Channel 50%"), QStringLiteral("g2"));
    db_->addChannel(QStringLiteral("e3"), QStringLiteral("Channel 50"), QStringLiteral("g3"));
    db_->addChannel(QStringLiteral("e4"), QStringLiteral("BBC Four"), QStringLiteral("g1"));
    db_->addChannel(QStringLiteral("e5"), QStringLiteral("No guide"), std::nullopt);
    db_->addChannel(QStringLiteral("e6"), QStringLiteral("path a\\b"), QStringLiteral("g6"));
    const QString path = writeGuide(files_, QStringLiteral("p.xml"),
                                    {{"g1", kNow, kNow + kHour, "news_ at noon"},
                                     {"g1", kNow + kHour, kNow + 2 * kHour, "newsX"},
                                     {"g2", kNow, kNow + kHour, "Film"},
                                     {"g3", kNow, kNow + kHour, "newsy"},
                                     {"g3", kNow + 5 * kHour, kNow + 6 * kHour, "late"}});
    runTask(store_->importFile(path, XmltvCompression::none));
    const qint64 start = kNow;
    const qint64 end = kNow + 3 * kHour;
    const QList<GuideChannel> page = runTask(store_->channelPage(start, 0, title, name, end));
    QStringList got;
    for (const GuideChannel& c : page)
        got << c.id;
    QCOMPARE(got, ids);
    // The count must apply the same filters as the page. It can be compared with the list directly
    // because six entries fit on one page.
    QCOMPARE(runTask(store_->channelCount(start, title, name, end)), qint64(ids.size()));
    // The title filter chooses entries, not programmes: with "news_" the entries on g1 still carry
    // both of theirs, "newsX" included.
    for (const GuideChannel& c : page) {
        if (c.id == QStringLiteral("e1") || c.id == QStringLiteral("e4")) {
            // Entries sharing a guide id share its programmes, by start.
            QCOMPARE(c.programmes.size(), 2);
            QCOMPARE(c.programmes[0].title, QStringLiteral("news_ at noon"));
            QCOMPARE(c.programmes[1].start, kNow + kHour);
        }
        // An entry without a guide id still belongs on the unfiltered page, with an empty list.
        if (c.id == QStringLiteral("e5"))
            QVERIFY(c.programmes.isEmpty());
        if (c.id == QStringLiteral("e3"))
            QCOMPARE(c.programmes.size(), 1);  // "late" lies outside the window
    }
}

void TestEpgStore::channelPagePaging()
{
    // Zero-padded numbers make the order by name equal to the numeric order. No guide is imported,
    // so paging has to work without any programmes.
    for (int i = 0; i < 70; ++i)
        db_->addChannel(QStringLiteral("id%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Channel %1").arg(i, 3, 10, QLatin1Char('0')),
                        QStringLiteral("g"));
    // A page holds 64 entries. Of the 70 stored, the next page, at offset 64, has the remaining 6,
    // from id064 to id069.
    QCOMPARE(runTask(store_->channelPage(kNow, 0, QString(), QString(), kNow + kHour)).size(), 64);
    const QList<GuideChannel> last = runTask(store_->channelPage(kNow, 64, QString(), QString(), kNow + kHour));
    QCOMPARE(last.size(), 6);
    QCOMPARE(last.first().id, QStringLiteral("id064"));
    QCOMPARE(runTask(store_->channelCount(kNow, QString(), QString(), kNow + kHour)), qint64(70));
    // Three refused requests: a negative offset, an end equal to the start, and an end before the
    // start.
    for (auto [offset, end] : {std::pair<qint64, qint64>{-1, kNow + kHour}, {0, kNow}, {0, kNow - 1}}) {
        try {
            runTask(store_->channelPage(kNow, offset, QString(), QString(), end));
            QFAIL("accepted");
        } catch (const CodedError& e) {
            QCOMPARE(e.code(), QStringLiteral("invalid_guide_page"));
        }
    }
}

void TestEpgStore::detailsAndCuts()
{
    db_->addChannel(QStringLiteral("e"), QStringLiteral("E"), QStringLiteral("g"));
    // Both texts are longer than every cut tested below, so each query shows its own limit: 600
    // against 160 and 512 for titles, 500 against 400 for descriptions.
    const QByteArray longTitle = QByteArray(600, 't');
    const QByteArray longDesc = QByteArray(500, 'd');
    QCOMPARE(runTask(store_->importFile(writeGuide(files_, QStringLiteral("c.xml"), {{"g", kNow, kNow + kHour, longTitle, longDesc}}),
                                        XmltvCompression::none)),
             qint64(1));
    const EpgProgramme inWindow = runTask(store_->window({"g"}, kNow, kNow + kHour)).value(QStringLiteral("g")).value(0);
    QCOMPARE(inWindow.title.size(), 160);
    QCOMPARE(inWindow.desc->size(), 400);
    const EpgProgramme inPage = runTask(store_->channelPage(kNow, 0, QString(), QString(), kNow + kHour)).value(0).programmes.value(0);
    QCOMPARE(inPage.title.size(), 512);
    // The page leaves out the description even though one is stored, so no value here does not
    // mean that the programme has none.
    QCOMPARE(inPage.desc, std::nullopt);
    // The shortened programme is enough to find the full row again, so its cut title cannot be
    // part of the lookup.
    const EpgProgramme full = runTask(store_->details(inWindow));
    QCOMPARE(full.title, QString::fromLatin1(longTitle));
    QCOMPARE(full.desc, std::optional<QString>(QString::fromLatin1(longDesc)));

    // After a new import with other times the row is gone: the programme comes back unchanged.
    QCOMPARE(runTask(store_->importFile(writeGuide(files_, QStringLiteral("c2.xml"), {{"g", kNow + kHour, kNow + 2 * kHour}}),
                                        XmltvCompression::none)),
             qint64(1));
    // A programme that is no longer stored is not an error. The caller gets back what it passed
    // in, with the title still cut to 160 characters.
    QCOMPARE(runTask(store_->details(inWindow)), inWindow);
}

QTEST_GUILESS_MAIN(TestEpgStore)
#include "tst_epg_store.moc"
