/*
 * Fills small libraries through LibraryFixture and checks which channel ids come back, and in what
 * order, and that groups, usage counts and orderings stay right after writes. buildChannelQuery()
 * serves as the reference: statementIds() runs its statement over the library from
 * fillTrickyLibrary(), and the ids from channels() and library_query::pageRows() must match. A
 * test that needs a store creates a new fixture, so no rows carry over. Where remembered answers
 * are tested, a query must run before the write, or there would be nothing outdated to notice.
 */
#include "data/category_policy.h"
#include "data/library_queries.h"
#include "data/sql.h"
#include "support/library_fixtures.h"

#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

LibraryChannel entry(const QString& id, const QString& name, const QString& group, const QString& kind = "live")
{
    return makeChannel(id, name, group, kind, "s1");
}

}  // namespace

class TestLibraryQueries : public QObject {
    Q_OBJECT
private slots:
    void filters_data();
    void filters();
    void entriesComeBackWhole();
    void searchEscapesLikeCharacters_data();
    void searchEscapesLikeCharacters();
    void adultGroupLimit();
    void groupOrder();
    void swedishOrder();
    void recent();
    void groupsAndUsage();
    void adultGroupsFollowWrites();
    void builtStatement();
    void sameRowsAsTheStatement_data();
    void sameRowsAsTheStatement();
    void groupsAndUsageFollowWrites();
    void groupsAsTheStatement();
    void swedishPageFollowsWrites();
};

void TestLibraryQueries::adultGroupsFollowWrites()
{
    LibraryFixture f;
    f.insert(makeSource("s1"), {entry("a", "A", "News")});
    // This first query lets the store see the groups before XXX exists, so the next insert tests
    // that an earlier answer is given up.
    QCOMPARE(f.ids({}), QStringList{"a"});
    // A new adult group, written after the first query, is left out at once.
    f.insertChannels({entry("x", "X", "XXX")});
    QCOMPARE(f.ids({}), QStringList{"a"});
    // Removing the source removes its groups too (through the cascade).
    runTask(f.store().remove("s1"));
    // With adult entries included, a leftover x would show; the default query would hide it and
    // pass anyway.
    QVERIFY(f.ids({.includeAdult = true}).isEmpty());
    // The same group names return under another source, so c must appear and b must stay out
    // although both names were just removed.
    f.insert(makeSource("s2"), {makeChannel("b", "B", "XXX", "live", "s2"), makeChannel("c", "C", "News", "live", "s2")});
    QCOMPARE(f.ids({}), QStringList{"c"});
    runTask(f.store().resetLibrary());
    f.insert(makeSource("s3"), {makeChannel("d", "D", "Films", "live", "s3")});
    QCOMPARE(f.ids({}), QStringList{"d"});
}


// One library, many queries: each row names the query and the ids it must yield, in order.
void TestLibraryQueries::filters_data()
{
    QTest::addColumn<ChannelQuery>("query");
    QTest::addColumn<QStringList>("ids");
    // Names decide the order here: A Fav, ALPHA, Other, Same, Same, Vod. The entries x1 and x2 are
    // missing because their groups, XXX and For Adults, count as adult.
    QTest::newRow("default: adult left out, name order") << ChannelQuery{} << QStringList{"f1", "l1", "s1x", "l2", "l3", "v1"};
    QTest::newRow("include adult") << ChannelQuery{.includeAdult = true}
                                   << QStringList{"f1", "l1", "s1x", "l2", "l3", "v1", "x1", "x2"};
    QTest::newRow("kind") << ChannelQuery{.kind = QStringLiteral("vod")} << QStringList{"v1"};
    QTest::newRow("group") << ChannelQuery{.group = QStringLiteral("News")} << QStringList{"l1", "l2"};
    QTest::newRow("adult group asked for by name") << ChannelQuery{.group = QStringLiteral("XXX")} << QStringList{};
    QTest::newRow("favourites exclude adult") << ChannelQuery{.favorites = true} << QStringList{"f1"};
    // Designated initializers must follow the declaration order of the members, so a new field in
    // a query goes in its declared place.
    QTest::newRow("favourites with adult") << ChannelQuery{.favorites = true, .includeAdult = true}
                                           << QStringList{"f1", "x1"};
    QTest::newRow("source") << ChannelQuery{.sourceId = QStringLiteral("s2")} << QStringList{"s1x"};
    QTest::newRow("one id") << ChannelQuery{.channelId = QStringLiteral("l2")} << QStringList{"l2"};
    QTest::newRow("search ignores ASCII case") << ChannelQuery{.search = QStringLiteral("alpha")} << QStringList{"l1"};
    // Two rows, f1 and l1, are skipped from the default list and the next two are returned. A
    // limit of 0 means no rows, whereas -1 further down means no limit.
    QTest::newRow("paging") << ChannelQuery{.limit = 2, .offset = 2} << QStringList{"s1x", "l2"};
    QTest::newRow("limit 0") << ChannelQuery{.limit = 0} << QStringList{};
    // Equal names fall back to id order.
    QTest::newRow("ties by id") << ChannelQuery{.search = QStringLiteral("Same")} << QStringList{"l2", "l3"};
}

