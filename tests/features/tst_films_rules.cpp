// The rules of the films and series pages that the screens only bind to: the artwork's address
// test and placeholder (hash, hue, initials), the catalogue's columns, the shelves' sizes and
// scroll targets, the choice of the top ten, the clock text of a stored position, and the category
// column's layout, labels and up/down moves.

#include "features/films/media_artwork.h"
#include "features/films/media_layout.h"
#include "features/films/top_ten_hero.h"

#include <QTest>

using namespace nuvaro;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The fields of a description, set one by one.
struct Meta {
    MediaMetadata::Fields f{};
    Meta& plot(const QString& v) { f.plot = v; return *this; }
    Meta& poster(const QString& v) { f.poster = v; return *this; }
    Meta& backdrop(const QString& v) { f.backdrop = v; return *this; }
    Meta& year(int v) { f.year = v; return *this; }
    Meta& rating(double v) { f.rating = v; return *this; }
};

LibraryChannel film(const QString& id, const QString& name, const Meta& fields,
                    std::optional<QString> logo = std::nullopt)
{
    LibraryChannel e;
    e.id = id;
    e.name = name;
    e.kind = QStringLiteral("vod");
    e.metadata = MediaMetadata(fields.f);
    e.logo = std::move(logo);
    return e;
}

QStringList ids(const QList<LibraryChannel>& entries)
{
    QStringList out;
    for (const LibraryChannel& e : entries)
        out << e.id;
    return out;
}

const QString kPoster = QStringLiteral("https://img.example/p.jpg");

}  // namespace

class TestFilmsRules : public QObject {
    Q_OBJECT
private slots:
    void placeholderHashAndHue_data();
    void placeholderHashAndHue();
    void initials_data();
    void initials();
    void placeholderColours();
    void pictureUri_data();
    void pictureUri();
    void catalogueColumns_data();
    void catalogueColumns();
    void shelfSizes();
    void revealTargets_data();
    void revealTargets();
    void coverCrop();
    void topTenKeepsTheFirstOfATitle();
    void topTenPictureRule();
    void topTenOrder();
    void positionClock_data();
    void positionClock();
    void categoryLayout_data();
    void categoryLayout();
    void categoryLabels();
    void categorySteps();
};

void TestFilmsRules::placeholderHashAndHue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("hash");
    QTest::addColumn<int>("hue");
    QTest::newRow("A") << "A" << 282u << 282;
    QTest::newRow("Aa") << "Aa" << 8839u << 199;
    QTest::newRow("Ab") << "Ab" << 8840u << 200;
    QTest::newRow("empty") << "" << 7u << 7;
    // A code point outside the basic plane counts whole: 7 × 31 + 0x1D49C, not its two halves.
    QTest::newRow("astral") << QString::fromUcs4(U"\U0001D49C") << uint((7 * 31 + 0x1D49C) & 0xFFFFF)
                            << int(((7 * 31 + 0x1D49C) & 0xFFFFF) % 360);
}

void TestFilmsRules::placeholderHashAndHue()
{
    QFETCH(QString, name);
    QFETCH(uint, hash);
    QFETCH(int, hue);
    QCOMPARE(artwork::placeholderHash(name), hash);
    QCOMPARE(artwork::placeholderHue(name), hue);
    // A long name stays within 20 bits, so the sum never overflows.
    QVERIFY(artwork::placeholderHash(QString(5000, QChar(0xFFFF))) <= 0xFFFFFu);
}

void TestFilmsRules::initials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<int>("hue");  // -1: not checked
    QTest::newRow("brackets and year") << "The Matrix (1999) [4K]" << "TM" << 41;
    QTest::newRow("accented") << "Édith Piaf" << "ÉP" << -1;
    QTest::newRow("one word") << "dune" << "D" << -1;
    QTest::newRow("digits count") << "24: Legacy" << "2L" << -1;
    QTest::newRow("only spaces and dashes") << "  - -- " << "" << -1;
    QTest::newRow("only a bracketed part") << "[HD]" << "" << -1;
    QTest::newRow("astral letter, upper-cased whole")
        << QString::fromUcs4(U"\U00010428x y") << QString::fromUcs4(U"\U00010400Y") << -1;
    QTest::newRow("cjk") << "千と千尋 の神隠し" << "千の" << -1;
}

void TestFilmsRules::initials()
{
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QFETCH(int, hue);
    QCOMPARE(artwork::initials(name), initials);
    if (hue >= 0)
        QCOMPARE(artwork::placeholderHue(name), hue);
}

