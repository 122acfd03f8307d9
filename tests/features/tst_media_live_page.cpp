// The live-TV page in the real shell and window, over a library imported by the real importer
// from a loopback provider with a gzip guide: the keys of a channel cell (a held Select toggles
// the favourite once, a short one selects, Left pans back before it leaves), the two-step
// selection with the preview player handed to the full-screen player, the slow path after a
// failed preview, Back on the page, the automatic guide update and the channel logos.

#include "tst_opening_shell.h"

#include "features/live/live_tv_page.h"
#include "appearance/app_palette.h"
#include "features/app/app_main.h"
#include "playback/mpv_player.h"
#include "playback/preview_handover.h"
#include "support/http_test_server.h"
#include "support/import_fixtures.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QThread>
#include <QCoroTimer>

#include <zlib.h>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

constexpr qint64 kMin = 60'000;

QByteArray stamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
}

QByteArray gzip(const QByteArray& data)
{
    z_stream s{};
    deflateInit2(&s, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&s, uLong(data.size()))) + 64, Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.truncate(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

QByteArray pngBytes()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// The guide: for "a" and "b" half-hour programmes from an hour ago for ten hours.
QByteArray guideXml(qint64 now)
{
    const qint64 from = now - now % (30 * kMin) - 60 * kMin;
    QByteArray doc = "<?xml version=\"1.0\"?><tv>";
    for (const char* channel : {"a", "b"})
        for (int i = 0; i < 20; ++i)
            doc += QByteArray("<programme channel=\"") + channel + "\" start=\"" + stamp(from + i * 30 * kMin) + "\" stop=\"" +
                   stamp(from + (i + 1) * 30 * kMin) + "\"><title>" + channel + "-show " + QByteArray::number(i) +
                   "</title><desc>About &lt;b&gt;show&lt;/b&gt; " + QByteArray::number(i) + "</desc></programme>";
    return doc + "</tv>";
}

// The provider: five live channels on the loopback clip, logos of every kind, and a guide address.
struct LiveLibrary {
    LibraryFixture f;
    HttpTestServer server;

    explicit LiveLibrary(const QString& clip, int guideDelayMs = 0)
    {
        const QByteArray logo = server.url("/logo.png").toString().toUtf8();
        const QByteArray broken = server.url("/broken.png").toString().toUtf8();
        QByteArray userInfo = server.url("/user.png").toString().toUtf8();
        userInfo.replace("http://", "http://user:secret@");
        QByteArray list = "#EXTM3U\n";
        auto add = [&](const QByteArray& attributes, const QByteArray& name, const QByteArray& url) {
            list += "#EXTINF:-1 " + attributes + " group-title=\"News <b>desk</b>\"," + name + "\n" + url + "\n";
        };
        add("tvg-id=\"a\" tvg-logo=\"  " + logo + "  \"", "Alpha", clip.toUtf8());
        add("tvg-id=\"b\" tvg-logo=\"" + broken + "\"", "Bravo <i>two</i>", clip.toUtf8());
        add("tvg-logo=\"ftp://127.0.0.1/logo.png\"", "Charlie", clip.toUtf8());
        add("tvg-logo=\"" + userInfo + "\"", "Delta", clip.toUtf8());
        add("", "Echo", clip.toUtf8());
        server.route("/list.m3u", HttpTestResponse::text(list, "audio/x-mpegurl"));
        server.route("/logo.png", HttpTestResponse::text(pngBytes(), "image/png"));
        server.route("/broken.png", HttpTestResponse::text("this is no picture", "image/png"));
        server.route("/user.png", HttpTestResponse::text(pngBytes(), "image/png"));
        const QByteArray guide = gzip(guideXml(QDateTime::currentMSecsSinceEpoch()));
        server.handle("/guide.xml.gz", [guide, guideDelayMs](const HttpTestRequest&) {
            if (guideDelayMs > 0)
                QThread::msleep(guideDelayMs);
            return HttpTestResponse::text(guide, "application/gzip");
        });

        Source s;
        s.id = "src";
        s.name = "Provider";
        s.config = {{"type", "url"},
                    {"url", toStd(server.url("/list.m3u").toString())},
                    {"epg_url", toStd(server.url("/guide.xml.gz").toString())}};
        importSource(f.store(), s);
        // Whatever the import fetched of the guide, the page finds it stale.
        try {
            f.scalar("UPDATE epg_imports SET updated_at_ms = 0");
        } catch (...) {
            // no guide tables yet: nothing was imported
        }
        guideBefore = requestsFor("/guide.xml.gz");
    }
    int guideBefore = 0;
    // Guide downloads since the import.
    int guideUpdates() const { return requestsFor("/guide.xml.gz") - guideBefore; }
    int requestsFor(const QByteArray& path) const
    {
        int n = 0;
        for (const HttpTestRequest& r : server.requests())
            if (r.path == path)
                ++n;
        return n;
    }
};

// A key event as the window system delivers it (an automatic repeat is marked).
void sendKey(QWindow* window, QEvent::Type type, int key, bool autoRepeat)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(window, &event);
}