void TestLibraryQueries::filters()
{
    QFETCH(ChannelQuery, query);
    QFETCH(QStringList, ids);
    LibraryFixture f;
    LibraryChannel fav = entry("f1", "A Fav", "Sport");
    fav.favorite = true;
    LibraryChannel adultFav = entry("x1", "Z Adult", "XXX");
    adultFav.favorite = true;
    // l3 goes in before l2 with the same name, so insertion order cannot pass for the id order
    // that breaks ties.
    f.insert(makeSource("s1"), {fav, entry("l1", "ALPHA", "News"), entry("l3", "Same", "Sport"),
                                entry("l2", "Same", "News"), entry("v1", "Vod", "Films", "vod"), adultFav,
                                entry("x2", "Z2", "For Adults", "vod")});
    f.insert(makeSource("s2"), {makeChannel("s1x", "Other", "Misc", "live", "s2")});
    QCOMPARE(f.ids(query), ids);
}

void TestLibraryQueries::entriesComeBackWhole()
{
    LibraryFixture f;
    LibraryChannel full = entry("e1", "Entry", "G", "series");
    full.url = "http://127.0.0.1:9/series/1";
    full.tvg = "tvg.1";
    full.logo = "http://127.0.0.1:9/logo.png";
    full.ref = "77";
    full.headers = {{"User-Agent", "UA"}, {"Referer", "http://r"}};
    full.metadata = MediaMetadata::fromMap(Json{{"plot", "Plot"}, {"year", "2001"}});
    full.favorite = true;
    full.positionMs = 1234;
    full.seenAt = 99;
    // seriesId is set on purpose to prove that the store drops it: the entry read back has none.
    full.seriesId = "never stored";
    LibraryChannel bare = entry("e2", "Bare", "");
    f.insert(makeSource("s1"), {full, bare});

    const auto got = f.channels({.channelId = QStringLiteral("e1")});
    // The size check comes first because first() needs a non-empty list. c below refers into got,
    // so the list has to outlive it.
    QCOMPARE(got.size(), 1);
    const LibraryChannel& c = got.first();
    QCOMPARE(c.url, full.url);
    QCOMPARE(c.tvg, full.tvg);
    QCOMPARE(c.logo, full.logo);
    QCOMPARE(c.ref, full.ref);
    QCOMPARE(c.headers, full.headers);
    QVERIFY(c.metadata == full.metadata);
    QCOMPARE(c.kind, QStringLiteral("series"));
    QVERIFY(c.favorite);
    QCOMPARE(c.positionMs, qint64(1234));
    QCOMPARE(c.seenAt, qint64(99));
    QVERIFY(!c.seriesId);
    QVERIFY(c.isSeriesFolder());

    // The stored record: no "metadata" key when empty, null logo and reference.
    const Json record = Json::parse(LibraryStore::secretRecord(bare));
    QVERIFY(!record.contains("metadata"));
    QVERIFY(record.at("logo").is_null());
    QVERIFY(record.at("ref").is_null());
    QVERIFY(record.at("headers").is_object());
    const auto b = f.channels({.channelId = QStringLiteral("e2")});
    QCOMPARE(b.first().group, QString());
    QVERIFY(!b.first().logo && !b.first().ref && b.first().metadata.isEmpty());

    // A sealed record moved to another row does not open there.
    f.store().database().runBlocking(
        [](SqlConnection& c) { c.exec("UPDATE channels SET secret=(SELECT secret FROM channels WHERE id='e1') WHERE id='e2'"); });
    // The copied secret is tied to row e1. Reading e2 therefore throws instead of returning an
    // entry with e1's address, and the last check shows that e1 itself still opens.
    QVERIFY_THROWS_EXCEPTION(CodedError, f.channels({.channelId = QStringLiteral("e2")}));
    QCOMPARE(f.channels({.channelId = QStringLiteral("e1")}).size(), 1);
}

