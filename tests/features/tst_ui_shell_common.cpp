// The shared list components in a real scene: which logo addresses load (and that a broken one
// keeps the mark), the marquee's timing and its stop on losing the active flag, the focus card's
// colours, and the grow-from-rectangle geometry.

#include "tst_ui_kit_scene.h"

#include "features/common/common_ui.h"
#include "features/ui/motion.h"
#include "support/http_test_server.h"
#include "support/test_env.h"

#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

// Two slots check plain functions from tables and a third checks geometry at fixed points; the
// others load a small QML scene, show it, look items up by objectName and read their properties
// back. Qt Test runs the private slots in declaration order and feeds each "_data" slot to the
// slot of the same name. Every test builds its own Scene, but the Motion instance is shared by the
// whole process, so the two tests that need animation switch it on and put it back off at their
// end.
class TestUiShellCommon : public QObject {
    Q_OBJECT
private slots:
    void usableLogoAddresses_data();
    void usableLogoAddresses();
    void marqueeDurations_data();
    void marqueeDurations();
    void growGeometry();
    void brokenLogoKeepsTheMark();
    void marqueeMovesOnlyWhileActive();
    void focusedCardTurnsWhite();
    void columnRevealFoldsAndNoteScrollsIntoView();
};

// The order of the columns must match the order of the values in each row, and their types must
// match those fetched below. Each refused row differs from a good address in scheme, host or user
// part.
void TestUiShellCommon::usableLogoAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("usable");
    QTest::newRow("https with blanks") << "  https://logo.example/a.png " << true;
    QTest::newRow("http") << "http://127.0.0.1:8080/x.png" << true;
    QTest::newRow("ftp") << "ftp://logo.example/a.png" << false;
    QTest::newRow("bare path") << "/images/a.png" << false;
    QTest::newRow("no host") << "https:///a.png" << false;
    // Scheme and host are fine here; the user part alone makes the address unusable.
    QTest::newRow("user before host") << "https://user:pw@logo.example/a.png" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
}

void TestUiShellCommon::usableLogoAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, usable);
    // A refused address comes back as an empty string. The accepted text itself is not compared,
    // so the blanks row shows only that surrounding blanks do not cause a refusal.
    QCOMPARE(!CommonUi::usableImageAddress(address).isEmpty(), usable);
}

void TestUiShellCommon::marqueeDurations_data()
{
    QTest::addColumn<double>("extent");
    QTest::addColumn<int>("ms");
    // Sets the rate: 25 ms per pixel. At that rate 10 px would take 250 ms and 1000 px 25000 ms,
    // which the limits turn into 500 and 9000.
    QTest::newRow("40 px") << 40.0 << 1000;
    QTest::newRow("10 px: the minimum") << 10.0 << 500;
    QTest::newRow("1000 px: the maximum") << 1000.0 << 9000;
    // 41.7 × 25 is 1042.5, so cutting off the fraction would give 1042 and fail.
    QTest::newRow("rounded") << 41.7 << 1043;
}

void TestUiShellCommon::marqueeDurations()
{
    QFETCH(double, extent);
    QFETCH(int, ms);
    QCOMPARE(CommonUi::marqueeScrollMs(extent), ms);
}

void TestUiShellCommon::growGeometry()
{
    const QRectF from(100, 200, 320, 180);
    QCOMPARE(CommonUi::growRect(from, 1280, 720, 0), from);  // 0.25 × 0.25 at (100, 200)
    QCOMPARE(CommonUi::growRect(from, 1280, 720, 1), QRectF(0, 0, 1280, 720));
    // Position and size both run linearly to the full window: x 100 to 0 gives 50, width (320 +
    // 1280) / 2 gives 800, height (180 + 720) / 2 gives 450.
    const QRectF half = CommonUi::growRect(from, 1280, 720, 0.5);
    QCOMPARE(half, QRectF(50, 100, 800, 450));
    QCOMPARE(CommonUi::easeInOutCubic(0), 0.0);
    QCOMPARE(CommonUi::easeInOutCubic(0.5), 0.5);
    QCOMPARE(CommonUi::easeInOutCubic(1), 1.0);
    QVERIFY(CommonUi::easeInOutCubic(0.25) < 0.25);
}

