// The guide grid page's state on a real library file: the window and its moves, the block
// geometry, the channel pages and their cache, literal filters, the body states, the archive
// offer, the packing of picked files and the update on opening a stale guide.

#include "base/clock.h"
#include "data/epg_store.h"
#include "features/guide/guide_actions.h"
#include "features/guide/guide_page_state.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QMutex>
#include <QtTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// Durations count in milliseconds, the unit of toMSecsSinceEpoch, so they can be added to what
// localMs returns: 3 * kHour is 10,800,000.
constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

// Turns a wall-clock time on one fixed day into epoch milliseconds. QDateTime takes the time as
// local, so 14:47 here is 14:47 in the zone of the machine running the test, and the expected
// "HH:mm" labels hold without naming a zone.
qint64 localMs(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 6, 10), QTime(hour, minute, second)).toMSecsSinceEpoch();
}

struct Programme {
    QString channel;
    qint64 start;
    qint64 stop;
    QString title;
};

// Writes programmes straight into the table of the guide 'default', without an XMLTV import. A
// page state that is already loaded does not learn of them here; the tests trigger a reload
// afterwards.
void storeProgrammes(LibraryStore& store, const QList<Programme>& programmes)
{
    EpgStore epg(store.database());
    // The schema has to exist before the INSERT below, since a new library file may not have the
    // guide tables yet.
    runTask(epg.ensureSchema());
    // The list is captured by copy, so the queued work does not depend on the caller's list.
    auto pending = store.database().run([programmes](SqlConnection& c) {
        SqlTransactionGuard guard(c);
        SqlStatement s = c.prepare("INSERT INTO epg_programmes VALUES('default',?,?,?,?,NULL,NULL)");
        for (const Programme& p : programmes) {
            s.bindAll(p.channel, p.start, p.stop, p.title);
            s.exec();
            // One prepared statement serves all the rows; it must be reset after each exec before
            // new values can be bound.
            s.reset();
        }
        // The commit stands after the loop, so the programmes become visible together and a
        // failure halfway leaves none of them behind.
        guard.commit();
    });
    // The pending result is moved into a parameter of a small coroutine that runTask can wait for.
    // It is passed as a parameter and not captured, because a parameter lives in the coroutine
    // frame while a capture lives only as long as the lambda object.
    runTask([](auto p) -> QCoro::Task<> { co_await p; }(std::move(pending)));
}

// Records that the guide 'default' was imported at the given time, with a programme count of 1.
// The staleness tests use it to set the age of the import; it stores no programmes itself.
void recordImport(LibraryStore& store, qint64 at)
{
    EpgStore epg(store.database());
    runTask(epg.ensureSchema());
    auto pending = store.database().run([at](SqlConnection& c) {
        SqlStatement s = c.prepare("INSERT INTO epg_imports VALUES('default',?,1)");
        s.bind(1, at);
        s.exec();
    });
    runTask([](auto p) -> QCoro::Task<> { co_await p; }(std::move(pending)));
}

// n live entries "Channel 000" … with guide ids "g0" …
QList<LibraryChannel> numberedChannels(int n)
{
    QList<LibraryChannel> out;
    for (int i = 0; i < n; ++i) {
        // The number is padded to four digits, so the order by name equals the order of insertion:
        // "Channel 0009" sorts before "Channel 0010". Tests rely on row i being entry i.
        LibraryChannel c = makeChannel(QStringLiteral("c%1").arg(i), QStringLiteral("Channel %1").arg(i, 4, 10, QLatin1Char('0')),
                                       QStringLiteral("News"));
        // The guide id carries the plain number, without padding, and has to equal the channel
        // field of a stored programme: "g3" belongs to "Channel 0003".
        c.tvg = QStringLiteral("g%1").arg(i);
        out << c;
    }
    return out;
}

// Every message logged while it lives.
class LogCapture {
public:
    // The object is published in current_ before the handler goes in, so the first message that
    // reaches handle already finds its capture. There is a single current_, so one capture lives
    // at a time.
    LogCapture()
    {
        current_ = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    // Takes the steps back in reverse: the former handler returns first, then the pointer is
    // cleared.
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    // Hands out a copy made under the lock, so a caller can walk through the lines while other
    // threads go on logging.
    QStringList lines() const
    {
        QMutexLocker lock(&mutex_);
        return lines_;
    }

private:
    // Qt accepts a plain function pointer as handler, hence a static method that finds its object
    // through current_. Messages can come from several threads, so the list changes only under the
    // mutex. Each message is also passed on to the former handler and still shows in the test
    // output.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (LogCapture* self = current_) {
            QMutexLocker lock(&self->mutex_);
            self->lines_ << text;
            if (self->previous_)
                self->previous_(type, context, text);
        }
    }
    static inline LogCapture* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    // Mutable because lines() is const and still has to lock it.
    mutable QMutex mutex_;
    QStringList lines_;
};

}  // namespace

