/*
 * Checks how a branding is read from JSON, written back as JSON, kept as a preference and
 * announced to listeners. Branding::from is fed raw texts from a table, while BrandingState runs
 * against a library fixture whose store holds the preference. Both tests of the state build their
 * own fixture and state, so nothing carries over from one test or row to the next. The store and
 * the state work through tasks, which runTask drives, so each check comes after the write or read
 * it depends on.
 */
#include "cloud/branding.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTest>

using namespace nuvaro;
using nuvaro::test::runTask;

// Makes the optional text known to Qt's meta-type system, through which the data columns below are
// stored and fetched.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestCloudBranding : public QObject {
    Q_OBJECT
private slots:
    void from_data();
    void from();
    void jsonFormRoundTrips();
    void setNotifiesOnChangeAndWritesEveryTime();
    void loadRestoresTheStoredBranding_data();
    void loadRestoresTheStoredBranding();
};

namespace {
const std::optional<QString> none;
// Reads the literal as UTF-8, because one row expects a letter outside ASCII; read as Latin-1 it
// would become two wrong characters.
std::optional<QString> some(const char* s) { return QString::fromUtf8(s); }
}  // namespace

void TestCloudBranding::from_data()
{
    QTest::addColumn<QString>("json");
    // False means that from() gives no branding at all; the three columns after it are then not
    // compared.
    QTest::addColumn<bool>("present");
    QTest::addColumn<std::optional<QString>>("logo");
    QTest::addColumn<std::optional<QString>>("bottom");
    QTest::addColumn<std::optional<QString>>("agent");

    // The address prefix is 24 characters long, so 276 letters bring it to exactly 300, the
    // longest logo accepted; long301 is one over.
    const QString long300 = QStringLiteral("https://cdn.example.com/") + QString(300 - 24, QLatin1Char('a'));
    const QString long301 = long300 + QLatin1Char('a');

    QTest::newRow("all three") << R"({"logo_url":"https://cdn.example.com/l.png","bottom_line":"Hotel Aurora","user_agent":"Aurora/1.0"})"
                               << true << some("https://cdn.example.com/l.png") << some("Hotel Aurora") << some("Aurora/1.0");
    QTest::newRow("not an object") << R"(["https://cdn.example.com/l.png"])" << false << none << none << none;
    QTest::newRow("null") << "null" << false << none << none << none;
    // Each member fails in its own way: wrong scheme, blank text, wrong type. With none left the
    // result is no branding, not a branding with three empty members.
    QTest::newRow("nothing usable") << R"({"logo_url":"http://x.example/l.png","bottom_line":"  ","user_agent":7})"
                                    << false << none << none << none;
    // Members are judged one by one: a refused logo is dropped and the line beside it stays.
    QTest::newRow("logo over http, line stays") << R"({"logo_url":"http://cdn.example.com/l.png","bottom_line":"Line"})"
                                                << true << none << some("Line") << none;
    QTest::newRow("logo with user info") << R"({"logo_url":"https://me:pw@cdn.example.com/l.png","bottom_line":"Line"})"
                                         << true << none << some("Line") << none;
    QTest::newRow("logo without host") << R"({"logo_url":"https:///l.png","bottom_line":"Line"})" << true << none
                                       << some("Line") << none;
    QTest::newRow("logo of 300 characters")
        << QStringLiteral(R"({"logo_url":"%1"})").arg(long300) << true << std::optional<QString>(long300) << none << none;
    QTest::newRow("logo of 301 characters") << QStringLiteral(R"({"logo_url":"%1","bottom_line":"Line"})").arg(long301)
                                            << true << none << some("Line") << none;
    QTest::newRow("logo trimmed") << R"({"logo_url":"  https://cdn.example.com/l.png "})" << true
                                  << some("https://cdn.example.com/l.png") << none << none;
    QTest::newRow("line trimmed") << R"({"bottom_line":"  Hotel Aurora  "})" << true << none << some("Hotel Aurora") << none;
    // In the raw literal the backslash and n reach the JSON parser as an escape, so the parsed
    // line holds a real line break. The line is refused whole, not cleaned.
    QTest::newRow("line with a line break") << R"({"bottom_line":"Hotel\nAurora"})" << false << none << none << none;
    // An ordinary literal, since the DEL byte itself must be in the text. JSON allows it
    // unescaped, so the text parses and the refusal comes from the branding reader.
    QTest::newRow("line with DEL") << "{\"bottom_line\":\"Hotel\x7f\"}" << false << none << none << none;
    QTest::newRow("line of 120") << QStringLiteral(R"({"bottom_line":"%1"})").arg(QString(120, QLatin1Char('b'))) << true
                                 << none << std::optional<QString>(QString(120, QLatin1Char('b'))) << none;
    // One character over the limit drops the line; it is not cut to 120.
    QTest::newRow("line of 121") << QStringLiteral(R"({"bottom_line":"%1"})").arg(QString(121, QLatin1Char('b'))) << false
                                 << none << none << none;
    QTest::newRow("line not ASCII is fine") << R"({"bottom_line":"Välkommen"})" << true << none << some("Välkommen") << none;
    // Unlike the bottom line, the user agent must be ASCII. Its refusal leaves the other two
    // members alone.
    QTest::newRow("agent not ASCII, others kept")
        << R"({"logo_url":"https://cdn.example.com/l.png","bottom_line":"Line","user_agent":"Agént/1"})" << true
        << some("https://cdn.example.com/l.png") << some("Line") << none;
    QTest::newRow("agent of 201") << QStringLiteral(R"({"user_agent":"%1"})").arg(QString(201, QLatin1Char('u'))) << false
                                  << none << none << none;
    QTest::newRow("agent alone") << R"({"user_agent":" Box/2 "})" << true << none << none << some("Box/2");
}

