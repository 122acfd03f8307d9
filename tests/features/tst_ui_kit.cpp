// The style kit, the navigator and focus traversal on a real Qt Quick scene under Xvfb.

#include "tst_ui_kit_scene.h"

#include "appearance/theme.h"
#include "features/ui/frame_callbacks.h"
#include "features/ui/motion.h"
#include "features/ui/navigator.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTest>

using namespace nuvaro;
using nuvaro::test::Scene;

namespace {

// A 4 × 3 grid of kit controls, b0..b11, row by row, inside a navigator's home page; a text field
// below it.
const QByteArray gridScene = R"(
Item {
    id: root
    property bool mirrored: false
    LayoutMirroring.enabled: mirrored
    LayoutMirroring.childrenInherit: true
    Navigator {
        id: nav
        objectName: "nav"
        anchors.fill: parent
        home: Component {
            Item {
                Grid {
                    id: grid
                    x: 40; y: 40
                    columns: 4
                    spacing: 24
                    FilledButton { objectName: "b0"; text: "Zero"; width: 180 }
                    OutlinedButton { objectName: "b1"; text: "One"; width: 180 }
                    TonalButton { objectName: "b2"; text: "Two"; width: 180 }
                    IconButton { objectName: "b3"; icon.name: "search" }
                    ListTile { objectName: "b4"; title: "Four"; width: 180 }
                    ToggleSwitch { objectName: "b5"; text: "Five"; width: 180 }
                    Card { objectName: "b6"; focusable: true; width: 180; height: 56 }
                    IconButton { objectName: "b7"; icon.name: "settings" }
                    OutlinedButton { objectName: "b8"; text: "Eight"; width: 180 }
                    FilledButton { objectName: "b9"; text: "Nine"; width: 180 }
                    OutlinedButton { objectName: "b10"; text: "Ten"; width: 180 }
                    IconButton { objectName: "b11"; icon.name: "close" }
                }
                FilledTextField {
                    objectName: "field"
                    label: "Name"
                    text: "ab"
                    x: 40; y: 320; width: 180
                }
            }
        }
    }
}
)";

}  // namespace

// Drives the kit's controls, routes and theme with keys and clicks in a real Quick window, and
// checks the outcome by focus, route depth, signals and grabbed pixels. Apart from the cross-fade
// test, each test builds its own Scene from a QML string and looks items up by objectName, so
// focus and routes start fresh. Theme and Motion are singletons that outlive a Scene, so a setting
// made in one test is seen by the next. Animations are therefore off from initTestCase on, and the
// tests that change motion or palette end with motion off and mint dark.
class TestUiKit : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, before the first test, so what it sets holds for the whole
    // run.
    void initTestCase()
    {
        // With animations on, a theme change takes time to land, and the tests below read state
        // straight after an action.
        Motion::instance()->setEnabled(false);
        // A QPointer turns null when its object is deleted. The inner braces destroy the Scene and
        // its QML engine before the last check, which proves that an engine using Theme from QML
        // does not delete the C++ singleton.
        QPointer<Theme> theme(Theme::instance());
        {
            Scene scene;
            QVERIFY(scene.load("Item { property color c: Theme.primary; property bool m: Motion.enabled }"));
        }
        QVERIFY(theme);
    }

    // Qt Test pairs this slot with the test by the _data suffix and runs the test once for each
    // row, so both names must change together.
    void arrowKeysMoveFocusSpatially_data();
    void arrowKeysMoveFocusSpatially();
    void textFieldKeepsArrowsUntilItsEdge();
    void groupPolicyHookDecidesFirst();
    void innerGroupWithoutCandidateLetsOuterGroupMove();
    void arrowKeyJustAfterAChangeSeesTheNewLayout();
    void navigatorPushPopAndFocusReturn();
    void routeRefusesToClose();
    void dialogKeepsFocusAndClosesOnEscape();
    void pushForResultAndPopUntil();
    void barrierClickDismissesDialog();
    void afterNextFrameRuns();
    void themeCrossFadesUnlessAnimationsAreOff();
    void kitLooksInPalettes();
};

