// The backdrop and the palette picker on a real Qt Quick scene under Xvfb.

#include "../features/tst_ui_kit_scene.h"

#include "appearance/theme_backdrop.h"
#include "features/ui/motion.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTest>

using namespace nuvaro;
using nuvaro::test::Scene;
using nuvaro::test::waitUntil;

// Each test loads its own scene, so bake counts start from zero. Bakes finish asynchronously, so
// the tests wait for a state or for the bakeShown signal before they compare anything.
class TestUiAppearance : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots. With motion off, sizes and grabbed pixels
    // are not read in the middle of an animation.
    void initTestCase() { Motion::instance()->setEnabled(false); }
    void backdropBakesOnlyWhenTheKeyChanges();
    void backdropShowsOnlyTheNewestBake();
    void backdropFallsBackToThePlainColour();
    void pickerLayout_data();
    void pickerLayout();
    void pickerReportsThePickedPalette();
};

namespace {
// The item has no size of its own here; it takes its shape from the window, which is why resizing
// the view can change the ratio in the key.
const QByteArray backdropScene = R"(
ThemeBackdrop {
    objectName: "backdrop"
    palette: 0
    dark: true
    Text { text: "child"; color: "white" }
}
)";

// The result is null when the scene has no such item or the item has another type.
ThemeBackdrop* backdropOf(Scene& scene) { return qobject_cast<ThemeBackdrop*>(scene.item("backdrop")); }
}  // namespace

void TestUiAppearance::backdropBakesOnlyWhenTheKeyChanges()
{
    Scene scene(QSize(1280, 720));
    QVERIFY(scene.load(backdropScene));
    ThemeBackdrop* backdrop = backdropOf(scene);
    QVERIFY(backdrop);
    QVERIFY(!backdrop->hasBitmap());  // nothing baked yet: the plain colour shows
    QVERIFY(scene.show());
    QVERIFY(waitUntil([&] { return backdrop->hasBitmap(); }));
    QCOMPARE(backdrop->bakeKey(), QString("assets/themes/aurora-glass.png|true|1.78"));
    QCOMPARE(backdrop->bitmapSize(), QSize(960, 540));
    // The base for the counts below: showing the window at its first size costs exactly one bake.
    QCOMPARE(backdrop->bakesStarted(), 1);

    scene.view.resize(1282, 721);  // the same ratio at two decimals
    QVERIFY(waitUntil([&] { return scene.view.width() == 1282; }));
    // A missing event cannot be waited for, so an unwanted bake gets a short time to start before
    // the count is read.
    QTest::qWait(50);
    QCOMPARE(backdrop->bakesStarted(), 1);

    // The spy has to exist before the resize, or a quick bake could signal unseen. It starts at
    // zero, so the first bake is not in its count.
    QSignalSpy shown(backdrop, &ThemeBackdrop::bakeShown);
    scene.view.resize(1280, 800);
    QVERIFY(waitUntil([&] { return shown.count() == 1; }));
    QCOMPARE(backdrop->bakeKey(), QString("assets/themes/aurora-glass.png|true|1.60"));
    QCOMPARE(backdrop->bitmapSize(), QSize(960, 600));

    backdrop->setDark(false);  // same palette, light veil: a new bake
    QVERIFY(waitUntil([&] { return shown.count() == 2; }));
    QCOMPARE(backdrop->bakeKey(), QString("assets/themes/aurora-glass.png|false|1.60"));
    backdrop->setDark(true);  // and back again
    QVERIFY(waitUntil([&] { return shown.count() == 3; }));
    // The four are the first show, the new ratio, the light veil and the return to dark. Going
    // back to an earlier key bakes again, so earlier bitmaps are not kept.
    QCOMPARE(backdrop->bakesStarted(), 4);
    // The baked bitmap is what the window shows: dark veil on the left.
    const QImage grab = scene.view.grabWindow();
    QVERIFY(QColor(grab.pixel(5, 400)).lightness() < 60);
}

void TestUiAppearance::backdropShowsOnlyTheNewestBake()
{
    Scene scene(QSize(1280, 720));
    QVERIFY(scene.load(backdropScene));
    ThemeBackdrop* backdrop = backdropOf(scene);
    QVERIFY(scene.show());
    QVERIFY(waitUntil([&] { return backdrop->hasBitmap(); }));
    QSignalSpy shown(backdrop, &ThemeBackdrop::bakeShown);
    // Both changes happen without a return to the event loop, so the bake for ocean is out of date
    // before its result can be shown.
    backdrop->setPaletteIndex(int(AppPalette::ocean));
    backdrop->setPaletteIndex(int(AppPalette::ruby));
    // Waits for at least one signal; the exact count is checked after the pause, when a late
    // second one would have arrived.
    QVERIFY(waitUntil([&] { return shown.count() >= 1; }));
    QTest::qWait(200);  // the superseded bake has finished by now too
    QCOMPARE(shown.count(), 1);
    QCOMPARE(backdrop->bakeKey(), QString("assets/themes/ruby-ribbon.png|true|1.78"));
    // The same asset, brightness and ratio must give the same pixels, so the whole image can be
    // compared and not only the key.
    const QImage expected = bakeBackdrop(appPalette::asset(AppPalette::ruby), true, 1280.0 / 720.0);
    QCOMPARE(backdrop->bitmap(), expected);
}

