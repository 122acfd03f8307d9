// The catalogue compiler stops the build on a broken language file.

#include "support/test_env.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A small English file that compiles: two plain texts and the nine operations. Dropping an
// operation is an error of its own, as the last row of guards_data() shows. That row removes the
// seasonLabel line by its exact spelling, so the indent and line break here matter.
const char* englishBase = R"({
  "play": "Play",
  "pairStep1Site": "{site}",
  "aboutVersion": "Version {version}",
  "channelsCount": {"one": "1 channel", "other": "{count} channels"},
  "cloudImportItems": "{count} items read",
  "cloudImportProgress": "Updating {name} · playlist {index} of {total}",
  "episodeLabel": "Season {season} · {episode}",
  "pairValid": "The code is valid for {remaining}",
  "resumeQuestionBody": "You stopped at {position}.",
  "seasonLabel": "Season {season}",
  "updateBody": "Version {version} is ready."
})";

}  // namespace

class TestGenerator : public QObject {
    Q_OBJECT
private slots:
    void guards_data();
    void guards();
    void countShownByEveryForm_data();
    void countShownByEveryForm();
};

namespace {

// The -1 stands for a run that did not take place. It equals neither the 0 nor the 1 that the
// tests expect, so such a run fails in both branches.
struct GeneratorRun {
    int exitCode = -1;
    QString errors;
};

// Compiles en.json and <code>.json with the catalogue compiler in dir.
GeneratorRun runGenerator(const QTemporaryDir& dir, const QString& english, const QString& code,
                          const QString& other, bool strict)
{
    const QString otherName = code + u".json"_qs;
    // Each QFile is closed at the end of its turn, so both files are completely written before the
    // generator starts to read them.
    for (const auto& [name, content] : {std::pair{u"en.json"_qs, english}, std::pair{otherName, other}}) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(content.toUtf8());
    }
    QStringList args{u"--out"_qs, dir.filePath(u"out"_qs), u"--site"_qs, u"example.test"_qs};
    // Without this flag a missing text is filled from English; with it the same gap is an error.
    if (strict)
        args << u"--strict"_qs;
    args << dir.filePath(u"en.json"_qs) << dir.filePath(otherName);

    QProcess generator;
    // The path is joined from string literals, so NUVARO_BINARY_DIR must be defined as one at
    // build time, and the generator must already be built there.
    generator.start(QStringLiteral(NUVARO_BINARY_DIR "/src/nuvaro_l10n_catalogue"), args);
    // False both when the program could not be started and when it takes longer than ten seconds.
    if (!generator.waitForFinished(10000))
        return {};
    // Just the error stream is kept, as the expected messages are looked for there.
    return {generator.exitCode(), QString::fromUtf8(generator.readAllStandardError())};
}

}  // namespace

// Each row changes a single thing, so the message can be tied to it. The failure column holds a
// part of the message to look for, not the whole output.
void TestGenerator::guards_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("swedish");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("failure");  // empty: the catalogue compiles
    const QString en = QString::fromUtf8(englishBase);
    auto sv = [](const char* text) { return QString::fromUtf8(text); };

    // This row and the next compile the same Swedish file. The strict flag alone decides whether
    // the missing keys are tolerated.
    QTest::newRow("missing text stands in") << en << sv(R"({"play": "Spela"})") << false << QString();
    QTest::newRow("missing text, strict") << en << sv(R"({"play": "Spela"})") << true
                                          << u"sv.json: pairStep1Site: missing"_qs;
    QTest::newRow("unknown key") << en << sv(R"({"play": "Spela", "plays": "Spelar"})") << false
                                 << u"sv.json: unknown key plays"_qs;
    QTest::newRow("empty text") << en << sv(R"({"play": ""})") << false
                                << u"sv.json: play: must be a non-empty text"_qs;
    // A value of the wrong type is reported with the same message as an empty text.
    QTest::newRow("text not a string") << en << sv(R"({"play": 3})") << false
                                       << u"sv.json: play: must be a non-empty text"_qs;
    // {episode} is a known mark in episodeLabel but not in seasonLabel, so marks are checked for
    // each operation separately.
    QTest::newRow("unknown mark") << en << sv(R"({"seasonLabel": "Säsong {episode}"})") << false
                                  << u"sv.json: seasonLabel: unknown mark {episode}"_qs;
    QTest::newRow("argument left out") << en << sv(R"({"episodeLabel": "Säsong {season}"})") << false
                                       << u"sv.json: episodeLabel: every parameter must appear"_qs;
    QTest::newRow("lone brace") << en << sv(R"({"play": "Spela {"})") << false
                                << u"sv.json: play: unmatched '{'"_qs;
    QTest::newRow("plural without other") << en << sv(R"({"channelsCount": {"one": "1 kanal"}})") << false
                                          << u"sv.json: channelsCount: the other form is required"_qs;
    QTest::newRow("unknown plural category")
        << en << sv(R"({"channelsCount": {"several": "{count} kanaler", "other": "{count} kanaler"}})")
        << false << u"sv.json: channelsCount.several: unknown plural category"_qs;
    // The trailing comma makes the JSON invalid. Just the file name is expected, so the row does
    // not depend on the wording of the parse error.
    QTest::newRow("invalid JSON") << en << sv(R"({"play": "Spela",})") << false << u"sv.json: "_qs;

    QTest::newRow("other form without the count")
        << en << sv(R"({"channelsCount": {"one": "1 kanal", "other": "kanaler"}})") << false
        << u"sv.json: channelsCount.other: the form must show {count}"_qs;
    QTest::newRow("few form without the count")
        << en << sv(R"({"channelsCount": {"few": "några kanaler", "other": "{count} kanaler"}})") << false
        << u"sv.json: channelsCount.few: the form must show {count}"_qs;
    QTest::newRow("site left out") << en << sv(R"({"play": "Spela", "pairStep1Site": "webbplatsen"})") << false
                                   << u"sv.json: pairStep1Site: the text must name {site}"_qs;

    // Takes out exactly one line of the base text. If the spelling no longer matched, nothing
    // would be removed, the English file would compile, and the row would fail on the exit code.
    QString noOperation = en;
    noOperation.replace(u"  \"seasonLabel\": \"Season {season}\",\n"_qs, QString());
    QTest::newRow("English lacks an operation")
        << noOperation << sv(R"({})") << false << u"en.json: lacks the operation seasonLabel"_qs;
}

