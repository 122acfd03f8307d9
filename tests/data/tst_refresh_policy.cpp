/*
 * Checks how a refresh interval is written as text, when a refresh falls due, and how the library
 * keeps both the interval and the time of the last refresh. The table tests call plain functions
 * with a fixed present time, so they depend on no clock and no library. The last test takes the
 * path of the running program instead: save() and markDone() write two preferences as text, and
 * load() and due() read them back. Unusable text never counts as an error: an interval falls back
 * to 6 hours, and a last time counts as never done.
 */
#include "data/refresh_policy.h"
#include "support/library_fixtures.h"

#include <QTest>

using namespace nuvaro;

namespace {
constexpr qint64 now = 1'714'561'200'000LL;  // 2024-05-01 11:00 UTC
// In milliseconds, like all times here.
constexpr qint64 minute = 60'000;
}  // namespace

class TestRefreshPolicy : public QObject {
    Q_OBJECT
private slots:
    void keysAndForms();
    void fromKey_data();
    void fromKey();
    void due_data();
    void due();
    void storedInTheLibrary();
};

void TestRefreshPolicy::keysAndForms()
{
    // Both lists run parallel to refresh_interval::all, so a new or moved member needs its entry
    // at the same place in each, or the loop reads the wrong one or beyond the end.
    const QStringList keys = {"30m", "1h", "6h", "12h", "24h", "1w", "never"};
    const QList<qint64> minutes = {30, 60, 360, 720, 1440, 10080, -1};
    for (size_t i = 0; i < refresh_interval::all.size(); ++i) {
        const RefreshInterval member = refresh_interval::all[i];
        QCOMPARE(refresh_interval::key(member), keys[qsizetype(i)]);
        QCOMPARE(refresh_interval::fromKey(keys[qsizetype(i)]), member);
        const auto d = refresh_interval::duration(member);
        // -1 stands for a member without a duration, which is "never". For 30m, 1,800,000 ms
        // divided by 60,000 gives 30.
        QCOMPARE(d ? d->count() / minute : -1, minutes[qsizetype(i)]);
    }
    QCOMPARE(refresh_interval::toString(RefreshInterval::everyWeek), QStringLiteral("RefreshInterval.everyWeek"));
    QCOMPARE(refresh_interval::defaultValue, RefreshInterval::every6h);
}

void TestRefreshPolicy::fromKey_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<int>("member");
    QTest::newRow("absent") << std::optional<QString>() << int(RefreshInterval::every6h);
    QTest::newRow("empty") << std::optional<QString>("") << int(RefreshInterval::every6h);
    QTest::newRow("upper case") << std::optional<QString>("1W") << int(RefreshInterval::every6h);
    // Keys are matched exactly, with no trimming or change of case: "12h " falls back to 6 hours,
    // while "12h" in the last row gives 12.
    QTest::newRow("blank") << std::optional<QString>("12h ") << int(RefreshInterval::every6h);
    QTest::newRow("unknown") << std::optional<QString>("2h") << int(RefreshInterval::every6h);
    QTest::newRow("exact") << std::optional<QString>("12h") << int(RefreshInterval::every12h);
}

void TestRefreshPolicy::fromKey()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(int, member);
    QCOMPARE(int(refresh_interval::fromKey(text)), member);
}

