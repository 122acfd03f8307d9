// Finding the table of a locale, the language list and the choice of a first language.

#include "l10n/app_localizations.h"

#include <QTest>

#include <typeinfo>

using namespace nuvaro;

// Checks which table a locale string leads to and which language a list of preferences ends in.
// Slots ending in _data fill rows, and the slot of the same name without the suffix runs once per
// row and fetches the columns by name. Similar inputs go through four different rules:
// lookupAppLocalizations drops script and region or throws, isSupported answers with a bool,
// appLanguageName wants the exact code and otherwise gives English, and pickLanguage also reads nn
// and no as nb. The rows share no state, so their order does not matter.
class TestLookup : public QObject {
    Q_OBJECT
private slots:
    void lookupByLocale_data();
    void lookupByLocale();
    void unsupportedLocaleFails_data();
    void unsupportedLocaleFails();
    void isSupported_data();
    void isSupported();
    void listsKeepTheirOwnOrder();
    void appLanguageName_data();
    void appLanguageName();
    void pickLanguage_data();
    void pickLanguage();
};

void TestLookup::lookupByLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<QString>("className");
    // On a reference to a polymorphic object typeid gives the class of the object itself, not
    // AppLocalizations, so every temporary yields the name of its own table class. That name's
    // spelling depends on the compiler, so it has to come from real objects.
    const auto cls = [](const AppLocalizations& t) { return QString::fromLatin1(typeid(t).name()); };
    QTest::newRow("en_US") << u"en_US"_qs << u"en"_qs << cls(AppLocalizationsEn());
    QTest::newRow("en_GB") << u"en_GB"_qs << u"en"_qs << cls(AppLocalizationsEn());
    QTest::newRow("zh_Hant_TW") << u"zh_Hant_TW"_qs << u"zh"_qs << cls(AppLocalizationsZh());
    QTest::newRow("zh-Hans-CN") << u"zh-Hans-CN"_qs << u"zh"_qs << cls(AppLocalizationsZh());
    QTest::newRow("sv_FI") << u"sv_FI"_qs << u"sv"_qs << cls(AppLocalizationsSv());
    QTest::newRow("ar") << u"ar"_qs << u"ar"_qs << cls(AppLocalizationsAr());
    QTest::newRow("da") << u"da"_qs << u"da"_qs << cls(AppLocalizationsDa());
    QTest::newRow("de") << u"de"_qs << u"de"_qs << cls(AppLocalizationsDe());
    QTest::newRow("es") << u"es"_qs << u"es"_qs << cls(AppLocalizationsEs());
    QTest::newRow("fi") << u"fi"_qs << u"fi"_qs << cls(AppLocalizationsFi());
    QTest::newRow("fr") << u"fr"_qs << u"fr"_qs << cls(AppLocalizationsFr());
    QTest::newRow("is") << u"is"_qs << u"is"_qs << cls(AppLocalizationsIs());
    QTest::newRow("it") << u"it"_qs << u"it"_qs << cls(AppLocalizationsIt());
    QTest::newRow("nb_NO") << u"nb_NO"_qs << u"nb"_qs << cls(AppLocalizationsNb());
    QTest::newRow("pl") << u"pl"_qs << u"pl"_qs << cls(AppLocalizationsPl());
}

void TestLookup::lookupByLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, localeName);
    QFETCH(QString, className);
    const auto table = lookupAppLocalizations(locale);
    QCOMPARE(table->localeName(), localeName);
    // The dereference matters: typeid of the pointer would name the pointer type, which is the
    // same in every row. The code alone would not notice a different class that reports the same
    // localeName.
    QCOMPARE(QString::fromLatin1(typeid(*table).name()), className);
}

void TestLookup::unsupportedLocaleFails_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("pt") << u"pt"_qs << u"\"pt\""_qs;
    // The message carries the normalised form, so the hyphen comes back as an underscore.
    QTest::newRow("pt-BR") << u"pt-BR"_qs << u"\"pt_BR\""_qs;
    // Lookup does not turn to nb for nn, although pickLanguage does.
    QTest::newRow("nn_NO") << u"nn_NO"_qs << u"\"nn_NO\""_qs;
    QTest::newRow("no") << u"no"_qs << u"\"no\""_qs;
    // The message shows the canonical language code.
    QTest::newRow("iw_IL") << u"iw_IL"_qs << u"\"he_IL\""_qs;
    QTest::newRow("upper case") << u"EN"_qs << u"\"EN\""_qs;
    QTest::newRow("empty") << QString() << u"\"\""_qs;
}

void TestLookup::unsupportedLocaleFails()
{
    QFETCH(QString, locale);
    QFETCH(QString, quoted);
    try {
        lookupAppLocalizations(locale);
        // Reached only when the call returns normally; QFAIL then records the failure and leaves
        // the function.
        QFAIL("an unsupported locale must fail");
    } catch (const UnsupportedLocaleError& e) {
        QCOMPARE(e.code(), u"unsupported_locale"_qs);
        // For pt-BR the message must begin with: AppLocalizations.delegate failed to load
        // unsupported locale "pt_BR". The space after the full stop belongs to the prefix, so more
        // text has to follow it.
        const QString prefix = u"AppLocalizations.delegate failed to load unsupported locale "_qs + quoted + u". "_qs;
        QVERIFY2(e.message().startsWith(prefix), qPrintable(e.message()));
        QVERIFY(e.message().size() > prefix.size() + 10);  // followed by a sentence of advice
        QVERIFY(e.message().endsWith(u'.'));
        QCOMPARE(QString::fromUtf8(e.what()), e.message());
    }
}

