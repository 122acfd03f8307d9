// The twelve translated tables: complete against English, the rows where a language departs from a
// word-for-word rendering, no text left in English, names kept in Latin letters and each language's
// typography. The source files are read as written (a key missing there would silently show English
// in the compiled table); the telling rows are read through the compiled tables the screens use.
// A language whose file lacks a key fails.

#include "l10n/app_localizations.h"
#include "l10n/catalogue.h"
#include "l10n/plural_rules.h"
#include "support/test_env.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace nuvaro;

namespace {

const QStringList kLanguages = {u"ar"_qs, u"da"_qs, u"de"_qs, u"es"_qs, u"fi"_qs, u"fr"_qs,
                                u"is"_qs, u"it"_qs, u"nb"_qs, u"pl"_qs, u"sv"_qs, u"zh"_qs};

QJsonObject readJson(const QString& relative)
{
    QFile file(test::sourcePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s cannot be read", qPrintable(relative));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("%s: %s", qPrintable(relative), qPrintable(error.errorString()));
    return doc.object();
}

QJsonObject languageFile(const QString& code) { return readJson(u"src/l10n/texts/"_qs + code + u".json"_qs); }

QStringList missingKeys(const QJsonObject& table, const QJsonObject& english)
{
    QStringList missing;
    for (auto it = english.begin(); it != english.end(); ++it)
        if (!table.contains(it.key()))
            missing << it.key();
    return missing;
}

QSet<QString> marks(const QString& text)
{
    static const QRegularExpression mark(u"\\{[A-Za-z]+\\}"_qs);
    QSet<QString> found;
    for (auto it = mark.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

// The formatting operations: in the files they are templates or plural objects, not constant texts.
bool marksOperation(const QString& key)
{
    static const QSet<QString> operations = {u"aboutVersion"_qs,    u"channelsCount"_qs,      u"cloudImportItems"_qs,
                                             u"cloudImportProgress"_qs, u"episodeLabel"_qs,   u"pairValid"_qs,
                                             u"resumeQuestionBody"_qs,  u"seasonLabel"_qs,    u"updateBody"_qs};
    return operations.contains(key);
}

// The constant texts of a table (the formatting operations are templates fixed per language elsewhere).
QHash<QString, QString> constantTexts(const QJsonObject& table, const QJsonObject& english)
{
    QHash<QString, QString> texts;
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QJsonValue englishValue = english.value(it.key());
        if (englishValue.isString() && !marksOperation(it.key()))
            texts.insert(it.key(), it.value().toString());
    }
    return texts;
}

}  // namespace

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tableIsComplete_data() { languageRows(); }
    void tableIsComplete();
    void tellingRows_data();
    void tellingRows();
    void noTextLeftInEnglish_data() { languageRows(); }
    void noTextLeftInEnglish();
    void latinNamesKept_data() { languageRows(); }
    void latinNamesKept();
    void typography_data() { languageRows(); }
    void typography();

private:
    static void languageRows();
    QJsonObject english_;
};

void TestTranslations::initTestCase()
{
    english_ = languageFile(u"en"_qs);
    QCOMPARE(english_.size(), l10n::textKeyCount + 9);
}

void TestTranslations::languageRows()
{
    QTest::addColumn<QString>("language");
    for (const QString& code : kLanguages)
        QTest::newRow(qPrintable(code)) << code;
}

void TestTranslations::tableIsComplete()
{
    QFETCH(QString, language);
    const QJsonObject table = languageFile(language);

    QStringList extra;
    for (auto it = table.begin(); it != table.end(); ++it)
        if (!english_.contains(it.key()))
            extra << it.key();
    QVERIFY2(extra.isEmpty(), qPrintable(u"not English keys: "_qs + extra.join(u", "_qs)));
    const QStringList missing = missingKeys(table, english_);
    QVERIFY2(missing.isEmpty(), qPrintable(u"%1 lacks %2 of %3 keys: %4"_qs.arg(language)
                                               .arg(missing.size())
                                               .arg(english_.size())
                                               .arg(missing.join(u", "_qs))));

    for (auto it = table.begin(); it != table.end(); ++it) {
        const QString& key = it.key();
        const QJsonValue englishValue = english_.value(key);
        const QString where = language + u": "_qs + key;
        if (englishValue.isObject()) {
            // Plural forms: "other" is the one form every language needs; the count is the only mark,
            // and every form shows it unless the form stands for one number alone (a zero, one or two
            // form whose category holds no other whole number), which it may spell out.
            QVERIFY2(it.value().isObject(), qPrintable(where));
            const QJsonObject forms = it.value().toObject();
            QVERIFY2(forms.contains(u"other"_qs), qPrintable(where));
            static const QHash<QString, std::pair<l10n::PluralCategory, int>> exact = {
                {u"zero"_qs, {l10n::PluralCategory::zero, 0}},
                {u"one"_qs, {l10n::PluralCategory::one, 1}},
                {u"two"_qs, {l10n::PluralCategory::two, 2}}};
            for (auto form = forms.begin(); form != forms.end(); ++form) {
                const QString text = form.value().toString();
                const QString formWhere = where + u" "_qs + form.key();
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(formWhere));
                QVERIFY2(marks(text).subtract({u"{count}"_qs}).isEmpty(), qPrintable(formWhere));
                if (marks(text).contains(u"{count}"_qs))
                    continue;
                QVERIFY2(exact.contains(form.key()), qPrintable(formWhere + u" does not show the count"_qs));
                const auto [category, number] = exact.value(form.key());
                for (int n = 0; n <= 10'000; ++n)
                    if (n != number && l10n::cardinalCategory(language, n) == category)
                        QFAIL(qPrintable(u"%1 does not show the count, yet also serves %2"_qs.arg(formWhere).arg(n)));
            }
            continue;
        }
        QVERIFY2(it.value().isString(), qPrintable(where));
        const QString text = it.value().toString();
        QVERIFY2(!text.trimmed().isEmpty(), qPrintable(where + u" is empty"_qs));
        // Every argument and the site's host name stay in the text, and nothing else is marked.
        if (marks(text) != marks(englishValue.toString()))
            QFAIL(qPrintable(u"%1: marks of \"%2\" differ from English"_qs.arg(where, text)));
    }
}

void TestTranslations::tellingRows_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonObject>("row");
    const QJsonArray rows = readJson(u"tests/fixtures/l10n/telling_rows.json"_qs)[u"rows"_qs].toArray();
    QVERIFY(!rows.isEmpty());
    QHash<QString, int> seen;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QString language = row[u"language"_qs].toString();
        const QString key = row[u"key"_qs].toString();
        const int n = seen[language + key]++;
        QTest::addRow("%s %s%s", qPrintable(language), qPrintable(key), n ? qPrintable(u" #"_qs + QString::number(n)) : "")
            << language << key << row;
    }
}

