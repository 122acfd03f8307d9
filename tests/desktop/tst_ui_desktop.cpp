// The desktop window set-up and the global input layer on a real window under Xvfb.

#include "../features/tst_ui_kit_scene.h"

#include "desktop/desktop_input.h"
#include "desktop/desktop_window.h"
#include "features/ui/motion.h"
#include "features/ui/navigator.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace nuvaro;
using nuvaro::test::Scene;
using nuvaro::test::waitUntil;

namespace {

// Positions matter to the click tests. The card covers x 40 to 440 and y 120 to 320, and the list
// covers x 600 to 900 and y 250 to 450, so the point (500, 600) lies on neither. The two int
// properties are counters: searches on the root counts clicks on the search button, and menus on
// the card counts Menu key presses that reach it, either directly or from the button inside it.
const QByteArray layerScene = R"(
DesktopInput {
    id: input
    objectName: "input"
    property int searches: 0
    systemWindow: DesktopWindow
    Navigator {
        objectName: "nav"
        anchors.fill: parent
        home: Component {
            Item {
                IconButton { objectName: "search"; icon.name: "search"; x: 20; y: 20; onClicked: input.searches++ }
                FilledTextField { objectName: "field"; x: 100; y: 16 }
                Card {
                    objectName: "card"
                    focusable: true
                    property int menus: 0
                    Keys.onMenuPressed: menus++
                    x: 40; y: 120; width: 400; height: 200
                    OutlinedButton { objectName: "inCard"; text: "Play"; x: 20; y: 20 }
                }
                OutlinedButton { objectName: "other"; text: "Other"; x: 600; y: 120 }
                ListView {
                    objectName: "list"
                    x: 600; y: 250; width: 300; height: 200
                    clip: true
                    model: 50
                    delegate: ListTile { width: 300; title: "Row " + index }
                }
            }
        }
    }
}
)";

// A page pushed over the home page, and a dialog whose willPop can refuse.
const QByteArray pageQml = "import QtQuick\nimport Nuvaro\nItem { OutlinedButton { objectName: \"onPage\"; text: \"p\"; x: 40; y: 40 } }";
// Since allow starts as false, the dialog refuses to be popped until a test sets the property on
// the pushed Route. willPop reads it at each call, so the change counts from the next Escape.
const QByteArray dialogQml = R"(import QtQuick
import Nuvaro
Route {
    kind: Route.Dialog
    property bool allow: false
    willPop: function() { return allow }
    DialogFrame { title: "Dialog"; FilledButton { objectName: "inDialog"; text: "ok" } }
})";

}  // namespace

// Each test builds its own Scene, but SystemWindow and Motion are singletons that outlive it, so
// their state has to be set or cleared around the tests.
class TestUiDesktop : public QObject {
    Q_OBJECT

private slots:
    // Set once for the whole run. The tests compare focus and navigator depth straight after a
    // push or a key, without waiting for a transition.
    void initTestCase() { Motion::instance()->setEnabled(false); }
    // Qt Test calls this after each test function and after each data row of keys(). The Scene is
    // a local of the test and is gone by then, so the singleton must not keep its window for the
    // next test.
    void cleanup() { SystemWindow::instance()->attach(nullptr); }
    void initializeSetsUpTheWindow();
    void keys_data();
    void keys();
    void textFieldKeepsLettersButNotCtrlF();
    void escapeLeavesFullScreenThenPopsThePage();
    void escapeInsideADialogIsTheDialogs();
    void leftClickFocusesTheInnermostFocusable();
    void rightClickOffersTheContextMenuKey();
    void dialogBarrierHidesWhatIsBelow();
    void mouseDragScrollsAList();

private:
    // Follows a fixed order: the QML is loaded, the window is initialized, then the scene is
    // shown. A scene that fails to load returns false before the window is touched, and callers
    // stop there through QVERIFY.
    bool start(Scene& scene)
    {
        if (!scene.load(layerScene))
            return false;
        nuvaro::test::runTask(DesktopWindow::initialize(&scene.view));
        return scene.show();
    }
};

// The view starts with values unlike the expected ones: 800x500 instead of 1280x720, a lower-case
// title, and full screen. A check that passes therefore shows that initialize changed the value.
// start() is not used because the title and state have to be set between loading and initializing.
void TestUiDesktop::initializeSetsUpTheWindow()
{
    Scene scene(QSize(800, 500));
    QVERIFY(scene.load(layerScene));
    scene.view.setTitle("nuvaro");
    scene.view.setWindowStates(Qt::WindowFullScreen);  // not shown yet: Xvfb has no window manager to leave it later
    nuvaro::test::runTask(DesktopWindow::initialize(&scene.view));
    // The test itself does not show the view, so the exposure has to come from initialize.
    QVERIFY(QTest::qWaitForWindowExposed(&scene.view));
    QVERIFY(scene.view.isVisible());
    QCOMPARE(scene.view.title(), QString("Nuvaro"));
    QVERIFY(waitUntil([&] { return !(scene.view.windowStates() & Qt::WindowFullScreen); }));  // full screen is left
    // Size, position and state changes come back from the X server as events, so they are waited
    // for instead of compared at once.
    QVERIFY(waitUntil([&] { return scene.view.size() == QSize(1280, 720); }));
    QCOMPARE(scene.view.minimumSize(), QSize(960, 560));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The window should be centred in the available area. With an area of 1920x1080 at (0, 0) that
    // means x = (1920 - 1280) / 2 = 320 and y = (1080 - 720) / 2 = 180, one pixel either way
    // accepted.
    QVERIFY(waitUntil([&] {
        return std::abs(scene.view.x() - (area.x() + (area.width() - 1280) / 2)) <= 1 &&
               std::abs(scene.view.y() - (area.y() + (area.height() - 720) / 2)) <= 1;
    }));
    QVERIFY(!SystemWindow::instance()->fullScreen());
}

