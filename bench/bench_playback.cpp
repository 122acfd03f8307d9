// End-to-end playback figures: 720p and 1080p MPEG-TS made with ffmpeg, served from loopback,
// played by libmpv and rendered into a video view in a window.

#include "bench.h"

#include "playback/media_layer.h"
#include "playback/mpv_engine.h"
#include "support/media_fixtures.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace nuvaro;

namespace {

// Measures how fast a stream opens, how smoothly it plays and what switching streams costs. A
// Stage prepares the media layer, a generated clip and the loopback server. It comes first in each
// case, as a Screen then builds a player, an engine and a window that rely on that set-up.
// openToFirstFrame() starts a stream and waits for its picture; the cases repeat it or count
// frames after it. The player's restart signal and the output's running frame count are the shared
// evidence that a picture has appeared.
struct Stage {
    std::unique_ptr<test::MediaFolder> media;
    std::unique_ptr<test::MediaHttpServer> server;
    QString clip;
    bool ok = false;

    explicit Stage(int seconds, QSize picture = QSize(1280, 720))
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        if (!initializeMediaLayer())
            return;
        media = std::make_unique<test::MediaFolder>();
        // The name comes from the height, so 1280 by 720 gives "720p.ts"; the cases build their
        // addresses by the same rule.
        clip = media->transportStream(QStringLiteral("%1p.ts").arg(picture.height()), picture.width(),
                                      picture.height(), seconds);
        if (clip.isEmpty())
            return;
        // The server is declared after the folder it serves, so it is destroyed before the folder.
        server = std::make_unique<test::MediaHttpServer>(media->path());
        ok = true;
    }
};

struct Screen {
    MpvPlayer* player = nullptr;
    platform::VideoOutput* output = nullptr;
    std::unique_ptr<MpvEngine> engine;
    QQuickWindow window;
    QQuickItem* view = nullptr;
    int restarts = 0;

    explicit Screen(QSize size = QSize(1280, 720))
    {
        PlayerConfiguration config;
        // The null output of mpv plays without a sound device.
        config.audioOutput = QStringLiteral("null");
        player = new MpvPlayer(config);
        output = createVideoOutput(player);
        engine = std::make_unique<MpvEngine>(player, output);
        QObject::connect(player, &MpvPlayer::playbackRestarted, player, [this]() { ++restarts; });
        window.resize(size);
        view = engine->buildVideo(PictureFit::Contain, QMarginsF(), SubtitleStyle{});
        view->setParentItem(window.contentItem());
        view->setSize(QSizeF(size));
        window.show();
        // An unexposed window draws no frames, so the first measurement has to wait for this.
        test::waitUntil([this] { return window.isExposed(); }, 5000);
    }
    ~Screen()
    {
        // setParentItem() doesn't pass ownership, so the view is deleted here, before the engine
        // that built it is disposed of.
        delete view;
        test::runTask(engine->dispose());
    }

    // Milliseconds from open to the first frame of the new stream on screen; -1 on time-out.
    double openToFirstFrame(const QString& address)
    {
        // Both counters keep running from one stream to the next. Waiting for each to pass its old
        // value keeps a late frame of the previous stream from ending the measurement before the
        // new one has started.
        const int restartsBefore = restarts;
        const quint64 framesBefore = output->framesRendered();
        QElapsedTimer t;
        t.start();
        test::runTask(engine->open(address, {}, std::nullopt));
        const bool shown = test::waitUntil(
            [&] { return restarts > restartsBefore && output->framesRendered() > framesBefore; }, 10000);
        return shown ? double(t.nsecsElapsed()) / 1e6 : -1;
    }

    // Adds mpv's count of frames dropped at output to that of frames dropped by the decoder. Both
    // are running totals, so callers subtract an earlier reading. A property without a value
    // counts as 0.
    qint64 dropped() const
    {
        auto number = [this](const char* name) { return player->propertyText(name).value_or("0").toLongLong(); };
        return number("frame-drop-count") + number("decoder-frame-drop-count");
    }
};

// Sorts its own copy. {10, 20, 30, 40} gives (20 + 30) / 2 = 25, an odd count gives the middle
// value and an empty list 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int openCase(const bench::Options& options)
{
    Stage stage(10);
    if (!stage.ok)
        return 1;
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        Screen screen;  // a new player each time: the cold open the user waits for
        // The query makes a different address for each run while the path stays the same.
        const double ms = screen.openToFirstFrame(stage.server->url(QStringLiteral("/720p.ts?run=%1").arg(i)));
        if (ms < 0)
            return 1;
        times.push_back(ms);
    }
    bench::report(options.caseName, QStringLiteral("time-to-playing"), median(times), QStringLiteral("ms"));
    return 0;
}

