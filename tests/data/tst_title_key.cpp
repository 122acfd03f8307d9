#include "data/category_policy.h"
#include "data/title_key.h"
#include "support/library_fixtures.h"

#include <QTest>
#include <QtConcurrent>

using namespace nuvaro;

class TestTitleKey : public QObject {
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void unicodeSpaces_data();
    void unicodeSpaces();
    void sameTitleAcrossProviders();
    void usableFromSeveralThreads();
    void siblingFromTheLibrary();
    void siblingChoice();
    void noSearchWhenComplete();
};

namespace {

MediaMetadata meta(std::initializer_list<const char*> fields, std::optional<int> year = std::nullopt)
{
    MediaMetadata::Fields f;
    for (const char* name : fields) {
        const QString n = QString::fromLatin1(name);
        if (n == "plot") f.plot = "A plot";
        if (n == "cast") f.cast = "Someone";
        if (n == "director") f.director = "Director";
        if (n == "genre") f.genre = "Drama";
        if (n == "poster") f.poster = "http://img.example/p.jpg";
        if (n == "backdrop") f.backdrop = "http://img.example/b.jpg";
        if (n == "rating") f.rating = 7.5;
        if (n == "minutes") f.minutes = 120;
    }
    f.year = year;
    return MediaMetadata(f);
}

LibraryChannel film(const QString& id, const QString& name, const MediaMetadata& m, const QString& kind = "vod",
                    const QString& source = "src", const QString& group = "Films")
{
    LibraryChannel c = test::makeChannel(id, name, group, kind, source);
    c.metadata = m;
    return c;
}

}  // namespace

void TestTitleKey::keys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("year");  // 0: absent

    QTest::newRow("prefix, year, tag") << "EN - The Matrix (1999) [4K]" << "the matrix" << 1999;
    QTest::newRow("first year tag wins") << "[PRE] NL | Dune: Part Two (2024) (2023)" << "dune part two" << 2024;
    QTest::newRow("remark and square year") << "The Office (US) [2005]" << "the office" << 2005;
    QTest::newRow("blank inside brackets") << "Film (2024 )" << "film" << 2024;
    QTest::newRow("blanks in square brackets") << "Godzilla x Kong [ 2024 ] DUAL" << "godzilla x kong" << 2024;
    QTest::newRow("year out of range") << "Film (1899)" << "film" << 0;
    QTest::newRow("bare year stays, non-ascii kept") << QString::fromUtf8("Amélie 2001") << QString::fromUtf8("amélie 2001") << 0;
    QTest::newRow("dotted tags") << "Movie.Name.1080p.x265" << "movie name" << 0;
    QTest::newRow("leading tag") << "HD Film" << "film" << 0;
    QTest::newRow("colon without blank is no prefix") << "en:Film" << "en film" << 0;
    QTest::newRow("short first word is a prefix") << "Up: Again" << "again" << 0;
    QTest::newRow("dash prefix") << "Her - Story" << "story" << 0;
    QTest::newRow("only a year") << "(2019)" << "" << 2019;
    QTest::newRow("one letter") << "X (2022)" << "x" << 2022;

    // Tags only as whole ASCII words; a non-ASCII letter is not a word character for the boundary.
    QTest::newRow("tag inside a word") << "Shdow Hdtv" << "shdow hdtv" << 0;
    QTest::newRow("tag beside a non-ascii letter") << QString::fromUtf8("Éhd Film") << QString::fromUtf8("é film") << 0;
    QTest::newRow("multi sub variants") << "Film MULTI-SUB multi audio Multisub" << "film" << 0;
    // A prefix once and only at the start.
    QTest::newRow("prefix only once") << "EN - FR - Film" << "fr film" << 0;
    QTest::newRow("prefix not in the middle") << "Film EN - Cut" << "film en cut" << 0;
    QTest::newRow("four letters are no prefix") << "Film: The Sequel" << "film the sequel" << 0;
    // Brackets do not nest: the square group ends at its first closing bracket.
    QTest::newRow("unnested brackets") << "A [b [c] d] E" << "a d e" << 0;
    QTest::newRow("unclosed bracket stays") << "Film (Director's Cut" << "film director s cut" << 0;
    // Unicode: full lower case, Unicode letters and digits kept, other separators folded.
    QTest::newRow("cyrillic") << QString::fromUtf8("ФИЛЬМ — Часть 2") << QString::fromUtf8("фильм часть 2") << 0;
    QTest::newRow("arabic digits count as numbers") << QString::fromUtf8("فيلم ٢") << QString::fromUtf8("فيلم ٢") << 0;
    QTest::newRow("non-ascii digits are no year") << QString::fromUtf8("Film (٢٠٢٠)") << "film" << 0;
    QTest::newRow("no-break space is white space") << QString::fromUtf8("Film (\u00a02010\u00a0)") << "film" << 2010;
    QTest::newRow("punctuation only") << "--- | ---" << "" << 0;
    QTest::newRow("empty") << "" << "" << 0;
}

