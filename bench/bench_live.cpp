// The live-TV page: the guide window load of 2,000 guide ids (with the segment computation on its
// own), the page's opening over a 100,000-entry library with a 9-day guide, key-repeat scrolling
// of its channel rows, panning the guide, and the two-step preview over a loopback 720p stream.
// The page cases run the real application in a window (under Xvfb from scripts/bench).

#include "bench.h"

#include "data/epg_store.h"
#include "data/keychain_store.h"
#include "data/library_store.h"
#include "features/app/app_main.h"
#include "features/live/live_tv_controller.h"
#include "features/live/live_tv_page.h"
#include "features/live/mini_guide.h"
#include "features/shell/opening_content.h"
#include "features/shell/shell_state.h"
#include "features/ui/focus_registry.h"
#include "features/ui/motion.h"
#include "features/ui/navigator.h"
#include "platform/video_output.h"
#include "playback/mpv_player.h"
#include "playback/preview_handover.h"
#include "support/media_fixtures.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace nuvaro;
using namespace nuvaro::bench;

namespace {

// Measures the live-TV page and its guide on libraries built for each case. A BenchLibrary is
// filled and closed first; then the guide case opens it again and drives the controller directly,
// while the page cases start App over it. App sends key events to the window, and waitFor keeps
// the event loop turning until a page state or a frame is reached. Times are taken from the
// window's frame signals or around such waits, and then reduced to a median or a 95th percentile.
// A case that misses a condition returns 1 before it reports anything.
constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;

double p95(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // The index is cut to a whole number: 100 values give index 95, and 15 give 14, which is the
    // slowest. The bound matters only as a guard on the last index, and an empty list gives 0.
    return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // For an even count this takes the upper of the two middle values: 6 values give index 3, the
    // fourth smallest.
    return v[v.size() / 2];
}

bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    // Unlike QCoro::waitFor, which waits for a task, this polls a condition. It is tested before
    // any event runs, so one that already holds returns at once. It may be called very often, and
    // a caller's condition may assign variables as it goes. Events are handled on the calling
    // thread between tests, so no case may block there while it waits for the page.
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Live entries "Channel 00000" … of which every `guideEvery`-th has the guide id "g<i>", then
// films; every live entry plays `url`.
class Entries : public PullSource<LibraryChannel> {
public:
    Entries(int live, int films, int guideEvery, QString url)
        : live_(live), total_(live + films), guideEvery_(guideEvery), url_(std::move(url))
    {
    }
    std::optional<LibraryChannel> next() override
    {
        if (next_ >= total_)
            return std::nullopt;
        // One number runs through live entries and films, so ids stay unique across both.
        const int i = next_++;
        LibraryChannel e;
        e.id = QStringLiteral("c%1").arg(i);
        e.sourceId = QStringLiteral("bench");
        // Both kinds share the same 40 groups, numbered with two digits: entry 7 goes to "Group
        // 07".
        e.group = QStringLiteral("Group %1").arg(i % 40, 2, 10, QLatin1Char('0'));
        if (i < live_) {
            // Padding to five digits makes the order by name equal to the order by number.
            e.name = QStringLiteral("Channel %1").arg(i, 5, 10, QLatin1Char('0'));
            e.kind = QStringLiteral("live");
            e.url = url_;
            // The first test also keeps a step of 0, meaning no guide, away from the modulo. The
            // ids must have the form that BenchLibrary::fill writes into the guide, or programmes
            // and channels would not match.
            if (guideEvery_ > 0 && i % guideEvery_ == 0)
                e.tvg = QStringLiteral("g%1").arg(i);
        } else {
            e.name = QStringLiteral("Film %1").arg(i);
            e.kind = QStringLiteral("vod");
            e.url = QStringLiteral("http://127.0.0.1:9/film/%1.mp4").arg(i);
        }
        return e;
    }
    void cancel() override { next_ = total_; }

private:
    int live_, total_, guideEvery_;
    QString url_;
    int next_ = 0;
};

QByteArray stamp(qint64 ms)
{
    // The time is formatted in UTC, which is what the fixed +0000 offset states. Zero gives
    // "19700101000000 +0000".
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
}

// An XMLTV file: for each guide id, programmes of `lengthMs` from `from` to `to`.
bool writeGuide(const QString& path, const QStringList& ids, qint64 from, qint64 to, qint64 lengthMs)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n");
    QByteArray chunk;
    for (const QString& id : ids) {
        const QByteArray channel = id.toUtf8();
        int n = 0;
        // Only the start is held below the end, so the last programme may run past it. The length
        // must be above 0 whenever from lies before to, or the loop would not advance.
        for (qint64 t = from; t < to; t += lengthMs, ++n) {
            // Ids go into the XML as they are, so they must contain no characters that need
            // escaping; the "g" and number form meets this.
            chunk += "<programme channel=\"" + channel + "\" start=\"" + stamp(t) + "\" stop=\"" + stamp(t + lengthMs) +
                     "\"><title>Show " + QByteArray::number(n) + " of " + channel +
                     "</title><desc>What happens in this part of the day.</desc></programme>\n";
        }
        // Tested once per guide id, so the buffer can pass 1 MiB by up to one id's programmes.
        // This keeps a large guide from being built whole in memory.
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk);
    out.write("</tv>\n");
    return out.error() == QFileDevice::NoError;
}