void TestFilmsRules::placeholderColours()
{
    const QColor start = artwork::placeholderStart(282);
    const QColor end = artwork::placeholderEnd(282);
    QCOMPARE(start.hslHue(), 282);
    QCOMPARE(qRound(start.hslSaturationF() * 100), 45);
    QCOMPARE(qRound(start.lightnessF() * 100), 26);
    QCOMPARE(end.hslHue(), (282 + 40) % 360);
    QCOMPARE(qRound(end.hslSaturationF() * 100), 50);
    QCOMPARE(qRound(end.lightnessF() * 100), 12);
    QCOMPARE(start.alpha(), 255);
    QCOMPARE(artwork::placeholderEnd(350).hslHue(), 30);  // wraps past 360
}

void TestFilmsRules::pictureUri_data()
{
    QTest::addColumn<std::optional<QString>>("picture");
    QTest::addColumn<QString>("poster");
    QTest::addColumn<QString>("logo");
    QTest::addColumn<QString>("expected");
    const std::optional<QString> none;
    QTest::newRow("poster") << none << kPoster << "http://logo.example/l.png" << kPoster;
    QTest::newRow("logo when no poster") << none << "" << "http://logo.example/l.png" << "http://logo.example/l.png";
    QTest::newRow("picture wins") << std::optional<QString>("https://a.example/x.png") << kPoster << "" << "https://a.example/x.png";
    QTest::newRow("user info") << none << "https://user:pw@img.example/p.jpg" << "" << "";
    QTest::newRow("ftp") << none << "ftp://img.example/p.jpg" << "" << "";
    QTest::newRow("no host") << none << "http:///p.jpg" << "" << "";
    QTest::newRow("relative") << none << "/p.jpg" << "" << "";
    QTest::newRow("file") << none << "file:///etc/passwd" << "" << "";
    QTest::newRow("nothing") << none << "" << "" << "";
}

void TestFilmsRules::pictureUri()
{
    QFETCH(std::optional<QString>, picture);
    QFETCH(QString, poster);
    QFETCH(QString, logo);
    QFETCH(QString, expected);
    Meta fields;
    if (!poster.isEmpty())
        fields.poster(poster);
    const LibraryChannel e = film("f", "Film", fields, logo.isEmpty() ? std::nullopt : std::optional<QString>(logo));
    QCOMPARE(artwork::pictureUri(e, picture).value_or(QString()), expected);
    QCOMPARE(ArtworkRules::pictureUri(picture.value_or(QString()), poster, logo), expected);
}

void TestFilmsRules::catalogueColumns_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<qreal>("tileLimit");
    QTest::addColumn<qreal>("tileHeight");
    QTest::newRow("1000") << 1000.0 << 6 << 160.0 << 230.0;
    QTest::newRow("700") << 700.0 << 4 << 160.0 << 230.0;
    QTest::newRow("600") << 600.0 << 3 << 190.0 << 270.0;
    QTest::newRow("40, narrower than the insets") << 40.0 << 1 << 190.0 << 270.0;
    QTest::newRow("huge") << 1e7 << 1000 << 160.0 << 230.0;
}

void TestFilmsRules::catalogueColumns()
{
    QFETCH(qreal, width);
    QFETCH(int, columns);
    QFETCH(qreal, tileLimit);
    QFETCH(qreal, tileHeight);
    QCOMPARE(catalogue::columns(width), columns);
    QCOMPARE(catalogue::tileWidthLimit(width), tileLimit);
    QCOMPARE(catalogue::tileHeight(width), tileHeight);
    // Left on a first-column tile leaves the grid; on any other it moves within it.
    for (int i = 0; i < 3 * columns && i < 40; ++i)
        QCOMPARE(catalogue::firstColumn(i, columns), i % columns == 0);
}

void TestFilmsRules::shelfSizes()
{
    QCOMPARE(shelves::posterHeight(720, false), 210.0);
    QCOMPARE(shelves::posterHeight(400, false), 152.0);
    QCOMPARE(shelves::posterHeight(300, false), 140.0);
    QCOMPARE(shelves::posterHeight(720, true), 200.0);
    QCOMPARE(shelves::posterWidth(210), 147.0);
    QCOMPARE(shelves::heroHeight(720, 1280), 696.0);
    QCOMPARE(shelves::heroHeight(200, 1280), 300.0);
    QCOMPARE(shelves::heroHeight(2000, 3000), 1000.0);
    QCOMPARE(shelves::heroHeight(1200, 600), 630.0);  // portrait: 1.05 × W
    QCOMPARE(shelves::heroHeight(1200, 200), 300.0);
}

