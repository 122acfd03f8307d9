// The compiled catalogue: English texts byte for byte, the formatting operations of every language and
// the plural choice of channelsCount.

#include "l10n/app_localizations.h"
#include "l10n/catalogue.h"
#include "support/test_env.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using namespace nuvaro;

namespace {

// A file that cannot be opened ends the whole run through qFatal, not just one test. Text that is
// not valid JSON gives an empty object instead, which the size checks of the callers then catch.
QJsonObject readFixture(const QString& name)
{
    QFile file(test::sourcePath(u"tests/fixtures/l10n/"_qs + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s cannot be read", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void englishTextsMatchByteForByte();
    void textsAreConstantsSharedWithTheTable();
    // Qt Test pairs each slot ending in _data with the test of the same name and runs that test
    // once for each row.
    void lookupByKeyName_data();
    void lookupByKeyName();
    void everyLanguageHasEveryText();
    void keysWithTheSameEnglishTextStaySeparate_data();
    void keysWithTheSameEnglishTextStaySeparate();
    void operationsInEveryLanguage_data();
    void operationsInEveryLanguage();
    void channelsCount_data();
    void channelsCount();
    void integersAreWrittenPlain_data();
    void integersAreWrittenPlain();
};

void TestCatalogue::englishTextsMatchByteForByte()
{
    const QJsonObject fixture = readFixture(u"english_texts.json"_qs);
    // The number is checked on both sides, against the fixture and against the compiled keys.
    // Adding or removing a text means changing the fixture and both numbers.
    QCOMPARE(fixture.size(), 246);
    QCOMPARE(l10n::textKeyCount, 246);
    const AppLocalizationsEn en;

    QSet<QString> catalogueKeys;
    for (const l10n::KeyName& entry : l10n::keyNamesInOrder())
        catalogueKeys.insert(entry.name.toString());
    const QStringList fixtureKeys = fixture.keys();
    // Sets are compared, so the order does not matter. Equal counts alone would not notice a
    // renamed key; this does.
    QCOMPARE(catalogueKeys, QSet<QString>(fixtureKeys.begin(), fixtureKeys.end()));

    const QString site = l10n::serviceSite().toString();
    // The site is put in place of {site} below. If it were empty, a text that had lost its host
    // name could still match.
    QVERIFY(!site.isEmpty());
    for (auto it = fixture.begin(); it != fixture.end(); ++it) {
        // The fixture keeps the mark {site} instead of a host name, so it holds for whatever site
        // the catalogue was built with. Both sides are compared as UTF-8 bytes.
        const QByteArray expected = it.value().toString().replace(u"{site}"_qs, site).toUtf8();
        const std::optional<QString> actual = en.text(it.key());
        // A name the table does not know gives an empty optional, so this has to come before the
        // text is read.
        QVERIFY2(actual, qPrintable(it.key()));
        // Compared by hand rather than with QCOMPARE, so that the failure message names the key
        // along with both texts.
        if (actual->toUtf8() != expected)
            QFAIL(qPrintable(u"%1: got \"%2\", want \"%3\""_qs.arg(it.key(), *actual, QString::fromUtf8(expected))));
    }
    // The getters read the same table.
    QCOMPARE(en.buffering(), u"Buffering\u2026"_qs);
    // The getter carries an underscore because delete is a C++ keyword. The key name itself stays
    // "delete", as lookupByKeyName shows.
    QCOMPARE(en.delete_(), u"Remove"_qs);
    // This text consists of the mark alone, so after filling in, the getter must return exactly
    // the site.
    QCOMPARE(en.pairStep1Site(), site);
}

void TestCatalogue::textsAreConstantsSharedWithTheTable()
{
    const AppLocalizationsSv sv;
    // The getter and the lookup by key are two ways to one text. Comparing the data pointers
    // further down shows that they share the same characters, which equal contents alone would not
    // prove.
    const QString first = sv.settingsShort();
    const QString second = sv.text(l10n::TextKey::settingsShort);
    QCOMPARE(first, u"Inställn."_qs);
    // Both refer to the compiled text itself; nothing was copied.
    QCOMPARE(first.constData(), second.constData());
}

// The first and last names guard both ends of the ordered table. The rows that are not found show
// that a name must match as a whole and in its exact case: "addPlay" does not find "addPlaylist".
void TestCatalogue::lookupByKeyName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("text");
    QTest::newRow("first in order") << u"addPlaylist"_qs << true << u"Add playlist"_qs;
    QTest::newRow("last in order") << u"termsOfUse"_qs << true << u"Terms of use"_qs;
    QTest::newRow("C++ keyword") << u"delete"_qs << true << u"Remove"_qs;
    QTest::newRow("wrong case") << u"AddPlaylist"_qs << false << QString();
    // channelsCount exists as a method that takes a number, so it has no plain text to return and
    // must not be found by name.
    QTest::newRow("operation") << u"channelsCount"_qs << false << QString();
    QTest::newRow("empty") << QString() << false << QString();
    QTest::newRow("prefix") << u"addPlay"_qs << false << QString();
}

void TestCatalogue::lookupByKeyName()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QString, text);
    const std::optional<QString> actual = AppLocalizationsEn().text(name);
    QCOMPARE(actual.has_value(), found);
    // For names that are not found there is no text to read; dereferencing the empty optional
    // would be undefined.
    if (found)
        QCOMPARE(*actual, text);
}

