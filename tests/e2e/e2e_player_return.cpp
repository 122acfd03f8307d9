// Playing a channel from Live TV in the real program and coming back: the focus is on the row
// that was played, and Down moves on from it.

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

        // Live TV, the second row.
        QVERIFY(goToLiveRows(program));
        program.key(QStringLiteral("Down"));
        const QImage beforePlay = program.waitForStill();
        program.keepGrab(QStringLiteral("e2e-live-before-play"));
        program.key(QStringLiteral("Return"));
        QVERIFY2(pollUntil([&] { return channels_.clipsRequested() == QStringList{QStringLiteral("/blue.ts")}; }, 10000),
                 qPrintable(channels_.clipsRequested().join(u',') + program.output()));
        // The player shows the blue clip.
        QVERIFY2(pollUntil([&] { return dominated(meanColor(program.grab()), 2); }, 15000), qPrintable(program.output()));
        program.keepGrab(QStringLiteral("e2e-player"));

        // Escape back: the shell looks as it did before the player opened, the focus on the row
        // that was played.
        const QImage playing = program.grab();
        program.key(QStringLiteral("Escape"));
        QVERIFY(program.waitForChange(playing, 0.3));
        const QImage back = program.waitForStill(500);
        program.keepGrab(QStringLiteral("e2e-return-from-player"));
        const QRect focusedBefore = brightRegion(beforePlay, contentArea(beforePlay));
        const QRect focusedBack = brightRegion(back, contentArea(back));
        QVERIFY(focusedBefore.height() > 40);
        QVERIFY2(std::abs(focusedBack.top() - focusedBefore.top()) <= 12 && focusedBack.height() == focusedBefore.height(),
                 qPrintable(QStringLiteral("focused row at %1 (height %2), before at %3 (height %4)")
                                .arg(focusedBack.top()).arg(focusedBack.height())
                                .arg(focusedBefore.top()).arg(focusedBefore.height())));

        // Down moves on from that row: the third channel plays.
        channels_.server->clearRequests();
        program.key(QStringLiteral("Down"));
        const QImage third = program.waitForStill();
        QVERIFY(changedFraction(back, third, contentArea(third)) > 0.001);
        program.key(QStringLiteral("Return"));
        QVERIFY2(pollUntil([&] { return channels_.clipsRequested() == QStringList{QStringLiteral("/green.ts")}; }, 10000),
                 qPrintable(channels_.clipsRequested().join(u',')));
        QVERIFY(pollUntil([&] { return dominated(meanColor(program.grab()), 1); }, 15000));
        program.key(QStringLiteral("Escape"));
    }
};

QTEST_MAIN(PlayerReturn)
#include "e2e_player_return.moc"
