// The player's on-screen controls, timeline and skip button on a real Qt Quick scene.

#include "tst_ui_kit_scene.h"

#include "support/test_env.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>

using namespace nuvaro;
using nuvaro::test::Scene;

namespace {

// The scene most tests load: a PlayerChrome whose handlers each append a line to the root's log,
// so a test reads what was asked for and in which order. The handlers only record; position, for
// instance, stays at 600000 (10:00 of 1:30:00) until a test changes it. note() assigns a new array
// from concat instead of altering the old one. onAudio returns a promise and keeps its resolve
// function in resolvePanel, so the test decides when the panel closes. The short hideAfter suits
// the hiding tests; others raise it before showing the window.
const QByteArray chromeScene = R"(
Item {
    id: root
    property var log: []
    property real position: 600000
    property real duration: 5400000
    property bool offerSkip: false
    property string skipText: "Skip intro"
    property var resolvePanel: null
    function note(s) { log = log.concat([s]) }
    PlayerChrome {
        id: chrome
        objectName: "chrome"
        anchors.fill: parent
        focus: true
        title: "A film with a title"
        hideAfter: 1000
        hasSeekBy: true
        timeline: filmTimeline
        skipAvailable: root.offerSkip
        skipLabel: root.offerSkip ? root.skipText : ""
        onPlayPauseRequested: root.note("playPause")
        onSkipRequested: root.note("skip")
        onSeekByRequested: (d) => root.note("seekBy " + d)
        onSeekLiveByRequested: (d) => root.note("seekLiveBy " + d)
        onNextRequested: root.note("next")
        onPreviousRequested: root.note("previous")
        onFitRequested: root.note("fit")
        onVisibilityReported: (s) => root.note("visible " + s)
        onBackRequested: root.note("back")
        onVolumeRequested: (v) => root.note("volume " + v)
        onAudio: function() {
            root.note("audio")
            return new Promise((resolve) => { root.resolvePanel = resolve })
        }
    }
    Component {
        id: filmTimeline
        PlaybackTimeline {
            position: root.position
            duration: root.duration
            onSeekRequested: (ms) => root.note("seek " + ms)
        }
    }
}
)";

// Entries come back in the order the handlers ran, so an exact list comparison checks order and
// count as well as content.
QStringList logOf(Scene& scene) { return scene.root()->property("log").toStringList(); }
// Called once the setup has settled, so that entries from showing, hiding or focusing do not mix
// with those of the step under test.
void clearLog(Scene& scene) { scene.root()->setProperty("log", QVariantList()); }
// Needs chromeScene loaded, as the item found by name is used without a null check.
bool shown(Scene& scene) { return scene.item(QStringLiteral("chrome"))->property("controlsShown").toBool(); }


}  // namespace

// Each slot builds its own Scene, so focus, log and timers start afresh for each test and data
// row. The usual order is load, set properties, show, wait for the focus to reach play/pause, and
// only then send input. QTRY macros poll while events run, for results that come from timers or
// later events; plain QVERIFY and QCOMPARE directly after an input demand that the change has
// already happened.
class TestUiPlayerChrome : public QObject {
    Q_OBJECT

private slots:
    // initTestCase runs before the other slots, so the variable is in place before the first
    // engine is made.
    void initTestCase() { qputenv("NUVARO_ANIMATIONS", "0"); }

    void hidesAfterTheDelayAndReportsIt()
    {
        Scene scene;
        QVERIFY(scene.load(chromeScene));
        QVERIFY(scene.show());
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.playPause"));
        QVERIFY(shown(scene));
        // No input is sent here: the controls must go by themselves once hideAfter, 1000 ms in
        // this scene, has run out.
        QTRY_VERIFY(!shown(scene));
        // The list must hold this one entry exactly, so controls that are up from the start must
        // not report "visible true".
        QTRY_COMPARE(logOf(scene), QStringList{QStringLiteral("visible false")});
        // No hidden button keeps the focus.
        QCOMPARE(scene.focused(), QStringLiteral("player.chrome.root"));
        // The lookup finds visible items only, so null here means not on screen, not necessarily
        // destroyed.
        QVERIFY(!scene.item(QStringLiteral("player.panel")));
        QVERIFY(!scene.item(QStringLiteral("player.back")));
    }

