// A series in the real program: an Xtream account on loopback is added through the dialog, the
// Series page opens the series from its shelf, Down goes to the episodes, an episode plays from a
// loopback clip and Escape comes back to the same card; then the same walk by mouse: the corner
// chevron, the all-episodes hint, the second season's pill, its card, the hero's back arrow, and
// the series' poster on the shelves again.

#include "e2e_driver.h"

#include "support/http_test_server.h"
#include "support/media_fixtures.h"
#include "support/test_env.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace nuvaro::e2e;
using nuvaro::test::HttpTestRequest;
using nuvaro::test::HttpTestResponse;
using nuvaro::test::HttpTestServer;

namespace {

const QByteArray kSeriesInfo = R"({"info":{"name":"Loopback Show","plot":"Two seasons on loopback.","genre":"Drama"},)"
                               R"("episodes":{"1":[{"id":"101","episode_num":1,"title":"First","container_extension":"ts"},)"
                               R"({"id":"102","episode_num":2,"title":"Second","container_extension":"ts"}],)"
                               R"("2":[{"id":"201","episode_num":1,"title":"Third","container_extension":"ts"}]}})";

HttpTestResponse apiReply(const HttpTestRequest& request)
{
    const QUrlQuery query(QUrl(QString::fromUtf8(request.target)).query());
    const QString action = query.queryItemValue(QStringLiteral("action"));
    if (action == QLatin1String("get_series_categories"))
        return HttpTestResponse::text(R"([{"category_id":"1","category_name":"Drama"}])", "application/json");
    if (action == QLatin1String("get_series"))
        return HttpTestResponse::text(R"([{"series_id":77,"name":"Loopback Show","category_id":"1"}])", "application/json");
    if (action == QLatin1String("get_series_info"))
        return HttpTestResponse::text(kSeriesInfo, "application/json");
    if (action.isEmpty())
        return HttpTestResponse::text(R"({"user_info":{"auth":1},"server_info":{}})", "application/json");
    return HttpTestResponse::text("[]", "application/json");
}

}  // namespace