// A library in a private data folder: the entries, and a guide imported into it.
struct BenchLibrary {
    QTemporaryDir dir;
    // The stores are given a pointer to this, and a case opens its library again with the same
    // object. The BenchLibrary must therefore be declared before the store or App that uses it.
    MemoryKeychainStore keychain;

    bool fill(int live, int films, int guideEvery, const QString& url, qint64 guideFrom, qint64 guideTo, qint64 lengthMs)
    {
        // Set before the store is opened, since open gets no path. The variable applies to the
        // whole process and stays set, so the application started later sees the same folder.
        qputenv("NUVARO_DATA_DIR", QFile::encodeName(dir.path()));
        std::unique_ptr<LibraryStore> store = QCoro::waitFor(LibraryStore::open({&keychain, nullptr}));
        QCoro::waitFor(store->count());
        Source source;
        source.id = QStringLiteral("bench");
        source.name = QStringLiteral("Bench");
        source.config = Json{{"type", "url"}, {"url", "http://127.0.0.1:9/list.m3u"}};
        QCoro::waitFor(store->replace(source, std::make_shared<Entries>(live, films, guideEvery, url)));
        // With a step of 0 the guide part is skipped entirely, and the times and length passed in
        // are not used.
        if (guideEvery > 0) {
            QStringList ids;
            for (int i = 0; i < live; i += guideEvery)
                ids << QStringLiteral("g%1").arg(i);
            const QString path = dir.filePath(QStringLiteral("guide.xml"));
            if (!writeGuide(path, ids, guideFrom, guideTo, lengthMs))
                return false;
            // Works on the library store's own database, so the import has to finish before that
            // database is closed below.
            EpgStore epg(store->database());
            QCoro::waitFor(epg.ensureSchema());
            const qint64 rows = QCoro::waitFor(epg.importFile(path, XmltvCompression::none));
            QFile::remove(path);
            std::fprintf(stderr, "guide rows: %lld\n", static_cast<long long>(rows));
        }
        // The case opens the same library again, so this connection is closed first.
        QCoro::waitFor(store->database().close());
        return true;
    }
};

// The real application in a window over a library.
struct App {
    QQuickView view;
    // Turns null by itself if the item is destroyed, and state() then returns null instead of
    // following a dead pointer.
    QPointer<QQuickItem> shell;

