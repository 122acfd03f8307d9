// Pictures of the real program in Arabic (right to left) and in the light theme, kept with the
// test pictures: the Live TV page of a library with entries, reached by keys.

#include "e2e_driver.h"

#include "support/test_env.h"

#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro::e2e;

class Looks : public QObject {
    Q_OBJECT

private:
    ServedChannels channels_;
    QTemporaryDir data_;
    QImage dark_;

    // Starts the program on the library of initTestCase with one stored preference changed
    // (written while the program is not running), and walks to Live TV.
    QImage liveTvWith(const QString& key, const QString& value, const QString& picture)
    {
        const QString library = QDir(data_.path()).filePath(QStringLiteral("library.sqlite"));
        const auto written = runTool(QStringLiteral("sqlite3"),
                                     {library, QStringLiteral("INSERT INTO preferences VALUES('%1','%2') ON CONFLICT(key) "
                                                              "DO UPDATE SET value=excluded.value")
                                                   .arg(key, value)});
        if (!written)
            return {};
        Program program(data_.path());
        if (!program.start())
            return {};
        // The stored appearance is applied after the first frame, with a short cross-fade.
        program.waitForStill(600);
        // Down to Live TV; Right or Left (the menu takes both) opens it.
        program.key({QStringLiteral("Down"), QStringLiteral("Right")});
        program.waitForStill(600);
        const QImage image = program.keepGrab(picture);
        program.close();
        return image;
    }

private slots:
    void initTestCase()
    {
        QString missing;
        if (!toolsPresent(&missing))
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(missing)));
        QVERIFY(channels_.start(2));
        // A library with entries, added the way a user adds it.
        Program program(data_.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        QVERIFY(openAddDialogFromHeader(program));
        const QImage filled = fillAddressAndImport(program, QStringLiteral("Loopback TV"), channels_.playlistUrl());
        QVERIFY(program.waitForChange(filled, 0.02));
        program.key(QStringLiteral("Return"));
        QVERIFY(pollUntil([&] {
            return queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM channels")) == QLatin1String("3");
        }, 15000));
        QVERIFY(goToLiveRows(program));
        dark_ = program.keepGrab(QStringLiteral("e2e-live-dark"));
        // The next runs open the same library file: this one ends first.
        if (!program.close())
            program.stop();
    }

    void lightTheme()
    {
        const QImage light = liveTvWith(QStringLiteral("theme"), QStringLiteral("light"), QStringLiteral("e2e-live-light"));
        QVERIFY(!light.isNull());
        QVERIFY(meanColor(light).lightnessF() > meanColor(dark_).lightnessF() + 0.2);
        liveTvWith(QStringLiteral("theme"), QStringLiteral("dark"), QStringLiteral("e2e-live-dark-again"));
    }

    void arabic()
    {
        const QImage arabic = liveTvWith(QStringLiteral("locale"), QStringLiteral("ar"), QStringLiteral("e2e-live-arabic"));
        QVERIFY(!arabic.isNull());
        // Mirrored: the picture is not the left-to-right one, and turned round it comes closer to it
        // than as it stands (the menu at the right, the page area beside it, the rows filled).
        const double asItStands = changedFraction(arabic, dark_);
        const double turned = changedFraction(arabic.mirrored(true, false), dark_);
        QVERIFY2(asItStands > 0.05, qPrintable(QString::number(asItStands)));
        QVERIFY2(turned < asItStands * 0.8, qPrintable(QStringLiteral("%1 against %2").arg(turned).arg(asItStands)));
    }
};

QTEST_MAIN(Looks)
#include "e2e_looks.moc"
