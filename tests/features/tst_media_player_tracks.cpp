// The player page's track extras with real libmpv, a Matroska file served on loopback and a
// real library: the playback-information dialog, the audio panel's make-default switch and the
// next stream that picks the stored language, the volume across pages, subtitles that move with
// the controls, and the external player that this desktop does not offer.

#include "tst_player_scene.h"

#include "desktop/desktop_window.h"
#include "features/player/player_page_controller.h"
#include "features/ui/motion.h"
#include "features/ui/navigator.h"
#include "l10n/app_localizations.h"
#include "playback/media_layer.h"
#include "playback/video_view.h"
#include "support/library_fixtures.h"
#include "support/media_fixtures.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QTest>

#include <clocale>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

QString textOf(Scene& scene, const QString& name)
{
    QQuickItem* item = scene.item(name);
    // A missing item gives an empty string, so a comparison with the expected text fails with a
    // message where a null pointer would crash the test.
    return item ? item->property("text").toString() : QString();
}

// The texts of the snack bars shown now.
QStringList snackBars(Scene& scene)
{
    QStringList out;
    // Looks only at direct children of the content item and leaves out bars that are not shown.
    // The tests compare the whole list, so an unexpected second bar fails them too.
    for (QQuickItem* child : scene.view.contentItem()->childItems())
        if (child->objectName() == u"dialogs.snackBar" && child->property("shown").toBool())
            out << child->property("text").toString();
    return out;
}

}  // namespace

