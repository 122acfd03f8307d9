// Start-up and the root application, driven through the real QML under Xvfb: first run,
// restored settings, the storage-error screen, the three callbacks, and window grabs in several
// palettes and both brightnesses.

#include "tst_ui_kit_scene.h"

#include "appearance/theme.h"
#include "appearance/theme_backdrop.h"
#include "desktop/desktop_window.h"
#include "features/app/app_main.h"
#include "features/app/app_state.h"
#include "features/app/app_version.h"
#include "data/keychain_store.h"
#include "data/library_store.h"
#include "features/ui/motion.h"
#include "l10n/localized_texts.h"
#include "support/test_env.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>

using namespace nuvaro;
using nuvaro::test::waitUntil;

namespace {

// The device's preferred languages for this process (set before the application object exists).
constexpr const char* deviceLanguages = "nn_NO:de_DE";

// The key store of the vault: one for the whole test process, like the desktop's.
MemoryKeychainStore& keychain()
{
    static MemoryKeychainStore store;
    return store;
}

struct App {
    QQuickView view;
    App()
    {
        view.resize(1280, 720);
        StartOptions options;
        options.store.keychain = &keychain();
        nuvaro::test::runTask(startApplication(&view, options));
        view.requestActivate();
    }
    AppState* state() { return appStateOf(&view); }
    QQuickItem* item(const QString& name) { return FocusRegistry::find(&view, name); }
    bool loaded() { return waitUntil([&] { return state() && state()->loaded(); }); }
    QString language() { return LocalizedTexts::forEngine(view.engine())->language(); }
};

// Preferences written through a store of its own before the application opens the folder.
void writePreferences(const QList<QPair<QString, QString>>& values)
{
    auto store = nuvaro::test::runTask(LibraryStore::open({&keychain(), nullptr}));
    for (const auto& [key, value] : values)
        nuvaro::test::runTask(store->setPreference(key, value));
    nuvaro::test::runTask(store->database().close());
}

}  // namespace

class TestUiApp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Motion::instance()->setEnabled(false); }
    void cleanup() { SystemWindow::instance()->attach(nullptr); }
    void versionShown_data();
    void versionShown();
    void deviceLanguage_data();
    void deviceLanguage();
    void firstRunIsDarkMintAndTheDeviceLanguage();
    void storedValuesAreRestored_data();
    void storedValuesAreRestored();
    void storeWhoseFirstQueryFailsShowsTheStorageError();
    void callbacksWriteFirstThenApply();
    void arabicRunsRightToLeft();
    void grabsInPalettesAndBrightnesses();
};

void TestUiApp::versionShown_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("shown");
    QTest::newRow("this build") << appVersion() << "1.0.11 (927)";
    QTest::newRow("no build number") << "2.0.0" << "2.0.0";
    QTest::newRow("only the first plus") << "1.2+3+4" << "1.2 (3+4)";
}

void TestUiApp::versionShown()
{
    QFETCH(QString, version);
    QFETCH(QString, shown);
    QCOMPARE(appVersionShown(version), shown);
}

void TestUiApp::deviceLanguage_data()
{
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all unsupported") << QStringList{"pt_BR", "ja"} << "en";
    QTest::newRow("nothing") << QStringList{} << "en";
    QTest::newRow("no is nb") << QStringList{"no"} << "nb";
    QTest::newRow("nn is nb") << QStringList{"nn-NO", "sv"} << "nb";
    QTest::newRow("first supported wins") << QStringList{"ru", "fr_CA", "de"} << "fr";
}

void TestUiApp::deviceLanguage()
{
    QFETCH(QStringList, preferred);
    QFETCH(QString, expected);
    QCOMPARE(pickLanguage(preferred, AppLocalizations::supportedLocales()), expected);
}