// Each test, and each data row of a test, gets its own clock and library file from init. A test
// fills the library first, then takes a state from makeState and starts or reloads it, because
// nothing is read before that. Rows are then asked for one by one, which is what brings in their
// pages.
class TestGuideState : public QObject {
    Q_OBJECT

private:
    // Shared by the library fixture and the page state, so a test sets the time for both in one
    // place.
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<LibraryFixture> fixture_;
    std::unique_ptr<GuidePageState> state_;

    // Builds a state with its store and clock in place but does not start it, so the body is still
    // Loading when it is returned. The default time 14:47 gives the window 14:30 to 17:30 that
    // most expectations below are built on.
    GuidePageState& makeState(qint64 now = localMs(14, 47))
    {
        clock_->setNow(now);
        state_ = std::make_unique<GuidePageState>();
        state_->setStoreObject(&fixture_->store());
        state_->setClock(clock_);
        return *state_;
    }
    // For the path by which the page itself opens: start() returns while the load is still
    // running. A failed QVERIFY leaves only this helper, not the test that called it.
    void startAndWait(GuidePageState& state)
    {
        state.start();
        QVERIFY(waitUntil([&] { return !state.loading(); }));
    }
    // Runs the reload task to its end, so the loading flag must already be down when it returns,
    // without a further wait.
    void reloadAndWait(GuidePageState& state)
    {
        runTask(state.reload());
        QVERIFY(!state.loading());
    }
    // Asks for a row and waits until its page has come.
    int rowStatus(GuidePageState& state, int row)
    {
        // page() takes a row number and finds the page that holds it: row 128 gives page 2. Asking
        // also starts the read of a page not in the cache. The result of the wait is not checked
        // here; a page that never comes leaves the status Pending, and the caller's comparison
        // fails on it.
        waitUntil([&] { return state.page(row)->status != GuideRowsModel::Pending; });
        return state.rowData(row, GuideRowsModel::StatusRole).toInt();
    }

private slots:
    void init()
    {
        // Qt Test calls init before each data row too, so page loads, generations and counts start
        // afresh for each row.
        clock_ = std::make_shared<ManualClock>(localMs(14, 47));
        fixture_ = std::make_unique<LibraryFixture>(clock_);
    }
    void cleanup()
    {
        // Disposing comes first, so that the state is told to stop before the wait below gives its
        // running reads time to return.
        if (state_)
            state_->dispose();
        // Page loads still on their way finish before the library goes.
        QTest::qWait(50);
        // The state was given the address of the fixture's store, so it has to be destroyed before
        // the fixture.
        state_.reset();
        fixture_.reset();
    }

