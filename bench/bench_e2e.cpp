// The real program, driven from outside (X input, window grabs, the library file read
// read-only): a 100,000-entry M3U address on loopback added through the add-playlist dialog of
// the Live TV page, from the Return that starts the import (the Continue of the plain-HTTP
// question) to the first window grab of Live TV listing the new entries. The longest pause of the
// program's frames while the dialog's progress bar runs comes from its own scene-graph timing log.

#include "bench.h"

#include "e2e_driver.h"
#include "support/media_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace nuvaro::bench {
namespace {

using namespace nuvaro::e2e;

QByteArray generatedPlaylist(int count)
{
    QByteArray out = "#EXTM3U\n";
    out.reserve(count * 110);
    for (int i = 0; i < count; ++i)
        out += "#EXTINF:-1 tvg-id=\"ch" + QByteArray::number(i) + "\" group-title=\"Group " +
               QByteArray::number(i % 50) + "\",Channel " + QByteArray::number(i) + "\nhttp://127.0.0.1/live/" +
               QByteArray::number(i) + ".ts\n";
    return out;
}

// The program's frame times (seconds since it started) found in its log since `from`.
QList<double> frameTimes(const QString& log, qsizetype from, qsizetype to)
{
    // "… syncAndRender: frame rendered in 16ms …" (threaded loop) or "Frame rendered with …" (basic).
    static const QRegularExpression line(
        QStringLiteral("^\\s*(\\d+\\.\\d+) qt\\.scenegraph\\.time\\.renderloop .*frame rendered"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    QList<double> out;
    auto it = line.globalMatch(log.mid(from, to - from));
    while (it.hasNext())
        out << it.next().captured(1).toDouble();
    return out;
}

int e2eAddPlaylist100k(const Options& options)
{
    QString missing;
    if (!toolsPresent(&missing)) {
        qWarning("e2e-add-playlist-100k: %s is not installed", qPrintable(missing));
        return 1;
    }
    QTemporaryDir served;
    QByteArray body;
    if (!options.inputFile.isEmpty()) {
        QFile f(options.inputFile);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        body = f.readAll();
    } else {
        body = generatedPlaylist(100'000);
    }
    QFile list(served.filePath(QStringLiteral("list.m3u")));
    if (!list.open(QIODevice::WriteOnly) || list.write(body) != body.size())
        return 1;
    list.close();
    test::MediaHttpServer server(served.path());

    QTemporaryDir data;
    Program program(data.path(), {QStringLiteral("QT_LOGGING_RULES=qt.scenegraph.time.renderloop=true"),
                                  QStringLiteral("QT_MESSAGE_PATTERN=%{time process} %{category} %{message}")});
    if (!program.start()) {
        qWarning("e2e-add-playlist-100k: the program did not start: %s", qPrintable(program.output()));
        return 1;
    }
    // Live TV (empty: its welcome screen), then its Add playlist button.
    program.waitForStill();
    program.key({QStringLiteral("Down"), QStringLiteral("Right")});
    const QImage welcome = program.waitForStill(500);
    program.key(QStringLiteral("Return"));
    if (!program.waitForChange(welcome, 0.3))
        return 1;
    const QImage filled = fillAddressAndImport(program, QStringLiteral("Bench"), server.url(QStringLiteral("/list.m3u")));
    if (!program.waitForChange(filled, 0.02))
        return 1;
    program.waitForStill();

    const qsizetype logFrom = program.output().size();
    QElapsedTimer clock;
    clock.start();
    program.key(QStringLiteral("Return"));  // Continue: the import starts
    qint64 elapsed = -1;
    qsizetype dialogLogEnd = -1;
    // The dialog's card sits in the middle of the window.
    const QRect card(filled.width() / 2 - 200, filled.height() / 2 - 100, 400, 200);
    const bool listed = pollUntil([&] {
        const QImage now = program.grab();
        const qint64 at = clock.elapsed();
        if (now.isNull())
            return false;
        if (changedFraction(filled, now, card) < 0.3) {
            // The dialog is still shown: the frames logged so far were drawn while it was.
            dialogLogEnd = program.output().size();
            return false;
        }
        if (changedFraction(welcome, now, contentArea(now)) < 0.05)
            return false;  // the dialog has gone; the welcome screen is still shown
        elapsed = at;
        return true;
    }, 120'000, 5);
    if (!listed) {
        program.keepGrab(QStringLiteral("bench-e2e-add-playlist-100k-failed"));
        qWarning("e2e-add-playlist-100k: Live TV did not list the entries (%s in the library)",
                 qPrintable(queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM channels"))));
        return 1;
    }
    program.keepGrab(QStringLiteral("bench-e2e-add-playlist-100k"));
    const QString count = queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM channels"));
    // Frames while the dialog's progress bar ran: from the import's start to the last grab that
    // still showed the dialog (after it, nothing moves until the page shows its rows, so a pause
    // there is the library being read, not the interface standing still).
    const QList<double> frames = frameTimes(program.output(), logFrom, dialogLogEnd);
    double maxGap = 0;
    for (qsizetype i = 1; i < frames.size(); ++i)
        maxGap = std::max(maxGap, frames[i] - frames[i - 1]);
    if (qEnvironmentVariableIsSet("NUVARO_BENCH_LOG")) {
        // The program's log and the measured window, for a look at where the frames paused.
        QFile log(qEnvironmentVariable("NUVARO_BENCH_LOG"));
        if (log.open(QIODevice::WriteOnly))
            log.write(program.output().toUtf8() + "\nwindow " + QByteArray::number(logFrom) + " " +
                      QByteArray::number(dialogLogEnd) + "\n");
    }
    program.stop();
    if (count != QString::number(options.inputFile.isEmpty() ? 100'000 : count.toInt()))
        return 1;
    report(QStringLiteral("e2e-add-playlist-100k"), QStringLiteral("time"), elapsed / 1000.0, QStringLiteral("s"));
    report(QStringLiteral("e2e-add-playlist-100k"), QStringLiteral("ui-stall-max"), maxGap * 1000.0, QStringLiteral("ms"));
    report(QStringLiteral("e2e-add-playlist-100k"), QStringLiteral("frames"), double(frames.size()), QStringLiteral("count"));
    return 0;
}

}  // namespace

NUVARO_BENCH_CASE("e2e-add-playlist-100k", e2eAddPlaylist100k);

}  // namespace nuvaro::bench
