// The settings page in the real application window: from Enter on the menu's Settings entry to
// the first frame of the page with 20 playlist sources, and from Down on a category to the first
// frame with the next category's rows.

#include "bench.h"

#include "features/app/app_main.h"
#include "features/settings/settings_controller.h"
#include "features/shell/shell_state.h"
#include "features/ui/focus_registry.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <algorithm>
#include <atomic>

namespace nuvaro::bench {
namespace {

// Nearest-rank percentile, with p from 0 to 1; an empty list gives 0. The vector is passed by
// value, so sorting leaves the caller's order alone. The rank p * (n - 1) is rounded to the
// nearest index: with 14 times, p = 0.5 gives 6.5 + 0.5 = index 7, and p = 1.0 gives index 13, the
// largest.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// The program's window over a library of 20 playlist sources.
struct SettingsWindow {
    // Declared before the view, so it is destroyed after it: the application gets a pointer to
    // this fixture's keychain.
    test::LibraryFixture library;
    QQuickView view;
    // Becomes null by itself when the item is deleted, and state() then returns null instead of
    // reading a dead item.
    QPointer<QQuickItem> shell;
    // A frame counts for a change when the scene was synchronised after the change was seen:
    // the GUI thread raises `wanted`, the render side copies it at each synchronisation and
    // hands the copy on at the swap that follows.
    std::atomic<int> wanted{0};
    std::atomic<int> synced{0};
    std::atomic<int> swapped{0};

    // Returns true once the window is exposed, the shell item is registered and its state is idle.
    // On false the benchmark must stop, because state() may still be null.
    bool start()
    {
        for (int i = 0; i < 20; ++i) {
            Source s = test::makeSource(QStringLiteral("src%1").arg(i), QStringLiteral("Playlist %1").arg(i + 1));
            s.config = {{"type", "url"}, {"url", toStd(QStringLiteral("http://127.0.0.1:9/list%1.m3u").arg(i))}};
            library.insert(s, {test::makeChannel(QStringLiteral("c%1").arg(i), QStringLiteral("Channel %1").arg(i),
                                                 QStringLiteral("News"), QStringLiteral("live"), s.id)});
        }
        view.resize(1280, 720);
        // A direct connection runs the copy on the thread that renders, at the moment of the
        // signal. A queued one would run later on the GUI thread and could copy a `wanted` raised
        // after this synchronisation, so an older frame would count for the change.
        QObject::connect(&view, &QQuickWindow::afterSynchronizing, &view, [this] { synced = wanted.load(); },
                         Qt::DirectConnection);
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [this] { swapped = synced.load(); },
                         Qt::DirectConnection);
        StartOptions options;
        options.store.keychain = &library.keychain();
        test::runTask(startApplication(&view, options));
        view.requestActivate();
        // An unexposed window is not rendered, so without this wait the frame counters might never
        // move.
        if (!QTest::qWaitForWindowExposed(&view))
            return false;
        if (!test::waitUntil([&] { return (shell = item("shell.library")) != nullptr; }, 20000))
            return false;
        return settled();
    }
    ~SettingsWindow()
    {
        // Disposes the state, then pumps events until its tasks and store readers are done, while
        // the view and library still exist. After a failed start there may be no state, and then
        // nothing is waited for.
        if (ShellState* s = state()) {
            s->dispose();
            test::waitUntil([&] { return s->runningTasks() == 0 && s->store()->activeReaders() == 0; });
        }
    }
    ShellState* state() const { return shell ? shell->property("shellState").value<ShellState*>() : nullptr; }
    QQuickItem* item(const QString& name) { return FocusRegistry::find(&view, name); }
    // The state is looked up again at each poll, so a shell that goes away counts as not settled.
    // False means the wait ran out of time.
    bool settled()
    {
        return test::waitUntil([&] {
            ShellState* s = state();
            return s && !s->loading() && !s->sectionLoading() && s->runningTasks() == 0;
        });
    }
    // sendEvent delivers at once, so the key handlers have run when this returns; the category
    // case times exactly that part.
    void press(int key)
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &up);
    }
    // Milliseconds from `start` until a frame drawn after `shown` holds; -1 after 5 s.
    double untilDrawn(const QElapsedTimer& start, const std::function<bool()>& shown)
    {
        int mark = 0;
        while (start.elapsed() < 5000) {
            if (!mark && shown()) {
                // If `wanted` was 3, the mark is 4. A frame synchronised earlier swaps with 3 and
                // is passed over; the next synchronisation copies 4, and its swap ends the wait.
                // Marks start at 1, so 0 can mean "not seen yet".
                mark = ++wanted;
                // Asks for one more frame. The change may already be on screen with nothing left
                // to redraw, and then no later swap would come.
                view.update();
            }
            if (mark && swapped.load() >= mark)
                return start.nsecsElapsed() / 1e6;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        return -1;
    }
};