    // The window starts at the half hour of the local time and moves by three hours.
    void window_data()
    {
        QTest::addColumn<qint64>("now");
        // Moves are in hours; 0 stands for the way back to the present.
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<qint64>("start");
        QTest::newRow("now at 14:47") << localMs(14, 47) << QList<int>{} << localMs(14, 30);
        // One second before the half hour still belongs to the earlier one: the time is rounded
        // down, never to the nearest half hour.
        QTest::newRow("now at 14:29:59") << localMs(14, 29, 59) << QList<int>{} << localMs(14, 0);
        QTest::newRow("now at 14:30") << localMs(14, 30) << QList<int>{} << localMs(14, 30);
        QTest::newRow("next") << localMs(14, 47) << QList<int>{3} << localMs(17, 30);
        QTest::newRow("previous") << localMs(14, 47) << QList<int>{-3} << localMs(11, 30);
        // Traces 14:30, 17:30, 20:30 and back to 14:30: the last move ignores how far the window
        // had gone.
        QTest::newRow("next twice, then now") << localMs(14, 47) << QList<int>{3, 3, 0} << localMs(14, 30);
    }
    void window()
    {
        QFETCH(qint64, now);
        QFETCH(QList<int>, moves);
        QFETCH(qint64, start);
        GuidePageState& state = makeState(now);
        // The window is set as soon as start() returns, so the moves follow without waiting for
        // the load. The wait at the end of the test lets the loads started on the way finish.
        state.start();
        for (int hours : moves)
            state.move(hours);
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(state.windowStart()), QDateTime::fromMSecsSinceEpoch(start));
        QCOMPARE(state.windowEnd() - state.windowStart(), 3 * kHour);
        const QStringList labels = state.axisLabels();
        // One label for each half hour of the three hours. From 14:30 they run to 17:00, which is
        // 150 minutes after the start; the end of the window, 17:30, has no label.
        QCOMPARE(labels.size(), 6);
        QCOMPARE(labels.first(), QDateTime::fromMSecsSinceEpoch(start).toString(QStringLiteral("HH:mm")));
        QCOMPARE(labels.last(), QDateTime::fromMSecsSinceEpoch(start + 150 * kMinute).toString(QStringLiteral("HH:mm")));
        QVERIFY(waitUntil([&] { return !state.loading(); }));
    }

    // Blocks on the 720-pixel axis of the window 14:30–17:30.
    void geometry_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("stop");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("right");
        // The axis gives 720 pixels to 180 minutes, 4 pixels a minute. The part before 14:30 is
        // cut off, which leaves 30 minutes or 120 pixels. One pixel is kept free on either side,
        // so x is 1 and the width 118, while right stays at the uncut edge, 120.
        QTest::newRow("began before the window") << localMs(13, 0) << localMs(15, 0) << true << 1.0 << 118.0 << 120.0;
        // 17:20 is 170 minutes into the window, so the left edge is at 680 and x at 681. The end
        // is cut to 720, and 40 pixels less the two free ones give 38.
        QTest::newRow("runs past the window") << localMs(17, 20) << localMs(18, 0) << true << 681.0 << 38.0 << 720.0;
        QTest::newRow("the whole window") << localMs(14, 0) << localMs(18, 0) << true << 1.0 << 718.0 << 720.0;
        QTest::newRow("one half hour") << localMs(15, 0) << localMs(15, 30) << true << 121.0 << 118.0 << 240.0;
        // Ten seconds are two thirds of a pixel, and taking off the two free pixels would make the
        // width negative, so it is held at 1. The value of right is not raised with it and stays
        // at 4/6.
        QTest::newRow("a few seconds keep one pixel") << localMs(14, 30) << localMs(14, 30, 10) << true << 1.0 << 1.0
                                                      << 4.0 / 6.0;
        // A programme ending exactly at the window's start, or starting exactly at its end, shares
        // no time with it and gets no block at all, rather than one of width zero.
        QTest::newRow("ended at the start") << localMs(14, 0) << localMs(14, 30) << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("starts at the end") << localMs(17, 30) << localMs(18, 0) << false << 0.0 << 0.0 << 0.0;
    }
    void geometry()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, stop);
        QFETCH(bool, shown);
        // blockGeometry is static and works on the four times alone, so this test needs neither a
        // started state nor stored programmes.
        const auto block = GuidePageState::blockGeometry(localMs(14, 30), localMs(17, 30), start, stop);
        QCOMPARE(block.has_value(), shown);
        if (!shown)
            return;
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(double, right);
        QCOMPARE(block->x, x);
        QCOMPARE(block->width, width);
        QCOMPARE(block->right, right);
    }

    // 130 counted channels make pages 0 to 2, the last with two rows; the rows carry their
    // channel and the programmes of the window as blocks.
    void pagesOfTheCount()
    {
        // A page holds 64 rows, so 130 entries split into 64, 64 and 2.
        fixture_->insert(makeSource(QStringLiteral("src")), numberedChannels(130));
        // "Morning" began before the window and "Late" runs past it, so both get cut blocks.
        // "Later" at 20:00 lies wholly outside: it counts as a stored programme but gives no
        // block.
        storeProgrammes(fixture_->store(), {{QStringLiteral("g0"), localMs(13, 0), localMs(15, 0), QStringLiteral("Morning")},
                                            {QStringLiteral("g0"), localMs(15, 0), localMs(16, 0), QStringLiteral("Noon")},
                                            {QStringLiteral("g0"), localMs(20, 0), localMs(21, 0), QStringLiteral("Later")},
                                            {QStringLiteral("g129"), localMs(17, 20), localMs(18, 0), QStringLiteral("Late")}});
        GuidePageState& state = makeState();
        reloadAndWait(state);
        QCOMPARE(state.channelCount(), 130);
        QCOMPARE(state.programmeCount(), 4);
        QCOMPARE(state.body(), GuidePageState::Grid);
        QCOMPARE(state.rows()->rowCount(), 130);

        // Rows 0, 64 and 129 lie in three different pages, so these three questions cause exactly
        // the three loads checked below.
        QCOMPARE(rowStatus(state, 0), int(GuideRowsModel::Ready));
        QCOMPARE(rowStatus(state, 64), int(GuideRowsModel::Ready));
        QCOMPARE(rowStatus(state, 129), int(GuideRowsModel::Ready));
        QCOMPARE(state.cachedPages(), (QList<int>{0, 1, 2}));
        QCOMPARE(state.page(128)->channels.size(), 2);
        QCOMPARE(state.pageLoads(), 3);

        QCOMPARE(state.rowData(0, GuideRowsModel::NameRole).toString(), QStringLiteral("Channel 0000"));
        const QVariantList blocks = state.rowData(0, GuideRowsModel::BlocksRole).toList();
        QCOMPARE(blocks.size(), 2);
        QCOMPARE(blocks[0].toMap().value("title").toString(), QStringLiteral("Morning"));
        QCOMPARE(blocks[0].toMap().value("x").toDouble(), 1.0);
        QCOMPARE(blocks[0].toMap().value("width").toDouble(), 118.0);
        // The text gives the programme's real times, even though its block is cut at 14:30.
        QCOMPARE(blocks[0].toMap().value("times").toString(), QStringLiteral("13:00–15:00"));
        QCOMPARE(blocks[1].toMap().value("index").toInt(), 1);
        const QVariantMap late = state.rowData(129, GuideRowsModel::BlocksRole).toList().value(0).toMap();
        // The block starts at 681 and is 38 wide; with the free pixel on its right this reaches
        // the end of the axis at 720.
        QCOMPARE(late.value("x").toDouble() + late.value("width").toDouble() + 1, 720.0);
        // Row 1 has the guide id "g1", for which nothing was stored, so the row is ready but has
        // no programmes.
        QCOMPARE(state.rowData(1, GuideRowsModel::HasProgrammesRole).toBool(), false);
    }

    // Reading pages 0 to 7 in order keeps 2 to 7; row 0 then asks the store for page 0 again.
    void pageCacheKeepsSixPages()
    {
        fixture_->insert(makeSource(QStringLiteral("src")), numberedChannels(8 * 64));
        storeProgrammes(fixture_->store(), {{QStringLiteral("g3"), localMs(14, 0), localMs(16, 0), QStringLiteral("News")}});
        GuidePageState& state = makeState();
        reloadAndWait(state);
        // Row p * 64 + 5 lies in page p whatever p is, so the loop reads the eight pages in order,
        // one load each.
        for (int p = 0; p < 8; ++p)
            QCOMPARE(rowStatus(state, p * 64 + 5), int(GuideRowsModel::Ready));
        // The list runs from the page used longest ago to the one used last. Loading page 6 pushed
        // out page 0, and loading page 7 pushed out page 1.
        QCOMPARE(state.cachedPages(), (QList<int>{2, 3, 4, 5, 6, 7}));
        QCOMPARE(state.pageLoads(), 8);
        // A cached page moves to the most recent end without a new read.
        QCOMPARE(rowStatus(state, 3 * 64), int(GuideRowsModel::Ready));
        QCOMPARE(state.cachedPages(), (QList<int>{2, 4, 5, 6, 7, 3}));
        QCOMPARE(state.pageLoads(), 8);
        // Page 0 was pushed out above, so it is read again, the ninth load. Page 2 is now the one
        // used longest ago and makes room for it, while page 3 survives because it was just used.
        QCOMPARE(rowStatus(state, 0), int(GuideRowsModel::Ready));
        QCOMPARE(state.pageLoads(), 9);
        QCOMPARE(state.cachedPages(), (QList<int>{4, 5, 6, 7, 3, 0}));
        QCOMPARE(state.rowData(0, GuideRowsModel::NameRole).toString(), QStringLiteral("Channel 0000"));
        // A reload empties the cache and raises the generation.
        const int generation = state.generation();
        // No view is attached here that would ask for rows, so the cache stays empty after the
        // reload.
        reloadAndWait(state);
        QCOMPARE(state.generation(), generation + 1);
        QVERIFY(state.cachedPages().isEmpty());
    }

    // The characters "%", "_" and "\" of a filter count as themselves.
    void literalFilters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("no filter: every entry") << "" << "" << QStringList{"100% Sport", "1000 Sport", "a\\b", "A_B", "AxB", "Film"};
        // Read as a wildcard, "0%" would also match "1000 Sport", which has a 0 as well. Only the
        // name with the two characters side by side may remain.
        QTest::newRow("name with %") << "0%" << "" << QStringList{"100% Sport"};
        // As a wildcard "_" would stand for any single character and match every name.
        QTest::newRow("name with _") << "_" << "" << QStringList{"A_B"};
        QTest::newRow("name with \\") << "\\" << "" << QStringList{"a\\b"};
        QTest::newRow("name in another case") << "sport" << "" << QStringList{"100% Sport", "1000 Sport"};
        // "500 off" on AxB is the trap: it would match if the percent sign were a wildcard.
        QTest::newRow("title with %") << "" << "50%" << QStringList{"100% Sport"};
        // "Topx10" on the next channel would match if "_" were a wildcard; "top" against "Top"
        // shows that titles are compared without regard to case.
        QTest::newRow("title with _") << "" << "top_" << QStringList{"1000 Sport"};
        // Three names contain a b in either case, but only the entry with "g3" carries "News":
        // both filters have to hold for one channel.
        QTest::newRow("title and name") << "b" << "news" << QStringList{"A_B"};
        // The title exists, but a day later. The title filter looks only at programmes within the
        // window.
        QTest::newRow("title outside the window") << "" << "tomorrow" << QStringList{};
    }
    void literalFilters()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QStringList, rows);
        QList<LibraryChannel> channels;
        const QStringList names{"100% Sport", "1000 Sport", "a\\b", "A_B", "AxB"};
        for (int i = 0; i < names.size(); ++i) {
            LibraryChannel c = makeChannel(QStringLiteral("c%1").arg(i), names[i], QStringLiteral("Live"));
            c.tvg = QStringLiteral("g%1").arg(i);
            channels << c;
        }
        // The film has no guide id, so a title filter can never find it; it is listed only when
        // the filters let every entry through.
        channels << makeChannel(QStringLiteral("f"), QStringLiteral("Film"), QStringLiteral("Films"), QStringLiteral("vod"));
        fixture_->insert(makeSource(QStringLiteral("src")), channels);
        storeProgrammes(fixture_->store(), {{"g0", localMs(15, 0), localMs(16, 0), "50% off"},
                                            {"g1", localMs(15, 0), localMs(16, 0), "Top_10"},
                                            {"g2", localMs(15, 0), localMs(16, 0), "Topx10"},
                                            {"g3", localMs(15, 0), localMs(16, 0), "News"},
                                            {"g4", localMs(15, 0), localMs(16, 0), "500 off"},
                                            {"g4", localMs(15, 0) + kDay, localMs(16, 0) + kDay, "Tomorrow"}});
        GuidePageState& state = makeState();
        // Submitting filters starts a load by itself, so start() is not needed before it.
        state.submitFilters(name, title);
        QVERIFY(waitUntil([&] { return !state.loading(); }));
        QCOMPARE(state.channelCount(), rows.size());
        QStringList shown;
        for (int i = 0; i < state.channelCount(); ++i) {
            // The name is there only once the page has come, so each row is waited for before it
            // is read.
            rowStatus(state, i);
            shown << state.rowData(i, GuideRowsModel::NameRole).toString();
        }
        QCOMPARE(shown, rows);
        QCOMPARE(state.body(), rows.isEmpty() ? GuidePageState::NoResults : GuidePageState::Grid);
    }

    // An empty guide says so even with channels in the library; a filter without a match says
    // "No results".
    void bodyStates()
    {
        fixture_->insert(makeSource(QStringLiteral("src")), numberedChannels(3));
        GuidePageState& state = makeState();
        // Nothing has been asked for yet, and the page must not claim an empty guide before it
        // knows.
        QCOMPARE(state.body(), GuidePageState::Loading);
        startAndWait(state);
        QCOMPARE(state.channelCount(), 3);
        QCOMPARE(state.body(), GuidePageState::Empty);
        // The programme goes into the store behind the state's back. The next submit reloads the
        // programme count too, and from then on a search without a match is NoResults and no
        // longer Empty.
        storeProgrammes(fixture_->store(), {{"g1", localMs(15, 0), localMs(16, 0), "News"}});
        state.submitFilters(QStringLiteral("nothing like it"), QString());
        QVERIFY(waitUntil([&] { return !state.loading(); }));
        QCOMPARE(state.body(), GuidePageState::NoResults);
        state.submitFilters(QString(), QString());
        QVERIFY(waitUntil([&] { return !state.loading(); }));
        QCOMPARE(state.body(), GuidePageState::Grid);
        QVERIFY(!state.error());
    }

    // A failed count read shows the error and keeps the counts and the grid; a failed page shows
    // the error in its rows; a failed details read shows the error and no dialog. The next
    // reload asks again.
    void failures()
    {
        fixture_->insert(makeSource(QStringLiteral("src")), numberedChannels(3));
        storeProgrammes(fixture_->store(), {{"g1", localMs(15, 0), localMs(16, 0), "News"}});
        GuidePageState& state = makeState();
        reloadAndWait(state);
        QCOMPARE(state.channelCount(), 3);
        QVERIFY(!state.error());
        // Renaming the table makes every read of it fail in the database itself while the rows are
        // kept, so renaming it back restores the same data.
        fixture_->scalar(QStringLiteral("ALTER TABLE epg_programmes RENAME TO hidden_programmes"));

        QSignalSpy shown(&state, &GuidePageState::detailsShown);
        EpgProgramme p;
        p.channel = QStringLiteral("g1");
        p.title = QStringLiteral("News");
        p.start = localMs(15, 0);
        p.stop = localMs(16, 0);
        // The details are read from the store again, although the programme is passed in, so the
        // missing table fails this call too.
        runTask(state.details(p, GuideChannel{QStringLiteral("c1"), QStringLiteral("Channel 0001"), {p}}));
        QVERIFY(state.error());
        QCOMPARE(shown.size(), 0);

        reloadAndWait(state);
        QVERIFY(state.error());
        // These numbers still come from the first reload; the failed one must not replace them
        // with zeros, or the grid would turn into an empty notice.
        QCOMPARE(state.channelCount(), 3);
        QCOMPARE(state.programmeCount(), 1);
        QCOMPARE(state.body(), GuidePageState::Grid);
        // Both rows lie in page 0, so the one failed page marks them both.
        QCOMPARE(rowStatus(state, 0), int(GuideRowsModel::Failed));
        QCOMPARE(rowStatus(state, 2), int(GuideRowsModel::Failed));

        fixture_->scalar(QStringLiteral("ALTER TABLE hidden_programmes RENAME TO epg_programmes"));
        // The failed page is forgotten with the rest of the cache, so row 1 is read anew.
        reloadAndWait(state);
        QVERIFY(!state.error());
        QCOMPARE(rowStatus(state, 1), int(GuideRowsModel::Ready));
        QCOMPARE(state.rowData(1, GuideRowsModel::BlocksRole).toList().size(), 1);
    }

    // A reload that a later one overtook drops its counts.
    void supersededReload()
    {
        fixture_->insert(makeSource(QStringLiteral("src")), numberedChannels(3));
        storeProgrammes(fixture_->store(), {{"g1", localMs(15, 0), localMs(16, 0), "News"}});
        GuidePageState& state = makeState();
        reloadAndWait(state);
        QList<qint64> counts;
        // Notes the count at each change signal, so a wrong number that shows for a moment is
        // caught even if the right one follows.
        connect(&state, &GuidePageState::changed, this, [&] { counts << state.channelCount(); });
        const int generation = state.generation();
        // The two submits follow each other without a return to the event loop. The first would
        // find one channel, the second finds three.
        state.submitFilters(QStringLiteral("Channel 0001"), QString());
        state.submitFilters(QString(), QString());
        QVERIFY(waitUntil([&] { return !state.loading(); }));
        // Gives the overtaken reload time to come back late; its result must be dropped then as
        // well.
        QTest::qWait(50);
        // Each reload raises the generation as it begins, the overtaken one included.
        QCOMPARE(state.generation(), generation + 2);
        QVERIFY2(!counts.contains(1), qPrintable(QString::number(counts.size())));
        QCOMPARE(state.channelCount(), 3);
    }

    // The archive offer of a channel with seven catch-up days.
    void archiveOffer_data()
    {
        QTest::addColumn<qint64>("startAgo");  // negative: in the future
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("withCatchup");
        QTest::addColumn<bool>("sourceKept");
        QTest::addColumn<bool>("offer");
        QTest::newRow("started 6 days ago") << 6 * kDay << "live" << true << true << true;
        QTest::newRow("started 8 days ago") << 8 * kDay << "live" << true << true << false;
        // The limit itself still counts as within the archive.
        QTest::newRow("exactly 7 days ago") << 7 * kDay << "live" << true << true << true;
        QTest::newRow("starts in 10 minutes") << -10 * kMinute << "live" << true << true << false;
        // It began 20 minutes ago and ends in 40: a programme need not be over to be offered.
        QTest::newRow("running now") << 20 * kMinute << "live" << true << true << true;
        QTest::newRow("source removed") << 1 * kDay << "live" << true << false << false;
        QTest::newRow("no catch-up") << 1 * kDay << "live" << false << true << false;
        QTest::newRow("a film of that name") << 1 * kDay << "vod" << true << true << false;
    }
    void archiveOffer()
    {
        QFETCH(qint64, startAgo);
        QFETCH(QString, kind);
        QFETCH(bool, withCatchup);
        QFETCH(bool, sourceKept);
        QFETCH(bool, offer);
        LibraryChannel live = makeChannel(QStringLiteral("ch"), QStringLiteral("Archive One"), QStringLiteral("News"), kind,
                                          QStringLiteral("acc"));
        live.tvg = QStringLiteral("one");
        // The value d is the number of days the archive reaches back. Without this reference the
        // channel offers no archive at all.
        if (withCatchup)
            live.ref = QStringLiteral("catchup:{\"d\":7}");
        fixture_->insert(makeSource(QStringLiteral("acc")), {live});
        // A second source stays in the library when "acc" is removed, so the lookup still runs
        // over a library that has a source.
        fixture_->insert(makeSource(QStringLiteral("other")), {});
        if (!sourceKept)
            runTask(fixture_->store().remove(QStringLiteral("acc")));
        GuidePageState& state = makeState();
        EpgProgramme p;
        p.channel = QStringLiteral("one");
        p.title = QStringLiteral("Show");
        // The time is read after makeState has set the clock. A negative startAgo moves the start
        // ahead: minus 10 minutes gives 14:57.
        p.start = clock_->nowMs() - startAgo;
        p.stop = p.start + kHour;
        const auto found = runTask(state.archived(GuideChannel{QStringLiteral("ch"), live.name, {p}}, p));
        QCOMPARE(found.has_value(), offer);
        if (offer) {
            QCOMPARE(found->channel.id, QStringLiteral("ch"));
            QCOMPARE(found->source.id, QStringLiteral("acc"));
        }
    }

    // The packing of a picked file follows its name in lower case.
    void compression_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("compression");
        // Both parts of the ending are in capitals; only the last one decides, so ".XML" before it
        // does not matter.
        QTest::newRow(".GZ") << "/tmp/Guide.XML.GZ" << int(XmltvCompression::gzip);
        QTest::newRow(".gz") << "/tmp/guide.gz" << int(XmltvCompression::gzip);
        QTest::newRow(".zip") << "/tmp/guide.Zip" << int(XmltvCompression::zip);
        QTest::newRow(".xml") << "/tmp/guide.xml" << int(XmltvCompression::none);
        QTest::newRow(".xmltv") << "/tmp/guide.xmltv" << int(XmltvCompression::none);
        // The letters at the front of the name are not an ending, so the file is taken as plain.
        QTest::newRow("gz inside the name") << "/tmp/gz.xml" << int(XmltvCompression::none);
    }
    void compression()
    {
        QFETCH(QString, path);
        QFETCH(int, compression);
        QCOMPARE(int(GuidePageState::compressionFor(path)), compression);
    }

    // Opening the page updates the guide when the last import is more than 12 hours old or
    // there is none; the age alone decides.
    void updateOnOpening_data()
    {
        QTest::addColumn<qint64>("importAge");  // negative: no import recorded
        QTest::addColumn<bool>("updates");
        QTest::newRow("13 hours") << 13 * kHour << true;
        QTest::newRow("11 hours") << 11 * kHour << false;
        // One millisecond more than the limit is enough to update, while exactly 12 hours below is
        // not.
        QTest::newRow("just over 12 hours") << 12 * kHour + 1 << true;
        QTest::newRow("exactly 12 hours") << 12 * kHour << false;
        QTest::newRow("never imported") << qint64(-1) << true;
    }
    void updateOnOpening()
    {
        QFETCH(qint64, importAge);
        QFETCH(bool, updates);
        HttpTestServer server;
        // The download is answered with 404, so an update shows up as one request and changes
        // nothing in the stored guide.
        server.route("/guide.xml", HttpTestResponse::withStatus(404));
        Source source = makeSource(QStringLiteral("src"));
        source.config["epg_url"] = server.url(QStringLiteral("/guide.xml")).toString().toStdString();
        fixture_->insert(source, numberedChannels(2));
        // The stored guide ends within the hour: the age of the import alone decides.
        storeProgrammes(fixture_->store(), {{"g0", clock_->nowMs() - kHour, clock_->nowMs() + 30 * kMinute, "News"}});
        // With an age of -1 no import is recorded, which is the case "never imported", even though
        // programmes are stored.
        if (importAge >= 0)
            recordImport(fixture_->store(), clock_->nowMs() - importAge);
        GuidePageState& state = makeState(clock_->nowMs());
        runTask(state.autoIfStale());
        QCOMPARE(server.requestCount("/guide.xml"), updates ? 1 : 0);
        QVERIFY(!state.busy());
        // A failed download shows the guide error.
        QCOMPARE(state.error(), updates);
    }

    // A failed guide update and a failed archive lookup of an Xtream-Codes account log nothing
    // of its addresses, whose paths and queries carry the account.
    void failuresKeepAddressesOut()
    {
        HttpTestServer server;
        // Both addresses fail with 500, which leads the update and the archive lookup into the
        // branches that report a failure.
        server.route("/xmltv.php", HttpTestResponse::withStatus(500));
        server.route("/player_api.php", HttpTestResponse::withStatus(500));
        Source account;
        account.id = QStringLiteral("acc");
        account.name = QStringLiteral("Account");
        // The account has no guide address of its own; the update has to build one from the server
        // and the login, as the request counted for xmltv.php shows.
        account.config = Json{{"type", "xtream"}, {"server", server.url("/").toString().toStdString()},
                              {"username", "viewer7"}, {"password", "pw-9f3k"}};
        LibraryChannel live = makeChannel(QStringLiteral("ch"), QStringLiteral("Archive One"), QStringLiteral("News"),
                                          QStringLiteral("live"), QStringLiteral("acc"));
        // The stream address carries the login in its path, so a message that quoted this address
        // would give it away as well.
        live.url = server.url(QStringLiteral("/live/viewer7/pw-9f3k/12345.ts")).toString();
        live.ref = QStringLiteral("catchup:{\"d\":7}");
        fixture_->insert(account, {live});
        GuidePageState& state = makeState();

        // Starts after the setup and lives to the end of the test, so it covers both failures.
        LogCapture log;
        runTask(state.autoUpdate());
        QCOMPARE(server.requestCount("/xmltv.php"), 1);
        QVERIFY(state.error());
        QVERIFY(!state.busy());
        // One hour ago is well within the seven days, so the age of the programme is no reason to
        // give up before asking the server.
        const qint64 start = clock_->nowMs() - kHour;
        runTask(guide_actions::archiveEntry(live, account, QDateTime::fromMSecsSinceEpoch(start, Qt::UTC),
                                            QDateTime::fromMSecsSinceEpoch(start + kHour, Qt::UTC),
                                            QStringLiteral("Show"), clock_));
        QCOMPARE(server.requestCount("/player_api.php"), 1);
        // Scans the captured lines for the login and for the two script names, since a message
        // with either would show part of an address.
        for (const QString& line : log.lines())
            for (const char* secret : {"viewer7", "pw-9f3k", "xmltv.php", "player_api"})
                QVERIFY2(!line.contains(QLatin1String(secret)), qPrintable(line));
    }
};

// The class is declared in a .cpp file, so its generated meta-object code has to be included at
// the end.
QTEST_MAIN(TestGuideState)
#include "tst_guide_state.moc"
