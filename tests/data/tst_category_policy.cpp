#include "data/category_policy.h"
#include "data/sql.h"

#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro;

class TestCategoryPolicy : public QObject {
    Q_OBJECT
private slots:
    void adult_data();
    void adult();
    void unicodeSpaces_data();
    void unicodeSpaces();
    void wordsAndMatches();
    void rank_data();
    void rank();
    void order();
    void country_data();
    void country();
    void swedishLiveOrder_data();
    void swedishLiveOrder();
};

void TestCategoryPolicy::adult_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("adult");
    QTest::newRow("adult swim") << "Adult Swim" << false;
    QTest::newRow("adult swim hd") << "ADULT SWIM HD" << false;
    QTest::newRow("xxx") << "XXX" << true;
    QTest::newRow("for adults") << "For Adults" << true;
    QTest::newRow("vuxen") << "Vuxen" << true;
    QTest::newRow("vuxenfilm") << "Vuxenfilm" << true;
    QTest::newRow("erotica") << "Erotica" << true;
    QTest::newRow("nsfw") << "NSFW" << true;
    QTest::newRow("kids 18+") << "Kids 18+" << true;
    QTest::newRow("18 +") << "18 +" << true;
    QTest::newRow("adultery") << "Adultery drama" << false;
    QTest::newRow("pornography") << "Pornography docs" << true;
    QTest::newRow("bar becomes blank") << "Sverige|Vuxen" << true;
    QTest::newRow("inside a word with å") << QString::fromUtf8("Småxxx") << false;
    QTest::newRow("before a final newline") << "Film xxx\n" << true;
    QTest::newRow("newline then letters") << "xxx\nfilm" << true;
    QTest::newRow("plain") << "Sport" << false;
}

void TestCategoryPolicy::adult()
{
    QFETCH(QString, name);
    QFETCH(bool, adult);
    QCOMPARE(adultCategory(name), adult);
}

void TestCategoryPolicy::unicodeSpaces_data()
{
    QTest::addColumn<QString>("space");
    const std::pair<const char*, char16_t> spaces[] = {
        {"tab", u'\t'},          {"no-break space", u'\u00a0'}, {"ogham space", u'\u1680'},
        {"en quad", u'\u2000'},  {"em space", u'\u2003'},       {"thin space", u'\u2009'},
        {"hair space", u'\u200a'}, {"line separator", u'\u2028'}, {"narrow no-break space", u'\u202f'},
        {"medium mathematical space", u'\u205f'}, {"ideographic space", u'\u3000'},
    };
    for (const auto& [row, ch] : spaces)
        QTest::newRow(row) << QString(QChar(ch));
}

// Every blank of a name pattern is any white space, not only the ASCII ones.
void TestCategoryPolicy::unicodeSpaces()
{
    QFETCH(QString, space);
    QVERIFY(adultCategory("Kids 18" + space + "+"));
    QVERIFY(adultCategory("18" + space + space + "+ Movies"));
    QCOMPARE(categoryRank("Kids 18" + space + "+", "SE", QString("vod")), 99);
    QCOMPARE(categoryRank("24" + space + "/" + space + "7 Series", "SE", QString("live")), 90);
    QCOMPARE(categoryRank("24" + space + "7 Kids", "SE", QString("live")), 90);
    // A blank alone does not make a name adult.
    QVERIFY(!adultCategory("Kids 18" + space + "Sport"));
}

void TestCategoryPolicy::wordsAndMatches()
{
    QCOMPARE(category_detail::words("SE: Sport|HD"), QStringLiteral("se  sport hd"));
    QVERIFY(category_detail::matches("SE: Sport|HD", "se"));
    QVERIFY(category_detail::matches("SE: Sport|HD", "sport"));
    QVERIFY(!category_detail::matches("Sports", "sport"));
    QVERIFY(category_detail::matches("EX-YU Kino", "ex yu"));
    QVERIFY(!category_detail::matches("EX--YU", "ex  yu"));
}

void TestCategoryPolicy::rank_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("kind");  // "" = none
    QTest::addColumn<int>("rank");
    QTest::newRow("country heading") << "Sverige" << "SE" << "live" << -1;
    QTest::newRow("own country") << "SE: Nyheter" << "SE" << "live" << 0;
    QTest::newRow("swedish sport") << "Allsvenskan" << "SE" << "live" << 1;
    QTest::newRow("nordic neighbour") << "NO: Sport" << "SE" << "live" << 2;
    QTest::newRow("main country") << "DE: Sport" << "SE" << "live" << 3;
    QTest::newRow("nothing recognised") << "Misc" << "SE" << "live" << 4;
    QTest::newRow("foreign language") << "Arabic News" << "SE" << "live" << 6;
    QTest::newRow("24/7") << "24/7 Series" << "SE" << "live" << 90;
    QTest::newRow("adult") << "XXX" << "SE" << "live" << 99;
    QTest::newRow("us films") << "US: Action" << "SE" << "vod" << 1;
    QTest::newRow("4k films") << "4K Movies" << "SE" << "vod" << 1;
    QTest::newRow("nordic films") << "Nordic Movies" << "SE" << "vod" << 0;
    QTest::newRow("kids") << "Kids" << "SE" << "vod" << 4;
    QTest::newRow("us on a live page") << "USA News" << "SE" << "live" << 5;
    QTest::newRow("24/7 only on live pages") << "24/7 Series" << "SE" << "series" << 4;
    QTest::newRow("sport word needs SE") << "Allsvenskan" << "NO" << "live" << 4;
    QTest::newRow("no kind") << "UK: Drama" << "SE" << "" << 3;
}