void TestCatalogue::everyLanguageHasEveryText()
{
    // Goes through the languages the application itself lists, so a newly supported one is covered
    // without a change here.
    for (const QString& code : AppLocalizations::supportedLocales()) {
        const auto table = lookupAppLocalizations(code);
        for (const l10n::KeyName& entry : l10n::keyNamesInOrder()) {
            // Lookup by key returns a plain QString and has no way to report a gap, so an empty
            // text is the sign of one.
            QVERIFY2(!table->text(entry.key).isEmpty(), qPrintable(code + u": "_qs + entry.name.toString()));
            // Lookup by name has to find the same text as lookup by key, in every language and not
            // just in English.
            QCOMPARE(table->text(entry.name), std::optional<QString>(table->text(entry.key)));
        }
        // These two texts do not vary with the language: one is a fixed name, the other is the
        // configured site.
        QCOMPARE(table->xtream(), u"Xtream"_qs);
        QCOMPARE(table->pairStep1Site(), l10n::serviceSite().toString());
    }
}

// Each pair of keys has one English text but differs in the other languages listed. If the
// catalogue merged entries by their English text, "settingsShort" and "settings" would get the
// same Swedish word instead of "Inställn." and "Inställningar".
void TestCatalogue::keysWithTheSameEnglishTextStaySeparate_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<QString>("secondText");
    QTest::newRow("sv settings") << u"sv"_qs << u"settingsShort"_qs << u"settings"_qs << u"Inställn."_qs
                                 << u"Inställningar"_qs;
    QTest::newRow("de settings") << u"de"_qs << u"settingsShort"_qs << u"settings"_qs << u"Optionen"_qs
                                 << u"Einstellungen"_qs;
    // Italian and Polish need a different grammatical gender for a track than for the system
    // setting, so the endings differ.
    QTest::newRow("it automatic") << u"it"_qs << u"automaticTrack"_qs << u"system"_qs << u"Automatica"_qs
                                  << u"Automatico"_qs;
    QTest::newRow("pl automatic") << u"pl"_qs << u"automaticTrack"_qs << u"system"_qs << u"Automatyczna"_qs
                                  << u"Automatyczny"_qs;
    // The English row is the counterpart: here both keys do give the same word.
    QTest::newRow("en settings") << u"en"_qs << u"settingsShort"_qs << u"settings"_qs << u"Settings"_qs
                                 << u"Settings"_qs;
}

void TestCatalogue::keysWithTheSameEnglishTextStaySeparate()
{
    QFETCH(QString, language);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, firstText);
    QFETCH(QString, secondText);
    const auto table = lookupAppLocalizations(language);
    QCOMPARE(table->text(first), std::optional<QString>(firstText));
    QCOMPARE(table->text(second), std::optional<QString>(secondText));
}