void TestFilmsRules::revealTargets_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<qreal>("offset");
    QTest::addColumn<qreal>("expected");  // -1: no scroll
    // Posters 147 wide, 14 apart, a view of 1000 and a row that scrolls up to 3000.
    QTest::newRow("first poster in view") << 0 << 0.0 << -1.0;
    QTest::newRow("poster 5 in view") << 5 << 0.0 << -1.0;
    // Poster 6: x = 4 + 6 × 161 = 970, its right edge + 24 = 1141.
    QTest::newRow("poster 6 beyond the right") << 6 << 0.0 << 141.0;
    QTest::newRow("back to poster 2 from far right") << 2 << 800.0 << 322.0;
    QTest::newRow("first poster from the right") << 0 << 500.0 << 0.0;
    // Poster 23: x = 4 + 23 × 161 = 3707, its right edge + 24 = 3878.
    QTest::newRow("last poster") << 23 << 0.0 << 2878.0;
}

void TestFilmsRules::revealTargets()
{
    QFETCH(int, index);
    QFETCH(qreal, offset);
    QFETCH(qreal, expected);
    const std::optional<qreal> target = shelves::revealTarget(index, 147, offset, 1000, 3000);
    QCOMPARE(target.value_or(-1), expected);
    QCOMPARE(shelves::revealTarget(6, 147, 0, 1000, 100).value_or(-1), 100.0);  // clamped to the range
}

void TestFilmsRules::coverCrop()
{
    // A 360 × 540 poster in a 147 × 210 box: the height is cut a little, centred.
    const QRectF crop = nuvaro::coverCrop(360, 540, 147, 210, 0.5);
    QCOMPARE(crop.width(), 1.0);
    QVERIFY(qAbs(crop.height() - (210.0 / (147.0 / 360.0)) / 540.0) < 1e-9);
    QVERIFY(qAbs(crop.y() - (1 - crop.height()) / 2) < 1e-9);
    // A wide backdrop in a tall box, aligned at the top: the sides are cut, nothing at the top.
    const QRectF top = nuvaro::coverCrop(1600, 900, 500, 900, 0);
    QCOMPARE(top.y(), 0.0);
    QVERIFY(qAbs(top.width() - 500.0 / 1600.0) < 1e-9);
    QVERIFY(qAbs(top.x() - (1 - top.width()) / 2) < 1e-9);
    QCOMPARE(nuvaro::coverCrop(0, 0, 100, 100, 0.5), QRectF(0, 0, 1, 1));
}

void TestFilmsRules::topTenKeepsTheFirstOfATitle()
{
    // The same title in two shelves: the first one met wins even with the lower rating.
    const QList<LibraryChannel> entries = {
        film("a", "Dune (2021)", Meta().poster(kPoster).rating(6.0)),
        film("b", "Alien", Meta().poster(kPoster).rating(7.0)),
        film("c", "DE - Dune [4K]", Meta().poster(kPoster).rating(9.5)),
    };
    QCOMPARE(ids(pickTopTen(entries)), (QStringList{"b", "a"}));
}

void TestFilmsRules::topTenPictureRule()
{
    const QList<LibraryChannel> entries = {
        // A backdrop that cannot be used is not replaced by the poster behind it.
        film("bad-backdrop", "One", Meta().poster(kPoster).backdrop("ftp://x.example/b.jpg").rating(9.0)),
        // The logo serves when there is no backdrop and no poster.
        film("logo", "Two", Meta().rating(8.0), "https://logo.example/l.png"),
        film("no-picture", "Three", Meta().rating(8.5)),
        film("unrated", "Four", Meta().poster(kPoster)),
        film("zero", "Five", Meta().poster(kPoster).rating(0.0)),
        // Skipped entries claim no title key: a later "One" still gets in.
        film("one-again", "One", Meta().poster(kPoster).rating(7.0)),
    };
    QCOMPARE(ids(pickTopTen(entries)), (QStringList{"logo", "one-again"}));
}