// The tests share one Matroska file and its server, while each has its own library and scene. The
// remembered volume is static and crosses from page to page, so the test that changes it also
// resets it.
class TestMediaPlayerTracks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Motion::instance()->setEnabled(false);
        QVERIFY(initializeMediaLayer());
        media_ = std::make_unique<MediaFolder>();
        // The tests count on English as audio track 1, Swedish as audio track 2 and an English
        // subtitle track; other tracks would change the panel rows and ids they compare.
        QVERIFY(!media_->matroskaWithTracks(QStringLiteral("tracks.mkv"), 60).isEmpty());
        server_ = std::make_unique<MediaHttpServer>(media_->path());
    }

    void informationDialogShowsTheStream()
    {
        LibraryFixture library;
        LibraryChannel film = filmEntry(QStringLiteral("film"));
        library.insert(makeSource(QStringLiteral("src")), {film});
        // A long delay keeps the controls up while the test waits for the stream and then clicks a
        // button. The tests that want the controls to hide store 3 instead.
        runTask(library.store().setPreference(QStringLiteral("player.hideSeconds"), QStringLiteral("12")));
        LibraryPlayerStore store(library.store());
        Scene scene;
        QVERIFY(start(scene));
        PlayerPageController* page = push(scene, store, film);
        QVERIFY(page);
        // The dialog shows the values of its moment: wait until the stream has told them all.
        QVERIFY(waitUntil(
            [&] {
                const EngineState s = page->switcher()->state();
                // Calls the page's own function as a probe, on the current engine state. Only the
                // number of lines matters here, so the name is left empty.
                const auto info = PlayerPageController::playbackInformationOf(s, QString(), *lookupAppLocalizations(u"en"));
                return page->playing() && info.lines.size() == 6;
            },
            15000));

        // The position to click is taken from the item, so its presence is checked first.
        QVERIFY(scene.item(QStringLiteral("player.information")));
        scene.click(scene.centreOf(scene.item(QStringLiteral("player.information"))));
        QTRY_VERIFY(scene.item(QStringLiteral("player.information.dialog")));
        QCOMPARE(textOf(scene, QStringLiteral("player.information.name")), QStringLiteral("A film with tracks"));
        QStringList lines;
        // Stops at the first missing number. The size check after the loop guards the fixed
        // indexes 0 to 5 that follow.
        for (int i = 0; scene.item(QStringLiteral("player.information.line%1").arg(i)); ++i)
            lines << textOf(scene, QStringLiteral("player.information.line%1").arg(i));
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0], QStringLiteral("Resolution: 320 × 240"));
        QCOMPARE(lines[1], QStringLiteral("Pixel format: yuv420p"));
        QCOMPARE(lines[2], QStringLiteral("Video codec: h264"));
        QCOMPARE(lines[3], QStringLiteral("Source frame rate: 25.00 FPS"));
        QCOMPARE(lines[4], QStringLiteral("Speed: 1.0×"));
        // The buffered time differs from run to run, so only its form is checked: "Buffer: 12 s"
        // passes, "Buffer: 1.5 s" does not.
        QVERIFY2(QRegularExpression(QStringLiteral("^Buffer: \\d+ s$")).match(lines[5]).hasMatch(), qPrintable(lines[5]));

        // Close has the focus; the controls come back with the focus on the button.
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.information.close"));
        // Return acts on the focused item, so the focus on Close must be confirmed before the key
        // is sent.
        scene.sendKey(Qt::Key_Return);
        QTRY_VERIFY(!scene.item(QStringLiteral("player.information.dialog")));
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.information"));
    }

    void audioDefaultIsPickedByTheNextStream()
    {
        LibraryFixture library;
        LibraryChannel film = filmEntry(QStringLiteral("film"));
        LibraryChannel other = filmEntry(QStringLiteral("other"));
        // Both entries point to the same file and differ in id and title. The second page's
        // Swedish sound therefore can't come from a different stream.
        library.insert(makeSource(QStringLiteral("src")), {film, other});
        runTask(library.store().setPreference(QStringLiteral("player.hideSeconds"), QStringLiteral("12")));
        LibraryPlayerStore store(library.store());
        Scene scene;
        QVERIFY(start(scene));
        auto* nav = qobject_cast<Navigator*>(scene.item(QStringLiteral("nav")));
        PlayerPageController* page = push(scene, store, film);
        QVERIFY(page);
        // The panel marks and focuses the track in use, so the English track has to be active
        // before the panel is opened.
        QVERIFY(waitUntil([&] { return page->playing() && page->switcher()->state().track.audio.id == u"1"; }, 15000));

        // The audio panel: automatic, English, Swedish; English (in use) checked and focused.
        scene.click(scene.centreOf(scene.item(QStringLiteral("player.audio"))));
        QTRY_VERIFY(scene.item(QStringLiteral("player.trackPanel.card")));
        QCOMPARE(textOf(scene, QStringLiteral("player.trackPanel.title")), QStringLiteral("Audio track"));
        QCOMPARE(textOf(scene, QStringLiteral("player.trackPanel.row0.label")), QStringLiteral("Automatic"));
        QCOMPARE(textOf(scene, QStringLiteral("player.trackPanel.row1.label")), QStringLiteral("English"));
        QCOMPARE(textOf(scene, QStringLiteral("player.trackPanel.row2.label")), QStringLiteral("Swedish"));
        QVERIFY(!scene.item(QStringLiteral("player.trackPanel.row2.sublabel")));
        // With rows 0 to 2 found above, a missing row 3 means that the panel lists exactly the
        // automatic choice and two tracks.
        QVERIFY(!scene.item(QStringLiteral("player.trackPanel.row3")));
        // Row 0 is the automatic choice, which puts audio track 1 on row 1 and track 2 on row 2.
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.trackPanel.row1"));
        QCOMPARE(textOf(scene, QStringLiteral("make-default.label")), QStringLiteral("Use as default"));

        // Switch on, then Swedish.
        scene.sendKey(Qt::Key_Down);
        // From row 1 the first Down reaches row 2 and the second leaves the list for the switch.
        scene.sendKey(Qt::Key_Down);
        QCOMPARE(scene.focused(), QStringLiteral("make-default"));
        // The switch has to be set before the track is picked, because picking closes the panel.
        scene.sendKey(Qt::Key_Return);
        QVERIFY(scene.item(QStringLiteral("make-default.switch"))->property("checked").toBool());
        scene.sendKey(Qt::Key_Up);
        QCOMPARE(scene.focused(), QStringLiteral("player.trackPanel.row2"));
        scene.sendKey(Qt::Key_Return);
        QTRY_VERIFY(!scene.item(QStringLiteral("player.trackPanel.card")));
        QTRY_COMPARE(page->switcher()->state().track.audio.id, QStringLiteral("2"));
        // The preference is stored as "sv" while the stream's track is tagged "swe", as checked at
        // the end. Picking the default must match the two forms of the code. The store is read
        // again on each retry, since saving may finish after the track has changed.
        QTRY_COMPARE(runTask(library.store().preference(QStringLiteral("player.audioLang"))),
                     std::optional<QString>(QStringLiteral("sv")));
        QTRY_COMPARE(snackBars(scene), QStringList{QStringLiteral("Default sound: Swedish")});
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.audio"));

        // A new page on another entry starts on the Swedish sound by itself.
        scene.sendKey(Qt::Key_Escape);
        // The first page must be gone before the next is pushed, so that items looked up by name
        // belong to one player only.
        QTRY_COMPARE(nav->depth(), 1);
        PlayerPageController* next = push(scene, store, other);
        QVERIFY(next);
        // Playing may come before the stored track choice is applied, so both are awaited before
        // the audio id is compared.
        QVERIFY(waitUntil([&] { return next->playing() && next->tracksApplied(); }, 15000));
        QTRY_COMPARE(next->switcher()->state().track.audio.id, QStringLiteral("2"));
        QCOMPARE(next->switcher()->state().track.audio.language, std::optional<QString>(QStringLiteral("swe")));
    }

    void subtitlesOffAtEveryOpening()
    {
        LibraryFixture library;
        LibraryChannel film = filmEntry(QStringLiteral("film"));
        library.insert(makeSource(QStringLiteral("src")), {film});
        // Gives the test a default to switch off: the stored "en" first has to select the track
        // tagged "eng".
        runTask(library.store().setPreference(QStringLiteral("player.subtitleLang"), QStringLiteral("en")));
        LibraryPlayerStore store(library.store());
        Scene scene;
        QVERIFY(start(scene));
        PlayerPageController* page = push(scene, store, film);
        QVERIFY(page);
        QVERIFY(waitUntil([&] { return page->playing() && page->tracksApplied(); }, 15000));
        QTRY_COMPARE(page->switcher()->state().track.subtitle.language, std::optional<QString>(QStringLiteral("eng")));

        // Off in the subtitle panel with the switch on: stored, confirmed, and off at the next opening.
        scene.click(scene.centreOf(scene.item(QStringLiteral("player.subtitles"))));
        QTRY_VERIFY(scene.item(QStringLiteral("player.trackPanel.card")));
        QCOMPARE(textOf(scene, QStringLiteral("player.trackPanel.row0.label")), QStringLiteral("Off"));
        QCOMPARE(textOf(scene, QStringLiteral("make-default.label")), QStringLiteral("Use as default: English"));
        // The switch is already on because a default is stored, so the test picks Off without
        // touching it.
        QVERIFY(scene.item(QStringLiteral("make-default.switch"))->property("checked").toBool());
        scene.click(scene.centreOf(scene.item(QStringLiteral("player.trackPanel.row0"))));
        // "no" is mpv's value for a track type with nothing selected.
        QTRY_COMPARE(page->switcher()->state().track.subtitle.id, QStringLiteral("no"));
        // Off is stored as a value of its own. The preference is not removed, so a choice of no
        // subtitles stays distinct from no choice at all.
        QTRY_COMPARE(runTask(library.store().preference(QStringLiteral("player.subtitleLang"))),
                     std::optional<QString>(QStringLiteral("off")));
        QTRY_COMPARE(snackBars(scene), QStringList{QStringLiteral("Default subtitles: Off")});
        // Opens the film again on the same page, without a new push, so the track choice is made
        // again for a fresh load.
        runTask(page->open(film));
        QVERIFY(waitUntil([&] { return page->playing() && page->tracksApplied(); }, 15000));
        QTRY_COMPARE(page->switcher()->state().track.subtitle.id, QStringLiteral("no"));
    }

    void volumeAndSubtitlePlacementAcrossPages()
    {
        LibraryFixture library;
        LibraryChannel film = filmEntry(QStringLiteral("film"));
        library.insert(makeSource(QStringLiteral("src")), {film});
        runTask(library.store().setPreference(QStringLiteral("player.hideSeconds"), QStringLiteral("3")));
        LibraryPlayerStore store(library.store());
        Scene scene;
        QVERIFY(start(scene));
        auto* nav = qobject_cast<Navigator*>(scene.item(QStringLiteral("nav")));
        PlayerPageController* page = push(scene, store, film);
        QVERIFY(page);
        QVERIFY(waitUntil([&] { return page->playing(); }, 15000));

        // Subtitles sit above the shown controls, and drop when they hide.
        VideoView* view = scene.view.contentItem()->findChild<VideoView*>();
        QVERIFY(view);
        // The margins are left, top, right and bottom. Only the bottom changes: 216 above the
        // shown controls and 24 without them, a drop of 192. This first check doesn't retry, so it
        // relies on the controls still being up.
        QCOMPARE(view->subtitlePadding(), QMarginsF(24, 0, 24, 216));
        // The stored delay is 3 s, so 6 s leaves as much again for a slow run.
        QTRY_VERIFY_WITH_TIMEOUT(!page->controlsVisible(), 6000);
        QTRY_COMPARE(view->subtitlePadding(), QMarginsF(24, 0, 24, 24));
        scene.sendKey(Qt::Key_Down);
        QTRY_COMPARE(view->subtitlePadding(), QMarginsF(24, 0, 24, 216));

        // The volume slider's level is remembered by the next page and applied to its engine.
        QQuickItem* slider = scene.item(QStringLiteral("player-volume"));
        QVERIFY(slider);
        // Holds only while the static remembered volume is still 1.0 when the page opens.
        QCOMPARE(slider->property("value").toReal(), 1.0);
        // Set through the controller and read back from the slider, which shows that the slider
        // follows the page's value and not just its own dragging.
        page->setVolume(0.4);
        QTRY_COMPARE(slider->property("value").toReal(), 0.4);
        scene.sendKey(Qt::Key_Escape);
        QTRY_COMPARE(nav->depth(), 1);

        PlayerPageController* next = push(scene, store, film);
        QVERIFY(next);
        QVERIFY(waitUntil([&] { return next->playing(); }, 15000));
        QTRY_VERIFY(scene.item(QStringLiteral("player-volume")));
        QCOMPARE(scene.item(QStringLiteral("player-volume"))->property("value").toReal(), 0.4);
        MpvPlayer* player = next->switcher()->mpvInner()->player();
        // The page's volume runs from 0 to 1 and mpv's in percent, so 0.4 must arrive as 40. A
        // property that can't be read yet becomes an empty text and then 0, which just makes the
        // check try again.
        QTRY_COMPARE(player->propertyText("volume").value_or(QByteArray()).toDouble(), 40.0);
        // The value is static and outlives the pages, so it is set back for the tests that follow.
        PlayerPageController::rememberedVolume = 1.0;
    }

    void externalPlayerIsUnavailableHere()
    {
        LibraryFixture library;
        LibraryChannel film = filmEntry(QStringLiteral("film"));
        library.insert(makeSource(QStringLiteral("src")), {film});
        runTask(library.store().setPreference(QStringLiteral("player.hideSeconds"), QStringLiteral("12")));
        LibraryPlayerStore store(library.store());
        Scene scene;
        QVERIFY(start(scene));
        PlayerPageController* page = push(scene, store, film);
        QVERIFY(page);
        // The film has to be past its very start, or the saved position checked below could
        // rightly be 0.
        QVERIFY(waitUntil([&] { return page->playing() && page->positionMs() > 500; }, 15000));

        scene.click(scene.centreOf(scene.item(QStringLiteral("player.external"))));
        QTRY_COMPARE(snackBars(scene), QStringList{QStringLiteral("No compatible app is available on this device.")});
        // Saved before the stream was offered, and playing on.
        QVERIFY(library.scalar(QStringLiteral("SELECT position_ms FROM channels WHERE id='film'")) > 0);
        QTRY_VERIFY(page->playing());
        QTRY_COMPARE(scene.focused(), QStringLiteral("player.external"));
    }

private:
    // Needs the server from initTestCase for the address. The id "film" gets the title that the
    // information dialog is compared with; any other id gets "Another".
    LibraryChannel filmEntry(const QString& id)
    {
        LibraryChannel c = makeChannel(id, id == u"film" ? QStringLiteral("A film with tracks") : QStringLiteral("Another"),
                                       QStringLiteral("Films"), QStringLiteral("vod"));
        c.url = server_->url(QStringLiteral("/tracks.mkv"));
        return c;
    }

    bool start(Scene& scene) { return startPlayerScene(scene); }

    PlayerPageController* push(Scene& scene, PlayerStore& store, const LibraryChannel& entry)
    {
        // The list holds just the entry itself, so the page has no neighbour to move on to.
        return pushTestPlayer(scene, store, entry, {entry});
    }

    // Members are destroyed in reverse order, so the server goes before the folder it serves.
    std::unique_ptr<MediaFolder> media_;
    std::unique_ptr<MediaHttpServer> server_;
};

NUVARO_MEDIA_TEST_MAIN(TestMediaPlayerTracks)

#include "tst_media_player_tracks.moc"