// Frames drawn, frames dropped and the window's own frame rate while a stream of this size
// plays for 30 s, and the longest time the UI thread went without turning its event loop: a
// 2 ms timer that should fire every 2 ms, its longest gap less those 2 ms.
int renderCase(const bench::Options& options, QSize picture)
{
    // 40 s of clip leave room for the second of settling and the 30 s of measuring.
    Stage stage(40, picture);
    if (!stage.ok)
        return 1;
    Screen screen(picture);
    const QString path = QStringLiteral("/%1p.ts").arg(picture.height());
    if (screen.openToFirstFrame(stage.server->url(path)) < 0)
        return 1;
    // The condition is never true, which makes this a plain wait of one second.
    test::waitUntil([] { return false; }, 1000);  // past the start
    // Starting values of running totals; the figures below are differences from them.
    const quint64 frames0 = screen.output->framesRendered();
    const qint64 dropped0 = screen.dropped();
    int swaps = 0;
    // With the window as context the count runs on the window's thread, even if the frames are
    // swapped on a render thread.
    QObject::connect(&screen.window, &QQuickWindow::frameSwapped, &screen.window, [&] { ++swaps; });
    constexpr int tickMs = 2;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(tickMs);
    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    QElapsedTimer t;
    t.start();
    // Started just before the timer, so the wait for the first tick counts as a gap too.
    sinceTick.start();
    tick.start();
    {
        // A plain event loop: nothing of the harness sleeps on the UI thread meanwhile.
        QEventLoop loop;
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    tick.stop();
    // The rates use the time that really passed, which can be longer than the 30 s asked for.
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    const double frames = double(screen.output->framesRendered() - frames0);
    const double dropped = double(screen.dropped() - dropped0);
    bench::report(options.caseName, QStringLiteral("fps"), frames / seconds, QStringLiteral("fps"));
    // The share of dropped frames in drawn plus dropped ones: 1794 drawn and 6 dropped give 100 *
    // 6 / 1800 = 0.33 %. The lower bound of 1 avoids dividing by zero when there were no frames.
    bench::report(options.caseName, QStringLiteral("dropped-frames"), 100.0 * dropped / std::max(1.0, frames + dropped),
                  QStringLiteral("%"));
    bench::report(options.caseName, QStringLiteral("window-frames"), swaps / seconds, QStringLiteral("fps"));
    // A longest gap of 18.5 ms is a stall of 16.5 ms. A tick that comes early can't make the
    // figure negative.
    bench::report(options.caseName, QStringLiteral("ui-stall-max"),
                  std::max(0.0, double(longestGapNs) / 1e6 - tickMs), QStringLiteral("ms"));
    return 0;
}

int zapCase(const bench::Options& options)
{
    Stage stage(10);
    if (!stage.ok)
        return 1;
    // One player serves all ten channels, unlike in openCase(), so this times a switch and not a
    // cold start.
    Screen screen;
    std::vector<double> times;
    qint64 rssAfterFirst = 0;
    for (int i = 0; i < 10; ++i) {
        const QString path = QStringLiteral("/channel-%1.ts").arg(i);
        // Ten paths lead to the same clip, so the runs differ in address but not in content.
        stage.server->alias(path, stage.clip);
        const double ms = screen.openToFirstFrame(stage.server->url(path));
        if (ms < 0)
            return 1;
        times.push_back(ms);
        test::waitUntil([] { return false; }, 500);  // a glance at the channel
        // The baseline is taken after the first channel, which leaves the memory of the player's
        // start out of the growth. The figure can be negative if memory was given back.
        if (i == 0)
            rssAfterFirst = bench::currentRss();
    }
    const qint64 growth = bench::currentRss() - rssAfterFirst;
    bench::report(options.caseName, QStringLiteral("time-per-zap"), median(times), QStringLiteral("ms"));
    bench::report(options.caseName, QStringLiteral("rss-growth"), double(growth) / (1024.0 * 1024.0), QStringLiteral("MB"));
    return 0;
}

}  // namespace

NUVARO_BENCH_CASE("playback-open-720p", openCase);
// A case receives just the options, so the lambda supplies the picture size.
NUVARO_BENCH_CASE("playback-render-720p", [](const bench::Options& o) { return renderCase(o, QSize(1280, 720)); });
NUVARO_BENCH_CASE("playback-render-1080p", [](const bench::Options& o) { return renderCase(o, QSize(1920, 1080)); });
NUVARO_BENCH_CASE("playback-zap-10", zapCase);