    void keysWhileHidden()
    {
        Scene scene;
        QVERIFY(scene.load(chromeScene));
        QVERIFY(scene.show());
        QTRY_VERIFY(!shown(scene));
        // Drops the "visible false" of the first hiding.
        clearLog(scene);

        // OK without a skip on offer shows the controls and focuses play/pause; it presses nothing.
        scene.key(Qt::Key_Return);
        // Checked without waiting: the key itself must bring the controls up, not a later event.
        QVERIFY(shown(scene));
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.playPause"));
        QTRY_VERIFY(!shown(scene));
        // Checked only after the controls have hidden again, so a late press would be caught too.
        // The release of Return may reach the button that has just received the focus and must not
        // click it.
        QVERIFY(!logOf(scene).contains(QStringLiteral("playPause")));

        // With a skip on offer OK (Enter, Select) takes it and the controls stay hidden.
        scene.root()->setProperty("offerSkip", true);
        clearLog(scene);
        // Three different keys in a row, with the offer still standing, must give one skip each.
        for (int key : {Qt::Key_Enter, Qt::Key_Return, Qt::Key_Select})
            scene.sendKey(key);
        // The exact match also shows that no "visible true" was reported between the skips.
        QCOMPARE(logOf(scene), (QStringList{QStringLiteral("skip"), QStringLiteral("skip"), QStringLiteral("skip")}));
        QVERIFY(!shown(scene));
        // An arrow shows them with the focus on play/pause.
        scene.key(Qt::Key_Down);
        // offerSkip is still true here, so an arrow must open the controls even while OK would
        // take the skip.
        QVERIFY(shown(scene));
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.playPause"));
        QTRY_VERIFY(!shown(scene));

        // Space toggles play/pause and shows the controls without moving the focus.
        clearLog(scene);
        scene.key(Qt::Key_Space);
        QVERIFY(shown(scene));
        // Only the first entry is compared because showing the controls adds a "visible true" to
        // the same log; the toggle has to come before it.
        QCOMPARE(logOf(scene).first(), QStringLiteral("playPause"));
        // Gives a delayed focus change time to happen; without the wait the next check could pass
        // too early.
        QTest::qWait(50);
        QCOMPARE(scene.focused(), QStringLiteral("player.chrome.root"));
        // Media keys work hidden or shown.
        QTRY_VERIFY(!shown(scene));
        clearLog(scene);
        // The first key finds the controls hidden and the later ones may find them shown, so the
        // row covers both states.
        for (int key : {Qt::Key_AudioRewind, Qt::Key_AudioForward, Qt::Key_MediaNext, Qt::Key_MediaPrevious})
            scene.sendKey(key);
        QTRY_VERIFY(logOf(scene).contains(QStringLiteral("visible true")));
        // The filter leaves out the visibility reports, whose place among the key entries does not
        // matter. The order of the four remaining entries does, and rewind and forward must differ
        // only in sign: -10000 and 10000 ms.
        QCOMPARE(logOf(scene).filter(QRegularExpression(QStringLiteral("^(seekBy|next|previous)"))),
                 (QStringList{QStringLiteral("seekBy -10000"), QStringLiteral("seekBy 10000"), QStringLiteral("next"),
                              QStringLiteral("previous")}));
    }