void TestTranslations::tellingRows()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QJsonObject, row);
    QVERIFY2(kLanguages.contains(language), qPrintable(language));
    QVERIFY2(english_.contains(key), qPrintable(key));
    QVERIFY2(languageFile(language).contains(key), qPrintable(u"%1 has no text for %2"_qs.arg(language, key)));

    const auto table = lookupAppLocalizations(language);
    QString actual;
    if (row.contains(u"arguments"_qs)) {
        const QJsonArray args = row[u"arguments"_qs].toArray();
        if (key == u"channelsCount")
            actual = table->channelsCount(args[0].toInteger());
        else if (key == u"cloudImportProgress")
            actual = table->cloudImportProgress(args[0].toString(), args[1].toInteger(), args[2].toInteger());
        else
            QFAIL(qPrintable(u"no call for "_qs + key));
    } else {
        const std::optional<QString> text = table->text(key);
        QVERIFY2(text, qPrintable(key));
        actual = *text;
    }

    if (row.contains(u"contains"_qs)) {
        const QString part = row[u"contains"_qs].toString();
        QVERIFY2(actual.contains(part), qPrintable(u"\"%1\" lacks \"%2\""_qs.arg(actual, part)));
    } else {
        QCOMPARE(actual.toUtf8(), row[u"text"_qs].toString().toUtf8());
    }
}

void TestTranslations::noTextLeftInEnglish()
{
    QFETCH(QString, language);
    // Texts that are the same in a language as in English: the host name piece and the closing full stop
    // of the pairing steps, the service name, and words the language itself takes from English.
    static const QStringList everyLanguage = {u"xtream"_qs, u"pairStep1Site"_qs, u"pairStep2Post"_qs};
    static const QHash<QString, QStringList> ownWords = {
        {u"da"_qs, {u"bufferSetting"_qs, u"bufferNormal"_qs, u"sizeNormal"_qs, u"topTen"_qs}},
        {u"de"_qs,
         {u"playerEngine"_qs, u"bufferNormal"_qs, u"sizeNormal"_qs, u"playlists"_qs, u"parentalCurrentPin"_qs,
          u"topTen"_qs}},
        {u"es"_qs,
         {u"series"_qs, u"bufferNormal"_qs, u"sizeNormal"_qs, u"parentalCurrentPin"_qs, u"resumeNo"_qs,
          u"topTen"_qs}},
        {u"fi"_qs, {u"topTen"_qs}},
        {u"fr"_qs, {u"pause"_qs, u"messageTitle"_qs, u"topTen"_qs}},
        {u"it"_qs,
         {u"password"_qs, u"mediaCast"_qs, u"buffering"_qs, u"parentalCurrentPin"_qs, u"bufferSetting"_qs,
          u"resumeNo"_qs, u"topTen"_qs}},
        {u"pl"_qs, {u"topTen"_qs}},
    };
    const QJsonObject table = languageFile(language);
    const QHash<QString, QString> texts = constantTexts(table, english_);
    QStringList same;
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (it.value() != english_.value(it.key()).toString())
            continue;
        if (language == u"zh" && it.key() == u"pairStep2Post")
            same << it.key();  // Chinese ends the sentence with its own full stop
        else if (!everyLanguage.contains(it.key()) && !ownWords.value(language).contains(it.key()))
            same << it.key();
    }
    same.sort();
    QVERIFY2(same.isEmpty(), qPrintable(u"left as in English: "_qs + same.join(u", "_qs)));
}