void TestLibraryQueries::searchEscapesLikeCharacters_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("ids");
    // The special characters have near misses in the library. Unescaped, 50% would become a
    // pattern that also finds Up 50 off (pctx).
    QTest::newRow("percent") << "50%" << QStringList{"pct"};
    QTest::newRow("underscore") << "a_b" << QStringList{"und"};
    // In C++ source this is c, one backslash, d. Unescaped, the backslash would act as the escape
    // sign and make the pattern match cd.
    QTest::newRow("backslash") << "c\\d" << QStringList{"bsl"};
    QTest::newRow("all three") << "%_\\" << QStringList{"all"};
    QTest::newRow("lower matches upper") << "news" << QStringList{"up"};
}

void TestLibraryQueries::searchEscapesLikeCharacters()
{
    QFETCH(QString, search);
    QFETCH(QStringList, ids);
    LibraryFixture f;
    f.insert(makeSource("s1"), {entry("pct", "Up 50% off", "G"), entry("pctx", "Up 50 off", "G"),
                                entry("und", "x a_b y", "G"), entry("undx", "x axb y", "G"),
                                entry("bsl", "c\\d", "G"), entry("bslx", "cd", "G"), entry("all", "1%_\\2", "G"),
                                entry("up", "NEWS 24", "G")});
    QCOMPARE(f.ids({.search = search}), ids);
}

void TestLibraryQueries::adultGroupLimit()
{
    // 500 adult groups can still be excluded; with 501, a query that leaves out adult entries
    // returns nothing at all. Testing both sides pins down the exact limit.
    for (int adultGroups : {500, 501}) {
        LibraryFixture f;
        QList<LibraryChannel> rows{entry("ok", "Match", "Films", "vod"), entry("other", "Match", "Live", "live")};
        for (int i = 0; i < adultGroups; ++i)
            rows << entry(QStringLiteral("x%1").arg(i), "Match", QStringLiteral("XXX %1").arg(i), "vod");
        f.insert(makeSource("s1"), rows);
        // Only the vod groups count for a vod query.
        const QStringList got = f.ids({.kind = QStringLiteral("vod"), .search = QStringLiteral("Match")});
        // With 501 groups even ok is withheld, although its own group Films is not adult: past the
        // limit the answer is empty, not unfiltered.
        QCOMPARE(got, adultGroups == 500 ? QStringList{"ok"} : QStringList{});
        // Live entries are unaffected: no adult group of that kind.
        QCOMPARE(f.ids({.kind = QStringLiteral("live")}), QStringList{"other"});
        // The limit on adult groups does not apply when they are included, so the count is 500 + 1
        // or 501 + 1. The explicit page size keeps the result from being cut short.
        QCOMPARE(f.ids({.includeAdult = true, .kind = QStringLiteral("vod"), .limit = 1000}).size(), adultGroups + 1);
        // Without a kind all adult groups count.
        QCOMPARE(f.ids({}).size(), adultGroups == 500 ? 2 : 0);
    }
}