void TestUiApp::firstRunIsDarkMintAndTheDeviceLanguage()
{
    nuvaro::test::TempDataDir data;
    App app;
    QVERIFY(app.state());
    QVERIFY(app.state()->hasStore());
    QVERIFY(app.item("shell.frame"));
    QVERIFY(!app.item("app.storageError"));
    QVERIFY(app.loaded());
    QCOMPARE(app.state()->themeMode(), QString("dark"));
    QCOMPARE(app.state()->paletteName(), QString("mint"));
    QCOMPARE(app.state()->locale(), QString("nb"));
    QCOMPARE(app.language(), QString("nb"));
    QVERIFY(Theme::instance()->dark());
    QCOMPARE(Theme::instance()->palette(), AppPalette::mint);
    QCOMPARE(app.view.title(), QString("Nuvaro"));
}

void TestUiApp::storedValuesAreRestored_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("palette");
    QTest::addColumn<QString>("expectedLocale");
    QTest::addColumn<bool>("expectedDark");
    QTest::addColumn<QString>("expectedPalette");
    QTest::newRow("all stored") << "de" << "light" << "ocean" << "de" << false << "ocean";
    QTest::newRow("dark and nordicIce") << "sv" << "dark" << "nordicIce" << "sv" << true << "nordicIce";
    QTest::newRow("unknown names fall back") << "fi" << "bright" << "sunset" << "fi" << true << "mint";
    QTest::newRow("palette in another case") << "en" << "Light" << "NordicIce" << "en" << true << "mint";
    // A language this version has no texts for (a newer version's code, a damaged value) counts
    // as not stored: the device language applies.
    QTest::newRow("unsupported language") << "pt" << "dark" << "mint" << "nb" << true << "mint";
    QTest::newRow("damaged language") << "\x01zz" << "dark" << "mint" << "nb" << true << "mint";
}

void TestUiApp::storedValuesAreRestored()
{
    QFETCH(QString, locale);
    QFETCH(QString, theme);
    QFETCH(QString, palette);
    QFETCH(QString, expectedLocale);
    QFETCH(bool, expectedDark);
    QFETCH(QString, expectedPalette);
    nuvaro::test::TempDataDir data;
    writePreferences({{"locale", locale}, {"theme", theme}, {"palette", palette}});
    App app;
    QVERIFY(app.loaded());
    QCOMPARE(app.state()->locale(), expectedLocale);
    QCOMPARE(app.language(), expectedLocale);
    QCOMPARE(Theme::instance()->dark(), expectedDark);
    QCOMPARE(Theme::instance()->paletteName(), expectedPalette);
    auto* backdrop = qobject_cast<ThemeBackdrop*>(app.item("app.backdrop"));
    QVERIFY(backdrop);
    QVERIFY(waitUntil([&] {
        return backdrop->bakeKey().startsWith(appPalette::asset(appPalette::parse(expectedPalette)) + "|" +
                                              (expectedDark ? "true" : "false"));
    }));
}