    bool start(BenchLibrary& library, QSize size)
    {
        // Set before the application starts, so that previews play without a sound device.
        PlayerConfiguration quiet;
        quiet.audioOutput = QStringLiteral("null");
        LiveTvPageState::setPreviewConfiguration(quiet);
        view.resize(size);
        StartOptions options;
        options.store.keychain = &library.keychain;
        auto starting = startApplication(&view, options);
        view.requestActivate();
        // The condition also stores the item it finds, so shell is set once the wait succeeds. The
        // rest of App relies on this: state() is null before it.
        if (!waitFor([&] { return (shell = FocusRegistry::find(&view, QStringLiteral("shell.library"))) != nullptr; }))
            return false;
        // The window set-up gives the window its first size; the case's size comes after it.
        view.resize(size);
        // The preview's configuration above does not reach the player page, so its sound is set to
        // null here too. The empty wake lock replaces the real one during the run.
        if (OpeningContent* o = state()->opening())
            o->setPlayerSetupHook([](PlayerPageController::Setup& setup) {
                setup.playerConfiguration.audioOutput = QStringLiteral("null");
                setup.wakeLock = [](bool) {};
            });
        return settled();
    }
    ShellState* state() const { return shell ? shell->property("shellState").value<ShellState*>() : nullptr; }
    bool settled()
    {
        // All conditions must hold at the same moment. A missing state counts as not settled, and
        // the wait gives up after the default 30 seconds.
        return waitFor([&] {
            ShellState* s = state();
            return s && !s->loading() && !s->sectionLoading() && s->runningTasks() == 0;
        });
    }
    LiveTvPageState* page()
    {
        // Looked up again on each call, so waits can poll it; it is null while no such page is
        // registered.
        QQuickItem* item = FocusRegistry::find(&view, QStringLiteral("live.page"));
        return item ? item->property("ps").value<LiveTvPageState*>() : nullptr;
    }
    QQuickItem* item(const QString& name) { return FocusRegistry::find(&view, name); }
    // Runs events until the next frame has been shown.
    bool nextFrame(int timeoutMs = 2000)
    {
        bool swapped = false;
        // The lambda writes to a local variable, so the connection must be removed before
        // returning, also after a timeout.
        auto c = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swapped = true; }, Qt::DirectConnection);
        // Asks for a frame, because an idle window might not draw one and the wait would run out.
        view.update();
        const bool ok = waitFor([&] { return swapped; }, timeoutMs);
        QObject::disconnect(c);
        return ok;
    }
    void key(int key, bool autoRepeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        // sendEvent delivers directly, so the handlers for the press have run before the release
        // is made.
        QGuiApplication::sendEvent(&view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
        QGuiApplication::sendEvent(&view, &release);
    }
    // Opens the live page and puts the focus on its first channel (the menu folds away).
    LiveTvPageState* openLive()
    {
        state()->navigate(ShellState::Live);
        if (!settled())
            return nullptr;
        if (!waitFor([&] { return page() && item(QStringLiteral("live.cell.0")); }))
            return nullptr;
        item(QStringLiteral("live.cell.0"))->forceActiveFocus();
        // The result is not checked: if the menu is still showing after 3 seconds, the case goes
        // on.
        waitFor([&] { return state()->menuHidden(); }, 3000);
        QTest::qWait(600);
        return page();
    }
    // The frames from an animation step to the swap: the time each frame took to make.
    struct FrameClock {
        std::vector<double> frames;
        QElapsedTimer clock;
        // Set from the start of a frame to its swap, so a swap without a recorded start adds no
        // time.
        bool open = false;
        bool recording = false;
    };
    void watchFrames(FrameClock& f)
    {
        QObject::connect(&view, &QQuickWindow::afterAnimating, &view, [&f] {
            // Recording is tested only at a frame's start. One that is under way when recording
            // stops still gets its time at the swap.
            if (f.recording) {
                f.clock.start();
                f.open = true;
            }
        }, Qt::DirectConnection);
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&f] {
            if (f.open) {
                f.frames.push_back(f.clock.nsecsElapsed() / 1e6);
                f.open = false;
            }
        }, Qt::DirectConnection);
    }
};

// The rows the channel list has built now.
int builtRows(QQuickItem* list)
{
    auto* content = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!content)
        return 0;
    int n = 0;
    // Counts by object name, since the content item may hold children that are not channel rows.
    for (QQuickItem* child : content->childItems())
        if (child->objectName().startsWith(QLatin1String("live.row.")))
            ++n;
    return n;
}