void TestLibraryQueries::groupOrder()
{
    LibraryFixture f;
    QStringList order;
    QList<LibraryChannel> rows;
    for (int i = 0; i < 100; ++i) {
        // Padding to three digits gives G000 to G099. The names run from N999 down to N900, so
        // sorting by name would give the reverse of the rank order.
        const QString g = QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'));
        order << g;
        // Names run against the group order so that only the rank can put them in order.
        rows << entry(QStringLiteral("e%1").arg(i), QStringLiteral("N%1").arg(999 - i), g);
    }
    rows << entry("unlisted", "N500", "Unlisted");
    f.insert(makeSource("s1"), rows);
    const QStringList ids = f.ids({.groupOrder = order, .limit = 200});
    QCOMPARE(ids.size(), 101);
    // The first 80 listed groups have a rank of their own, so e0 to e79 come in list order despite
    // their falling names.
    for (int i = 0; i < 80; ++i)
        QCOMPARE(ids[i], QStringLiteral("e%1").arg(i));
    // Groups 81 to 100 share the last rank with unlisted groups and sort by name.
    QStringList tail = ids.mid(80);
    QStringList expected;
    for (int i = 99; i >= 80; --i)
        expected << QStringLiteral("e%1").arg(i);
    expected.prepend("unlisted");  // N500 sorts before N900 … N919
    QCOMPARE(tail, expected);
    // With a group, or with the history, the group order has no effect.
    QCOMPARE(f.ids({.group = QStringLiteral("G005"), .groupOrder = order}), QStringList{"e5"});
    // An empty group order means plain name order: N500, then N900 (e99) and N901 (e98).
    const QStringList byName = f.ids({.groupOrder = QStringList{}, .limit = 3});
    QCOMPARE(byName, QStringList({"unlisted", "e99", "e98"}));
}

void TestLibraryQueries::swedishOrder()
{
    LibraryFixture f;
    f.insert(makeSource("s1"), {entry("a", "Aaa", "G"), entry("tv4", "TV4 Sverige", "G"), entry("svt1", "SVT1 HD", "G"),
                                entry("k5", "Kanal 5 HD", "G"), entry("vod", "SVT1", "G", "vod")});
    QCOMPARE(f.ids({.kind = QStringLiteral("live"), .liveCountry = QStringLiteral("SE")}),
             QStringList({"svt1", "tv4", "k5", "a"}));
    QCOMPARE(f.ids({.kind = QStringLiteral("live"), .liveCountry = QStringLiteral("NO")}),
             QStringList({"a", "k5", "svt1", "tv4"}));
    QCOMPARE(f.ids({.kind = QStringLiteral("vod"), .liveCountry = QStringLiteral("SE")}), QStringList{"vod"});
    // The Swedish order comes before the group order.
    QCOMPARE(f.ids({.groupOrder = {"G"}, .kind = QStringLiteral("live"), .liveCountry = QStringLiteral("SE")}).first(),
             QStringLiteral("svt1"));
}

void TestLibraryQueries::recent()
{
    LibraryFixture f;
    QList<LibraryChannel> rows;
    for (int i = 1; i <= 12; ++i) {
        LibraryChannel c = entry(QStringLiteral("r%1").arg(i), QStringLiteral("R%1").arg(i), "G");
        c.seenAt = 1000 + i;
        rows << c;
    }
    // 5000 would put the adult entry first, so its absence below is due to the adult filter and
    // not to its age.
    LibraryChannel adult = entry("x", "X", "XXX");
    adult.seenAt = 5000;
    rows << adult << entry("unseen", "U", "G");
    f.insert(makeSource("s1"), rows);
    const QStringList newest = f.ids({.recent = true});
    QCOMPARE(newest.size(), 10);
    QCOMPARE(newest.first(), QStringLiteral("r12"));
    QVERIFY(!newest.contains("x"));
    QCOMPARE(f.ids({.limit = 3, .recent = true}), QStringList({"r12", "r11", "r10"}));
    // The cap is on the limit: 10 from offset 5 leaves the 7 oldest of the 12.
    QCOMPARE(f.ids({.limit = 100, .offset = 5, .recent = true}).size(), 7);
    // Offset 5 reached past the tenth entry, but offset 10 gives nothing even though r2 and r1 are
    // left, so the offset is bounded as well.
    QVERIFY(f.ids({.offset = 10, .recent = true}).isEmpty());
    // Neither the group order nor the Swedish order applies to the history.
    QCOMPARE(f.ids({.groupOrder = {"XXX"}, .includeAdult = true, .kind = QStringLiteral("live"), .limit = 2,
                    .liveCountry = QStringLiteral("SE"), .recent = true}),
             QStringList({"x", "r12"}));
}