// The visible items of that name in the item tree below `root`.
int shownItems(QQuickItem* root, const QString& name)
{
    int n = 0;
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->objectName() == name)
            ++n;
        n += shownItems(child, name);
    }
    return n;
}

}  // namespace

class TestMediaLivePage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(clip_.start());
        PlayerConfiguration quiet;
        quiet.audioOutput = QStringLiteral("null");
        LiveTvPageState::setPreviewConfiguration(quiet);
    }

    void cellKeys();
    void previewThenFullScreenWithoutASecondOpen();
    void failedPreviewTakesTheSlowPath();
    void deadStreamFailsThePreview();
    void staleGuideUpdatesOnceAndDrawsBlocks();
    void logosAndTheirFallback();
    void grabsInPalettesBrightnessesAndArabic();

private:
    // The live page of the shell, with its rows laid out.
    static LiveTvPageState* openLivePage(ShellApp& app)
    {
        app.state()->navigate(ShellState::Live);
        if (!app.settled())
            return nullptr;
        LiveTvPageState* page = nullptr;
        waitUntil([&] {
            QQuickItem* item = app.item("live.page");
            page = item ? item->property("ps").value<LiveTvPageState*>() : nullptr;
            return page && page->count() == 5 && app.item("live.cell.4") != nullptr;
        });
        return page;
    }
    static QQuickItem* focusCell(ShellApp& app, int row)
    {
        QQuickItem* cell = app.item(QString("live.cell.%1").arg(row));
        if (cell)
            cell->forceActiveFocus();
        return cell;
    }
    static int rowOf(LiveTvPageState* page, const QString& name)
    {
        for (int i = 0; i < page->count(); ++i)
            if (page->guide()->channels().value(i).name == name)
                return i;
        return -1;
    }
    static bool favorite(LibraryFixture& f, const QString& id)
    {
        return f.scalar(QString("SELECT favorite FROM channels WHERE id = '%1'").arg(id)) != 0;
    }

    ServedClip clip_;
};

void TestMediaLivePage::cellKeys()
{
    LiveLibrary lib(clip_.url());
    ShellApp app(lib.f.keychain());
    QVERIFY(app.settled());
    LiveTvPageState* page = openLivePage(app);
    QVERIFY(page);
    const LibraryChannel alpha = page->guide()->channels().at(0);
    QCOMPARE(alpha.name, QString("Alpha"));
    const bool before = favorite(lib.f, alpha.id);

    // Held Select: the first repeat toggles the favourite; the release selects nothing.
    QVERIFY(focusCell(app, 0));
    QTRY_VERIFY(page->pageHasFocus());
    sendKey(&app.view, QEvent::KeyPress, Qt::Key_Return, false);
    for (int i = 0; i < 4; ++i) {
        sendKey(&app.view, QEvent::KeyRelease, Qt::Key_Return, true);
        sendKey(&app.view, QEvent::KeyPress, Qt::Key_Return, true);
    }
    sendKey(&app.view, QEvent::KeyRelease, Qt::Key_Return, false);
    QVERIFY(waitUntil([&] { return favorite(lib.f, alpha.id) != before; }));
    QVERIFY(app.settled());
    QTest::qWait(200);
    QCOMPARE(favorite(lib.f, alpha.id), !before);
    QVERIFY(page->previewChannelId().isEmpty());
    QVERIFY(!app.state()->livePreview().player);

    // A short press selects on its release: the channel's preview starts.
    QVERIFY(focusCell(app, 0));
    sendKey(&app.view, QEvent::KeyPress, Qt::Key_Return, false);
    QVERIFY(page->previewChannelId().isEmpty());
    sendKey(&app.view, QEvent::KeyRelease, Qt::Key_Return, false);
    QCOMPARE(page->previewChannelId(), alpha.id);
    QCOMPARE(page->focusChannelId(), alpha.id);

    // Right pans half an hour; the first Left pans back, the second leaves the page.
    QTest::keyClick(&app.view, Qt::Key_Right);
    QCOMPARE(page->targetOffset(), 150.0);
    QTest::keyClick(&app.view, Qt::Key_Left);
    QCOMPARE(page->targetOffset(), 0.0);
    QVERIFY(page->pageHasFocus());
    QTest::keyClick(&app.view, Qt::Key_Left);
    QTRY_VERIFY(!page->pageHasFocus());
    QVERIFY(!app.focused().startsWith("live."));

    // The context-menu key toggles the favourite back.
    QVERIFY(focusCell(app, 0));
    QTest::keyClick(&app.view, Qt::Key_Menu);
    QVERIFY(waitUntil([&] { return favorite(lib.f, alpha.id) == before; }));
    QVERIFY(app.settled());
}

