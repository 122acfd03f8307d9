// The player page end to end: pushed for a loopback stream made with ffmpeg, with the QML
// module's real page, controls and video view in a window.

#include "bench.h"

#include "features/player/player_page_controller.h"
#include "features/ui/motion.h"
#include "features/ui/navigator.h"
#include "features/ui/ui_engine.h"
#include "playback/media_layer.h"
#include "support/media_fixtures.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <algorithm>
#include <vector>

using namespace nuvaro;

namespace {

// Preferences as a fresh library has them, except those the case sets; progress is dropped.
class BenchStore final : public PlayerStore {
public:
    QMap<QString, QString> values;
    QCoro::Task<std::optional<QString>> preference(QString key) override
    {
        // A key that was never set gives no value, which leaves the choice of a default to the
        // caller.
        const auto it = values.constFind(key);
        co_return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<> setPreference(QString key, QString value) override
    {
        // Kept in memory for the life of the store, so a later page pushed with the same store
        // finds it.
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> progress(QString, qint64, std::optional<QString>, QString) override { co_return; }
};

// The clip and its loopback server. ok stays false if the media layer or the clip fails, and the
// cases then stop before they use the server, which is null in that case.
struct Stage {
    std::unique_ptr<test::MediaFolder> media;
    std::unique_ptr<test::MediaHttpServer> server;
    bool ok = false;

    Stage(int width, int height, int seconds)
    {
        // Switched off through the shared instance and not switched on again here, so it also
        // holds for cases that run later in the same process.
        Motion::instance()->setEnabled(false);
        if (!initializeMediaLayer())
            return;
        media = std::make_unique<test::MediaFolder>();
        if (media->transportStream(QStringLiteral("clip.ts"), width, height, seconds).isEmpty())
            return;
        // Declared after the folder, so the server is gone before the files it serves.
        server = std::make_unique<test::MediaHttpServer>(media->path());
        ok = true;
    }
};

struct Window {
    QQuickView view;
    Navigator* navigator = nullptr;

    explicit Window(QSize size)
    {
        // The engine is prepared before it compiles the QML text below, which imports the Nuvaro
        // module.
        prepareQmlEngine(view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(size);
        view.setColor(Qt::black);
        auto* component = new QQmlComponent(view.engine(), &view);
        // The navigator starts with an empty home item, so the page under test is the content that
        // costs time. The address names this inline text and is the base for relative addresses in
        // it.
        component->setData("import QtQuick\nimport Nuvaro\nNavigator { home: Component { Item {} } }",
                           QUrl(QStringLiteral("qrc:/Nuvaro/BenchPlayer.qml")));
        QObject* root = component->create();
        view.setContent(component->url(), component, root);
        // The root of that text is the Navigator itself; the cast gives null if it could not be
        // created.
        navigator = qobject_cast<Navigator*>(root);
        view.show();
        view.requestActivate();
        test::waitUntil([this] { return view.isExposed(); }, 5000);
    }

    // Pushes the player page for a single channel and finds its controller among the children of
    // the new route. Returns null if there is no route or no controller. The page keeps working
    // with the store behind the pointer, so the store has to outlive it.
    PlayerPageController* push(PlayerStore& store, const QString& address)
    {
        LibraryChannel entry;
        entry.id = QStringLiteral("bench");
        entry.sourceId = QStringLiteral("src");
        entry.name = QStringLiteral("Bench stream");
        entry.kind = QStringLiteral("vod");
        entry.url = address;
        PlayerPageController::Setup setup;
        setup.store = &store;
        setup.channel = entry;
        setup.channels = {entry};
        setup.playerConfiguration.audioOutput = QStringLiteral("null");
        // An empty function, so the bench doesn't keep the system awake.
        setup.wakeLock = [](bool) {};
        Route* route = PlayerPageController::push(navigator, std::move(setup));
        return route ? route->findChild<PlayerPageController*>() : nullptr;
    }

    // Counts the frames drawn so far. The chain from page to video output may be incomplete while
    // the page is starting, and any missing link, or a null page, counts as 0 frames; callers can
    // therefore poll this from the moment of the push.
    quint64 framesOf(PlayerPageController* page) const
    {
        if (!page || !page->switcher() || !page->switcher()->mpvInner() || !page->switcher()->mpvInner()->videoOutput())
            return 0;
        return page->switcher()->mpvInner()->videoOutput()->framesRendered();
    }
};

// Works on a copy, so the caller's order is kept: {300, 100, 200} gives 200.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Picks a measured value by nearest rank and doesn't interpolate. For 20 values and p = 0.95 the
// index is 0.95 * 19 + 0.5 = 18.55, cut to 18, the 19th smallest. An empty list gives 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// From pushing the page to the first video frame shown in the window.
int openCase(const bench::Options& options)
{
    Stage stage(1280, 720, 10);
    if (!stage.ok)
        return 1;
    BenchStore store;  // outlives the page, which saves once more as it goes
    Window window(QSize(1280, 720));
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        // The end of a run is found in two steps: first the video output has drawn a frame, then
        // the window has swapped after that. A drawn frame alone is not yet on screen, and swaps
        // before it show the page without video.
        int swapsAfterFrame = 0;
        bool frameSeen = false;
        PlayerPageController* page = nullptr;
        auto connection = QObject::connect(&window.view, &QQuickWindow::frameSwapped, &window.view, [&] {
            if (frameSeen)
                ++swapsAfterFrame;
        });
        QElapsedTimer t;
        // Started before the push, so building the page is part of the time.
        t.start();
        page = window.push(store, stage.server->url(QStringLiteral("/clip.ts?run=%1").arg(i)));
        if (!page)
            return 1;
        // Turns null when the page is destroyed, which keeps the polling below valid and later
        // shows that the pop has finished.
        QPointer<PlayerPageController> guard(page);
        const bool shown = test::waitUntil(
            [&] {
                if (!frameSeen && window.framesOf(guard) > 0)
                    frameSeen = true;
                return swapsAfterFrame > 0;
            },
            10000);
        // The lambda refers to variables of this pass of the loop, so it is disconnected before
        // they go out of scope.
        QObject::disconnect(connection);
        if (!shown)
            return 1;
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        window.navigator->pop();
        // The old page has to be gone before the next push, or its teardown would fall into the
        // next time.
        test::waitUntil([&] { return guard.isNull(); }, 5000);
        test::waitUntil([] { return false; }, 300);
    }
    bench::report(options.caseName, QStringLiteral("time-to-first-frame"), median(times), QStringLiteral("ms"));
    return 0;
}

// The controls shown over 1080p video while the focus moves along the transport row: the time
// the window takes for each frame. --hidden measures the same without the controls.
int controlsCase(const bench::Options& options)
{
    Stage stage(1920, 1080, 30);
    if (!stage.ok)
        return 1;
    BenchStore store;
    Window window(QSize(1920, 1080));
    // --hidden: the same without the controls, for comparison.
    const bool hidden = options.extra.contains(QStringLiteral("--hidden"));
    // Set before the push, so the page finds it as it starts. 12 s is longer than the 8 s of
    // measuring, while 3 s lets the controls go soon.
    store.values.insert(QStringLiteral("player.hideSeconds"), hidden ? QStringLiteral("3") : QStringLiteral("12"));
    PlayerPageController* page = window.push(store, stage.server->url(QStringLiteral("/clip.ts")));
    // Waits until more than ten frames were drawn, which keeps the start of playback out of the
    // figures.
    if (!page || !test::waitUntil([&] { return page->playing() && window.framesOf(page) > 10; }, 15000))
        return 1;
    // Per frame: from the start of its synchronisation to its swap (OpenGL work queued by the
    // render pass completes in the swap, so the swap is part of the frame).
    std::vector<double> frameMs;
    QElapsedTimer frame;
    // A direct connection takes the time on the thread that renders, at the moment of the signal.
    // A queued one would add the delay of the event loop.
    auto sync = QObject::connect(&window.view, &QQuickWindow::beforeSynchronizing, &window.view,
                                 [&] { frame.start(); }, Qt::DirectConnection);
    auto swap = QObject::connect(&window.view, &QQuickWindow::frameSwapped, &window.view, [&] {
        // A swap that comes before the first synchronisation has no start time and is skipped.
        if (frame.isValid())
            frameMs.push_back(double(frame.nsecsElapsed()) / 1e6);
    }, Qt::DirectConnection);
    QElapsedTimer run;
    run.start();
    int step = 0;
    // 6 s is enough for the 3 s set above. The frames of this wait are counted, and run covers the
    // same time, so the rate still fits.
    if (hidden)
        test::waitUntil([&] { return !page->controlsVisible(); }, 6000);
    while (run.elapsed() < 8000 && !hidden) {
        // Steps 0 and 1 press Right, 2 and 3 Left, then it starts again, so the focus swings over
        // two places and doesn't stop at the end of the row.
        const int key = (step++ / 2) % 2 ? Qt::Key_Left : Qt::Key_Right;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QGuiApplication::sendEvent(&window.view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QGuiApplication::sendEvent(&window.view, &release);
        // About four keys a second, with the event loop turning in between.
        test::waitUntil([] { return false; }, 250);
    }
    if (hidden)
        test::waitUntil([] { return false; }, 8000);
    QObject::disconnect(sync);
    QObject::disconnect(swap);
    const bool controlsUp = page->controlsVisible();
    const double seconds = double(run.nsecsElapsed()) / 1e9;
    bench::report(options.caseName, QStringLiteral("frame-time-p95"), percentile(frameMs, 0.95), QStringLiteral("ms"));
    bench::report(options.caseName, QStringLiteral("window-frames"), double(frameMs.size()) / seconds,
                  QStringLiteral("fps"));
    // Passes if the controls ended up as the run needs them: visible normally, gone with --hidden.
    // Otherwise the figures printed above belong to the wrong state and the case fails.
    return controlsUp != hidden ? 0 : 1;
}

}  // namespace

NUVARO_BENCH_CASE("player-open-to-first-frame", openCase);
// Run it a second time with --hidden to get the figures to compare with.
NUVARO_BENCH_CASE("player-controls-frame-time-p95", controlsCase);