void TestUiShellCommon::brokenLogoKeepsTheMark()
{
    // Declared before the scene so that it is destroyed after it and outlives the items that load
    // from it.
    HttpTestServer server;
    // The request succeeds and the type claims a picture, so the failure comes only when the body
    // is decoded.
    server.route("/logo.png", HttpTestResponse::text("this is no picture", "image/png"));
    Scene scene;
    QVERIFY(scene.load(QString("Row { ChannelLogo { objectName: \"bad\"; address: \"%1\" }"
                               " ChannelLogo { objectName: \"none\"; address: \"ftp://x/y.png\" } }")
                           .arg(server.url("/logo.png").toString())
                           .toUtf8()));
    QVERIFY(scene.show());
    QQuickItem* bad = scene.item("bad");
    QVERIFY(waitUntil([&] { return server.requestCount("/logo.png") == 1; }));
    // The request count rises before the reply has been handled; the wait leaves time for decoding
    // to fail, and for a repeated request to show up in the total below.
    QTest::qWait(200);
    QVERIFY(FocusRegistry::find(bad, "channelLogo.mark"));  // shown: the find sees visible items only
    QVERIFY(!bad->property("showsPicture").toBool());
    QQuickItem* none = scene.item("none");
    QCOMPARE(none->property("usableAddress").toString(), QString());
    QVERIFY(FocusRegistry::find(none, "channelLogo.mark"));
    QCOMPARE(server.requests().size(), 1);  // the unusable address asked for nothing
}

void TestUiShellCommon::marqueeMovesOnlyWhileActive()
{
    Motion::instance()->setEnabled(true);
    Scene scene;
    QVERIFY(scene.load("Item { MarqueeText { objectName: \"m\"; width: 120; active: false;"
                       " text: \"A rather long category name that cannot fit\" } }"));
    QVERIFY(scene.show());
    QQuickItem* m = scene.item("m");
    QVERIFY(m->property("extent").toDouble() > 0);
    // Longer than the 700 ms pause, so a run wrongly started while inactive would already show.
    QTest::qWait(900);
    QCOMPARE(m->property("offset").toDouble(), 0.0);  // inactive: nothing moves
    m->setProperty("active", true);
    QTest::qWait(400);
    QCOMPARE(m->property("offset").toDouble(), 0.0);  // the 700 ms pause
    // A negative offset shifts the text to the left, bringing its hidden end into view.
    QVERIFY(waitUntil([&] { return m->property("offset").toDouble() < -5; }, 2000));
    // The offset is read on the next line without running the event loop, so the reset has to
    // happen inside this property change.
    m->setProperty("active", false);  // stops at once, back at the start
    QCOMPARE(m->property("offset").toDouble(), 0.0);
    QVERIFY(!m->property("moving").toBool());
    // A text that fits never moves.
    m->setProperty("text", "Short");
    m->setProperty("active", true);
    QTest::qWait(1200);
    QCOMPARE(m->property("offset").toDouble(), 0.0);
    Motion::instance()->setEnabled(false);
}