void TestMediaLivePage::previewThenFullScreenWithoutASecondOpen()
{
    LiveLibrary lib(clip_.url());
    ShellApp app(lib.f.keychain());
    QVERIFY(app.settled());
    LiveTvPageState* page = openLivePage(app);
    QVERIFY(page);
    LivePreviewHolder& holder = app.state()->livePreview();

    // The first Select previews the channel in the page's box.
    QVERIFY(focusCell(app, 1));
    QTest::keyClick(&app.view, Qt::Key_Return);
    QPointer<MpvPlayer> player = holder.player;
    QVERIFY(player);
    QVERIFY(waitUntil([&] { return player && player->playing(); }, 15000));
    // Each open of a stream is a new entry of the engine's playlist, with an id of its own.
    const std::optional<QByteArray> opened = player->propertyText("playlist/0/id");
    QVERIFY(opened && !opened->isEmpty());
    QCOMPARE(holder.channelId.value_or(QString()), page->guide()->channels().at(1).id);
    QVERIFY(waitUntil([&] { return page->previewShowsVideo(); }));
    QVERIFY(waitUntil([&] { return app.item("live.preview.video") != nullptr; }));
    QQuickItem* shownLogo = app.item("live.previewLogo");
    QVERIFY(!shownLogo || !shownLogo->isVisible());

    // The second opens the player full screen on the running player: nothing is opened again.
    QTest::keyClick(&app.view, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return app.topPlayer() != nullptr; }));
    PlayerLaunch* launch = app.topLaunch();
    QVERIFY(launch->setup().shared);
    QCOMPARE(launch->setup().shared->player.data(), player.data());
    QVERIFY(!page->previewRect().isEmpty());
    QVERIFY(waitUntil([&] { return app.topPlayer()->playing(); }, 15000));
    QTest::qWait(300);
    QCOMPARE(player->propertyText("playlist/0/id"), opened);
    QCOMPARE(player->propertyText("playlist-count"), std::optional<QByteArray>("1"));

    // Escape closes the player: the preview runs on, the same cell has the focus.
    QTest::keyClick(&app.view, Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return app.depth() == 1 && !app.topPlayer(); }));
    QVERIFY(waitUntil([&] { return app.focused() == "live.cell.1"; }));
    QVERIFY(waitUntil([&] { return page->previewChannelId() == page->guide()->channels().at(1).id; }));

    // Back on the page opens the previewed channel full screen again.
    QTest::keyClick(&app.view, Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return app.topPlayer() != nullptr; }, 15000));
    QCOMPARE(app.topLaunch()->setup().channel.id, page->guide()->channels().at(1).id);
    QTest::keyClick(&app.view, Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return app.depth() == 1; }));

    // With the focus outside the page, Back is the shell's.
    QVERIFY(waitUntil([&] { return page->pageHasFocus(); }));
    app.state()->menuColumn()->forceActiveFocus();
    QTRY_VERIFY(!page->pageHasFocus());
    QVERIFY(!page->backToPlaying());
}