void TestRefreshPolicy::due_data()
{
    QTest::addColumn<std::optional<QString>>("interval");
    QTest::addColumn<std::optional<QString>>("lastAt");
    QTest::addColumn<bool>("due");
    const auto text = [](qint64 v) { return std::optional<QString>(QString::number(v)); };
    const std::optional<QString> none;

    // Two defaults meet here: the interval becomes 6 hours, and a missing last time counts as
    // never done.
    QTest::newRow("nothing stored") << none << none << true;
    QTest::newRow("never, no last time") << std::optional<QString>("never") << none << false;
    QTest::newRow("never, long ago") << std::optional<QString>("never") << text(0) << false;
    // The limit itself counts as due: 1,800,000 ms have passed here, and 1,799,999 in the next row
    // are too few.
    QTest::newRow("30m exactly") << std::optional<QString>("30m") << text(now - 30 * minute) << true;
    QTest::newRow("30m less 1 ms") << std::optional<QString>("30m") << text(now - 30 * minute + 1) << false;
    QTest::newRow("default 6h, 5h ago") << none << text(now - 300 * minute) << false;
    QTest::newRow("default 6h, 6h ago") << none << text(now - 360 * minute) << true;
    QTest::newRow("week, 6 days ago") << std::optional<QString>("1w") << text(now - 6 * 1440 * minute) << false;
    QTest::newRow("just done") << std::optional<QString>("30m") << text(now) << false;
    // The time passed is negative, -600,000 ms, and so less than any interval. A clock set back
    // therefore delays the next refresh.
    QTest::newRow("in the future") << std::optional<QString>("30m") << text(now + 10 * minute) << false;
    QTest::newRow("not a number") << std::optional<QString>("1h") << std::optional<QString>("soon") << true;
    // The whole part equals now, so reading just that much would give "not due". The expected true
    // shows that the text is refused as a whole.
    QTest::newRow("fraction") << std::optional<QString>("1h") << std::optional<QString>("1714561200000.5") << true;
    QTest::newRow("empty text") << std::optional<QString>("1h") << std::optional<QString>("") << true;
    QTest::newRow("sign only") << std::optional<QString>("1h") << std::optional<QString>("-") << true;
    // Out of range of times, or of 64-bit integers: counted as never done, not as a failure.
    QTest::newRow("beyond representable times") << std::optional<QString>("1h")
                                                << std::optional<QString>("8640000000000001") << true;
    QTest::newRow("beyond 64 bits") << std::optional<QString>("1h")
                                    << std::optional<QString>("99999999999999999999999") << true;
    // One millisecond less than the refused value above, and the answer turns round: the time is
    // accepted, lies far in the future, and nothing is due.
    QTest::newRow("last representable time") << std::optional<QString>("1h")
                                             << std::optional<QString>("8640000000000000") << false;
    // One second before 1970 is more than an hour ago, so this is due as an ordinary time as well.
    QTest::newRow("negative time") << std::optional<QString>("1h") << std::optional<QString>("-1000") << true;
}

void TestRefreshPolicy::due()
{
    QFETCH(std::optional<QString>, interval);
    QFETCH(std::optional<QString>, lastAt);
    QFETCH(bool, due);
    QCOMPARE(RefreshPolicy::isDue(interval, lastAt, now), due);
}

void TestRefreshPolicy::storedInTheLibrary()
{
    test::LibraryFixture library;
    LibraryStore& store = library.store();
    // In a new library neither preference exists, so the default interval applies and a refresh is
    // due at once.
    QCOMPARE(test::runTask(RefreshPolicy::load(store)), RefreshInterval::every6h);
    QVERIFY(test::runTask(RefreshPolicy::due(store, now)));

    for (RefreshInterval member : refresh_interval::all) {
        test::runTask(RefreshPolicy::save(store, member));
        QCOMPARE(test::runTask(store.preference("refresh.interval")), refresh_interval::key(member));
        QCOMPARE(test::runTask(RefreshPolicy::load(store)), member);
        // Just done: due for no member.
        test::runTask(RefreshPolicy::markDone(store, now));
        QVERIFY(!test::runTask(RefreshPolicy::due(store, now)));
    }
    QCOMPARE(test::runTask(store.preference("refresh.lastAt")), QString::number(now));

    // A stored time beyond the range of times counts as never done, on every later check.
    test::runTask(RefreshPolicy::save(store, RefreshInterval::every1h));
    test::runTask(store.setPreference("refresh.lastAt", "99999999999999999999"));
    QVERIFY(test::runTask(RefreshPolicy::due(store, now)));
    // Asked twice, since a check must not turn the unusable value into a time that holds the next
    // one back.
    QVERIFY(test::runTask(RefreshPolicy::due(store, now + 1)));
    test::runTask(RefreshPolicy::markDone(store, now));
    QVERIFY(!test::runTask(RefreshPolicy::due(store, now + 1)));
    // Exactly one hour after markDone(), the first moment at which 1h is due again.
    QVERIFY(test::runTask(RefreshPolicy::due(store, now + 3'600'000)));
}

QTEST_GUILESS_MAIN(TestRefreshPolicy)
#include "tst_refresh_policy.moc"