void TestLibraryQueries::groupsAndUsage()
{
    LibraryFixture f;
    LibraryChannel a = entry("a", "A", "Sport");
    a.favorite = true;
    a.seenAt = 5;
    LibraryChannel b = entry("b", "B", "Sport");
    b.favorite = true;
    LibraryChannel c = entry("c", "C", "", "vod");
    c.seenAt = 1;
    f.insert(makeSource("s1"), {a, b, c, entry("d", "D", "News")});
    QCOMPARE(runTask(f.store().groups()), QStringList({"", "News", "Sport"}));
    QCOMPARE(runTask(f.store().groups(QStringLiteral("vod"))), QStringList({""}));
    const auto usage = runTask(f.store().categoryUsage());
    // A favourite counts 3 and a seen entry 1: a gives 3 + 1 and b gives 3, so Sport has 7. The
    // seenAt of 5 counts as seen, not as 5.
    QCOMPARE(usage.value("Sport"), qint64(7));
    QCOMPARE(usage.value(""), qint64(1));
    // value() also gives 0 for a missing key, so this does not tell whether News is listed;
    // proving absence, as the next check does, takes contains().
    QCOMPARE(usage.value("News"), qint64(0));
    QCOMPARE(runTask(f.store().categoryUsage(QStringLiteral("live"))).contains(""), false);
}

void TestLibraryQueries::builtStatement()
{
    const auto built = LibraryStore::buildChannelQuery(
        {.groupOrder = {"A", "B"}, .kind = QStringLiteral("live"), .search = QStringLiteral("x%_\\")}, {"XXX"});
    // The values must follow the order of the placeholders: pattern, adult group, kind, A, B,
    // limit, offset, which makes the seven counted below. Groups outside the list get rank 2, the
    // length of the list, and so sort last.
    QCOMPARE(built.sql, QStringLiteral("SELECT * FROM channels WHERE name LIKE ? ESCAPE '\\' AND grp NOT IN (?) AND "
                                       "kind=? ORDER BY CASE grp WHEN ? THEN 0 WHEN ? THEN 1 ELSE 2 END, name COLLATE "
                                       "NOCASE,id LIMIT ? OFFSET ?"));
    // The search text gets a backslash before each of its last three characters and a percent sign
    // at both ends; the C++ literal doubles every backslash once more.
    QCOMPARE(built.values.first().toString(), QStringLiteral("%x\\%\\_\\\\%"));
    QCOMPARE(built.values.size(), 7);
}

