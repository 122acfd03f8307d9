// The guide grid page in a real window over a real library file: the grid scrolled both ways by
// keys and by the mouse, a programme's details and its catch-up playback from a loopback
// Xtream-Codes archive, guide files imported through an injected picker, the notices of an
// empty guide, and window grabs of the grid and the details in two palettes.

#include "appearance/app_palette.h"
#include "appearance/theme.h"
#include "data/library_store.h"
#include "data/picked_copy.h"
#include "features/app/app_main.h"
#include "features/shell/shell_state.h"
#include "features/guide/guide_page_state.h"
#include "features/player/player_page_controller.h"
#include "features/ui/navigator.h"
#include "platform/file_picker.h"
#include "platform/platform_registry.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"
#include "support/media_fixtures.h"
#include "support/test_env.h"
#include "tst_ui_kit_scene.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QFile>
#include <QQmlContext>
#include <QQuickItem>
#include <QUrlQuery>
#include <QWheelEvent>
#include <QtTest>

#include <deque>
#include <zip.h>
#include <zlib.h>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;

// Answers each pick with the next queued path (nothing = cancelled); holds the answer while
// `hold` is set.
class FakePicker final : public platform::FilePicker {
public:
    // Each pick takes one entry from the front. An empty queue gives the same answer as a queued
    // nullopt, so a test for cancelling need not queue anything.
    std::deque<std::optional<QString>> answers;
    // What the last caller asked for, kept so that a test can check the file types offered.
    QStringList extensions;
    bool hold = false;
    int asked = 0;
    QCoro::Task<std::optional<QString>> pickFile(QStringList wanted) override
    {
        extensions = wanted;
        // Counted before the wait below, so a test can see that the picker is open while it is
        // still being held.
        ++asked;
        // Sleeps in short steps and gives control back in between, so the window goes on working
        // while the picker is open and the test can clear the flag.
        while (hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
};

// Writes the time in UTC with an explicit offset, so reading it back does not depend on the local
// zone. 1767261600000 becomes "20260101100000 +0000"; milliseconds are dropped.
QString xmltvTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(" +0000");
}

struct Show {
    QString channel;
    qint64 start;
    qint64 stop;
    QString title;
    QString desc;
};

// Builds a small XMLTV document. Titles and descriptions are escaped, so a title holding "<b>"
// arrives after parsing as those very characters and not as an element.
QByteArray xmltv(const QList<Show>& shows)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (const Show& s : shows) {
        out += "<programme start=\"" + xmltvTime(s.start).toUtf8() + "\" stop=\"" + xmltvTime(s.stop).toUtf8() +
               "\" channel=\"" + s.channel.toUtf8() + "\"><title>" + s.title.toHtmlEscaped().toUtf8() + "</title>";
        // The category comes only along with a description. A show without one therefore has
        // neither, which detailsAndCatchup uses to check that the category line is absent.
        if (!s.desc.isEmpty())
            out += "<desc>" + s.desc.toHtmlEscaped().toUtf8() + "</desc><category>Talk &amp; news</category>";
        out += "</programme>\n";
    }
    return out + "</tv>\n";
}

// A write that ends short counts as a failure too. The file is closed when f goes out of scope,
// before the caller uses the path.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool writeGzip(const QString& path, const QByteArray& bytes)
{
    gzFile f = gzopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    const int written = gzwrite(f, bytes.constData(), unsigned(bytes.size()));
    // gzclose writes out the rest of the data, so its result counts as much as that of gzwrite. It
    // stands first in the condition, so the file is closed even after a short write.
    return gzclose(f) == Z_OK && written == bytes.size();
}

bool writeZip(const QString& path, const QByteArray& bytes)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so the
    // bytes have to live until then.
    zip_source_t* source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    zip_file_add(archive, "guide.xml", source, ZIP_FL_ENC_UTF_8);
    return zip_close(archive) == 0;
}

// The page sits in a Navigator because the tests close what was opened on top of it through that
// object. The name testStore is resolved as the page is created, so it must be set on the root
// context before this is loaded.
const QByteArray kScene = R"(
Rectangle {
    color: Theme.surfaceBase
    readonly property Navigator navigator: nav
    Navigator {
        id: nav
        objectName: "nav"
        anchors.fill: parent
        home: Component { GuidePage { store: testStore } }
    }
}
)";

}  // namespace