// The rows come from the fixture, one for each language and operation: 13 languages with 8
// operations make 104 rows. The two size checks keep a language or operation from dropping out
// unnoticed, since rows that are never added cannot fail.
void TestCatalogue::operationsInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");
    const QJsonObject fixture = readFixture(u"operations.json"_qs);
    const QJsonObject forms = fixture[u"forms"_qs].toObject();
    QCOMPARE(forms.size(), 13);
    for (auto lang = forms.begin(); lang != forms.end(); ++lang) {
        const QJsonObject ops = lang.value().toObject();
        QCOMPARE(ops.size(), 8);
        // The operation name becomes part of the row and is matched again in
        // operationsInEveryLanguage(), so a new operation in the fixture needs a branch there too.
        for (auto op = ops.begin(); op != ops.end(); ++op)
            QTest::addRow("%s %s", qPrintable(lang.key()), qPrintable(op.key()))
                << lang.key() << op.key() << op.value().toString();
    }
}

void TestCatalogue::operationsInEveryLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, operation);
    QFETCH(QString, expected);
    // One set of arguments serves all languages, so the expected texts differ only by translation.
    const QJsonObject args = readFixture(u"operations.json"_qs)[u"arguments"_qs].toObject();
    auto text = [&](const char* name) { return args[QLatin1String(name)].toString(); };
    // An argument missing from the fixture comes out as 0 here, and as an empty string in the
    // lambda above, without an error of its own.
    auto number = [&](const char* name) { return qint64(args[QLatin1String(name)].toInteger()); };

    const auto t = lookupAppLocalizations(language);
    QString actual;
    // Maps the fixture's name to the method to call. A name without a branch fails the row instead
    // of comparing an empty text. channelsCount has no branch, as it has its own table below.
    if (operation == u"aboutVersion")
        actual = t->aboutVersion(text("version"));
    else if (operation == u"cloudImportItems")
        actual = t->cloudImportItems(number("count"));
    else if (operation == u"cloudImportProgress")
        actual = t->cloudImportProgress(text("name"), number("index"), number("total"));
    else if (operation == u"episodeLabel")
        actual = t->episodeLabel(number("season"), number("episode"));
    else if (operation == u"pairValid")
        actual = t->pairValid(text("remaining"));
    else if (operation == u"resumeQuestionBody")
        actual = t->resumeQuestionBody(text("position"));
    else if (operation == u"seasonLabel")
        actual = t->seasonLabel(number("season"));
    else if (operation == u"updateBody")
        actual = t->updateBody(text("version"));
    else
        QFAIL(qPrintable(u"unknown operation "_qs + operation));
    QCOMPARE(actual.toUtf8(), expected.toUtf8());
}