void TestFilmsRules::topTenOrder()
{
    QList<LibraryChannel> entries = {
        film("r7", "A", Meta().poster(kPoster).year(2001).rating(7.0)),
        film("r8-plain", "B", Meta().poster(kPoster).year(2020).rating(8.0)),
        film("r8-plot", "C", Meta().plot("p").poster(kPoster).year(1990).rating(8.0)),
        film("r8-full", "D", Meta().plot("p").poster(kPoster).backdrop(kPoster).year(1980).rating(8.0)),
        film("r7-new", "E", Meta().poster(kPoster).year(2024).rating(7.0)),
        film("r7-noyear", "F", Meta().poster(kPoster).rating(7.0)),
        film("r7-tie", "G", Meta().poster(kPoster).year(2001).rating(7.0)),
    };
    QCOMPARE(ids(pickTopTen(entries)),
             (QStringList{"r8-full", "r8-plot", "r8-plain", "r7-new", "r7", "r7-tie", "r7-noyear"}));
    // At most ten.
    entries.clear();
    for (int i = 0; i < 30; ++i)
        entries << film(QString::number(i), QStringLiteral("Title %1").arg(i), Meta().poster(kPoster).rating(1.0 + i % 9));
    const QList<LibraryChannel> top = pickTopTen(entries);
    QCOMPARE(top.size(), 10);
    QCOMPARE(top.first().metadata.rating(), std::optional<double>(9.0));
}

void TestFilmsRules::positionClock_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("60 s") << qint64(60'000) << "1 min";
    QTest::newRow("61 s") << qint64(61'000) << "1 min";
    QTest::newRow("59:59.999") << qint64(3'599'999) << "59 min";
    QTest::newRow("1:02:05") << qint64(3'725'000) << "1:02:05";
    QTest::newRow("10 h") << qint64(36'000'000) << "10:00:00";
    QTest::newRow("1 h exactly") << qint64(3'600'000) << "1:00:00";
}

void TestFilmsRules::positionClock()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(nuvaro::positionClock(ms), text);
}

void TestFilmsRules::categoryLayout_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("layout");
    const int column = int(categories::Layout::Column), chips = int(categories::Layout::Chips),
              button = int(categories::Layout::Button);
    QTest::newRow("compact wins") << true << true << 2000.0 << chips;
    QTest::newRow("wide at 480") << false << true << 480.0 << column;
    QTest::newRow("wide just below 480") << false << true << 479.0 << button;
    QTest::newRow("not wide at 719") << false << false << 719.0 << button;
    QTest::newRow("not wide at 720") << false << false << 720.0 << column;
}

void TestFilmsRules::categoryLayout()
{
    QFETCH(bool, compact);
    QFETCH(bool, wide);
    QFETCH(qreal, width);
    QFETCH(int, layout);
    QCOMPARE(int(categories::layout(compact, wide, width)), layout);
}

void TestFilmsRules::categoryLabels()
{
    QCOMPARE(categories::label(std::nullopt, "All groups", "Ungrouped"), QString("All groups"));
    QCOMPARE(categories::label(QString(), "All groups", "Ungrouped"), QString("Ungrouped"));
    QCOMPARE(categories::label(QString("<b>News</b>"), "All groups", "Ungrouped"), QString("<b>News</b>"));
    // The marker of "nothing chosen yet" is neither all groups nor ungrouped.
    QCOMPARE(categories::noneMarker().size(), 5);
    QCOMPARE(categories::noneMarker().at(0), QChar(0));
    QCOMPARE(MediaLayout::categoryLabel(true, "x", "All", "None"), QString("All"));
}

void TestFilmsRules::categorySteps()
{
    // Rows 48 high; a pin button (not a row) is never a candidate, so steps from it land on the
    // rows above and below its own.
    QList<QRectF> rows;
    for (int i = 0; i < 5; ++i)
        rows << QRectF(8, 4 + i * 48, 284, 48);
    // Given out of order (as the focus chain may list them).
    QList<QRectF> shuffled = {rows[3], rows[0], rows[4], rows[1], rows[2]};
    QCOMPARE(categories::step(shuffled, rows[2], true), 0);   // rows[3]
    QCOMPARE(categories::step(shuffled, rows[2], false), 3);  // rows[1]
    QCOMPARE(categories::step(shuffled, rows[4], true), -1);  // the end: the key is consumed, nothing moves
    QCOMPARE(categories::step(shuffled, rows[0], false), -1);
    const QRectF pin(240, 4 + 2 * 48 + 8, 32, 32);
    QCOMPARE(categories::step(shuffled, pin, true), 0);
    QCOMPARE(categories::step(shuffled, pin, false), 3);
    // Less than a pixel apart does not count as above or below.
    QCOMPARE(categories::step({QRectF(0, 0.5, 10, 48)}, QRectF(0, 0, 10, 48), true), -1);
    QCOMPARE(categories::step({}, rows[0], true), -1);
}

QTEST_GUILESS_MAIN(TestFilmsRules)
#include "tst_films_rules.moc"