// A test fills the library first and then calls show(), which opens a real window, and settle(),
// which waits for the update the page may start by itself. After that it acts through clicks, keys
// and wheel events and reads the result from the named items and from the page's own state object.
class TestGuidePage : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LibraryFixture> fixture_;
    std::unique_ptr<Scene> scene_;
    // A member and not a local, because it is registered once for the whole run by its address.
    FakePicker picker_;
    QTemporaryDir files_;
    quint64 wheelTime_ = 1'000'000;

    // Shows the page in a window of the size; the library is filled before.
    void show(QSize size = QSize(1280, 720))
    {
        // The store is set on the context before load, since the page binds to it while it is
        // being created.
        scene_ = std::make_unique<Scene>(size);
        scene_->view.rootContext()->setContextProperty(QStringLiteral("testStore"), &fixture_->store());
        QVERIFY(scene_->load(kScene));
        QVERIFY(scene_->show());
        // Waits for the first load only. The update on opening may still be running, which is why
        // the tests call settle() next.
        QVERIFY(waitUntil([this] { return state() && !state()->loading(); }));
    }
    GuidePageState* state() const
    {
        // Gives null as long as there is no scene or the page has not made its state, so it can be
        // polled.
        return scene_ ? scene_->view.rootObject()->findChild<GuidePageState*>(QStringLiteral("guide.state")) : nullptr;
    }
    Navigator* navigator() const { return scene_->view.rootObject()->findChild<Navigator*>(QStringLiteral("nav")); }
    QQuickItem* item(const QString& name) const { return scene_->item(name); }
    QString text(const QString& name) const
    {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }
    // Sends a real mouse click to the middle of the item, so a disabled button takes it without
    // acting, as cancelledPick checks. An item that is missing fails with its name.
    void press(const QString& name)
    {
        QQuickItem* i = item(name);
        QVERIFY2(i, qPrintable(name));
        scene_->click(scene_->centreOf(i));
    }
    // The update on opening and its reload have ended.
    void settle()
    {
        QVERIFY(waitUntil([this] { return !state()->busy() && !state()->loading(); }, 10000));
    }
    // With an import dated now, the page does not start an update on opening. The table is created
    // if needed, as this may be the first guide data in the library, and REPLACE lets a test call
    // it again.
    void recordFreshImport()
    {
        fixture_->scalar(QStringLiteral("CREATE TABLE IF NOT EXISTS epg_imports (guide_id TEXT PRIMARY KEY, "
                                        "updated_at_ms INTEGER NOT NULL, programme_count INTEGER NOT NULL)"));
        fixture_->scalar(QStringLiteral("INSERT OR REPLACE INTO epg_imports VALUES('default',%1,1)")
                             .arg(QDateTime::currentMSecsSinceEpoch()));
    }
    // Imports a guide file straight into the store (as a picked file would be).
    void importGuide(const QList<Show>& shows)
    {
        // The same file is written anew on each call. Only the store changes: a page that is
        // already open keeps its old counts until its next reload.
        const QString path = files_.filePath(QStringLiteral("direct.xml"));
        QVERIFY(writeFile(path, xmltv(shows)));
        EpgStore epg(fixture_->store().database());
        runTask(epg.importFile(path, XmltvCompression::none));
        // Comes after the import, so the guide is dated now when the page opens.
        recordFreshImport();
    }
    // n live channels "Channel 000" … with guide ids g0 … and half-hour-ish programmes over the
    // window and beyond.
    void fillGrid(int n, qint64 windowStart)
    {
        QList<LibraryChannel> channels;
        QList<Show> shows;
        for (int i = 0; i < n; ++i) {
            // Ids and names are padded to three digits, so row i of the grid is channel i:
            // "Channel 009" sorts before "Channel 010".
            LibraryChannel c = makeChannel(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')),
                                           QStringLiteral("Channel %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("News"));
            c.tvg = QStringLiteral("g%1").arg(i);
            channels << c;
            // Programmes of 40 minutes start at -20, 20, 60 and so on up to 220 minutes from the
            // window's start. Those starting from -20 to 140 touch the three hours, so each row
            // has five blocks, numbered 0 to 4; the one at 180 starts exactly at the end and is
            // left out.
            for (qint64 t = windowStart - 20 * kMinute; t < windowStart + 4 * kHour; t += 40 * kMinute)
                shows << Show{*c.tvg, t, t + 40 * kMinute, QStringLiteral("Show %1 at %2").arg(i).arg(t / kMinute % 1000), {}};
        }
        fixture_->insert(makeSource(QStringLiteral("src")), channels);
        importGuide(shows);
    }
    // Visible text items whose text holds markup, and how many of them do not show it as written.
    std::pair<int, int> markupTexts() const
    {
        int seen = 0;
        int rich = 0;
        // Starts at the window's content item and not at the page, so a dialog shown above the
        // page is searched too.
        QList<QQuickItem*> pending{scene_->view.contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem* i = pending.takeLast();
            // Children are queued before the item itself is judged, so texts are found below items
            // that are not texts themselves.
            pending += i->childItems();
            if (!i->isVisible() || !(i->inherits("QQuickText") || i->inherits("QQuickTextEdit")))
                continue;
            if (!i->property("text").toString().contains(QLatin1Char('<')))
                continue;
            ++seen;
            // Any format other than PlainText counts, automatic detection included, because that
            // one would take "<b>" for markup.
            if (i->property("textFormat").toInt() != int(Qt::PlainText))
                ++rich;
        }
        return {seen, rich};
    }
    // Uses the page's own rounding, so the times the tests build line up with the start of its
    // window.
    static qint64 windowStartNow() { return GuidePageState::roundedNow(QDateTime::currentMSecsSinceEpoch()); }

    // Sends one wheel event to the middle of the item. An angle of 120 is one notch; a negative y
    // scrolls down and a negative x scrolls to the right.
    void wheel(QQuickItem* over, QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPointF at = over->mapToScene(QPointF(over->width() / 2, over->height() / 2));
        QWheelEvent event(at, scene_->view.mapToGlobal(at), QPoint(), angle, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        // Each notch later than the one before, as a real wheel turns.
        wheelTime_ += 100;
        event.setTimestamp(wheelTime_);
        QGuiApplication::sendEvent(&scene_->view, &event);
        QTest::qWait(20);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(files_.isValid());
        // Registered before the first page is made, so the import button reaches this picker and
        // no system dialog opens.
        platform::PlatformRegistry::instance().registerService(QString::fromLatin1(platform::service::filePicker),
                                                               &picker_);
    }
    void init()
    {
        // The grabs test leaves another palette behind, so each test sets its own at the start.
        Theme::instance()->setTheme(AppPalette::mint, true);
        fixture_ = std::make_unique<LibraryFixture>();
        // The picker outlives the single test, so what is left of its queue, its hold and its
        // count is cleared here.
        picker_.answers.clear();
        picker_.hold = false;
        picker_.asked = 0;
    }
    void cleanup()
    {
        if (scene_) {
            // The predicate accepts no route as the place to stop, so a dialog or player that a
            // failed test left open is closed as well.
            if (Navigator* nav = navigator())
                nav->popUntil([](Route*) { return false; });
            // A player ends in two steps: its controller leaves the window, then its disposal goes
            // on for a while. Both are waited for before the window is torn down.
            waitUntil([this] { return !scene_->view.findChild<PlayerPageController*>(); }, 10000);
            waitUntil([] { return PlayerPageController::disposalsRunning() == 0; }, 10000);
            if (state())
                waitUntil([this] { return !state()->busy() && !state()->loading(); }, 10000);
        }
        QTest::qWait(50);
        // The page in the scene uses the store of the fixture, so the window goes first.
        scene_.reset();
        fixture_.reset();
    }

    // An empty guide shows its notice even with channels in the library; the grid is hidden.
    void emptyGuide()
    {
        fixture_->insert(makeSource(QStringLiteral("src")), {makeChannel("a", "Alpha", "News"), makeChannel("b", "Beta", "News")});
        // Dates the guide now without storing a programme: no update starts, and the guide stays
        // empty.
        recordFreshImport();
        show();
        settle();
        QCOMPARE(state()->channelCount(), 2);
        QCOMPARE(state()->body(), GuidePageState::Empty);
        QCOMPARE(text("guide.notice.title"), QStringLiteral("The guide is empty"));
        QCOMPARE(text("guide.notice.body"),
                 QStringLiteral("Import your own XMLTV file to show programmes for matching tvg-id values."));
        QVERIFY(!item("guide.grid"));
        QVERIFY(!item("guide.error"));
        // A name filter that matches nothing, with programmes stored: "No results".
        importGuide({{"zz", windowStartNow(), windowStartNow() + kHour, "Elsewhere", {}}});
        QQuickItem* field = item("guide.nameFilter");
        field->forceActiveFocus();
        // The whole word is sent as the text of one key event, with no key code of its own.
        QTest::sendKeyEvent(QTest::KeyAction::Click, &scene_->view, Qt::Key_unknown, QStringLiteral("nothing"), Qt::NoModifier);
        // The programme imported above is in the store by now, but neither that nor the typing has
        // caused a reload.
        QCOMPARE(state()->body(), GuidePageState::Empty);  // typing alone changes nothing
        // Return submits the filter. The reload also counts the new programme, so the notice
        // changes to "No results" and does not stay at the empty guide.
        scene_->key(Qt::Key_Return);
        QVERIFY(waitUntil([this] { return state()->body() == GuidePageState::NoResults; }));
        QCOMPARE(text("guide.notice.title"), QStringLiteral("No results"));
    }

    // Arrow keys move through the blocks and the grid follows downwards and sideways; the wheel
    // scrolls the rows and, turned sideways, the grid; the scroll bar drags it.
    void gridScrollsBothWays()
    {
        const qint64 start = windowStartNow();
        fillGrid(150, start);
        // The window is chosen narrow: the time axis alone takes 720 pixels, and with the channel
        // names beside it the grid is wider than the view. The check of contentWidth below
        // confirms it, as scrolling sideways could not be tested otherwise.
        show(QSize(760, 640));
        settle();
        QCOMPARE(state()->body(), GuidePageState::Grid);
        QCOMPARE(text("guide.count"), QStringLiteral("150 channels"));
        QVERIFY(waitUntil([this] { return item("guide.block.0.0") != nullptr; }));
        auto* grid = qobject_cast<QQuickItem*>(item("guide.grid"));
        auto* rows = qobject_cast<QQuickItem*>(item("guide.rows"));
        QVERIFY(grid && rows);
        QVERIFY(grid->property("contentWidth").toReal() > grid->width());

        item("guide.block.0.0")->forceActiveFocus();
        for (int i = 0; i < 12; ++i)
            scene_->key(Qt::Key_Down);
        // Only the row is checked. Which block of it has the focus depends on how the blocks lie
        // above each other.
        QVERIFY(waitUntil([&] { return scene_->focused().startsWith(QStringLiteral("guide.block.12.")); }));
        QVERIFY(rows->property("contentY").toReal() > 86 * 5);
        // Six presses are more than the row has blocks to the right. The surplus ones must leave
        // the focus on the last block, 4, and not move it out of the grid.
        for (int i = 0; i < 6; ++i)
            scene_->key(Qt::Key_Right);
        QVERIFY(waitUntil([&] { return grid->property("contentX").toReal() > 0; }));
        QCOMPARE(scene_->focused(), QStringLiteral("guide.block.12.4"));  // the last block of the row
        // The same at the other end: the focus stops at block 0, and the grid is back at its left
        // edge.
        for (int i = 0; i < 6; ++i)
            scene_->key(Qt::Key_Left);
        QVERIFY(waitUntil([&] { return grid->property("contentX").toReal() == 0; }));
        QCOMPARE(scene_->focused(), QStringLiteral("guide.block.12.0"));
        for (int i = 0; i < 12; ++i)
            scene_->key(Qt::Key_Up);
        QVERIFY(waitUntil([&] { return scene_->focused().startsWith(QStringLiteral("guide.block.0.")); }));
        QVERIFY(waitUntil([&] { return rows->property("contentY").toReal() <= 0.5; }));

        // The mouse: the wheel scrolls the rows down and up, sideways the whole grid.
        for (int i = 0; i < 5; ++i)
            wheel(rows, QPoint(0, -120));
        QVERIFY(waitUntil([&] { return rows->property("contentY").toReal() > 86; }));
        // Turning the wheel upright must not move the grid sideways.
        QCOMPARE(grid->property("contentX").toReal(), 0.0);
        // Ten notches up after five down: the list has to stop at its top.
        for (int i = 0; i < 10; ++i)
            wheel(rows, QPoint(0, 120));
        QVERIFY(waitUntil([&] { return rows->property("contentY").toReal() <= 0.5; }));
        wheel(rows, QPoint(-120, 0));
        QVERIFY(waitUntil([&] { return grid->property("contentX").toReal() > 0; }));
        // Two notches back after one forward; the grid stops at 0, and the rows have not moved
        // meanwhile.
        wheel(rows, QPoint(240, 0));
        QVERIFY(waitUntil([&] { return grid->property("contentX").toReal() == 0; }));
        QCOMPARE(rows->property("contentY").toReal(), 0.0);

        // Dragging the sideways scroll bar.
        QQuickItem* bar = item("guide.grid.scrollBar");
        QVERIFY(bar && bar->isVisible());
        // The grid is at its left edge here, so a point 20 pixels from the start of the bar is
        // where the handle lies.
        const QPoint from = bar->mapToScene(QPointF(20, bar->height() / 2)).toPoint();
        QTest::mousePress(&scene_->view, Qt::LeftButton, Qt::NoModifier, from);
        // The pointer moves in steps of 10 pixels, because a drag is recognised from moves while
        // the button is down, not from press and release alone.
        for (int dx = 10; dx <= 150; dx += 10)
            QTest::mouseMove(&scene_->view, from + QPoint(dx, 0));
        QTest::mouseRelease(&scene_->view, Qt::LeftButton, Qt::NoModifier, from + QPoint(150, 0));
        QVERIFY(waitUntil([&] { return grid->property("contentX").toReal() > 50; }));

        // Far down the list the rows come from later pages, and the cache stays at six pages.
        QMetaObject::invokeMethod(rows, "positionViewAtIndex", Q_ARG(int, 149), Q_ARG(int, 0));
        QVERIFY(waitUntil([this] { return item("guide.row.149") != nullptr; }));
        // Row 149 lies in page 2, as 149 / 64 is 2.
        QVERIFY(waitUntil([this] { return state()->cachedPages().contains(2); }));
        QVERIFY(state()->cachedPages().size() <= GuidePageState::kMaxPages);
    }

    // A tap on a block shows the programme's full texts as plain text; "Play from the start"
    // opens the player on the archive address of the loopback Xtream-Codes server.
    void detailsAndCatchup()
    {
        MediaFolder media;
        const QString clip = media.transportStream(QStringLiteral("archive.ts"), 320, 240, 4);
        QVERIFY(!clip.isEmpty());
        QFile clipFile(clip);
        QVERIFY(clipFile.open(QIODevice::ReadOnly));
        HttpTestServer server;
        // The server's clock text and its timestamp name the same moment in UTC, 10:00 on 1
        // January 2026. The server's zone therefore has no offset, and the start expected in the
        // archive request is plain UTC.
        server.route("/player_api.php", HttpTestResponse::text(R"({"server_info":{"time_now":"2026-01-01 10:00:00","timestamp_now":1767261600}})",
                                                               "application/json"));
        server.route("/streaming/timeshift.php", HttpTestResponse::text(clipFile.readAll(), "video/mp2t"));

        Source account;
        account.id = QStringLiteral("acc");
        account.name = QStringLiteral("Account");
        account.config = Json{{"type", "xtream"}, {"server", server.url("/").toString().toStdString()},
                              {"username", "user"}, {"password", "secret"}};
        LibraryChannel live = makeChannel(QStringLiteral("live1"), QStringLiteral("Archive One"), QStringLiteral("News"),
                                          QStringLiteral("live"), QStringLiteral("acc"));
        // The number in the last part of this address, 12345, has to come back as the stream in
        // the archive request.
        live.url = server.url(QStringLiteral("/live/user/secret/12345.ts")).toString();
        live.tvg = QStringLiteral("one");
        live.ref = QStringLiteral("catchup:{\"d\":7}");
        LibraryChannel plain = makeChannel(QStringLiteral("live2"), QStringLiteral("Beta Plain"), QStringLiteral("News"),
                                           QStringLiteral("live"), QStringLiteral("acc"));
        plain.tvg = QStringLiteral("two");
        fixture_->insert(account, {live, plain});
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 start = windowStartNow();
        // The first programme began 20 minutes ago and lasts 80 minutes in all, so it is running
        // and lies in the window whatever the time of day. Its title and description hold markup
        // on purpose.
        importGuide({{"one", now - 20 * kMinute, now + 60 * kMinute, "Morning <b>show</b>", "Talk of the <i>day</i> & more"},
                     {"two", start + kHour, start + 2 * kHour, "Later on", {}}});
        show();
        settle();
        QVERIFY(waitUntil([this] { return item("guide.block.0.0") && item("guide.block.1.0"); }));

        // A programme of a channel without catch-up: its texts and Close only.
        press("guide.block.1.0");
        // Beta Plain has no catch-up reference, so there is no play button, and its programme was
        // written without a description and so without a category.
        QVERIFY(waitUntil([this] { return item("guide.details") != nullptr; }));
        QCOMPARE(item("guide.details")->property("title").toString(), QStringLiteral("Later on"));
        QVERIFY(!item("catchup-play"));
        QVERIFY(!item("guide.details.category"));
        press("guide.details.close");
        QVERIFY(waitUntil([this] { return !item("guide.details"); }));

        press("guide.block.0.0");
        QVERIFY(waitUntil([this] { return item("guide.details") != nullptr; }));
        QCOMPARE(item("guide.details")->property("title").toString(), QStringLiteral("Morning <b>show</b>"));
        QQuickItem* description = item("guide.details.description");
        QVERIFY(description);
        QCOMPARE(description->property("text").toString(), QStringLiteral("Talk of the <i>day</i> & more"));
        QCOMPARE(description->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(text("guide.details.category"), QStringLiteral("Talk & news"));
        // The block's title, the dialog's title and the description: all as written.
        const auto [seen, rich] = markupTexts();
        // Guards the check below: without texts that hold markup on the screen, a count of 0 would
        // prove nothing.
        QVERIFY2(seen >= 3, qPrintable(QString::number(seen)));
        QCOMPARE(rich, 0);
        QVERIFY(text("guide.details.when").contains(QStringLiteral(" · ")));
        QVERIFY(item("catchup-play"));
        QCOMPARE(text("catchup-play"), QStringLiteral("Play from the start"));

        // Has to be set before the player opens. It sends the sound to a null output and replaces
        // the wake lock with a function that does nothing, so the test needs no sound device and
        // keeps no screen awake.
        state()->setPlayerSetupHook([](PlayerPageController::Setup& setup) {
            setup.playerConfiguration.audioOutput = QStringLiteral("null");
            setup.wakeLock = [](bool) {};
        });
        // The spy is created before the press, so the signal cannot come before anyone listens.
        QSignalSpy opened(state(), &GuidePageState::archivePlayerOpened);
        press("catchup-play");
        QVERIFY(waitUntil([&] { return opened.size() == 1; }, 10000));
        // The dialog is gone by the time the player is open.
        QVERIFY(!item("guide.details"));
        auto* controller = scene_->view.findChild<PlayerPageController*>();
        QVERIFY(controller);
        QVERIFY(waitUntil([&] { return server.requestCount("/streaming/timeshift.php") > 0; }, 15000));
        // The server is asked once for its clock before the archive address is made.
        QCOMPARE(server.requestCount("/player_api.php"), 1);
        HttpTestRequest archive;
        // The player may ask for the stream more than once; the last of these requests is the one
        // examined.
        for (const HttpTestRequest& r : server.requests())
            if (r.path == "/streaming/timeshift.php")
                archive = r;
        const QUrlQuery query(QUrl(QString::fromUtf8(archive.target)).query());
        QCOMPARE(query.queryItemValue("stream"), QStringLiteral("12345"));
        QCOMPARE(query.queryItemValue("username"), QStringLiteral("user"));
        QCOMPARE(query.queryItemValue("duration"), QStringLiteral("85"));  // 80 minutes + 5
        // The value is compared fully decoded, so it does not matter whether the colon was sent as
        // such or escaped.
        QCOMPARE(query.queryItemValue("start", QUrl::FullyDecoded),
                 QDateTime::fromMSecsSinceEpoch(now - 20 * kMinute, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd:HH-mm")));
        QSignalSpy closed(state(), &GuidePageState::archivePlayerClosed);
        navigator()->pop();
        // The player has to be closed before the test returns, because the server and the clip it
        // plays from are local to this function.
        QVERIFY(waitUntil([&] { return closed.size() == 1; }, 10000));
    }

    // A catch-up channel whose archive address cannot be made says so in a snack bar.
    void catchupUnavailable()
    {
        Source source = makeSource(QStringLiteral("m3u"));
        LibraryChannel live = makeChannel(QStringLiteral("x"), QStringLiteral("No Template"), QStringLiteral("News"),
                                          QStringLiteral("live"), QStringLiteral("m3u"));
        live.tvg = QStringLiteral("x");
        // Three days of archive and a running programme are enough for the offer to appear. The
        // failure shows only when the address has to be made.
        live.ref = QStringLiteral("catchup:{\"d\":3}");
        fixture_->insert(source, {live});
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        importGuide({{"x", now - 30 * kMinute, now + 30 * kMinute, "Running", {}}});
        show();
        settle();
        QVERIFY(waitUntil([this] { return item("guide.block.0.0") != nullptr; }));
        press("guide.block.0.0");
        QVERIFY(waitUntil([this] { return item("catchup-play") != nullptr; }));
        QSignalSpy unavailable(state(), &GuidePageState::catchupUnavailable);
        // Started by key this time, while detailsAndCatchup uses the mouse.
        item("catchup-play")->forceActiveFocus();
        scene_->key(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return unavailable.size() == 1; }));
        // The snack bar may exist before it can be seen, so the wait is for its opacity as well.
        QVERIFY(waitUntil([this] { return item("guide.snackBar") && item("guide.snackBar")->opacity() > 0.5; }));
        QCOMPARE(text("guide.snackBar"), QStringLiteral("The programme could not be fetched from the provider's archive."));
        QVERIFY(!scene_->view.findChild<PlayerPageController*>());
    }

    // Picked files import by the packing their name tells, letter case aside; the program's own
    // copy of a picked file goes afterwards, the user's file stays.
    void importPicked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("packing");  // how the file is written
        QTest::addColumn<bool>("ownCopy");
        QTest::addColumn<bool>("imports");
        QTest::newRow(".GZ as gzip") << "Guide.XML.GZ" << "gzip" << false << true;
        QTest::newRow(".xml plain") << "guide.xml" << "plain" << false << true;
        QTest::newRow(".xmltv plain") << "guide.xmltv" << "plain" << true << true;
        QTest::newRow(".zip") << "guide.zip" << "zip" << true << true;
        // The name decides, not the content: the gzip bytes are read as plain XML, the reading
        // fails, and the error must show while the guide stays empty.
        QTest::newRow("gzip bytes named .xml") << "packed.xml" << "gzip" << false << false;
    }
    void importPicked()
    {
        QFETCH(QString, name);
        QFETCH(QString, packing);
        QFETCH(bool, ownCopy);
        QFETCH(bool, imports);
        LibraryChannel c = makeChannel(QStringLiteral("a"), QStringLiteral("Alpha"), QStringLiteral("News"));
        c.tvg = QStringLiteral("alpha");
        fixture_->insert(makeSource(QStringLiteral("src")), {c});
        recordFreshImport();
        show();
        settle();
        QCOMPARE(state()->body(), GuidePageState::Empty);

        const qint64 start = windowStartNow();
        const QByteArray guide = xmltv({{"alpha", start, start + kHour, "Imported show", {}}});
        // A file in the folder for picked copies counts as the program's own; one in the temporary
        // folder stands for a file of the user.
        const QString folder = ownCopy ? pickedCopyFolder() : files_.path();
        const QString path = folder + QLatin1Char('/') + name;
        if (packing == QLatin1String("gzip"))
            QVERIFY(writeGzip(path, guide));
        else if (packing == QLatin1String("zip"))
            QVERIFY(writeZip(path, guide));
        else
            QVERIFY(writeFile(path, guide));
        // The answer is queued before the click, since the picker would otherwise find an empty
        // queue and report a cancelled choice.
        picker_.answers.push_back(path);

        press("guide.import");
        // Waiting for the picker first matters: right after the click the page might not be busy
        // yet, and settle() would return at once.
        QVERIFY(waitUntil([this] { return picker_.asked == 1; }));
        settle();
        QCOMPARE(picker_.extensions, (QStringList{"xml", "xmltv", "gz", "zip"}));
        QCOMPARE(state()->error(), !imports);
        QCOMPARE(bool(item("guide.error")), !imports);
        if (imports) {
            QCOMPARE(state()->body(), GuidePageState::Grid);
            QVERIFY(waitUntil([this] { return item("guide.block.0.0") != nullptr; }));
            QCOMPARE(item("guide.block.0.0")->property("title").toString(), QStringLiteral("Imported show"));
        } else {
            QCOMPARE(text("guide.error"), QStringLiteral("Could not read the programme guide. Check the XMLTV format."));
            QCOMPARE(state()->body(), GuidePageState::Empty);
        }
        // Holds for the failed import too, where packed.xml is a file of the user and has to stay.
        QCOMPARE(QFile::exists(path), !ownCopy);
        // Clears away the user's file, so the next data row starts without it.
        QFile::remove(path);
    }

    // Cancelling the picker changes nothing and ends busy; while the picker is open both
    // header buttons are disabled and the import shows its spinner.
    void cancelledPick()
    {
        fixture_->insert(makeSource(QStringLiteral("src")), {makeChannel("a", "Alpha", "News")});
        recordFreshImport();
        show();
        settle();
        // Keeps the picker open, so the state in between can be looked at for as long as needed.
        picker_.hold = true;
        press("guide.import");
        QVERIFY(waitUntil([this] { return picker_.asked == 1; }));
        QVERIFY(state()->busy());
        QVERIFY(!item("guide.update")->isEnabled());
        QVERIFY(!item("guide.import")->isEnabled());
        QVERIFY(item("guide.import.busy"));
        press("guide.update");  // disabled: nothing starts
        press("guide.import");
        // Gives a wrongly started second pick the time to show itself in the count.
        QTest::qWait(50);
        QCOMPARE(picker_.asked, 1);
        // No answer was queued, so letting go ends the pick as cancelled.
        picker_.hold = false;
        QVERIFY(waitUntil([this] { return !state()->busy(); }));
        QVERIFY(!state()->error());
        QVERIFY(item("guide.update")->isEnabled());
        QVERIFY(!item("guide.import.busy"));
        QCOMPARE(state()->body(), GuidePageState::Empty);
    }

    // By keys alone: from the header along its buttons, down through the filter fields into
    // the grid, Enter on a block opens its details and Escape closes them again.
    void keyboardWalk()
    {
        fillGrid(4, windowStartNow());
        show();
        settle();
        QVERIFY(waitUntil([this] { return item("guide.block.0.0") != nullptr; }));
        // The import button takes the first focus by itself; the walk starts from there without a
        // click.
        QVERIFY(waitUntil([this] { return scene_->focused() == QStringLiteral("guide.import"); }));
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            scene_->key(Qt::Key_Right);
            seen << scene_->focused();
        }
        QCOMPARE(seen, (QStringList{"guide.update", "guide.previous", "guide.now", "guide.next"}));
        const qint64 start = state()->windowStart();
        // The focus is on guide.next after the four steps, so Return moves the window by three
        // hours.
        scene_->key(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return state()->windowStart() == start + 3 * kHour && !state()->loading(); }));
        // One step back leads to guide.now, and Return there brings back the first window.
        scene_->key(Qt::Key_Left);
        scene_->key(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return state()->windowStart() == start && !state()->loading(); }));
        // The window has been loaded anew, so the blocks have to be there again before the focus
        // can go down into them.
        QVERIFY(waitUntil([this] { return item("guide.block.0.0") != nullptr; }));

        scene_->key(Qt::Key_Down);
        // Which of the filter fields lies below the button depends on the layout, so only the
        // ending of the name is checked.
        QVERIFY2(scene_->focused().endsWith(QStringLiteral("Filter")), qPrintable(scene_->focused()));
        scene_->key(Qt::Key_Down);
        QVERIFY2(scene_->focused().startsWith(QStringLiteral("guide.block.0.")), qPrintable(scene_->focused()));
        scene_->key(Qt::Key_Down);
        QVERIFY2(scene_->focused().startsWith(QStringLiteral("guide.block.1.")), qPrintable(scene_->focused()));
        const QString block = scene_->focused();
        scene_->key(Qt::Key_Return);
        QVERIFY(waitUntil([this] { return item("guide.details") != nullptr; }));
        // The dialog has to belong to the block that had the focus, whichever of the row it was.
        QCOMPARE(item("guide.details")->property("title").toString(), item(block)->property("title").toString());
        scene_->key(Qt::Key_Escape);
        QVERIFY(waitUntil([this] { return !item("guide.details"); }));
        // Closing gives the focus back to the same block; without that the next key would start
        // from nowhere.
        QVERIFY(waitUntil([&] { return scene_->focused() == block; }));
        // Up from the first row leaves the grid for the filters.
        scene_->key(Qt::Key_Up);
        scene_->key(Qt::Key_Up);
        QVERIFY2(scene_->focused().endsWith(QStringLiteral("Filter")), qPrintable(scene_->focused()));
    }

    // The header's arrows and Now move the window and its labels.
    void headerMovesTheWindow()
    {
        fixture_->insert(makeSource(QStringLiteral("src")), {makeChannel("a", "Alpha", "News")});
        recordFreshImport();
        show();
        settle();
        const qint64 start = state()->windowStart();
        press("guide.next");
        QVERIFY(waitUntil([this] { return !state()->loading(); }));
        QCOMPARE(state()->windowStart(), start + 3 * kHour);
        press("guide.previous");
        // The second press follows without waiting for the load of the first. The moves still add
        // up: 3 - 3 - 3 hours gives three hours before the start.
        press("guide.previous");
        QVERIFY(waitUntil([this] { return !state()->loading(); }));
        QCOMPARE(state()->windowStart(), start - 3 * kHour);
        press("guide.now");
        QVERIFY(waitUntil([this] { return !state()->loading(); }));
        // The expected value is worked out anew, because Now goes by the present time and not by
        // the window the page opened with.
        QCOMPARE(state()->windowStart(), GuidePageState::roundedNow(QDateTime::currentMSecsSinceEpoch()));
        QCOMPARE(text("guide.date"), state()->dateText());
    }

    // The shell's guide page holds the grid over the shell's own library store, and only while
    // it is the current page; the menu has no entry for it.
    void shellGuidePage()
    {
        fillGrid(3, windowStartNow());
        // The whole application runs in a window of its own here and not in scene_, so the cleanup
        // for the scene does not cover it.
        QQuickView view;
        view.resize(1280, 720);
        StartOptions options;
        // The application gets the fixture's keychain and is expected to show the three channels
        // that were put in through the fixture.
        options.store.keychain = &fixture_->keychain();
        runTask(startApplication(&view, options));
        view.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QQuickItem* shell = nullptr;
        // The assignment inside the condition keeps the item that was found, so it need not be
        // looked up again.
        QVERIFY(waitUntil([&] { return (shell = FocusRegistry::find(&view, QStringLiteral("shell.library"))) != nullptr; }));
        auto* shellState = shell->property("shellState").value<ShellState*>();
        QVERIFY(shellState);
        QVERIFY(!shellState->menuPages().contains(ShellState::Guide));
        // The page must not exist before it is navigated to; after leaving it below, it has to be
        // gone again.
        QVERIFY(!FocusRegistry::find(&view, QStringLiteral("guide.page")));

        shellState->navigate(ShellState::Guide);
        QQuickItem* page = nullptr;
        QVERIFY(waitUntil([&] { return (page = FocusRegistry::find(&view, QStringLiteral("guide.page"))) != nullptr; }));
        auto* guide = page->findChild<GuidePageState*>(QStringLiteral("guide.state"));
        QVERIFY(guide);
        // Compares the objects themselves: the page works on the shell's store and opens no second
        // one.
        QCOMPARE(guide->store(), shellState->store());
        QVERIFY(waitUntil([&] { return !guide->loading() && !guide->busy(); }));
        QCOMPARE(guide->channelCount(), 3);
        QCOMPARE(guide->body(), GuidePageState::Grid);
        QVERIFY(waitUntil([&] { return FocusRegistry::find(&view, QStringLiteral("guide.block.2.0")) != nullptr; }));

        shellState->navigate(ShellState::Favorites);
        QVERIFY(waitUntil([&] { return !FocusRegistry::find(&view, QStringLiteral("guide.page")); }));
        shellState->dispose();
        // Tasks and readers still running use the store, so they have to end before the window and
        // then the library are taken down.
        QVERIFY(waitUntil([&] { return shellState->runningTasks() == 0 && shellState->store()->activeReaders() == 0; }));
    }

    // Window grabs of the grid and of the details dialog in two palettes.
    void grabs()
    {
        const qint64 start = windowStartNow();
        fillGrid(12, start);
        show();
        settle();
        QVERIFY(waitUntil([this] { return item("guide.block.0.0") != nullptr; }));
        // Mint and the sixth palette of the list; each round grabs the grid first and then the
        // dialog over it.
        for (const AppPalette palette : {AppPalette::mint, appPalette::all().at(5)}) {
            Theme::instance()->setTheme(palette, true);
            // Leaves time for the new colours to be drawn before the picture is taken.
            QTest::qWait(300);
            // An empty result means that no picture could be saved. The pictures are not compared
            // with anything here.
            QVERIFY(!scene_->saveGrab(QStringLiteral("guide-grid-%1").arg(appPalette::name(palette))).isEmpty());
            press("guide.block.1.1");
            QVERIFY(waitUntil([this] { return item("guide.details") != nullptr; }));
            QTest::qWait(300);
            QVERIFY(!scene_->saveGrab(QStringLiteral("guide-details-%1").arg(appPalette::name(palette))).isEmpty());
            // The dialog has to be closed, or it would cover the grid in the next round.
            press("guide.details.close");
            QVERIFY(waitUntil([this] { return !item("guide.details"); }));
        }
    }
};

NUVARO_MEDIA_TEST_MAIN(TestGuidePage)
#include "tst_guide_ui_page.moc"
