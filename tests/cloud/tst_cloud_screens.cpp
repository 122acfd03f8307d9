// The pure parts of the cloud screens: the remaining time of a code, the device's name by
// platform word, the texts of problems and failed playlists, the QR code's size, the layout
// breakpoint, and the first-run due test against a real library file.

#include "cloud/device_config.h"
#include "features/cloud/cloud_texts.h"
#include "features/cloud/pairing_screen.h"
#include "features/cloud/qr_code_item.h"
#include "features/cloud/shell_cloud.h"
#include "l10n/app_localizations.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

// Qt Test calls the private slots in the order they are declared, and a slot whose name ends in
// _data only supplies rows to the slot it is named after, so the two names must keep matching.
class TestCloudScreens : public QObject {
    Q_OBJECT
private slots:
    void remaining_data();
    void remaining();
    void deviceLabels();
    void problemTexts_data();
    void problemTexts();
    void failureTexts();
    void qrCodeIsTheSmallestVersion();
    void sideBySideFrom760();
    void firstPairingDueOnceAndOnlyWithoutSources();
};

void TestCloudScreens::remaining_data()
{
    QTest::addColumn<std::optional<qint64>>("expiry");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<QString>("text");
    // A fixed present moment in milliseconds; the rows state their expiry relative to it, so no
    // result depends on the real clock.
    const qint64 t = 1'700'000'000'000;
    QTest::newRow("no expiry") << std::optional<qint64>() << t << QStringLiteral("–:––");
    // 125,000 ms is 125 s, so 2 minutes and 5 seconds, with the seconds padded to two digits.
    QTest::newRow("125 s") << std::optional<qint64>(t + 125'000) << t << QStringLiteral("2:05");
    QTest::newRow("fraction dropped") << std::optional<qint64>(t + 59'999) << t << QStringLiteral("0:59");
    // The text reaches 0:00 while 999 ms are still left, so 0:00 alone does not mean that the code
    // has expired.
    QTest::newRow("last second") << std::optional<qint64>(t + 999) << t << QStringLiteral("0:00");
    QTest::newRow("expired, never negative") << std::optional<qint64>(t - 5'000) << t << QStringLiteral("0:00");
    // 90,000,000 ms is 25 hours, or 1500 minutes; the cap of 86,400 s gives 1440 minutes, and
    // minutes are not folded into hours.
    QTest::newRow("capped at a day") << std::optional<qint64>(t + 90'000'000) << t << QStringLiteral("1440:00");
}

void TestCloudScreens::remaining()
{
    QFETCH(std::optional<qint64>, expiry);
    QFETCH(qint64, now);
    QFETCH(QString, text);
    QCOMPARE(PairingScreenState::remainingText(expiry, now), text);
}

void TestCloudScreens::deviceLabels()
{
    QCOMPARE(deviceLabelFor(QStringLiteral("web")), QStringLiteral("Nuvaro Android"));
    QCOMPARE(deviceLabelFor(QStringLiteral("android_tv")), QStringLiteral("Nuvaro Android TV"));
    QCOMPARE(deviceLabelFor(QStringLiteral("ios")), QStringLiteral("Nuvaro iOS"));
    // An unknown platform word falls back to the label that web gets, not to an empty name.
    QCOMPARE(deviceLabelFor(QStringLiteral("anything")), QStringLiteral("Nuvaro Android"));
}

void TestCloudScreens::problemTexts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("expired") << "expired" << "The code expired. Try again.";
    QTest::newRow("revoked") << "revoked" << "This device was removed from the web account.";
    QTest::newRow("network") << "network" << "No connection. Try again.";
    QTest::newRow("rate_limited") << "rate_limited" << "Too many attempts. Wait a moment.";
    QTest::newRow("forbidden") << "forbidden" << "Something went wrong. Try again.";
    // A code without a text of its own gets the general sentence, the same one that forbidden
    // gets.
    QTest::newRow("unknown") << "teapot" << "Something went wrong. Try again.";
}

void TestCloudScreens::problemTexts()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QCOMPARE(problemText(*lookupAppLocalizations(u"en"), code), text);
}

void TestCloudScreens::failureTexts()
{
    const auto en = lookupAppLocalizations(u"en");
    QCOMPARE(failureText(*en, PlaylistFailureReason::Missing), QStringLiteral("The playlist was not found at this address."));
    QCOMPARE(failureText(*en, PlaylistFailureReason::Limit), QStringLiteral("The playlist exceeds the app’s size limit."));
    // Every reason has a text of its own.
    QSet<QString> seen;
    for (auto r : {PlaylistFailureReason::Denied, PlaylistFailureReason::Missing, PlaylistFailureReason::Network,
                   PlaylistFailureReason::Empty, PlaylistFailureReason::Invalid, PlaylistFailureReason::Limit,
                   PlaylistFailureReason::Unavailable})
        seen.insert(failureText(*en, r));
    // Equal texts collapse in the set, so 7 proves that no two of the listed reasons share one. A
    // new reason has to be added to the list by hand and the count raised with it.
    QCOMPARE(seen.size(), 7);
}

void TestCloudScreens::qrCodeIsTheSmallestVersion()
{
    // Eight characters at level L fit version 1 (21 modules); a long text needs a larger one.
    const QrCodeItem::Matrix code = QrCodeItem::encode(QStringLiteral("K7PQ2M9X"));
    QCOMPARE(code.side, 21);
    QCOMPARE(code.dark.size(), 21 * 21);
    // The finder pattern's corner is dark, the separator beside it light.
    QVERIFY(code.dark[0]);
    // A finder pattern is seven modules wide, 0 to 6, so index 7 is the first light module of the
    // top row.
    QVERIFY(!code.dark[7]);
    // Version 1 at level L holds at most 25 alphanumeric characters, so 60 of them cannot fit into
    // 21 modules a side.
    QVERIFY(QrCodeItem::encode(QString(60, QLatin1Char('A'))).side > 21);
    QCOMPARE(QrCodeItem::encode(QString()).side, 0);
}

void TestCloudScreens::sideBySideFrom760()
{
    QVERIFY(!PairingScreenState::sideBySide(759));
    QVERIFY(!PairingScreenState::sideBySide(759.5));
    QVERIFY(PairingScreenState::sideBySide(760));
}

void TestCloudScreens::firstPairingDueOnceAndOnlyWithoutSources()
{
    LibraryFixture f;
    LibraryStore& store = f.store();
    Source source;
    source.id = QStringLiteral("s1");
    source.name = QStringLiteral("One");
    source.config = {{"type", "url"}, {"url", "http://127.0.0.1:9/a.m3u"}};
    f.insert(source);
    // A source: not due, and nothing recorded, so a later start without sources still offers it.
    QVERIFY(!runTask(firstPairingDue(store)));
    QCOMPARE(runTask(store.preference(QStringLiteral("firstPairingShown"))), std::optional<QString>());
    runTask(store.remove(QStringLiteral("s1")));
    // Asking has an effect: the call that answers yes also records firstPairingShown as "1", so
    // the order of these calls matters.
    QVERIFY(runTask(firstPairingDue(store)));
    QCOMPARE(runTask(store.preference(QStringLiteral("firstPairingShown"))), std::optional<QString>(QStringLiteral("1")));
    QVERIFY(!runTask(firstPairingDue(store)));
}

QTEST_MAIN(TestCloudScreens)
#include "tst_cloud_screens.moc"
