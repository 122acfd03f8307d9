// The Movies page of the real program over a playlist of films served on loopback (posters too):
// by keys, along a shelf to a film's detail page and into the player; by mouse, a group of the
// category column, a film of its catalogue (the first click there folds the menu), its detail
// page and Play.

#include "e2e_driver.h"

#include "support/media_fixtures.h"
#include "support/test_env.h"

#include <QFile>
#include <QPainter>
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

// Two groups of films, each film a clip of one plain colour: "Action" (red clips) and "Drama"
// (blue clips), five films each, with posters.
struct ServedFilms {
    std::unique_ptr<nuvaro::test::MediaFolder> media;
    std::unique_ptr<nuvaro::test::MediaHttpServer> server;

    static QString clip(int group, int film) { return QStringLiteral("/movie/%1/%2.ts").arg(group).arg(film); }
    bool start()
    {
        media = std::make_unique<nuvaro::test::MediaFolder>();
        server = std::make_unique<nuvaro::test::MediaHttpServer>(media->path());
        const QStringList colours{QStringLiteral("red"), QStringLiteral("blue")};
        const QStringList groups{QStringLiteral("Action"), QStringLiteral("Drama")};
        QByteArray playlist = "#EXTM3U\n";
        for (int g = 0; g < colours.size(); ++g) {
            const QString file = media->filePath(colours[g] + QStringLiteral(".ts"));
            if (!nuvaro::test::runFfmpeg({"-f", "lavfi", "-i",
                                          QStringLiteral("color=c=%1:size=320x240:rate=25").arg(colours[g]), "-t", "20",
                                          "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p",
                                          "-f", "mpegts", file}))
                return false;
            for (int i = 0; i < 5; ++i) {
                QImage poster(200, 300, QImage::Format_RGB32);
                poster.fill(QColor::fromHsv((g * 120 + i * 30) % 360, 160, 200));
                const QString name = QStringLiteral("poster-%1-%2.png").arg(g).arg(i);
                if (!poster.save(media->filePath(name)))
                    return false;
                server->alias(clip(g, i), file);
                playlist += "#EXTINF:-1 tvg-logo=\"" + server->url("/" + name).toUtf8() + "\" group-title=\"" +
                            groups[g].toUtf8() + "\"," + QStringLiteral("%1 film %2").arg(groups[g]).arg(i + 1).toUtf8() +
                            "\n" + server->url(clip(g, i)).toUtf8() + "\n";
            }
        }
        QFile out(media->filePath(QStringLiteral("films.m3u")));
        return out.open(QIODevice::WriteOnly) && out.write(playlist) == playlist.size();
    }
    QString playlistUrl() const { return server->url(QStringLiteral("/films.m3u")); }
    bool requested(const QString& path) const { return !server->requestsFor(path).empty(); }
};

}  // namespace

class Films : public QObject {
    Q_OBJECT

private:
    ServedFilms films_;
    QTemporaryDir data_;

    // Starts the program on the library of initTestCase.
    std::unique_ptr<Program> start()
    {
        auto program = std::make_unique<Program>(data_.path());
        if (!program->start())
            return nullptr;
        program->waitForStill(600);
        return program;
    }

private slots:
    void initTestCase()
    {
        QString missing;
        if (!toolsPresent(&missing))
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(missing)));
        QVERIFY(films_.start());
        Program program(data_.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        QVERIFY(openAddDialogFromHeader(program));
        const QImage filled = fillAddressAndImport(program, QStringLiteral("Loopback films"), films_.playlistUrl());
        QVERIFY(program.waitForChange(filled, 0.02));
        program.key(QStringLiteral("Return"));  // Continue over plain HTTP
        QVERIFY(pollUntil([&] {
            return queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM channels WHERE kind='vod'")) ==
                   QLatin1String("10");
        }, 15000));
        if (!program.close())
            program.stop();
    }

    void shelfToDetailToPlayerByKeys()
    {
        auto program = start();
        QVERIFY(program);
        // Favourites is focused at the start: down twice to Movies, Right into its category
        // column, Right again into the shelves (the first poster).
        program->key({QStringLiteral("Down"), QStringLiteral("Down")});
        program->waitForStill();
        program->key(QStringLiteral("Right"));
        const QRect column(kMenuWidth + 1, kHeaderHeight + 1, kCategoryColumnWidth, 300);
        QVERIFY(pollUntil([&] { return brightPixels(program->grab(), column) > 2000; }, 10000));
        program->keepGrab(QStringLiteral("e2e-films-column"));
        program->key(QStringLiteral("Right"));
        QVERIFY(pollUntil([&] { return brightPixels(program->grab(), column) < 200; }, 10000));
        const QImage first = program->waitForStill(500);
        program->keepGrab(QStringLiteral("e2e-films-shelves"));
        program->key(QStringLiteral("Right"));
        QVERIFY(program->waitForChange(first, 0.002));
        const QImage second = program->waitForStill(500);
        program->keepGrab(QStringLiteral("e2e-films-shelf-moved"));
        program->key(QStringLiteral("Return"));
        QVERIFY(program->waitForChange(second, 0.2));
        program->waitForStill(500);
        program->keepGrab(QStringLiteral("e2e-films-detail"));
        program->key(QStringLiteral("Return"));
        QVERIFY2(pollUntil([&] { return films_.requested(ServedFilms::clip(0, 1)); }, 10000), qPrintable(program->output()));
        QVERIFY(pollUntil([&] { return dominated(meanColor(program->grab()), 0); }, 15000));
        program->keepGrab(QStringLiteral("e2e-films-playing"));
        program->key(QStringLiteral("Escape"));
        program->close();
    }

    void groupToCatalogueToPlayerByMouse()
    {
        auto program = start();
        QVERIFY(program);
        // The Movies entry of the menu, then the "Drama" row of the category column (the third
        // row: "All groups", "Action", "Drama"; rows are 48 px from 110 px down).
        const QImage before = program->waitForStill();
        program->click(QPoint(90, 218));
        QVERIFY(program->waitForChange(before, 0.05));
        const QImage shelves = program->waitForStill(500);
        program->click(QPoint(350, 110 + 2 * 48));
        QVERIFY(program->waitForChange(shelves, 0.05));
        const QImage catalogue = program->waitForStill(500);
        program->keepGrab(QStringLiteral("e2e-films-catalogue"));
        // The first click into the catalogue only folds the menu and the column; the first tile
        // then stands at the page's start, and a click there opens it.
        program->click(QPoint(620, 200));
        QVERIFY(program->waitForChange(catalogue, 0.1));
        const QImage folded = program->waitForStill(500);
        program->keepGrab(QStringLiteral("e2e-films-catalogue-folded"));
        program->click(QPoint(95, 200));
        QVERIFY(program->waitForChange(folded, 0.2));
        program->waitForStill(500);
        program->keepGrab(QStringLiteral("e2e-films-catalogue-detail"));
        const QImage detail = program->grab();
        program->click(QPoint(318, 219));  // Play
        QVERIFY2(pollUntil([&] { return films_.requested(ServedFilms::clip(1, 0)); }, 10000), qPrintable(program->output()));
        QVERIFY(pollUntil([&] { return dominated(meanColor(program->grab()), 2); }, 15000));
        program->keepGrab(QStringLiteral("e2e-films-catalogue-playing"));
        program->key(QStringLiteral("Escape"));
        program->close();
    }
};

QTEST_MAIN(Films)
#include "e2e_films.moc"