void TestMediaLivePage::failedPreviewTakesTheSlowPath()
{
    // Preview players cannot be made (libmpv refuses their stream rules); the full-screen
    // player is made as always.
    PlayerConfiguration broken;
    broken.audioOutput = QStringLiteral("null");
    broken.protocols = {QStringLiteral("http]")};
    LiveTvPageState::setPreviewConfiguration(broken);
    auto restore = qScopeGuard([] {
        PlayerConfiguration normal;
        normal.audioOutput = QStringLiteral("null");
        LiveTvPageState::setPreviewConfiguration(normal);
    });
    LiveLibrary lib(clip_.url());
    ShellApp app(lib.f.keychain());
    QVERIFY(app.settled());
    LiveTvPageState* page = openLivePage(app);
    QVERIFY(page);
    // The pauses of the slow path, on a clock of the test's own: each waits until released.
    auto pauses = std::make_shared<QList<int>>();
    auto released = std::make_shared<int>(0);
    page->preview()->setDelay([pauses, released](int ms) -> QCoro::Task<> {
        pauses->append(ms);
        const int mine = int(pauses->size());
        while (*released < mine)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    });
    const int echo = rowOf(page, "Echo");
    QVERIFY(echo >= 0);
    const QString echoId = page->guide()->channels().at(echo).id;

    // The preview fails: the logo shows.
    QVERIFY(focusCell(app, echo));
    QTest::keyClick(&app.view, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return page->previewFailed(); }));
    QVERIFY(app.item("live.previewLogo")->isVisible());
    // Back does not take a failed preview.
    QVERIFY(!page->backToPlaying());

    // The second Select: the preview stops, 700 ms pass, the player opens on its own player.
    QTest::keyClick(&app.view, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return pauses->size() == 1; }));
    QCOMPARE(*pauses, QList<int>{700});
    QVERIFY(!app.state()->livePreview().player);
    QCOMPARE(app.depth(), 1);
    *released = 1;
    QVERIFY(waitUntil([&] { return app.topLaunch() != nullptr; }));
    QVERIFY(!app.topLaunch()->setup().shared);
    QCOMPARE(app.topLaunch()->setup().channel.id, echoId);

    // Closed again: 500 ms later the preview restarts on the channel previewed before.
    app.navigator()->popUntil([](Route*) { return false; });
    QVERIFY(waitUntil([&] { return pauses->size() == 2; }));
    QCOMPARE(*pauses, (QList<int>{700, 500}));
    QVERIFY(!page->previewFailed() || app.state()->livePreview().channelId != echoId);
    *released = 2;
    QVERIFY(waitUntil([&] { return app.state()->livePreview().channelId == echoId && page->previewFailed(); }));
}

void TestMediaLivePage::deadStreamFailsThePreview()
{
    // Every channel's address answers 404: the player is made, the stream never opens.
    HttpTestServer gone;
    LiveLibrary lib(gone.url("/gone.ts").toString());
    ShellApp app(lib.f.keychain());
    QVERIFY(app.settled());
    LiveTvPageState* page = openLivePage(app);
    QVERIFY(page);
    QVERIFY(focusCell(app, 0));
    QTest::keyClick(&app.view, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return page->previewFailed(); }, 15000));
    QVERIFY(gone.requestCount("/gone.ts") >= 1);
    QVERIFY(app.item("live.previewLogo")->isVisible());
    QVERIFY(!page->backToPlaying());
    // The second Select does not lend the dead player: the player page opens its own.
    QTest::keyClick(&app.view, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return app.topLaunch() != nullptr; }, 5000));
    QVERIFY(!app.topLaunch()->setup().shared);
    app.navigator()->popUntil([](Route*) { return false; });
    QVERIFY(waitUntil([&] { return app.depth() == 1; }));
}

void TestMediaLivePage::staleGuideUpdatesOnceAndDrawsBlocks()
{
    // The guide answers slowly, so that the update is still running when a second is asked for.
    LiveLibrary lib(clip_.url(), 600);
    ShellApp app(lib.f.keychain());
    QVERIFY(app.settled());
    LiveTvPageState* page = openLivePage(app);
    QVERIFY(page);

    // Nothing was ever imported: the page starts the update; a forced one meanwhile does nothing.
    QVERIFY(waitUntil([&] { return page->guideBusy(); }));
    runTask(page->guide()->ensureGuide(true));
    QVERIFY(page->guideBusy());
    QVERIFY(waitUntil([&] { return !page->guideBusy(); }, 30000));
    QCOMPARE(lib.guideUpdates(), 1);
    QVERIFY2(page->guideStatus().contains("programmes fetched"), qPrintable(page->guideStatus()));
    QVERIFY(!page->guideStatus().contains("127.0.0.1"));

    // The window loads after the update: blocks in the rows of "a" and "b", the placeholder in
    // the others; the panel describes what runs now on the first channel, as plain text.
    QVERIFY(waitUntil([&] { return !page->segmentsFor(0).isEmpty() && !page->segmentsFor(1).isEmpty(); }));
    QVERIFY(page->segmentsFor(2).isEmpty());
    QVERIFY(waitUntil([&] { return page->infoTitle().startsWith("a-show"); }));
    QVERIFY(page->infoOnNow());
    QCOMPARE(page->infoGroup(), QString("News <b>desk</b>"));
    QVERIFY(page->infoDescription().contains("<b>show</b>"));
    auto* title = qobject_cast<QQuickItem*>(app.item("live.info.title"));
    QVERIFY(title);
    QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
    // Four half hours show in each of the two rows with a guide, a placeholder in the others.
    QVERIFY2(waitUntil([&] { return shownItems(app.view.contentItem(), "live.block") >= 11; }),
             qPrintable(QString::number(shownItems(app.view.contentItem(), "live.block"))));

    // The update is fresh now: a page opened again leaves the guide alone.
    app.state()->navigate(ShellState::Favorites);
    QVERIFY(app.settled());
    QVERIFY(openLivePage(app));
    QTest::qWait(500);
    QCOMPARE(lib.guideUpdates(), 1);
}