void TestTitleKey::keys()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(int, year);
    const TitleKey result = titleKey(name);
    QCOMPARE(result.key, key);
    QCOMPARE(result.year, year ? std::optional<int>(year) : std::nullopt);
}

void TestTitleKey::unicodeSpaces_data()
{
    QTest::addColumn<QString>("space");
    const std::pair<const char*, char16_t> spaces[] = {
        {"tab", u'\t'},           {"no-break space", u'\u00a0'}, {"en quad", u'\u2000'},
        {"thin space", u'\u2009'}, {"narrow no-break space", u'\u202f'}, {"ideographic space", u'\u3000'},
    };
    for (const auto& [row, ch] : spaces)
        QTest::newRow(row) << QString(QChar(ch));
}

// The blanks of the year tag and of the language prefix are any white space.
void TestTitleKey::unicodeSpaces()
{
    QFETCH(QString, space);
    QCOMPARE(titleKey("EN -" + space + "Film (" + space + "2010" + space + ")"), (TitleKey{"film", 2010}));
    QCOMPARE(titleKey(space + "sv:" + space + space + "Film [2011]"), (TitleKey{"film", 2011}));
    // Tags beside such a blank are still whole words.
    QCOMPARE(titleKey("Film" + space + "HD" + space + "MULTI SUB"), (TitleKey{"film", std::nullopt}));
}

void TestTitleKey::sameTitleAcrossProviders()
{
    const QStringList names = {"EN - Inception (2010) [FHD]", "[VIP] Inception (2010)", "inception.2010.(2010).hevc",
                               "SE: Inception [2010] MULTI SUB"};
    // "inception 2010" keeps its bare year, so that one differs; the others match.
    QCOMPARE(titleKey(names[0]), (TitleKey{"inception", 2010}));
    QCOMPARE(titleKey(names[1]), titleKey(names[0]));
    QCOMPARE(titleKey(names[3]), titleKey(names[0]));
    QCOMPARE(titleKey(names[2]).key, QStringLiteral("inception 2010"));
}

void TestTitleKey::usableFromSeveralThreads()
{
    QList<int> indexes;
    for (int i = 0; i < 2000; ++i)
        indexes.append(i);
    const QList<bool> ok = QtConcurrent::blockingMapped(indexes, [](int i) {
        const TitleKey k = titleKey(QStringLiteral("EN - Title %1 (2001) [HD]").arg(i));
        return k.key == QStringLiteral("title %1").arg(i) && k.year == 2001;
    });
    QVERIFY(!ok.contains(false));
}

