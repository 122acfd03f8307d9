// The live page of an Xtream-Codes account with its guide, in the real program. By keys: Select
// previews a channel, Select again plays it full screen on the same stream, Escape comes back
// to that channel, Right pans the guide and the information panel follows, Left pans back. By
// mouse: the menu entry opens the page, the first click into it folds the menu and the category
// column away, a click on a channel previews it, a click on the preview
// plays it full screen, the player's back button returns, a drag pans the guide and a click on
// a programme block previews that row's channel.

#include "e2e_driver.h"

#include "support/http_test_server.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace nuvaro::e2e;
using namespace nuvaro::test;

namespace {

constexpr qint64 kMin = 60'000;

// The picture is mostly of one colour channel (the plain-coloured clips).
bool dominated(const QColor& c, int channel)
{
    const int v[3] = {c.red(), c.green(), c.blue()};
    return v[channel] > 60 && v[channel] > v[(channel + 1) % 3] + 40 && v[channel] > v[(channel + 2) % 3] + 40;
}

QByteArray stamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
}

// An Xtream-Codes server on loopback: three live channels (red, blue and green clips) in one
// category, each with a guide id, and a guide of half-hour programmes from an hour ago on.
struct XtreamAccount {
    ServedChannels clips;
    HttpTestServer server;
    QByteArray guide;

    bool start()
    {
        if (!clips.start())
            return false;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 from = now - now % (30 * kMin) - 60 * kMin;
        guide = "<?xml version=\"1.0\"?><tv>";
        const QStringList names = ServedChannels::names();
        for (const QString& name : names)
            for (int i = 0; i < 20; ++i)
                guide += "<programme channel=\"" + name.toLower().toUtf8() + ".tv\" start=\"" + stamp(from + i * 30 * kMin) +
                         "\" stop=\"" + stamp(from + (i + 1) * 30 * kMin) + "\"><title>" + name.toUtf8() +
                         " programme number " + QByteArray::number(i) + "</title><desc>What happens in part " +
                         QByteArray::number(i) + " of the day on " + name.toUtf8() + ".</desc></programme>";
        guide += "</tv>";
        QByteArray streams = "[";
        for (int i = 0; i < names.size(); ++i) {
            streams += (i ? "," : "") + QByteArray(R"({"num":)") + QByteArray::number(i + 1) + R"(,"name":")" +
                       names[i].toUtf8() + R"(","stream_id":)" + QByteArray::number(i + 1) +
                       R"(,"category_id":"1","epg_channel_id":")" + names[i].toLower().toUtf8() + R"(.tv"})";
            QFile clip(clips.media->filePath(ServedChannels::clips()[i].mid(1)));
            if (!clip.open(QIODevice::ReadOnly))
                return false;
            server.route("/live/viewer/secret/" + QByteArray::number(i + 1) + ".ts",
                         HttpTestResponse::text(clip.readAll(), "video/mp2t"));
        }
        streams += "]";
        server.handle("/player_api.php", [streams](const HttpTestRequest& r) {
            const QUrlQuery query(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
            const QString action = query.queryItemValue(QStringLiteral("action"));
            if (action == QLatin1String("get_live_categories"))
                return HttpTestResponse::text(R"([{"category_id":"1","category_name":"Loopback"}])", "application/json");
            if (action == QLatin1String("get_live_streams"))
                return HttpTestResponse::text(streams, "application/json");
            return HttpTestResponse::text("[]", "application/json");
        });
        server.route("/xmltv.php", HttpTestResponse::text(guide, "application/xml"));
        return true;
    }
    // How often channel n's stream (1, 2 or 3) was asked for.
    int opens(int n) const { return server.requestCount("/live/viewer/secret/" + QByteArray::number(n) + ".ts"); }
};