void TestUiShellCommon::focusedCardTurnsWhite()
{
    Scene scene;
    QVERIFY(scene.load("FocusTraversalGroup { width: 600; height: 300\n"
                       " Column { width: parent.width\n"
                       "  FocusCardTile { objectName: \"a\"; width: parent.width; title: \"One\"; subtitle: \"G\"\n"
                       "   trailing: Component { Text { objectName: \"trail\"; property bool focused; text: focused ? \"F\" : \"-\" } } }\n"
                       "  FocusCardTile { objectName: \"b\"; width: parent.width; title: \"Two\" } } }"));
    QVERIFY(scene.show());
    QQuickItem* a = scene.item("a");
    QQuickItem* b = scene.item("b");
    // The focus goes to the tile's inner row, while "focused" is read from the tile itself.
    a->property("row").value<QQuickItem*>()->forceActiveFocus();
    QVERIFY(a->property("focused").toBool());
    QCOMPARE(FocusRegistry::find(a, "trail")->property("text").toString(), QString("F"));
    scene.key(Qt::Key_Down);
    QVERIFY(b->property("focused").toBool());
    QVERIFY(!a->property("focused").toBool());
    QCOMPARE(FocusRegistry::find(a, "trail")->property("text").toString(), QString("-"));
    const QImage image = scene.view.grabWindow();
    // Scene coordinates are used directly as image pixels, which holds at a device pixel ratio of
    // 1.
    const QPointF inB = b->mapToScene(QPointF(30, b->height() / 2));
    QCOMPARE(image.pixelColor(inB.toPoint()), QColor(Qt::white));
}

void TestUiShellCommon::columnRevealFoldsAndNoteScrollsIntoView()
{
    Motion::instance()->setEnabled(true);
    Scene scene;
    QVERIFY(scene.load("Item { width: 800; height: 500\n"
                       " ColumnReveal { objectName: \"reveal\"; shown: false; fullWidth: 300; height: 100\n"
                       "  Rectangle { objectName: \"child\"; width: parent.width; height: 50; color: \"red\" } }\n"
                       " Flickable { objectName: \"flick\"; y: 120; width: 400; height: 200; clip: true\n"
                       "  contentHeight: column.height\n"
                       "  Column { id: column; Item { width: 10; height: 500 }\n"
                       "   FocusNote { objectName: \"note\"; width: 300; Text { text: \"Note\" } } } } }"));
    QVERIFY(scene.show());
    QQuickItem* reveal = scene.item("reveal");
    QQuickItem* child = scene.item("child");
    // The first build starts folded, without animation; the child keeps its width.
    QCOMPARE(reveal->width(), 0.0);
    // The child's width is bound to its parent, so 300 here means that its parent is already at
    // fullWidth while the reveal itself is 0 wide.
    QCOMPARE(child->width(), 300.0);
    // A disabled item cannot take active focus, which keeps the focus out of the folded column.
    QVERIFY(!child->isEnabled());
    reveal->setProperty("shown", true);
    QTest::qWait(150);
    // Must be read in mid-animation: both ends are excluded, so a jump straight to 300 fails too.
    QVERIFY2(reveal->width() > 0 && reveal->width() < 300, qPrintable(QString::number(reveal->width())));
    // Aligned to the right edge of the growing box.
    QCOMPARE(child->mapToItem(reveal, QPointF(0, 0)).x() + 300, reveal->width());
    QVERIFY(waitUntil([&] { return reveal->width() == 300; }, 1500));
    QVERIFY(child->isEnabled());

    // The note scrolls so that its lower edge meets the lower edge of the visible area.
    QQuickItem* flick = scene.item("flick");
    QQuickItem* note = scene.item("note");
    QCOMPARE(flick->property("contentY").toDouble(), 0.0);
    note->forceActiveFocus();
    // The note starts at 500, below the spacer, and the view is 200 high: a note 40 high gives
    // 340. This is also the furthest the content can scroll, since the note ends it.
    const double target = 500 + note->height() - 200;
    QVERIFY(waitUntil([&] { return qAbs(flick->property("contentY").toDouble() - target) < 0.5; }, 1500));
    Motion::instance()->setEnabled(false);
}

// The class is declared in a .cpp file, so its generated meta-object code is included below, where
// the full declaration is visible.
QTEST_MAIN(TestUiShellCommon)
#include "tst_ui_shell_common.moc"
