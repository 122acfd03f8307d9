// The films pages in the real application window over a library imported through the real
// importer from a loopback Xtream provider (posters served from loopback too): the shelves' first
// content after navigating to the films page, scrolling down through the shelves and along each,
// key-repeat scrolling through a large group's catalogue, and opening a page whose category
// column lists 2,000 groups.

#include "bench.h"

#include "features/app/app_main.h"
#include "features/films/genre_shelves.h"
#include "features/shell/shell_state.h"
#include "features/ui/focus_registry.h"
#include "features/ui/motion.h"
#include "support/film_provider.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <functional>

using namespace nuvaro;
using namespace nuvaro::bench;
using namespace nuvaro::test;

namespace {

double p95(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
}

QQuickItem* findVisible(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = findVisible(child, name))
            return found;
    }
    return nullptr;
}

// The shown picture state of a shelf poster's artwork ("picture" once it is in place).
QString artworkShown(QQuickItem* poster)
{
    for (QQuickItem* child : poster->childItems())
        if (child->property("shown").isValid())
            return child->property("shown").toString();
    return {};
}

// A library of the shape, imported from the provider, and the application started over it in a
// 1280 × 720 window.
struct FilmsBench {
    FakeFilmProvider provider;
    LibraryFixture library;
    QQuickView view;
    QPointer<QQuickItem> shell;

    explicit FilmsBench(const FilmLibraryShape& shape) : provider(shape)
    {
        provider.importInto(library.store());
        view.resize(1280, 720);
        StartOptions options;
        options.store.keychain = &library.keychain();
        runTask(startApplication(&view, options));
        view.show();
        view.requestActivate();
        if (!QTest::qWaitForWindowExposed(&view))
            qWarning("the window was not shown");
        waitUntil([&] { return (shell = FocusRegistry::find(&view, QStringLiteral("shell.library"))) != nullptr; }, 20000);
        if (shell)
            shell->forceActiveFocus();
    }
    ~FilmsBench()
    {
        if (ShellState* s = state()) {
            s->dispose();
            waitUntil([&] { return s->runningTasks() == 0; });
        }
    }
    ShellState* state() const { return shell ? shell->property("shellState").value<ShellState*>() : nullptr; }
    bool settled(int timeoutMs = 60000)
    {
        return waitUntil([&] {
            ShellState* s = state();
            return s && !s->loading() && !s->sectionLoading() && s->runningTasks() == 0;
        }, timeoutMs);
    }
    GenreShelvesState* shelves() { return view.findChild<GenreShelvesState*>(); }
    QQuickItem* item(const QString& name) { return FocusRegistry::find(&view, name); }
    QQuickItem* poster(const QString& shelf, int index) { return findVisible(item("shelf:" + shelf), QStringLiteral("poster:%1").arg(index)); }
    QQuickItem* focusItem() { return view.activeFocusItem(); }
    // The hero's picture (an image that only its rounded mask shows).
    QQuickItem* heroPicture()
    {
        QQuickItem* hero = item(QStringLiteral("films.hero"));
        return hero ? hero->findChild<QQuickItem*>(QStringLiteral("films.hero.picture")) : nullptr;
    }

    // Runs events until the predicate holds, then until the next frame is on screen; the
    // milliseconds from `clock`'s start to that frame, or -1 when the time ran out.
    double untilShown(const QElapsedTimer& clock, const std::function<bool()>& predicate, int timeoutMs = 20000)
    {
        QElapsedTimer limit;
        limit.start();
        while (!predicate()) {
            if (limit.elapsed() > timeoutMs) {
                std::fprintf(stderr, "the content was not in place in time\n");
                return -1;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        // Frames are swapped on the render thread: the time is written before the flag.
        std::atomic<bool> swapped = false;
        std::atomic<double> at = -1;
        auto c = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
            if (!swapped) {
                at = clock.nsecsElapsed() / 1e6;
                swapped = true;
            }
        }, Qt::DirectConnection);
        view.update();
        while (!swapped && limit.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QObject::disconnect(c);
        if (!swapped)
            std::fprintf(stderr, "no frame after the content was in place\n");
        return at;
    }

    // Sends key presses one after another at `perSecond`, each waiting for the frame that shows
    // it; the key-to-frame times.
    std::vector<double> keyFrames(int key, int presses, int perSecond, std::vector<double>& out)
    {
        std::atomic<bool> waiting = false;
        std::atomic<double> shown = -1;
        QElapsedTimer clock;
        auto c = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
            if (waiting) {
                shown = clock.nsecsElapsed() / 1e6;
                waiting = false;
            }
        }, Qt::DirectConnection);
        for (int i = 0; i < presses; ++i) {
            QQuickItem* before = focusItem();
            shown = -1;
            clock.start();
            waiting = true;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), i > 0);
            QGuiApplication::sendEvent(&view, &press);
            // A key that moved nothing shows no new frame; it is not counted.
            const bool moved = focusItem() != before;
            QElapsedTimer wait;
            wait.start();
            while (moved && waiting && wait.elapsed() < 200)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            waiting = false;
            if (moved && shown >= 0)
                out.push_back(shown);
            QTest::qWait(std::max<qint64>(0, 1000 / perSecond - wait.elapsed()));
        }
        QObject::disconnect(c);
        return out;
    }

    // From the menu into the page's content: the category column's first row, then Right.
    bool enterContent()
    {
        ShellState* s = state();
        s->enterPageRegion();
        if (!waitUntil([&] { return FocusRegistry::focusedName(&view).startsWith(QLatin1String("shell.category.")); }))
            return false;
        FocusRegistry::instance()->focus(shell, QStringLiteral("shell.category.0"));
        QTest::keyClick(&view, Qt::Key_Right);
        return waitUntil([&] { return s->contentEntered(); });
    }
};