namespace {

// A library whose groups, names and kinds make the group order, the name order, the ties and
// the Swedish order all matter: 30 groups of uneven size (two adult, one empty name, one
// with a LIKE character), names that differ only in case, accents and LIKE characters.
void fillTrickyLibrary(LibraryFixture& f)
{
    const QStringList names = {"SVT1 HD", "svt 1", "TV4 Sverige", "Kanal 5 HD", "Eurosport", "eurosport 2",
                               "Alpha", "alpha", "ALPHA", QString::fromUtf8("Älpha"), QString::fromUtf8("älpha"),
                               "50% Off", "50 Off", "a_b", "axb", "c\\d", "cd", "News 24", "news", "Zed", "", "Same"};
    QList<LibraryChannel> rows;
    // The ids are i * 37 modulo 600. Because 37 and 600 share no factor, the 600 ids are distinct;
    // after a change to either number that must still hold, or two entries would get one id.
    for (int i = 0; i < 600; ++i) {
        // Multiplying by 7 spreads neighbours over the groups: i = 0, 1, 2 go to 0, 7, 14. A group
        // number is divisible by 5 exactly when i is, so the vod entries fill groups 0, 5, 10, 15,
        // 20 and 25 and no others.
        const int g = (i * 7) % 30;
        QString group = QStringLiteral("G%1").arg(g, 2, 10, QLatin1Char('0'));
        if (g == 3)
            group = QStringLiteral("XXX");
        else if (g == 4)
            group = QStringLiteral("For Adults");
        else if (g == 5)
            group = QString();
        else if (g == 6)
            group = QStringLiteral("50%_grp");
        // The vod test comes first, so i = 55, divisible by both 5 and 11, is vod and not series.
        const QString kind = i % 5 == 0 ? QStringLiteral("vod") : (i % 11 == 0 ? QStringLiteral("series") : QStringLiteral("live"));
        // Ids out of name order, so that ties show their id order.
        LibraryChannel c = makeChannel(QStringLiteral("e%1").arg((i * 37) % 600, 3, 10, QLatin1Char('0')),
                                       names[(i * 5) % names.size()] + (i % 3 == 0 ? QString() : QString::number(i % 4)),
                                       group, kind, "s1");
        // A seenAt of 0 means not seen. Every thirteenth entry is seen, 47 in all, which is well
        // above the ten the history returns.
        c.favorite = i % 9 == 0;
        c.seenAt = i % 13 == 0 ? 1000 + i : 0;
        rows << c;
    }
    f.insert(makeSource("s1"), rows);
}

// The ids that the documented statement itself yields.
QStringList statementIds(LibraryFixture& f, const ChannelQuery& q)
{
    return f.store().database().runBlocking([&](SqlConnection& c) {
        QStringList adult;
        if (!q.includeAdult) {
            SqlStatement groups = c.prepare(q.kind ? "SELECT DISTINCT grp FROM channels WHERE kind=? ORDER BY grp"
                                                   : "SELECT DISTINCT grp FROM channels ORDER BY grp");
            if (q.kind)
                groups.bind(1, *q.kind);
            while (groups.step())
                if (adultCategory(groups.text(0)))
                    adult << groups.text(0);
        }
        const auto built = LibraryStore::buildChannelQuery(q, adult);
        SqlStatement st = c.prepare(built.sql.toStdString());
        // Bind positions count from 1, while the list of values counts from 0. The built values
        // are texts or integers, so two branches are enough.
        for (int i = 0; i < built.values.size(); ++i) {
            const QVariant& v = built.values[i];
            if (v.typeId() == QMetaType::QString)
                st.bind(i + 1, v.toString());
            else
                st.bind(i + 1, v.toLongLong());
        }
        const int id = st.columnIndex("id");
        QStringList out;
        while (st.step())
            out << st.text(id);
        return out;
    });
}

}  // namespace