int guideLoad(const Options& options)
{
    // 2,000 guide ids with programmes of 6 minutes around the window: 80 of each in the window.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Rounds down to the half hour, for example 14:47 to 14:30. The guide runs from 2 hours before
    // this to 9 hours after, which is 110 programmes per id and 220,000 in all.
    const qint64 start = now - now % (30 * kMinute);
    BenchLibrary library;
    if (!library.fill(2000, 0, 1, QStringLiteral("http://127.0.0.1:9/live.ts"), start - 2 * kHour, start + 9 * kHour,
                      6 * kMinute))
        return 1;
    std::unique_ptr<LibraryStore> store = QCoro::waitFor(LibraryStore::open({&library.keychain, nullptr}));
    ChannelQuery query;
    query.kind = QStringLiteral("live");
    // Above the 2,000 channels stored, so the limit does not cut the answer.
    query.limit = 5000;
    const QList<LibraryChannel> channels = QCoro::waitFor(store->channels(query));
    live::LiveTvController controller(*store);
    controller.setChannels(channels, false);
    std::vector<double> loads;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer t;
        t.start();
        // Times the complete load through the controller; the two loops below take the store query
        // and the segment building apart.
        QCoro::waitFor(controller.loadGuide());
        loads.push_back(t.nsecsElapsed() / 1e6);
    }
    // The segments alone, from one answer of the store.
    const live::WindowQuery window = live::windowQuery(controller.windowStart());
    std::vector<double> queries;
    live::ProgrammeMap answer;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        // Each round overwrites the answer, and the last one is counted and used for the segment
        // timing.
        answer = QCoro::waitFor(controller.epg().window(controller.guideIds(), window.from, window.to));
        queries.push_back(t.nsecsElapsed() / 1e6);
    }
    qint64 programmes = 0;
    for (const auto& list : answer)
        programmes += list.size();
    std::vector<double> segments;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer t;
        t.start();
        // Works on the answer already in memory, so no store access enters this figure.
        const live::GuideWindow built = live::buildWindow(controller.windowStart(), answer);
        segments.push_back(t.nsecsElapsed() / 1e6);
        if (built.segments.isEmpty())
            return 1;
    }
    report(options.caseName, QStringLiteral("time"), median(loads), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("segments-time"), median(segments), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("store-window-time"), median(queries), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("programmes"), double(programmes), QStringLiteral("count"));
    // The controller works on the store, so it is disposed of before the database closes.
    controller.dispose();
    QCoro::waitFor(store->database().close());
    return 0;
}

// 100,000 entries: 20,000 live channels (every tenth with a guide id: 2,000) and 80,000 films;
// a 9-day guide of hourly programmes for the 2,000.
bool bigLibrary(BenchLibrary& library)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 hour = now - now % kHour;
    // One day back and eight ahead give 216 hourly programmes per id, or 432,000 for the 2,000
    // ids.
    return library.fill(20000, 80000, 10, QStringLiteral("http://127.0.0.1:9/live.ts"), hour - 24 * kHour,
                        hour + 8 * 24 * kHour, kHour);
}

int pageOpen(const Options& options)
{
    // Motion is a shared instance, so each page case sets it to what it needs and doesn't rely on
    // the state an earlier one left.
    Motion::instance()->setEnabled(false);
    BenchLibrary library;
    if (!bigLibrary(library))
        return 1;
    App app;
    if (!app.start(library, QSize(1280, 720)))
        return 1;
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
        // Leaving for another section first makes every round a real opening. The clock starts
        // only once that section has settled and been drawn.
        app.state()->navigate(ShellState::Favorites);
        if (!app.settled() || !app.nextFrame())
            return 1;
        QElapsedTimer t;
        t.start();
        app.state()->navigate(ShellState::Live);
        // The page with its first rows' guide blocks, then the frame that shows them.
        if (!waitFor([&] {
                // Waits for guide data, blocks in the first row and the first cell together, so a
                // page that shows channels without their guide doesn't count as open.
                LiveTvPageState* page = app.page();
                return page && page->guideRevision() > 0 && !page->segmentsFor(0).isEmpty() &&
                       app.item(QStringLiteral("live.cell.0"));
            }))
            return 1;
        app.nextFrame();
        times.push_back(t.nsecsElapsed() / 1e6);
        // Comes after the time is taken: remaining loads are left out of this round and kept from
        // running into the next.
        app.settled();
    }
    report(options.caseName, QStringLiteral("latency-p95"), p95(times), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("latency-median"), median(times), QStringLiteral("ms"));
    app.state()->dispose();
    return 0;
}

