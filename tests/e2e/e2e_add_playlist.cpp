// The first start of the real program: adding a playlist from the shell, by keys through the
// header's add button and by mouse through the welcome screen, and the dialog's answers to a
// plain-HTTP address and to an address that is not there.

#include "e2e_driver.h"

#include "support/test_env.h"

#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro::e2e;

class AddPlaylist : public QObject {
    Q_OBJECT

private:
    ServedChannels channels_;

    QString countChannels(Program& program)
    {
        return queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM channels"));
    }

private slots:
    void initTestCase()
    {
        QString missing;
        if (!toolsPresent(&missing))
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(missing)));
        QVERIFY(channels_.start());
    }

    // "+" in the header, by keys: the dialog asks about plain HTTP first, imports, closes, and the
    // entries are in the library and on the Live TV page without a restart.
    void addAddressFromHeaderByKeys()
    {
        QTemporaryDir data;
        Program program(data.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        QVERIFY(openAddDialogFromHeader(program));
        program.keepGrab(QStringLiteral("e2e-add-dialog"));

        const QImage filled = fillAddressAndImport(program, QStringLiteral("Loopback TV"), channels_.playlistUrl());
        // The plain-HTTP question comes before anything is downloaded.
        QVERIFY(program.waitForChange(filled, 0.02));
        QVERIFY(channels_.server->requestsFor(QStringLiteral("/list.m3u")).empty());
        program.keepGrab(QStringLiteral("e2e-add-http-question"));
        program.key(QStringLiteral("Return"));  // Continue has the focus

        QVERIFY2(pollUntil([&] { return countChannels(program) == QLatin1String("3"); }, 15000),
                 qPrintable(program.output()));
        QCOMPARE(queryLibrary(program.libraryPath(), QStringLiteral("SELECT name FROM sources")),
                 QStringList{QStringLiteral("Loopback TV")});
        QCOMPARE(queryLibrary(program.libraryPath(), QStringLiteral("SELECT name FROM channels ORDER BY name")),
                 ServedChannels::names());
        // The dialog has gone: the shell is back without its barrier.
        const QImage shell = program.waitForStill();
        QVERIFY(meanColor(shell, contentArea(shell)).lightness() > meanColor(filled, contentArea(filled)).lightness());

        // Live TV lists the new entries now: Return on its first row plays the first channel.
        QVERIFY(goToLiveRows(program));
        program.keepGrab(QStringLiteral("e2e-live-after-add"));
        program.key(QStringLiteral("Return"));
        QVERIFY2(pollUntil([&] { return !channels_.clipsRequested().isEmpty(); }, 10000), qPrintable(program.output()));
        QCOMPARE(channels_.clipsRequested(), QStringList{QStringLiteral("/red.ts")});
        channels_.server->clearRequests();
    }

    // The welcome screen's button, by mouse, with a local file picked in the desktop's file
    // dialog.
    void addFileFromWelcomeByMouse()
    {
        QTemporaryDir data;
        Program program(data.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        // Where the welcome screen's button is: what changes when the focus moves onto it.
        const QImage menuFocused = program.waitForStill();
        program.key(QStringLiteral("Right"));
        const QImage buttonFocused = program.waitForStill();
        const QRect button = changedRegion(menuFocused, buttonFocused, contentArea(menuFocused));
        QVERIFY(!button.isEmpty());
        QVERIFY2(button.width() < 500 && button.height() < 120,
                 qPrintable(QStringLiteral("changed: %1,%2 %3x%4").arg(button.x()).arg(button.y()).arg(button.width()).arg(button.height())));
        program.key(QStringLiteral("Left"));
        const QImage before = program.waitForStill();
        program.click(button.center());
        QVERIFY(program.waitForChange(before, 0.3));

        program.type(QStringLiteral("Local file"));
        // Up to the kind choice (its last segment), Left to "M3U file", Return chooses it; Down
        // back to the name and Down again to the file button.
        program.waitForStill();
        program.key({QStringLiteral("Up"), QStringLiteral("Left"), QStringLiteral("Return"), QStringLiteral("Down"),
                     QStringLiteral("Down")});
        const QStringList windows = visibleWindows();
        program.keepGrab(QStringLiteral("e2e-add-file-kind"));
        program.key(QStringLiteral("Return"));
        QString picker;
        QVERIFY2(pollUntil([&] { return !(picker = newWindowSince(windows, program.window())).isEmpty(); }, 15000),
                 qPrintable(QStringLiteral("the desktop's file dialog did not open: ") + program.output()));
        QVERIFY(pollUntil([&] {
            runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), picker});
            const auto focused = runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
            return focused && QString::fromUtf8(*focused).trimmed() == picker;
        }, 5000));
        QTest::qWait(500);  // the dialog takes keys once it has drawn itself
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+l")});
        runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("8"),
                                            channels_.playlistFile()});
        QTest::qWait(300);
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(pollUntil([&] { return !visibleWindows().contains(picker); }, 10000));

        QVERIFY(program.focus());
        const QImage picked = program.waitForStill();
        program.key({QStringLiteral("Down"), QStringLiteral("Return")});
        QVERIFY2(pollUntil([&] { return countChannels(program) == QLatin1String("3"); }, 15000),
                 qPrintable(program.output()));
        QCOMPARE(queryLibrary(program.libraryPath(), QStringLiteral("SELECT name FROM sources")),
                 QStringList{QStringLiteral("Local file")});
        // No download: the entries came from the file.
        QVERIFY(channels_.server->requestsFor(QStringLiteral("/list.m3u")).empty());
        const QImage shell = program.waitForStill();
        QVERIFY(changedFraction(picked, shell, contentArea(shell)) > 0.3);
        program.keepGrab(QStringLiteral("e2e-after-file-import"));
    }

    // An address that answers 404: the dialog shows its error, stays open, and nothing is added.
    void addressNotFoundShowsTheError()
    {
        QTemporaryDir data;
        Program program(data.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        QVERIFY(openAddDialogFromHeader(program));
        const QImage filled = fillAddressAndImport(program, QStringLiteral("Missing"),
                                                   channels_.server->url(QStringLiteral("/missing.m3u")));
        QVERIFY(program.waitForChange(filled, 0.02));
        const QImage asked = program.waitForStill();
        program.key(QStringLiteral("Return"));
        QVERIFY(pollUntil([&] { return !channels_.server->requestsFor(QStringLiteral("/missing.m3u")).empty(); }, 10000));
        // The question goes and the dialog shows the error below its fields.
        const QImage failed = program.waitForStill(500);
        QVERIFY(changedFraction(asked, failed) > 0.01);
        QVERIFY(changedFraction(filled, failed, {}, 24) > 0.0005);
        program.keepGrab(QStringLiteral("e2e-add-not-found"));
        // Still the dialog: its barrier darkens the content as it did before the import.
        QVERIFY(meanColor(failed, contentArea(failed)).lightness() <= meanColor(filled, contentArea(filled)).lightness() + 8);
        QCOMPARE(queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM sources")), QStringLiteral("0"));
        QCOMPARE(countChannels(program), QStringLiteral("0"));
        // Escape closes it; the shell is back and the library stays empty.
        program.key(QStringLiteral("Escape"));
        QVERIFY(program.waitForChange(failed, 0.3));
        QCOMPARE(queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM sources")), QStringLiteral("0"));
    }
};

QTEST_MAIN(AddPlaylist)
#include "e2e_add_playlist.moc"