// channels() runs a faster form of the documented statement (group by group, ranks as
// functions, rows read after the page is chosen): both give the same rows in the same order.
void TestLibraryQueries::sameRowsAsTheStatement_data()
{
    QTest::addColumn<ChannelQuery>("query");
    QStringList order;  // more than 80 names, with a repeat, an unknown and the empty group
    order << "G10" << "G02" << "G10" << "Nowhere" << "" << "50%_grp" << "XXX";
    // The loop also yields G03 to G06, whose groups carry other names in the library, so these
    // four match nothing.
    for (int g = 29; g >= 0; --g)
        order << QStringLiteral("G%1").arg(g, 2, 10, QLatin1Char('0'));
    // 37 names precede these 60, so the list grows to 97 and passes the 80 that have a rank of
    // their own.
    for (int i = 0; i < 60; ++i)
        order << QStringLiteral("Filler %1").arg(i);
    order << "G07";  // beyond the first 80: ranks with the unlisted groups
    const QStringList shortOrder = {"G08", "G01", "G08"};
    const QString live = QStringLiteral("live");
    // With pages of 20, the offsets 19, 20 and 21 sit around a page edge, and 1000 lies past the
    // 600 entries, where both forms must give an empty list.
    for (int offset : {0, 7, 19, 20, 21, 95, 140, 399, 1000}) {
        QTest::addRow("order, offset %d", offset) << ChannelQuery{.groupOrder = order, .limit = 20, .offset = offset};
        QTest::addRow("short order, live, offset %d", offset)
            << ChannelQuery{.groupOrder = shortOrder, .kind = live, .limit = 20, .offset = offset};
    }
    QTest::newRow("order, whole list") << ChannelQuery{.groupOrder = order, .includeAdult = true, .limit = 1000};
    // SQLite takes a negative LIMIT as no limit; the faster form has to treat -1 the same way.
    QTest::newRow("order, no limit") << ChannelQuery{.groupOrder = shortOrder, .limit = -1};
    QTest::newRow("order, limit 1") << ChannelQuery{.groupOrder = order, .limit = 1};
    QTest::newRow("order, limit 0") << ChannelQuery{.groupOrder = order, .limit = 0};
    QTest::newRow("order, favourites") << ChannelQuery{.favorites = true, .groupOrder = order, .limit = 30};
    QTest::newRow("order and group") << ChannelQuery{.group = QStringLiteral("G10"), .groupOrder = order};
    QTest::newRow("order, recent") << ChannelQuery{.groupOrder = order, .recent = true};
    QTest::newRow("order, adult included")
        << ChannelQuery{.groupOrder = order, .includeAdult = true, .kind = live, .limit = 50, .offset = 30};
    QTest::newRow("Swedish order") << ChannelQuery{.groupOrder = order, .kind = live, .limit = 40,
                                                   .liveCountry = QStringLiteral("SE")};
    for (int offset : {5, 25, 60, 300})
        QTest::addRow("Swedish order, offset %d", offset)
            << ChannelQuery{.groupOrder = order, .kind = live, .limit = 25, .liveCountry = QStringLiteral("SE"),
                            .offset = offset};
    QTest::newRow("Swedish order without a group order")
        << ChannelQuery{.kind = live, .limit = 1000, .liveCountry = QStringLiteral("SE")};
    QTest::newRow("name order") << ChannelQuery{.limit = 1000};
    QTest::newRow("vod, no adult") << ChannelQuery{.kind = QStringLiteral("vod"), .limit = 1000};
    QTest::newRow("one id") << ChannelQuery{.channelId = QStringLiteral("e037"), .groupOrder = order};
    // By default SQLite's LIKE folds case for ASCII letters only, so alpha and ALPHA are the same
    // search while älpha and ÄLPHA are not. The faster form must keep that difference.
    const QStringList terms = {"alpha", "ALPHA", QString::fromUtf8("älpha"), QString::fromUtf8("ÄLPHA"), "50%", "%",
                               "a_b", "_", "c\\d", "\\", "svt", "", "no such name", " ", "1"};
    for (const QString& term : terms) {
        // The term is passed as an argument and not built into the format, since some terms
        // contain a percent sign.
        QTest::addRow("search '%s', order", qPrintable(term))
            << ChannelQuery{.groupOrder = order, .limit = 30, .search = term};
        QTest::addRow("search '%s', order, paged", qPrintable(term))
            << ChannelQuery{.groupOrder = shortOrder, .kind = live, .limit = 5, .offset = 5, .search = term};
        QTest::addRow("search '%s', Swedish", qPrintable(term))
            << ChannelQuery{.groupOrder = order, .kind = live, .limit = 30, .liveCountry = QStringLiteral("SE"),
                            .search = term};
    }
}

void TestLibraryQueries::sameRowsAsTheStatement()
{
    QFETCH(ChannelQuery, query);
    LibraryFixture f;
    fillTrickyLibrary(f);
    const QStringList expected = statementIds(f, query);
    QCOMPARE(f.ids(query), expected);
    // However many groups go one by one before the rest is one statement.
    QStringList adult;
    if (!query.includeAdult)
        for (const QString& g : runTask(f.store().groups(query.kind)))
            if (adultCategory(g))
                adult << g;
    for (int groups : {0, 1, 3}) {
        const QStringList ids = f.store().database().runBlocking([&](SqlConnection& c) {
            SqlStatement id = c.prepare("SELECT id FROM channels WHERE rowid=?");
            QStringList out;
            // pageRows() yields row ids in page order; looking them up one at a time keeps that
            // order, which a single query over the whole set would not promise.
            for (const qint64 row : library_query::pageRows(c, query, adult, {.groups = groups})) {
                id.bind(1, row);
                if (id.step())
                    out << id.text(0);
                // A SQLite statement that has returned a row must be reset before it can be bound
                // again for the next row id.
                id.reset();
            }
            return out;
        });
        QCOMPARE(ids, expected);
    }
}