// The hero's picture and every built poster of the first shelf show their pictures.
bool firstContentShown(FilmsBench& b)
{
    GenreShelvesState* shelves = b.shelves();
    if (!shelves || !shelves->topReady() || !shelves->heroMode())
        return false;
    QQuickItem* hero = b.heroPicture();
    if (!hero || hero->property("status").toInt() != 1)  // Image.Ready
        return false;
    const QString first = shelves->shelves()->names().value(0);
    QQuickItem* shelf = b.item("shelf:" + first);
    if (!shelf)
        return false;
    int shown = 0;
    for (int i = 0; i < 24; ++i) {
        QQuickItem* p = b.poster(first, i);
        if (!p)
            break;
        if (artworkShown(p) != QLatin1String("picture"))
            return false;
        ++shown;
    }
    return shown > 0;
}

int shelvesFirstContent(const Options& options)
{
    Motion::instance()->setEnabled(false);
    FilmsBench b({.groups = 200, .perGroup = 500, .posterWidth = 600});
    if (!b.settled())
        return 1;
    std::vector<double> times;
    for (int round = 0; round < 12; ++round) {
        b.state()->navigate(ShellState::Live);
        if (!b.settled())
            return 1;
        QTest::qWait(100);
        QElapsedTimer clock;
        clock.start();
        b.state()->navigate(ShellState::Movies);
        const double t = b.untilShown(clock, [&] { return firstContentShown(b); });
        if (t < 0) {
            GenreShelvesState* shelves = b.shelves();
            QQuickItem* hero = b.heroPicture();
            const QString first = shelves ? shelves->shelves()->names().value(0) : QString();
            QQuickItem* p0 = b.poster(first, 0);
            std::fprintf(stderr, "%s: the first content did not show (t %.1f, top %d, hero %d, picture %d, shelf %s, poster %s)\n",
                         qPrintable(options.caseName), t, int(shelves && shelves->topReady()), int(shelves && shelves->heroMode()),
                         hero ? hero->property("status").toInt() : -1, qPrintable(first),
                         p0 ? qPrintable(artworkShown(p0)) : "none");
            return 1;
        }
        times.push_back(t);
        b.settled();
    }
    report(options.caseName, QStringLiteral("latency-p95"), p95(times), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("latency-first"), times.front(), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("entries"), double(b.library.scalar(QStringLiteral("SELECT count(*) FROM channels"))),
           QStringLiteral("count"));
    return 0;
}