// Adds the account through the add-playlist dialog by keys and waits for its channels and the
// guide that the live page fetches.
bool addAccount(Program& program, const XtreamAccount& account)
{
    if (!openAddDialogFromHeader(program))
        return false;
    program.type(QStringLiteral("Loopback account"));
    // Up to the kind choice (its last segment is the account), Return chooses it, Down to the
    // name and on through the server, the user name and the password to Import.
    program.waitForStill();
    program.key({QStringLiteral("Up"), QStringLiteral("Return"), QStringLiteral("Down"), QStringLiteral("Down")});
    program.type(account.server.url(QStringLiteral("/")).toString());
    program.key(QStringLiteral("Down"));
    program.type(QStringLiteral("viewer"));
    program.key(QStringLiteral("Down"));
    program.type(QStringLiteral("secret"));
    program.key(QStringLiteral("Down"));
    const QImage filled = program.waitForStill();
    program.keepGrab(QStringLiteral("e2e-live-account"));
    program.key(QStringLiteral("Return"));
    if (!program.waitForChange(filled, 0.02))
        return false;
    program.key(QStringLiteral("Return"));  // Continue over plain HTTP
    return pollUntil([&] {
        return queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM channels")) == QLatin1String("3");
    }, 20000);
}

bool guideStored(Program& program)
{
    return pollUntil([&] {
        return queryValue(program.libraryPath(), QStringLiteral("SELECT count(*) FROM epg_programmes")) == QLatin1String("60");
    }, 20000);
}

QRect inner(QRect r) { return r.adjusted(20, 20, -20, -20); }

// The menu's Live TV entry (the second), and the middle of the second channel cell while the
// live page lies beside the menu and the category column (a slot 760 wide from x 520).
constexpr int kLiveMenuEntryY = 162;
constexpr QPoint kLiveUnfoldedSecondCell(620, kHeaderHeight + 184 + 46 + 23);
// The middle of row n (0, 1, 2) once the menu and the column have folded away.
constexpr int rowMiddle(int n) { return kLiveFirstRowTop + n * kLiveRowHeight + kLiveRowHeight / 2; }

}  // namespace