void TestCatalogue::channelsCount_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");
    // The expected texts are UTF-16 literals because they hold Arabic, Chinese and accented
    // letters; the language codes are plain ASCII.
    struct Row {
        const char* language;
        qint64 count;
        const char16_t* expected;
    };
    // The counts sit at the edges of the plural rules. In Arabic 103 leaves 3 after division by
    // 100 and takes the few form, 1011 leaves 11 and takes many, while 102 leaves 2 but is not the
    // exact number 2, so it falls to other. In Polish 22 is few, but 112 ends in 12 and is many,
    // and so is 21, because only 1 itself takes one.
    const Row rows[] = {
        {"en", 1, u"1 channel"},
        {"en", 2, u"2 channels"},
        {"en", 21, u"21 channels"},
        {"en", 1200, u"1200 channels"},
        {"en", 0, u"0 channels"},
        // Arabic: exact zero, one and two forms; then few for 3..10 and many for 11..99 (mod 100).
        {"ar", 0, u"لا توجد قنوات"},
        {"ar", 1, u"قناة واحدة"},
        {"ar", 2, u"قناتان"},
        {"ar", 3, u"3 قنوات"},
        {"ar", 10, u"10 قنوات"},
        {"ar", 11, u"11 قناة"},
        {"ar", 99, u"99 قناة"},
        {"ar", 100, u"100 قناة"},
        {"ar", 102, u"102 قناة"},
        {"ar", 103, u"103 قنوات"},
        {"ar", 1011, u"1011 قناة"},
        // Polish: no two form, so 2 takes few; whole numbers other than 1 are few or many.
        {"pl", 1, u"1 kanał"},
        {"pl", 2, u"2 kanały"},
        {"pl", 3, u"3 kanały"},
        {"pl", 4, u"4 kanały"},
        {"pl", 22, u"22 kanały"},
        {"pl", 104, u"104 kanały"},
        {"pl", 5, u"5 kanałów"},
        {"pl", 11, u"11 kanałów"},
        {"pl", 12, u"12 kanałów"},
        {"pl", 13, u"13 kanałów"},
        {"pl", 14, u"14 kanałów"},
        {"pl", 21, u"21 kanałów"},
        {"pl", 112, u"112 kanałów"},
        {"pl", 0, u"0 kanałów"},
        // Icelandic: one when the count ends in 1 but not in 11.
        {"is", 1, u"1 rás"},
        {"is", 21, u"21 rás"},
        {"is", 101, u"101 rás"},
        {"is", 11, u"11 rásir"},
        {"is", 111, u"111 rásir"},
        {"is", 2, u"2 rásir"},
        {"zh", 1, u"1 个频道"},
        {"zh", 2, u"2 个频道"},
        {"da", 1, u"1 kanal"},
        {"da", 5, u"5 kanaler"},
        {"nb", 1, u"1 kanal"},
        {"nb", 5, u"5 kanaler"},
        {"sv", 1, u"1 kanal"},
        {"sv", 5, u"5 kanaler"},
        {"de", 1, u"1 Sender"},
        {"de", 7, u"7 Sender"},
        {"fi", 1, u"1 kanava"},
        {"fi", 7, u"7 kanavaa"},
        {"it", 1, u"1 canale"},
        {"it", 7, u"7 canali"},
        {"es", 1, u"1 canal"},
        {"es", 7, u"7 canales"},
        {"fr", 1, u"1 chaîne"},
        {"fr", 7, u"7 chaînes"},
        // CLDR puts French 0 into one; the one form carries the count, so 0 does not read as 1.
        {"fr", 0, u"0 chaîne"},
        // Multiples of a million are many in Spanish, French and Italian, which give no many form.
        {"es", 1000000, u"1000000 canales"},
        {"fr", 2000000, u"2000000 chaînes"},
        {"it", 3000000, u"3000000 canali"},
    };
    // Language and count name the row, for example "pl 22", so a failure points straight at the
    // rule that broke. The cast makes the argument match %lld.
    for (const Row& row : rows)
        QTest::addRow("%s %lld", row.language, static_cast<long long>(row.count))
            << QString::fromLatin1(row.language) << row.count << QString::fromUtf16(row.expected);
}

void TestCatalogue::channelsCount()
{
    QFETCH(QString, language);
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    // The whole text is compared, so both the chosen form and the way the number is written must
    // be right.
    QCOMPARE(lookupAppLocalizations(language)->channelsCount(count), expected);
}

// A negative number and one of seven digits show that the sign is a plain hyphen in front and that
// no thousands separator is put in.
void TestCatalogue::integersAreWrittenPlain_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en") << u"en"_qs << u"Season -3 · 1234567"_qs;
    // Arabic and Chinese keep the digits 0 to 9.
    QTest::newRow("ar") << u"ar"_qs << u"الموسم -3 · 1234567"_qs;
    // The season stands between two characters here, so the place of the number comes from the
    // translated text, not from the order of the arguments.
    QTest::newRow("zh") << u"zh"_qs << u"第 -3 季 · 1234567"_qs;
}

void TestCatalogue::integersAreWrittenPlain()
{
    QFETCH(QString, language);
    QFETCH(QString, expected);
    QCOMPARE(lookupAppLocalizations(language)->episodeLabel(-3, 1234567), expected);
}

// No window is needed for texts, so the test runs on a QCoreApplication and works without a
// display.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_l10n_catalogue.moc"