void TestUiApp::storeWhoseFirstQueryFailsShowsTheStorageError()
{
    nuvaro::test::TempDataDir data;
    {
        // Not a database: the store opens, its first statement fails.
        QFile file(data.filePath("library.sqlite"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    Theme::instance()->setTheme(AppPalette::ruby, false);  // left over from elsewhere: start-up resets it
    App app;
    QVERIFY(app.state());
    QVERIFY(!app.state()->hasStore());
    QVERIFY(app.item("app.storageError"));
    QVERIFY(!app.item("shell.frame"));
    QVERIFY(app.loaded());
    QCOMPARE(app.language(), QString("nb"));
    QVERIFY(Theme::instance()->dark());
    QCOMPARE(Theme::instance()->palette(), AppPalette::mint);
    QCOMPARE(app.item("app.storageError.text")->property("text").toString(),
             lookupAppLocalizations(u"nb")->storageError());
    // The database file is not held open any more: it can be replaced.
    QVERIFY(QFile::remove(data.filePath("library.sqlite")));
}

void TestUiApp::callbacksWriteFirstThenApply()
{
    nuvaro::test::TempDataDir data;
    App app;
    QVERIFY(app.loaded());
    AppState* state = app.state();
    nuvaro::test::runTask(state->setThemeMode("light"));
    QVERIFY(!Theme::instance()->dark());
    nuvaro::test::runTask(state->setPalette(AppPalette::forest));
    QCOMPARE(Theme::instance()->palette(), AppPalette::forest);
    nuvaro::test::runTask(state->setLocale("sv_SE"));
    QCOMPARE(app.language(), QString("sv"));
    auto read = [&](const char* key) { return nuvaro::test::runTask(state->store()->preference(key)).value_or("-"); };
    QCOMPARE(read("theme"), QString("light"));
    QCOMPARE(read("palette"), QString("forest"));
    QCOMPARE(read("locale"), QString("sv"));

    // A write that fails changes nothing on screen.
    nuvaro::test::runTask(state->store()->database().close());
    bool threw = false;
    try {
        nuvaro::test::runTask(state->setThemeMode("dark"));
    } catch (...) {
        threw = true;
    }
    QVERIFY(threw);
    QVERIFY(!Theme::instance()->dark());
    QCOMPARE(state->themeMode(), QString("light"));
}

void TestUiApp::arabicRunsRightToLeft()
{
    nuvaro::test::TempDataDir data;
    writePreferences({{"locale", "ar"}});
    App app;
    QVERIFY(app.loaded());
    QCOMPARE(app.language(), QString("ar"));
    QVERIFY(app.state()->rightToLeft());
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    // The backdrop is drawn mirrored: its veil is strongest on the right, behind the menu.
    auto* backdrop = qobject_cast<ThemeBackdrop*>(app.item("app.backdrop"));
    QVERIFY(backdrop && backdrop->mirrored());
    QVERIFY(QTest::qWaitForWindowExposed(&app.view));
    QVERIFY(waitUntil([&] { return backdrop->hasBitmap(); }));
    QTest::qWait(100);
    const QImage grab = app.view.grabWindow();
    QVERIFY(grab.save(test::artifactsDir() + "/app-ar-mint-dark.png"));
    QVERIFY(QColor(grab.pixel(10, 600)).lightness() > QColor(grab.pixel(1270, 600)).lightness());
    nuvaro::test::runTask(app.state()->setLocale("en"));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    QVERIFY(!backdrop->mirrored());
}

void TestUiApp::grabsInPalettesAndBrightnesses()
{
    nuvaro::test::TempDataDir data;
    App app;
    QVERIFY(app.loaded());
    QVERIFY(QTest::qWaitForWindowExposed(&app.view));
    auto* backdrop = qobject_cast<ThemeBackdrop*>(app.item("app.backdrop"));
    const QString dir = test::artifactsDir();
    struct Case { AppPalette palette; bool dark; };
    for (const Case& c : {Case{AppPalette::mint, true}, Case{AppPalette::mint, false}, Case{AppPalette::cinema, true},
                          Case{AppPalette::violet, false}, Case{AppPalette::nordicIce, true}}) {
        Theme::instance()->setTheme(c.palette, c.dark);
        const QString key = appPalette::asset(c.palette) + (c.dark ? "|true|" : "|false|");
        QVERIFY(waitUntil([&] { return backdrop->bakeKey().startsWith(key) && backdrop->hasBitmap(); }));
        QTest::qWait(100);
        const QImage grab = app.view.grabWindow();
        QVERIFY(!grab.isNull());
        QCOMPARE(grab.size(), QSize(1280, 720));
        const QString name = QString("app-%1-%2.png").arg(appPalette::name(c.palette), c.dark ? "dark" : "light");
        QVERIFY(grab.save(dir + "/" + name));
        // The veil: darker (dark) or lighter (light) on the left than on the right.
        const int left = QColor(grab.pixel(10, 600)).lightness();
        const int right = QColor(grab.pixel(1270, 600)).lightness();
        QVERIFY2(c.dark ? left < right : left > right, qPrintable(name));
    }
}

int main(int argc, char** argv)
{
    qputenv("LANGUAGE", deviceLanguages);
    qputenv("LANG", "nn_NO.UTF-8");
    QGuiApplication app(argc, argv);
    TestUiApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_app.moc"
