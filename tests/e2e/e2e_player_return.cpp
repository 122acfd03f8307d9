// The live page in the real program: Select previews a channel, Select again plays it full
// screen on the same stream, Escape comes back with the focus on that channel, Right pans the
// guide, and Down moves on to the next channel.

#include "e2e_driver.h"

#include "support/test_env.h"

#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro::e2e;

namespace {

// The picture is mostly of one colour channel (the plain-coloured clips).
bool dominated(const QColor& c, int channel)
{
    const int v[3] = {c.red(), c.green(), c.blue()};
    return v[channel] > 60 && v[channel] > v[(channel + 1) % 3] + 40 && v[channel] > v[(channel + 2) % 3] + 40;
}

}  // namespace

class PlayerReturn : public QObject {
    Q_OBJECT

private:
    ServedChannels channels_;

private slots:
    void initTestCase()
    {
        QString missing;
        if (!toolsPresent(&missing))
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(missing)));
        QVERIFY(channels_.start());
    }

    void focusComesBackToThePlayedRow()
    {
        QTemporaryDir data;
        Program program(data.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        QVERIFY(openAddDialogFromHeader(program));
        const QImage filled = fillAddressAndImport(program, QStringLiteral("Loopback TV"), channels_.playlistUrl());
        QVERIFY(program.waitForChange(filled, 0.02));
        program.key(QStringLiteral("Return"));  // Continue over plain HTTP
        QVERIFY(pollUntil([&] {
            return queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM channels")) == QLatin1String("3");
        }, 15000));

        // Live TV, the second channel.
        QVERIFY(goToLiveRows(program));
        program.key(QStringLiteral("Down"));
        const QImage beforePlay = program.waitForStill();
        program.keepGrab(QStringLiteral("e2e-live-before-play"));
        const QRect secondCell = kLiveFirstCell.translated(0, kLiveRowHeight);
        QVERIFY(brightPixels(beforePlay, secondCell) > 2000);

        // Select previews it: the blue clip plays in the preview box.
        program.key(QStringLiteral("Return"));
        QVERIFY2(pollUntil([&] { return channels_.clipsRequested() == QStringList{QStringLiteral("/blue.ts")}; }, 10000),
                 qPrintable(channels_.clipsRequested().join(u',') + program.output()));
        QVERIFY2(pollUntil([&] { return dominated(meanColor(program.grab(), kLivePreview.adjusted(20, 20, -20, -20)), 2); },
                           15000),
                 qPrintable(program.output()));
        QVERIFY(!dominated(meanColor(program.grab()), 2));
        program.keepGrab(QStringLiteral("e2e-live-preview"));

        // Select again: the player fills the window with the same stream.
        program.key(QStringLiteral("Return"));
        QVERIFY2(pollUntil([&] { return dominated(meanColor(program.grab()), 2); }, 15000), qPrintable(program.output()));
        program.keepGrab(QStringLiteral("e2e-player"));
        QCOMPARE(channels_.clipsRequested(), QStringList{QStringLiteral("/blue.ts")});

        // Escape back: the live page as before, the focus on the channel that was played.
        const QImage playing = program.grab();
        program.key(QStringLiteral("Escape"));
        QVERIFY(program.waitForChange(playing, 0.3));
        const QImage back = program.waitForStill(500);
        program.keepGrab(QStringLiteral("e2e-return-from-player"));
        QVERIFY2(brightPixels(back, secondCell) > 2000, qPrintable(program.output()));
        QVERIFY(brightPixels(back, kLiveFirstCell) < 200);

        // Right pans the guide half an hour: the ruler moves.
        program.key(QStringLiteral("Right"));
        const QImage panned = program.waitForStill(400);
        program.keepGrab(QStringLiteral("e2e-live-panned"));
        QVERIFY(changedFraction(back, panned, kLiveRuler) > 0.01);
        QVERIFY(brightPixels(panned, secondCell) > 2000);

        // Down and Select preview the third channel: the green clip.
        channels_.server->clearRequests();
        program.key(QStringLiteral("Down"));
        program.waitForStill();
        program.key(QStringLiteral("Return"));
        QVERIFY2(pollUntil([&] { return channels_.clipsRequested() == QStringList{QStringLiteral("/green.ts")}; }, 10000),
                 qPrintable(channels_.clipsRequested().join(u',')));
        QVERIFY(pollUntil([&] { return dominated(meanColor(program.grab(), kLivePreview.adjusted(20, 20, -20, -20)), 1); },
                          15000));
    }
};

QTEST_MAIN(PlayerReturn)
#include "e2e_player_return.moc"
