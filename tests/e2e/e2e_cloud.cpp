// The web-account link in the real program, pointed at the fake cloud service: the first start
// offers the pairing screen once; from the settings' cloud card the screen opens again, the QR
// code on screen holds the code, the account claims it, the screen closes by itself and the
// account's playlist is on Live TV without a restart.

#include "e2e_driver.h"

#include "support/fake_cloud_service.h"
#include "support/test_env.h"

#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::e2e;

namespace {

// The text of the QR code in a picture, read with zbarimg; empty when none is found.
QString scan(const QImage& picture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grab.png"));
    picture.save(path);
    const auto out = runTool(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), path});
    return out ? QString::fromUtf8(*out).trimmed() : QString();
}

}  // namespace

class CloudLink : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString missing;
        if (!toolsPresent(&missing))
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(missing)));
        if (!runTool(QStringLiteral("zbarimg"), {QStringLiteral("--version")}))
            QSKIP("zbarimg is not installed (scripts/setup installs zbar-tools)");
    }

    void pairFromTheCloudCard()
    {
        test::FakeCloudService cloud;
        cloud.http().route("/account.m3u",
                           test::HttpTestResponse::text("#EXTM3U\n#EXTINF:-1 group-title=\"Account\",Account One\n"
                                                        "http://127.0.0.1:9/one.ts\n"
                                                        "#EXTINF:-1 group-title=\"Account\",Account Two\n"
                                                        "http://127.0.0.1:9/two.ts\n"));
        cloud.setPlaylists({test::FakeCloudService::m3uPlaylist("acc-1", "Account list", cloud.url("/account.m3u"))});
        cloud.setPairingCode(QStringLiteral("E2EP4IR9"));

        QTemporaryDir data;
        Program program(data.path(), {QStringLiteral("NUVARO_CLOUD_BASE_URL=") + cloud.baseAddress()});
        QVERIFY2(program.start(), qPrintable(program.output()));

        // The first start with an empty library offers the pairing screen once, recorded.
        QVERIFY2(pollUntil([&] { return cloud.pairingsBegun() == 1; }, 10000), qPrintable(program.output()));
        QVERIFY(pollUntil([&] {
            return queryValue(program.libraryPath(),
                              QStringLiteral("SELECT value FROM preferences WHERE key='firstPairingShown'")) ==
                   QLatin1String("1");
        }, 5000));
        QVERIFY(pollUntil([&] { return scan(program.grab()) == QLatin1String("E2EP4IR9"); }, 8000));
        program.keepGrab(QStringLiteral("e2e-cloud-first-offer"));
        // Back leaves it (the pairing is cancelled).
        program.key(QStringLiteral("Escape"));
        QVERIFY(pollUntil([&] { return scan(program.grab()).isEmpty(); }, 5000));
        program.waitForStill(400);

        // Settings, the account category, its Link button.
        program.key({"Down", "Down", "Down", "Down", "Down", "Return"});
        program.waitForStill(400);
        program.keepGrab(QStringLiteral("e2e-cloud-card"));
        program.key({"Right", "Return"});
        QVERIFY2(pollUntil([&] { return cloud.pairingsBegun() == 2; }, 8000), qPrintable(program.output()));
        QVERIFY(pollUntil([&] { return scan(program.grab()) == QLatin1String("E2EP4IR9"); }, 8000));
        program.keepGrab(QStringLiteral("e2e-cloud-pairing"));

        // The account claims the code: the screen closes, the account's playlist is imported.
        cloud.scriptPairingPolls({test::FakeCloudService::Paired});
        QVERIFY2(pollUntil([&] {
            return queryValue(program.libraryPath(),
                              QStringLiteral("SELECT count(*) FROM channels WHERE source_id='cloud-acc-1'")) ==
                   QLatin1String("2");
        }, 20000), qPrintable(program.output()));
        QVERIFY(pollUntil([&] { return scan(program.grab()).isEmpty(); }, 8000));
        program.keepGrab(QStringLiteral("e2e-cloud-linked"));

        // Live TV shows it without a restart: back to the menu, up to Live TV, in.
        const QImage settings = program.waitForStill(400);
        program.key(QStringLiteral("Escape"));
        program.waitForStill(300);
        program.key({"Up", "Up", "Up", "Up", "Right"});
        QVERIFY(program.waitForChange(settings, 0.05));
        const QImage live = program.waitForStill(600);
        program.keepGrab(QStringLiteral("e2e-cloud-live"));
        QVERIFY(changedFraction(settings, live, contentArea(live)) > 0.05);
        if (!program.close())
            program.stop();
    }
};

QTEST_MAIN(CloudLink)
#include "e2e_cloud.moc"