void TestTitleKey::siblingFromTheLibrary()
{
    test::LibraryFixture library;
    QVERIFY(adultCategory("XXX Adult"));
    const LibraryChannel entry = film("e", "EN - Dune (2021)", meta({"plot"}));
    library.insert(test::makeSource("src"), {
        entry,
        film("series", "Dune (2021)", meta({"plot", "cast", "genre", "backdrop", "rating"}), "series"),
        film("year", "Dune (2003)", meta({"plot", "cast", "genre", "backdrop", "rating"})),
        film("other key", "Dune Part Two (2021)", meta({"plot", "cast", "genre", "backdrop", "rating"})),
        // Found although its group is an adult one; it adds backdrop and genre.
        film("sibling", "Dune [4K] (2021)", meta({"backdrop", "genre", "poster", "director"}), "vod", "src", "XXX Adult"),
    });
    library.insert(test::makeSource("other"),
                   {film("elsewhere", "Dune (2021)", meta({"cast", "genre", "backdrop", "rating"}), "vod", "other")});

    const MediaMetadata result =
        test::runTask(SiblingMetadata::withSiblingMetadata(library.store(), entry, entry.metadata));
    QCOMPARE(result, meta({"plot", "backdrop", "genre", "poster", "director"}));

    // A name whose key is shorter than two characters: no search.
    const LibraryChannel shortName = film("x", "X (2022)", meta({}));
    QCOMPARE(test::runTask(SiblingMetadata::withSiblingMetadata(library.store(), shortName, shortName.metadata)),
             shortName.metadata);
}

void TestTitleKey::siblingChoice()
{
    const LibraryChannel entry = film("e", "Film (2004)", meta({"plot", "backdrop"}));
    const MediaMetadata given = entry.metadata;
    // Metadata's year disagreeing with the entry's year tag skips the candidate.
    QCOMPARE(SiblingMetadata::best(entry, given, {film("a", "Film", meta({"genre"}, 2003))}), given);
    // The entry itself is never its own sibling.
    QCOMPARE(SiblingMetadata::best(entry, given, {film("e", "Film", meta({"genre"}))}), given);
    // Equal scores: the first candidate stays; a better one later wins.
    const QList<LibraryChannel> tie = {film("a", "Film [HD]", meta({"cast"})), film("b", "Film", meta({"rating"})),
                                       film("c", "FILM (2004)", meta({"genre", "cast"}, 2004))};
    QCOMPARE(SiblingMetadata::best(entry, given, tie.mid(0, 2)), meta({"plot", "backdrop", "cast"}));
    QCOMPARE(SiblingMetadata::best(entry, given, tie), meta({"plot", "backdrop", "genre", "cast"}, 2004));
    // Only absent fields are taken, and from one sibling only.
    const MediaMetadata own = meta({"plot"}, 2004);
    const QList<LibraryChannel> two = {film("a", "Film", meta({"backdrop", "plot", "minutes"})),
                                       film("b", "Film", meta({"genre"}))};
    QCOMPARE(SiblingMetadata::best(entry, own, two), meta({"plot", "backdrop", "minutes"}, 2004));
    QCOMPARE(SiblingMetadata::score(meta({"plot", "backdrop", "cast", "genre", "rating"}, 2000)), 10);
}

void TestTitleKey::noSearchWhenComplete()
{
    test::LibraryFixture library;
    const LibraryChannel entry = film("e", "Film", meta({"plot", "backdrop", "genre"}));
    library.insert(test::makeSource("src"), {entry, film("a", "Film", meta({"cast", "rating"}, 2000))});
    QCOMPARE(test::runTask(SiblingMetadata::withSiblingMetadata(library.store(), entry, entry.metadata)), entry.metadata);
    // Missing a genre, it searches and takes even a sibling that adds only cast and rating.
    const MediaMetadata partial = meta({"plot", "backdrop"});
    QCOMPARE(test::runTask(SiblingMetadata::withSiblingMetadata(library.store(), entry, partial)),
             meta({"plot", "backdrop", "cast", "rating"}, 2000));
}

QTEST_GUILESS_MAIN(TestTitleKey)
#include "tst_title_key.moc"