// Opens the page 15 times, going back to Favourites between rounds, so 14 times enter the
// percentiles and the first is reported alone. A step that does not reach its expected focus or
// page ends the run with 1 before anything is reported.
int settingsOpen(const Options& options)
{
    SettingsWindow w;
    if (!w.start())
        return 1;
    std::vector<double> times;
    double first = 0;
    for (int round = 0; round < 15; ++round) {
        // Back on favourites: Left from the first category to the menu, then Favourites.
        if (round > 0) {
            // Left leads to the menu only from the first category, so the focus must have arrived
            // there before the key is sent.
            if (!test::waitUntil([&] { return FocusRegistry::focusedName(&w.view) == QLatin1String("settings.category.0"); })) {
                std::fprintf(stderr, "settings-open: the focus is on %s, not on the first category\n",
                             qPrintable(FocusRegistry::focusedName(&w.view)));
                return 1;
            }
            w.press(Qt::Key_Left);
            const QString entry = QStringLiteral("shell.menu.%1").arg(int(ShellState::Settings));
            if (!test::waitUntil([&] { return FocusRegistry::focusedName(&w.view) == entry; })) {
                std::fprintf(stderr, "settings-open: Left did not reach the menu\n");
                return 1;
            }
            w.state()->navigate(ShellState::Favorites);
            if (QQuickItem* favourites = w.item(QStringLiteral("shell.menu.%1").arg(int(ShellState::Favorites))))
                favourites->forceActiveFocus(Qt::OtherFocusReason);
        }
        // The old page must be gone, or the condition timed below could hold at once on its
        // leftover items and give a time far too short.
        if (!w.settled() || !test::waitUntil([&] { return w.item("settings.page") == nullptr; })) {
            std::fprintf(stderr, "settings-open: the page did not close\n");
            return 1;
        }
        // Down the menu from Favourites to Settings, as a user does.
        const QString settingsEntry = QStringLiteral("shell.menu.%1").arg(int(ShellState::Settings));
        if (!test::waitUntil([&] { return FocusRegistry::focusedName(&w.view) == QLatin1String("shell.menu.4"); })) {
            std::fprintf(stderr, "settings-open: the focus is on %s, not on Favourites\n", qPrintable(FocusRegistry::focusedName(&w.view)));
            return 1;
        }
        // Five presses lead from Favourites to Settings, with a pause for the events of each. The
        // check after the loop stops the run if the menu's layout no longer fits that count.
        for (int i = 0; i < 5; ++i) {
            w.press(Qt::Key_Down);
            QTest::qWait(30);
        }
        if (!w.settled() || FocusRegistry::focusedName(&w.view) != settingsEntry) {
            std::fprintf(stderr, "settings-open: the focus is on %s\n", qPrintable(FocusRegistry::focusedName(&w.view)));
            return 1;
        }
        QTest::qWait(100);
        QElapsedTimer clock;
        // Started before the key is sent, so key handling is part of the time, while the settling
        // and pauses above are not.
        clock.start();
        w.press(Qt::Key_Return);
        const double ms = w.untilDrawn(clock, [&] {
            QQuickItem* page = w.item("settings.page");
            QQuickItem* rows = w.item("settings.list.0");
            auto* c = page ? page->property("controller").value<SettingsController*>() : nullptr;
            // Requires the first category's rows to be visible and the controller to hold all
            // seven categories. A change in the number of categories must be made here too, or the
            // wait runs to its limit and the round fails.
            return rows && rows->isVisible() && c && c->categories().size() == 7;
        });
        if (ms < 0) {
            QQuickItem* page = w.item("settings.page");
            auto* c = page ? page->property("controller").value<SettingsController*>() : nullptr;
            std::fprintf(stderr, "settings-open: the page was not drawn (round %d, page %d, rows %d, categories %d, focus %s)\n",
                         round, page != nullptr, w.item("settings.list.0") != nullptr, c ? int(c->categories().size()) : -1,
                         qPrintable(FocusRegistry::focusedName(&w.view)));
            return 1;
        }
        if (round > 0)  // the first round also compiles the page's components
            times.push_back(ms);
        else
            first = ms;
    }
    report(options.caseName, QStringLiteral("time"), percentile(times, 0.5), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("time-max"), percentile(times, 1.0), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("time-first"), first, QStringLiteral("ms"));
    return 0;
}

int settingsCategorySwitch(const Options& options)
{
    SettingsWindow w;
    if (!w.start())
        return 1;
    // The page is opened directly through the state, since opening it is not timed here.
    w.state()->navigate(ShellState::Settings);
    if (!w.settled() || !test::waitUntil([&] { return w.item("settings.category.0") != nullptr; }))
        return 1;
    w.item("settings.category.0")->forceActiveFocus(Qt::OtherFocusReason);
    QTest::qWait(200);
    std::vector<double> times, pressTimes;
    // The category that has the focus; it must match the focus set above, because the name of the
    // next list is worked out from it.
    int at = 0;
    for (int i = 0; i < 84; ++i) {
        // Down the seven categories, then up again.
        const bool down = (i / 6) % 2 == 0;
        const int next = at + (down ? 1 : -1);
        QElapsedTimer clock;
        clock.start();
        w.press(down ? Qt::Key_Down : Qt::Key_Up);
        // Read right after the synchronous press, this is the key handlers' share. The same clock
        // runs on, so the full latency below includes it.
        pressTimes.push_back(clock.nsecsElapsed() / 1e6);
        const QString list = QStringLiteral("settings.list.%1").arg(next);
        const double ms = w.untilDrawn(clock, [&] {
            QQuickItem* rows = w.item(list);
            return rows && rows->isVisible();
        });
        if (ms < 0) {
            std::fprintf(stderr, "settings-category-switch: category %d was not drawn\n", next);
            return 1;
        }
        times.push_back(ms);
        at = next;
        // Lets work that follows the switch finish outside the measured time.
        QTest::qWait(40);
    }
    report(options.caseName, QStringLiteral("latency-p95"), percentile(times, 0.95), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("latency-p50"), percentile(times, 0.5), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("key-handling-p95"), percentile(pressTimes, 0.95), QStringLiteral("ms"));
    return 0;
}

}  // namespace

NUVARO_BENCH_CASE("settings-open", settingsOpen);
NUVARO_BENCH_CASE("settings-category-switch", settingsCategorySwitch);

}  // namespace nuvaro::bench
