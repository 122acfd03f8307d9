// Texts in QML: the L10n object, language changes reaching bindings, and the check that QML files
// under src/ name only existing keys.

#include "l10n/localized_texts.h"
#include "support/test_env.h"

#include <QDirIterator>
#include <QFile>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace nuvaro;

namespace {

// Loads a small QML component whose bindings read texts through L10n, then switches the language
// from C++ and compares the property values. LocalizedTexts::forEngine gives the object that those
// bindings follow, one per engine, so two engines can hold different languages. A second group of
// tests treats QML as plain text: keyProblems searches it for uses of L10n.t and checks the names
// against the table. It is first tried on a fixture with known mistakes and then run over the QML
// files under src.
const char* bindingQml = R"(
import QtQuick
import Nuvaro.L10n
Text {
    property int n: 2
    property string settings: L10n.t.settings
    property string count: L10n.t.channelsCount(n)
    property string removeText: L10n.t.delete
    property string language: L10n.language
    property int languageCount: L10n.languages.length
    property string firstLanguage: L10n.languages[0].name
    text: L10n.t.episodeLabel(3, 4)
    function tryWrite() { L10n.t.settings = "changed"; return L10n.t.settings }
}
)";

// Every `L10n.t.<name>` of a QML text whose name is neither a text nor an operation of the table, and
// every key named through a string; as "line: problem".
QStringList keyProblems(const QString& qml)
{
    const TextTable table(std::make_shared<AppLocalizationsEn>());
    // Group 1 takes the name after a dot, group 2 an opening bracket, so one of the two is filled
    // in each match. White space, including line breaks, may stand between the parts. The search
    // knows no QML syntax, so a use inside a comment counts too.
    static const QRegularExpression use(uR"re(\bL10n\s*\.\s*t\s*(?:\.\s*([A-Za-z_$][A-Za-z0-9_$]*)|(\[)))re"_qs);
    if (!use.isValid())
        qFatal("key pattern: %s", qPrintable(use.errorString()));
    QStringList problems;
    auto it = use.globalMatch(qml);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int line = int(qml.left(m.capturedStart()).count(u'\n')) + 1;
        if (!m.captured(2).isEmpty()) {
            problems.append(u"%1: key named through a string"_qs.arg(line));
            continue;
        }
        const QString name = m.captured(1);
        bool known = table.contains(name);
        const QMetaObject* meta = &TextTable::staticMetaObject;
        // Starting at methodOffset leaves out methods inherited from base classes, and the type
        // test leaves out signals and slots. Without these limits a name such as deleteLater would
        // pass as a text operation.
        for (int i = meta->methodOffset(); !known && i < meta->methodCount(); ++i)
            known = meta->method(i).methodType() == QMetaMethod::Method && meta->method(i).name() == name.toUtf8();
        if (!known)
            problems.append(u"%1: unknown text key %2"_qs.arg(line).arg(name));
    }
    return problems;
}

}  // namespace

class TestQmlTexts : public QObject {
    Q_OBJECT
private slots:
    void bindingsFollowTheLanguage();
    void enginesHaveTheirOwnLanguage();
    void keyCheckFindsMistakes();
    void qmlFilesNameOnlyExistingKeys();
};

