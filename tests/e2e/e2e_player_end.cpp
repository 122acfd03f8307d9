// How a player ends in the real program: a channel whose stream is not there ends in the error
// panel after a bounded number of reopens, and its Retry button tries again; closing the window
// while a channel plays ends the program at once with status 0 and keeps the position reached.

#include "e2e_driver.h"

#include "support/test_env.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro::e2e;

namespace {

// The error panel's Retry button: the accent-coloured (green) pixels in the middle of the window.
QRect retryButton(const QImage& window)
{
    const QRect middle(window.width() / 2 - 220, window.height() / 2 - 120, 440, 240);
    QRect box;
    int count = 0;
    for (int y = middle.top(); y <= middle.bottom() && y < window.height(); ++y)
        for (int x = middle.left(); x <= middle.right() && x < window.width(); ++x) {
            const QColor c = window.pixelColor(x, y);
            if (c.green() > 70 && c.green() - c.red() > 25 && c.green() - c.blue() > 5) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
        }
    return count > 400 ? box : QRect();
}

bool reddish(const QColor& c) { return c.red() > 120 && c.red() > c.green() + 60 && c.red() > c.blue() + 60; }

// Adds the playlist through the add-playlist dialog and waits for its entries.
bool addPlaylist(Program& program, const QString& url, int entries)
{
    if (!openAddDialogFromHeader(program))
        return false;
    const QImage filled = fillAddressAndImport(program, QStringLiteral("Loopback TV"), url);
    if (!program.waitForChange(filled, 0.02))
        return false;
    program.key(QStringLiteral("Return"));  // Continue over plain HTTP
    return pollUntil([&] {
        return queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM channels")) ==
               QString::number(entries);
    }, 15000);
}

}  // namespace

class PlayerEnd : public QObject {
    Q_OBJECT

private:
    ServedChannels channels_;

    QString deadPlaylistUrl() const { return channels_.server->url(QStringLiteral("/dead.m3u")); }
    int deadRequests() const { return int(channels_.server->requestsFor(QStringLiteral("/gone.ts")).size()); }

private slots:
    void initTestCase()
    {
        QString missing;
        if (!toolsPresent(&missing))
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(missing)));
        QVERIFY(channels_.start());
        // One channel whose address answers 404.
        const QByteArray playlist = "#EXTM3U\n#EXTINF:-1 group-title=\"Loopback\",Gone\n" +
                                    channels_.server->url(QStringLiteral("/gone.ts")).toUtf8() + "\n";
        QFile out(channels_.media->filePath(QStringLiteral("dead.m3u")));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(playlist) == playlist.size());
    }

    void deadStreamEndsInTheErrorPanel()
    {
        QTemporaryDir data;
        Program program(data.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        QVERIFY2(addPlaylist(program, deadPlaylistUrl(), 1), qPrintable(program.output()));
        QVERIFY(goToLiveRows(program));
        // The first Return previews the channel, whose start fails; the second plays it full
        // screen with a player of its own.
        program.key(QStringLiteral("Return"));
        QVERIFY2(pollUntil([&] { return deadRequests() >= 1; }, 10000), qPrintable(program.output()));
        QTest::qWait(1500);
        QElapsedTimer sinceOpen;
        program.key(QStringLiteral("Return"));
        sinceOpen.start();

        // The panel with its Retry button within 10 s.
        if (!pollUntil([&] { return !retryButton(program.grab()).isEmpty(); }, 10000)) {
            program.keepGrab(QStringLiteral("e2e-player-error-missing"));
            QFAIL(qPrintable(QStringLiteral("no error panel: ") + program.output()));
        }
        QVERIFY(sinceOpen.elapsed() < 10000);
        program.keepGrab(QStringLiteral("e2e-player-error"));
        QVERIFY(deadRequests() >= 1);

        // The reopens (after 1, 2 and 4 s) come to an end: after the fourth attempt no request
        // for 6 s (a reopen that kept going would come every 4 s), and the panel stays.
        int last = deadRequests();
        QElapsedTimer quiet;
        quiet.start();
        const bool ended = pollUntil([&] {
            const int now = deadRequests();
            if (now != last) {
                last = now;
                quiet.restart();
            }
            return now >= 4 && quiet.elapsed() >= 6000;
        }, 40000, 200);
        QVERIFY2(ended, qPrintable(QStringLiteral("still reopening after %1 requests").arg(last)));
        const QImage stays = program.grab();
        const QRect button = retryButton(stays);
        QVERIFY(!button.isEmpty());

        // Retry tries again.
        program.click(button.center());
        QVERIFY(pollUntil([&] { return deadRequests() > last; }, 5000));
        QVERIFY(pollUntil([&] { return !retryButton(program.grab()).isEmpty(); }, 10000));
        program.key(QStringLiteral("Escape"));
    }

    void closingTheWindowWhilePlaying()
    {
        QTemporaryDir data;
        Program program(data.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        QVERIFY2(addPlaylist(program, channels_.playlistUrl(), 3), qPrintable(program.output()));
        QVERIFY(goToLiveRows(program));
        program.key(QStringLiteral("Return"));
        // The first row (Alpha) previews its red clip; the position counts from its first
        // picture. The second Return plays it full screen on the same player.
        QVERIFY2(pollUntil([&] { return reddish(meanColor(program.grab(), kLivePreview.adjusted(20, 20, -20, -20))); }, 15000),
                 qPrintable(program.output()));
        QElapsedTimer playing;
        playing.start();
        program.key(QStringLiteral("Return"));
        QVERIFY2(pollUntil([&] { return reddish(meanColor(program.grab())); }, 15000), qPrintable(program.output()));
        QTest::qWait(5000);

        // Closed as the window manager closes it, well before the player's first periodic save.
        const qint64 reached = playing.elapsed();
        QElapsedTimer closing;
        closing.start();
        const std::optional<int> status = program.close(5000);
        const qint64 took = closing.elapsed();
        if (!status)
            QFAIL(qPrintable(QStringLiteral("the program did not end: ") + program.output()));
        QCOMPARE(*status, 0);
        QVERIFY2(took < 2000, qPrintable(QStringLiteral("ended after %1 ms").arg(took)));
        const qint64 stored =
            queryValue(program.libraryPath(), QStringLiteral("SELECT position_ms FROM channels WHERE name='Alpha'"))
                .toLongLong();
        QVERIFY2(stored >= reached - 1000 && stored <= reached + 2500,
                 qPrintable(QStringLiteral("stored %1 ms, reached about %2 ms").arg(stored).arg(reached)));
    }
};

QTEST_MAIN(PlayerEnd)
#include "e2e_player_end.moc"