// With 180 wide buttons and a spacing of 24, the grid's first column covers x 40 to 220 and the
// second starts at 244. Names run row by row, so one step down adds 4 to the number: b1, b5, b9.
void TestUiKit::arrowKeysMoveFocusSpatially_data()
{
    // Each row must stream its values in this column order and with these types, because QFETCH
    // looks a value up by name and checks its type. String literals are stored as QString.
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");  // L R U D
    QTest::addColumn<QString>("expected");

    QTest::newRow("right along a row") << false << "b0" << "RR" << "b2";
    QTest::newRow("down a column") << false << "b1" << "DD" << "b9";
    QTest::newRow("up from the last row") << false << "b10" << "U" << "b6";
    // At an edge there is no candidate in that direction, so the focus must stay put: no wrapping
    // to the other end of the row and no jump to another row.
    QTest::newRow("left edge stays") << false << "b4" << "L" << "b4";
    QTest::newRow("right edge stays") << false << "b7" << "R" << "b7";
    QTest::newRow("small icon button to the next row") << false << "b3" << "D" << "b7";
    // Traced: b5, right to b6, down to b10, left to b9, up to b5 again.
    QTest::newRow("round trip") << false << "b5" << "RDLU" << "b5";
    // The field lies at x 40 to 220, the same span as b8, and below the last grid row.
    QTest::newRow("down into the text field") << false << "b8" << "D" << "field";
    // Mirrored: b0 is at the right edge; arrows stay physical.
    QTest::newRow("mirrored: left moves to b1") << true << "b0" << "L" << "b1";
    // Mirroring reverses each row on screen to b3, b2, b1, b0, so nothing lies to the right of b0.
    // Navigation by index instead of position would move to b1 here and fail.
    QTest::newRow("mirrored: right edge stays") << true << "b0" << "R" << "b0";
}

// Sends one key press for each letter of the row's key string and compares only the item focused
// at the end, so a row's steps must be checked together by its final name.
void TestUiKit::arrowKeysMoveFocusSpatially()
{
    QFETCH(bool, mirrored);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, expected);

    Scene scene;
    QVERIFY(scene.load(gridScene));
    // Set before the window is shown, so that the grid is already mirrored when the first key
    // arrives.
    scene.root()->setProperty("mirrored", mirrored);
    QVERIFY(scene.show());
    // A failed check returns from the test, so a mistyped start name in the table ends as a test
    // failure and not as a null dereference on the next line.
    QVERIFY(scene.item(start));
    scene.item(start)->forceActiveFocus();
    QCOMPARE(scene.focused(), start);
    for (QChar k : keys) {
        // Any letter other than L, R and U counts as Down, so a typo in the table is not reported.
        const int key = k == 'L' ? Qt::Key_Left : k == 'R' ? Qt::Key_Right : k == 'U' ? Qt::Key_Up : Qt::Key_Down;
        scene.key(key);
    }
    QCOMPARE(scene.focused(), expected);
}

// A key the field can use itself must not reach the focus traversal; one it has no use for must.
void TestUiKit::textFieldKeepsArrowsUntilItsEdge()
{
    Scene scene;
    QVERIFY(scene.load(gridScene));
    QVERIFY(scene.show());
    QQuickItem* field = scene.item("field");
    field->forceActiveFocus();
    // The text is "ab", so 2 is the end position. The two Left presses below then go to 1 and 0,
    // both inside the field.
    field->setProperty("cursorPosition", 2);
    scene.key(Qt::Key_Left);  // moves the cursor inside the text
    QCOMPARE(scene.focused(), QString("field"));
    QCOMPARE(field->property("cursorPosition").toInt(), 1);
    scene.key(Qt::Key_Left);
    QCOMPARE(field->property("cursorPosition").toInt(), 0);
    QCOMPARE(scene.focused(), QString("field"));
    scene.key(Qt::Key_Up);  // a text field does not use Up: the focus leaves it
    QCOMPARE(scene.focused(), QString("b8"));
}