void TestCategoryPolicy::rank()
{
    QFETCH(QString, name);
    QFETCH(QString, country);
    QFETCH(QString, kind);
    QFETCH(int, rank);
    QCOMPARE(categoryRank(name, country, kind.isEmpty() ? std::nullopt : std::optional<QString>(kind)), rank);
}

void TestCategoryPolicy::order()
{
    const QStringList groups{"XXX", "Misc B", "misc a", "SE: Nyheter", "Arabic", "Zeta", "Alpha"};
    const QSet<QString> pinned{"XXX", "Arabic"};
    const QMap<QString, qint64> usage{{"Zeta", 5}, {"Alpha", 1}};
    // Pinned first but adult last; then rank; equal ranks by usage, then lower-case name.
    QCOMPARE(orderCategories(groups, "SE", QStringLiteral("live"), pinned, usage),
             QStringList({"Arabic", "SE: Nyheter", "Zeta", "Alpha", "misc a", "Misc B", "XXX"}));
    QVERIFY(orderCategories({}, "SE", std::nullopt, {}, {}).isEmpty());
}

void TestCategoryPolicy::country_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("region");  // "-" = absent
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::newRow("setting wins") << "NO" << "DE" << "de" << "NO";
    QTest::newRow("region upper-cased") << "auto" << "at" << "de" << "AT";
    QTest::newRow("empty region, language") << "auto" << "" << "nn" << "NO";
    QTest::newRow("unknown language") << "auto" << "-" << "pt" << "SE";
    QTest::newRow("english") << "auto" << "-" << "en" << "US";
}

void TestCategoryPolicy::country()
{
    QFETCH(QString, setting);
    QFETCH(QString, region);
    QFETCH(QString, language);
    QFETCH(QString, country);
    QCOMPARE(preferredCountry(setting, region == "-" ? std::nullopt : std::optional<QString>(region), language), country);
}

void TestCategoryPolicy::swedishLiveOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rank");
    QTest::newRow("SVT1 HD") << "SVT1 HD" << 0;
    QTest::newRow("SE: SVT 1") << "SE: SVT 1" << 0;
    QTest::newRow("SVT1 FHD") << "SVT1 FHD" << 0;
    QTest::newRow("SVT1.HD") << "SVT1.HD" << 0;
    QTest::newRow("SVT Två lower å") << QString::fromUtf8("SVT två") << 1;
    QTest::newRow("TV4 Sverige") << "TV4 Sverige" << 3;
    QTest::newRow("Kanal 5 HD") << "Kanal 5 HD" << 4;
    QTest::newRow("Eurosport") << "Eurosport" << 11;
    QTest::newRow("Eurosport 2") << "Eurosport 2" << 12;
    QTest::newRow("SVT24") << "SVT24" << 20;
    // Tokens that overlap or appear twice, an upper-case Å that lower() keeps, a bare "se".
    QTest::newRow("sesvt1se") << "sesvt1se" << 0;
    QTest::newRow("SVT TVÅ upper Å") << QString::fromUtf8("SVT TVÅ") << 20;
    QTest::newRow("swswedene") << "swswedene" << 20;
    QTest::newRow("TV 4 HDHD") << "TV 4 HDHD" << 3;
    QTest::newRow("sswee") << "sswee" << 20;
    QTest::newRow("[SE] Kanal 11 (1080p)") << "[SE] Kanal 11 (1080p)" << 9;
    QTest::newRow("Eurosport 1 | SWE") << "Eurosport 1 | SWE" << 11;
    QTest::newRow("empty") << "" << 20;
}

void TestCategoryPolicy::swedishLiveOrder()
{
    QFETCH(QString, name);
    QFETCH(int, rank);
    // The expression runs in SQLite itself, as the entry query uses it.
    QTemporaryDir dir;
    SqlConnection c;
    c.open(dir.filePath("order.sqlite"));
    c.exec("CREATE TABLE t (name TEXT)");
    c.prepare("INSERT INTO t VALUES(?)").bindAll(name).exec();
    SqlStatement st = c.prepare(("SELECT " + swedishLiveChannelOrderSql() + " FROM t").toStdString());
    QVERIFY(st.step());
    QCOMPARE(int(st.int64(0)), rank);
    // The entry query computes the same rank without SQLite's string functions.
    QCOMPARE(swedishLiveChannelRank(name.toUtf8().toStdString()), rank);
}

QTEST_GUILESS_MAIN(TestCategoryPolicy)
#include "tst_category_policy.moc"