void TestQmlTexts::bindingsFollowTheLanguage()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(bindingQml, QUrl(u"qrc:/binding.qml"_qs));
    // The caller owns the created object. It is declared after the engine and so destroyed before
    // it, as objects created by an engine should be.
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));

    LocalizedTexts* l10n = LocalizedTexts::forEngine(&engine);
    QVERIFY(l10n);
    // Before the first setLanguage call, the language is that of the device.
    QCOMPARE(root->property("language").toString(), LocalizedTexts::deviceLanguage());
    QCOMPARE(root->property("languageCount").toInt(), 13);
    QCOMPARE(root->property("firstLanguage").toString(), u"Svenska"_qs);

    // Starting from English makes the expected texts independent of the machine, and makes the
    // later step to Swedish a real change that emits the signal.
    QVERIFY(l10n->setLanguage(u"en_GB"_qs));
    QCOMPARE(root->property("settings").toString(), u"Settings"_qs);
    QCOMPARE(root->property("count").toString(), u"2 channels"_qs);
    // The key is delete, a reserved word that JavaScript still allows after a dot.
    QCOMPARE(root->property("removeText").toString(), u"Remove"_qs);
    QCOMPARE(root->property("text").toString(), u"Season 3 · 4"_qs);

    // The change reaches every binding at once, before anything else runs (so before the next frame).
    QSignalSpy changed(l10n, &LocalizedTexts::languageChanged);
    QVERIFY(l10n->setLanguage(u"sv-SE"_qs));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(root->property("language").toString(), u"sv"_qs);
    QCOMPARE(root->property("settings").toString(), u"Inställningar"_qs);
    QCOMPARE(root->property("count").toString(), u"2 kanaler"_qs);
    QCOMPARE(root->property("text").toString(), u"Säsong 3 · 4"_qs);
    // The binding depends on n as well as on the language, so changing n alone selects the
    // singular form.
    root->setProperty("n", 1);
    QCOMPARE(root->property("count").toString(), u"1 kanal"_qs);

    // C++ of the same scope reads the same table.
    const auto table = AppLocalizations::of(root.get());
    QVERIFY(table);
    QCOMPARE(table->localeName(), u"sv"_qs);
    QCOMPARE(table.get(), l10n->table().get());

    // An unsupported language and the current one change nothing.
    QVERIFY(!l10n->setLanguage(u"pt_BR"_qs));
    // Choosing the current language succeeds, while the unsupported one above is refused; neither
    // emits the signal, so the count stays at 1.
    QVERIFY(l10n->setLanguage(u"sv"_qs));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(root->property("settings").toString(), u"Inställningar"_qs);

    // Texts are read-only from QML.
    QVariant written;
    // If the call itself failed, written would stay invalid and read as an empty string, which the
    // next comparison catches.
    QMetaObject::invokeMethod(root.get(), "tryWrite", Q_RETURN_ARG(QVariant, written));
    QCOMPARE(written.toString(), u"Inställningar"_qs);
    QCOMPARE(root->property("settings").toString(), u"Inställningar"_qs);
}

void TestQmlTexts::enginesHaveTheirOwnLanguage()
{
    QQmlEngine first;
    QQmlEngine second;
    QVERIFY(LocalizedTexts::forEngine(&first)->setLanguage(u"de"_qs));
    QVERIFY(LocalizedTexts::forEngine(&second)->setLanguage(u"fi"_qs));
    // Both languages are set before either is read; a shared one would show fi here.
    QCOMPARE(LocalizedTexts::forEngine(&first)->language(), u"de"_qs);
    QCOMPARE(LocalizedTexts::forEngine(&second)->language(), u"fi"_qs);

    QObject outside;
    QVERIFY(!AppLocalizations::of(&outside));
    QVERIFY(!AppLocalizations::of(nullptr));
}

void TestQmlTexts::keyCheckFindsMistakes()
{
    QFile file(test::sourcePath(u"tests/fixtures/l10n/screen_with_unknown_keys.qml"_qs));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Equality of the whole list also proves that the valid uses in the fixture are not reported,
    // and that problems come in the order of the text.
    QCOMPARE(keyProblems(QString::fromUtf8(file.readAll())),
             QStringList({u"9: unknown text key addPlayList"_qs, u"10: key named through a string"_qs}));
}

void TestQmlTexts::qmlFilesNameOnlyExistingKeys()
{
    QStringList problems;
    int files = 0;
    QDirIterator it(test::sourcePath(u"src"_qs), {u"*.qml"_qs}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        ++files;
        // Problems are gathered across files, so one run lists them all, as path:line: problem.
        for (const QString& problem : keyProblems(QString::fromUtf8(file.readAll())))
            problems.append(path + u':' + problem);
    }
    qInfo("%d QML files checked", files);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

// The component contains a Text item, so this test needs a GUI application object, unlike the
// guiless ones.
QTEST_MAIN(TestQmlTexts)
#include "tst_l10n_qml.moc"