int shelvesScroll(const Options& options)
{
    Motion::instance()->setEnabled(false);
    FilmsBench b({.groups = 200, .perGroup = 500, .posterWidth = 600});
    if (!b.settled())
        return 1;
    b.state()->navigate(ShellState::Movies);
    if (!b.settled() || !waitUntil([&] { return b.shelves() && b.shelves()->topReady(); }, 20000))
        return 1;
    if (!b.enterContent())
        return 1;
    QTest::qWait(300);
    const qint64 before = nuvaro::bench::currentRss();
    nuvaro::bench::resetPeakRss();
    std::vector<double> frames;
    // From the hero's watch button down through 50 shelves; along each, 12 posters to the right
    // and back to the first at key repeat (20 presses a second).
    // What a frame costs when nothing moves: the scene redrawn on request.
    std::vector<double> idle;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer clock;
        clock.start();
        idle.push_back(b.untilShown(clock, [] { return true; }));
        QTest::qWait(20);
    }
    std::vector<double> down, along;
    for (int shelf = 0; shelf < 50; ++shelf) {
        b.keyFrames(Qt::Key_Down, 1, 20, down);
        b.keyFrames(Qt::Key_Right, 12, 20, along);
        b.keyFrames(Qt::Key_Left, 11, 20, along);
    }
    frames = down;
    frames.insert(frames.end(), along.begin(), along.end());
    const qint64 peak = nuvaro::bench::peakRss();
    const QString focused = FocusRegistry::focusedName(&b.view);
    report(options.caseName, QStringLiteral("frame-time-p95"), p95(frames), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("frame-time-p95-between-shelves"), p95(down), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("frame-time-p95-along-shelves"), p95(along), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("idle-frame-p95"), p95(idle), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("peak-rss-growth"), double(std::max<qint64>(0, peak - before)) / (1024.0 * 1024.0),
           QStringLiteral("MB"));
    report(options.caseName, QStringLiteral("frames"), double(frames.size()), QStringLiteral("count"));
    report(options.caseName, QStringLiteral("posters-requested"), double(b.provider.posterRequests()), QStringLiteral("count"));
    Q_UNUSED(focused);
    return 0;
}

int catalogueScroll(const Options& options)
{
    Motion::instance()->setEnabled(false);
    // 5,000 films in the first group, 100,000 in all.
    FilmsBench b({.groups = 200, .perGroup = 477, .firstGroupSize = 5000, .posterWidth = 600});
    if (!b.settled())
        return 1;
    b.state()->navigate(ShellState::Movies);
    if (!b.settled())
        return 1;
    b.state()->chooseGroup(QStringLiteral("Genre 000"));
    if (!b.settled() || !waitUntil([&] { return b.item(QStringLiteral("tile:0")) != nullptr; }, 20000))
        return 1;
    if (!b.enterContent())
        return 1;
    QTest::qWait(300);
    std::vector<double> frames;
    // Key repeat at 30 presses a second down through the grid (the list pages on as it goes).
    b.keyFrames(Qt::Key_Down, 400, 30, frames);
    report(options.caseName, QStringLiteral("frame-time-p95"), p95(frames), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("frames"), double(frames.size()), QStringLiteral("count"));
    report(options.caseName, QStringLiteral("entries-loaded"), double(b.state()->entries().size()), QStringLiteral("count"));
    return 0;
}

int categoryColumn(const Options& options)
{
    Motion::instance()->setEnabled(false);
    FilmsBench b({.groups = 2000, .perGroup = 50, .posterWidth = 120});
    if (!b.settled())
        return 1;
    std::vector<double> times;
    for (int round = 0; round < 12; ++round) {
        b.state()->navigate(ShellState::Home);
        if (!b.settled())
            return 1;
        QTest::qWait(100);
        QElapsedTimer clock;
        clock.start();
        b.state()->navigate(ShellState::Movies);
        // The column lists every group and shows its rows.
        const double t = b.untilShown(clock, [&] {
            QQuickItem* column = b.item(QStringLiteral("shell.categories"));
            QQuickItem* list = column ? column->property("list").value<QQuickItem*>() : nullptr;
            return list && b.state()->categories().size() >= 2000
                   && list->property("count").toInt() == b.state()->categories().size() + 1
                   && b.item(QStringLiteral("shell.category.1"));
        });
        if (t < 0) {
            QQuickItem* column = b.item(QStringLiteral("shell.categories"));
            QQuickItem* list = column ? column->property("list").value<QQuickItem*>() : nullptr;
            std::fprintf(stderr, "%s: the column did not show (%d rows, page %d)\n", qPrintable(options.caseName),
                         list ? list->property("count").toInt() : -1, b.state()->currentPage());
            return 1;
        }
        times.push_back(t);
        b.settled();
    }
    std::sort(times.begin(), times.end());
    report(options.caseName, QStringLiteral("time"), times[times.size() / 2], QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("time-p95"), p95(times), QStringLiteral("ms"));
    return 0;
}

}  // namespace

NUVARO_BENCH_CASE("shelves-first-content-100k", shelvesFirstContent);
NUVARO_BENCH_CASE("shelves-scroll-50", shelvesScroll);
NUVARO_BENCH_CASE("catalogue-scroll-5k", catalogueScroll);
NUVARO_BENCH_CASE("category-column-2k", categoryColumn);
