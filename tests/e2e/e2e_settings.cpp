// The settings in the real program: by keys, the theme, the language and the palette change at
// once and are still in place after a restart; by mouse, the theme and the palette change too; a
// playlist removed from Settings is gone from Live TV; Back (Escape, the Back key, the mouse's
// back button) goes from the settings to the menu, then to favourites, and never further.

#include "e2e_driver.h"

#include "support/test_env.h"

#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro::e2e;

namespace {

// From the start (the menu's Favourites entry focused): Down to Settings, Enter; the page opens
// on its first category.
void openSettings(Program& program)
{
    program.key({"Down", "Down", "Down", "Down", "Down", "Return"});
    program.waitForStill(400);
}

QString preference(Program& program, const QString& key)
{
    return queryValue(program.libraryPath(), QStringLiteral("SELECT value FROM preferences WHERE key='%1'").arg(key));
}

// Where things are at 1280 × 720: the menu's entries (Favourites first, Settings last), the
// settings' category entries, the rows of Appearance and the options of its theme sheet.
constexpr QPoint kFavouritesEntry(100, 106);
constexpr QPoint kSettingsEntry(100, 386);
QPoint categoryEntry(int index) { return QPoint(370, 108 + 59 * index); }
constexpr QPoint kThemeRow(900, 224);
constexpr QPoint kOceanPalette(900, 340);
QPoint themeOption(int index) { return QPoint(640, 516 + 68 * index); }

// The middle of the focused (white) entry of the menu, or -1 when none is.
int focusedMenuEntry(const QImage& image)
{
    const QRect r = brightRegion(image, QRect(0, 80, kMenuWidth, 520));
    return r.isEmpty() ? -1 : r.center().y();
}
bool nearly(int a, int b) { return std::abs(a - b) <= 20; }

// The mouse's back button (button 8 of X) over a point of the window.
void mouseBack(Program& program, QPoint at)
{
    program.hover(at);
    runTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("8")});
}

}  // namespace