void TestTranslations::latinNamesKept()
{
    QFETCH(QString, language);
    // Format, protocol, service and product names, matched as words ("PIN" in "PIN-koden" and "PINs",
    // not "HTTP" in "HTTPS").
    static const QStringList names = {u"M3U"_qs,    u"XMLTV"_qs, u"HTTP"_qs,   u"HTTPS"_qs,   u"PIN"_qs,
                                      u"tvg-id"_qs, u"mpv"_qs,   u"Xtream"_qs, u"Trakt"_qs,   u"Discord"_qs,
                                      u"Nuvaro"_qs, u"Quillbay"_qs, u"Android"_qs};
    // Arabic writes the platform name in its own script.
    static const QSet<QString> writtenInScript = {u"ar engineAndroid Android"_qs};

    const QJsonObject table = languageFile(language);
    const QHash<QString, QString> texts = constantTexts(table, english_);
    QStringList lost;
    for (const QString& name : names) {
        const QRegularExpression word(u"(?<![A-Za-z])"_qs + QRegularExpression::escape(name) + u"(?![A-Z])"_qs);
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (!word.match(english_.value(it.key()).toString()).hasMatch() || word.match(it.value()).hasMatch())
                continue;
            if (!writtenInScript.contains(u"%1 %2 %3"_qs.arg(language, it.key(), name)))
                lost << u"%1 in %2 (\"%3\")"_qs.arg(name, it.key(), it.value());
        }
    }
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(u"; "_qs)));
}

void TestTranslations::typography()
{
    QFETCH(QString, language);
    // Danish, German and Norwegian set a space before the ellipsis of a progress text; the others do not.
    const bool spacedEllipsis = language == u"da" || language == u"de" || language == u"nb";
    // Chinese punctuation beside Chinese text is full-width; Arabic has its own comma, semicolon and
    // question mark.
    static const QRegularExpression halfWidthBesideHan(u"\\p{Han}[,.?!:;()]|[,.?!:;()]\\p{Han}"_qs);
    static const QRegularExpression latinPunctuationInArabic(u"[,;?]"_qs);
    // French: a no-break space before ? : ! ; and inside « », and the typographic apostrophe.
    static const QRegularExpression frenchBreakBeforeMark(u"(?:^|[^\\x{00a0}])[?:!;]"_qs);
    static const QRegularExpression frenchBreakInQuotes(u"«(?!\\x{00a0})|(?<!\\x{00a0})»"_qs);

    const QJsonObject table = languageFile(language);
    const QHash<QString, QString> texts = constantTexts(table, english_);
    QStringList faults;
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        const QString& text = it.value();
        const QString& key = it.key();
        if (text.contains(u"..."_qs))
            faults << key + u": three full stops for an ellipsis"_qs;
        if (text.contains(u'"'))
            faults << key + u": straight double quotes"_qs;
        if (english_.value(key).toString().contains(u'…')) {
            if (!text.contains(u'…'))
                faults << key + u": the ellipsis is missing"_qs;
            else if (text.contains(u" …"_qs) != spacedEllipsis)
                faults << key + (spacedEllipsis ? u": no space before the ellipsis"_qs : u": a space before the ellipsis"_qs);
        }
        if (language == u"zh" && halfWidthBesideHan.match(text).hasMatch())
            faults << key + u": half-width punctuation"_qs;
        if (language == u"ar" && latinPunctuationInArabic.match(text).hasMatch())
            faults << key + u": Latin punctuation"_qs;
        if (language == u"fr") {
            if (text.contains(u'\''))
                faults << key + u": straight apostrophe"_qs;
            if (frenchBreakBeforeMark.match(text).hasMatch())
                faults << key + u": no no-break space before ? : ! ;"_qs;
            if (frenchBreakInQuotes.match(text).hasMatch())
                faults << key + u": no no-break space inside « »"_qs;
        }
    }
    faults.sort();
    QVERIFY2(faults.isEmpty(), qPrintable(language + u": "_qs + faults.join(u"; "_qs)));
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_l10n_translations.moc"