void TestGenerator::guards()
{
    QFETCH(QString, english);
    QFETCH(QString, swedish);
    QFETCH(bool, strict);
    QFETCH(QString, failure);

    // Every row gets a new directory, so output left by an earlier run cannot satisfy or spoil the
    // checks on catalogue_data.cpp.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const GeneratorRun run = runGenerator(dir, english, u"sv"_qs, swedish, strict);
    const QString& errors = run.errors;
    if (failure.isEmpty()) {
        QCOMPARE(run.exitCode, 0);
        QFile source(dir.filePath(u"out/catalogue_data.cpp"_qs));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray code = source.readAll();
        // The host name is filled in (English, the Swedish stand-in and the setting itself), and Swedish
        // keeps its own text.
        QCOMPARE(code.count("u\"example.test\""), 3);
        // Standing in for missing texts must not replace those the Swedish file does have.
        QVERIFY(code.contains("u\"Spela\""));
    } else {
        // Exactly 1 is required, which tells a refused language file from a generator that could
        // not be run.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(errors.contains(failure), qPrintable(errors));
        // After a refusal no source file may be left behind, or a later build step could compile
        // it.
        QVERIFY(!QFile::exists(dir.filePath(u"out/catalogue_data.cpp"_qs)));
    }
}

void TestGenerator::countShownByEveryForm_data()
{
    // The forms column holds just the value of channelsCount; the test wraps it into a complete
    // language file.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("forms");
    QTest::addColumn<QString>("failure");  // empty: the catalogue compiles

    // An exact form may spell out its one number; a form that also serves other numbers may not.
    QTest::newRow("sv one spelled out") << u"sv"_qs << u"{\"one\": \"en kanal\", \"other\": \"{count} kanaler\"}"_qs
                                        << QString();
    // Arabic zero, one and two each serve a single number and may use words alone. The few, many
    // and other forms serve several, so they carry {count}.
    QTest::newRow("ar zero, one, two spelled out")
        << u"ar"_qs
        << QString::fromUtf8(R"({"zero": "لا توجد قنوات", "one": "قناة واحدة", "two": "قناتان", "few": "{count} قنوات",
                                 "many": "{count} قناة", "other": "{count} قناة"})")
        << QString();
    QTest::newRow("ar many without the count")
        << u"ar"_qs << QString::fromUtf8(R"({"many": "قنوات كثيرة", "other": "{count} قناة"})")
        << u"ar.json: channelsCount.many: the form must show {count}"_qs;
    // French "one" serves 0 as well as 1; Icelandic "one" serves 21, 31 …
    QTest::newRow("fr one without the count")
        << u"fr"_qs << QString::fromUtf8(R"({"one": "1 chaîne", "other": "{count} chaînes"})")
        << u"fr.json: channelsCount.one: the form must show {count}"_qs;
    // The digit in "1 rás" is not enough. For 21 this form would say 1, so the mark itself is
    // demanded.
    QTest::newRow("is one without the count")
        << u"is"_qs << QString::fromUtf8(R"({"one": "1 rás", "other": "{count} rásir"})")
        << u"is.json: channelsCount.one: the form must show {count}"_qs;
    // Differs from the refused French row just by having {count} in the one form, which shows that
    // this was the sole reason for the refusal.
    QTest::newRow("fr one with the count")
        << u"fr"_qs << QString::fromUtf8(R"({"one": "{count} chaîne", "other": "{count} chaînes"})") << QString();
}

void TestGenerator::countShownByEveryForm()
{
    QFETCH(QString, code);
    QFETCH(QString, forms);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Strict is off because these files hold channelsCount alone; with it on, the other missing
    // texts would be reported as well.
    const GeneratorRun run =
        runGenerator(dir, QString::fromUtf8(englishBase), code, u"{\"channelsCount\": "_qs + forms + u"}"_qs, false);
    if (failure.isEmpty()) {
        // The generator's errors are printed on failure, since an exit code alone would not tell
        // which form was refused.
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    } else {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(failure), qPrintable(run.errors));
    }
}

// Starting a process needs no graphical application, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestGenerator)
#include "tst_l10n_generator.moc"