// The policy function is asked before the geometric search, and its answer has three meanings: an
// item takes the focus, null uses up the key without a move, and undefined hands the choice back
// to geometry. The three key presses cover one each.
void TestUiKit::groupPolicyHookDecidesFirst()
{
    Scene scene;
    // The button "side" at x 300 gives Right a geometric candidate. Without it the focus would
    // stay on p2 anyway, and the null answer would not be tested.
    QVERIFY(scene.load(R"(
Navigator {
    anchors.fill: parent
    home: Component {
        FocusTraversalGroup {
            id: group
            objectName: "group"
            policy: function(current, direction) {
                if (direction === FocusTraversalGroup.Down && current.objectName === "p0")
                    return p3
                if (direction === FocusTraversalGroup.Right)
                    return null
                return undefined
            }
            Column {
                x: 40; y: 40; spacing: 16
                OutlinedButton { id: p0; objectName: "p0"; text: "p0" }
                OutlinedButton { objectName: "p1"; text: "p1" }
                OutlinedButton { objectName: "p2"; text: "p2" }
                OutlinedButton { id: p3; objectName: "p3"; text: "p3" }
            }
            OutlinedButton { objectName: "side"; text: "side"; x: 300; y: 40 }
        }
    }
}
)"));
    QVERIFY(scene.show());
    scene.item("p0")->forceActiveFocus();
    scene.key(Qt::Key_Down);  // the hook sends Down from p0 to p3
    QCOMPARE(scene.focused(), QString("p3"));
    scene.key(Qt::Key_Up);  // undefined: the geometric choice
    QCOMPARE(scene.focused(), QString("p2"));
    scene.key(Qt::Key_Right);  // null: the key is taken and the focus stays
    QCOMPARE(scene.focused(), QString("p2"));
}

// Groups nest: the innermost one around the focused item is tried first, and a search that finds
// nothing there goes on outwards. Undefined from the inner policy must not end the search as null
// does.
void TestUiKit::innerGroupWithoutCandidateLetsOuterGroupMove()
{
    Scene scene;
    // The inner group covers x 40 to 240 and holds a single column, so only "outside" at x 400
    // lies to the right of i1.
    QVERIFY(scene.load(R"(
Navigator {
    anchors.fill: parent
    home: Component {
        Item {
            FocusTraversalGroup {
                objectName: "inner"
                x: 40; y: 40; width: 200; height: 200
                policy: function(current, direction) { return undefined }
                Column {
                    spacing: 16
                    OutlinedButton { objectName: "i0"; text: "i0" }
                    OutlinedButton { objectName: "i1"; text: "i1" }
                }
            }
            OutlinedButton { objectName: "outside"; text: "out"; x: 400; y: 40 }
        }
    }
}
)"));
    QVERIFY(scene.show());
    scene.item("i0")->forceActiveFocus();
    scene.key(Qt::Key_Down);
    QCOMPARE(scene.focused(), QString("i1"));
    scene.key(Qt::Key_Right);  // nothing to the right inside the inner group: the route decides
    QCOMPARE(scene.focused(), QString("outside"));
}

// Qt Quick positioners such as Column place their children when the scene is polished before a
// frame, not at the moment a child is added. Traversal therefore has to bring the layout up to
// date before it compares positions.
void TestUiKit::arrowKeyJustAfterAChangeSeesTheNewLayout()
{
    Scene scene;
    // "aside" is the decoy: it lies below b0 from the start, so a search that does not yet see the
    // new buttons in their places can pick it instead of b1.
    QVERIFY(scene.load(R"(
FocusTraversalGroup {
    anchors.fill: parent
    property int buttons: 0
    Column {
        x: 40; y: 40
        spacing: 16
        OutlinedButton { objectName: "b0"; text: "b0" }
        Repeater {
            model: buttons
            OutlinedButton { objectName: "b" + (index + 1); text: "b" + (index + 1) }
        }
    }
    OutlinedButton { objectName: "aside"; text: "aside"; x: 400; y: 400 }
}
)"));
    QVERIFY(scene.show());
    QVERIFY(scene.item("b0"));
    scene.item("b0")->forceActiveFocus();
    // New buttons below the focused one, and Down before the column had a frame to place them.
    scene.root()->setProperty("buttons", 2);
    // Do not put a wait before this key. A frame in between would lay out the column and the test
    // would pass without checking anything.
    scene.key(Qt::Key_Down);
    QCOMPARE(scene.focused(), QString("b1"));
}

// Follows one page through its life: push moves the focus into it and hides the page below, and
// pop delivers the result and restores the earlier focus.
void TestUiKit::navigatorPushPopAndFocusReturn()
{
    Scene scene;
    QVERIFY(scene.load(gridScene));
    QVERIFY(scene.show());
    auto* nav = qobject_cast<Navigator*>(scene.item("nav"));
    QVERIFY(nav);
    // b5 is not the first control of the page, so finding it focused after the pop shows a
    // remembered item and not a default choice.
    scene.item("b5")->forceActiveFocus();
    QCOMPARE(nav->depth(), 1);
    QVERIFY(!nav->maybePop());  // the bottom route stays

    Route* page = nav->push(QStringLiteral("data:text/plain,"));  // not QML: nothing is pushed
    QVERIFY(!page);
    // The component uses the scene's engine and is declared after the scene, so it is destroyed
    // first, while that engine still exists. Keep this order in the tests below too.
    QQmlComponent component(scene.view.engine());
    component.setData("import QtQuick\nimport Nuvaro\nItem { OutlinedButton { objectName: \"pageButton\"; text: \"p\" } }",
                      QUrl("qrc:/Nuvaro/PageTest.qml"));
    page = nav->push(QVariant::fromValue(&component));
    QVERIFY(page);
    QCOMPARE(nav->depth(), 2);
    QVERIFY(nav->isTop(page));
    QCOMPARE(page->kind(), Route::Page);
    QCOMPARE(scene.focused(), QString("pageButton"));  // the first focusable of the new route
    // This relies on item() not finding hidden items; the button itself still exists and gets the
    // focus back later.
    QVERIFY(!scene.item("b5"));                         // the page below is covered and hidden
    scene.key(Qt::Key_Left);  // arrows stay inside the route
    QCOMPARE(scene.focused(), QString("pageButton"));

    // The spy must be connected before the pop, as the signal is counted right after it without a
    // wait. From then on the test reads the spy's recorded arguments and no longer touches the
    // page.
    QSignalSpy finished(page, &Route::finished);
    QVERIFY(nav->maybePop(QStringLiteral("done")));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toString(), QString("done"));
    QCOMPARE(nav->depth(), 1);
    QCOMPARE(scene.focused(), QString("b5"));  // the focus comes back where it was
}

// maybePop asks the route's willPop function first and gives up when it returns false, while pop
// closes the route regardless.
void TestUiKit::routeRefusesToClose()
{
    Scene scene;
    QVERIFY(scene.load(gridScene));
    QVERIFY(scene.show());
    auto* nav = qobject_cast<Navigator*>(scene.item("nav"));
    QQmlComponent component(scene.view.engine());
    // The root element is itself a Route, so the object push returns carries "allow" and "asked"
    // directly, and the test can set and read them on it.
    component.setData(R"(import QtQuick
import Nuvaro
Route {
    property bool allow: false
    property int asked: 0
    willPop: function() { asked++; return allow }
    OutlinedButton { objectName: "guarded"; text: "g" }
})", QUrl("qrc:/Nuvaro/GuardTest.qml"));
    Route* route = nav->push(QVariant::fromValue(&component));
    QVERIFY(route);
    QSignalSpy refused(route, &Route::popRefused);
    QVERIFY(!nav->maybePop());
    QCOMPARE(refused.count(), 1);
    QCOMPARE(route->property("asked").toInt(), 1);
    QCOMPARE(nav->depth(), 2);
    route->setProperty("allow", true);
    QVERIFY(nav->maybePop());
    QCOMPARE(nav->depth(), 1);
    // A forced pop does not ask.
    route = nav->push(QVariant::fromValue(&component));
    // The second push creates a new instance whose "allow" is false again, so this pop succeeds
    // against a guard that would have refused maybePop.
    QVERIFY(nav->pop());
    QCOMPARE(nav->depth(), 1);
}

// A dialog differs from a page in that the route below stays visible, so its buttons could be
// geometric candidates. The arrows must still stay inside the dialog.
void TestUiKit::dialogKeepsFocusAndClosesOnEscape()
{
    Scene scene;
    QVERIFY(scene.load(gridScene));
    QVERIFY(scene.show());
    auto* nav = qobject_cast<Navigator*>(scene.item("nav"));
    scene.item("b0")->forceActiveFocus();
    QQmlComponent component(scene.view.engine());
    component.setData(R"(import QtQuick
import Nuvaro
DialogFrame {
    title: "Remove?"
    Text { text: "Body"; color: Theme.onSurface }
    actions: [
        OutlinedButton { objectName: "cancel"; text: "Cancel" },
        FilledButton { objectName: "ok"; text: "Remove" }
    ]
})", QUrl("qrc:/Nuvaro/DialogTest.qml"));
    Route* dialog = nav->push(QVariant::fromValue(&component), {}, Route::Dialog);
    QVERIFY(dialog);
    QVERIFY(scene.item("b0"));  // a dialog leaves the page below visible
    QCOMPARE(scene.focused(), QString("cancel"));
    scene.key(Qt::Key_Right);
    QCOMPARE(scene.focused(), QString("ok"));
    scene.key(Qt::Key_Up);  // the page below is not reachable
    // Up found nothing, so the focus is still on "ok". The first Left reaches "cancel", and the
    // second has no candidate in the dialog and must not slip through to the page.
    scene.key(Qt::Key_Left);
    scene.key(Qt::Key_Left);
    QCOMPARE(scene.focused(), QString("cancel"));
    scene.key(Qt::Key_Escape);
    QCOMPARE(nav->depth(), 1);
    QCOMPARE(scene.focused(), QString("b0"));
}

void TestUiKit::pushForResultAndPopUntil()
{
    Scene scene;
    QVERIFY(scene.load(gridScene));
    QVERIFY(scene.show());
    auto* nav = qobject_cast<Navigator*>(scene.item("nav"));
    QQmlComponent component(scene.view.engine());
    component.setData("import QtQuick\nimport Nuvaro\nItem { property string tag }", QUrl("qrc:/Nuvaro/ResultTest.qml"));

    // Both variables are captured by reference and written when the coroutine resumes, so they are
    // declared before it and stay alive until the test ends.
    bool done = false;
    QVariant result;
    const QVariantMap firstProps{{QStringLiteral("tag"), QStringLiteral("first")}};
    // The captures of a coroutine lambda live in the lambda object, not in the coroutine frame. It
    // must stay a named local: calling a temporary would leave the captures dangling after the
    // first suspension.
    auto task = [&]() -> QCoro::Task<> {
        result = co_await nav->pushForResult(QVariant::fromValue(&component), firstProps);
        done = true;
    };
    // A QCoro task starts at once and runs to its first suspension, so the route is already pushed
    // when the next line checks the depth.
    auto running = task();
    QCOMPARE(nav->depth(), 2);
    Route* first = nav->top();
    QCOMPARE(first->content()->property("tag").toString(), QString("first"));
    nav->push(QVariant::fromValue(&component), QVariantMap{{QStringLiteral("tag"), QStringLiteral("second")}});
    nav->push(QVariant::fromValue(&component), QVariantMap{{QStringLiteral("tag"), QStringLiteral("third")}}, Route::Sheet);
    // The home page, first, second and the sheet make 4.
    QCOMPARE(nav->depth(), 4);
    QVERIFY(!nav->isTop(first));

    // Routes are popped from the top until the predicate accepts one, and that one stays: third
    // and second go, first remains, and the depth falls from 4 to 2. The content check guards
    // routes without a content item.
    nav->popUntil([](Route* r) { return r->content() && r->content()->property("tag") == "first"; });
    QCOMPARE(nav->depth(), 2);
    QVERIFY(nav->isTop(first));
    // Closing the routes above must not complete the wait on this one; only its own close does.
    QVERIFY(!done);
    first->close(42);
    // The coroutine may resume through the event loop, so the result is read only after it has
    // reported that it is done.
    QVERIFY(nuvaro::test::waitUntil([&] { return done; }));
    QCOMPARE(result.toInt(), 42);
    QCOMPARE(nav->depth(), 1);
}

// The same click on the barrier is tried twice, first with the default setting and then with
// dismissal turned off.
void TestUiKit::barrierClickDismissesDialog()
{
    Scene scene;
    QVERIFY(scene.load(gridScene));
    QVERIFY(scene.show());
    auto* nav = qobject_cast<Navigator*>(scene.item("nav"));
    QQmlComponent component(scene.view.engine());
    component.setData("import QtQuick\nimport Nuvaro\nDialogFrame { title: \"T\"; FilledButton { objectName: \"inDialog\"; text: \"x\" } }",
                      QUrl("qrc:/Nuvaro/BarrierTest.qml"));
    Route* dialog = nav->push(QVariant::fromValue(&component), {}, Route::Dialog);
    QVERIFY(dialog);
    // item() returns a plain QQuickItem, which has no clicked signal at compile time, so the spy
    // has to find it by its name at run time.
    QSignalSpy clicked(scene.item("b0"), SIGNAL(clicked()));
    scene.click(scene.centreOf(scene.item("inDialog")));  // inside: stays
    QCOMPARE(nav->depth(), 2);
    scene.click(QPoint(20, 20));  // on the barrier over the page: closes, the page is not clicked
    QCOMPARE(nav->depth(), 1);
    QCOMPARE(clicked.count(), 0);
    dialog = nav->push(QVariant::fromValue(&component), {}, Route::Dialog);
    dialog->setBarrierDismissible(false);
    scene.click(QPoint(20, 20));
    QCOMPARE(nav->depth(), 2);
}

// Covers both ways to wait for a frame: the QML callback and the awaitable nextFrame.
void TestUiKit::afterNextFrameRuns()
{
    Scene scene;
    // The callback is registered while the component completes, before the window is shown, so it
    // must be kept until a first frame exists.
    QVERIFY(scene.load("Item { property int calls: 0; Component.onCompleted: Frame.after(this, function() { calls++ }) }"));
    QVERIFY(scene.show());
    QVERIFY(nuvaro::test::waitUntil([&] { return scene.root()->property("calls").toInt() == 1; }));
    bool resumed = false;
    auto task = [&]() -> QCoro::Task<> {
        co_await nextFrame(&scene.view);
        resumed = true;
    };
    auto running = task();
    QVERIFY(nuvaro::test::waitUntil([&] { return resumed; }));
    // Leaves time for further frames. A callback that stayed registered would raise the count
    // above 1 by now.
    QTest::qWait(50);
    QCOMPARE(scene.root()->property("calls").toInt(), 1);  // once only
}

// During a fade, primary() may still be on its way while target() already holds the final colours.
// With animations off, the two must agree as soon as setTheme returns.
void TestUiKit::themeCrossFadesUnlessAnimationsAreOff()
{
    Theme* theme = Theme::instance();
    // Animations are still off here, so mint is in place at once and primary() gives its final
    // colour, not a blend.
    theme->setTheme(AppPalette::mint, true);
    const QColor mintPrimary = theme->primary();

    Motion::instance()->setEnabled(true);
    theme->setTheme(AppPalette::ruby, true);
    QVERIFY(theme->fading());
    QCOMPARE(theme->paletteName(), QString("ruby"));  // the target is known at once
    const QColor rubyPrimary = theme->target().color(ThemeRole::Primary);
    QVERIFY(nuvaro::test::waitUntil([&] { return !theme->fading(); }, 2000));
    QCOMPARE(theme->primary(), rubyPrimary);
    // If both palettes had the same primary, the comparison above would hold without any change of
    // theme.
    QVERIFY(rubyPrimary != mintPrimary);

    Motion::instance()->setEnabled(false);
    theme->setTheme(AppPalette::mint, false);
    QVERIFY(!theme->fading());
    QCOMPARE(theme->primary(), theme->target().color(ThemeRole::Primary));
    // Puts the shared theme back to mint dark for the tests that follow.
    theme->setTheme(AppPalette::mint, true);
}

// Renders the kit in five combinations of palette and brightness, saves a picture of each, and
// compares two button fills with the theme's colours.
void TestUiKit::kitLooksInPalettes()
{
    Scene scene(QSize(900, 420));
    QVERIFY(scene.load(R"(
Rectangle {
    color: Theme.canvas
    Column {
        x: 24; y: 24; spacing: 16
        Row {
            spacing: 12
            FilledButton { objectName: "filled"; text: "Filled"; icon.name: "play_arrow" }
            FilledButton { objectName: "filledIdle"; text: "Idle" }
            OutlinedButton { text: "Outlined" }
            TonalButton { text: "Tonal" }
            IconButton { objectName: "icon"; icon.name: "search" }
        }
        Row {
            spacing: 12
            ListTile { width: 220; title: "Selected tile"; subtitle: "Subtitle"; leadingIcon: "live_tv"; selected: true }
            ListTile { width: 220; title: "Tile"; trailingIcon: "chevron_right" }
            ToggleSwitch { text: "Switch"; checked: true }
            ToggleSwitch { checked: false }
        }
        Row {
            spacing: 12
            FilledTextField { label: "Playlist name"; text: "Nuvaro" }
            SegmentedButton { segments: [{ text: "Light", value: "light" }, { text: "Dark", value: "dark" }]; value: "dark" }
        }
        Card { width: 420; height: 80; Text { text: "Card"; color: Theme.onSurface } }
    }
    SnackBar { id: snack; Component.onCompleted: snack.show("A short message") }
}
)"));
    QVERIFY(scene.show());
    QQuickItem* icon = scene.item("icon");
    // The icon font's ligature turns "search" into one glyph, not six letters.
    const auto texts = icon->findChildren<QObject*>();
    // Starts at -1 so that a missing icon text fails the width check below instead of passing as a
    // narrow glyph.
    double iconTextWidth = -1;
    for (QObject* o : texts) {
        if (o->property("name").toString() == "search")
            iconTextWidth = o->property("contentWidth").toDouble();
    }
    QVERIFY2(iconTextWidth > 0 && iconTextWidth < 30, qPrintable(QString::number(iconTextWidth)));

    struct Case { AppPalette palette; bool dark; };
    const Case cases[] = {{AppPalette::mint, true}, {AppPalette::mint, false}, {AppPalette::cinema, true},
                          {AppPalette::ocean, false}, {AppPalette::graphite, true}};
    for (const Case& c : cases) {
        // Animations are off, so the colours change at once. The short wait below only lets the
        // window draw them before the grab.
        Theme::instance()->setTheme(c.palette, c.dark);
        scene.item("filled")->forceActiveFocus();
        QTest::qWait(50);
        const QImage grab = scene.view.grabWindow();
        QVERIFY(!grab.isNull());
        const QString name = QStringLiteral("kit-%1-%2").arg(appPalette::name(c.palette), c.dark ? "dark" : "light");
        QVERIFY(!scene.saveGrab(name).isEmpty());
        // A focused filled button is the dark accent fill; an idle one is the primary colour.
        QQuickItem* focused = scene.item("filled");
        // The point is 8 pixels in from the left edge at half height, to hit the plain fill and
        // not the label in the middle. The grab is in device pixels, so the position is scaled: at
        // a ratio of 2, (32, 50) is read at (64, 100).
        const QPoint inside = focused->mapToScene(QPointF(8, focused->height() / 2)).toPoint();
        const QColor focusedFill = grab.pixelColor(inside * grab.devicePixelRatio());
        QQuickItem* idle = scene.item("filledIdle");
        const QPoint idleInside = idle->mapToScene(QPointF(8, idle->height() / 2)).toPoint();
        const QColor idleFill = grab.pixelColor(idleInside * grab.devicePixelRatio());
        // Allows a difference of 3 in each channel for rounding in rendering: 120 against 123
        // passes, 120 against 124 does not. Alpha is not compared.
        auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
        };
        // The message carries the picture's name and the colour found, since the check alone would
        // not tell which of the five passes failed.
        QVERIFY2(near(focusedFill, Theme::instance()->filledFocus()), qPrintable(name + " " + focusedFill.name()));
        QVERIFY2(near(idleFill, Theme::instance()->primary()), qPrintable(name + " " + idleFill.name()));
    }
    Theme::instance()->setTheme(AppPalette::mint, true);
}

// Supplies main(), which creates the application and runs the slots. The class is declared in a
// .cpp file, so its moc output has to be included below the class definition or the Q_OBJECT parts
// would not link.
QTEST_MAIN(TestUiKit)
#include "tst_ui_kit.moc"