void TestLookup::isSupported_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("supported");
    QTest::newRow("nb") << u"nb"_qs << true;
    QTest::newRow("nb_NO") << u"nb_NO"_qs << true;
    QTest::newRow("nn") << u"nn"_qs << false;
    QTest::newRow("no") << u"no"_qs << false;
    QTest::newRow("zh_Hant_TW") << u"zh_Hant_TW"_qs << true;
    QTest::newRow("pt") << u"pt"_qs << false;
    // Codes are matched by case: En is refused although en has a table.
    QTest::newRow("En") << u"En"_qs << false;
}

void TestLookup::isSupported()
{
    QFETCH(QString, locale);
    QFETCH(bool, supported);
    QCOMPARE(AppLocalizations::isSupported(locale), supported);
}

void TestLookup::listsKeepTheirOwnOrder()
{
    QCOMPARE(AppLocalizations::supportedLocales(),
             QStringList({u"ar"_qs, u"da"_qs, u"de"_qs, u"en"_qs, u"es"_qs, u"fi"_qs, u"fr"_qs, u"is"_qs, u"it"_qs,
                          u"nb"_qs, u"pl"_qs, u"sv"_qs, u"zh"_qs}));
    // The order in which languages are offered, with Swedish first, unlike the alphabetical codes
    // above. Lists compare element by element, so moving an entry fails here, and a new first
    // entry also fails the QML test that reads languages[0].
    const QList<AppLanguage> expected = {
        {u"sv"_qs, u"Svenska"_qs}, {u"en"_qs, u"English"_qs},  {u"de"_qs, u"Deutsch"_qs},
        {u"es"_qs, u"Español"_qs}, {u"fr"_qs, u"Français"_qs}, {u"pl"_qs, u"Polski"_qs},
        {u"it"_qs, u"Italiano"_qs}, {u"ar"_qs, u"العربية"_qs},  {u"nb"_qs, u"Norsk"_qs},
        {u"da"_qs, u"Dansk"_qs},   {u"fi"_qs, u"Suomi"_qs},    {u"is"_qs, u"Íslenska"_qs},
        {u"zh"_qs, u"中文"_qs},
    };
    QCOMPARE(appLanguages(), expected);
    // Every language offered has a table.
    for (const AppLanguage& language : appLanguages())
        QCOMPARE(lookupAppLocalizations(language.code)->localeName(), language.code);
}

void TestLookup::appLanguageName_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("nb") << u"nb"_qs << u"Norsk"_qs;
    QTest::newRow("sv") << u"sv"_qs << u"Svenska"_qs;
    QTest::newRow("zh") << u"zh"_qs << u"中文"_qs;
    QTest::newRow("no") << u"no"_qs << u"English"_qs;
    QTest::newRow("empty") << QString() << u"English"_qs;
    QTest::newRow("EN") << u"EN"_qs << u"English"_qs;
    // No region is stripped here: sv gives Svenska, but sv_SE matches no entry and gets the
    // English fallback.
    QTest::newRow("sv_SE") << u"sv_SE"_qs << u"English"_qs;
}

void TestLookup::appLanguageName()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    // The namespace is needed because inside this class the plain name finds the test slot, which
    // takes no arguments. The same holds for pickLanguage below.
    QCOMPARE(nuvaro::appLanguageName(code), name);
}

void TestLookup::pickLanguage_data()
{
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<QStringList>("supported");
    QTest::addColumn<QString>("picked");
    const QStringList all = AppLocalizations::supportedLocales();
    // pt_BR has no table and is passed over, nn_NO becomes nb, and en_US is not reached. Since en
    // stands before nb in the supported list, the row also shows that the order of preference
    // decides.
    QTest::newRow("nn read as nb") << QStringList{u"pt_BR"_qs, u"nn_NO"_qs, u"en_US"_qs} << all << u"nb"_qs;
    QTest::newRow("no read as nb") << QStringList{u"no"_qs, u"sv"_qs} << all << u"nb"_qs;
    QTest::newRow("empty list") << QStringList() << all << u"en"_qs;
    QTest::newRow("first qualifying wins") << QStringList{u"de_AT"_qs, u"sv_SE"_qs} << all << u"de"_qs;
    QTest::newRow("script and region ignored") << QStringList{u"zh_Hant_TW"_qs} << all << u"zh"_qs;
    QTest::newRow("BCP 47 form") << QStringList{u"fr-CA"_qs} << all << u"fr"_qs;
    // The old code iw becomes he before the comparison; he is not in the list, so the result is
    // the fallback en.
    QTest::newRow("canonical he unsupported") << QStringList{u"iw_IL"_qs} << all << u"en"_qs;
    QTest::newRow("none qualifies") << QStringList{u"pt_BR"_qs, u"ru"_qs} << all << u"en"_qs;
    QTest::newRow("case-sensitive") << QStringList{u"DE"_qs, u"it"_qs} << all << u"it"_qs;
    // The second argument limits the choice: sv has a table but is not among the codes given, so
    // da wins.
    QTest::newRow("given codes only") << QStringList{u"sv"_qs, u"da"_qs} << QStringList{u"da"_qs, u"en"_qs}
                                      << u"da"_qs;
    // Reading nn as nb helps only if nb is in the given list. Here it is not, so the search goes
    // on to fi.
    QTest::newRow("nb needs nb supported") << QStringList{u"nn"_qs, u"fi"_qs} << QStringList{u"fi"_qs} << u"fi"_qs;
}

void TestLookup::pickLanguage()
{
    QFETCH(QStringList, preferred);
    QFETCH(QStringList, supported);
    QFETCH(QString, picked);
    QCOMPARE(nuvaro::pickLanguage(preferred, supported), picked);
}

QTEST_GUILESS_MAIN(TestLookup)
#include "tst_l10n_lookup.moc"