void TestUiAppearance::backdropFallsBackToThePlainColour()
{
    Scene scene(QSize(1280, 720));
    QVERIFY(scene.load(backdropScene));
    ThemeBackdrop* backdrop = backdropOf(scene);
    backdrop->setPaletteIndex(int(AppPalette::violet));
    QVERIFY(scene.show());
    QVERIFY(waitUntil([&] { return backdrop->hasBitmap(); }));
    QSignalSpy shown(backdrop, &ThemeBackdrop::bakeShown);
    // Baking a file that does not exist gives a null image. The signal still comes, so a failed
    // bake also replaces the old bitmap.
    backdrop->setAssetOverride("assets/themes/missing.png");
    QVERIFY(waitUntil([&] { return shown.count() == 1; }));
    QVERIFY(!backdrop->hasBitmap());
    QTest::qWait(50);
    const QImage grab = scene.view.grabWindow();
    // The point lies away from the child text, so the pixel is the bare background colour of the
    // palette.
    QCOMPARE(QColor(grab.pixel(640, 600)).rgb(), appPalette::darkBackground(AppPalette::violet).rgb());
}

void TestUiAppearance::pickerLayout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("tileWidth");
    QTest::addColumn<int>("tilesOnFirstLine");
    // Two tiles of 179 take 358 of the 371 pixels, which leaves 13 for the gap.
    QTest::newRow("371") << 371 << 2 << 179 << 2;
    // Three tiles of 120 take 360 and leave 12 for two gaps, which is too little, so the third one
    // wraps. The "columns" property still says 3.
    QTest::newRow("372: three columns clamped up to 120, two fit") << 372 << 3 << 120 << 2;
    // Three tiles of 260 take 780, and the remaining 120 cannot hold a fourth.
    QTest::newRow("900: clamped down to 260") << 900 << 3 << 260 << 3;
}

void TestUiAppearance::pickerLayout()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(int, tileWidth);
    QFETCH(int, tilesOnFirstLine);
    Scene scene(QSize(1000, 900));
    // The window is wider than every width in the table, so the picker gets the width of the row
    // and not that of the window.
    QVERIFY(scene.load("Item { PalettePicker { objectName: \"picker\"; width: " + QByteArray::number(width) + " } }"));
    QVERIFY(scene.show());
    QQuickItem* picker = scene.item("picker");
    QCOMPARE(picker->property("columns").toInt(), columns);
    QCOMPARE(picker->property("tileWidth").toInt(), tileWidth);
    int onFirstLine = 0;
    // Goes through every palette index, so a missing tile fails here with its own check.
    for (int i = 0; i < 13; ++i) {
        QQuickItem* tile = scene.item("palette." + appPalette::name(AppPalette(i)));
        QVERIFY(tile);
        QCOMPARE(int(tile->width()), tileWidth);
        if (tile->y() == 0)
            ++onFirstLine;
    }
    QCOMPARE(onFirstLine, tilesOnFirstLine);
}

void TestUiAppearance::pickerReportsThePickedPalette()
{
    Scene scene(QSize(1000, 900));
    QVERIFY(scene.load(R"(
FocusTraversalGroup {
    property var picks: []
    Rectangle { anchors.fill: parent; color: Theme.canvas }
    PalettePicker {
        objectName: "picker"
        x: 20; y: 20; width: 900
        current: 2
        onPicked: (index) => { picks = picks.concat([index]) }
    }
})"));
    QVERIFY(scene.show());
    QTest::qWait(100);  // thumbnails decode asynchronously
    QQuickItem* forest = scene.item("palette.forest");
    scene.click(scene.centreOf(forest));
    QQuickItem* current = scene.item("palette.cinema");
    // The click above has moved the focus, so it is set explicitly to give the keys a known
    // starting tile.
    current->forceActiveFocus();
    scene.key(Qt::Key_Return);  // the current palette can be picked again
    scene.key(Qt::Key_Down);    // the tiles are reachable by arrows
    // Checked before the next key, because Space acts on whichever tile has the focus.
    QCOMPARE(scene.focused(), QString("palette.rose"));
    scene.key(Qt::Key_Space);
    const QVariantList picks = scene.root()->property("picks").toList();
    // Exactly three picks in this order: click, Return and Space each report once, and moving the
    // focus reports nothing.
    QCOMPARE(picks, QVariantList({int(AppPalette::forest), int(AppPalette::cinema), int(AppPalette::rose)}));
    QCOMPARE(scene.item("picker")->property("current").toInt(), 2);  // the picker does not change by itself
    QVERIFY(!scene.saveGrab("palette-picker").isEmpty());
}

QTEST_MAIN(TestUiAppearance)
#include "tst_ui_appearance.moc"