void TestCloudBranding::from()
{
    QFETCH(QString, json);
    QFETCH(bool, present);
    QFETCH(std::optional<QString>, logo);
    QFETCH(std::optional<QString>, bottom);
    QFETCH(std::optional<QString>, agent);

    const auto value = parseJson(json.toUtf8());
    // A row with broken JSON stops here, so it can't pass for a refused branding.
    QVERIFY(value);
    const auto branding = Branding::from(*value);
    QCOMPARE(branding.has_value(), present);
    // Rows without a branding end here; reading members of an empty optional would be undefined.
    if (!branding)
        return;
    QCOMPARE(branding->logoUrl, logo);
    QCOMPARE(branding->bottomLine, bottom);
    QCOMPARE(branding->userAgent, agent);
}

void TestCloudBranding::jsonFormRoundTrips()
{
    const Branding b{QStringLiteral("https://cdn.example.com/l.png"), std::nullopt, QStringLiteral("Box/2")};
    // A missing member is written as null, not left out, and from() reads that null back as
    // missing.
    const char* expected = R"({"logo_url":"https://cdn.example.com/l.png","bottom_line":null,"user_agent":"Box/2"})";
    QCOMPARE(toQString(b.toJson().dump()), QString::fromLatin1(expected));
    QCOMPARE(Branding::from(b.toJson()), std::optional<Branding>(b));
}

void TestCloudBranding::setNotifiesOnChangeAndWritesEveryTime()
{
    test::LibraryFixture library;
    BrandingState state;
    // Attached before the first set, so the count covers every change made in this test.
    QSignalSpy changed(&state, &BrandingState::changed);
    const QString key = QString::fromLatin1(BrandingState::kPreference);
    const Branding b{std::nullopt, QStringLiteral("Hotel Aurora"), std::nullopt};

    runTask(state.set(b, library.store()));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(state.bottomLine(), QStringLiteral("Hotel Aurora"));
    const char* stored = R"({"logo_url":null,"bottom_line":"Hotel Aurora","user_agent":null})";
    QCOMPARE(runTask(library.store().preference(key)), std::optional<QString>(QString::fromLatin1(stored)));

    // The same value again: no second notification, but the preference is written again.
    runTask(library.store().setPreference(key, QStringLiteral("overwritten")));
    runTask(state.set(b, library.store()));
    QCOMPARE(changed.count(), 1);
    // The store held another text just before, so this match shows that set writes even when the
    // value is unchanged.
    QCOMPARE(runTask(library.store().preference(key)), std::optional<QString>(QString::fromLatin1(stored)));

    // None clears the value and leaves the empty text.
    runTask(state.set(std::nullopt, library.store()));
    QCOMPARE(changed.count(), 2);
    QVERIFY(!state.present());
    // The preference still exists, with an empty text; a removed one would give nullopt.
    QCOMPARE(runTask(library.store().preference(key)), std::optional<QString>(QString()));
}

void TestCloudBranding::loadRestoresTheStoredBranding_data()
{
    QTest::addColumn<QString>("stored");  // "<absent>" for no preference
    QTest::addColumn<bool>("kept");       // the earlier branding stays
    QTest::addColumn<QString>("line");    // the bottom line afterwards

    // The padded line comes back trimmed, so stored text is cleaned on loading too.
    QTest::newRow("stored branding") << R"({"logo_url":null,"bottom_line":" Stored ","user_agent":null})" << false
                                     << "Stored";
    QTest::newRow("absent") << "<absent>" << true << "Earlier";
    QTest::newRow("empty") << "" << true << "Earlier";
    // Text that can't be parsed leaves the earlier branding in place, while the next row parses,
    // yields nothing usable and so clears it.
    QTest::newRow("damaged text") << R"({"bottom_line":"Sto)" << true << "Earlier";
    QTest::newRow("nothing usable clears") << R"({"bottom_line":""})" << false << "";
}

void TestCloudBranding::loadRestoresTheStoredBranding()
{
    QFETCH(QString, stored);
    QFETCH(bool, kept);
    QFETCH(QString, line);

    test::LibraryFixture library;
    BrandingState state;
    // Gives the state a value to lose, so that a kept branding and a cleared one can be told
    // apart. It also writes the preference that the next step removes or replaces.
    runTask(state.set(Branding{std::nullopt, QStringLiteral("Earlier"), std::nullopt}, library.store()));
    if (stored == QLatin1String("<absent>"))
        library.scalar(QStringLiteral("DELETE FROM preferences"));
    else
        runTask(library.store().setPreference(QString::fromLatin1(BrandingState::kPreference), stored));

    // Created after the set above, so only a notification from load is counted.
    QSignalSpy changed(&state, &BrandingState::changed);
    runTask(state.load(library.store()));
    QCOMPARE(changed.count(), kept ? 0 : 1);
    QCOMPARE(state.bottomLine(), line);
}

// Runs the slots under a QCoreApplication without any GUI. The moc output is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCloudBranding)
#include "tst_cloud_branding.moc"
