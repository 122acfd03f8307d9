/*
 * Checks how LibraryStore records what was watched and reads it back, each test on its own fixture
 * database. Single entries keep a position and a seenAt time in their own row, while episodes go
 * to episode_progress and appear through their series. Where order matters, a manual clock is
 * moved one second before each save, so no two of those times are equal.
 */
#include "support/library_fixtures.h"

#include <QSignalSpy>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {
std::shared_ptr<ListStream> stream(QList<LibraryChannel> entries) { return std::make_shared<ListStream>(std::move(entries)); }

// A series folder in source s1. `ref` equals the id, so the series id that the tests pass to
// progress fits the folder by either field.
LibraryChannel series(const QString& id, const QString& group = QStringLiteral("Series"))
{
    LibraryChannel c = makeChannel(id, "Show " + id, group, "series", "s1");
    c.ref = id;
    return c;
}
}  // namespace

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void historyKeepsTheLastTen();
    void episodeProgress();
    void recentSeries();
    void withSeriesHistory();
    void clearHistory();
    void cacheMediaMetadata();
};

void TestHistory::historyKeepsTheLastTen()
{
    auto clock = std::make_shared<ManualClock>();
    LibraryFixture f(clock);
    runTask(f.store().replace(makeSource("s1"), stream(generatedEntries(11, "s1"))));
    // Eleven entries for ten places: saving e10 pushes out e0, the oldest.
    for (int i = 0; i < 11; ++i) {
        clock->advance(1000);
        runTask(f.store().progress(QStringLiteral("e%1").arg(i), 100 + i, std::nullopt, "s1"));
    }
    QCOMPARE(f.scalar("SELECT count(*) FROM channels WHERE seen_at>0"), qint64(10));
    const auto first = f.channels({.channelId = QStringLiteral("e0")}).first();
    // Leaving the history means that seenAt goes back to 0; the row itself stays in the library.
    QCOMPARE(first.seenAt, qint64(0));
    QCOMPARE(first.positionMs, qint64(100));  // the position stays
    QCOMPARE(f.ids({.recent = true}).first(), QStringLiteral("e10"));
    // Favourites of a local playlist record no sync change.
    runTask(f.store().favorite("e1", true));
    QCOMPARE(f.scalar("SELECT count(*) FROM sync_dirty"), qint64(0));
    QVERIFY(f.channels({.channelId = QStringLiteral("e1")}).first().favorite);
    runTask(f.store().favorite("e1", false));
    QVERIFY(!f.channels({.channelId = QStringLiteral("e1")}).first().favorite);
    // An unknown id must be ignored without an exception.
    runTask(f.store().favorite("missing", true));
}

void TestHistory::episodeProgress()
{
    LibraryFixture f;
    runTask(f.store().replace(makeSource("s1"), stream({series("show")})));
    // Counts the signals that tell listeners to reload the series history.
    QSignalSpy revisions(&f.store(), &LibraryStore::historyRevisionChanged);
    runTask(f.store().progress("ep1", 5000, QStringLiteral("show"), "s1"));
    runTask(f.store().progress("ep1", 6000, std::nullopt, "s1"));  // keeps the series id
    QCOMPARE(f.scalar("SELECT count(*) FROM episode_progress WHERE id='ep1' AND series_id='show' AND position_ms=6000"),
             qint64(1));
    // Two positions were saved and one signal was sent, so storing a new position does not by
    // itself announce a change.
    QCOMPARE(revisions.count(), 1);
    QCOMPARE(runTask(f.store().episodePositions("s1")).value("ep1"), qint64(6000));
    // A removed source takes no new position.
    runTask(f.store().progress("ep9", 1000, std::nullopt, "gone"));
    QCOMPARE(f.scalar("SELECT count(*) FROM episode_progress WHERE id='ep9'"), qint64(0));

    // Tagging gives the series id only to rows without one, and notifies only then.
    runTask(f.store().progress("ep2", 7000, std::nullopt, "s1"));
    const int before = revisions.count();
    // ep1 already belongs to "show", so nothing changes and the counter must stand still.
    runTask(f.store().tagEpisodes("s1", "show", {"ep1"}));
    QCOMPARE(revisions.count(), before);
    // ep2 alone gains a series id here, and the whole call sends one signal.
    runTask(f.store().tagEpisodes("s1", "show", {"ep1", "ep2", "absent"}));
    QCOMPARE(revisions.count(), before + 1);
    QCOMPARE(f.store().historyRevision(), before + 1);
    // ep1 and ep2. "absent" has no progress row, and tagging must not create one.
    QCOMPARE(f.scalar("SELECT count(*) FROM episode_progress WHERE series_id='show'"), qint64(2));
    // Episodes are neither marked for sync nor trimmed.
    QCOMPARE(f.scalar("SELECT count(*) FROM sync_dirty"), qint64(0));
}