int scroll(const Options& options)
{
    Motion::instance()->setEnabled(true);
    BenchLibrary library;
    if (!bigLibrary(library))
        return 1;
    App app;
    if (!app.start(library, QSize(1280, 720)))
        return 1;
    LiveTvPageState* page = app.openLive();
    if (!page)
        return 1;
    QQuickItem* list = app.item(QStringLiteral("live.rows"));
    resetPeakRss();
    const qint64 rssBefore = currentRss();
    std::vector<double> frames;
    int delegatesMax = builtRows(list);
    QElapsedTimer clock;
    bool waiting = false;
    // Only the first swap after a press is taken, as the flag is cleared there; later frames of
    // the same step add nothing.
    QObject::connect(&app.view, &QQuickWindow::frameSwapped, &app.view, [&] {
        if (waiting) {
            frames.push_back(clock.nsecsElapsed() / 1e6);
            waiting = false;
        }
    }, Qt::DirectConnection);
    // Key repeat at 30 presses a second, down through 1,500 channels (the shell pages on).
    const int presses = 1500;
    for (int i = 0; i < presses; ++i) {
        waiting = true;
        clock.start();
        // Every press but the first is marked as a repeat, and a single release follows the loop,
        // as with a key held down.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), i > 0);
        QGuiApplication::sendEvent(&app.view, &press);
        QElapsedTimer wait;
        wait.start();
        // A press that brings no frame within 100 ms adds no value, and the next press starts the
        // clock afresh.
        while (waiting && wait.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        delegatesMax = std::max(delegatesMax, builtRows(list));
        // Fills each step up to about 33 ms: if the frame came after 12 ms, 21 remain. Past 33 ms
        // there is no extra wait, so a slow step lowers the press rate.
        QTest::qWait(int(std::max<qint64>(0, 33 - wait.elapsed())));
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), false);
    QGuiApplication::sendEvent(&app.view, &release);
    const double growth = double(peakRss() - rssBefore) / (1024.0 * 1024.0);
    report(options.caseName, QStringLiteral("frame-time-p95"), p95(frames), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("delegates-max"), delegatesMax, QStringLiteral("count"));
    report(options.caseName, QStringLiteral("peak-rss-growth"), growth, QStringLiteral("MB"));
    // Shows how far the focus really moved, so frame times from presses that did nothing can be
    // told apart.
    report(options.caseName, QStringLiteral("rows-passed"), page->rememberedRow(), QStringLiteral("count"));
    app.state()->dispose();
    return 0;
}

int pan(const Options& options)
{
    Motion::instance()->setEnabled(true);
    BenchLibrary library;
    if (!bigLibrary(library))
        return 1;
    App app;
    if (!app.start(library, QSize(1920, 1080)))
        return 1;
    LiveTvPageState* page = app.openLive();
    if (!page || !waitFor([&] { return page->guideRevision() > 0; }))
        return 1;
    QQuickItem* list = app.item(QStringLiteral("live.rows"));
    const int rows = list ? int(list->height() / 46) : 0;
    App::FrameClock f;
    app.watchFrames(f);
    // Half an hour later eleven times and back, each step's slide drawn to its end.
    for (int round = 0; round < 3; ++round)
        for (int key : {Qt::Key_Right, Qt::Key_Left})
            for (int i = 0; i < 11; ++i) {
                // Switched on before the key, so the first frame of the slide counts. Frames drawn
                // between the steps are left out unless they had already started.
                f.recording = true;
                app.key(key);
                // Events and frames go on during this wait, so one press gives many frame times.
                // The three rounds make 66 presses, and each round ends where it began.
                QTest::qWait(260);
                f.recording = false;
            }
    report(options.caseName, QStringLiteral("frame-time-p95"), p95(f.frames), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("frames"), double(f.frames.size()), QStringLiteral("count"));
    report(options.caseName, QStringLiteral("rows-shown"), rows, QStringLiteral("count"));
    app.state()->dispose();
    return 0;
}