// No row expects both effects: F without Ctrl, Alt or Meta toggles full screen, and with Ctrl it
// searches, Shift making no difference to either. Modifiers travel as int and become
// Qt::KeyboardModifiers again in keys().
void TestUiDesktop::keys_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<int>("searches");
    QTest::newRow("F") << int(Qt::NoModifier) << true << 0;
    QTest::newRow("Shift+F") << int(Qt::ShiftModifier) << true << 0;
    QTest::newRow("Ctrl+F searches") << int(Qt::ControlModifier) << false << 1;
    QTest::newRow("Ctrl+Shift+F searches") << int(Qt::ControlModifier | Qt::ShiftModifier) << false << 1;
    QTest::newRow("Alt+F nothing") << int(Qt::AltModifier) << false << 0;
    QTest::newRow("Meta+F nothing") << int(Qt::MetaModifier) << false << 0;
}

void TestUiDesktop::keys()
{
    QFETCH(int, modifiers);
    QFETCH(bool, fullScreen);
    QFETCH(int, searches);
    Scene scene;
    QVERIFY(start(scene));
    // The focus goes to a plain button because a focused text field would take the letter F as
    // input.
    scene.item("other")->forceActiveFocus();
    scene.key(Qt::Key_F, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(SystemWindow::instance()->fullScreen(), fullScreen);
    QCOMPARE(scene.root()->property("searches").toInt(), searches);
    // The way back is tested with a bare F, also in the row that entered full screen with Shift+F.
    if (fullScreen) {
        scene.key(Qt::Key_F);  // F again toggles back
        QVERIFY(!SystemWindow::instance()->fullScreen());
    }
}

void TestUiDesktop::textFieldKeepsLettersButNotCtrlF()
{
    Scene scene;
    QVERIFY(start(scene));
    QQuickItem* field = scene.item("field");
    field->forceActiveFocus();
    scene.key(Qt::Key_F);
    // The letter went into the field, so it must not have toggled full screen as well.
    QCOMPARE(field->property("text").toString(), QString("f"));
    QVERIFY(!SystemWindow::instance()->fullScreen());
    scene.key(Qt::Key_Escape);  // nothing here while a text field is edited
    scene.key(Qt::Key_F, Qt::ControlModifier);
    // Exactly one search: the plain F typed earlier did not count, while Ctrl+F works even from a
    // text field.
    QCOMPARE(scene.root()->property("searches").toInt(), 1);
}

// Each Escape takes away one layer: first full screen, then the pushed page, then nothing, since
// the home route is the last one.
void TestUiDesktop::escapeLeavesFullScreenThenPopsThePage()
{
    Scene scene;
    QVERIFY(start(scene));
    auto* nav = qobject_cast<Navigator*>(scene.item("nav"));
    QQmlComponent page(scene.view.engine());
    page.setData(pageQml, QUrl("qrc:/Nuvaro/EscapePage.qml"));
    // The navigator receives a pointer to a component on the stack, which lives until the test
    // function returns.
    QVERIFY(nav->push(QVariant::fromValue(&page)));
    QCOMPARE(scene.focused(), QString("onPage"));
    scene.key(Qt::Key_F);
    QVERIFY(SystemWindow::instance()->fullScreen());
    scene.key(Qt::Key_Escape);
    QVERIFY(!SystemWindow::instance()->fullScreen());
    QCOMPARE(nav->depth(), 2);  // only full screen was left
    scene.key(Qt::Key_Escape);
    QCOMPARE(nav->depth(), 1);
    scene.key(Qt::Key_Escape);  // the home route stays
    QCOMPARE(nav->depth(), 1);
}

void TestUiDesktop::escapeInsideADialogIsTheDialogs()
{
    Scene scene;
    QVERIFY(start(scene));
    auto* nav = qobject_cast<Navigator*>(scene.item("nav"));
    QQmlComponent page(scene.view.engine());
    page.setData(pageQml, QUrl("qrc:/Nuvaro/EscapePage2.qml"));
    nav->push(QVariant::fromValue(&page));
    QQmlComponent dialog(scene.view.engine());
    dialog.setData(dialogQml, QUrl("qrc:/Nuvaro/EscapeDialog.qml"));
    Route* route = nav->push(QVariant::fromValue(&dialog));
    // The Route is kept because the test later flips its allow property; a null result would make
    // that call crash.
    QVERIFY(route);
    QCOMPARE(scene.focused(), QString("inDialog"));
    scene.key(Qt::Key_Escape);  // the dialog refuses; the page below is not popped either
    // Depth 3 is home, page and dialog. A refused pop has to use up the key, otherwise the page
    // below would go and the depth would fall to 2.
    QCOMPARE(nav->depth(), 3);
    route->setProperty("allow", true);
    scene.key(Qt::Key_Escape);
    QCOMPARE(nav->depth(), 2);
    QCOMPARE(scene.focused(), QString("onPage"));
}

void TestUiDesktop::leftClickFocusesTheInnermostFocusable()
{
    Scene scene;
    QVERIFY(start(scene));
    QQuickItem* card = scene.item("card");
    scene.item("other")->forceActiveFocus();
    // The click hits nothing focusable, so the focus must stay where it was.
    scene.click(QPoint(500, 600));  // empty space
    QCOMPARE(scene.focused(), QString("other"));
    // The point is local to the card: (300, 150) is inside its 400x200 area and far from the
    // button that starts at (20, 20).
    scene.click(card->mapToScene(QPointF(300, 150)).toPoint());  // the card, away from its button
    QCOMPARE(scene.focused(), QString("card"));
    QQuickItem* inCard = scene.item("inCard");
    // The string form of the signal is needed because the item is held as a QQuickItem, which has
    // no clicked member in C++.
    QSignalSpy pressed(inCard, SIGNAL(clicked()));
    scene.click(scene.centreOf(inCard));  // the small button inside the card
    QCOMPARE(scene.focused(), QString("inCard"));
    QCOMPARE(pressed.count(), 1);  // the click still reaches the button
    // The static lookup is also checked directly: of the nested card and button it must return the
    // inner one, and null over empty space.
    QCOMPARE(DesktopInput::focusableAt(scene.root(), scene.centreOf(inCard)), inCard);
    QVERIFY(!DesktopInput::focusableAt(scene.root(), QPointF(500, 600)));

    scene.item("field")->forceActiveFocus();
    scene.click(card->mapToScene(QPointF(300, 150)).toPoint());  // not while a text field has the focus
    QCOMPARE(scene.focused(), QString("field"));
}

void TestUiDesktop::rightClickOffersTheContextMenuKey()
{
    Scene scene;
    QVERIFY(start(scene));
    QQuickItem* card = scene.item("card");
    scene.click(card->mapToScene(QPointF(300, 150)).toPoint(), Qt::RightButton);
    QCOMPARE(scene.focused(), QString("card"));
    // The right click both moves the focus and delivers one Menu key, which the card counts.
    QCOMPARE(card->property("menus").toInt(), 1);
    // On the button inside, the key goes to the button first, then up to the card.
    scene.click(scene.centreOf(scene.item("inCard")), Qt::RightButton);
    QCOMPARE(scene.focused(), QString("inCard"));
    QCOMPARE(card->property("menus").toInt(), 2);
    // Nothing on a text field.
    scene.item("other")->forceActiveFocus();
    // The focus was put on another button first, so a right click that moved it to the field would
    // show.
    scene.click(scene.centreOf(scene.item("field")), Qt::RightButton);
    QCOMPARE(scene.focused(), QString("other"));
}

void TestUiDesktop::dialogBarrierHidesWhatIsBelow()
{
    Scene scene;
    QVERIFY(start(scene));
    auto* nav = qobject_cast<Navigator*>(scene.item("nav"));
    QQmlComponent dialog(scene.view.engine());
    dialog.setData(dialogQml, QUrl("qrc:/Nuvaro/BarrierDialog.qml"));
    QVERIFY(nav->push(QVariant::fromValue(&dialog)));
    // The covered button still has its place in the scene, so its centre is a real point with a
    // focusable item beneath the barrier.
    const QPoint onOther = scene.centreOf(scene.item("other"));
    QVERIFY(!DesktopInput::focusableAt(scene.root(), onOther));
    QCOMPARE(DesktopInput::focusableAt(scene.root(), scene.centreOf(scene.item("inDialog"))), scene.item("inDialog"));
    // The search button of the page below a dialog is not the top route's.
    QVERIFY(!DesktopInput::findSearchButton(scene.root()));
}

void TestUiDesktop::mouseDragScrollsAList()
{
    Scene scene;
    QVERIFY(start(scene));
    QQuickItem* list = scene.item("list");
    const QPoint from = scene.centreOf(list);
    // The pointer goes up from the list's centre in ten moves of 15 pixels, 150 in all, with 16 ms
    // before each. Dragging up raises contentY, and asking for just over 50 leaves room for the
    // distance the view swallows before it takes the press as a drag.
    QTest::mousePress(&scene.view, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(&scene.view, from - QPoint(0, i * 15), 16);
    QTest::mouseRelease(&scene.view, Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 150));
    QVERIFY(waitUntil([&] { return list->property("contentY").toDouble() > 50; }));
}

QTEST_MAIN(TestUiDesktop)
#include "tst_ui_desktop.moc"