class Settings : public QObject {
    Q_OBJECT

private:
    ServedChannels channels_;
    QTemporaryDir data_;

private slots:
    void initTestCase()
    {
        QString missing;
        if (!toolsPresent(&missing))
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(missing)));
        QVERIFY(channels_.start(2));
        Program program(data_.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        QVERIFY(openAddDialogFromHeader(program));
        const QImage filled = fillAddressAndImport(program, QStringLiteral("Loopback TV"), channels_.playlistUrl());
        QVERIFY(program.waitForChange(filled, 0.02));
        program.key(QStringLiteral("Return"));
        QVERIFY(pollUntil([&] {
            return queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM channels")) == QLatin1String("3");
        }, 15000));
        if (!program.close())
            program.stop();
    }

    void appearanceSurvivesARestart()
    {
        Program program(data_.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        program.waitForStill(400);
        openSettings(program);
        const QImage dark = program.waitForStill(300);
        // Appearance, its rows: language, theme.
        program.key({"Down", "Down", "Right", "Down", "Return"});
        program.waitForStill(300);
        // The theme sheet opens on Dark; Light is next.
        program.key({"Down", "Return"});
        QVERIFY(pollUntil([&] { return preference(program, "theme") == "light"; }, 5000));
        const QImage light = program.waitForStill(400);
        QVERIFY(meanColor(light).lightnessF() > meanColor(dark).lightnessF() + 0.2);
        program.keepGrab(QStringLiteral("e2e-settings-light"));
        // Down to the palette picker's first palette, Right to the next one, Space picks it.
        program.key({"Down", "Right", "space"});
        QVERIFY(pollUntil([&] { const QString p = preference(program, "palette"); return !p.isEmpty() && p != "mint"; }, 5000));
        const QString palette = preference(program, "palette");
        const QImage paletted = program.waitForStill(400);
        QVERIFY(changedFraction(paletted, light) > 0.02);
        // Up twice to the language row: the sheet opens on English; Down to Deutsch.
        program.key({"Up", "Up", "Return"});
        program.waitForStill(300);
        program.key({"Down", "Return"});
        QVERIFY(pollUntil([&] { return preference(program, "locale") == "de"; }, 5000));
        const QImage german = program.waitForStill(400);
        QVERIFY(changedFraction(german, paletted) > 0.005);
        program.keepGrab(QStringLiteral("e2e-settings-german"));
        if (!program.close())
            program.stop();

        // Restarted: the same theme, palette and language.
        Program again(data_.path());
        QVERIFY2(again.start(), qPrintable(again.output()));
        again.waitForStill(800);
        openSettings(again);
        again.key({"Down", "Down"});
        const QImage back = again.waitForStill(400);
        // The menu reads as before, in the same colours; the page is light.
        const QRect menu(0, 0, 220, back.height());
        QVERIFY2(changedFraction(back, german, menu) < 0.03, "the menu looks as before the restart");
        QVERIFY(meanColor(back).lightnessF() > meanColor(dark).lightnessF() + 0.2);
        QCOMPARE(preference(again, "palette"), palette);
        // Back to the dark theme and English for the next case.
        again.key({"Right", "Down", "Return"});
        again.waitForStill(300);
        again.key({"Up", "Return"});
        QVERIFY(pollUntil([&] { return preference(again, "theme") == "dark"; }, 5000));
        again.key({"Up", "Return"});
        again.waitForStill(300);
        again.key({"Up", "Return"});
        QVERIFY(pollUntil([&] { return preference(again, "locale") == "en"; }, 5000));
        if (!again.close())
            again.stop();
    }

    void settingsByMouse()
    {
        Program program(data_.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        const QImage favourites = program.waitForStill(400);
        program.click(kSettingsEntry);
        QVERIFY(program.waitForChange(favourites, 0.05, 8000, contentArea(favourites)));
        program.click(categoryEntry(2));
        const QImage appearance = program.waitForStill(300);
        // The theme row opens its sheet; a click on Light picks it.
        program.click(kThemeRow);
        QVERIFY(program.waitForChange(appearance, 0.05));
        program.waitForStill(300);
        program.click(themeOption(1));
        QVERIFY(pollUntil([&] { return preference(program, "theme") == "light"; }, 5000));
        const QImage light = program.waitForStill(400);
        QVERIFY(meanColor(light).lightnessF() > meanColor(appearance).lightnessF() + 0.2);
        // A click on a palette picks it.
        program.click(kOceanPalette);
        QVERIFY(pollUntil([&] { return preference(program, "palette") == "ocean"; }, 5000));
        QVERIFY(program.waitForChange(light, 0.02));
        program.keepGrab(QStringLiteral("e2e-settings-mouse"));
        // Back as it was: dark, mint (the first palette).
        program.click(kThemeRow);
        program.waitForStill(300);
        program.click(themeOption(0));
        QVERIFY(pollUntil([&] { return preference(program, "theme") == "dark"; }, 5000));
        program.waitForStill(300);
        program.click(kOceanPalette - QPoint(241, 0));
        QVERIFY(pollUntil([&] { return preference(program, "palette") == "mint"; }, 5000));
        if (!program.close())
            program.stop();
    }

    void backGoesToTheMenuThenFavourites()
    {
        Program program(data_.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        const QImage favourites = program.waitForStill(400);
        QVERIFY(nearly(focusedMenuEntry(favourites), kFavouritesEntry.y()));
        const auto settingsRows = [&] {
            // Settings by keys, into the rows of Playlists.
            openSettings(program);
            program.key({"Down", "Right"});
            const QImage rows = program.waitForStill(300);
            return rows;
        };
        // Escape: from a row to the menu's Settings entry, the page stays.
        for (const QString& back : {QStringLiteral("Escape"), QStringLiteral("XF86Back")}) {
            const QImage rows = settingsRows();
            QCOMPARE(focusedMenuEntry(rows), -1);
            program.key(back);
            const QImage menu = program.waitForStill(300);
            QVERIFY2(nearly(focusedMenuEntry(menu), kSettingsEntry.y()), qPrintable(back));
            QVERIFY(changedFraction(menu, favourites, contentArea(menu)) > 0.05);
            // Again: favourites, its entry focused.
            program.key(back);
            const QImage home = program.waitForStill(400);
            QVERIFY2(nearly(focusedMenuEntry(home), kFavouritesEntry.y()), qPrintable(back));
            QVERIFY(changedFraction(home, favourites, contentArea(home)) < 0.02);
            // And then nothing, however often: the program stays as it is.
            program.key({back, back, back, back, back});
            const QImage still = program.waitForStill(400);
            QVERIFY(program.running());
            QVERIFY(changedFraction(still, home) < 0.01);
        }
        // The mouse's back button: from a category entry clicked in Settings to the menu, then
        // to favourites.
        program.click(kSettingsEntry);
        QVERIFY(program.waitForChange(favourites, 0.05, 8000, contentArea(favourites)));
        program.click(categoryEntry(3));
        const QImage playback = program.waitForStill(300);
        mouseBack(program, QPoint(900, 400));
        QVERIFY(program.waitForChange(playback, 0.002));
        const QImage menu = program.waitForStill(300);
        QVERIFY(nearly(focusedMenuEntry(menu), kSettingsEntry.y()));
        mouseBack(program, QPoint(900, 400));
        QVERIFY(program.waitForChange(menu, 0.05));
        const QImage home = program.waitForStill(400);
        QVERIFY(nearly(focusedMenuEntry(home), kFavouritesEntry.y()));
        mouseBack(program, QPoint(900, 400));
        QTest::qWait(300);
        QVERIFY(program.running());
        QCOMPARE(program.close(), std::optional<int>(0));
    }

    void removedPlaylistLeavesLiveTv()
    {
        const auto liveTv = [this](const QString& picture) {
            Program program(data_.path());
            if (!program.start())
                return QImage();
            program.waitForStill(400);
            // Down to Live TV; Right opens it.
            program.key({"Down", "Right"});
            program.waitForStill(600);
            const QImage image = program.keepGrab(picture);
            if (!program.close())
                program.stop();
            return image;
        };
        const QImage before = liveTv(QStringLiteral("e2e-settings-live-before"));
        QVERIFY(!before.isNull());

        Program program(data_.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        program.waitForStill(400);
        openSettings(program);
        // Playlists, its first row, along to the remove button; asked with Cancel focused.
        program.key({"Down", "Right", "Right", "Right", "Return"});
        program.waitForStill(300);
        // Cancel keeps it.
        program.key(QStringLiteral("Return"));
        program.waitForStill(300);
        QCOMPARE(queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM sources")), QStringLiteral("1"));
        // Asked again, Right to Remove.
        program.key(QStringLiteral("Return"));
        program.waitForStill(300);
        program.key({"Right", "Return"});
        QVERIFY(pollUntil([&] {
            return queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM sources")) == QLatin1String("0");
        }, 8000));
        QCOMPARE(queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM channels")), QStringLiteral("0"));
        if (!program.close())
            program.stop();

        // Live TV no longer lists its channels.
        const QImage after = liveTv(QStringLiteral("e2e-settings-live-after"));
        QVERIFY(!after.isNull());
        QVERIFY(changedFraction(after, before, contentArea(before)) > 0.05);
    }
};

QTEST_MAIN(Settings)
#include "e2e_settings.moc"