int previewOpen(const Options& options)
{
    Motion::instance()->setEnabled(false);
    test::MediaFolder media;
    const QString clip = media.transportStream(QStringLiteral("720p.ts"), 1280, 720, 60);
    if (clip.isEmpty())
        return 1;
    // Declared before the application, so it still serves the stream while the application is torn
    // down.
    test::MediaHttpServer server(media.path());
    BenchLibrary library;
    // Twelve live channels that all play the same clip, without films or a guide.
    if (!library.fill(12, 0, 0, server.url(QStringLiteral("/720p.ts")), 0, 0, 0))
        return 1;
    App app;
    if (!app.start(library, QSize(1280, 720)))
        return 1;
    LiveTvPageState* page = app.openLive();
    if (!page)
        return 1;
    LivePreviewHolder& holder = app.state()->livePreview();
    std::vector<double> opens, handovers;
    for (int i = 0; i < 6; ++i) {
        QQuickItem* cell = app.item(QStringLiteral("live.cell.%1").arg(i));
        if (!cell)
            return 1;
        cell->forceActiveFocus();
        QTest::qWait(300);
        // First Select: to the frame that shows the preview's first picture.
        bool pictured = false;
        QMetaObject::Connection frame;
        // If a video output already exists, the connection is made before the key so that an early
        // picture can't be missed. Otherwise it is made right after the press, below.
        if (holder.videoController)
            frame = QObject::connect(holder.videoController.data(), &platform::VideoOutput::frameReady, &app.view,
                                     [&] { pictured = true; });
        QElapsedTimer t;
        t.start();
        app.key(Qt::Key_Return);
        if (!frame && holder.videoController)
            frame = QObject::connect(holder.videoController.data(), &platform::VideoOutput::frameReady, &app.view,
                                     [&] { pictured = true; });
        // Needs both a delivered picture and the preview's video item on the page. The frame
        // awaited next is then the one that ends the measurement.
        if (!waitFor([&] { return pictured && app.item(QStringLiteral("live.preview.video")); }, 10000))
            return 1;
        app.nextFrame();
        opens.push_back(t.nsecsElapsed() / 1e6);
        // The lambda refers to this round's local flag, so it must be disconnected before the
        // round ends.
        QObject::disconnect(frame);
        QTest::qWait(500);
        // Second Select: to the frame that shows the player page over the window.
        Navigator* nav = app.state()->navigator();
        t.start();
        app.key(Qt::Key_Return);
        // A depth of 2 means that a page lies on top of the base page.
        if (!waitFor([&] { return nav && nav->depth() >= 2; }, 10000))
            return 1;
        app.nextFrame();
        handovers.push_back(t.nsecsElapsed() / 1e6);
        QTest::qWait(500);
        app.key(Qt::Key_Escape);
        // The next round needs the live page back with no work pending, because it looks up its
        // channel cell there at once.
        if (!waitFor([&] { return nav->depth() == 1; }, 10000) || !app.settled())
            return 1;
        QTest::qWait(300);
    }
    // Six rounds give index 3, the fourth fastest. The lists can't be empty here, since a failed
    // round returns earlier, so the maximum below always has a value.
    report(options.caseName, QStringLiteral("time"), median(opens), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("time-max"), *std::max_element(opens.begin(), opens.end()), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("handover-time"), median(handovers), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("handover-time-max"), *std::max_element(handovers.begin(), handovers.end()),
           QStringLiteral("ms"));
    app.state()->dispose();
    return 0;
}

}  // namespace

NUVARO_BENCH_CASE("live-guide-load-2k", guideLoad);
NUVARO_BENCH_CASE("live-page-open-100k", pageOpen);
NUVARO_BENCH_CASE("live-scroll-20k", scroll);
NUVARO_BENCH_CASE("live-pan-frame-time", pan);
NUVARO_BENCH_CASE("live-preview-open", previewOpen);