    // Space belongs to play/pause wherever the focus is; the focused button does not take it.
    void spaceWhileShownPlaysOrPauses_data()
    {
        // The object name serves both as the row's name and as the item to focus, so a new button
        // is covered by adding its name to the list.
        QTest::addColumn<QString>("focus");
        for (const char* name : {"player.playPause", "player.previous", "player.next", "player.fit", "player.audio",
                                 "player.back", "player.skip", "player-mute", "player-volume", "player.timeline.slider"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void spaceWhileShownPlaysOrPauses()
    {
        QFETCH(QString, focus);
        Scene scene;
        QVERIFY(scene.load(chromeScene));
        // One minute is far longer than the test runs, so the controls cannot hide and take the
        // focus away halfway.
        scene.item(QStringLiteral("chrome"))->setProperty("hideAfter", 60000);
        // Without an offer the skip button would not be visible, and the player.skip row would
        // find no item.
        scene.root()->setProperty("offerSkip", true);
        QVERIFY(scene.show());
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.playPause"));
        QQuickItem* target = scene.item(focus);
        QVERIFY2(target, qPrintable(focus));
        target->forceActiveFocus();
        QTRY_COMPARE(scene.focused(), focus);
        // After the focus has settled, so that only the two Space presses can fill the log.
        clearLog(scene);
        scene.key(Qt::Key_Space);
        // The second press is marked as a key repeat and must toggle as the first one did, which
        // is why two entries are expected.
        scene.sendKey(Qt::Key_Space, true);
        QTest::qWait(50);
        // The negative lookahead drops only the visibility reports and keeps all else. If the
        // focused button took Space as a click, its own entry, such as "next" or "fit", would show
        // up and fail the comparison.
        QCOMPARE(logOf(scene).filter(QRegularExpression(QStringLiteral("^(?!visible )"))),
                 (QStringList{QStringLiteral("playPause"), QStringLiteral("playPause")}));
        QCOMPARE(scene.focused(), focus);
        QVERIFY(shown(scene));
    }

    void focusMap_data()
    {
        // Each row reads: from this item, this key, with or without a skip on offer and with this
        // duration, leads to that item. An equal start and end means the focus must stay put.
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<qreal>("duration");
        QTest::addColumn<QString>("to");
        // The same 90 minutes as in the scene. Rows with a duration of 0 have no timeline to stop
        // at, so Up from play/pause goes straight to the first option and Down from an option
        // straight to play/pause.
        const qreal film = 5400000;
        QTest::newRow("play, left") << "player.playPause" << int(Qt::Key_Left) << false << film << "player.previous";
        QTest::newRow("first of the row, left: stays") << "player.previous" << int(Qt::Key_Left) << false << film
                                                       << "player.previous";
        QTest::newRow("last option, right: stays") << "player.information" << int(Qt::Key_Right) << false << film
                                                   << "player.information";
        QTest::newRow("option, right") << "player.subtitles" << int(Qt::Key_Right) << false << film << "player.audio";
        QTest::newRow("transport, up: timeline") << "player.next" << int(Qt::Key_Up) << false << film
                                                 << "player.timeline.slider";
        QTest::newRow("transport, up, no duration: first option")
            << "player.playPause" << int(Qt::Key_Up) << false << qreal(0) << "player.subtitles";
        // The skip button comes before the timeline on the way up, although this row has a
        // duration and so a timeline.
        QTest::newRow("transport, up, skip on offer") << "player.playPause" << int(Qt::Key_Up) << true << film
                                                      << "player.skip";
        QTest::newRow("option, up: back") << "player.fit" << int(Qt::Key_Up) << false << film << "player.back";
        QTest::newRow("option, up, skip on offer") << "player.fit" << int(Qt::Key_Up) << true << film << "player.skip";
        QTest::newRow("option, down: timeline") << "player.audio" << int(Qt::Key_Down) << false << film
                                                << "player.timeline.slider";
        QTest::newRow("option, down, no duration: play") << "player.audio" << int(Qt::Key_Down) << false << qreal(0)
                                                         << "player.playPause";
        QTest::newRow("back, down: first option") << "player.back" << int(Qt::Key_Down) << false << film
                                                  << "player.subtitles";
        QTest::newRow("skip, down: play") << "player.skip" << int(Qt::Key_Down) << true << film << "player.playPause";
        QTest::newRow("skip, up: back") << "player.skip" << int(Qt::Key_Up) << true << film << "player.back";
        QTest::newRow("timeline, up: first option") << "player.timeline.slider" << int(Qt::Key_Up) << false << film
                                                    << "player.subtitles";
        QTest::newRow("timeline, down: play") << "player.timeline.slider" << int(Qt::Key_Down) << false << film
                                              << "player.playPause";
        QTest::newRow("volume, up: play") << "player-volume" << int(Qt::Key_Up) << false << film << "player.playPause";
        QTest::newRow("root, left: play") << "player.chrome.root" << int(Qt::Key_Left) << false << film
                                          << "player.playPause";
    }
    void focusMap()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(bool, skip);
        QFETCH(qreal, duration);
        QFETCH(QString, to);
        Scene scene;
        QVERIFY(scene.load(chromeScene));
        scene.item(QStringLiteral("chrome"))->setProperty("hideAfter", 60000);
        scene.root()->setProperty("offerSkip", skip);
        // Offer and duration are set before the window shows, so the key meets a settled layout.
        scene.root()->setProperty("duration", duration);
        QVERIFY(scene.show());
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.playPause"));
        QQuickItem* start = scene.item(from);
        QVERIFY2(start, qPrintable(from));
        start->forceActiveFocus();
        // The starting focus must have arrived before the key is sent, or the key would act from
        // play/pause, where the focus first lands.
        QTRY_COMPARE(scene.focused(), from);
        scene.sendKey(key);
        QTRY_COMPARE(scene.focused(), to);
        QVERIFY(shown(scene));
    }

    void timelineKeysSeek()
    {
        Scene scene;
        QVERIFY(scene.load(chromeScene));
        scene.item(QStringLiteral("chrome"))->setProperty("hideAfter", 60000);
        QVERIFY(scene.show());
        QQuickItem* slider = scene.item(QStringLiteral("player.timeline.slider"));
        QVERIFY(slider);
        // The slider handles the arrows only while it has the focus; elsewhere Left and Right move
        // between buttons.
        slider->forceActiveFocus();
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.timeline.slider"));
        clearLog(scene);
        // From 10:00: +30 s, then held keys add 60 s each, each from the last target.
        scene.sendKey(Qt::Key_Right);
        scene.sendKey(Qt::Key_Right, true);
        scene.sendKey(Qt::Key_Right, true);
        // The scene only logs seeks and leaves position at 600000, so the later steps must build
        // on the slider's own target: 600000 + 30000 = 630000, then + 60000 = 690000, then + 60000
        // = 750000.
        QCOMPARE(logOf(scene), (QStringList{QStringLiteral("seek 630000"), QStringLiteral("seek 690000"),
                                            QStringLiteral("seek 750000")}));
        // The elapsed text follows the key target, not the unchanged position: 750000 ms is 750 s,
        // or 12:30.
        QCOMPARE(scene.item(QStringLiteral("player.timeline.elapsed"))->property("text").toString(),
                 QStringLiteral("12:30"));
        // A new position from the page replaces the key target.
        scene.root()->setProperty("position", 5'380'000);
        clearLog(scene);
        scene.sendKey(Qt::Key_Right);
        scene.sendKey(Qt::Key_Right);
        // 5380000 + 30000 would be 5410000, past the end, so the target is held at the duration of
        // 5400000. The second press cannot move further but still asks for a seek.
        QCOMPARE(logOf(scene), (QStringList{QStringLiteral("seek 5400000"), QStringLiteral("seek 5400000")}));
        scene.root()->setProperty("position", 10'000);
        clearLog(scene);
        scene.sendKey(Qt::Key_Left);
        // 10000 - 30000 would be -20000, so the target is held at 0.
        QCOMPARE(logOf(scene), QStringList{QStringLiteral("seek 0")});
        QCOMPARE(scene.item(QStringLiteral("player.timeline.total"))->property("text").toString(),
                 QStringLiteral("1:30:00"));
    }

    void timelineFocusHoldsTheControls()
    {
        Scene scene;
        QVERIFY(scene.load(chromeScene));
        QVERIFY(scene.show());
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.playPause"));
        scene.key(Qt::Key_Up);
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.timeline.slider"));
        // Longer than the scene's hideAfter of 1000 ms, so the controls would have gone if the
        // slider's focus did not hold them.
        QTest::qWait(1500);
        QVERIFY(shown(scene));
        scene.key(Qt::Key_Down);
        QCOMPARE(scene.focused(), QStringLiteral("player.playPause"));
        // With the focus off the slider the delay counts again and the controls hide without
        // further input.
        QTRY_VERIFY(!shown(scene));
    }

    void panelHoldsTheControlsUntilItCloses()
    {
        Scene scene;
        QVERIFY(scene.load(chromeScene));
        QVERIFY(scene.show());
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.playPause"));
        QQuickItem* audio = scene.item(QStringLiteral("player.audio"));
        audio->forceActiveFocus();
        // Return presses the focused option. Its handler hands back a promise that is still open,
        // and the panel counts as up until that promise resolves.
        scene.key(Qt::Key_Return);
        QVERIFY(logOf(scene).contains(QStringLiteral("audio")));
        // The option's label shows above it while it has the focus.
        QTRY_VERIFY(scene.item(QStringLiteral("player.button.label")));
        // Moving the focus away while the panel is up: the controls are still held.
        scene.item(QStringLiteral("player.back"))->forceActiveFocus();
        // Outlasts hideAfter with the focus away from the option, so only the open promise can be
        // holding the controls.
        QTest::qWait(1500);
        QVERIFY(shown(scene));
        QJSValue resolve = scene.root()->property("resolvePanel").value<QJSValue>();
        QVERIFY(resolve.isCallable());
        // Closes the panel from C++ by calling the script's resolve function. What depends on the
        // promise runs later, so the checks that follow have to wait.
        resolve.call();
        // The focus returns to the option that opened the panel, even though it had been moved to
        // the back button meanwhile.
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.audio"));
        QTRY_VERIFY(!shown(scene));
    }

    void pointer()
    {
        Scene scene;
        QVERIFY(scene.load(chromeScene));
        scene.item(QStringLiteral("chrome"))->setProperty("hideAfter", 60000);
        QVERIFY(scene.show());
        // Has to be a spot without a button or slider under it, or the clicks would go to that
        // control instead of toggling the chrome.
        const QPoint middle(640, 200);
        // A tap hides the controls, another shows them.
        scene.click(middle);
        QTRY_VERIFY(!shown(scene));
        scene.click(middle);
        QTRY_VERIFY(shown(scene));
        scene.click(middle);
        QTRY_VERIFY(!shown(scene));
        // A drag of 14 pixels does nothing, a longer one shows the controls.
        QTest::mousePress(&scene.view, Qt::LeftButton, Qt::NoModifier, middle);
        // The controls are hidden at this point, and the pointer moves with the button held down.
        QTest::mouseMove(&scene.view, middle + QPoint(14, 0));
        QTest::mouseRelease(&scene.view, Qt::LeftButton, Qt::NoModifier, middle + QPoint(14, 0));
        QTest::qWait(50);
        QVERIFY(shown(scene));  // the release was a tap: shown again
        // Hides the controls again, so that the second drag starts from the same state as the
        // first.
        scene.click(middle);
        QTRY_VERIFY(!shown(scene));
        QTest::mousePress(&scene.view, Qt::LeftButton, Qt::NoModifier, middle);
        QTest::mouseMove(&scene.view, middle + QPoint(10, 0));
        QTest::qWait(20);
        // Ten pixels with the button still down must change nothing; the wait before gives a wrong
        // reaction time to appear.
        QVERIFY(!shown(scene));
        QTest::mouseMove(&scene.view, middle + QPoint(30, 0));
        // The controls appear during the drag, before the button is let go. Together with the
        // first drag this puts the limit between 14 and 30 pixels.
        QTRY_VERIFY(shown(scene));
        QTest::mouseRelease(&scene.view, Qt::LeftButton, Qt::NoModifier, middle + QPoint(30, 0));
        QTest::qWait(50);
        // The release that ends a long drag must not count as a tap, which would hide the controls
        // again.
        QVERIFY(shown(scene));
    }

    void errorKeepsTheControlsUp()
    {
        Scene scene;
        QVERIFY(scene.load(chromeScene));
        QVERIFY(scene.show());
        // Starts from hidden controls, so the next check proves that turning autoHide off brings
        // them up and does not merely keep them.
        QTRY_VERIFY(!shown(scene));
        QQuickItem* chrome = scene.item(QStringLiteral("chrome"));
        chrome->setProperty("autoHide", false);
        QVERIFY(shown(scene));
        QTest::qWait(1500);
        QVERIFY(shown(scene));
        chrome->setProperty("autoHide", true);
        // Turning autoHide back on must start the delay again without any key or pointer input.
        QTRY_VERIFY(!shown(scene));
    }

    void clockWhileHidden()
    {
        Scene scene;
        QVERIFY(scene.load(chromeScene));
        QQuickItem* chrome = scene.item(QStringLiteral("chrome"));
        chrome->setProperty("showClock", true);
        QVERIFY(scene.show());
        // The clock is switched on already, but it stays away while the controls are up and
        // appears once they hide.
        QVERIFY(!scene.item(QStringLiteral("player.clock")));
        QTRY_VERIFY(scene.item(QStringLiteral("player.clock")));
        // Hours and minutes of now, without seconds.
        const QString shown = scene.item(QStringLiteral("player.clock.text"))->property("text").toString();
        const QTime now = QTime::currentTime();
        // The text was read before the current time, so the minute may have changed in between: a
        // text of 14:59 read just before 15:00 still passes through the minute before. Only
        // minutes are compared, which leaves the hour format open.
        QVERIFY2(shown.contains(now.toString(QStringLiteral("mm"))) || shown.contains(now.addSecs(-60).toString(QStringLiteral("mm"))),
                 qPrintable(shown));
        // Three groups of digits joined by colons or dots would mean that seconds are shown.
        QVERIFY2(!QRegularExpression(QStringLiteral("\\d+[:.]\\d+[:.]\\d+")).match(shown).hasMatch(), qPrintable(shown));
        chrome->setProperty("showClock", false);
        // The controls are not brought back here, so the clock must go because of the property
        // alone.
        QVERIFY(!scene.item(QStringLiteral("player.clock")));
    }

    void titleAndOptionsLayout_data()
    {
        // The rows at 700 and 650 stand on either side of the width at which the options move
        // below the title.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneRow");
        QTest::newRow("1280") << 1280 << true;
        QTest::newRow("700") << 700 << true;
        QTest::newRow("650") << 650 << false;
    }
    void titleAndOptionsLayout()
    {
        QFETCH(int, width);
        QFETCH(bool, oneRow);
        Scene scene(QSize(width, 720));
        QVERIFY(scene.load(chromeScene));
        scene.item(QStringLiteral("chrome"))->setProperty("hideAfter", 60000);
        QVERIFY(scene.show());
        QQuickItem* title = scene.item(QStringLiteral("player.title"));
        QQuickItem* options = scene.item(QStringLiteral("player.options"));
        // Both rectangles are mapped to scene coordinates, since the two items need not share a
        // parent and their own coordinates could not be compared.
        const QRectF t = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
        const QRectF o = options->mapRectToScene(QRectF(0, 0, options->width(), options->height()));
        // The title ends above the options exactly when they are on separate rows; in one row the
        // two overlap in height.
        QCOMPARE(t.bottom() < o.top(), !oneRow);
        // Half a pixel of tolerance allows for fractional layout positions.
        QVERIFY(o.right() <= width + 0.5);
    }

    void playbackTimeTexts_data()
    {
        QTest::addColumn<qreal>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("0 s") << qreal(0) << "0:00";
        QTest::newRow("65 s") << qreal(65'000) << "1:05";
        // Part seconds are cut off, not rounded: 3599.9 s stays 59:59 and does not become 1:00:00.
        // The hour field appears only from 3600 s on, and the minutes then take two digits.
        QTest::newRow("3599.9 s") << qreal(3'599'900) << "59:59";
        QTest::newRow("3600 s") << qreal(3'600'000) << "1:00:00";
        QTest::newRow("3661 s") << qreal(3'661'000) << "1:01:01";
        QTest::newRow("negative") << qreal(-5'000) << "0:00";
    }
    void playbackTimeTexts()
    {
        QFETCH(qreal, ms);
        QFETCH(QString, text);
        Scene scene;
        // No window is shown, as a function on the root can be called as soon as the item exists.
        QVERIFY(scene.load("PlaybackTimeline {}"));
        QVariant out;
        // A script function without declared types takes and returns QVariant, so both arguments
        // use that type. invokeMethod returns false if no such method is found.
        QVERIFY(QMetaObject::invokeMethod(scene.root(), "playbackTime", Q_RETURN_ARG(QVariant, out), Q_ARG(QVariant, ms)));
        QCOMPARE(out.toString(), text);
    }

    void liveTimeline_data()
    {
        QTest::addColumn<qreal>("behindMs");
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("goLiveEnabled");
        // The two rows sit on either side of the limit: up to 4.9 s behind counts as live, and
        // from 5 s on the delay is shown and going live is possible.
        QTest::newRow("4.9 s behind: at the edge") << qreal(4'900) << "" << false;
        QTest::newRow("5 s behind") << qreal(5'000) << QStringLiteral("\u22120:05") << true;
    }
    void liveTimeline()
    {
        QFETCH(qreal, behindMs);
        QFETCH(QString, left);
        QFETCH(bool, goLiveEnabled);
        Scene scene;
        // The position is the duration less the delay, so 5000 ms behind gives 595000.
        // QByteArray::number writes six significant digits by default, which just fits these
        // values; longer ones would be rounded.
        QVERIFY(scene.load(QByteArray("PlaybackTimeline { live: true; duration: 600000; position: ") +
                           QByteArray::number(600'000 - behindMs) + " }"));
        QVERIFY(scene.show());
        QCOMPARE(scene.item(QStringLiteral("player.timeline.elapsed"))->property("text").toString(), left);
        QQuickItem* live = scene.item(QStringLiteral("player.timeline.live"));
        QCOMPARE(live->isEnabled(), goLiveEnabled);
        // The text is read from the button's content item, so this checks the words on display: an
        // invitation while behind, a plain state at the edge.
        QCOMPARE(live->property("contentItem").value<QQuickItem*>()->property("text").toString(),
                 goLiveEnabled ? QStringLiteral("Go to live") : QStringLiteral("\u25CF LIVE"));
    }

    // Inside the controls the skip button's label keeps its width: a grab shows its white text.
    void skipLabelShowsInTheControls_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("label");
        // Here cut means that the label gets less width than its text needs, and hidden means that
        // the button is checked after the controls have gone.
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("1280, shown") << 1280 << "Skip intro" << false << false;
        QTest::newRow("1280, hidden") << 1280 << "Play next episode" << false << true;
        QTest::newRow("narrow, long label") << 360 << "Play the next episode of this series now" << true << false;
    }
    void skipLabelShowsInTheControls()
    {
        QFETCH(int, width);
        QFETCH(QString, label);
        QFETCH(bool, cut);
        QFETCH(bool, hidden);
        Scene scene(QSize(width, 720));
        QVERIFY(scene.load(chromeScene));
        // The hidden row uses a short delay to get there quickly; the others keep the controls up
        // throughout.
        scene.item(QStringLiteral("chrome"))->setProperty("hideAfter", hidden ? 200 : 60000);
        scene.root()->setProperty("skipText", label);
        scene.root()->setProperty("offerSkip", true);
        QVERIFY(scene.show());
        if (hidden)
            QTRY_VERIFY(!shown(scene));
        QQuickItem* text = nullptr;
        // The assignment is inside the polled condition, so the lookup repeats until the label is
        // visible and the pointer is then set for the lines below.
        QTRY_VERIFY((text = scene.item(QStringLiteral("player.skip.label"))));
        QQuickItem* button = scene.item(QStringLiteral("player.skip"));
        // The implicit width is what the whole text needs, whatever room the layout gives it.
        const qreal full = text->implicitWidth();
        QTRY_VERIFY2(text->width() > 0, "the label has no width");
        QCOMPARE(text->width() < full, cut);
        // The pill stays inside the window with its margin.
        const QRectF pill = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        // A margin of 24 pixels is required on the right: in the 360 wide window the pill must end
        // by 336, plus half a pixel for rounding.
        QVERIFY2(pill.left() >= 0 && pill.right() <= width - 24 + 0.5, qPrintable(QStringLiteral("%1..%2")
                                                                                     .arg(pill.left()).arg(pill.right())));

        // Lets the window draw a few frames, so that the grab shows the final layout.
        QTest::qWait(100);
        const QImage grab = scene.view.grabWindow();
        QVERIFY(!grab.isNull());
        const qreal ratio = grab.devicePixelRatio();
        // Scene coordinates are logical pixels while the grab is in device pixels, hence the
        // factor below: at a ratio of 2, x = 100 is read from column 200. The aligned rectangle
        // takes in partly covered edge pixels.
        const QRect area = text->mapRectToScene(QRectF(0, 0, text->width(), text->height())).toAlignedRect();
        int white = 0;
        // QRect's bottom and right are the last row and column inside the rectangle, so the loops
        // include them.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = grab.pixelColor(QPoint(int(x * ratio), int(y * ratio)));
                // Not only pure white counts, since smoothed letter edges are a little darker.
                if (c.red() > 220 && c.green() > 220 && c.blue() > 220)
                    ++white;
            }
        // The picture has to be saved before the check below, because a failing QVERIFY2 leaves
        // the slot at once. Spaces in the row's name become dashes for the file name.
        if (white < 40)
            scene.saveGrab(QStringLiteral("skip-label-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QVERIFY2(white >= 40, qPrintable(QStringLiteral("%1 white pixels in %2,%3 %4x%5")
                                             .arg(white).arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
    }

    void skipButtonLook()
    {
        Scene scene;
        // The second button is there to take the focus away from the first, so that both
        // directions of the focus look can be checked.
        QVERIFY(scene.load(R"(
Item {
    property bool hint: false
    SkipButton { objectName: "b"; x: 40; y: 40; label: "Skip intro"; kind: "intro"; okHint: parent.hint }
    SkipButton { objectName: "other"; x: 40; y: 200; label: "Next"; kind: "next" }
})"));
        QVERIFY(scene.show());
        QQuickItem* button = scene.item(QStringLiteral("b"));
        // Measured before the hint is on, as the base for the growth check.
        const qreal plain = button->width();
        QVERIFY(!scene.item(QStringLiteral("player.skip.ok")));
        scene.root()->setProperty("hint", true);
        QTRY_VERIFY(scene.item(QStringLiteral("player.skip.ok")));
        // The divider and the chip take the place of the last 28 pixels.
        QTRY_VERIFY2(button->width() > plain + 52, qPrintable(QStringLiteral("%1 %2").arg(plain).arg(button->width())));
        // The hint may widen the button but must not make it taller.
        QCOMPARE(button->height(), 60.0);
        button->forceActiveFocus();
        // Focus enlarges the button through its scale, so its width and height, and the layout
        // around it, stay as they are.
        QTRY_COMPARE(button->scale(), 1.06);
        scene.item(QStringLiteral("other"))->forceActiveFocus();
        QTRY_COMPARE(button->scale(), 1.0);
    }
};

// The test class is declared in a source file, so its generated meta-object code has to be
// included at the end, after the class it belongs to.
QTEST_MAIN(TestUiPlayerChrome)
#include "tst_ui_player_chrome.moc"