void TestHistory::recentSeries()
{
    auto clock = std::make_shared<ManualClock>();
    LibraryFixture f(clock);
    QList<LibraryChannel> folders;
    for (int i = 0; i < 30; ++i)
        folders << series(QStringLiteral("s%1").arg(i));
    // Folders that must not appear later: one through its group, two through how little of them
    // was watched.
    folders << series("adult", "XXX Series") << series("short") << series("exact");
    runTask(f.store().replace(makeSource("s1"), stream(folders)));
    // Thirty series with 20 seconds watched each, more than the list may return, with s29 the
    // latest.
    for (int i = 0; i < 30; ++i) {
        clock->advance(1000);
        runTask(f.store().progress(QStringLiteral("ep%1").arg(i), 20'000, QStringLiteral("s%1").arg(i), "s1"));
    }
    clock->advance(1000);
    runTask(f.store().progress("epA", 20'000, QStringLiteral("adult"), "s1"));
    runTask(f.store().progress("epS", 8'000, QStringLiteral("short"), "s1"));
    runTask(f.store().progress("epE", 10'000, QStringLiteral("exact"), "s1"));
    // No folder called "vanished" exists, so this progress has nothing to be shown as.
    runTask(f.store().progress("epV", 20'000, QStringLiteral("vanished"), "s1"));
    const auto recent = runTask(f.store().recentSeries());
    // The list stops at 24 and begins with s29, although four other episodes were saved after it.
    // Those were left out before the list was cut, so they take no places.
    QCOMPARE(recent.size(), 24);
    QCOMPARE(recent.first().id, QStringLiteral("s29"));
    // 10,000 ms is still too short, while the 11,000 ms saved below suffice: the position must be
    // above ten seconds.
    for (const auto& r : recent)
        QVERIFY(r.id != "adult" && r.id != "short" && r.id != "exact");
    // 11,000 ms is enough.
    runTask(f.store().progress("epS", 11'000, QStringLiteral("short"), "s1"));
    QCOMPARE(runTask(f.store().recentSeries()).first().id, QStringLiteral("short"));
}

void TestHistory::withSeriesHistory()
{
    auto clock = std::make_shared<ManualClock>();
    LibraryFixture f(clock);
    QList<LibraryChannel> rows;
    for (int i = 0; i < 12; ++i)
        rows << series(QStringLiteral("s%1").arg(i));
    rows << makeChannel("live1", "Live", "G", "live", "s1");
    runTask(f.store().replace(makeSource("s1"), stream(rows)));
    // Saved before every episode, so live1 is the oldest item in the history.
    runTask(f.store().progress("live1", 1, std::nullopt, "s1"));
    for (int i = 0; i < 12; ++i) {
        clock->advance(1000);
        runTask(f.store().progress(QStringLiteral("ep%1").arg(i), 20'000, QStringLiteral("s%1").arg(i), "s1"));
    }
    QList<LibraryChannel> given = f.channels({.recent = true});
    given << f.channels({.channelId = QStringLiteral("s11")});  // already in the list
    const auto merged = runTask(f.store().withSeriesHistory(given));
    // There are 13 candidates: s0 to s10 with their watch times, live1, and s11 as given. Newest
    // first, the ten places go to s10 down to s1, and s0, live1 and s11 fall off the end.
    QCOMPARE(merged.size(), 10);
    QStringList ids;
    for (const auto& m : merged)
        ids << m.id;
    // s11 is not added a second time; as given it carries its stored seenAt 0 and sorts last,
    // beyond the tenth place.
    QVERIFY(!ids.contains("s11"));
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    QCOMPARE(ids.first(), QStringLiteral("s10"));
    for (int i = 1; i < merged.size(); ++i)
        QVERIFY(merged[i - 1].seenAt >= merged[i].seenAt);
}

void TestHistory::clearHistory()
{
    auto clock = std::make_shared<ManualClock>();
    LibraryFixture f(clock);
    runTask(f.store().replace(makeSource("s1"), stream({series("show"), makeChannel("a", "A", "G", "live", "s1")})));
    runTask(f.store().progress("a", 3000, std::nullopt, "s1"));
    runTask(f.store().progress("ep", 20'000, QStringLiteral("show"), "s1"));
    // Taken after both saves, so that the last check sees the effect of clearing alone.
    const int revision = f.store().historyRevision();
    runTask(f.store().clearHistory());
    QVERIFY(f.ids({.recent = true}).isEmpty());
    QVERIFY(runTask(f.store().recentSeries()).isEmpty());
    // Clearing empties the lists but keeps the positions, for single entries and for episodes, so
    // playback can still resume.
    QCOMPARE(f.channels({.channelId = QStringLiteral("a")}).first().positionMs, qint64(3000));
    QCOMPARE(runTask(f.store().episodePositions("s1")).value("ep"), qint64(20'000));
    // The time of clearing is kept as a preference, in milliseconds as text.
    QCOMPARE(runTask(f.store().preference("historyClearedAt")).value(), QString::number(clock->nowMs()));
    // Clearing does not raise the revision, so a listener of that signal learns nothing of it.
    QCOMPARE(f.store().historyRevision(), revision);
}

void TestHistory::cacheMediaMetadata()
{
    LibraryFixture f;
    LibraryChannel film = makeChannel("f", "Film", "G", "vod", "s1");
    film.metadata = MediaMetadata::fromMap(Json{{"plot", "Old"}, {"genre", "Drama"}});
    runTask(f.store().replace(makeSource("s1"), stream({film})));
    // The entry as a caller would hold it while fetching metadata. It is used again below, after
    // the stored row has changed.
    const LibraryChannel read = f.channels({.channelId = QStringLiteral("f")}).first();
    runTask(f.store().cacheMediaMetadata(read, MediaMetadata::fromMap(Json{{"plot", "New"}, {"year", "2001"}})));
    const MediaMetadata m = f.channels({.channelId = QStringLiteral("f")}).first().metadata;
    // New values are merged into the old ones: the plot is replaced, the genre missing from the
    // new data stays, and the year is added and read as a number.
    QCOMPARE(m.plot().value(), QStringLiteral("New"));
    QCOMPARE(m.genre().value(), QStringLiteral("Drama"));
    QCOMPARE(m.year().value(), 2001);

    // The source was refreshed with another address since the entry was read: no write.
    LibraryChannel moved = film;
    moved.url = "http://127.0.0.1/other";
    runTask(f.store().replace(makeSource("s1"), stream({moved})));
    const qint64 before = f.scalar("SELECT length(secret) FROM channels WHERE id='f'");
    // The secret is read straight from the column and compared as stored text, which also shows
    // changes that a decoded entry might hide.
    const QString sealedBefore = f.store().database().runBlocking([](SqlConnection& c) {
        SqlStatement st = c.prepare("SELECT secret FROM channels WHERE id='f'");
        st.step();
        return st.text(0);
    });
    // `read` still has the old address, so its metadata may describe another film and must not be
    // stored.
    runTask(f.store().cacheMediaMetadata(read, MediaMetadata::fromMap(Json{{"plot", "Stale"}})));
    const QString sealedAfter = f.store().database().runBlocking([](SqlConnection& c) {
        SqlStatement st = c.prepare("SELECT secret FROM channels WHERE id='f'");
        st.step();
        return st.text(0);
    });
    QCOMPARE(sealedAfter, sealedBefore);
    // Makes sure the comparison above was not between two empty strings.
    QVERIFY(before > 0);
    // An entry that is not stored is left alone.
    runTask(f.store().cacheMediaMetadata(makeChannel("none", "N", "G", "vod", "s1"), MediaMetadata()));
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