class LivePage : public QObject {
    Q_OBJECT

private:
    XtreamAccount account_;

private slots:
    void initTestCase()
    {
        QString missing;
        if (!toolsPresent(&missing))
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(missing)));
        QVERIFY(account_.start());
    }

    void byKeys()
    {
        QTemporaryDir data;
        Program program(data.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        QVERIFY2(addAccount(program, account_), qPrintable(program.output()));

        // Live TV: the page fetches the account's guide, which was never fetched before.
        QVERIFY(goToLiveRows(program));
        QVERIFY2(guideStored(program), qPrintable(program.output()));
        QCOMPARE(account_.server.requestCount("/xmltv.php"), 1);
        program.waitForStill(800);

        // Select previews the first channel: the red clip plays in the preview box.
        program.key(QStringLiteral("Return"));
        QVERIFY2(pollUntil([&] { return dominated(meanColor(program.grab(), inner(kLivePreview)), 0); }, 15000),
                 qPrintable(program.output()));
        QCOMPARE(account_.opens(1), 1);
        QVERIFY(!dominated(meanColor(program.grab()), 0));
        program.keepGrab(QStringLiteral("e2e-live-guide-preview"));

        // Select again: full screen on the same stream, nothing opened again.
        program.key(QStringLiteral("Return"));
        QVERIFY2(pollUntil([&] { return dominated(meanColor(program.grab()), 0); }, 15000), qPrintable(program.output()));
        QCOMPARE(account_.opens(1), 1);

        // Escape: back on the page, the first channel focused, the preview still red.
        const QImage playing = program.grab();
        program.key(QStringLiteral("Escape"));
        QVERIFY(program.waitForChange(playing, 0.3));
        const QImage back = program.waitForStill(500);
        QVERIFY2(brightPixels(back, kLiveFirstCell) > 2000, qPrintable(program.output()));
        QVERIFY(dominated(meanColor(back, inner(kLivePreview)), 0));

        // Right pans the guide half an hour: the ruler moves and the panel describes what runs
        // later; Left pans back and the panel shows the programme running now again.
        program.key(QStringLiteral("Right"));
        const QImage panned = program.waitForStill(500);
        program.keepGrab(QStringLiteral("e2e-live-guide-panned"));
        QVERIFY(changedFraction(back, panned, kLiveRuler) > 0.01);
        QVERIFY2(changedFraction(back, panned, kLiveInfo) > 0.005,
                 qPrintable(QString::number(changedFraction(back, panned, kLiveInfo))));
        QVERIFY(brightPixels(panned, kLiveFirstCell) > 2000);
        program.key(QStringLiteral("Left"));
        const QImage returned = program.waitForStill(500);
        QVERIFY(changedFraction(panned, returned, kLiveInfo) > 0.005);
        QVERIFY(changedFraction(back, returned, kLiveInfo) < 0.002);
        QCOMPARE(account_.opens(1), 1);
    }

    void byMouse()
    {
        QTemporaryDir data;
        Program program(data.path());
        QVERIFY2(program.start(), qPrintable(program.output()));
        QVERIFY2(addAccount(program, account_), qPrintable(program.output()));
        const int opensBefore[3] = {account_.opens(1), account_.opens(2), account_.opens(3)};
        auto opened = [&](int n) { return account_.opens(n) - opensBefore[n - 1]; };

        // The Live TV entry of the menu: the page opens beside the menu and the category column.
        const QImage shell = program.waitForStill();
        program.click(QPoint(110, kLiveMenuEntryY));
        QVERIFY(program.waitForChange(shell, 0.03));
        QVERIFY2(guideStored(program), qPrintable(program.output()));
        const QImage page = program.waitForStill(800);
        program.keepGrab(QStringLiteral("e2e-live-mouse-page"));

        // The first click into the page only enters it: the menu and the column fold away and
        // nothing is previewed. A click on the second channel then previews it: the blue clip.
        const QImage unfolded = program.grab();
        program.click(kLiveUnfoldedSecondCell);
        QVERIFY(program.waitForChange(unfolded, 0.05));
        program.waitForStill(500);
        QCOMPARE(opened(2), 0);
        program.click(QPoint(kLiveFirstCell.center().x(), rowMiddle(1)));
        QVERIFY2(pollUntil([&] { return dominated(meanColor(program.grab(), inner(kLivePreview)), 2); }, 15000),
                 qPrintable(program.output()));
        QCOMPARE(opened(2), 1);
        QCOMPARE(opened(1), 0);
        program.keepGrab(QStringLiteral("e2e-live-mouse-preview"));

        // A click on the preview plays it full screen on the same stream.
        program.click(kLivePreview.center());
        QVERIFY2(pollUntil([&] { return dominated(meanColor(program.grab()), 2); }, 15000), qPrintable(program.output()));
        QCOMPARE(opened(2), 1);

        // The player's back button (shown when the pointer moves) returns to the page.
        const QImage playing = program.grab();
        program.hover(QPoint(600, 300));
        program.hover(QPoint(32, 32));
        QTest::qWait(300);
        program.click(QPoint(32, 32));
        QVERIFY(program.waitForChange(playing, 0.3));
        const QImage back = program.waitForStill(500);
        QVERIFY(dominated(meanColor(back, inner(kLivePreview)), 2));

        // A drag to the left over the timeline pans it later: the ruler moves.
        const int middle = kLiveRuler.center().x();
        program.drag(QPoint(middle + 200, rowMiddle(2)), QPoint(middle - 200, rowMiddle(2)));
        const QImage dragged = program.waitForStill(500);
        program.keepGrab(QStringLiteral("e2e-live-mouse-dragged"));
        QVERIFY(changedFraction(back, dragged, kLiveRuler) > 0.01);
        QCOMPARE(opened(3), 0);

        // A click on a programme block of the third row previews that channel: the green clip.
        program.click(QPoint(middle, rowMiddle(2)));
        QVERIFY2(pollUntil([&] { return dominated(meanColor(program.grab(), inner(kLivePreview)), 1); }, 15000),
                 qPrintable(program.output()));
        QCOMPARE(opened(3), 1);
        QCOMPARE(opened(2), 1);
    }
};

QTEST_MAIN(LivePage)
#include "e2e_live_page.moc"