class SeriesWalk : public QObject {
    Q_OBJECT

private:
    HttpTestServer server_;
    std::unique_ptr<nuvaro::test::MediaFolder> media_;

private slots:
    void initTestCase()
    {
        QString missing;
        if (!toolsPresent(&missing))
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(missing)));
        media_ = std::make_unique<nuvaro::test::MediaFolder>();
        const QString clip = media_->transportStream(QStringLiteral("clip.ts"), 320, 240, 20);
        QFile file(clip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const char* id : {"101", "102", "201"})
            server_.route(QByteArray("/series/user/pass/") + id + ".ts", HttpTestResponse::text(bytes, "video/mp2t"));
        server_.handle("/player_api.php", apiReply);
    }

    void openPlayAndComeBack()
    {
        QTemporaryDir data;
        Program program(data.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        QVERIFY(openAddDialogFromHeader(program));
        // Up from the name field reaches the kind choice's last segment: the Xtream account.
        program.key({QStringLiteral("Up"), QStringLiteral("Return")});
        program.waitForStill();
        program.key(QStringLiteral("Down"));
        program.type(QStringLiteral("Loopback account"));
        program.key(QStringLiteral("Down"));
        program.type(server_.url(QStringLiteral("/")).toString());
        program.key(QStringLiteral("Down"));
        program.type(QStringLiteral("user"));
        program.key(QStringLiteral("Down"));
        program.type(QStringLiteral("pass"));
        program.key(QStringLiteral("Down"));
        const QImage filled = program.waitForStill();
        program.keepGrab(QStringLiteral("e2e-series-account"));
        program.key(QStringLiteral("Return"));
        QVERIFY(program.waitForChange(filled, 0.02));
        program.key(QStringLiteral("Return"));  // Continue over plain HTTP
        QVERIFY2(pollUntil([&] {
            return queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM channels WHERE kind='series'"))
                == QLatin1String("1");
        }, 15000), qPrintable(program.output()));

        // The Series page (fourth in the menu): Right into its category column, Right again into
        // the shelves (the column folds away, the series' poster has the focus), and Return: the
        // series page.
        program.key({QStringLiteral("Left"), QStringLiteral("Left"), QStringLiteral("Left")});
        program.waitForStill();
        program.key({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down")});
        program.waitForStill();
        program.key(QStringLiteral("Right"));
        const QRect column(kMenuWidth + 1, kHeaderHeight + 1, kCategoryColumnWidth, 300);
        QVERIFY2(pollUntil([&] { return brightPixels(program.grab(), column) > 2000; }, 10000),
                 qPrintable(program.output()));
        program.key(QStringLiteral("Right"));
        QVERIFY(pollUntil([&] { return brightPixels(program.grab(), column) < 200; }, 10000));
        const QImage shelves = program.waitForStill(500);
        program.keepGrab(QStringLiteral("e2e-series-shelves"));
        program.key(QStringLiteral("Return"));
        QVERIFY(program.waitForChange(shelves, 0.2));
        QVERIFY2(pollUntil([&] { return server_.requestCount("/player_api.php") >= 7; }, 10000),
                 qPrintable(program.output()));
        const QImage hero = program.waitForStill(500);
        program.keepGrab(QStringLiteral("e2e-series-hero"));
        // The play pill is the white one on the left.
        const QRect playPill = brightRegion(hero, QRect(0, 300, 640, 420));
        QVERIFY2(playPill.width() > 200, qPrintable(program.output()));

        // Down twice: the episodes page with the first season's pill; Down: the first card, Right:
        // the second.
        program.key({QStringLiteral("Down"), QStringLiteral("Down")});
        const bool moved = program.waitForChange(hero, 0.03);
        program.waitForStill(500);
        program.keepGrab(QStringLiteral("e2e-series-seasons"));
        QVERIFY(moved);
        program.key(QStringLiteral("Down"));
        program.waitForStill(300);
        program.key(QStringLiteral("Right"));
        const QImage beforePlay = program.waitForStill(500);
        program.keepGrab(QStringLiteral("e2e-series-episodes"));
        program.key(QStringLiteral("Return"));
        QVERIFY2(pollUntil([&] { return server_.requestCount("/series/user/pass/102.ts") > 0; }, 10000),
                 qPrintable(program.output()));
        QVERIFY(program.waitForChange(beforePlay, 0.3, 15000));
        program.waitForStill(500, 15000);
        program.keepGrab(QStringLiteral("e2e-series-player"));
        QCOMPARE(server_.requestCount("/series/user/pass/101.ts"), 0);

        // Escape: back on the episodes page, the same card focused.
        const QImage playing = program.grab();
        program.key(QStringLiteral("Escape"));
        QVERIFY(program.waitForChange(playing, 0.3));
        const QImage back = program.waitForStill(600);
        program.keepGrab(QStringLiteral("e2e-series-back"));
        const QRect cards(0, 300, back.width(), back.height() - 300);
        const QRect ringBefore = brightRegion(beforePlay, cards);
        const QRect ringBack = brightRegion(back, cards);
        QVERIFY(ringBefore.width() > 100);
        QVERIFY2(std::abs(ringBefore.left() - ringBack.left()) <= 6 && std::abs(ringBefore.top() - ringBack.top()) <= 6,
                 qPrintable(QStringLiteral("ring at %1,%2, before at %3,%4")
                                .arg(ringBack.left()).arg(ringBack.top()).arg(ringBefore.left()).arg(ringBefore.top())));
        // The series was not asked for again.
        QCOMPARE(server_.requestCount("/series/user/pass/201.ts"), 0);

        // By mouse (the page's fixed layout at 1280 × 720): the chevron in the top-right corner
        // closes the episodes page, the hint under the pills opens it again, the second season's
        // pill shows its card, and a click on that card plays its episode.
        program.click(QPoint(back.width() - 48, 48));
        QVERIFY(program.waitForChange(back, 0.05));
        const QImage heroAgain = program.waitForStill(500);
        QVERIFY(brightRegion(heroAgain, QRect(0, 300, 640, 420)).width() > 200);
        program.click(QPoint(317, 655));
        QVERIFY(program.waitForChange(heroAgain, 0.05));
        const QImage seasons = program.waitForStill(500);
        program.click(QPoint(259, 301));
        QVERIFY(program.waitForChange(seasons, 0.005));
        const QImage secondSeason = program.waitForStill(500);
        program.keepGrab(QStringLiteral("e2e-series-second-season"));
        program.click(QPoint(211, 450));
        QVERIFY2(pollUntil([&] { return server_.requestCount("/series/user/pass/201.ts") > 0; }, 10000),
                 qPrintable(program.output()));
        QVERIFY(program.waitForChange(secondSeason, 0.3, 15000));
        program.waitForStill(500, 15000);
        const QImage playingAgain = program.grab();
        program.key(QStringLiteral("Escape"));
        QVERIFY(program.waitForChange(playingAgain, 0.3));
        const QImage backAgain = program.waitForStill(600);
        // The back arrow of the hero leaves the series page for the Series page's shelves.
        program.click(QPoint(back.width() - 48, 48));
        QVERIFY(program.waitForChange(backAgain, 0.05));
        const QImage heroLast = program.waitForStill(500);
        program.click(QPoint(72, 64));
        QVERIFY(program.waitForChange(heroLast, 0.05));
        const QImage shell = program.waitForStill(500);
        program.keepGrab(QStringLiteral("e2e-series-left"));
        QVERIFY(changedFraction(shell, heroLast) > 0.05);
        // Watched now, the series leads the shelves (in its recently watched shelf); a click on
        // its poster opens its page again, with the play pill on the left.
        program.click(QPoint(101, 380));
        QVERIFY(program.waitForChange(shell, 0.2));
        const QImage reopened = program.waitForStill(500);
        program.keepGrab(QStringLiteral("e2e-series-reopened"));
        QVERIFY(brightRegion(reopened, QRect(0, 300, 640, 420)).width() > 200);
        program.click(QPoint(72, 64));
        QVERIFY(program.waitForChange(reopened, 0.2));
        QVERIFY(program.close().has_value());
    }
};

QTEST_MAIN(SeriesWalk)
#include "e2e_series.moc"
