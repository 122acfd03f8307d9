// The shell frame's arithmetic and logic: where the menu panel and the page area stand during the
// menu's slide, and what the exit guard does with Backs that nothing handled (with exit on a
// second Back switched on here, as on a television platform, and off, as on every desktop).

#include "features/frame/shell_frame.h"
#include "l10n/app_localizations.h"

#include <QSignalSpy>
#include <QTest>

using namespace nuvaro;

class TestShellFrame : public QObject {
    Q_OBJECT
private slots:
    void slideGeometry_data();
    void slideGeometry();
    void noSideMenu();
    void guardOnADesktopNeverExits();
    void secondBackWithinTwoSecondsExits();
    void handledBackCancelsTheExitTimer();
    void guardOffLetsTheRouteGo();
    void buttonTooltipsInEveryLanguage();
};

void TestShellFrame::slideGeometry_data()
{
    QTest::addColumn<qreal>("v");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("animating");
    QTest::addColumn<qreal>("pageX");
    QTest::addColumn<qreal>("pageShift");
    QTest::addColumn<qreal>("clipWidth");
    QTest::addColumn<qreal>("panelShift");
    // Menu width 220, parallax 300.
    QTest::newRow("shown, settled") << 220.0 << false << false << 220.0 << 0.0 << 220.0 << 0.0;
    QTest::newRow("hiding, start") << 220.0 << true << true << 0.0 << 220.0 << 220.0 << 0.0;
    QTest::newRow("hiding, halfway") << 110.0 << true << true << 0.0 << 110.0 << 220.0 << 110.0 + 150.0;
    QTest::newRow("hidden") << 0.0 << true << false << 0.0 << 0.0 << 220.0 << 220.0 + 300.0;
    QTest::newRow("showing, halfway") << 110.0 << false << true << 220.0 << -110.0 << 220.0 << 260.0;
    QTest::newRow("showing, end still animating") << 220.0 << false << true << 220.0 << 0.0 << 220.0 << 0.0;
    // An overshooting value keeps the parallax share within 0..1.
    QTest::newRow("beyond the width") << 240.0 << true << true << 0.0 << 240.0 << 220.0 << -20.0;
}

void TestShellFrame::slideGeometry()
{
    QFETCH(qreal, v);
    QFETCH(bool, hidden);
    QFETCH(bool, animating);
    QFETCH(qreal, pageX);
    QFETCH(qreal, pageShift);
    QFETCH(qreal, clipWidth);
    QFETCH(qreal, panelShift);
    const MenuSlideGeometry g = menuSlideGeometry(v, 220, 300, hidden, animating);
    QCOMPARE(g.pageX, pageX);
    QCOMPARE(g.pageShift, pageShift);
    QCOMPARE(g.clipWidth, clipWidth);
    QCOMPARE(g.panelShift, panelShift);
    // The page area's painted left edge is always v.
    QCOMPARE(g.pageX + g.pageShift, v);
}

void TestShellFrame::noSideMenu()
{
    const MenuSlideGeometry g = menuSlideGeometry(0, 0, 300, false, false);
    QCOMPARE(g, (MenuSlideGeometry{0, 0, 0, 0}));
}

void TestShellFrame::guardOnADesktopNeverExits()
{
    BackExitGuard guard;
    int asked = 0;
    guard.setHandler(std::function<bool()>([&] { ++asked; return false; }));
    guard.setMessage("Press Back again to exit");
    QSignalSpy shown(&guard, &BackExitGuard::showMessage);
    QSignalSpy exits(&guard, &BackExitGuard::exitRequested);
    for (int i = 0; i < 5; ++i)
        QVERIFY(!guard.popRequested());  // the route never pops
    QCOMPARE(asked, 5);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(exits.count(), 0);
    QVERIFY(!guard.exitTimerRunning());
}

void TestShellFrame::secondBackWithinTwoSecondsExits()
{
    BackExitGuard guard;
    guard.setExitOnSecondBack(true);
    guard.setHandler(std::function<bool()>([] { return false; }));
    guard.setMessage("Press Back again to exit");
    QSignalSpy shown(&guard, &BackExitGuard::showMessage);
    QSignalSpy exits(&guard, &BackExitGuard::exitRequested);
    guard.backStep();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown[0][0].toString(), QString("Press Back again to exit"));
    QVERIFY(guard.exitTimerRunning());
    guard.backStep();
    QCOMPARE(exits.count(), 1);
    QVERIFY(!guard.exitTimerRunning());
    // After the 2 s a Back shows the message again instead of exiting.
    guard.backStep();
    QCOMPARE(shown.count(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!guard.exitTimerRunning(), 3000);
    guard.backStep();
    QCOMPARE(shown.count(), 3);
    QCOMPARE(exits.count(), 1);
}

void TestShellFrame::handledBackCancelsTheExitTimer()
{
    BackExitGuard guard;
    guard.setExitOnSecondBack(true);
    bool handles = false;
    guard.setHandler(std::function<bool()>([&] { return handles; }));
    QSignalSpy shown(&guard, &BackExitGuard::showMessage);
    QSignalSpy exits(&guard, &BackExitGuard::exitRequested);
    guard.backStep();
    QVERIFY(guard.exitTimerRunning());
    handles = true;
    guard.backStep();
    QVERIFY(!guard.exitTimerRunning());
    handles = false;
    guard.backStep();  // the message again, no exit
    QCOMPARE(shown.count(), 2);
    QCOMPARE(exits.count(), 0);
}

void TestShellFrame::guardOffLetsTheRouteGo()
{
    BackExitGuard guard;
    int asked = 0;
    guard.setHandler(std::function<bool()>([&] { ++asked; return false; }));
    guard.setGuard(false);
    QVERIFY(guard.popRequested());
    QCOMPARE(asked, 0);
}

void TestShellFrame::buttonTooltipsInEveryLanguage()
{
    // Each language the program offers has tooltips of its own (only English reads as English).
    for (const QString& code : AppLocalizations::supportedLocales()) {
        const bool english = code.startsWith(QLatin1String("en"));
        QCOMPARE(FrameTexts::back(code) == QLatin1String("Back"), english);
        QCOMPARE(FrameTexts::openNavigationMenu(code) == QLatin1String("Open navigation menu"), english);
    }
    QCOMPARE(FrameTexts::back("de_AT"), QString::fromUtf8("Zurück"));
    QCOMPARE(FrameTexts::back("xx"), QString("Back"));
}

QTEST_MAIN(TestShellFrame)
#include "tst_shell_frame.moc"