void TestMediaLivePage::logosAndTheirFallback()
{
    LiveLibrary lib(clip_.url());
    ShellApp app(lib.f.keychain());
    QVERIFY(app.settled());
    LiveTvPageState* page = openLivePage(app);
    QVERIFY(page);
    auto logoOf = [&](int row) -> QQuickItem* {
        QQuickItem* cell = app.item(QString("live.cell.%1").arg(row));
        return cell ? cell->findChild<QQuickItem*>("channelLogo.picture")->parentItem()->parentItem() : nullptr;
    };
    // Alpha's logo (spaces around its address) loads; the broken one, the ftp one, the one with
    // user information and the missing one show the mark.
    QVERIFY(waitUntil([&] { return logoOf(0) && logoOf(0)->property("showsPicture").toBool(); }));
    QVERIFY(waitUntil([&] { return lib.requestsFor("/broken.png") == 1; }));
    QTest::qWait(300);
    for (int row = 1; row < 5; ++row) {
        QQuickItem* logo = logoOf(row);
        QVERIFY(logo);
        QVERIFY2(!logo->property("showsPicture").toBool(), qPrintable(QString::number(row)));
        QVERIFY(logo->findChild<QQuickItem*>("channelLogo.mark")->isVisible());
    }
    QCOMPARE(lib.requestsFor("/user.png"), 0);
    // Provider names are plain text.
    auto* name = app.item("live.cell.1")->findChild<QQuickItem*>("live.cell.name");
    QCOMPARE(name->property("text").toString(), QString("Bravo <i>two</i>"));
    QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));
}

void TestMediaLivePage::grabsInPalettesBrightnessesAndArabic()
{
    LiveLibrary lib(clip_.url());
    ShellApp app(lib.f.keychain());
    QVERIFY(app.settled());
    LiveTvPageState* page = openLivePage(app);
    QVERIFY(page);
    // The guide, a running preview and a focused channel after one pan.
    QVERIFY(waitUntil([&] { return !page->guideBusy() && !page->segmentsFor(0).isEmpty(); }, 30000));
    QVERIFY(focusCell(app, 0));
    QTest::keyClick(&app.view, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return app.item("live.preview.video") != nullptr; }, 15000));
    QVERIFY(waitUntil([&] { return app.state()->livePreview().player->playing(); }, 15000));
    QTest::keyClick(&app.view, Qt::Key_Right);
    QVERIFY(waitUntil([&] { return page->infoTitle().startsWith("a-show"); }));
    AppState* appState = appStateOf(&app.view);
    auto grab = [&](const QString& name) {
        QTest::qWait(300);
        const QImage image = app.view.grabWindow();
        const QString path = artifactsDir() + "/" + name + ".png";
        return !image.isNull() && image.save(path) && QImage(path).size() == image.size();
    };
    for (const AppPalette palette : {AppPalette::mint, appPalette::all().at(5)}) {
        runTask(appState->setPalette(palette));
        for (const QString& mode : {QStringLiteral("dark"), QStringLiteral("light")}) {
            runTask(appState->setThemeMode(mode));
            QVERIFY(grab(QString("live-%1-%2").arg(appPalette::name(palette), mode)));
        }
    }
    runTask(appState->setThemeMode(QStringLiteral("dark")));
    QQuickItem* date = app.item("live.ruler.date");
    QVERIFY(date);
    const QString englishDate = date->property("text").toString();
    runTask(appState->setLocale(QStringLiteral("ar")));
    QVERIFY(waitUntil([&] { return appState->rightToLeft(); }));
    // The ruler's date is written in Arabic at once, not at the next minute.
    QVERIFY(waitUntil([&] { return date->property("text").toString() != englishDate; }));
    QVERIFY(grab("live-ar"));
    // The guide runs from left to right in Arabic too: the channel column stays at the left.
    QQuickItem* cell = app.item("live.cell.0");
    QVERIFY(cell);
    QCOMPARE(cell->mapToScene({0, 0}).x(), 0.0);
    runTask(appState->setLocale(QStringLiteral("en")));
}

QTEST_MAIN(TestMediaLivePage)
#include "tst_media_live_page.moc"