void TestLibraryQueries::groupsAndUsageFollowWrites()
{
    LibraryFixture f;
    f.insert(makeSource("s1"), {entry("a", "A", "News"), entry("b", "B", "Sport", "vod")});
    QCOMPARE(runTask(f.store().groups()), QStringList({"News", "Sport"}));
    // These reads come before the writes so that there are remembered answers to outdate. News has
    // neither a favourite nor a seen entry yet, hence 0.
    QCOMPARE(runTask(f.store().categoryUsage()).value("News"), qint64(0));
    // Answers are remembered; every write to the entries makes them be read again.
    runTask(f.store().favorite("a", true));
    QCOMPARE(runTask(f.store().categoryUsage()).value("News"), qint64(3));
    f.insertChannels({entry("c", "C", "Films", "vod")});
    QCOMPARE(runTask(f.store().groups(QStringLiteral("vod"))), QStringList({"Films", "Sport"}));
    QCOMPARE(runTask(f.store().groups()), QStringList({"Films", "News", "Sport"}));
    // A write that is rolled back leaves nothing behind in the answers either.
    QVERIFY_THROWS_EXCEPTION(SqlError, f.store().database().runBlocking([](SqlConnection& c) {
        // The UPDATE succeeds first. The INSERT then fails because id a exists, the exception
        // leaves the lambda, and the guard, which was not told to commit, rolls back. Moved must
        // therefore not appear in the groups.
        SqlTransactionGuard tx(c);
        c.exec("UPDATE channels SET grp='Moved' WHERE id='a'");
        c.exec("INSERT INTO channels(id,source_id,name,grp,secret) VALUES('a','s1','dup','x','y')");
    }));
    QCOMPARE(runTask(f.store().groups()), QStringList({"Films", "News", "Sport"}));
    runTask(f.store().resetLibrary());
    QVERIFY(runTask(f.store().groups()).isEmpty());
    QVERIFY(runTask(f.store().categoryUsage()).isEmpty());
}


// The group list is read group by group through an index: the same list as the DISTINCT
// statement, for every kind, one without entries included.
void TestLibraryQueries::groupsAsTheStatement()
{
    LibraryFixture f;
    fillTrickyLibrary(f);
    // nullopt asks for all kinds together, and "none" is a kind that no entry has, so its list
    // must be empty.
    QList<std::optional<QString>> kinds = {std::nullopt, QStringLiteral("live"), QStringLiteral("vod"),
                                           QStringLiteral("series"), QStringLiteral("none")};
    for (const std::optional<QString>& kind : kinds) {
        const QStringList expected = f.store().database().runBlocking([&](SqlConnection& c) {
            SqlStatement st = c.prepare(kind ? "SELECT DISTINCT grp FROM channels WHERE kind=? ORDER BY grp"
                                             : "SELECT DISTINCT grp FROM channels ORDER BY grp");
            if (kind)
                st.bind(1, *kind);
            QStringList out;
            while (st.step())
                out << st.text(0);
            return out;
        });
        QCOMPARE(runTask(f.store().groups(kind)), expected);
    }
}

// The main Swedish channels of a page are remembered until the entries change.
void TestLibraryQueries::swedishPageFollowsWrites()
{
    LibraryFixture f;
    f.insert(makeSource("s1"), {entry("a", "Alpha", "News"), entry("b", "SVT1 HD", "Sport"), entry("c", "TV4", "News")});
    // News is listed before Sport, so b from Sport leading the page shows that the Swedish order
    // comes first.
    const ChannelQuery q{.groupOrder = {"News", "Sport"}, .kind = QStringLiteral("live"), .limit = 10,
                         .liveCountry = QStringLiteral("SE")};
    QCOMPARE(f.ids(q), QStringList({"b", "c", "a"}));
    QCOMPARE(f.ids(q), statementIds(f, q));
    f.insertChannels({entry("d", "Kanal 5", "Sport"), entry("e", "svt 1", "Sport")});
    // svt 1 joins SVT1 HD ahead of TV4 despite its different spelling. Kanal 5 follows TV4 but
    // stays ahead of Alpha, which would be first by name.
    QCOMPARE(f.ids(q), QStringList({"e", "b", "c", "d", "a"}));
    QCOMPARE(f.ids(q), statementIds(f, q));
    runTask(f.store().resetLibrary());
    QVERIFY(f.ids(q).isEmpty());
}

QTEST_GUILESS_MAIN(TestLibraryQueries)
#include "tst_library_queries.moc"
